#pragma once
#include <cstdint>
#include <iosfwd>
#include <string>

#include "HeadlessWindow.h"

namespace ui {

// Runs a script of user actions against a fresh window: dumps and error-box
// messages go to `out`; a line that cannot be run is reported on `err` and stops
// the run with exit status 2.
class ScriptRunner {
public:
    ScriptRunner(std::ostream& out, std::ostream& err);

    // Exit status: 0, or 2 after a line that cannot be run.
    int Run(std::istream& script);
    // One line (without its line break); false when it cannot be run, with `problem` set.
    bool RunLine(const std::string& line, std::string& problem);

    HeadlessWindow& Window() { return Window_; }

    static const char* const kHelp;

private:
    std::ostream& Out_;
    std::ostream& Err_;
    HeadlessWindow Window_;
};

} // namespace ui
