#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "HeadlessControls.h"
#include "WorldHost.h"
#include "facsSteer/TMovePlate.h"

namespace ui {

// The main window with its controls in memory: what a person at the window can do,
// as calls. Errors the window would show in its box are passed to OnError.
class HeadlessWindow : public TWorldHost {
public:
    HeadlessWindow();
    ~HeadlessWindow() override;

    facsSteer::TMovePlate& Plate() { return *Plate_; }
    HeadlessControls& Controls() { return Controls_; }
    // Ticks run so far; idle calls while paused do not count.
    std::uint64_t Ticks() const { return Plate_->Ticks; }

    enum class Result { Done, NoSuchControl, OutOfRange };

    Result SetEdit(std::string_view name, const std::string& text);
    // A click on a button; for Button2 the release of the left mouse button over it.
    Result Click(std::string_view name);
    // Moves a slider; its change handler runs when the position changes.
    Result SetSlider(std::string_view name, std::int64_t position);
    Result SetCheck(std::string_view name, bool ticked);
    void MovePointer(std::int32_t x, std::int32_t y);
    void ClickPlate();
    void Idle(std::uint64_t calls = 1);
    // `count` ticks, paused or not, each the tick of an idle call while running.
    void Step(std::uint64_t count = 1);
    const SoftBitmap* PlatePicture() const override;
    // What the plate shows: its picture, or black before anything was drawn on it.
    const SoftBitmap& PlateShown();
    // The world as at a fresh start of the program: no agents, no ticks, every control, value
    // and picture as laid out, the generator at 0. The paths and workers stay as set.
    void Reset();

    // TWorldHost
    facsSteer::TMovePlate& World() override { return *Plate_; }
    facsSteer::TControls& WorldControls() override { return Controls_; }
    void RestoreSlider(std::string_view name, std::int32_t position) override;
    void RestoreCheck(std::string_view name, bool ticked) override;
    void RestoreEdit(std::string_view name, const std::string& text) override;
    SoftBitmap& PlateForWriting() override;
    void ForgetPlate() override;

    std::function<void(const std::string&)> OnError;
    // Called after every tick; returning false ends the idle calls or steps under way.
    std::function<bool()> AfterTick;

private:
    HeadlessControls Controls_;
    std::unique_ptr<facsSteer::TMovePlate> Plate_;
    std::unique_ptr<SoftBitmap> Black_; // the plate before anything was drawn on it
};

} // namespace ui
