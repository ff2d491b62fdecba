/*
 * Shows a second window beside the main one, with readouts, charts and buttons for a running
 * simulation. A timer drives Refresh, which reads the world through Main_, measures it again if
 * something changed, fills the labels and, when the tick has moved, adds a sample to a recent and
 * a whole-run list. Charts and CSV export draw on whichever list the span box selects. Labels,
 * check boxes, charts and sample values are matched by position, so they must be built and filled
 * in the order of ObservableNames(), entry 0 being handled apart. The plots must be built before
 * the tools, which extend their layout.
 */
#include "ObserverWindow.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "QtWindow.h"
#include "keep/WholeFile.h"
#include "observe/Clusters.h"

namespace ui::qt {

namespace {

// The readouts besides the observables, which follow them in their own order.
constexpr const char* kTick = "Tick";
constexpr const char* kRate = "Ticks per second";
constexpr const char* kTool = "Mouse tool";
constexpr const char* kRadius = "Mouse radius";
constexpr const char* kPointer = "Pointer at";

// Counted in ticks, not samples: at tick 25000 the samples from tick 15000 on are kept, however
// many refreshes fell in between.
constexpr std::uint64_t kRecentTicks = 10000;
constexpr std::size_t kWholeSamples = 20000; // thinned beyond this
constexpr int kRunningRefreshMs = 100;
// A paused world does not tick, so the slower refresh loses no samples.
constexpr int kPausedRefreshMs = 500;
constexpr int kMostCharts = 8;

// Refresh fills the labels by position in this order and Readout looks names up in it, so a name
// added, dropped or moved here needs the same change in Refresh. Observable 0 is skipped.
std::vector<const char*> ReadoutNames()
{
    std::vector<const char*> names{kTick, kRate};
    for (std::size_t k = 1; k < ObservableNames().size(); ++k) names.push_back(ObservableNames()[k]);
    for (const char* name : {kTool, kRadius, kPointer}) names.push_back(name);
    return names;
}

// A count as a whole number; any other value with four significant digits (0.001440), so that a
// value that is not 0 never reads 0.
QString Number(double v)
{
    // The bound keeps the cast within qint64 and turns away infinity, which equals its own floor.
    if (std::floor(v) == v && std::fabs(v) < 1e15) return QString::number(static_cast<qint64>(v));
    // Zero was returned above and the extremes leave here, so the logarithm below gets a finite
    // value other than 0.
    if (!std::isfinite(v) || std::fabs(v) < 1e-6 || std::fabs(v) >= 1e15) return QString::number(v, 'g', 4);
    // For 0.00144 the logarithm floors to -3, giving 6 decimals and 0.001440; for 12345.6 it
    // floors to 4, and the 3 - 4 is raised to 0 decimals.
    const int decimals = std::max(0, 3 - static_cast<int>(std::floor(std::log10(std::fabs(v)))));
    return QString::number(v, 'f', decimals);
}

// An observable that is a share of the agents, 0 to 1, and gets that axis.
bool FractionObservable(std::string_view name)
{
    return name == "ClusteredFraction";
}

} // namespace

// Keeps a reference to `main`, which must outlive this window. The font is set before the panels
// are built because BuildPlots copies it for the chart titles and axis labels.
ObserverWindow::ObserverWindow(QtWindow& main) : QWidget(nullptr, Qt::Window), Main_(main)
{
    setWindowTitle(QStringLiteral("MovePlate Observer"));
    setFont(main.font());
    auto* top = new QHBoxLayout(this);
    auto* left = new QWidget(this);
    auto* right = new QWidget(this);
    top->addWidget(left);
    top->addWidget(right, 1);
    BuildReadouts(left);
    BuildPlots(right);
    BuildTools(right);
    resize(790, 860);
    Timer_ = new QTimer(this);
    connect(Timer_, &QTimer::timeout, this, [this] { Refresh(); });
    Clock_.start();
}

// Appends one label to Values_ for each name, in order; Refresh relies on that order. The dash
// stands until the first refresh.
void ObserverWindow::BuildReadouts(QWidget* panel)
{
    auto* layout = new QVBoxLayout(panel);
    auto* box = new QGroupBox(QStringLiteral("The world now"), panel);
    auto* form = new QFormLayout(box);
    for (const char* name : ReadoutNames()) {
        auto* value = new QLabel(QStringLiteral("-"), box);
        value->setObjectName(QString::fromLatin1(name));
        value->setMinimumWidth(90);
        form->addRow(QString::fromLatin1(name) + ":", value);
        Values_.push_back(value);
    }
    layout->addWidget(box);
    layout->addStretch(1);
}

// Builds a check box and a chart for each observable from 1 on, so Chosen_[k] and Plots_[k] both
// belong to observable k + 1. Hidden charts exist too and are only shown or placed later.
void ObserverWindow::BuildPlots(QWidget* panel)
{
    auto* layout = new QVBoxLayout(panel);
    auto* stack = new QWidget(panel);
    Charts_ = new QGridLayout(stack);
    Charts_->setContentsMargins(0, 0, 0, 0);
    Charts_->setSpacing(2);
    layout->addWidget(stack, 1);
    auto* choose = new QGridLayout;
    const auto names = ObservableNames();
    QFont small = font();
    small.setPixelSize(9);
    for (std::size_t k = 1; k < names.size(); ++k) {
        auto* box = new QCheckBox(QString::fromLatin1(names[k]), panel);
        box->setObjectName(QStringLiteral("plot ") + names[k]);
        const std::string_view name = names[k];
        // Set before the toggled signal is connected below: its handler reads Span_, which is not
        // built until after this loop.
        box->setChecked(name == "Bonds" || name == "Clusters" || name == "Singles");
        auto* chart = new QChart;
        chart->legend()->hide();
        chart->setTitle(box->text());
        chart->setMargins(QMargins(2, 0, 6, 0));
        chart->setBackgroundRoundness(0);
        chart->setTitleFont(font());
        auto* series = new QLineSeries;
        series->setName(box->text());
        chart->addSeries(series);
        auto* x = new QValueAxis;
        auto* y = new QValueAxis;
        // Numbers on both axes, short enough to stand whole beside a small chart.
        x->setLabelFormat("%.0f");
        y->setLabelFormat(FractionObservable(name) ? "%.1f" : "%.4g");
        x->setLabelsFont(small);
        y->setLabelsFont(small);
        x->setTickCount(3);
        y->setTickCount(3);
        // This range stays for good, as UpdatePlots leaves fraction axes alone.
        if (FractionObservable(name)) y->setRange(0.0, 1.0);
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        series->attachAxis(x);
        series->attachAxis(y);
        auto* view = new QChartView(chart, stack);
        view->setObjectName(QStringLiteral("chart ") + names[k]);
        view->setMinimumSize(200, 120);
        view->setVisible(false);
        // PlaceCharts comes first because UpdatePlots fills only the charts that are set visible;
        // the other way round a newly ticked chart would stay empty until the next update.
        connect(box, &QCheckBox::toggled, this, [this] {
            PlaceCharts();
            UpdatePlots();
        });
        Chosen_.push_back(box);
        Plots_.push_back({view, series, x, y});
        // Four boxes to a row: observable 6 has position 5 and lands in row 1, column 1.
        const int at = static_cast<int>(k - 1);
        choose->addWidget(box, at / 4, at % 4);
    }
    PlaceCharts();
    layout->addLayout(choose);
    auto* row = new QHBoxLayout;
    Span_ = new QComboBox(panel);
    // ShownSamples takes index 0 as the recent list and any other as the whole run. The signal is
    // connected after the items are added, since adding the first one already changes the index.
    Span_->addItems({QStringLiteral("Last 10,000 ticks"), QStringLiteral("Whole run")});
    connect(Span_, &QComboBox::currentIndexChanged, this, [this] { UpdatePlots(); });
    row->addWidget(Span_);
    row->addStretch(1);
    const auto exportButton = [&](const QString& caption, auto action) {
        auto* b = new QPushButton(caption, panel);
        b->setObjectName(caption);
        connect(b, &QPushButton::clicked, this, action);
        row->addWidget(b);
    };
    exportButton(QStringLiteral("Export CSV…"), [this] {
        ExportDialog(QStringLiteral("Export CSV"), QStringLiteral("observables.csv"), &ObserverWindow::ExportPlot);
    });
    exportButton(QStringLiteral("Export agents…"), [this] {
        ExportDialog(QStringLiteral("Export agents"), QStringLiteral("agents-tick-%1.csv").arg(Main_.World().Ticks),
                     &ObserverWindow::ExportAgents);
    });
    exportButton(QStringLiteral("Export clusters…"), [this] {
        ExportDialog(QStringLiteral("Export clusters"), QStringLiteral("clusters-tick-%1.csv").arg(Main_.World().Ticks),
                     &ObserverWindow::ExportClusters);
    });
    layout->addLayout(row);
}

// Lays the ticked charts out afresh without gaps, and greys out the unticked boxes once the limit
// is reached. Ticked boxes stay enabled so that one can be freed again.
void ObserverWindow::PlaceCharts()
{
    // At most eight charts, two abreast: they fit beside the main window on a 1600 x 900 screen.
    int chosen = 0;
    for (QCheckBox* box : Chosen_) chosen += box->isChecked();
    for (QCheckBox* box : Chosen_) box->setEnabled(box->isChecked() || chosen < kMostCharts);
    // All views leave the grid before any is placed, or a chart would still hold its old cell when
    // another moves into it. They keep their parent widget and are not deleted.
    for (const TPlot& p : Plots_) Charts_->removeWidget(p.View);
    int at = 0;
    for (std::size_t k = 0; k < Plots_.size(); ++k) {
        const bool shown = Chosen_[k]->isChecked() && at < kMostCharts;
        Plots_[k].View->setVisible(shown);
        if (shown) {
            Charts_->addWidget(Plots_[k].View, at / 2, at % 2);
            ++at;
        }
    }
}

// Adds its group to the layout BuildPlots made on the same panel, so it has to run after it.
void ObserverWindow::BuildTools(QWidget* panel)
{
    auto* layout = static_cast<QVBoxLayout*>(panel->layout());
    auto* box = new QGroupBox(QStringLiteral("Run, keep, record"), panel);
    auto* grid = new QGridLayout(box);
    const auto button = [&](const QString& caption, const QString& key, int row, int column,
                            std::function<void()>& action) {
        auto* b = new QPushButton(caption, box);
        b->setObjectName(caption);
        // Holds the member function object by reference, so a handler assigned after construction
        // is the one that runs. An unset handler makes the click do nothing.
        connect(b, &QPushButton::clicked, this, [&action] {
            if (action) action();
        });
        auto* cell = new QHBoxLayout;
        cell->addWidget(b);
        if (!key.isEmpty()) cell->addWidget(new QLabel(key, box));
        cell->addStretch(1);
        grid->addLayout(cell, row, column);
        return b;
    };
    auto* speed = new QHBoxLayout;
    speed->addWidget(new QLabel(QStringLiteral("Ticks per second at most (0: no limit):"), box));
    Limit_ = new QSpinBox(box);
    Limit_->setObjectName(QStringLiteral("limit"));
    Limit_->setRange(0, 10000);
    Limit_->setValue(0);
    // Connected after the initial value is set, so building the window does not call SetTickLimit.
    connect(Limit_, &QSpinBox::valueChanged, this, [this](int v) { Main_.SetTickLimit(v); });
    speed->addWidget(Limit_);
    speed->addStretch(1);
    grid->addLayout(speed, 0, 0, 1, 2);
    Step_ = button(QStringLiteral("Step"), QStringLiteral("F6"), 1, 0, OnStep);
    button(QStringLiteral("New world"), QString(), 1, 1, OnNewWorld);
    button(QStringLiteral("Save snapshot…"), QStringLiteral("Ctrl+S"), 2, 0, OnSaveSnapshot);
    button(QStringLiteral("Open snapshot…"), QStringLiteral("Ctrl+O"), 2, 1, OnOpenSnapshot);
    button(QStringLiteral("Save picture…"), QString(), 3, 0, OnSavePicture);
    Record_ = button(QStringLiteral("Record video…"), QString(), 3, 1, OnRecordVideo);
    // Drops the plain handler that `button` connected. Left in place, it would start a recording
    // on the same click that stops one.
    disconnect(Record_, &QPushButton::clicked, nullptr, nullptr);
    connect(Record_, &QPushButton::clicked, this, [this] {
        auto& action = Recording_ ? OnStopRecording : OnRecordVideo;
        if (action) action();
    });
    Actions_ = button(QStringLiteral("Record actions…"), QString(), 4, 0, OnRecordActions);
    disconnect(Actions_, &QPushButton::clicked, nullptr, nullptr);
    connect(Actions_, &QPushButton::clicked, this, [this] {
        auto& action = RecordingActions_ ? OnStopActions : OnRecordActions;
        if (action) action();
    });
    grid->addWidget(new QLabel(QStringLiteral("F2 shows and hides this window."), box), 5, 0, 1, 2);
    layout->addWidget(box);
}

// Changes both the caption and what the next click does; the click itself does not flip the flag.
// The object name keeps the starting caption.
void ObserverWindow::SetRecording(bool recording)
{
    Recording_ = recording;
    Record_->setText(recording ? QStringLiteral("Stop recording") : QStringLiteral("Record video…"));
}

void ObserverWindow::SetRecordingActions(bool recording)
{
    RecordingActions_ = recording;
    Actions_->setText(recording ? QStringLiteral("Stop") : QStringLiteral("Record actions…"));
}

// Puts the window right of `main` if it fits there, else below, and right again if it fits neither
// way.
void ObserverWindow::PlaceBeside(const QWidget& main)
{
    const QRect outer = main.frameGeometry();
    const QScreen* screen = main.screen();
    const QRect room = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1 << 14, 1 << 14);
    const QSize frame = frameGeometry().size() - size(); // before the first show: none known
    // QRect::right() is the last column inside, hence the + 1 terms. A main frame 800 wide at x 0
    // and a window 790 wide reach 1590, which fits a room of 1600.
    const int w = width() + frame.width(), h = height() + frame.height();
    if (outer.right() + 1 + w <= room.right() + 1 || outer.bottom() + 1 + h > room.bottom() + 1)
        move(outer.right() + 1, outer.top());
    else
        move(outer.left(), outer.bottom() + 1);
}

void ObserverWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Refresh();
    Schedule();
}

// Stops the sampling along with the timer, so ticks run while the window is hidden leave a gap in
// the plots.
void ObserverWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    Timer_->stop();
}

// Starting a running timer sets it anew, so each refresh picks the interval for the current pause
// state and counts it from its own end.
void ObserverWindow::Schedule()
{
    if (!isVisible()) return;
    Timer_->start(Main_.World().Paused != 0 ? kPausedRefreshMs : kRunningRefreshMs);
}

// Forgets all samples and rates and forces a new measurement. Called from Refresh it calls Refresh
// again, but Recent_ is empty by then, so the nesting goes one level deep.
void ObserverWindow::Restart()
{
    Recent_.clear();
    Whole_.clear();
    KeepEvery_ = 1;
    SinceKept_ = 0;
    Rate_.clear();
    Measured_ = false;
    if (isVisible()) Refresh();
}

void ObserverWindow::Refresh()
{
    const facsSteer::TWorld& world = Main_.World().World;
    const std::uint64_t ticks = world.Ticks;
    // Must come before the rate is computed: with old entries left in Rate_, the unsigned
    // difference of ticks would wrap to a huge number.
    if (!Recent_.empty() && ticks < Recent_.back().Tick) Restart(); // the world went back
    // Only ticks and handlers change what is measured; a paused world is measured once.
    if (!Measured_ || ticks != ShownTicks_ || Main_.Changes() != ShownChanges_) {
        Shown_ = Observer_.Observe(world, ticks);
        ShownTicks_ = ticks;
        ShownChanges_ = Main_.Changes();
        Measured_ = true;
    }
    const std::int64_t now = Clock_.elapsed();
    // The front becomes the newest reading at least a second old, if there is one. With now at
    // 5000 and readings at 3900, 4000 and 4100, 3900 is dropped and 4000 stays, so the rate spans
    // one second.
    Rate_.emplace_back(now, ticks);
    while (Rate_.size() > 2 && now - Rate_[1].first >= 1000) Rate_.pop_front();
    const double seconds = static_cast<double>(now - Rate_.front().first) / 1000.0;
    // The first reading is its own front, so no time has passed and the rate is 0.
    const double rate = seconds > 0 ? static_cast<double>(ticks - Rate_.front().second) / seconds : 0.0;

    // From here to the pointer, one line or loop for each group in ReadoutNames(), in the same
    // order.
    std::size_t at = 0;
    Values_[at++]->setText(QString::number(ticks));
    Values_[at++]->setText(QString::number(rate, 'f', 1));
    for (std::size_t k = 1; k < ObservableNames().size(); ++k)
        Values_[at++]->setText(Number(ObservableValue(Shown_, k)));
    Values_[at++]->setText(world.ForceSign > 0 ? QStringLiteral("Repel") : QStringLiteral("Attract"));
    Values_[at++]->setText(QString::number(world.ScrollBar1.Position()));
    Values_[at++]->setText(QStringLiteral("%1, %2").arg(world.MouseX).arg(world.MouseY));
    Step_->setEnabled(world.Paused != 0);

    // One sample for each tick number: a handler's change in a paused world reaches the readouts
    // but adds no point.
    if (Recent_.empty() || ticks != Recent_.back().Tick) {
        TSample sample{ticks, {}};
        for (std::size_t k = 0; k < sample.Values.size(); ++k) sample.Values[k] = ObservableValue(Shown_, k);
        Recent_.push_back(sample);
        while (Recent_.front().Tick + kRecentTicks < ticks) Recent_.pop_front();
        // Counts samples, not ticks; after each thinning fewer new ones are kept, which matches
        // the spacing of those left.
        if (++SinceKept_ >= KeepEvery_) {
            SinceKept_ = 0;
            Whole_.push_back(sample);
            if (Whole_.size() > kWholeSamples) {
                std::size_t kept = 0;
                // Keeps every second sample in place. At 20001 samples the indices 0, 2, ... 20000
                // remain, 10001 in all; the newest is among them, so the spacing carries on
                // evenly.
                for (std::size_t k = 0; k < Whole_.size(); k += 2) Whole_[kept++] = Whole_[k];
                Whole_.resize(kept);
                KeepEvery_ *= 2;
            }
        }
        UpdatePlots();
    }
    Schedule();
}

// The pointers lead into Recent_ or Whole_ and hold only until that list changes, so use them at
// once.
std::vector<const ObserverWindow::TSample*> ObserverWindow::ShownSamples() const
{
    std::vector<const TSample*> shown;
    if (Span_->currentIndex() == 0)
        for (const TSample& s : Recent_) shown.push_back(&s);
    else
        for (const TSample& s : Whole_) shown.push_back(&s);
    return shown;
}

void ObserverWindow::UpdatePlots()
{
    const auto shown = ShownSamples();
    if (shown.empty()) return;
    const double first = static_cast<double>(shown.front()->Tick), last = static_cast<double>(shown.back()->Tick);
    for (std::size_t k = 0; k < Plots_.size(); ++k) {
        TPlot& p = Plots_[k];
        // Asks whether the chart would show if this window did, so charts are filled even while
        // the window itself is hidden.
        if (!p.View->isVisibleTo(this)) continue;
        QList<QPointF> points;
        points.reserve(static_cast<qsizetype>(shown.size()));
        double low = INFINITY, high = -INFINITY;
        for (const TSample* s : shown) {
            const double v = s->Values[k + 1];
            points.append(QPointF(static_cast<double>(s->Tick), v));
            // A NaN leaves both bounds as they are, since the comparison inside std::min and
            // std::max is then false.
            low = std::min(low, v);
            high = std::max(high, v);
        }
        p.Series->replace(points);
        // A single sample still gets an axis one tick wide.
        p.X->setRange(first, std::max(last, first + 1));
        // The first test holds only if no value moved the bounds; the Y range then stays as it
        // was.
        if (!(low <= high) || FractionObservable(ObservableNames()[k + 1])) continue;
        // A flat line needs a margin of its own: a constant 40 gets 2 and runs from 38 to 42, a
        // constant 0 gets 0.5.
        const double margin = std::max((high - low) * 0.05, high == low ? std::max(std::fabs(high) * 0.05, 0.5) : 0.0);
        // Values that are not negative never get an axis below 0: 3 to 103 has a margin of 5 and
        // runs from 0 to 108 before rounding.
        p.Y->setRange(low >= 0 && low - margin < 0 ? 0.0 : low - margin, high + margin);
        p.Y->applyNiceNumbers();
    }
}

std::vector<std::string> ObserverWindow::ShownPlots() const
{
    std::vector<std::string> names;
    for (std::size_t k = 0; k < Plots_.size(); ++k)
        if (Chosen_[k]->isChecked()) names.emplace_back(ObservableNames()[k + 1]);
    return names;
}

// Writes the ticked observables over the selected span, a header row and then one row for each
// sample. After thinning, the whole run has only the samples still held.
std::string ObserverWindow::PlotCsv() const
{
    std::string csv = "Ticks";
    for (std::size_t k = 0; k < Chosen_.size(); ++k)
        if (Chosen_[k]->isChecked()) (csv += ',') += ObservableNames()[k + 1];
    csv += '\n';
    for (const TSample* s : ShownSamples()) {
        csv += std::to_string(s->Tick);
        for (std::size_t k = 0; k < Chosen_.size(); ++k)
            if (Chosen_[k]->isChecked()) {
                // Counts as integers, doubles in the shortest form that reads back.
                char text[32];
                // The shortest form of a double takes at most 24 characters, so the buffer is
                // large enough.
                const auto end = std::to_chars(text, text + sizeof text, s->Values[k + 1]).ptr;
                (csv += ',').append(text, end);
            }
        csv += '\n';
    }
    return csv;
}

namespace {

// Sets `problem` only on failure, without a full stop, which ExportDialog adds.
bool Write(const QString& path, const std::string& text, QString& problem)
{
    std::string reason;
    if (WriteWholeFile(path.toStdString(), text, true, reason)) return true;
    problem = QStringLiteral("Cannot write ") + path + ": " + QString::fromStdString(reason);
    return false;
}

} // namespace

bool ObserverWindow::ExportPlot(const QString& path, QString& problem) const
{
    return Write(path, PlotCsv(), problem);
}

// Clusters are found anew from the agents as they stand now, not taken from the last refresh.
bool ObserverWindow::ExportAgents(const QString& path, QString& problem) const
{
    const agenten::TAgentList& agents = *Main_.World().Agents;
    return Write(path, AgentsCsv(agents, FindClusters(agents)), problem);
}

bool ObserverWindow::ExportClusters(const QString& path, QString& problem) const
{
    const facsSteer::TWorld& world = Main_.World().World;
    return Write(path, ClustersCsvHeader() + '\n' + ClustersCsvRows(FindClusters(*world.Agents), world.Ticks), problem);
}

// The export to run comes as a member pointer, so all three buttons share one dialog. An empty
// path means the user cancelled, and nothing is written.
void ObserverWindow::ExportDialog(const QString& title, const QString& name,
                                  bool (ObserverWindow::*write)(const QString&, QString&) const)
{
    const QString path =
        QFileDialog::getSaveFileName(this, title, name, QStringLiteral("CSV files (*.csv);;All files (*)"));
    activateWindow(); // without a window manager nobody hands the keyboard back
    if (path.isEmpty()) return;
    QString problem;
    if (!(this->*write)(path, problem)) QMessageBox::critical(this, QStringLiteral("MovePlate"), problem + ".");
}

// Gives the text as of the last refresh, or an empty string for an unknown name. Names are
// compared by content, so the caller need not pass the constants above.
QString ObserverWindow::Readout(const char* name) const
{
    const auto names = ReadoutNames();
    for (std::size_t k = 0; k < names.size(); ++k)
        if (std::string_view(names[k]) == name) return Values_[k]->text();
    return {};
}

} // namespace ui::qt
