// The window's own pace: ticks per second of the main window (tick, picture and screen, driven
// by the event loop's idle time) at 230, 10,000 and 40,000 agents in the default mix, each in
// a fresh window. Runs under Qt's offscreen platform or a real display.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "WindowPace.h"
#include "qt/QtWindow.h"
#include "qt/Session.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = qEnvironmentVariableIntValue("ROUNDS") > 0 ? qEnvironmentVariableIntValue("ROUNDS") : 3;
    for (const int n : {230, 10000, 40000}) {
        ui::qt::Session session;
        session.Show(false);
        auto& w = session.Main();
        const int reds = n * 50 / 230, blues = (n - reds) / 2, yellows = n - reds - blues;
        const auto set = [&](const char* name, int count) {
            static_cast<QLineEdit*>(w.Control(name))->setText(QString::number(count));
        };
        set("Edi_NrRed", reds);
        set("Edi_NrBlau", blues);
        set("Edi_NrGelb", yellows);
        for (const char* button : {"Button_Create", "ButtonCreateB", "ButtonCreateY"})
            static_cast<QPushButton*>(w.Control(button))->click();
        QTest::qWait(2000); // past the first ticks
        std::vector<double> rates;
        for (int round = 0; round < rounds; ++round) rates.push_back(TicksPerSecond(w, 3000));
        std::sort(rates.begin(), rates.end());
        std::printf("window at %6d agents: %7.1f ticks/s (min %.1f, median %.1f, max %.1f over %d rounds of 3 s)\n", n,
                    rates[rates.size() / 2], rates.front(), rates[rates.size() / 2], rates.back(), rounds);
    }
    return 0;
}
