// The observer and the keys both windows share, under Qt's offscreen platform: readouts are
// the runner's `stats`, Step is the runner's `step`, the speed limit changes only how often
// ticks run, snapshots round-trip through the window, and the keys leave the controls alone.
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QGraphicsTextItem>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "facsSteer/Layout.h"
#include "headless/HeadlessWindow.h"
#include "keep/Snapshot.h"
#include "observe/Dump.h"
#include "observe/Observables.h"
#include "qt/ObserverWindow.h"
#include "qt/QtWindow.h"
#include "qt/Session.h"
#include "script/ScriptRunner.h"

using ui::qt::Session;

namespace {

// Works a session's two windows and checks them against independent routes to the same answer. For
// the world's state, a test saves a snapshot, loads it into a headless window and dumps it, then
// compares that with the dump of a script that repeats the same commands and ticks. Readouts,
// plots and exports are compared with values observed directly or with the script runner's output.
// Most comparisons need the window paused first, since idle ticks would otherwise move the world
// between two readings.
std::string Temp(const char* name)
{
    return (std::filesystem::temp_directory_path() / name).string();
}

std::string FileBytes(const std::string& path)
{
    // Binary mode keeps line ends untouched. A file that can't be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The dump (cells included) of the world a snapshot holds, as the headless runner sees it.
std::string DumpOfSnapshot(const std::string& path)
{
    ui::HeadlessWindow w;
    std::string problem;
    // The problem is returned in place of the dump, so a failed load shows its reason in the
    // comparison that follows.
    if (!ui::LoadSnapshot(w, path, problem)) return "cannot load: " + problem;
    return ui::DumpJson(w, true);
}

// The runner's dump after a script.
std::string DumpAfter(const std::string& script)
{
    // The script has to end with a newline, or its last command would run together with the dump.
    std::istringstream in(script + "dump cells\n");
    std::ostringstream out, err;
    ui::ScriptRunner runner(out, err);
    runner.Run(in);
    std::string last, line;
    // Earlier commands may print lines too. The dump is asked for last, so the line left after the
    // loop is the dump.
    std::istringstream lines(out.str());
    while (std::getline(lines, line)) last = line;
    return last;
}

} // namespace

// Each test gets its own session with both windows shown. Error messages are gathered in a list,
// so a test can count and read them without closing a box.
class SessionTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<Session> s;
    QStringList boxes;

    // The reference is good until cleanup destroys the session.
    ui::qt::QtWindow& main() { return s->Main(); }
    template <class T> T* Get(const char* name) { return static_cast<T*>(main().Control(name)); }
    // Whatever the window's idle time would run, run now.
    void Settle(int ms = 50) { QTest::qWait(ms); }
    void Create(const char* button)
    {
        Get<QPushButton>(button)->click();
        // Handles the events already queued, without a longer wait. If the window is not paused,
        // ticks can run here.
        Settle(0);
    }
    // Pauses the window and waits until no tick runs.
    void Pause()
    {
        // The button toggles, so pressing it on a paused window would start the ticks again.
        if (main().World().Paused == 0) Get<QPushButton>("ButtonPause")->click();
        Settle();
    }

private slots:
    void init()
    {
        s = std::make_unique<Session>();
        boxes.clear();
        // Replaces the modal box, which would hold up the test until someone closed it.
        main().ErrorBox = [this](QWidget*, const QString& message) { boxes << message; };
        s->Show(true);
        QVERIFY(QTest::qWaitForWindowExposed(&main()));
        // Both windows have to be on screen before their geometry, focus or keys are tested.
        QVERIFY(QTest::qWaitForWindowExposed(&s->Observer()));
    }
    void cleanup() { s.reset(); }

    void observerOpensBesideTheMainWindow()
    {
        QCOMPARE(s->Observer().windowTitle(), QStringLiteral("MovePlate Observer"));
        // The frame geometry includes the title bar and borders, so the frames may not overlap
        // either.
        const QRect a = main().frameGeometry(), b = s->Observer().frameGeometry();
        QVERIFY2(!a.intersects(b), "the observer lies over the main window");
    }

    // The main window keeps its layout with the observer open.
    void mainLayoutStandsWithTheObserverOpen()
    {
        QVERIFY(s->Observer().isVisible());
        for (const auto& spec : facsSteer::Layout()) {
            QWidget* c = main().Control(std::string(spec.Name));
            QVERIFY(c != nullptr);
            QCOMPARE(c->pos(), QPoint(spec.Left, spec.Top));
            if (spec.Kind != facsSteer::TControlKind::Label) QCOMPARE(c->size(), QSize(spec.Width, spec.Height));
        }
        QCOMPARE(main().frameGeometry().size(), QSize(facsSteer::kWindow.OuterWidth, facsSteer::kWindow.OuterHeight));
    }

    void readoutsAreTheStatsOfTheWorld()
    {
        Create("Button_Create");
        Create("ButtonCreateB");
        // Gives the agents time to move, so that the speeds and clusters are more than start
        // values.
        Settle(200);
        Pause();
        // Refreshed after the pause, so the observer and the direct count below look at the same
        // tick.
        s->Observer().Refresh();
        const ui::TObservables o = ui::Observe(main().World().World, main().World().Ticks);
        // Comparing the two CSV rows checks all the exported values at once and shows both rows on
        // failure.
        QCOMPARE(ui::ObservablesCsvRow(s->Observer().Shown()), ui::ObservablesCsvRow(o));
        QCOMPARE(s->Observer().Readout("Tick"), QString::number(main().World().Ticks));
        QCOMPARE(s->Observer().Readout("Bonds"), QString::number(o.Bonds));
        QCOMPARE(s->Observer().Readout("Mouse tool"), QStringLiteral("Repel"));
        // A real value with four significant digits, never 0 when it is not.
        for (const char* real : {"MeanSpeed", "MeanClusterSize", "ClusteredFraction"}) {
            // The index is cast without a test, so these names have to be known observables.
            const double value = ui::ObservableValue(o, static_cast<std::size_t>(ui::FindObservable(real)));
            const QString shown = s->Observer().Readout(real);
            // A whole number need not show four digits, so the check below does not apply to it.
            if (value == std::floor(value)) continue;
            // Leaves the significant digits: "0.04567" loses its point to become "004567", then
            // its leading zeros to become "4567".
            const QString digits = QString(shown).remove('.').remove(QRegularExpression("^0+"));
            // Rounding to four digits is off by at most half a unit in the last one. The worst
            // case is a value near 1.000, where 0.0005 is the relative error 5e-4 allowed here.
            QVERIFY2(digits.size() == 4 && std::fabs(shown.toDouble() - value) <= std::fabs(value) * 5e-4,
                     qPrintable(QStringLiteral("%1 reads %2 for %3").arg(real, shown).arg(value, 0, 'g', 17)));
        }
    }

    // What the plots show, as CSV: the ticks and the chosen observables of each point.
    void exportedPlotsAreThePointsShown()
    {
        Create("Button_Create");
        Settle(300);
        Pause();
        s->Observer().Refresh();
        const std::string csv = s->Observer().PlotCsv();
        QVERIFY2(csv.rfind("Ticks,Bonds,Clusters,Singles\n", 0) == 0, csv.c_str());
        const ui::TObservables o = s->Observer().Shown();
        // The text ends in a newline, so the search starts one character before it. In "H\n1,2\n",
        // of 6 characters, it starts at 4, finds the newline at 1 and returns "1,2\n".
        const std::string last = csv.substr(csv.rfind('\n', csv.size() - 2) + 1);
        QCOMPARE(last, std::to_string(o.Ticks) + "," + std::to_string(o.Bonds) + "," + std::to_string(o.Clusters) +
                           "," + std::to_string(o.Singles) + "\n");
    }

    // The agents and clusters exported from the observer are what the runner's `export agents`
    // and `record clusters` write of the same world; a chart each chosen observable.
    void exportsAreTheRunnersFiles()
    {
        Create("Button_Create");
        Create("ButtonCreateB");
        Settle(100);
        Pause();
        const std::string snap = Temp("moveplate-session-export.snap"), agents = Temp("moveplate-session-agents.csv"),
                          clusters = Temp("moveplate-session-clusters.csv"),
                          runnerAgents = Temp("moveplate-session-agents-runner.csv");
        QString problem;
        // The snapshot carries the paused world over to the runner, so both sides export the same
        // tick.
        QVERIFY2(s->SaveSnapshot(QString::fromStdString(snap), problem), qPrintable(problem));
        QVERIFY2(s->Observer().ExportAgents(QString::fromStdString(agents), problem), qPrintable(problem));
        QVERIFY2(s->Observer().ExportClusters(QString::fromStdString(clusters), problem), qPrintable(problem));
        std::istringstream in("load " + snap + "\nexport agents " + runnerAgents + "\nclusters\n");
        std::ostringstream out, err;
        ui::ScriptRunner runner(out, err);
        QCOMPARE(runner.Run(in), 0);
        QCOMPARE(FileBytes(agents), FileBytes(runnerAgents));
        const std::string rows = FileBytes(clusters);
        // Checks the header, and that the first row has the current tick and rank 1.
        QVERIFY2(rows.rfind("Ticks,Rank,Size,Reds,Blues,Yellows\n" + std::to_string(main().World().Ticks) + ",1,", 0) ==
                     0,
                 rows.c_str());
        const std::size_t lines = static_cast<std::size_t>(std::count(rows.begin(), rows.end(), '\n'));
        const std::string json = out.str();
        // The file has one header line and the JSON one outer object. With three clusters there
        // are 4 newlines and 4 opening braces, and both sides come to 3.
        QCOMPARE(lines - 1, static_cast<std::size_t>(std::count(json.begin(), json.end(), '{') - 1));
        // A path that can't be created has to fail and report the system's reason.
        QVERIFY(!s->Observer().ExportAgents(QStringLiteral("/nonexistent-dir/a.csv"), problem));
        QVERIFY2(problem.contains(QStringLiteral("No such file or directory")), qPrintable(problem));
        QCOMPARE(s->Observer().ShownPlots(), (std::vector<std::string>{"Bonds", "Clusters", "Singles"}));
        for (const char* name : {snap.c_str(), agents.c_str(), clusters.c_str(), runnerAgents.c_str()})
            std::filesystem::remove(name);
    }

    // A long open shows its progress and can be stopped there: the world stays as it was, and
    // no tick runs meanwhile.
    void aStoppedOpenKeepsTheWorld()
    {
        const std::string big = Temp("moveplate-session-big.snap");
        {
            std::istringstream in("edit Edi_NrRed 4000\nclick Button_Create\nedit Edi_NrBlau 4000\n"
                                  "click ButtonCreateB\nidle 1\nsave " +
                                  big + "\n");
            std::ostringstream out, err;
            ui::ScriptRunner runner(out, err);
            QCOMPARE(runner.Run(in), 0);
        }
        Create("Button_Create");
        Settle(20);
        // The world as it stands before the open. No events are handled between this dump and the
        // tick count, so they describe the same moment.
        const std::string before = ui::DumpJson(main(), true);
        const std::uint64_t ticks = main().World().Ticks;
        // Shows the dialog from the start, since a quick load could finish before the usual delay.
        s->ProgressAfterMs = 0;
        bool shown = false;
        // Queued before the open starts, so it runs when the load handles events. It looks for the
        // dialog among the top-level windows and cancels it as a user would.
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QProgressDialog*>(w); dialog != nullptr && dialog->isVisible()) {
                    shown = true;
                    dialog->cancel();
                }
        });
        QString problem;
        QVERIFY(!s->OpenSnapshot(QString::fromStdString(big), problem));
        QVERIFY(shown);
        QVERIFY2(problem.contains(QStringLiteral("was stopped")), qPrintable(problem));
        // A tick run during the load would raise this count.
        QCOMPARE(main().World().Ticks, ticks);
        QVERIFY(ui::DumpJson(main(), true) == before);
        s->ProgressAfterMs = 500;
        // Not stopped, the same file opens.
        QVERIFY2(s->OpenSnapshot(QString::fromStdString(big), problem), qPrintable(problem));
        // The 8000 agents of the file have replaced the 50 on the plate.
        QCOMPARE(main().World().Agents->Count(), 8000);
        std::filesystem::remove(big);
    }

    // Pause at once, then steps: each is the runner's `step`.
    void stepIsTheRunnersStep()
    {
        Pause();
        // The empty plate has already ticked since the window opened, and the script has to repeat
        // those ticks.
        const std::uint64_t before = main().World().Ticks;
        Create("Button_Create");
        s->StepWhilePaused();
        // One step by the session's method and one by the observer's button; each has to add
        // exactly one tick.
        s->Observer().findChild<QPushButton*>(QStringLiteral("Step"))->click();
        QCOMPARE(main().World().Ticks, before + 2);
        const std::string path = Temp("moveplate-session-step.snap");
        QString problem;
        QVERIFY2(s->SaveSnapshot(QString::fromStdString(path), problem), qPrintable(problem));
        std::string script;
        // With 3 earlier ticks the script idles three times, pauses, creates and steps twice,
        // which ends at tick 5 as the window does.
        for (std::uint64_t k = 0; k < before; ++k) script += "idle\n";
        // Pausing before creating matches the window, where no tick came between the new agents
        // and the first step.
        script += "click ButtonPause\nclick Button_Create\nstep 2\n";
        QCOMPARE(DumpOfSnapshot(path), DumpAfter(script));
        // While running, F6 does nothing.
        Get<QPushButton>("ButtonPause")->click();
        const auto running = main().World().Ticks;
        s->StepWhilePaused();
        QCOMPARE(main().World().Ticks, running);
        std::filesystem::remove(path);
    }

    void speedLimitChangesOnlyHowOftenTicksRun()
    {
        Pause();
        const auto start = main().World().Ticks;
        // Made while paused, so the agents' first tick falls after the limit is set.
        Create("Button_Create");
        s->Observer().findChild<QSpinBox*>(QStringLiteral("limit"))->setValue(20);
        Get<QPushButton>("ButtonPause")->click();
        QTest::qWait(1000);
        Pause();
        const auto ran = main().World().Ticks - start;
        // The limit of 20 lets about 20 ticks run in one second. The wide range allows for a slow
        // machine and for the time the pause takes.
        QVERIFY2(ran >= 5 && ran <= 30, qPrintable(QString::number(ran)));
        const std::string path = Temp("moveplate-session-limit.snap");
        QString problem;
        QVERIFY2(s->SaveSnapshot(QString::fromStdString(path), problem), qPrintable(problem));
        std::string script;
        for (std::uint64_t k = 0; k < start; ++k) script += "idle\n";
        // The script gets the number of ticks that really ran, so the comparison does not depend
        // on timing. It ends paused, as the window does.
        script += "click ButtonPause\nclick Button_Create\nclick ButtonPause\nidle " + std::to_string(ran) +
                  "\nclick ButtonPause\n";
        QCOMPARE(DumpOfSnapshot(path), DumpAfter(script));
        std::filesystem::remove(path);
    }

    void snapshotsRoundTripThroughTheWindow()
    {
        Create("Button_Create");
        Create("ButtonCreateY");
        Settle(100);
        Pause();
        const std::string first = Temp("moveplate-session-a.snap"), second = Temp("moveplate-session-b.snap");
        QString problem;
        QVERIFY(s->SaveSnapshot(QString::fromStdString(first), problem));
        Get<QPushButton>("ButtonPause")->click();
        // Moves the world on from the saved state, so that opening the file has something to undo.
        Settle(100);
        Pause();
        QVERIFY(s->OpenSnapshot(QString::fromStdString(first), problem));
        QCOMPARE(main().palette().color(QPalette::Window), QColor(255, 0, 0)); // saved paused: red
        QVERIFY(s->SaveSnapshot(QString::fromStdString(second), problem));
        // Byte equality means that saving a world just opened loses and adds nothing.
        QCOMPARE(FileBytes(second), FileBytes(first));
        std::filesystem::remove(first);
        std::filesystem::remove(second);
    }

    void aBadSnapshotShowsTheBoxAndKeepsTheWorld()
    {
        Create("Button_Create");
        // A tick between the two saves would make the files differ even if the bad file did no
        // harm.
        Pause();
        const std::string before = Temp("moveplate-session-before.snap"), after = Temp("moveplate-session-after.snap");
        const std::string bad = Temp("moveplate-session-bad.snap");
        // The length is given because the text contains null characters, at the first of which it
        // would otherwise end: 19 + 4 + 8 + 3 = 34 bytes. The stream is a temporary, so the file
        // is closed before it is opened below.
        std::ofstream(bad, std::ios::binary) << std::string("MovePlate snapshot\n\1\0\0\0\xff\0\0\0\0\0\0\0cut", 34);
        QString problem;
        QVERIFY(s->SaveSnapshot(QString::fromStdString(before), problem));
        // Answers the file dialog with the damaged file, so that no real dialog opens.
        s->AskPath = [&](const QString&, const QString&, bool) { return QString::fromStdString(bad); };
        s->OpenSnapshotDialog();
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].contains(QStringLiteral("truncated")), qPrintable(boxes[0]));
        QVERIFY(s->SaveSnapshot(QString::fromStdString(after), problem));
        // The world after the refused open saves to the same bytes as before it.
        QCOMPARE(FileBytes(after), FileBytes(before));
        for (const auto& p : {before, after, bad}) std::filesystem::remove(p);
    }

    // The keys reach their actions from both windows, and a focused count box keeps its text.
    void keysWorkFromBothWindowsAndLeaveTheControlsAlone()
    {
        Create("Button_Create");
        Pause();
        auto* edit = Get<QLineEdit>("Edi_NrRed");
        edit->setText(QStringLiteral("42"));
        QStringList asked;
        // Notes which dialog was asked for and gives back no path.
        s->AskPath = [&](const QString& title, const QString&, bool) {
            asked << title;
            return QString();
        };
        // The first round sends the keys to a focused text box in the main window, the second to
        // the observer.
        for (QWidget* target : {static_cast<QWidget*>(edit), static_cast<QWidget*>(&s->Observer())}) {
            target->activateWindow();
            target->setFocus();
            // Shortcuts go to the active window, and activation takes effect only once events are
            // handled.
            QTest::qWait(20);
            const auto ticks = main().World().Ticks;
            QTest::keyClick(target, Qt::Key_F6);
            // A step needs a paused window, which the start of the test has seen to.
            QCOMPARE(main().World().Ticks, ticks + 1);
            QTest::keyClick(target, Qt::Key_S, Qt::ControlModifier);
            QTest::keyClick(target, Qt::Key_O, Qt::ControlModifier);
            const bool shown = s->Observer().isVisible();
            QTest::keyClick(target, Qt::Key_F2);
            QCOMPARE(s->Observer().isVisible(), !shown);
            // Shows the observer again, since the next round sends its keys to it.
            if (!s->Observer().isVisible()) s->ToggleObserver();
        }
        QCOMPARE(asked, (QStringList{"Save snapshot", "Open snapshot", "Save snapshot", "Open snapshot"}));
        // None of the keys was typed into the box that had the focus.
        QCOMPARE(edit->text(), QStringLiteral("42"));
    }

    // Each observable's chart has numbers on both axes, whole (no "…"); a fraction's axis runs
    // from 0 to 1.
    void chartsReadAsNumbers_data()
    {
        QTest::addColumn<QString>("name");
        for (std::size_t k = 1; k < ui::ObservableNames().size(); ++k)
            QTest::newRow(ui::ObservableNames()[k]) << QString::fromLatin1(ui::ObservableNames()[k]);
    }
    void chartsReadAsNumbers()
    {
        QFETCH(QString, name);
        s->Observer().findChild<QCheckBox*>(QStringLiteral("plot ") + name)->setChecked(true);
        Create("Button_Create");
        Create("ButtonCreateB");
        Settle(300);
        s->Observer().Refresh();
        // The charts lay themselves out after new points arrive, so the label positions are read
        // only after a wait.
        Settle(50);
        auto* view = s->Observer().findChild<QChartView*>(QStringLiteral("chart ") + name);
        QVERIFY(view != nullptr && view->isVisible());
        QChart* chart = view->chart();
        const QRectF plot = chart->plotArea();
        QStringList below, left;
        // The axis labels are text items in the chart's scene, so they are found there and sorted
        // by where they lie.
        for (QGraphicsItem* item : chart->scene()->items()) {
            auto* text = dynamic_cast<QGraphicsTextItem*>(item);
            if (text == nullptr || !text->isVisible() || text->toPlainText().isEmpty() ||
                text->toPlainText() == chart->title())
                continue; // the title, and the axes' titles, which are empty
            // A label whose top is at or below the plot's lower edge, with one pixel of tolerance,
            // belongs to the horizontal axis; the rest belong to the vertical one.
            const QRectF at = text->sceneBoundingRect();
            (at.top() >= plot.bottom() - 1 ? below : left) << text->toPlainText();
        }
        QVERIFY2(below.size() >= 2 && left.size() >= 2, qPrintable(below.join('|') + " / " + left.join('|')));
        for (const QString& label : below + left) {
            bool number = false;
            // A label shortened with an ellipsis does not convert, so it leaves the flag false.
            label.toDouble(&number);
            QVERIFY2(number, qPrintable(name + ": an axis label reads '" + label + "'"));
        }
        // A fraction's axis keeps both ends whatever the data, so both labels have to be there.
        if (name == QStringLiteral("ClusteredFraction")) {
            QVERIFY2(left.contains("0.0") && left.contains("1.0"), qPrintable(left.join('|')));
        }
    }

    // Eight charts, the most that can be chosen, fit beside the main window on a 1600 x 900
    // screen, none smaller than a readable size, without scrolling.
    void eightChartsFitBesideTheMainWindow()
    {
        auto boxesOfPlots = s->Observer().findChildren<QCheckBox*>(QRegularExpression("^plot "));
        // Checks the first eight boxes and clears the rest, whatever was chosen at the start.
        for (int k = 0; k < boxesOfPlots.size(); ++k) boxesOfPlots[k]->setChecked(k < 8);
        // With eight chosen, the others are greyed out. The chosen ones stay enabled, so that one
        // can be given up for another.
        for (int k = 0; k < boxesOfPlots.size(); ++k) QCOMPARE(boxesOfPlots[k]->isEnabled(), k < 8);
        boxesOfPlots[9]->setChecked(true); // the person cannot; a program neither gets a ninth chart
        Settle(50);
        QVERIFY(s->Observer().findChildren<QScrollArea*>().isEmpty());
        const QSize room(1600 - facsSteer::kWindow.OuterWidth, 900 - 40); // 40: a window manager's title bar
        QVERIFY2(s->Observer().width() <= room.width() && s->Observer().height() <= room.height(),
                 qPrintable(QStringLiteral("%1 x %2").arg(s->Observer().width()).arg(s->Observer().height())));
        // The smallest size the window asks for has to fit as well, or the screen could not hold
        // it.
        QVERIFY(s->Observer().minimumSizeHint().height() <= room.height());
        int shown = 0;
        for (QChartView* view : s->Observer().findChildren<QChartView*>()) {
            // Charts that are not chosen exist as hidden views and don't count.
            if (!view->isVisible()) continue;
            ++shown;
            QVERIFY2(view->height() >= 110 && view->width() >= 200,
                     qPrintable(QStringLiteral("%1 x %2").arg(view->width()).arg(view->height())));
        }
        // Also shows that the ninth box, checked by the program above, brought no chart.
        QCOMPARE(shown, 8);
    }

    // A population begun on an empty plate begins the history: the charts start at its tick.
    void historyStartsWithThePopulation()
    {
        // Gives the observer a history of the empty plate, which the new population then has to
        // replace.
        Settle(300); // idle ticks of an empty plate
        s->Observer().Refresh();
        const std::uint64_t before = main().World().Ticks;
        QVERIFY(before > 0);
        Create("Button_Create");
        s->Observer().Refresh();
        Settle(100);
        s->Observer().Refresh();
        const std::string csv = s->Observer().PlotCsv();
        const std::string first = csv.substr(csv.find('\n') + 1);
        // stoull stops at the first comma, so "57,0,50" reads as tick 57. The first row may not be
        // older than the tick noted before the agents were made.
        QVERIFY2(std::stoull(first) >= before, csv.substr(0, 200).c_str());
    }

    void newWorldIsTheFreshStart()
    {
        Create("Button_Create");
        Settle(100);
        // Answers the question with yes, so that no box waits for a click.
        s->ConfirmNewWorld = [] { return true; };
        s->Observer().findChild<QPushButton*>(QStringLiteral("New world"))->click();
        Pause();
        const std::string path = Temp("moveplate-session-new.snap");
        QString problem;
        QVERIFY(s->SaveSnapshot(QString::fromStdString(path), problem));
        std::string script;
        // Replays the new world's ticks on a fresh runner with an empty plate. The dumps match
        // only if nothing of the 50 earlier agents, the settings or the random sequence was left
        // behind.
        for (std::uint64_t k = 0; k < main().World().Ticks; ++k) script += "idle\n";
        QCOMPARE(DumpOfSnapshot(path), DumpAfter(script + "click ButtonPause\n"));
        std::filesystem::remove(path);
    }
};

// The session's windows need the QApplication that this macro makes before it runs the tests.
QTEST_MAIN(SessionTest)
#include "SessionTest.moc"
