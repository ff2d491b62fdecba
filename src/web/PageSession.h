#pragma once
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "script/ScriptRunner.h"

namespace web {

// The world of the web page: a script runner on a window of its own, kept from one call to
// the next, so that the page's controls, its script interface and its ticks all act on the
// one world, exactly as moveplate-headless would.
class TPageSession {
public:
    TPageSession();

    // A whole script, as moveplate-headless runs it: 0, or 2 when a line could not run (the
    // runner's message is then in Problem()). Output() holds what it printed.
    int Run(const std::string& script);
    // One line of what the person did; false when it cannot run (Problem() says why). An error
    // box it showed is in NewBox(), else that is empty.
    bool Action(const std::string& line);
    // Idle calls, each a tick unless paused, as the window's idle time runs them; the number run.
    std::uint64_t Idle(std::uint64_t calls);

    const std::string& Output() const { return Output_; }
    const std::string& Problem() const { return Problem_; }
    const std::string& NewBox() const { return NewBox_; }

    // The plate's picture as RGBA bytes, 769 x 456, its last tick's frame drawn.
    const std::uint8_t* Rgba();
    // The controls as laid out, and the panel as it now stands, as JSON.
    static std::string LayoutJson();
    std::string PanelJson();

private:
    std::ostringstream Out_, Err_;
    ui::ScriptRunner Runner_;
    std::string Output_, Problem_, NewBox_;
    std::vector<std::uint8_t> Rgba_;
};

} // namespace web
