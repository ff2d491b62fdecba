#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <QMargins>
#include <QWidget>

#include "QtControls.h"
#include "facsSteer/Controls.h"
#include "facsSteer/TMovePlate.h"
#include "headless/WorldHost.h"
#include "script/ActionRecorder.h"

class QTimer;

namespace ui::qt {

class PlateWidget;

// The main window built from the layout table with Qt widgets. Idle time drives the
// simulation: a zero-interval timer runs while the module asks for more ticks and is
// stopped while it is paused, so a paused window uses no CPU.
class QtWindow : public QWidget, public facsSteer::TControls, public facsSteer::TForm, public TWorldHost {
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

    // Shows the error box; tests may replace it to record the message instead.
    std::function<void(QWidget* parent, const QString& message)> ErrorBox;

    // TWorldHost
    facsSteer::TMovePlate& World() override { return *Plate_; }
    facsSteer::TControls& WorldControls() override { return *this; }
    void RestoreSlider(std::string_view name, std::int32_t position) override;
    void RestoreCheck(std::string_view name, bool ticked) override;
    void RestoreEdit(std::string_view name, const std::string& text) override;
    const SoftBitmap* PlatePicture() const override;
    SoftBitmap& PlateForWriting() override;
    void ForgetPlate() override;
    TTickDriver& Ticking() override { return Ticking_; }

    // Sets the outer size of the layout once the window system has framed the window, and
    // again whenever the frame changes.
    void FitOuterSize();
    bool IdleRunning() const;

    // At most `perSecond` idle calls a second (0: as often as the event loop is idle). Each
    // call still runs one tick; only their rate changes.
    void SetTickLimit(int perSecond);
    int TickLimit() const { return TickLimit_; }
    // One tick, paused or not: the tick an idle call runs while not paused. False when what
    // follows the tick asked the steps under way to end.
    bool Step();
    // The world as at a fresh start of the program: every control, value and picture as
    // laid out, no agents, the generator at 0.
    void NewWorld();
    // After a snapshot replaced the world: the idle calls resume unless it is paused.
    void WorldReplaced();

    // Counts what may have changed the world besides ticks: handlers, steps, a new or
    // replaced world.
    std::uint64_t Changes() const { return Changes_; }

    // Hears what a person does to the world, when set.
    TActionRecorder* Recorder = nullptr;
    // One idle call, as the event loop's idle time makes it (a replay paces them itself);
    // false as for Step.
    bool IdleCall() { return OnIdle(); }
    // While a replay drives the ticks, the window's own idle calls stop.
    void SetOwnIdle(bool own);
    bool OwnIdle() const { return OwnIdle_; }
    // Runs a handler as its control would.
    void Perform(facsSteer::THandler handler) { Dispatch(handler); }

    // Called when the window is closed.
    std::function<void()> Closed;
    // Called after a population command (a batch, a plate click, a removal) that found no
    // agents: what follows is a population of its own.
    std::function<void()> PopulationBegun;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void Build();
    void Dispatch(facsSteer::THandler handler);
    void Record(const std::string& line);
    // The window manager's frame around the client area (none without a manager).
    QMargins FrameMargins() const;
    void WakeIdle();
    bool OnIdle();

    std::map<std::string, QWidget*, std::less<>> Widgets_;
    std::map<std::string, std::unique_ptr<QtLabel>, std::less<>> Labels_;
    std::map<std::string, std::unique_ptr<QtScrollBar>, std::less<>> ScrollBars_;
    std::map<std::string, std::unique_ptr<QtCheckBox>, std::less<>> CheckBoxes_;
    std::map<std::string, std::unique_ptr<QtEdit>, std::less<>> Edits_;
    PlateWidget* PlateView_ = nullptr;
    QTimer* IdleTimer_ = nullptr;
    rtl::TColor Colour_ = facsSteer::kWindow.Color;
    int TickLimit_ = 0;
    std::uint64_t Changes_ = 0;
    TTickDriver Ticking_;
    bool OwnIdle_ = true;
    QMargins FittedFrame_; // the frame the outer size was last fitted to
    std::unique_ptr<facsSteer::TMovePlate> Plate_;
};

} // namespace ui::qt
