#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "WorldHost.h"

namespace ui {

// What a script does to a window, as a person at it would: the headless window does it in
// memory, the Qt window through its widgets while the person watches.
class TScriptWindow : public TWorldHost {
public:
    enum class Result { Done, NoSuchControl, OutOfRange };

    virtual Result SetEdit(std::string_view name, const std::string& text) = 0;
    // A click on a button; for Button2 the release of the left mouse button over it.
    virtual Result Click(std::string_view name) = 0;
    // Moves a slider; its change handler runs when the position changes.
    virtual Result SetSlider(std::string_view name, std::int64_t position) = 0;
    virtual Result SetCheck(std::string_view name, bool ticked) = 0;
    virtual void MovePointer(std::int32_t x, std::int32_t y) = 0;
    virtual void ClickPlate() = 0;
    // `calls` idle calls, each a tick unless paused.
    virtual void Idle(std::uint64_t calls) = 0;
    // `count` ticks, paused or not, each the tick of an idle call while running.
    virtual void Step(std::uint64_t count) = 0;
    // The world as at a fresh start of the program.
    virtual void Reset() = 0;
    // A snapshot replaced the world.
    virtual void Loaded() {}
    std::uint64_t Ticks() { return World().Ticks; }

    // Errors the window would show in its box (the Qt window shows the box itself).
    std::function<void(const std::string&)> OnError;
};

} // namespace ui
