// A session at the window, recorded as a script and replayed: headless, the script gives the
// very world the session left (every dump field, the generator, every pixel); from the
// beginning and from the middle of a run; and the window replays it to the same world.
#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "headless/HeadlessWindow.h"
#include "observe/Dump.h"
#include "qt/ObserverWindow.h"
#include "qt/PlateWidget.h"
#include "qt/QtWindow.h"
#include "qt/Session.h"
#include "script/ScriptRunner.h"

using ui::qt::Session;

namespace {

// Status starts at -1, which the comparison with 0 in the tests rejects, so a result that was left
// unfilled cannot pass as a good replay.
struct Replayed {
    int Status = -1;
    std::string Dump, Output;
    std::vector<std::uint32_t> Pixels;
};

// Replays with a fresh runner that shares nothing with the window. The script folder is set to the
// script's own directory because a recording names its snapshots without a path, as in `load
// session.script.snap`.
Replayed ReplayHeadless(const std::string& path)
{
    Replayed r;
    std::ifstream script(path, std::ios::binary);
    std::ostringstream out, err;
    ui::ScriptRunner runner(out, err);
    runner.SetScriptFolder(std::filesystem::path(path).parent_path().string());
    r.Status = runner.Run(script);
    // Joining the two streams loses their order relative to each other, so search this text for a
    // message and don't rely on where it stands.
    r.Output = out.str() + err.str();
    r.Dump = ui::DumpJson(runner.Window(), true);
    const auto& shown = runner.Window().PlateShown();
    // The pixels are copied because the runner, and the window it owns, end with this function.
    r.Pixels.assign(shown.Pixels().begin(), shown.Pixels().end());
    return r;
}

// Gives the window's plate in the form ReplayHeadless returns, so that the two vectors compare
// directly. With no picture yet it stands in a plate of 769 * 456 = 350664 pixels, all 0xFF000000;
// the size counts too, since vectors of different length are unequal.
std::vector<std::uint32_t> PixelsOf(ui::qt::QtWindow& w)
{
    const ui::SoftBitmap* picture = w.PlatePicture();
    if (picture == nullptr) return std::vector<std::uint32_t>(769 * 456, 0xFF000000u);
    return {picture->Pixels().begin(), picture->Pixels().end()};
}

// A file that cannot be opened gives an empty string, so a missing recording fails at the first
// check of its text.
std::string Text(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

class RecordingTest : public QObject {
    Q_OBJECT

private:
    // Made anew by init() for each test and each data row, and null between them.
    std::unique_ptr<Session> s;
    // Messages caught by the ErrorBox hook. Tests check the count as well as the text, so an
    // unexpected box fails them too.
    QStringList boxes;
    std::filesystem::path folder;

    ui::qt::QtWindow& main() { return s->Main(); }
    // The cast is not checked at run time: T must be the control's real class or a base of it.
    template <class T> T* Get(const char* name) { return static_cast<T*>(main().Control(name)); }
    // Sends a real press and release through the widget, then runs the event loop once so that
    // work queued by the click is done before the next action.
    void Click(const char* name)
    {
        QTest::mouseClick(Get<QAbstractButton>(name), Qt::LeftButton);
        QTest::qWait(0);
    }
    // Selecting all first makes the first typed key replace the old text. The keys go in one by
    // one, as from a keyboard, so the box sees each intermediate text.
    void Type(const char* box, const QString& text)
    {
        auto* edit = Get<QLineEdit>(box);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    // What a person might do: edits with spaces and a bad number (an error box), clicks, a
    // slider moved by keys and dragged, the mouse radius raised and the pointer moved over
    // the plate, a plate click, pause and F6 steps, with ticks running in between.
    void ActLikeAPerson()
    {
        // The leading space is deliberate: the recording must keep it, which fromTheStart checks
        // as two spaces after the control's name, one separating and one typed.
        Type("Edi_NrRed", QStringLiteral(" 12"));
        Click("Button_Create");
        Type("Edi_NrBlau", QStringLiteral("3x"));
        Click("ButtonCreateB"); // the error box
        Type("Edi_NrBlau", QStringLiteral("40"));
        Click("ButtonCreateB");
        QTest::qWait(150);
        auto* radius = Get<QScrollBar>("ScrollBar1");
        radius->setFocus();
        for (int k = 0; k < 6; ++k) QTest::keyClick(radius, Qt::Key_PageDown);
        // A drag of the blue attachment slider's thumb, across several positions.
        auto* blue = Get<QScrollBar>("ScrollBar_DistBlau");
        // The bar's own initStyleOption is protected, so the option is filled by hand. The style
        // computes the thumb's rectangle from range, value and page step; leaving one out would
        // put the press beside the thumb.
        QStyleOptionSlider option;
        option.initFrom(blue);
        option.orientation = Qt::Horizontal;
        option.minimum = blue->minimum();
        option.maximum = blue->maximum();
        option.sliderPosition = option.sliderValue = blue->value();
        option.pageStep = blue->pageStep();
        option.singleStep = blue->singleStep();
        const QPoint thumb =
            blue->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, blue).center();
        QTest::mousePress(blue, Qt::LeftButton, {}, thumb);
        // Seven moves, at 3, 6 and so on to 21 pixels from the press. Small steps let the value
        // pass through several positions, of which the recording must hold at least three.
        for (int dx = 3; dx <= 21; dx += 3) QTest::mouseMove(blue, thumb + QPoint(dx, 0));
        QTest::mouseRelease(blue, Qt::LeftButton, {}, thumb + QPoint(21, 0));
        QVERIFY(blue->value() > 35);
        Click("CheckB_Zellen");
        auto* plate = &main().PlateView();
        // Five positions, x = 100 to 300 in steps of 50. The 20 ms waits let ticks run while the
        // pointer is at each one.
        for (int x = 100; x <= 300; x += 50) {
            QTest::mouseMove(plate, QPoint(x, 200));
            QTest::qWait(20);
        }
        QTest::mouseClick(plate, Qt::LeftButton, {}, QPoint(300, 220));
        Click("Button2");
        QTest::qWait(100);
        // ButtonPause is clicked three times from here on: pause for the F6 steps, run again,
        // pause. The odd count leaves the world paused, as fromTheStart requires.
        Click("ButtonPause");
        for (int k = 0; k < 3; ++k) QTest::keyClick(&main(), Qt::Key_F6);
        Click("ButtonPause");
        QTest::qWait(100);
        Click("ButtonPause");
    }

private slots:
    void init()
    {
        // Clearing the folder first removes what an interrupted earlier run may have left.
        folder = std::filesystem::temp_directory_path() / "moveplate-recording-test";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        s = std::make_unique<ui::qt::Session>();
        boxes.clear();
        main().ErrorBox = [this](QWidget*, const QString& message) { boxes << message; };
    }
    void cleanup()
    {
        // The session goes before the folder, so a file it might still hold open is closed by
        // then.
        s.reset();
        std::filesystem::remove_all(folder);
    }

    void fromTheStart_data()
    {
        QTest::addColumn<bool>("midRun");
        QTest::newRow("from the start") << false;
        QTest::newRow("from the middle of a run") << true;
    }
    void fromTheStart()
    {
        QFETCH(bool, midRun);
        const std::string path = (folder / "session.script").string();
        QString problem;
        // This row records from before the window is shown, so even the first ticks are in the
        // script. The other row starts late and passes false, and its script has to load a
        // snapshot first.
        if (!midRun) QVERIFY2(s->StartRecording(QString::fromStdString(path), true, problem), qPrintable(problem));
        s->Show(false);
        QVERIFY(QTest::qWaitForWindowExposed(&main()));
        if (midRun) {
            Click("Button_Create");
            QTest::qWait(150);
            QVERIFY2(s->StartRecording(QString::fromStdString(path), false, problem), qPrintable(problem));
        }
        ActLikeAPerson();
        // A paused world stands still after StopRecording, so the dump and pixels taken below
        // belong to the moment the recording ended.
        QVERIFY(main().World().Paused != 0);
        s->StopRecording();
        QCOMPARE(boxes.size(), 1); // the bad number

        const std::string script = Text(path);
        // rfind with position 0 can match at the very beginning only, which makes this a "starts
        // with" test.
        QVERIFY2(script.rfind("# A MovePlate session, recorded by moveplate", 0) == 0, script.c_str());
        QVERIFY2(script.find("edit Edi_NrRed  12\n") != std::string::npos, script.c_str());
        QVERIFY2(script.find("\nstep\nstep\nstep\n") != std::string::npos, script.c_str());
        QVERIFY2(script.find("\nplateclick\n") != std::string::npos, script.c_str());
        // The drag's positions, each its own line.
        std::size_t drags = 0;
        // Moving `at` one past each hit keeps find from returning the same place again, so the
        // loop ends.
        for (std::size_t at = 0; (at = script.find("slider ScrollBar_DistBlau ", at)) != std::string::npos; ++at)
            ++drags;
        QVERIFY2(drags >= 3, script.c_str());
        QCOMPARE(script.find("\nload session.script.snap\n") != std::string::npos, midRun);

        const Replayed r = ReplayHeadless(path);
        QVERIFY2(r.Status == 0, r.Output.c_str());
        QVERIFY2(r.Output.find("error: ") != std::string::npos, r.Output.c_str()); // the box again
        QCOMPARE(r.Dump, ui::DumpJson(main(), true));
        QVERIFY(r.Pixels == PixelsOf(main()));
    }

    // The window replays a recording to the same world, and a snapshot opened during the
    // recording travels beside it.
    void theWindowReplaysToTheSameWorld()
    {
        const std::string path = (folder / "session.script").string();
        const std::string kept = (folder / "kept.snap").string();
        QString problem;
        s->Show(false);
        QVERIFY(QTest::qWaitForWindowExposed(&main()));
        Click("Button_Create");
        QTest::qWait(100);
        // Saved before the recording starts, so opening it later takes the world back to a state
        // that the script's own lines cannot produce.
        QVERIFY(s->SaveSnapshot(QString::fromStdString(kept), problem));
        QVERIFY(s->StartRecording(QString::fromStdString(path), false, problem));
        Click("ButtonCreateY");
        QTest::qWait(100);
        QVERIFY(s->OpenSnapshot(QString::fromStdString(kept), problem));
        QTest::qWait(100);
        Click("ButtonPause");
        s->StopRecording();
        // Without the original, the replay can succeed only from the copy the recording wrote
        // beside the script.
        std::filesystem::remove(kept); // the recording keeps its own copy
        const std::string dump = ui::DumpJson(main(), true);
        const auto pixels = PixelsOf(main());
        QVERIFY2(Text(path).find("\nload session.script.load-1.snap\n") != std::string::npos, Text(path).c_str());

        // A second session, while the first is still alive: nothing may leak between the two
        // worlds. Its error messages go to the same list.
        ui::qt::Session again;
        again.Main().ErrorBox = [this](QWidget*, const QString& message) { boxes << message; };
        again.Show(false);
        QVERIFY(QTest::qWaitForWindowExposed(&again.Main()));
        // Own ticks go off before NewWorld; the other way round, a tick could slip in between the
        // new world and the replay's first line.
        again.Main().SetOwnIdle(false); // the same world before the replay: fresh
        again.Main().NewWorld();
        QCOMPARE(again.Replay(QString::fromStdString(path)), 0);
        QCOMPARE(ui::DumpJson(again.Main(), true), dump);
        QVERIFY(PixelsOf(again.Main()) == pixels);
    }

    void anUnwritablePathIsReported()
    {
        QString problem;
        QVERIFY(!s->StartRecording(QStringLiteral("/nonexistent-folder/session.script"), true, problem));
        QVERIFY2(problem.contains(QStringLiteral("cannot write the recording")), qPrintable(problem));
        QVERIFY(!s->Recording());
    }

    void aBadLineStopsTheReplayWithTheBox()
    {
        const std::string path = (folder / "bad.script").string();
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before Replay reads it.
        std::ofstream(path) << "click Button_Create\nidle 3\nslider ScrollBar1 999\nidle 5\n";
        s->Show(false);
        QVERIFY(QTest::qWaitForWindowExposed(&main()));
        main().SetOwnIdle(false);
        main().NewWorld();
        QCOMPARE(s->Replay(QString::fromStdString(path)), 2);
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].contains(QStringLiteral("line 3")), qPrintable(boxes[0]));
        QCOMPARE(main().World().Ticks, std::uint64_t{3});
    }
};

// Supplies main(), which runs the private slots with init and cleanup around each. The moc include
// below it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(RecordingTest)
#include "RecordingTest.moc"
