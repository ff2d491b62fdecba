#include "ScriptRunner.h"

#include <charconv>
#include <istream>
#include <limits>
#include <ostream>
#include <vector>

#include "Dump.h"
#include "PngFile.h"
#include "SoftBitmap.h"

namespace ui {

const char* const ScriptRunner::kHelp =
    "usage: moveplate-headless [SCRIPT]   (SCRIPT absent or \"-\": standard input)\n"
    "\n"
    "One command a line; blank lines and lines starting with # are ignored.\n"
    "  edit NAME TEXT        set a count box (Edi_NrRed, Edi_NrBlau, Edi_NrGelb) to the rest of the line\n"
    "  click NAME            Button_Create, ButtonCreateB, ButtonCreateY, Button_Delete, ButtonPause, Button2\n"
    "  slider NAME POS       move a slider to POS (its change handler runs when the position changes)\n"
    "  check NAME on|off     CheckB_Zellen, CB_Verbind, CB_showRed, CB_showBlau, CB_showGelb\n"
    "  move X Y              the pointer over the plate, in plate pixels (any 32-bit integers)\n"
    "  plateclick            a left click on the plate at the pointer\n"
    "  idle [N]              N idle calls (1 by default); each runs a tick unless paused\n"
    "  seed N                set the random generator's state (0 .. 4294967295)\n"
    "  dump | dump cells     print the state as one line of JSON\n"
    "  frame PATH            write the plate's picture as PNG\n"
    "\n"
    "Messages of the error box print as \"error: ...\" and the run goes on; a line that\n"
    "cannot be run is reported on standard error and ends the run with status 2.\n";

namespace {

template <class T>
bool ParseInt(const std::string& word, T& value)
{
    const char* first = word.data();
    const char* last = word.data() + word.size();
    if (first != last && *first == '+') ++first;
    if (first == last || *first == '+') return false;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && ptr == last;
}

// Words separated by single spaces; false on an empty word.
bool SplitWords(const std::string& text, std::vector<std::string>& words)
{
    std::size_t start = 0;
    for (;;) {
        const std::size_t space = text.find(' ', start);
        words.push_back(text.substr(start, space == std::string::npos ? std::string::npos : space - start));
        if (words.back().empty()) return false;
        if (space == std::string::npos) return true;
        start = space + 1;
    }
}

std::string Quote(const std::string& s)
{
    return "'" + s + "'";
}

} // namespace

ScriptRunner::ScriptRunner(std::ostream& out, std::ostream& err) : Out_(out), Err_(err)
{
    Window_.OnError = [this](const std::string& message) { Out_ << "error: " << message << '\n'; };
}

int ScriptRunner::Run(std::istream& script)
{
    std::string line;
    std::uint64_t number = 0;
    while (std::getline(script, line)) {
        ++number;
        std::string problem;
        if (!RunLine(line, problem)) {
            Out_.flush();
            Err_ << "line " << number << ": " << problem << '\n';
            return 2;
        }
    }
    Out_.flush();
    return 0;
}

bool ScriptRunner::RunLine(const std::string& rawLine, std::string& problem)
{
    std::string line = rawLine;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t firstNonBlank = line.find_first_not_of(" \t");
    if (firstNonBlank == std::string::npos || line[firstNonBlank] == '#') return true;
    if (firstNonBlank != 0) {
        problem = "blank before the command";
        return false;
    }
    const std::size_t space = line.find(' ');
    const std::string command = line.substr(0, space);
    const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
    const bool hasRest = space != std::string::npos;
    using R = HeadlessWindow::Result;

    if (command == "edit") {
        if (!hasRest || rest.empty()) {
            problem = "edit needs a count box name";
            return false;
        }
        const std::size_t nameEnd = rest.find(' ');
        const std::string name = rest.substr(0, nameEnd);
        const std::string text = nameEnd == std::string::npos ? std::string() : rest.substr(nameEnd + 1);
        if (Window_.SetEdit(name, text) != R::Done) {
            problem = "unknown count box " + Quote(name);
            return false;
        }
        return true;
    }
    if (command == "frame") {
        if (rest.empty()) {
            problem = "frame needs a file path";
            return false;
        }
        const SoftBitmap* picture = Window_.PlatePicture();
        const SoftBitmap black(Window_.Controls().Image("ImagePaint").Width(),
                               Window_.Controls().Image("ImagePaint").Height());
        if (!WritePng(picture != nullptr ? *picture : black, rest)) {
            problem = "cannot write the frame file " + Quote(rest);
            return false;
        }
        return true;
    }

    std::vector<std::string> args;
    if (hasRest && !SplitWords(rest, args)) {
        problem = "words must be separated by single spaces, with none at the end";
        return false;
    }
    auto wantArgs = [&](std::size_t min, std::size_t max, const char* usage) {
        if (args.size() >= min && args.size() <= max) return true;
        problem = std::string(args.size() < min ? "missing argument" : "too many arguments") + ", usage: " + usage;
        return false;
    };

    if (command == "click") {
        if (!wantArgs(1, 1, "click NAME")) return false;
        if (Window_.Click(args[0]) != R::Done) {
            problem = "unknown button " + Quote(args[0]);
            return false;
        }
        return true;
    }
    if (command == "slider") {
        if (!wantArgs(2, 2, "slider NAME POS")) return false;
        std::int64_t pos = 0;
        if (!ParseInt(args[1], pos)) {
            problem = "slider position " + Quote(args[1]) + " is not an integer";
            return false;
        }
        const R result = Window_.SetSlider(args[0], pos);
        if (result == R::NoSuchControl) {
            problem = "unknown slider " + Quote(args[0]);
            return false;
        }
        if (result == R::OutOfRange) {
            const auto& bar = *HeadlessControls::Find(Window_.Controls().ScrollBars, args[0]);
            problem = "position " + args[1] + " outside the range " + std::to_string(bar.Min) + " .. " +
                      std::to_string(bar.Max) + " of " + args[0];
            return false;
        }
        return true;
    }
    if (command == "check") {
        if (!wantArgs(2, 2, "check NAME on|off")) return false;
        if (args[1] != "on" && args[1] != "off") {
            problem = "check takes on or off, not " + Quote(args[1]);
            return false;
        }
        if (Window_.SetCheck(args[0], args[1] == "on") != R::Done) {
            problem = "unknown check box " + Quote(args[0]);
            return false;
        }
        return true;
    }
    if (command == "move") {
        if (!wantArgs(2, 2, "move X Y")) return false;
        std::int32_t x = 0, y = 0;
        if (!ParseInt(args[0], x) || !ParseInt(args[1], y)) {
            problem = "move needs two 32-bit integers";
            return false;
        }
        Window_.MovePointer(x, y);
        return true;
    }
    if (command == "plateclick") {
        if (!wantArgs(0, 0, "plateclick")) return false;
        Window_.ClickPlate();
        return true;
    }
    if (command == "idle") {
        if (!wantArgs(0, 1, "idle [N]")) return false;
        std::uint64_t calls = 1;
        if (!args.empty() && !ParseInt(args[0], calls)) {
            problem = "idle count " + Quote(args[0]) + " is not a non-negative integer";
            return false;
        }
        Window_.Idle(calls);
        return true;
    }
    if (command == "seed") {
        if (!wantArgs(1, 1, "seed N")) return false;
        std::uint32_t seed = 0;
        if (!ParseInt(args[0], seed)) {
            problem = "seed " + Quote(args[0]) + " is not an integer from 0 to 4294967295";
            return false;
        }
        Window_.Plate().Rand.RandSeed = seed;
        return true;
    }
    if (command == "dump") {
        if (!wantArgs(0, 1, "dump [cells]")) return false;
        if (!args.empty() && args[0] != "cells") {
            problem = "dump takes only the word cells, not " + Quote(args[0]);
            return false;
        }
        Out_ << DumpJson(Window_, !args.empty()) << '\n';
        return true;
    }
    problem = "unknown command " + Quote(command);
    return false;
}

} // namespace ui
