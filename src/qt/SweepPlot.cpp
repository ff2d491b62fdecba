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

bool WritePlot(const std::vector<TPlotLine>& lines, const std::string& x, const std::string& y, const std::string& path,
               std::string& problem)
{
    auto* chart = new QChart;
    // How many runs make a point: one number when all points have as many.
    int fewest = INT32_MAX, most = 0, unmet = 0;
    for (const TPlotLine& line : lines)
        for (std::size_t p = 0; p < line.Count.size(); ++p) {
            fewest = std::min(fewest, line.Count[p]);
            most = std::max(most, line.Count[p]);
            unmet += line.Unmet[p] > 0;
        }
    const std::string runs = most == 0        ? ""
                             : fewest == most ? "n = " + std::to_string(most)
                                              : "n = " + std::to_string(fewest) + " to " + std::to_string(most);
    chart->setTitle(QString::fromStdString(y + " against " + x + ": mean, band: 95 % interval of the mean (t); " +
                                           runs + " runs a point"));
    auto* axisX = new QValueAxis;
    auto* axisY = new QValueAxis;
    axisX->setTitleText(QString::fromStdString(x));
    axisY->setTitleText(QString::fromStdString(y));
    axisX->setLabelFormat("%g");
    axisY->setLabelFormat("%g");
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    // Lines that coincide stay apart by their dashes and markers.
    static constexpr Qt::PenStyle kDashes[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                               Qt::DashDotDotLine};
    static constexpr QScatterSeries::MarkerShape kMarkers[] = {
        QScatterSeries::MarkerShapeCircle, QScatterSeries::MarkerShapeRectangle, QScatterSeries::MarkerShapeTriangle,
        QScatterSeries::MarkerShapeRotatedRectangle, QScatterSeries::MarkerShapeStar};
    auto* unmetPoints = new QScatterSeries;
    unmetPoints->setName(QStringLiteral("a run there did not meet its until"));
    unmetPoints->setMarkerSize(13);
    unmetPoints->setColor(Qt::transparent);
    unmetPoints->setBorderColor(Qt::black);
    double xLow = INFINITY, xHigh = -INFINITY, yLow = INFINITY, yHigh = -INFINITY, dataLow = INFINITY;
    std::vector<std::pair<QPointF, int>> counts; // where n changes along a line
    for (std::size_t l = 0; l < lines.size(); ++l) {
        const TPlotLine& line = lines[l];
        auto* mean = new QLineSeries;
        auto* low = new QLineSeries;
        auto* high = new QLineSeries;
        auto* marks = new QScatterSeries;
        for (std::size_t p = 0; p < line.X.size(); ++p) {
            mean->append(line.X[p], line.Mean[p]);
            low->append(line.X[p], line.Low[p]);
            high->append(line.X[p], line.High[p]);
            if (line.X.size() <= 30) marks->append(line.X[p], line.Mean[p]);
            if (line.Unmet[p] > 0) unmetPoints->append(line.X[p], line.Mean[p]);
            if (fewest != most && (p == 0 || line.Count[p] != line.Count[p - 1]))
                counts.emplace_back(QPointF(line.X[p], line.Mean[p]), line.Count[p]);
            xLow = std::min(xLow, line.X[p]);
            xHigh = std::max(xHigh, line.X[p]);
            yLow = std::min(yLow, line.Low[p]);
            dataLow = std::min(dataLow, line.Min[p]);
            yHigh = std::max(yHigh, line.High[p]);
        }
        const QColor colour =
            QColor::fromHsv(static_cast<int>(l * 360 / std::max<std::size_t>(lines.size(), 1)) % 360, 200, 200);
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
        chart->addSeries(band);
        chart->addSeries(mean);
        chart->addSeries(marks);
        for (QAbstractSeries* s : {static_cast<QAbstractSeries*>(band), static_cast<QAbstractSeries*>(mean),
                                   static_cast<QAbstractSeries*>(marks)}) {
            s->attachAxis(axisX);
            s->attachAxis(axisY);
        }
        chart->legend()->markers(band).front()->setVisible(false);
        chart->legend()->markers(marks).front()->setVisible(false);
    }
    chart->addSeries(unmetPoints);
    unmetPoints->attachAxis(axisX);
    unmetPoints->attachAxis(axisY);
    chart->legend()->markers(unmetPoints).front()->setVisible(unmet > 0);
    if (!lines.empty()) {
        std::size_t values = 0;
        for (const TPlotLine& line : lines) values = std::max(values, line.X.size());
        FitX(axisX, xLow, xHigh, values);
        // Values that are never negative keep the axis at 0 and above, whatever the interval says.
        FitY(axisY, dataLow >= 0 ? std::max(0.0, yLow) : yLow, yHigh, y == "ClusteredFraction");
    }
    chart->legend()->setVisible(unmet > 0 || lines.size() > 1 || (!lines.empty() && !lines.front().Label.empty()));
    chart->legend()->setAlignment(Qt::AlignRight);
    QGraphicsScene scene; // owns the chart
    scene.addItem(chart);
    chart->setGeometry(0, 0, 800, 500);
    // Where n changes along a line, it is written beside the point.
    for (const auto& [at, n] : counts) {
        auto* label = new QGraphicsSimpleTextItem(QStringLiteral("n=%1").arg(n), chart);
        QFont small = label->font();
        small.setPixelSize(10);
        label->setFont(small);
        label->setPos(chart->mapToPosition(at) + QPointF(3, -14));
    }
    QImage image(800, 500, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        scene.render(&painter, QRectF(0, 0, 800, 500), QRectF(0, 0, 800, 500));
    }
    // Encoded in memory, so that a plot at the path is only ever replaced whole.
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

} // namespace ui::qt
