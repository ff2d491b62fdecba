#include "PlateWidget.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include "raster/SoftCanvas.h"

namespace ui::qt {

PlateWidget::PlateWidget(const facsSteer::TControlSpec& spec, QWidget* parent) : QWidget(parent), Spec_(spec)
{
    setGeometry(spec.Left, spec.Top, spec.Width, spec.Height);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

rtl::TCanvas& PlateWidget::Canvas()
{
    if (!Picture_) {
        Picture_ = std::make_unique<SoftBitmap>(Spec_.Width, Spec_.Height);
        Picture_->Soft().OnChange = [this] { update(); };
        // The picture covers the plate: what lies behind need not be painted first, which
        // for the frame around the plate would cost more than the picture itself.
        setAttribute(Qt::WA_OpaquePaintEvent, true);
    }
    return Picture_->Canvas();
}

void PlateWidget::Forget()
{
    Picture_.reset();
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    update();
}

void PlateWidget::paintEvent(QPaintEvent*)
{
    if (!Picture_) return; // no picture yet: the frame's background shows
    if (testAttribute(Qt::WA_OpaquePaintEvent) && (Picture_->Width() < width() || Picture_->Height() < height())) {
        // Some of the frame shows around the picture: it is painted first from the next paint on.
        setAttribute(Qt::WA_OpaquePaintEvent, false);
        update();
    }
    const QImage image(reinterpret_cast<const uchar*>(Picture_->Pixels().data()), Picture_->Width(), Picture_->Height(),
                       Picture_->Width() * 4, QImage::Format_RGB32);
    QPainter painter(this);
    painter.drawImage(0, 0, image);
}

void PlateWidget::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (OnMove) OnMove(p.x(), p.y());
}

void PlateWidget::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (OnMove) OnMove(p.x(), p.y());
    if (event->button() == Qt::LeftButton) LeftPressed_ = true;
}

void PlateWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !LeftPressed_) return;
    LeftPressed_ = false;
    if (rect().contains(event->position().toPoint()) && OnClick) OnClick();
}

} // namespace ui::qt
