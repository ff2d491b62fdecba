/*
 * Turns swept results into a chart picture: one pass over the lines builds a mean curve and a
 * shaded band for each while gathering the extent of the data, from which both axes are then
 * fitted. The chart is next laid out in an off-screen scene, painted into an image, encoded as PNG
 * in memory and written out. Axes join the chart before the series, and each series joins it
 * before attaching to them.
 */
#include "SweepPlot.h"

#include <QAreaSeries>
#include <QBuffer>
#include <QChart>
#include <QGraphicsScene>
#include <QImage>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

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

// The observable's axis: round numbers a little beyond the data.
void FitY(QValueAxis* axis, double low, double high)
{
    if (high - low < 1e-9) {
        low -= 1.0;
        high += 1.0;
    }
    // Data from 1 to 41 gives a margin of 2, so the range is 0 to 43 before rounding, which may
    // widen it.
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
    chart->setTitle(QString::fromStdString(y + " against " + x + " (mean over the seeds, band: least to greatest)"));
    auto* axisX = new QValueAxis;
    auto* axisY = new QValueAxis;
    axisX->setTitleText(QString::fromStdString(x));
    axisY->setTitleText(QString::fromStdString(y));
    axisX->setLabelFormat("%g");
    axisY->setLabelFormat("%g");
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    // Inverted ends, so that the first point replaces both.
    double xLow = INFINITY, xHigh = -INFINITY, yLow = INFINITY, yHigh = -INFINITY;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        const TPlotLine& line = lines[l];
        auto* mean = new QLineSeries;
        auto* low = new QLineSeries;
        auto* high = new QLineSeries;
        // Mean, Min and Max are read at X's indices, so each must be at least as long as X.
        for (std::size_t p = 0; p < line.X.size(); ++p) {
            mean->append(line.X[p], line.Mean[p]);
            low->append(line.X[p], line.Min[p]);
            high->append(line.X[p], line.Max[p]);
            xLow = std::min(xLow, line.X[p]);
            xHigh = std::max(xHigh, line.X[p]);
            yLow = std::min(yLow, line.Min[p]);
            yHigh = std::max(yHigh, line.Max[p]);
        }
        // Hues spread evenly round the colour wheel: three lines get 0, 120 and 240.
        const QColor colour =
            QColor::fromHsv(static_cast<int>(l * 360 / std::max<std::size_t>(lines.size(), 1)) % 360, 200, 200);
        auto* band = new QAreaSeries(high, low);
        high->setParent(band); // the band does not own its edges
        low->setParent(band);
        QColor fill = colour;
        fill.setAlpha(60);
        band->setBrush(fill);
        band->setPen(Qt::NoPen);
        mean->setName(QString::fromStdString(line.Label.empty() ? "mean" : line.Label));
        QPen pen(colour);
        pen.setWidth(2);
        mean->setPen(pen);
        // The band goes in first so that the mean is painted over it.
        chart->addSeries(band);
        chart->addSeries(mean);
        for (QAbstractSeries* s : {static_cast<QAbstractSeries*>(band), static_cast<QAbstractSeries*>(mean)}) {
            s->attachAxis(axisX);
            s->attachAxis(axisY);
        }
        // Legend markers exist only once the series is in the chart; hiding the band's leaves one
        // entry per line.
        chart->legend()->markers(band).front()->setVisible(false);
    }
    if (!lines.empty()) {
        std::size_t values = 0;
        for (const TPlotLine& line : lines) values = std::max(values, line.X.size());
        FitX(axisX, xLow, xHigh, values);
        FitY(axisY, yLow, yHigh);
    }
    chart->legend()->setVisible(lines.size() > 1 || (!lines.empty() && !lines.front().Label.empty()));
    chart->legend()->setAlignment(Qt::AlignRight);
    QGraphicsScene scene; // owns the chart
    scene.addItem(chart);
    // No view lays the chart out, so its size is set by hand to match the image.
    chart->setGeometry(0, 0, 800, 500);
    QImage image(800, 500, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The scope ends the painter before the image is encoded.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        scene.render(&painter, QRectF(0, 0, 800, 500), QRectF(0, 0, 800, 500));
    }
    // Encoded in memory, so that a plot at the path is only ever replaced whole.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Kept when encoding fails, as the write is then skipped.
    std::string reason = "cannot encode the picture";
    if (!image.save(&buffer, "PNG") ||
        !WriteWholeFile(path, std::string_view(png.constData(), static_cast<std::size_t>(png.size())), true, reason)) {
        problem = "cannot write the plot " + path + ": " + reason;
        return false;
    }
    return true;
}

} // namespace ui::qt
