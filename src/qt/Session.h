#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "keep/Snapshot.h"
#include "observe/Recordings.h"
#include "script/ActionRecorder.h"

namespace ui::qt {

class ObserverWindow;
class QtWindow;

// The program at a person's desk: the main window, the observer beside it, the keys both
// windows share (F2 observer, F6 a tick while paused, Ctrl+S save and Ctrl+O open a
// snapshot), and what the observer's buttons do.
class Session : public QObject {
public:
    Session();
    ~Session() override;

    QtWindow& Main() { return *Main_; }
    ObserverWindow& Observer() { return *Observer_; }

    // Shows the main window, and the observer beside it when asked.
    void Show(bool observer);
    void ToggleObserver();
    // One tick while paused; nothing while running.
    void StepWhilePaused();
    // Each false, with `problem`, when it could not be done; the world is then unchanged.
    bool SaveSnapshot(const QString& path, QString& problem);
    bool OpenSnapshot(const QString& path, QString& problem);
    bool SavePicture(const QString& path, QString& problem);
    bool StartVideo(const QString& path, int every, QString& problem);
    bool StopVideo(QString& problem);
    void NewWorld();
    // After a snapshot replaced the world: the windows follow.
    void WorldReplaced();

    // Records what the person does as a script at `path`. `fresh`: the world is as at a fresh
    // start; otherwise a snapshot is saved beside the script (PATH.snap) and the script
    // begins by loading it. False, with `problem`, when nothing can be written there.
    bool StartRecording(const QString& path, bool fresh, QString& problem);
    void StopRecording();
    bool Recording() const;
    // Replays the script at `path` in the window, paced by the speed limit; the person's own
    // actions on the world are ignored meanwhile (Esc stops). Dumps and statistics go to
    // standard output. Returns the runner's status; a line that cannot be run shows the box.
    int Replay(const QString& path);
    // How long a save or open runs before its progress dialog shows (tests show it at once).
    int ProgressAfterMs = 500;

    // The dialogs the keys and buttons open; a problem goes to the error box.
    void SaveSnapshotDialog();
    void OpenSnapshotDialog();
    void SavePictureDialog();
    void RecordVideoDialog();
    void NewWorldDialog();
    void RecordActionsDialog();

    // Shows a problem in the main window's error box.
    void ShowProblem(const QString& problem);

    // The program and its version, as a recording's header names them.
    std::string Program = "moveplate";
    // Asks for a file to write or read; tests may replace it (an empty answer: cancelled).
    std::function<QString(const QString& title, const QString& filter, bool save)> AskPath;
    // Asks whether to throw the world away; tests may replace it.
    std::function<bool()> ConfirmNewWorld;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Runs a save or an open with a progress dialog that shows when it lasts over half a
    // second; the world does not tick meanwhile, and the windows repaint. `cancellable`: the
    // dialog can stop it.
    bool WithProgress(const QString& label, bool cancellable, const std::function<bool(const ui::TProgress&)>& work);
    void AfterTick();

    std::unique_ptr<QtWindow> Main_;
    std::unique_ptr<ObserverWindow> Observer_;
    bool ObserverPlaced_ = false;
    TRecordings Video_; // the video the person records: none or one, as a script's recordings
    int VideoEvery_ = 1;
    std::unique_ptr<TActionRecorder> Recorder_;
    bool Replaying_ = false;
    bool Busy_ = false; // a snapshot is being saved or opened
    class ReplayWindow* Replay_ = nullptr;
};

} // namespace ui::qt
