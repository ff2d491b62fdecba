#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "ui/VideoEncoder.h"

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

    // The dialogs the keys and buttons open; a problem goes to the error box.
    void SaveSnapshotDialog();
    void OpenSnapshotDialog();
    void SavePictureDialog();
    void RecordVideoDialog();
    void NewWorldDialog();

    // Shows a problem in the main window's error box.
    void ShowProblem(const QString& problem);

    // Asks for a file to write or read; tests may replace it (an empty answer: cancelled).
    std::function<QString(const QString& title, const QString& filter, bool save)> AskPath;
    // Asks whether to throw the world away; tests may replace it.
    std::function<bool()> ConfirmNewWorld;

private:
    void AfterTick();

    std::unique_ptr<QtWindow> Main_;
    std::unique_ptr<ObserverWindow> Observer_;
    bool ObserverPlaced_ = false;
    std::unique_ptr<TVideoEncoder> Video_;
    int VideoEvery_ = 1;
};

} // namespace ui::qt
