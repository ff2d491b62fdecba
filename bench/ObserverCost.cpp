// What the observer costs: ticks per second of a 10,000-agent world with the observer closed
// and open (rounds interleaved), and the processor time the program takes while paused with
// the observer open. Runs under Qt's offscreen platform or a real display.
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "WindowPace.h"
#include "qt/ObserverWindow.h"
#include "qt/QtWindow.h"
#include "qt/Session.h"

namespace {

// User plus system time of the whole process, all threads together, so the difference of two calls
// can exceed the wall time between them.
double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Takes a copy, so the caller keeps its order. Needs at least one value; an even count gives the
// upper middle one, index 2 of 4.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before the QApplication, whose constructor picks the platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::qt::Session session;
    session.Show(false);
    auto& w = session.Main();
    // The three counts add up to 10,000 in the 50 : 90 : 90 mix: 10000 * 50 / 230 = 2173.
    const auto set = [&](const char* name, const char* text) {
        static_cast<QLineEdit*>(w.Control(name))->setText(QString::fromLatin1(text));
    };
    set("Edi_NrRed", "2173");
    set("Edi_NrBlau", "3913");
    set("Edi_NrGelb", "3914");
    for (const char* button : {"Button_Create", "ButtonCreateB", "ButtonCreateY"})
        static_cast<QPushButton*>(w.Control(button))->click();
    QTest::qWait(3000); // past the first ticks
    std::vector<double> closed, open;
    // Unset, non-numeric, zero or negative gives 5, so the medians have values.
    const int rounds = qEnvironmentVariableIntValue("ROUNDS") > 0 ? qEnvironmentVariableIntValue("ROUNDS") : 5;
    for (int round = 0; round < rounds; ++round) {
        // From the second round on, the observer is still open from the round before.
        if (session.Observer().isVisible()) session.ToggleObserver();
        closed.push_back(TicksPerSecond(w, 4000));
        session.ToggleObserver();
        QTest::qWait(300);
        open.push_back(TicksPerSecond(w, 4000));
    }
    const double c = Median(closed), o = Median(open);
    std::printf("10,000 agents: %.1f ticks/s with the observer closed, %.1f open (%+.1f%%), medians of %d rounds "
                "of 4 s\n",
                c, o, 100.0 * (o / c - 1.0), rounds);
    static_cast<QPushButton*>(w.Control("ButtonPause"))->click();
    for (const bool shown : {false, true}) {
        // The rounds end with the observer open, so the first pass closes it and the second opens
        // it again.
        if (session.Observer().isVisible() != shown) session.ToggleObserver();
        QTest::qWait(1000);
        const double before = CpuSeconds();
        QElapsedTimer clock;
        clock.start();
        QTest::qWait(10000);
        // Divided by the measured time, as the wait may overrun: 0.5 s used in 10 s prints 5.00%.
        const double used = (CpuSeconds() - before) / (static_cast<double>(clock.elapsed()) / 1000.0);
        std::printf("paused, observer %s: %.2f%% of a core over 10 s\n", shown ? "open" : "closed", 100.0 * used);
    }
    return 0;
}
