/*
 * Runs a script line by line on a window, either the runner's own or one lent to it. Run hands
 * each line to RunScriptLine, which calls RunLine and then adds any failure of the recordings.
 * RunLine looks the command up in one table, splits the arguments as its entry says and calls its
 * method. Ticks come back through AfterTick, which feeds the recordings and samples and notices an
 * interrupt. Check calls RunLine with Checking_ set, so that the methods test their arguments and
 * leave the world alone.
 */
#include "ScriptRunner.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <istream>
#include <ostream>

#include "headless/SoftBitmap.h"
#include "keep/PngFile.h"
#include "keep/Snapshot.h"
#include "keep/WholeFile.h"
#include "observe/Clusters.h"
#include "observe/Dump.h"
#include "observe/Observables.h"
#include "rtl/DoubleText.h"

namespace ui {

namespace {

// The controls a command names, from the layout: for the help.
facsSteer::TControlKind NamedKind(std::string_view command, bool& names)
{
    using K = facsSteer::TControlKind;
    // `names` tells whether the returned kind means anything: for other commands the Label is only
    // a filler. Slider is among those, so its help line lists no names; the settings part of the
    // help shows the sliders with their ranges.
    names = true;
    if (command == "edit") return K::Edit;
    if (command == "click") return K::Button;
    if (command == "check") return K::CheckBox;
    names = false;
    return K::Label;
}

// A whole number as the dump writes one: digits, a minus sign before them where the value may
// be negative; no plus sign, blank or other base, for every number of the script alike.
template <class T> bool ParseInt(const std::string& word, T& value)
{
    // from_chars takes neither a plus sign nor leading blanks, and a minus sign only for signed
    // types. The type of `value` sets the range: 4294967296 fails for a 32-bit unsigned number.
    // Comparing ptr with last refuses a number with something after it, such as "12x".
    const char* first = word.data();
    const char* last = word.data() + word.size();
    if (first == last) return false;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && ptr == last;
}

// Words separated by single spaces; false on an empty word.
bool SplitWords(const std::string& text, std::vector<std::string>& words)
{
    // Two spaces in a row, a space at either end and an empty text all give an empty word and so
    // fail: "a " gives "a" and then "". The words read up to there stay in `words`.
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

std::span<const ScriptRunner::TCommand> ScriptRunner::Commands()
{
    using S = ScriptRunner;
    // Each entry holds the name, usage, summary, whether the method takes the rest of the line
    // unsplit, the fewest and most words, and the method. Where the rest is taken unsplit the two
    // counts are not looked at, and the method must check its arguments itself. Where they are,
    // the method may index Words up to the fewest without a test. The fewest for until is 4, as in
    // "NAME steady max N". A summary that ends in a colon gets the control names appended by Help.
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
        S::TCommand{"settings", "settings", "print every slider, check box and count box as one line of JSON", false, 0,
                    0, &S::Settings},
        S::TCommand{"clusters", "clusters", "print every cluster (size, reds, blues, yellows) as one line of JSON",
                    false, 0, 0, &S::ClustersCommand},
        S::TCommand{"until", "until COND [and COND ...] [for K] max N",
                    "ticks until every COND holds on K measured ticks in a row, at most N; COND: NAME OP VALUE "
                    "(OP: == != < <= > >=) or NAME steady (the same value as on the tick before); prints "
                    "{\"until\":true|false,\"Ticks\":T,\"HeldFrom\":H|null}, H the first tick of the hold",
                    false, 4, 1000, &S::Until},
        S::TCommand{"record", "record KIND EVERY PATH",
                    "after every tick whose number is a multiple of EVERY, what KIND records (below); record stop "
                    "ends every recording",
                    true, 0, 0, &S::Record},
        S::TCommand{"export", "export agents PATH",
                    "write a CSV of every agent: Index,Kind,X,Y,VX,VY,BondState,Pairs,Links,Cluster", true, 0, 0,
                    &S::Export},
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
                       "       moveplate-headless --check SCRIPT   (reads the script without running it)\n"
                       "       moveplate-headless --help | --version\n"
                       "\n"
                       "One command a line; blank lines and lines starting with # are ignored.\n";
    for (const TCommand& c : Commands()) {
        std::string line(2, ' ');
        line += c.Usage;
        // Summaries start at column 24; a usage too long for that gets a single blank after it
        // instead. "  click NAME" has 12 characters and is padded with 12 more.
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
            "cannot be run is reported on standard error and ends the run with status 2.\n"
            "\n"
            "Recordings (record KIND EVERY PATH):\n";
    for (const TRecordings::TKind& kind : TRecordings::Kinds()) {
        std::string line = "  " + std::string(kind.Name);
        line.resize(std::max<std::size_t>(line.size() + 1, 12), ' ');
        ((help += line) += kind.Writes) += '\n';
    }
    help += "\n"
            "Observables (stats, record stats, until):";
    for (const char* name : ObservableNames()) (help += ' ') += name;
    return help + "\n\nSettings (slider, check, edit):\n" + SettingsHelp();
}

std::string ScriptRunner::SettingsHelp()
{
    using K = facsSteer::TControlKind;
    std::string text;
    // One line per setting in three columns: the name, its kind with range and start value (from
    // 22), and the caption a person sees (from 58). An entry too long for its column pushes the
    // next one on by a blank, so nothing is cut off.
    for (const facsSteer::TControlSpec* setting : facsSteer::SettingSpecs()) {
        const facsSteer::TControlSpec& spec = *setting;
        std::string line = "  " + std::string(spec.Name);
        line.resize(std::max<std::size_t>(line.size() + 1, 22), ' ');
        if (spec.Kind == K::ScrollBar)
            line += "slider     " + std::to_string(spec.Min) + " .. " + std::to_string(spec.Max) + ", starts at " +
                    std::to_string(spec.Position);
        else if (spec.Kind == K::CheckBox)
            line += std::string("check box  starts ") + (spec.Checked ? "on" : "off");
        else
            line += "count box  starts \"" + std::string(spec.Caption) + "\"";
        line.resize(std::max<std::size_t>(line.size() + 1, 58), ' ');
        std::string caption(facsSteer::PersonCaption(spec));
        // A count box's Caption is its starting text, already shown in the second column, so the
        // label from PersonCaption is introduced as what the count is for.
        if (spec.Kind == K::Edit) {
            (text += line) += "count for \"" + caption + "\"\n";
            continue;
        }
        (text += line) += "\"" + caption + "\"\n";
    }
    return text;
}

// Window_ refers to the object Own_ holds, so Own_ has to be initialized before it. Keep that
// order in the class too, since members are initialized in the order of their declaration.
ScriptRunner::ScriptRunner(std::ostream& out, std::ostream& err)
    : Out_(out), Err_(err), Own_(std::make_unique<HeadlessWindow>()), Window_(*Own_)
{
    // A message of the error box is no failure of the line: it is printed among the output, kept
    // in ErrorBoxes_, and the script goes on.
    Window_.OnError = [this](const std::string& message) {
        Out_ << "error: " << message << '\n';
        ErrorBoxes_.push_back(message);
    };
    Following_ = Window_.Ticking().Follow([this] { return AfterTick(); });
}

// The window is borrowed here and must outlive the runner, whose destructor still uses it. Own_
// stays null, which is how the destructor tells the two cases apart.
ScriptRunner::ScriptRunner(std::ostream& out, std::ostream& err, TScriptWindow& window)
    : Out_(out), Err_(err), Window_(window)
{
    Window_.OnError = [this](const std::string& message) {
        Out_ << "error: " << message << '\n';
        ErrorBoxes_.push_back(message);
    };
    Following_ = Window_.Ticking().Follow([this] { return AfterTick(); });
}

// Runs after each tick of the window, also within a long idle or step. The result is false when a
// recording failed or an interrupt came.
bool ScriptRunner::AfterTick()
{
    bool ok = Recordings_.AfterTick(Window_);
    // The interrupt is only noted here; RunLine turns the flag into the problem "interrupted" once
    // the command has returned.
    if (Interrupted && Interrupted()) {
        WasInterrupted_ = true;
        ok = false;
    }
    if (SampleEvery_ == 0) return ok;
    facsSteer::TWorld& world = Window_.KeptWorld();
    const std::uint64_t tick = Window_.Ticks();
    // A sample is taken even where `ok` is already false, since this tick has run.
    if (tick % SampleEvery_ == 0) Sample_(Observer_.Observe(world, tick));
    // The scan of the next sampled tick counts the bonds, as a recording's does.
    const std::uint64_t due = (tick / SampleEvery_ + 1) * SampleEvery_;
    // With a period of 10, both tick 20 and tick 23 give 30 as the next one due. CensusTick is
    // only ever brought forward here, so an earlier tick that someone else asked for is kept; 0
    // counts as none asked for.
    if (world.CensusTick == 0 || due < world.CensusTick) world.CensusTick = due;
    return ok;
}

void ScriptRunner::SampleEvery(std::uint64_t every, std::function<void(const TObservables&)> sample)
{
    // A period of 0 turns sampling off, as AfterTick then returns before it calls Sample_. With
    // any other period, `sample` must be callable.
    SampleEvery_ = every;
    Sample_ = std::move(sample);
    Window_.World().CensusTick = every;
}

ScriptRunner::~ScriptRunner()
{
    // A lent window lives on after the runner and would call AfterTick on a destroyed object. The
    // runner's own window goes with it, so there is nothing to undo.
    if (!Own_) Window_.Ticking().Unfollow(Following_);
}

int ScriptRunner::Stop(std::uint64_t line, const std::string& problem)
{
    // The output is flushed first, so that where both streams go to one place the results stand
    // before the problem that ended the run.
    Out_.flush();
    Err_ << "line " << line << ": " << problem << '\n';
    return 2;
}

int ScriptRunner::Run(std::istream& script)
{
    std::string line;
    std::uint64_t number = 0;
    while (std::getline(script, line)) {
        // Asked between lines only, so a command that has begun is not cut short by it. Stopping
        // this way is no error: the recordings are completed below and the status is 0.
        if (StopRequested && StopRequested()) break;
        // Blank lines and comments count too, so the number matches the one an editor shows.
        ++number;
        std::string problem;
        if (!RunScriptLine(line, problem)) return Stop(number, problem);
    }
    // A file that cannot be completed names the last line.
    const std::string problem = EndRecordings();
    // Closing the recordings can fail after the last command succeeded, so a script whose lines
    // all ran may still end with status 2.
    if (!problem.empty()) return Stop(number, problem);
    Out_.flush();
    return 0;
}

bool ScriptRunner::RunScriptLine(const std::string& line, std::string& problem)
{
    bool ok = RunLine(line, problem);
    // A recording may fail during a tick while the command that ran the tick succeeds. Its failure
    // is fetched here, so that it is reported against that line and not a later one.
    if (ok) {
        problem = Recordings_.TakeFailure();
        ok = problem.empty();
    }
    if (!ok) {
        // A failed line ends every recording. The order matters: closing the files may raise a
        // further failure, which is then dropped so that it does not turn up at a later line.
        Recordings_.StopAll();
        Recordings_.TakeFailure(); // the first problem is the one to tell
    }
    return ok;
}

std::string ScriptRunner::EndRecordings()
{
    Recordings_.StopAll();
    return Recordings_.TakeFailure();
}

int ScriptRunner::Check(std::istream& script)
{
    // While this is set, the commands return before they touch the window, the recordings or a
    // file. That is why RunLine is enough here and RunScriptLine with its care for recordings is
    // not needed.
    Checking_ = true;
    std::string line;
    std::uint64_t number = 0;
    int status = 0;
    while (std::getline(script, line)) {
        ++number;
        std::string problem;
        // Unlike Run, this goes on after a bad line, so one pass reports all of them; a single one
        // is enough for status 2.
        if (RunLine(line, problem)) continue;
        Err_ << "line " << number << ": " << problem << '\n';
        status = 2;
    }
    Checking_ = false;
    return status;
}

bool ScriptRunner::Known(facsSteer::TControlKind kind, const std::string& name) const
{
    // The kind must match as well as the name: a button's name given to the slider command counts
    // as unknown.
    const facsSteer::TControlSpec* spec = facsSteer::FindControl(name);
    return spec != nullptr && spec->Kind == kind;
}

bool ScriptRunner::RunLine(const std::string& rawLine, std::string& problem)
{
    std::string line = rawLine;
    // getline leaves the carriage return of a file with Windows line ends; without this it would
    // become part of the last word or path.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t firstNonBlank = line.find_first_not_of(" \t");
    // A comment may be indented; a command may not, which the next test refuses.
    if (firstNonBlank == std::string::npos || line[firstNonBlank] == '#') return true;
    if (firstNonBlank != 0) {
        problem = "blank before the command";
        return false;
    }
    const std::size_t space = line.find(' ');
    // Without a space, `space` is npos and substr takes the whole line as the name.
    const std::string name = line.substr(0, space);
    const TCommand* command = nullptr;
    for (const TCommand& c : Commands())
        if (c.Name == name) command = &c;
    if (command == nullptr) {
        problem = "unknown command " + Quote(name);
        return false;
    }
    TArguments args;
    // Only the one space after the name is dropped. Further spaces stay in Rest, so that paths and
    // texts may contain them or begin with them.
    if (space != std::string::npos) args.Rest = line.substr(space + 1);
    if (!command->TakesRest) {
        // "step" has no space and gives zero words, which its entry allows. "step " has an empty
        // Rest, which SplitWords refuses.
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
    // Cleared before the command, so that an interrupt noted outside of one, when the window
    // ticked by itself, does not fail this line.
    WasInterrupted_ = false;
    const bool ok = (this->*command->Action)(args, problem);
    // An interrupt takes precedence over what the command returned, even over success: the ticks
    // asked for may not all have run.
    if (WasInterrupted_) {
        WasInterrupted_ = false;
        problem = "interrupted";
        return false;
    }
    return ok;
}

bool ScriptRunner::Edit(const TArguments& args, std::string& problem)
{
    if (args.Rest.empty()) {
        problem = "edit needs a count box name";
        return false;
    }
    const std::size_t nameEnd = args.Rest.find(' ');
    const std::string name = args.Rest.substr(0, nameEnd);
    // The text is all that follows the single space after the name, blanks included. "edit NAME"
    // without a text is allowed and sets an empty one.
    const std::string text = nameEnd == std::string::npos ? std::string() : args.Rest.substr(nameEnd + 1);
    // A check has only the layout to go by; a run lets the window decide. Click and Check choose
    // in the same way, so both report an unknown name with the same words.
    if (Checking_ ? !Known(facsSteer::TControlKind::Edit, name)
                  : Window_.SetEdit(name, text) != TScriptWindow::Result::Done) {
        problem = "unknown count box " + Quote(name);
        return false;
    }
    return true;
}

bool ScriptRunner::Click(const TArguments& args, std::string& problem)
{
    if (Checking_ ? !Known(facsSteer::TControlKind::Button, args.Words[0])
                  : Window_.Click(args.Words[0]) != TScriptWindow::Result::Done) {
        problem = "unknown button " + Quote(args.Words[0]);
        return false;
    }
    return true;
}

bool ScriptRunner::Slider(const TArguments& args, std::string& problem)
{
    const std::string& name = args.Words[0];
    std::int64_t pos = 0;
    if (!ParseInt(args.Words[1], pos)) {
        problem = "slider position " + Quote(args.Words[1]) + " is not an integer";
        return false;
    }
    TScriptWindow::Result result = TScriptWindow::Result::Done;
    // A check repeats the window's two tests from the layout: first the name, then the range with
    // both ends allowed. Either way the outcome is a Result, so that the messages below are
    // written once.
    if (!Checking_)
        result = Window_.SetSlider(name, pos);
    else if (!Known(facsSteer::TControlKind::ScrollBar, name))
        result = TScriptWindow::Result::NoSuchControl;
    else if (const auto& bar = *facsSteer::FindControl(name); pos < bar.Min || pos > bar.Max)
        result = TScriptWindow::Result::OutOfRange;
    if (result == TScriptWindow::Result::NoSuchControl) {
        problem = "unknown slider " + Quote(name);
        return false;
    }
    if (result == TScriptWindow::Result::OutOfRange) {
        // FindControl may be dereferenced here because an unknown name has already returned above;
        // this test must stay after that one.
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
    if (state != "on" && state != "off") {
        problem = "check takes on or off, not " + Quote(state);
        return false;
    }
    if (Checking_ ? !Known(facsSteer::TControlKind::CheckBox, args.Words[0])
                  : Window_.SetCheck(args.Words[0], state == "on") != TScriptWindow::Result::Done) {
        problem = "unknown check box " + Quote(args.Words[0]);
        return false;
    }
    return true;
}

bool ScriptRunner::Move(const TArguments& args, std::string& problem)
{
    // The type sets the range: a number beyond 32 bits is refused, while negative ones and points
    // outside the plate are passed on to the window.
    std::int32_t x = 0, y = 0;
    if (!ParseInt(args.Words[0], x) || !ParseInt(args.Words[1], y)) {
        problem = "move needs two 32-bit integers";
        return false;
    }
    if (!Checking_) Window_.MovePointer(x, y);
    return true;
}

bool ScriptRunner::PlateClick(const TArguments&, std::string&)
{
    if (!Checking_) Window_.ClickPlate();
    return true;
}

bool ScriptRunner::Idle(const TArguments& args, std::string& problem)
{
    // Being unsigned, the count refuses "-1" in ParseInt; 0 is accepted.
    std::uint64_t calls = 1;
    if (!args.Words.empty() && !ParseInt(args.Words[0], calls)) {
        problem = "idle count " + Quote(args.Words[0]) + " is not a non-negative integer";
        return false;
    }
    if (!Checking_) Window_.Idle(calls);
    return true;
}

bool ScriptRunner::Seed(const TArguments& args, std::string& problem)
{
    // ParseInt into 32 unsigned bits does the whole range check, so the number goes into the
    // generator's state unchanged.
    std::uint32_t seed = 0;
    if (!ParseInt(args.Words[0], seed)) {
        problem = "seed " + Quote(args.Words[0]) + " is not an integer from 0 to 4294967295";
        return false;
    }
    if (!Checking_) Window_.World().Rand.RandSeed = seed;
    return true;
}

bool ScriptRunner::Dump(const TArguments& args, std::string& problem)
{
    if (!args.Words.empty() && args.Words[0] != "cells") {
        problem = "dump takes only the word cells, not " + Quote(args.Words[0]);
        return false;
    }
    if (Checking_) return true;
    // The word, if there is one, can only be "cells" by now, so its presence alone asks for the
    // cells.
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
    std::string reason;
    if (!Checking_ && !WritePng(Window_.PlateShown(), args.Rest, false, reason)) {
        problem = "cannot write the frame file " + Quote(args.Rest) + ": " + reason;
        return false;
    }
    return true;
}

bool ScriptRunner::Reset(const TArguments&, std::string& problem)
{
    if (Checking_) return true;
    // The recordings are closed while the world they recorded is still there. If that fails, the
    // world is reset all the same and the failure is told afterwards.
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
    return Checking_ || SaveSnapshot(Window_, args.Rest, problem);
}

bool ScriptRunner::Load(const TArguments& args, std::string& problem)
{
    if (args.Rest.empty()) {
        problem = "load needs a file path";
        return false;
    }
    if (Checking_) return true;
    std::filesystem::path path(args.Rest);
    // A recorded script names its snapshots without a folder, so they are looked for beside the
    // script and not in the working directory. Where no script folder is set, a relative path is
    // left as it is.
    if (path.is_relative() && !ScriptFolder_.empty()) path = std::filesystem::path(ScriptFolder_) / path;
    if (!LoadSnapshot(Window_, path.string(), problem)) return false;
    // The window is told only after a load that succeeded.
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
    if (!Checking_) Window_.Step(count);
    return true;
}

bool ScriptRunner::Stats(const TArguments&, std::string&)
{
    if (Checking_) return true;
    // The line carries the window's current tick number; no tick is run for it.
    Out_ << ObservablesJson(Observe(Window_.KeptWorld(), Window_.Ticks())) << '\n';
    return true;
}

bool ScriptRunner::Record(const TArguments& args, std::string& problem)
{
    std::string names, alternatives;
    // The names come from the table of kinds, joined once with bars for the usage and once with
    // commas for the message, so a new kind shows up in both.
    for (const TRecordings::TKind& k : TRecordings::Kinds()) {
        ((names += names.empty() ? "" : "|") += k.Name);
        ((alternatives += alternatives.empty() ? "" : ", ") += k.Name);
    }
    const std::string usage = "usage: record " + names + " EVERY PATH, or record stop";
    // Only the bare word ends the recordings: "stop" followed by anything else is looked up as a
    // kind below.
    if (args.Rest == "stop") {
        if (Checking_) return true;
        Recordings_.StopAll();
        problem = Recordings_.TakeFailure();
        return problem.empty();
    }
    const std::size_t kindEnd = args.Rest.find(' ');
    const std::string kind = args.Rest.substr(0, kindEnd);
    const auto kinds = TRecordings::Kinds();
    const auto recording =
        std::find_if(kinds.begin(), kinds.end(), [&](const TRecordings::TKind& k) { return k.Name == kind; });
    if (recording == kinds.end()) {
        problem = "record takes " + alternatives + " or stop, not " + Quote(kind) + "; " + usage;
        return false;
    }
    // The line is cut at its first two spaces only, so that the path may contain more. For "stats
    // 10 out.csv", kindEnd is 5 and everyEnd is 8; the period is the two characters from 6, and
    // the path starts at 9.
    const std::size_t everyEnd = kindEnd == std::string::npos ? kindEnd : args.Rest.find(' ', kindEnd + 1);
    // The last test refuses an empty path, where the second space ends the line. The npos tests
    // must come before it, as adding 1 to npos gives 0.
    if (kindEnd == std::string::npos || everyEnd == std::string::npos || everyEnd + 1 >= args.Rest.size()) {
        problem = "missing argument, " + usage;
        return false;
    }
    const std::string everyText = args.Rest.substr(kindEnd + 1, everyEnd - kindEnd - 1);
    std::uint64_t every = 0;
    // Zero is refused because no tick number is a multiple of it.
    if (!ParseInt(everyText, every) || every == 0) {
        problem = "the period " + Quote(everyText) + " is not a whole number of ticks from 1";
        return false;
    }
    const std::string path = args.Rest.substr(everyEnd + 1);
    // A check stops short of opening the path, so whether it can be written shows only in a run.
    if (Checking_) return true;
    return recording->Start(Recordings_, every, path, Window_, problem);
}

bool ScriptRunner::Settings(const TArguments&, std::string&)
{
    if (Checking_) return true;
    using K = facsSteer::TControlKind;
    const facsSteer::TSettings& settings = Window_.World().Settings;
    std::string json = "{";
    for (const facsSteer::TControlSpec* spec : facsSteer::SettingSpecs()) {
        std::string value;
        // The kind of control sets the form of the value: a slider gives its position as a number,
        // a check box 1 or 0, a count box its text as a quoted JSON string. The text is not read
        // as a number, since it may be anything a person typed.
        if (spec->Kind == K::ScrollBar)
            value = std::to_string(settings.Slider(spec->Name).Position());
        else if (spec->Kind == K::CheckBox)
            value.assign(1, settings.Check(spec->Name).Checked() ? '1' : '0');
        else
            value = JsonString(settings.Text(spec->Name).Text());
        // Only the opening brace is there before the first setting, so a length above 1 means that
        // a comma is due.
        if (json.size() > 1) json += ',';
        json += '"';
        json += spec->Name;
        json += "\":";
        json += value;
    }
    Out_ << json << "}\n";
    return true;
}

bool ScriptRunner::ClustersCommand(const TArguments&, std::string&)
{
    if (Checking_) return true;
    Out_ << ClustersJson(FindClusters(*Window_.World().Agents), Window_.Ticks()) << '\n';
    return true;
}

bool ScriptRunner::Export(const TArguments& args, std::string& problem)
{
    const std::string prefix = "agents ";
    // rfind from position 0 can match only at the start, so this is a test for the prefix. A line
    // that ends right after the prefix has no path. The path is the rest as it stands, spaces
    // included.
    if (args.Rest.rfind(prefix, 0) != 0 || args.Rest.size() == prefix.size()) {
        problem = "usage: export agents PATH";
        return false;
    }
    if (Checking_) return true;
    const std::string path = args.Rest.substr(prefix.size());
    const agenten::TAgentList& agents = *Window_.World().Agents;
    std::string reason;
    // The clusters are computed from the same list that is written, with no tick between, so the
    // cluster of each row fits its agent.
    if (!WriteWholeFile(path, AgentsCsv(agents, FindClusters(agents)), true, reason)) {
        problem = "cannot write the agents file " + Quote(path) + ": " + reason;
        return false;
    }
    return true;
}

namespace {

// One condition of an `until`: NAME OP VALUE, or NAME steady.
struct TCondition {
    // Never null once ParseUntil has stored the condition; it is used there to choose how VALUE is
    // read and in Until to get the measured value.
    const TObservableSpec* Spec = nullptr;
    int Op = -1; // of kUntilOps; -1: steady
    // Stays 0 and is not looked at for a steady condition.
    double Value = 0.0;
};

// A condition stores the index into this list, and the cases of Compare follow the same order;
// change both together.
constexpr std::array<std::string_view, 6> kUntilOps{"==", "!=", "<", "<=", ">", ">="};

bool Compare(int op, double v, double value)
{
    // The comparison is exact, with no tolerance, so == on a real observable needs the very same
    // double.
    switch (op) {
    case 0: return v == value;
    case 1: return v != value;
    case 2: return v < value;
    case 3: return v <= value;
    case 4: return v > value;
    default: return v >= value;
    }
}

// Reads `until COND [and COND ...] [for K] max N`; false with `problem` when it is not that,
// or when K > N (the hold could never be met).
bool ParseUntil(const std::vector<std::string>& w, std::vector<TCondition>& conditions, std::uint64_t& hold,
                std::uint64_t& most, std::string& problem)
{
    const std::string usage = "usage: until NAME OP VALUE [and NAME OP VALUE ...] [for K] max N "
                              "(a condition may also be NAME steady)";
    // `at` is the next word not yet read. Each turn of the loop reads one condition, two words
    // with steady and three otherwise, and goes on only after an "and". Thus "NAME steady and NAME
    // > 5 for 3 max 100" moves it from 0 to 2, 3 and 6, then past "for 3" to 8.
    std::size_t at = 0;
    for (;;) {
        if (at >= w.size()) {
            problem = "until: a condition is missing; " + usage;
            return false;
        }
        const int index = FindObservable(w[at]);
        if (index < 0) {
            problem = "until: " + Quote(w[at]) + " is not an observable";
            return false;
        }
        TCondition c;
        c.Spec = &ObservableSpecs()[static_cast<std::size_t>(index)];
        // This is tested before the operator form, because a steady condition has no VALUE: at the
        // end of the words the test for three of them would refuse it.
        if (at + 1 < w.size() && w[at + 1] == "steady") {
            at += 2;
        } else {
            if (at + 2 >= w.size()) {
                problem = "until: expected NAME OP VALUE or NAME steady; " + usage;
                return false;
            }
            const auto op = std::find(kUntilOps.begin(), kUntilOps.end(), w[at + 1]);
            if (op == kUntilOps.end()) {
                problem = "until: " + Quote(w[at + 1]) + " is not one of == != < <= > >= nor steady";
                return false;
            }
            c.Op = static_cast<int>(op - kUntilOps.begin());
            const std::string& text = w[at + 2];
            // Integer observables take only whole numbers, so a VALUE such as 2.5, which they
            // could never equal, is reported. A real one may have any finite value; infinity and
            // NaN are refused.
            if (c.Spec->Real) {
                if (!rtl::ReadDouble(text, c.Value) || !std::isfinite(c.Value)) {
                    problem = "until: " + Quote(text) + " is not a number";
                    return false;
                }
            } else {
                std::int64_t whole = 0;
                if (!ParseInt(text, whole)) {
                    problem = "until: " + std::string(c.Spec->Name) + " is an integer, and " + Quote(text) + " is not";
                    return false;
                }
                c.Value = static_cast<double>(whole);
            }
            at += 3;
        }
        conditions.push_back(c);
        if (at < w.size() && w[at] == "and") {
            ++at;
            continue;
        }
        break;
    }
    // Without "for", a single tick on which all conditions hold is enough.
    hold = 1;
    if (at < w.size() && w[at] == "for") {
        if (at + 1 >= w.size() || !ParseInt(w[at + 1], hold) || hold == 0) {
            problem = "until: expected for K, K a whole number from 1; " + usage;
            return false;
        }
        at += 2;
    }
    // Exactly two words must be left, so anything after N is refused as well. The count is tested
    // first, which keeps the indexing after it within the words.
    if (at + 2 != w.size() || w[at] != "max" || !ParseInt(w[at + 1], most) || most == 0) {
        problem = "until: expected max N, N a whole number from 1; " + usage;
        return false;
    }
    if (hold > most) {
        problem =
            "until: a hold of " + std::to_string(hold) + " ticks can never be met within max " + std::to_string(most);
        return false;
    }
    return true;
}

} // namespace

bool ScriptRunner::Until(const TArguments& args, std::string& problem)
{
    std::vector<TCondition> conditions;
    std::uint64_t hold = 1, most = 0;
    if (!ParseUntil(args.Words, conditions, hold, most, problem)) return false;
    if (Checking_) return true;
    // A steady condition compares each measured tick with the one before; the first with the
    // world as the until found it.
    bool steady = false;
    for (const TCondition& c : conditions) steady |= c.Op < 0;
    std::vector<double> before(conditions.size(), 0.0);
    if (steady) {
        const TObservables start = Observer_.Observe(Window_.KeptWorld(), Window_.Ticks());
        // A condition that is steady on the very first tick can therefore hold there, compared
        // with these values.
        for (std::size_t k = 0; k < conditions.size(); ++k) before[k] = conditions[k].Spec->Value(start);
    }
    // Each tick it runs is measured: its scan counts the bonds, as a recording's does.
    std::uint64_t inRow = 0, heldFrom = 0;
    bool met = false;
    // The conditions are first tested after a tick, so at least one runs even where they already
    // hold. A failed recording ends the loop too: the result is still printed, and RunScriptLine
    // then reports the failure.
    for (std::uint64_t k = 0; k < most && !met && !Recordings_.Failed() && !WasInterrupted_; ++k) {
        // Set before the step, as it has to name the tick that is about to run.
        Window_.World().CensusTick = Window_.Ticks() + 1;
        Window_.Step(1);
        const TObservables o = Observer_.Observe(Window_.KeptWorld(), Window_.Ticks());
        bool all = true;
        // The loop goes through all conditions even after one has failed, because `before` must
        // hold this tick's value for each of them at the next.
        for (std::size_t c = 0; c < conditions.size(); ++c) {
            const double v = conditions[c].Spec->Value(o);
            all &= conditions[c].Op < 0 ? v == before[c] : Compare(conditions[c].Op, v, conditions[c].Value);
            before[c] = v;
        }
        // With a hold of 3 and conditions that are met on ticks 11, 12, 14, 15 and 16, the miss on
        // 13 sets inRow back to 0. heldFrom moves from 11 to 14, and the loop ends after tick 16.
        if (all && inRow == 0) heldFrom = Window_.Ticks();
        inRow = all ? inRow + 1 : 0;
        met = inRow >= hold;
    }
    // Nothing is printed, and the result of the last completed until stays in place.
    if (WasInterrupted_) return true; // RunLine reports it
    // Reaching the most ticks without the hold is an answer and not an error: the line prints
    // false with null and the script goes on. The result is kept as well, for callers that do not
    // read the output.
    LastUntil_ = met;
    LastHeldFrom_ = met ? std::optional<std::uint64_t>(heldFrom) : std::nullopt;
    Out_ << "{\"until\":" << (met ? "true" : "false") << ",\"Ticks\":" << Window_.Ticks()
         << ",\"HeldFrom\":" << (met ? std::to_string(heldFrom) : std::string("null")) << "}\n";
    return true;
}

} // namespace ui
