#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <QWidget>

#include "QtControls.h"
#include "facsSteer/Controls.h"
#include "facsSteer/TMovePlate.h"

class QTimer;

namespace ui::qt {

class PlateWidget;

// The main window built from the layout table with Qt widgets. Idle time drives the
// simulation: a zero-interval timer runs while the module asks for more ticks and is
// stopped while it is paused, so a paused window uses no CPU.
class QtWindow : public QWidget, public facsSteer::TControls, public facsSteer::TForm {
public:
    QtWindow();
    ~QtWindow() override;

    facsSteer::TMovePlate& Plate() { return *Plate_; }
    PlateWidget& PlateView() { return *PlateView_; }
    QWidget* Control(const std::string& name) const;

    // TControls
    facsSteer::TForm& Form() override { return *this; }
    facsSteer::TLabel& Label(std::string_view name) override;
    facsSteer::TScrollBar& ScrollBar(std::string_view name) override;
    facsSteer::TCheckBox& CheckBox(std::string_view name) override;
    facsSteer::TEdit& Edit(std::string_view name) override;
    facsSteer::TImage& Image(std::string_view name) override;

    // TForm
    rtl::TColor Color() const override { return Colour_; }
    void SetColor(rtl::TColor color) override;
    void ShowError(const std::string& message) override;
    std::unique_ptr<facsSteer::TBitmap> CreateBitmap() override;

    // Shows the error box; tests may replace it to record the message instead.
    std::function<void(QWidget* parent, const QString& message)> ErrorBox;

    // Sets the outer size of the layout once the window system has framed the window.
    void FitOuterSize();
    bool IdleRunning() const;

private:
    void Build();
    void Dispatch(facsSteer::THandler handler);
    void WakeIdle();
    void OnIdle();

    std::map<std::string, QWidget*, std::less<>> Widgets_;
    std::map<std::string, std::unique_ptr<QtLabel>, std::less<>> Labels_;
    std::map<std::string, std::unique_ptr<QtScrollBar>, std::less<>> ScrollBars_;
    std::map<std::string, std::unique_ptr<QtCheckBox>, std::less<>> CheckBoxes_;
    std::map<std::string, std::unique_ptr<QtEdit>, std::less<>> Edits_;
    PlateWidget* PlateView_ = nullptr;
    QTimer* IdleTimer_ = nullptr;
    rtl::TColor Colour_ = facsSteer::kWindow.Color;
    std::unique_ptr<facsSteer::TMovePlate> Plate_;
};

} // namespace ui::qt
