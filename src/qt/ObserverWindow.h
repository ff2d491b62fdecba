#pragma once
#include <QElapsedTimer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "observe/Observables.h"

class QCheckBox;
class QChart;
class QChartView;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineSeries;
class QPushButton;
class QSpinBox;
class QTimer;
class QValueAxis;

namespace ui::qt {

class QtWindow;

// The second window: what the world holds now and how it went, and the tools to step,
// slow, keep, picture and record it. It only looks at the main window's world between
// ticks, at most ten times a second (twice while paused), and not at all while hidden.
class ObserverWindow : public QWidget {
public:
    explicit ObserverWindow(QtWindow& main);

    // Looks at the world now: readouts, and a point of the plots when a tick ran since.
    void Refresh();
    // The world was replaced (a snapshot, a new world): the plots start over.
    void Restart();
    void SetRecording(bool recording);
    void SetRecordingActions(bool recording);
    // Beside the main window, never over it: to its right where the screen has room, else
    // below it.
    void PlaceBeside(const QWidget& main);

    // What the readouts show (for tests).
    QString Readout(const char* name) const;
    const TObservables& Shown() const { return Shown_; }
    // The points of the plots as CSV: Ticks and the chosen observables.
    std::string PlotCsv() const;
    // The files of "Export CSV…", "Export agents…" and "Export clusters…" (the agents and
    // clusters of the world as it is now); false with the reason when it cannot be written.
    bool ExportPlot(const QString& path, QString& problem) const;
    bool ExportAgents(const QString& path, QString& problem) const;
    bool ExportClusters(const QString& path, QString& problem) const;
    // The observables whose plots are shown.
    std::vector<std::string> ShownPlots() const;

    std::function<void()> OnStep, OnSaveSnapshot, OnOpenSnapshot, OnSavePicture, OnRecordVideo, OnStopRecording,
        OnNewWorld, OnRecordActions, OnStopActions;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Samples of the run, one a refresh with a new tick: those of the last 10,000 ticks, and
    // the whole run thinned (every other one dropped when they grow past a bound), so a long
    // run keeps its whole course in little memory.
    struct TSample {
        std::uint64_t Tick;
        std::array<double, kObservableCount> Values;
    };

    void BuildReadouts(QWidget* panel);
    void BuildPlots(QWidget* panel);
    void BuildTools(QWidget* panel);
    // Lays the chosen charts out, at most eight, and lets no more be chosen.
    void PlaceCharts();
    void Schedule();
    void UpdatePlots();
    // Asks where, with `name` proposed, and writes there.
    void ExportDialog(const QString& title, const QString& name,
                      bool (ObserverWindow::*write)(const QString&, QString&) const);
    // The samples the plots show: the last 10,000 ticks, or the whole run.
    std::vector<const TSample*> ShownSamples() const;

    QtWindow& Main_;
    TObserver Observer_;
    TObservables Shown_;
    std::uint64_t ShownTicks_ = 0, ShownChanges_ = 0; // what Shown_ was measured after
    bool Measured_ = false;
    QTimer* Timer_ = nullptr;
    std::vector<QLabel*> Values_; // one a readout, in the order of kReadouts
    // One small chart an observable, each on a scale of its own, with numbers on both axes.
    struct TPlot {
        QChartView* View;
        QLineSeries* Series;
        QValueAxis* X;
        QValueAxis* Y;
    };
    std::vector<QCheckBox*> Chosen_; // one an observable
    std::vector<TPlot> Plots_; // likewise
    QGridLayout* Charts_ = nullptr;
    QComboBox* Span_ = nullptr;
    QSpinBox* Limit_ = nullptr;
    QPushButton* Step_ = nullptr;
    QPushButton* Record_ = nullptr;
    QPushButton* Actions_ = nullptr;
    bool Recording_ = false, RecordingActions_ = false;

    std::deque<TSample> Recent_;
    std::vector<TSample> Whole_;
    std::uint64_t KeepEvery_ = 1; // thinning: samples of the whole run kept this many apart
    std::uint64_t SinceKept_ = 0;
    // Ticks per second over the last second.
    std::deque<std::pair<std::int64_t, std::uint64_t>> Rate_; // (ms, ticks)
    QElapsedTimer Clock_;
};

} // namespace ui::qt
