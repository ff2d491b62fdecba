#pragma once
#include <QElapsedTimer>
#include <memory>

#include "headless/ScriptWindow.h"

namespace ui::qt {

class Session;

// The window on screen as a script drives it: each command works the window's own controls
// and handlers, and idle calls are paced by the observer's speed limit while the windows
// repaint between them.
class ReplayWindow : public TScriptWindow {
public:
    explicit ReplayWindow(Session& session);

    // TWorldHost, the main window's
    facsSteer::TMovePlate& World() override;
    facsSteer::TControls& WorldControls() override;
    void RestoreSlider(std::string_view name, std::int32_t position) override;
    void RestoreCheck(std::string_view name, bool ticked) override;
    void RestoreEdit(std::string_view name, const std::string& text) override;
    const SoftBitmap* PlatePicture() const override;
    SoftBitmap& PlateForWriting() override;
    void ForgetPlate() override;
    TTickDriver& Ticking() override;

    // TScriptWindow
    Result SetEdit(std::string_view name, const std::string& text) override;
    Result Click(std::string_view name) override;
    Result SetSlider(std::string_view name, std::int64_t position) override;
    Result SetCheck(std::string_view name, bool ticked) override;
    void MovePointer(std::int32_t x, std::int32_t y) override;
    void ClickPlate() override;
    void Idle(std::uint64_t calls) override;
    void Step(std::uint64_t count) override;
    void Reset() override;
    void Loaded() override;

    // Set when the person stops the replay (Esc): the idle calls under way end.
    bool Stopped = false;

private:
    // Lets the windows repaint, and waits until the next idle call is due.
    void Pace();

    Session& Session_;
    QElapsedTimer Clock_;
    std::int64_t NextDue_ = 0; // ms on Clock_
    std::int64_t LastEvents_ = 0;
};

} // namespace ui::qt
