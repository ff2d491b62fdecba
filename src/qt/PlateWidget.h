#pragma once
#include <functional>
#include <memory>

#include <QWidget>

#include "facsSteer/Controls.h"
#include "facsSteer/Layout.h"
#include "headless/SoftBitmap.h"

namespace ui::qt {

// The plate: shows its own bitmap (none until something draws on it) and reports
// pointer moves in plate coordinates and left clicks.
class PlateWidget : public QWidget, public facsSteer::TImage {
public:
    PlateWidget(const facsSteer::TControlSpec& spec, QWidget* parent);

    std::int32_t Left() const override { return Spec_.Left; }
    std::int32_t Top() const override { return Spec_.Top; }
    std::int32_t Width() const override { return Spec_.Width; }
    std::int32_t Height() const override { return Spec_.Height; }
    rtl::TCanvas& Canvas() override;
    void Invalidate() override { update(); }
    const SoftBitmap* Picture() const { return Picture_.get(); }
    // Nothing drawn on the plate any more.
    void Forget();

    std::function<void(int x, int y)> OnMove;
    std::function<void()> OnClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const facsSteer::TControlSpec& Spec_;
    std::unique_ptr<SoftBitmap> Picture_;
    bool LeftPressed_ = false;
};

} // namespace ui::qt
