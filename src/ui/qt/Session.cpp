/*
 * Joins the main window and the observer window into one program: shortcuts and observer buttons
 * lead to the same actions for stepping, snapshots, pictures, video and a new world. The dialog
 * methods ask for a path, call the plain method that does the work, and show its message if it
 * fails. An action that replaces the world tells the observer to restart. While a recording is
 * open, the main window's tick callback feeds it frames.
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
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>

#include "ObserverWindow.h"
#include "QtWindow.h"
#include "ui/PngFile.h"
#include "ui/Snapshot.h"

namespace ui::qt {

namespace {

constexpr const char* kSnapshotFilter = "MovePlate snapshots (*.snap);;All files (*)";

// The dialog of "Record video…": where to, and every how many ticks a frame.
bool AskVideo(QWidget* parent, const std::function<QString(const QString&, const QString&, bool)>& askPath,
              QString& path, int& every)
{
    // `path` and `every` are written only when the dialog is accepted with a file name, so a
    // cancelled dialog changes nothing for the caller.
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Record video"));
    auto* form = new QFormLayout(&dialog);
    auto* file = new QLineEdit(QStringLiteral("moveplate.mp4"), &dialog);
    auto* browse = new QPushButton(QStringLiteral("Browse…"), &dialog);
    // Capturing locals by reference is sound because the dialog, and with it this connection, ends
    // before the function returns.
    QObject::connect(browse, &QPushButton::clicked, &dialog, [&] {
        const QString chosen = askPath(QStringLiteral("Record video"), QStringLiteral("MP4 video (*.mp4)"), true);
        if (!chosen.isEmpty()) file->setText(chosen);
    });
    auto* row = new QHBoxLayout;
    row->addWidget(file, 1);
    row->addWidget(browse);
    form->addRow(QStringLiteral("File:"), row);
    auto* ticks = new QSpinBox(&dialog);
    ticks->setRange(1, 1000000);
    ticks->setValue(every);
    form->addRow(QStringLiteral("A frame every N ticks, N:"), ticks);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted || file->text().isEmpty()) return false;
    path = file->text();
    every = ticks->value();
    return true;
}

} // namespace

// The observer is built from *Main_, so Main_ must be initialised first; the order of the members
// in the class decides this, not the order written here.
Session::Session() : Main_(std::make_unique<QtWindow>()), Observer_(std::make_unique<ObserverWindow>(*Main_))
{
    // An empty path means that the user cancelled; the dialog methods below test for it.
    AskPath = [this](const QString& title, const QString& filter, bool save) {
        QWidget* parent = QApplication::activeWindow() != nullptr ? QApplication::activeWindow() : Main_.get();
        const QString path = save ? QFileDialog::getSaveFileName(parent, title, QString(), filter)
                                  : QFileDialog::getOpenFileName(parent, title, QString(), filter);
        // Without a window manager nobody hands the keyboard back when the dialog closes.
        parent->activateWindow();
        return path;
    };
    ConfirmNewWorld = [this] {
        QWidget* parent = QApplication::activeWindow() != nullptr ? QApplication::activeWindow() : Main_.get();
        return QMessageBox::question(parent, QStringLiteral("New world"),
                                     QStringLiteral("Throw the present world away and start as at a fresh start?")) ==
               QMessageBox::Yes;
    };
    // Keys of both windows, none of which a control of the main window uses.
    const auto key = [this](const QKeySequence& sequence, void (Session::*action)()) {
        auto* shortcut = new QShortcut(sequence, Main_.get());
        // The shortcuts belong to the main window, but this context makes them work while the
        // observer is the active window too.
        shortcut->setContext(Qt::ApplicationShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    key(QKeySequence(Qt::Key_F2), &Session::ToggleObserver);
    key(QKeySequence(Qt::Key_F6), &Session::StepWhilePaused);
    key(QKeySequence(Qt::CTRL | Qt::Key_S), &Session::SaveSnapshotDialog);
    key(QKeySequence(Qt::CTRL | Qt::Key_O), &Session::OpenSnapshotDialog);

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
    Main_->AfterTick = [this] { AfterTick(); };
    // Closing the main window ends the program; closing the observer only hides it.
    Main_->Closed = [this] {
        // The observer is a window of its own and would otherwise stay visible while the program
        // ends.
        Observer_->hide();
        QApplication::quit();
    };
}

Session::~Session()
{
    // Ends a recording still open at exit. Its problem is dropped, as no window is left to show it
    // in.
    QString ignored;
    StopVideo(ignored);
}

void Session::Show(bool observer)
{
    Main_->show();
    if (observer) ToggleObserver();
}

void Session::ToggleObserver()
{
    if (Observer_->isVisible()) {
        Observer_->hide();
        return;
    }
    // Done at the first showing only; later toggles do not put the window beside the main one
    // again.
    if (!ObserverPlaced_) {
        ObserverPlaced_ = true;
        Observer_->setAttribute(Qt::WA_ShowWithoutActivating); // the main window keeps the focus
        Observer_->PlaceBeside(*Main_);
    }
    Observer_->show();
}

void Session::StepWhilePaused()
{
    // A running world ticks by itself, so a step counts only while it is paused.
    if (Main_->World().Paused == 0) return;
    Main_->Step();
    if (Observer_->isVisible()) Observer_->Refresh();
}

bool Session::SaveSnapshot(const QString& path, QString& problem)
{
    std::string why;
    if (ui::SaveSnapshot(*Main_, path.toStdString(), why)) return true;
    problem = QString::fromStdString(why);
    return false;
}

bool Session::OpenSnapshot(const QString& path, QString& problem)
{
    std::string why;
    // A failed load leaves the world unchanged, so the windows are told of a new one only after
    // success.
    if (!ui::LoadSnapshot(*Main_, path.toStdString(), why)) {
        problem = QString::fromStdString(why);
        return false;
    }
    Main_->WorldReplaced();
    Observer_->Restart();
    return true;
}

bool Session::SavePicture(const QString& path, QString& problem)
{
    // There may be no plate picture yet; an empty bitmap of the plate's size is then written
    // instead.
    const SoftBitmap* picture = Main_->PlatePicture();
    const SoftBitmap black(Main_->World().ImagePaint.Width(), Main_->World().ImagePaint.Height());
    if (WritePng(picture != nullptr ? *picture : black, path.toStdString())) return true;
    problem = QStringLiteral("cannot write the picture '") + path + "'";
    return false;
}

bool Session::StartVideo(const QString& path, int every, QString& problem)
{
    // An earlier recording is ended first, even if the new one then fails to start. Its own
    // problem is dropped.
    QString ignored;
    StopVideo(ignored);
    auto video = std::make_unique<TVideoEncoder>();
    std::string why;
    const auto& plate = Main_->World().ImagePaint;
    if (!video->Start(path.toStdString(), plate.Width(), plate.Height(), why)) {
        problem = QString::fromStdString(why);
        return false;
    }
    // Stored only after Start succeeded, so a set Video_ always means a recording that has begun,
    // and AfterTick needs no other test.
    Video_ = std::move(video);
    // AfterTick takes the remainder by this number, so it must not be 0.
    VideoEvery_ = std::max(1, every);
    Observer_->SetRecording(true);
    return true;
}

bool Session::StopVideo(QString& problem)
{
    // Without a recording this succeeds and does nothing, so callers need not ask first.
    if (!Video_) return true;
    std::string why;
    const bool finished = Video_->Finish(why);
    // The encoder goes even when finishing failed; the recording is over either way and a new one
    // can start. `problem` is set only on failure.
    Video_.reset();
    if (Observer_) Observer_->SetRecording(false);
    if (!finished) problem = QString::fromStdString(why);
    return finished;
}

void Session::AfterTick()
{
    // With a frame every 5 ticks, ticks 5, 10 and 15 give one. The count is that of the world, not
    // one begun with the recording.
    if (!Video_ || Main_->World().Ticks % static_cast<std::uint64_t>(VideoEvery_) != 0) return;
    const SoftBitmap* picture = Main_->PlatePicture();
    std::string why;
    if (picture != nullptr && !Video_->Frame(*picture, why)) {
        // The reason for the failed frame is the one shown; a second problem from stopping is
        // dropped. Stopping comes before the message so that Video_ is already empty and later
        // ticks do not fail and report again.
        QString problem = QString::fromStdString(why), more;
        StopVideo(more);
        ShowProblem(problem);
    }
}

void Session::NewWorld()
{
    Main_->NewWorld();
    Observer_->Restart();
}

void Session::SaveSnapshotDialog()
{
    const QString path = AskPath(QStringLiteral("Save snapshot"), QString::fromLatin1(kSnapshotFilter), true);
    QString problem;
    if (!path.isEmpty() && !SaveSnapshot(path, problem)) ShowProblem(problem);
}

void Session::OpenSnapshotDialog()
{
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
    // The dialog offers the last interval used. VideoEvery_ itself changes only when a recording
    // really starts.
    int every = VideoEvery_;
    if (AskVideo(Observer_.get(), AskPath, path, every) && !StartVideo(path, every, problem)) ShowProblem(problem);
}

void Session::NewWorldDialog()
{
    if (ConfirmNewWorld()) NewWorld();
}

void Session::ShowProblem(const QString& problem)
{
    QString text = problem;
    // The check is needed because an empty text has no first character. "cannot write the picture
    // 'a.png'" is shown as "Cannot write the picture 'a.png'."
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    if (!text.endsWith('.')) text += '.';
    Main_->ShowError(text.toStdString());
}

} // namespace ui::qt
