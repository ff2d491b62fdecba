#include "SweepPlot.h"

#include <QAreaSeries>
#include <QBuffer>
#include <QChart>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QScatterSeries>
#include <QValueAxis>
#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>

#include "keep/WholeFile.h"

namespace ui::qt {

namespace {

// The varied setting's axis spans its values, a tick at each when they are few.
void FitX(QValueAxis* axis, double low, double high, std::size_t values)
{
    // A single value has no width to span: 5 alone gets the axis 4 to 6 with three ticks, the
    // middle one on the value.
    if (high - low < 1e-9) {
        low -= 1.0;
        high += 1.0;
        values = 3;
    }
    axis->setRange(low, high);
    if (values >= 2 && values <= 13)
        axis->setTickCount(static_cast<int>(values));
    else
        axis->applyNiceNumbers(); // many values, as ticks over time: round numbers
}

// The observable's axis: round numbers a little beyond the data; a share of the agents from 0 to 1.
void FitY(QValueAxis* axis, double low, double high, bool fraction)
{
    if (fraction) {
        axis->setRange(0.0, 1.0);
        axis->setTickCount(6);
        return;
    }
    if (high - low < 1e-9) {
        low -= 1.0;
        high += 1.0;
    }
    const double margin = (high - low) * 0.05;
    // Counts never go below 0, nor does their axis.
    axis->setRange(low >= 0 ? std::max(0.0, low - margin) : low - margin, high + margin);
    axis->applyNiceNumbers();
}

} // namespace

namespace {

// What the points of all lines hold: the fewest and most runs a point, and how many points hold
// a run whose until was not met.
struct TRuns {
    int Fewest = INT32_MAX, Most = 0, Unmet = 0;
};

TRuns CountRuns(const std::vector<TPlotLine>& lines)
{
    TRuns r;
    for (const TPlotLine& line : lines)
        for (std::size_t p = 0; p < line.Count.size(); ++p) {
            r.Fewest = std::min(r.Fewest, line.Count[p]);
            r.Most = std::max(r.Most, line.Count[p]);
            r.Unmet += line.Unmet[p] > 0;
        }
    return r;
}

// What the lines drawn so far span, and where n changes along a line.
struct TDrawn {
    double XLow = INFINITY, XHigh = -INFINITY, YLow = INFINITY, YHigh = -INFINITY, DataLow = INFINITY;
    std::vector<std::pair<QPointF, int>> Counts;
};

// Line `l` of `count`: its mean, the band of its interval, its markers, and its points whose
// until was not met into `unmet`.
void AddLine(QChart* chart, QValueAxis* axisX, QValueAxis* axisY, const TPlotLine& line, std::size_t l,
             std::size_t count, bool countsVary, QScatterSeries* unmet, TDrawn& drawn)
{
    // Lines that coincide stay apart by their dashes and markers.
    static constexpr Qt::PenStyle kDashes[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                               Qt::DashDotDotLine};
    static constexpr QScatterSeries::MarkerShape kMarkers[] = {
        QScatterSeries::MarkerShapeCircle, QScatterSeries::MarkerShapeRectangle, QScatterSeries::MarkerShapeTriangle,
        QScatterSeries::MarkerShapeRotatedRectangle, QScatterSeries::MarkerShapeStar};
    auto* mean = new QLineSeries;
    auto* low = new QLineSeries;
    auto* high = new QLineSeries;
    auto* marks = new QScatterSeries;
    for (std::size_t p = 0; p < line.X.size(); ++p) {
        mean->append(line.X[p], line.Mean[p]);
        low->append(line.X[p], line.Low[p]);
        high->append(line.X[p], line.High[p]);
        if (line.X.size() <= 30) marks->append(line.X[p], line.Mean[p]);
        if (line.Unmet[p] > 0) unmet->append(line.X[p], line.Mean[p]);
        if (countsVary && (p == 0 || line.Count[p] != line.Count[p - 1]))
            drawn.Counts.emplace_back(QPointF(line.X[p], line.Mean[p]), line.Count[p]);
        drawn.XLow = std::min(drawn.XLow, line.X[p]);
        drawn.XHigh = std::max(drawn.XHigh, line.X[p]);
        drawn.YLow = std::min(drawn.YLow, line.Low[p]);
        drawn.DataLow = std::min(drawn.DataLow, line.Min[p]);
        drawn.YHigh = std::max(drawn.YHigh, line.High[p]);
    }
    const QColor colour = QColor::fromHsv(static_cast<int>(l * 360 / std::max<std::size_t>(count, 1)) % 360, 200, 200);
    auto* band = new QAreaSeries(high, low);
    high->setParent(band); // the band does not own its edges
    low->setParent(band);
    QColor fill = colour;
    fill.setAlpha(50);
    band->setBrush(fill);
    band->setPen(Qt::NoPen);
    mean->setName(QString::fromStdString(line.Label.empty() ? "mean" : line.Label));
    QPen pen(colour);
    pen.setWidth(2);
    pen.setStyle(kDashes[l % std::size(kDashes)]);
    mean->setPen(pen);
    marks->setMarkerShape(kMarkers[l % std::size(kMarkers)]);
    marks->setMarkerSize(7);
    marks->setColor(colour);
    marks->setBorderColor(colour);
    for (QAbstractSeries* series : {static_cast<QAbstractSeries*>(band), static_cast<QAbstractSeries*>(mean),
                                    static_cast<QAbstractSeries*>(marks)}) {
        chart->addSeries(series);
        series->attachAxis(axisX);
        series->attachAxis(axisY);
    }
    chart->legend()->markers(band).front()->setVisible(false);
    chart->legend()->markers(marks).front()->setVisible(false);
}

// The scene as an 800 x 500 PNG at `path`, encoded in memory so that a plot at the path is only
// ever replaced whole.
bool SavePng(QGraphicsScene& scene, const std::string& path, std::string& problem)
{
    QImage image(800, 500, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        scene.render(&painter, QRectF(0, 0, 800, 500), QRectF(0, 0, 800, 500));
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    std::string reason = "cannot encode the picture";
    if (!image.save(&buffer, "PNG") ||
        !WriteWholeFile(path, std::string_view(png.constData(), static_cast<std::size_t>(png.size())), true, reason)) {
        problem = "cannot write the plot " + path + ": " + reason;
        return false;
    }
    return true;
}

} // namespace

bool WritePlot(const std::vector<TPlotLine>& lines, const std::string& x, const std::string& y, const std::string& path,
               std::string& problem)
{
    auto* chart = new QChart;
    // How many runs make a point: one number when all points have as many.
    const TRuns runs = CountRuns(lines);
    const std::string n = runs.Most == 0 ? ""
                          : runs.Fewest == runs.Most
                              ? "n = " + std::to_string(runs.Most)
                              : "n = " + std::to_string(runs.Fewest) + " to " + std::to_string(runs.Most);
    chart->setTitle(QString::fromStdString(y + " against " + x + ": mean, band: 95 % interval of the mean (t); " + n +
                                           " runs a point"));
    auto* axisX = new QValueAxis;
    auto* axisY = new QValueAxis;
    axisX->setTitleText(QString::fromStdString(x));
    axisY->setTitleText(QString::fromStdString(y));
    axisX->setLabelFormat("%g");
    axisY->setLabelFormat("%g");
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    auto* unmet = new QScatterSeries;
    unmet->setName(QStringLiteral("a run there did not meet its until"));
    unmet->setMarkerSize(13);
    unmet->setColor(Qt::transparent);
    unmet->setBorderColor(Qt::black);
    TDrawn drawn;
    for (std::size_t l = 0; l < lines.size(); ++l)
        AddLine(chart, axisX, axisY, lines[l], l, lines.size(), runs.Fewest != runs.Most, unmet, drawn);
    chart->addSeries(unmet);
    unmet->attachAxis(axisX);
    unmet->attachAxis(axisY);
    chart->legend()->markers(unmet).front()->setVisible(runs.Unmet > 0);
    if (!lines.empty()) {
        std::size_t values = 0;
        for (const TPlotLine& line : lines) values = std::max(values, line.X.size());
        FitX(axisX, drawn.XLow, drawn.XHigh, values);
        // Values that are never negative keep the axis at 0 and above, whatever the interval says.
        FitY(axisY, drawn.DataLow >= 0 ? std::max(0.0, drawn.YLow) : drawn.YLow, drawn.YHigh, y == "ClusteredFraction");
    }
    chart->legend()->setVisible(runs.Unmet > 0 || lines.size() > 1 || (!lines.empty() && !lines.front().Label.empty()));
    chart->legend()->setAlignment(Qt::AlignRight);
    QGraphicsScene scene; // owns the chart
    scene.addItem(chart);
    chart->setGeometry(0, 0, 800, 500);
    // Where n changes along a line, it is written beside the point.
    for (const auto& [at, count] : drawn.Counts) {
        auto* label = new QGraphicsSimpleTextItem(QStringLiteral("n=%1").arg(count), chart);
        QFont small = label->font();
        small.setPixelSize(10);
        label->setFont(small);
        label->setPos(chart->mapToPosition(at) + QPointF(3, -14));
    }
    return SavePng(scene, path, problem);
}

} // namespace ui::qt
