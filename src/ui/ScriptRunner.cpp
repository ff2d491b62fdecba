/*
 * Reads a script line by line and turns each command into a call on a window, with results on one
 * stream and the problem that ended the run on another. RunLine looks the first word up in the
 * table from Commands, checks the arguments and calls the handler through a member pointer; Help
 * prints from the same table. A handler that returns false sets a problem text, which Run passes
 * to Stop. Recording failures take another path: the window's AfterTick hook feeds Recordings_,
 * and Run asks it for a failure after each line that ran.
 */
#include "ScriptRunner.h"

#include <array>
#include <charconv>
#include <filesystem>
#include <istream>
#include <ostream>

#include "Dump.h"
#include "Observables.h"
#include "PngFile.h"
#include "Snapshot.h"
#include "SoftBitmap.h"

namespace ui {

namespace {

// The controls a command names, from the layout: for the help.
facsSteer::TControlKind NamedKind(std::string_view command, bool& names)
{
    using K = facsSteer::TControlKind;
    // Stays true when one of the three commands below matches.
    names = true;
    if (command == "edit") return K::Edit;
    if (command == "click") return K::Button;
    if (command == "check") return K::CheckBox;
    // The Label returned next is a filler, so a caller has to look at names before it uses the
    // kind.
    names = false;
    return K::Label;
}

// Accepts the word only when the number fills it and fits T: "12x" leaves ptr short of the end,
// and 4294967296 overflows a 32-bit T. For an unsigned T, from_chars takes no minus sign, so "-1"
// fails too.
template <class T> bool ParseInt(const std::string& word, T& value)
{
    const char* first = word.data();
    const char* last = word.data() + word.size();
    // from_chars does not accept a leading plus, so one is skipped here; "+" alone and "++5" are
    // turned away by the next check.
    if (first != last && *first == '+') ++first;
    if (first == last || *first == '+') return false;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && ptr == last;
}

// Words separated by single spaces; false on an empty word.
bool SplitWords(const std::string& text, std::vector<std::string>& words)
{
    // For "a  b" the first word is "a", the search resumes at index 2, finds the second space
    // there and yields an empty word, so the split fails. An empty text or a space at the end
    // fails the same way.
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

// One row per command, used for both lookup and help. The two numbers are the least and greatest
// word counts; rows with true before them take the raw rest of the line, and the counts are not
// checked for them.
std::span<const ScriptRunner::TCommand> ScriptRunner::Commands()
{
    using S = ScriptRunner;
    // Static storage keeps the returned span valid after the call.
    static constexpr std::array kCommands{
        S::TCommand{"edit", "edit NAME TEXT", "set a count box to the rest of the line:", true, 0, 0, &S::Edit},
        S::TCommand{"click", "click NAME", "click a button:", false, 1, 1, &S::Click},
        S::TCommand{"slider", "slider NAME POS",
                    "move a slider to POS (its change handler runs when the position changes)", false, 2, 2,
                    &S::Slider},
        S::TCommand{"check", "check NAME on|off", "tick or untick a check box:", false, 2, 2, &S::Check},
        S::TCommand{"move", "move X Y", "the pointer over the plate, in plate pixels (any 32-bit integers)", false, 2,
                    2, &S::Move},
        S::TCommand{"plateclick", "plateclick", "a left click on the plate at the pointer", false, 0, 0,
                    &S::PlateClick},
        S::TCommand{"idle", "idle [N]", "N idle calls (1 by default); each runs a tick unless paused", false, 0, 1,
                    &S::Idle},
        S::TCommand{"seed", "seed N", "set the random generator's state (0 .. 4294967295)", false, 1, 1, &S::Seed},
        S::TCommand{"dump", "dump | dump cells", "print the state as one line of JSON", false, 0, 1, &S::Dump},
        S::TCommand{"frame", "frame PATH", "write the plate's picture as PNG", true, 0, 0, &S::Frame},
        S::TCommand{"step", "step [N]", "N ticks (1 by default), paused or not", false, 0, 1, &S::Step},
        S::TCommand{"stats", "stats", "print the observables as one line of JSON", false, 0, 0, &S::Stats},
        S::TCommand{"record", "record stats|frames|video EVERY PATH",
                    "after every tick whose number is a multiple of EVERY, a CSV row of the observables to the file "
                    "PATH, the plate's picture as PATH/frame-NNNNNNNN.png, or a frame of the H.264 video PATH "
                    "(through ffmpeg); record stop ends every recording",
                    true, 0, 0, &S::Record},
        S::TCommand{"save", "save PATH", "write a snapshot of the whole world to PATH", true, 0, 0, &S::Save},
        S::TCommand{"load", "load PATH",
                    "replace the whole world by the snapshot at PATH (a relative PATH from the script's folder)", true,
                    0, 0, &S::Load},
        S::TCommand{"reset", "reset", "end every recording; the world as at a fresh start of the program", false, 0, 0,
                    &S::Reset},
    };
    return kCommands;
}

std::string ScriptRunner::Help()
{
    std::string help = "usage: moveplate-headless [SCRIPT]   (SCRIPT absent or \"-\": standard input)\n"
                       "       moveplate-headless --help | --version\n"
                       "\n"
                       "One command a line; blank lines and lines starting with # are ignored.\n";
    for (const TCommand& c : Commands()) {
        std::string line(2, ' ');
        line += c.Usage;
        // Summaries start at column 24 where the usage leaves room: "click NAME" takes 12
        // characters with its indent and is padded to 24. The record usage takes 38 and gets a
        // single space, making 39.
        line.resize(std::max<std::size_t>(line.size() + 1, 24), ' ');
        line += c.Summary;
        bool names = false;
        const facsSteer::TControlKind kind = NamedKind(c.Name, names);
        for (const auto& spec : facsSteer::Layout())
            if (names && spec.Kind == kind) (line += ' ') += spec.Name;
        (help += line) += '\n';
    }
    help += "\n"
            "Messages of the error box print as \"error: ...\" and the run goes on; a line that\n"
            "cannot be run is reported on standard error and ends the run with status 2.\n";
    return help;
}

// The runner makes and owns its window here; the other constructor works on one that the caller
// keeps.
ScriptRunner::ScriptRunner(std::ostream& out, std::ostream& err)
    : Out_(out), Err_(err), Own_(std::make_unique<HeadlessWindow>()), Window_(*Own_)
{
    // Both hooks capture this, so the runner must stay at the same address for as long as the
    // window can call them.
    Window_.OnError = [this](const std::string& message) { Out_ << "error: " << message << '\n'; };
    Window_.AfterTick = [this] { return Recordings_.AfterTick(Window_); };
}

ScriptRunner::ScriptRunner(std::ostream& out, std::ostream& err, TScriptWindow& window)
    : Out_(out), Err_(err), Window_(window)
{
    Window_.OnError = [this](const std::string& message) { Out_ << "error: " << message << '\n'; };
    Window_.AfterTick = [this] { return Recordings_.AfterTick(Window_); };
}

ScriptRunner::~ScriptRunner()
{
    if (!Own_) Window_.AfterTick = nullptr;
}

// Ends the recordings before reporting, so their files are completed even when the run fails. Out_
// is flushed ahead of the message, which keeps the output in order when both streams go to one
// place.
int ScriptRunner::Stop(std::uint64_t line, const std::string& problem)
{
    Recordings_.StopAll();
    Recordings_.TakeFailure(); // the first problem is the one to tell
    Out_.flush();
    Err_ << "line " << line << ": " << problem << '\n';
    return 2;
}

int ScriptRunner::Run(std::istream& script)
{
    std::string line;
    std::uint64_t number = 0;
    while (std::getline(script, line)) {
        // A requested stop is noticed once the next line has been read; that line is not run, and
        // the run ends as at the end of the script, with status 0 if the recordings finish.
        if (StopRequested && StopRequested()) break;
        // Blank lines and comments count too, so the number matches the line in the script.
        ++number;
        std::string problem;
        if (!RunLine(line, problem)) return Stop(number, problem);
        // A command can succeed while a recording fails during its ticks, so this is asked after
        // each line.
        problem = Recordings_.TakeFailure();
        if (!problem.empty()) return Stop(number, problem);
    }
    // The end of the script ends every recording; a file that cannot be completed names the
    // last line.
    Recordings_.StopAll();
    const std::string problem = Recordings_.TakeFailure();
    if (!problem.empty()) return Stop(number, problem);
    Out_.flush();
    return 0;
}

bool ScriptRunner::RunLine(const std::string& rawLine, std::string& problem)
{
    std::string line = rawLine;
    // getline leaves the carriage return of a script with CRLF line ends, which would otherwise
    // become part of the last argument.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t firstNonBlank = line.find_first_not_of(" \t");
    if (firstNonBlank == std::string::npos || line[firstNonBlank] == '#') return true;
    if (firstNonBlank != 0) {
        problem = "blank before the command";
        return false;
    }
    const std::size_t space = line.find(' ');
    // Without a space the whole line is the name, since substr accepts npos as its length.
    const std::string name = line.substr(0, space);
    const TCommand* command = nullptr;
    for (const TCommand& c : Commands())
        if (c.Name == name) command = &c;
    if (command == nullptr) {
        problem = "unknown command " + Quote(name);
        return false;
    }
    TArguments args;
    if (space != std::string::npos) args.Rest = line.substr(space + 1);
    if (!command->TakesRest) {
        // The space test tells "step" from "step ": the first has no words and takes its default,
        // the second has an empty word and is refused.
        if (space != std::string::npos && !SplitWords(args.Rest, args.Words)) {
            problem = "words must be separated by single spaces, with none at the end";
            return false;
        }
        if (args.Words.size() < command->MinWords || args.Words.size() > command->MaxWords) {
            problem = std::string(args.Words.size() < command->MinWords ? "missing argument" : "too many arguments") +
                      ", usage: " + std::string(command->Usage);
            return false;
        }
    }
    // The handlers rely on the checks above: where MinWords is 2, Words[0] and Words[1] exist.
    // Those that take Rest must check it for emptiness themselves.
    return (this->*command->Action)(args, problem);
}

bool ScriptRunner::Edit(const TArguments& args, std::string& problem)
{
    if (args.Rest.empty()) {
        problem = "edit needs a count box name";
        return false;
    }
    const std::size_t nameEnd = args.Rest.find(' ');
    const std::string name = args.Rest.substr(0, nameEnd);
    // The text keeps its inner spaces: "edit NAME 1 2" sets "1 2". With the name alone the box is
    // set to an empty text.
    const std::string text = nameEnd == std::string::npos ? std::string() : args.Rest.substr(nameEnd + 1);
    if (Window_.SetEdit(name, text) != TScriptWindow::Result::Done) {
        problem = "unknown count box " + Quote(name);
        return false;
    }
    return true;
}

bool ScriptRunner::Click(const TArguments& args, std::string& problem)
{
    if (Window_.Click(args.Words[0]) != TScriptWindow::Result::Done) {
        problem = "unknown button " + Quote(args.Words[0]);
        return false;
    }
    return true;
}

bool ScriptRunner::Slider(const TArguments& args, std::string& problem)
{
    const std::string& name = args.Words[0];
    // 64 bits wide so that a large number such as 3000000000 still parses and can be answered with
    // the range message.
    std::int64_t pos = 0;
    if (!ParseInt(args.Words[1], pos)) {
        problem = "slider position " + Quote(args.Words[1]) + " is not an integer";
        return false;
    }
    const TScriptWindow::Result result = Window_.SetSlider(name, pos);
    if (result == TScriptWindow::Result::NoSuchControl) {
        problem = "unknown slider " + Quote(name);
        return false;
    }
    if (result == TScriptWindow::Result::OutOfRange) {
        // SetSlider has just told this name apart from an unknown one, which is what permits using
        // the result of FindControl without a null check.
        const auto& bar = *facsSteer::FindControl(name);
        problem = "position " + args.Words[1] + " outside the range " + std::to_string(bar.Min) + " .. " +
                  std::to_string(bar.Max) + " of " + name;
        return false;
    }
    return true;
}

bool ScriptRunner::Check(const TArguments& args, std::string& problem)
{
    const std::string& state = args.Words[1];
    // Tested before the window is touched, so that a word such as "On" is refused instead of
    // counting as off.
    if (state != "on" && state != "off") {
        problem = "check takes on or off, not " + Quote(state);
        return false;
    }
    if (Window_.SetCheck(args.Words[0], state == "on") != TScriptWindow::Result::Done) {
        problem = "unknown check box " + Quote(args.Words[0]);
        return false;
    }
    return true;
}

bool ScriptRunner::Move(const TArguments& args, std::string& problem)
{
    std::int32_t x = 0, y = 0;
    // Both numbers are parsed before the pointer moves, so a bad Y does not leave it half moved.
    if (!ParseInt(args.Words[0], x) || !ParseInt(args.Words[1], y)) {
        problem = "move needs two 32-bit integers";
        return false;
    }
    Window_.MovePointer(x, y);
    return true;
}

bool ScriptRunner::PlateClick(const TArguments&, std::string&)
{
    Window_.ClickPlate();
    return true;
}

bool ScriptRunner::Idle(const TArguments& args, std::string& problem)
{
    // The default when no count is given; an explicit 0 is valid and passed on as it is.
    std::uint64_t calls = 1;
    if (!args.Words.empty() && !ParseInt(args.Words[0], calls)) {
        problem = "idle count " + Quote(args.Words[0]) + " is not a non-negative integer";
        return false;
    }
    Window_.Idle(calls);
    return true;
}

bool ScriptRunner::Seed(const TArguments& args, std::string& problem)
{
    std::uint32_t seed = 0;
    if (!ParseInt(args.Words[0], seed)) {
        problem = "seed " + Quote(args.Words[0]) + " is not an integer from 0 to 4294967295";
        return false;
    }
    // Written straight into the world's generator, so it replaces the state the ticks so far have
    // left.
    Window_.World().Rand.RandSeed = seed;
    return true;
}

bool ScriptRunner::Dump(const TArguments& args, std::string& problem)
{
    if (!args.Words.empty() && args.Words[0] != "cells") {
        problem = "dump takes only the word cells, not " + Quote(args.Words[0]);
        return false;
    }
    // The table allows one word at most and the check above admits just "cells", so having a word
    // means the cells are wanted.
    WriteDump(Out_, Window_, !args.Words.empty());
    Out_ << '\n';
    return true;
}

bool ScriptRunner::Frame(const TArguments& args, std::string& problem)
{
    if (args.Rest.empty()) {
        problem = "frame needs a file path";
        return false;
    }
    if (!WritePng(Window_.PlateShown(), args.Rest)) {
        problem = "cannot write the frame file " + Quote(args.Rest);
        return false;
    }
    return true;
}

// Recordings end before the world is replaced, so no row or frame of the new world lands in them.
// The window is reset even if one could not be completed, and the line then fails with that
// problem.
bool ScriptRunner::Reset(const TArguments&, std::string& problem)
{
    Recordings_.StopAll();
    problem = Recordings_.TakeFailure();
    Window_.Reset();
    return problem.empty();
}

bool ScriptRunner::Save(const TArguments& args, std::string& problem)
{
    if (args.Rest.empty()) {
        problem = "save needs a file path";
        return false;
    }
    return SaveSnapshot(Window_, args.Rest, problem);
}

bool ScriptRunner::Load(const TArguments& args, std::string& problem)
{
    if (args.Rest.empty()) {
        problem = "load needs a file path";
        return false;
    }
    std::filesystem::path path(args.Rest);
    // An absolute path, or a script without a folder, leaves the path unchanged. With the folder
    // "runs", "load a/b" reads runs/a/b, whereas save uses its path as given.
    if (path.is_relative() && !ScriptFolder_.empty()) path = std::filesystem::path(ScriptFolder_) / path;
    if (!LoadSnapshot(Window_, path.string(), problem)) return false;
    // Told to the window after a successful load, once the new world is in place.
    Window_.Loaded();
    return true;
}

bool ScriptRunner::Step(const TArguments& args, std::string& problem)
{
    std::uint64_t count = 1;
    if (!args.Words.empty() && !ParseInt(args.Words[0], count)) {
        problem = "step count " + Quote(args.Words[0]) + " is not a non-negative integer";
        return false;
    }
    Window_.Step(count);
    return true;
}

bool ScriptRunner::Stats(const TArguments&, std::string&)
{
    // Measures the world as it stands, independently of running recordings and their periods.
    Out_ << ObservablesJson(Observe(Window_.World(), Window_.Ticks())) << '\n';
    return true;
}

bool ScriptRunner::Record(const TArguments& args, std::string& problem)
{
    const std::string usage = "usage: record stats|frames|video EVERY PATH, or record stop";
    // Has to match the whole rest of the line, and comes first because stop has neither period nor
    // path.
    if (args.Rest == "stop") {
        Recordings_.StopAll();
        problem = Recordings_.TakeFailure();
        return problem.empty();
    }
    const std::size_t kindEnd = args.Rest.find(' ');
    const std::string kind = args.Rest.substr(0, kindEnd);
    if (kind != "stats" && kind != "frames" && kind != "video") {
        problem = "record takes stats, frames, video or stop, not " + Quote(kind) + "; " + usage;
        return false;
    }
    // "stats 10 my run.csv" gives kindEnd 5 and everyEnd 8, hence the period "10" and the path "my
    // run.csv", spaces included. When kindEnd is npos the search is skipped, since npos + 1 would
    // wrap to 0 and start over at the beginning.
    const std::size_t everyEnd = kindEnd == std::string::npos ? kindEnd : args.Rest.find(' ', kindEnd + 1);
    if (kindEnd == std::string::npos || everyEnd == std::string::npos || everyEnd + 1 >= args.Rest.size()) {
        problem = "missing argument, " + usage;
        return false;
    }
    const std::string everyText = args.Rest.substr(kindEnd + 1, everyEnd - kindEnd - 1);
    std::uint64_t every = 0;
    // Zero is refused because AfterTick takes the tick number modulo the period. Two spaces after
    // the kind give an empty period, which ParseInt rejects.
    if (!ParseInt(everyText, every) || every == 0) {
        problem = "the period " + Quote(everyText) + " is not a whole number of ticks from 1";
        return false;
    }
    const std::string path = args.Rest.substr(everyEnd + 1);
    if (kind == "stats") return Recordings_.StartStats(every, path, problem);
    if (kind == "frames") return Recordings_.StartFrames(every, path, problem);
    // The encoder gets the plate's size once, at the start of the video.
    const auto& plate = Window_.World().ImagePaint;
    return Recordings_.StartVideo(every, path, plate.Width(), plate.Height(), problem);
}

} // namespace ui
