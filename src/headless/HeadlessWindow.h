#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "HeadlessControls.h"
#include "ScriptWindow.h"
#include "facsSteer/TMovePlate.h"

namespace ui {

// The main window with its controls in memory: what a person at the window can do,
// as calls. Errors the window would show in its box are passed to OnError.
class HeadlessWindow : public TScriptWindow {
public:
    HeadlessWindow();
    ~HeadlessWindow() override;

    // The world with its last tick's picture drawn (for tests and benchmarks that look at it).
    facsSteer::TMovePlate& Plate()
    {
        Plate_->FinishFrame();
        return *Plate_;
    }
    HeadlessControls& Controls() { return Controls_; }
    // Ticks run so far; idle calls while paused do not count.
    std::uint64_t Ticks() const { return Plate_->Ticks; }

    Result SetEdit(std::string_view name, const std::string& text) override;
    Result Click(std::string_view name) override;
    Result SetSlider(std::string_view name, std::int64_t position) override;
    Result SetCheck(std::string_view name, bool ticked) override;
    void MovePointer(std::int32_t x, std::int32_t y) override;
    void ClickPlate() override;
    void Idle(std::uint64_t calls = 1) override;
    void Step(std::uint64_t count = 1) override;
    const SoftBitmap* PlatePicture() const override;
    // The world as at a fresh start of the program: no agents, no ticks, every control, value
    // and picture as laid out, the generator at 0. The paths and workers stay as set.
    void Reset() override;

    // TWorldHost
    facsSteer::TMovePlate& World() override { return *Plate_; }
    facsSteer::TControls& WorldControls() override { return Controls_; }
    void RestoreSlider(std::string_view name, std::int32_t position) override;
    void RestoreCheck(std::string_view name, bool ticked) override;
    void RestoreEdit(std::string_view name, const std::string& text) override;
    SoftBitmap& PlateForWriting() override;
    void ForgetPlate() override;
    TTickDriver& Ticking() override { return Ticking_; }

private:
    TTickDriver Ticking_;
    HeadlessControls Controls_;
    std::unique_ptr<facsSteer::TMovePlate> Plate_;
};

} // namespace ui
