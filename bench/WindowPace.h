#pragma once
#include <QElapsedTimer>
#include <QTest>

#include "qt/QtWindow.h"

// Ticks per second of the window while the event loop runs for `ms` milliseconds.
inline double TicksPerSecond(ui::qt::QtWindow& w, int ms)
{
    const auto start = w.World().Ticks;
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(ms);
    return static_cast<double>(w.World().Ticks - start) * 1000.0 / static_cast<double>(clock.elapsed());
}
