/*
 * Ties two windows, the world behind them, snapshots, a video and a script recorder into one
 * program. Keys and observer buttons end in the same methods: a dialog method asks for a path,
 * calls a worker that reports failure through `problem`, and hands that text to ShowProblem. Long
 * snapshot work pumps events while it runs, so Busy_ and Replaying_ tell re-entrant keys and
 * buttons what must not start now. The constructor has to wire the callbacks before either window
 * is used, and the destructor ends a running video and recording while both windows still exist.
 */
#include "Session.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>

#include <QKeyEvent>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "ObserverWindow.h"
#include "QtWindow.h"
#include "ReplayWindow.h"
#include "keep/PngFile.h"
#include "keep/Snapshot.h"
#include "script/ScriptRunner.h"

namespace ui::qt {

namespace {

constexpr const char* kSnapshotFilter = "MovePlate snapshots (*.snap);;All files (*)";

// The dialog of "Record video…": where to, and every how many ticks a frame.
bool AskVideo(QWidget* parent, const std::function<QString(const QString&, const QString&, bool)>& askPath,
              QString& path, int& every)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Record video"));
    auto* form = new QFormLayout(&dialog);
    auto* file = new QLineEdit(QStringLiteral("moveplate.mp4"), &dialog);
    auto* browse = new QPushButton(QStringLiteral("Browse…"), &dialog);
    // The captures by reference hold because exec() below returns before these locals go. A
    // cancelled file dialog gives an empty string, which leaves the name already typed.
    QObject::connect(browse, &QPushButton::clicked, &dialog, [&] {
        const QString chosen = askPath(QStringLiteral("Record video"), QStringLiteral("MP4 video (*.mp4)"), true);
        if (!chosen.isEmpty()) file->setText(chosen);
    });
    auto* row = new QHBoxLayout;
    row->addWidget(file, 1);
    row->addWidget(browse);
    form->addRow(QStringLiteral("File:"), row);
    auto* ticks = new QSpinBox(&dialog);
    // The box clamps what it is given, so an `every` of 0 would show as 1.
    ticks->setRange(1, 1000000);
    ticks->setValue(every);
    form->addRow(QStringLiteral("A frame every N ticks, N:"), ticks);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    // `path` and `every` are written only after OK with a file name; on a cancel the caller's
    // values stay as they were.
    if (dialog.exec() != QDialog::Accepted || file->text().isEmpty()) return false;
    path = file->text();
    every = ticks->value();
    return true;
}

} // namespace

// Observer_ is built from *Main_, so Main_ has to be declared before it in the class. Members are
// destroyed in reverse, so the observer also goes before the window it refers to.
Session::Session() : Main_(std::make_unique<QtWindow>()), Observer_(std::make_unique<ObserverWindow>(*Main_))
{
    // Dialogs belong to the window the person works in.
    const auto parentWindow = [this]() -> QWidget* {
        // No window is active while another program has the focus; the main window then serves as
        // parent.
        return QApplication::activeWindow() != nullptr ? QApplication::activeWindow() : Main_.get();
    };
    // `parentWindow` is captured by value because this function outlives the constructor. The
    // parent is looked up once, before the dialog opens, so that the same window gets the keyboard
    // back.
    AskPath = [parentWindow](const QString& title, const QString& filter, bool save) {
        QWidget* parent = parentWindow();
        const QString path = save ? QFileDialog::getSaveFileName(parent, title, QString(), filter)
                                  : QFileDialog::getOpenFileName(parent, title, QString(), filter);
        // Without a window manager nobody hands the keyboard back when the dialog closes.
        parent->activateWindow();
        return path;
    };
    ConfirmNewWorld = [parentWindow] {
        return QMessageBox::question(parentWindow(), QStringLiteral("New world"),
                                     QStringLiteral("Throw the present world away and start as at a fresh start?")) ==
               QMessageBox::Yes;
    };
    // Keys of both windows, none of which a control of the main window uses.
    const auto key = [this](const QKeySequence& sequence, void (Session::*action)()) {
        auto* shortcut = new QShortcut(sequence, Main_.get());
        // The shortcut's parent is the main window; with the default context it would not fire
        // while the observer has the focus.
        shortcut->setContext(Qt::ApplicationShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    key(QKeySequence(Qt::Key_F2), &Session::ToggleObserver);
    key(QKeySequence(Qt::Key_F6), &Session::StepWhilePaused);
    key(QKeySequence(Qt::CTRL | Qt::Key_S), &Session::SaveSnapshotDialog);
    key(QKeySequence(Qt::CTRL | Qt::Key_O), &Session::OpenSnapshotDialog);
    // Created once and kept for the session's life, so Recording() can use it without a null
    // check.
    Recorder_ = std::make_unique<TActionRecorder>();

    // The observer's history is that of the population on the plate.
    Main_->PopulationBegun = [this] { Observer_->Restart(); };
    ObserverWindow& o = *Observer_;
    o.OnStep = [this] { StepWhilePaused(); };
    o.OnSaveSnapshot = [this] { SaveSnapshotDialog(); };
    o.OnOpenSnapshot = [this] { OpenSnapshotDialog(); };
    o.OnSavePicture = [this] { SavePictureDialog(); };
    o.OnRecordVideo = [this] { RecordVideoDialog(); };
    o.OnStopRecording = [this] {
        QString problem;
        if (!StopVideo(problem)) ShowProblem(problem);
    };
    o.OnNewWorld = [this] { NewWorldDialog(); };
    o.OnRecordActions = [this] { RecordActionsDialog(); };
    o.OnStopActions = [this] { StopRecording(); };
    // The callback returns true even when a frame could not be written; AfterTick reports that
    // failure itself.
    Main_->Ticking().Follow([this] {
        AfterTick();
        return true;
    });
    // Closing the main window ends the program; closing the observer only hides it.
    Main_->Closed = [this] {
        Observer_->hide();
        QApplication::quit();
    };
}

Session::~Session()
{
    // A failure to finish the video is dropped here, as the window that would show it is about to
    // go.
    QString ignored;
    StopVideo(ignored);
    StopRecording();
}

void Session::Show(bool observer)
{
    Main_->show();
    // This toggles, so it shows the observer only if it is still hidden; with the observer already
    // visible, Show(true) would hide it.
    if (observer) ToggleObserver();
}

void Session::ToggleObserver()
{
    if (Observer_->isVisible()) {
        Observer_->hide();
        return;
    }
    // Placed at the first showing only; later ones leave the observer where the person moved it.
    if (!ObserverPlaced_) {
        ObserverPlaced_ = true;
        Observer_->setAttribute(Qt::WA_ShowWithoutActivating); // the main window keeps the focus
        Observer_->PlaceBeside(*Main_);
    }
    Observer_->show();
}

void Session::StepWhilePaused()
{
    // F6 can arrive while a replay or a progress dialog pumps events, and an extra tick would then
    // change the world in the middle of that work.
    if (Main_->World().Paused == 0 || Replaying_ || Busy_) return;
    Main_->Step();
    if (Observer_->isVisible()) Observer_->Refresh();
}

// Runs `work` on this thread and returns its result. The progress function passed to it keeps the
// windows alive by processing events, and returns false once the person has cancelled, which
// `work` has to heed.
bool Session::WithProgress(const QString& label, bool cancellable,
                           const std::function<bool(const ui::TProgress&)>& work)
{
    // Events run during the work, so the window could be deleted meanwhile; the QPointer then
    // turns null and the last step is skipped.
    const QPointer<QWidget> parent =
        QApplication::activeWindow() != nullptr ? QApplication::activeWindow() : Main_.get();
    QProgressDialog dialog(label, cancellable ? QStringLiteral("Cancel") : QString(), 0, 1000, parent);
    if (!cancellable) dialog.setCancelButton(nullptr);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setMinimumDuration(ProgressAfterMs);
    // With auto reset on, the dialog would hide as soon as the value reached 1000, even if `work`
    // had more to do.
    dialog.setAutoReset(false);
    dialog.setValue(0);
    // The earlier setting is restored rather than set to true: during a replay it is already off
    // and must stay off.
    const bool ownIdle = Main_->OwnIdle();
    Main_->SetOwnIdle(false);
    // Set before any event is processed, so that a shortcut delivered from inside `work` finds it
    // and does nothing.
    Busy_ = true;
    const bool done = work([&](std::uint64_t part, std::uint64_t total) {
        // Progress is in thousandths: part 3 of 8 gives 3000 / 8 = 375. A total of 0 shows 0
        // instead of dividing by zero.
        dialog.setValue(total == 0 ? 0 : static_cast<int>(part * 1000 / total));
        QCoreApplication::processEvents();
        return !dialog.wasCanceled();
    });
    Busy_ = false;
    Main_->SetOwnIdle(ownIdle);
    if (parent) parent->activateWindow(); // without a window manager nobody hands the keyboard back
    return done;
}

bool Session::SaveSnapshot(const QString& path, QString& problem)
{
    std::string why;
    if (WithProgress(QStringLiteral("Saving the snapshot…"), false, [&](const ui::TProgress& progress) {
            return ui::SaveSnapshot(*Main_, path.toStdString(), why, progress);
        }))
        return true;
    problem = QString::fromStdString(why);
    return false;
}

bool Session::OpenSnapshot(const QString& path, QString& problem)
{
    std::string why;
    // Read before the load, which replaces the count; the recorder is given the ticks on both
    // sides of the jump.
    const std::uint64_t before = Main_->World().Ticks;
    if (!WithProgress(QStringLiteral("Opening the snapshot…"), true, [&](const ui::TProgress& progress) {
            return ui::LoadSnapshot(*Main_, path.toStdString(), why, progress);
        })) {
        problem = QString::fromStdString(why);
        return false;
    }
    WorldReplaced();
    if (Recorder_->Recording() && !Recorder_->Load(path.toStdString(), before, Main_->World().Ticks, why)) {
        StopRecording();
        problem = QString::fromStdString(why) + "; the recording stopped";
        return false;
    }
    return true;
}

void Session::WorldReplaced()
{
    Main_->WorldReplaced();
    Observer_->Restart();
}

bool Session::StartRecording(const QString& path, bool fresh, QString& problem)
{
    // One recorder serves all recordings, so a running one is closed before the next starts.
    StopRecording();
    std::string why;
    const std::string script = path.toStdString();
    if (!Recorder_->Start(script, Program, Main_->World().Ticks, why)) {
        problem = QString::fromStdString(why);
        return false;
    }
    if (!fresh) {
        // The world so far is kept as a snapshot beside the script, which begins with it.
        const std::string snapshot = script + ".snap";
        if (!ui::SaveSnapshot(*Main_, snapshot, why)) {
            // Main_->Recorder is not set yet, so stopping the recorder itself is enough to undo
            // the start.
            Recorder_->Stop(Main_->World().Ticks);
            problem = QString::fromStdString(why);
            return false;
        }
        // Only the file name is written: for runs/a.script the line is "load a.script.snap".
        // Replay gives the runner the script's own folder, so the two files can be moved together.
        Recorder_->Action("load " + std::filesystem::path(snapshot).filename().string(), Main_->World().Ticks);
    }
    // Attached last, so a failed start leaves the main window without a recorder and the observer
    // not showing a recording.
    Main_->Recorder = Recorder_.get();
    Observer_->SetRecordingActions(true);
    return true;
}

void Session::StopRecording()
{
    // Does nothing when no recording runs, so StartRecording and the destructor can call it
    // unconditionally.
    if (!Recorder_ || !Recorder_->Recording()) return;
    Recorder_->Stop(Main_->World().Ticks);
    Main_->Recorder = nullptr;
    if (Observer_) Observer_->SetRecordingActions(false);
}

bool Session::Recording() const
{
    return Recorder_->Recording();
}

// Runs the script to its end on this thread, with the session switched into a replay state that is
// undone afterwards. A script that cannot be opened returns 2 before any of that state is touched.
int Session::Replay(const QString& path)
{
    std::ifstream file(path.toStdString(), std::ios::binary);
    if (!file) {
        ShowProblem(QStringLiteral("cannot open the script '") + path + "'");
        return 2;
    }
    std::ostringstream errors;
    ReplayWindow window(*this);
    ScriptRunner runner(std::cout, errors, window);
    runner.SetScriptFolder(std::filesystem::absolute(path.toStdString()).parent_path().string());
    runner.StopRequested = [&window] { return window.Stopped; };
    // Kept so that a recording under way resumes after the replay.
    TActionRecorder* recorder = Main_->Recorder;
    Main_->Recorder = nullptr; // a replay is not the person's doing
    Main_->SetOwnIdle(false);
    Replaying_ = true;
    Replay_ = &window;
    // Installed on the application, the filter sees events before the widgets do. Replay_ points
    // to a local, so it has to be cleared before this method returns.
    qApp->installEventFilter(this);
    const int status = runner.Run(file);
    qApp->removeEventFilter(this);
    Replay_ = nullptr;
    Replaying_ = false;
    Main_->Recorder = recorder;
    Main_->SetOwnIdle(true);
    std::cout.flush();
    if (status != 0) {
        // Trailing newlines are cut because ShowProblem looks at the last character to decide
        // whether to add a full stop.
        std::string message = errors.str();
        while (!message.empty() && message.back() == '\n') message.pop_back();
        ShowProblem(QStringLiteral("the replay of '") + path + "' stopped at " + QString::fromStdString(message));
    }
    return status;
}

bool Session::eventFilter(QObject* watched, QEvent* event)
{
    // During a replay the person's input to the two windows is dropped; Esc stops the
    // replay and F2 still shows or hides the observer. Boxes and dialogs work as ever.
    auto* widget = qobject_cast<QWidget*>(watched);
    // window() gives the top-level window, so controls inside the two windows are covered while
    // dialogs, being windows of their own, pass. Returning false lets an event through; true drops
    // it.
    if (widget == nullptr || (widget->window() != Main_.get() && widget->window() != Observer_.get())) return false;
    switch (event->type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Only sets a flag, which the runner reads through StopRequested; Replay then returns in
        // its normal way and restores the state.
        if (key == Qt::Key_Escape && Replay_ != nullptr) Replay_->Stopped = true;
        return key != Qt::Key_F2;
    }
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel: return true;
    default: return false;
    }
}

bool Session::SavePicture(const QString& path, QString& problem)
{
    std::string reason;
    if (WritePng(Main_->PlateShown(), path.toStdString(), true, reason)) return true;
    problem = QStringLiteral("cannot write the picture '") + path + "': " + QString::fromStdString(reason);
    return false;
}

bool Session::StartVideo(const QString& path, int every, QString& problem)
{
    QString ignored;
    // Ends the previous video first, as there is at most one; a failure in finishing it is not
    // reported here.
    StopVideo(ignored);
    std::string why;
    const auto& plate = Main_->World().ImagePaint;
    // An interval below 1 becomes 1. The value is kept, and the next "Record video" dialog starts
    // from it.
    VideoEvery_ = std::max(1, every);
    // The frame size is taken from the plate as it is at the start.
    if (!Video_.StartVideo(static_cast<std::uint64_t>(VideoEvery_), path.toStdString(), plate.Width(), plate.Height(),
                           why)) {
        problem = QString::fromStdString(why);
        return false;
    }
    Observer_->SetRecording(true);
    return true;
}

bool Session::StopVideo(QString& problem)
{
    // No video counts as success, so callers need not check first.
    if (Video_.Empty()) return true;
    Video_.StopAll();
    if (Observer_) Observer_->SetRecording(false);
    // Asked for after StopAll, so that a failure while finishing the file is included. `problem`
    // is written only if there is one.
    const std::string why = Video_.TakeFailure();
    if (!why.empty()) problem = QString::fromStdString(why);
    return why.empty();
}

void Session::AfterTick()
{
    // Runs after each tick, so without a video it returns at once. A false from Video_.AfterTick
    // means failure: the observer leaves its recording state and the reason is shown.
    if (Video_.Empty() || Video_.AfterTick(*Main_)) return;
    Observer_->SetRecording(false);
    ShowProblem(QString::fromStdString(Video_.TakeFailure()));
}

void Session::NewWorld()
{
    Main_->NewWorld();
    Observer_->Restart();
}

void Session::SaveSnapshotDialog()
{
    // Barred only while another save or open runs; unlike opening, saving does not replace the
    // world, so a replay does not bar it.
    if (Busy_) return;
    const QString path = AskPath(QStringLiteral("Save snapshot"), QString::fromLatin1(kSnapshotFilter), true);
    QString problem;
    if (!path.isEmpty() && !SaveSnapshot(path, problem)) ShowProblem(problem);
}

void Session::OpenSnapshotDialog()
{
    // Opening during a replay would swap the world under the running script.
    if (Replaying_ || Busy_) return;
    const QString path = AskPath(QStringLiteral("Open snapshot"), QString::fromLatin1(kSnapshotFilter), false);
    QString problem;
    if (!path.isEmpty() && !OpenSnapshot(path, problem)) ShowProblem(problem);
}

void Session::SavePictureDialog()
{
    const QString path = AskPath(QStringLiteral("Save picture"), QStringLiteral("PNG pictures (*.png)"), true);
    QString problem;
    if (!path.isEmpty() && !SavePicture(path, problem)) ShowProblem(problem);
}

void Session::RecordVideoDialog()
{
    QString path, problem;
    int every = VideoEvery_;
    // The chain stops at the first step that decides: a cancelled dialog starts nothing and shows
    // nothing, and the box appears only if StartVideo fails.
    if (AskVideo(Observer_.get(), AskPath, path, every) && !StartVideo(path, every, problem)) ShowProblem(problem);
}

void Session::NewWorldDialog()
{
    if (ConfirmNewWorld()) NewWorld();
}

void Session::RecordActionsDialog()
{
    const QString path =
        AskPath(QStringLiteral("Record actions"), QStringLiteral("Scripts (*.script);;All files (*)"), true);
    QString problem;
    // `fresh` is false because the world may already have run by now, so the script has to begin
    // from a snapshot.
    if (!path.isEmpty() && !StartRecording(path, false, problem)) ShowProblem(problem);
}

void Session::ShowProblem(const QString& problem)
{
    // Turns a reason into a sentence: "cannot open the file" becomes "Cannot open the file." The
    // empty check protects text[0].
    QString text = problem;
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    if (!text.endsWith('.')) text += '.';
    Main_->ShowError(text.toStdString());
}

} // namespace ui::qt
