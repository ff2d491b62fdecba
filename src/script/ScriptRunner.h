#pragma once
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "headless/HeadlessWindow.h"
#include "observe/Recordings.h"

namespace ui {

// Runs a script of user actions against a fresh window: dumps and error-box
// messages go to `out`; a line that cannot be run is reported on `err` and stops
// the run with exit status 2.
class ScriptRunner {
public:
    // Against a headless window of its own.
    ScriptRunner(std::ostream& out, std::ostream& err);
    // Against `window` (the window on screen, replaying a session).
    ScriptRunner(std::ostream& out, std::ostream& err, TScriptWindow& window);
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // Exit status: 0, or 2 after a line that cannot be run.
    int Run(std::istream& script);
    // Reads every line without running any, reporting each that could not run for a reason
    // seen without running it; status 2 when there was any, else 0.
    int Check(std::istream& script);
    // One line (without its line break); false when it cannot be run, with `problem` set.
    bool RunLine(const std::string& line, std::string& problem);
    // One line as a script runs it: a recording that fails meanwhile is its problem too, and
    // on any problem every recording ends.
    bool RunScriptLine(const std::string& line, std::string& problem);
    // Ends every recording, as the end of a script does; the problem of one that could not be
    // completed, else empty.
    std::string EndRecordings();

    // Hands `sample` the observables after every tick whose number is a multiple of `every`.
    void SampleEvery(std::uint64_t every, std::function<void(const TObservables&)> sample);
    // Whether the last `until` held (empty before any ran), and the tick its hold began on
    // (empty unless it held).
    std::optional<bool> LastUntil() const { return LastUntil_; }
    std::optional<std::uint64_t> LastHeldFrom() const { return LastHeldFrom_; }
    // The messages of the error boxes shown so far, in order.
    const std::vector<std::string>& ErrorBoxes() const { return ErrorBoxes_; }

    // The headless window of its own (only for a runner made without a window).
    HeadlessWindow& Window() { return *Own_; }
    // Asked between lines; true ends the run there (status 0), as a person stopping a replay.
    std::function<bool()> StopRequested;
    // Asked after every tick; true ends the line under way at that tick boundary, and the line
    // fails with "interrupted" (Ctrl+C in a caller that polls for it). The world stays whole.
    std::function<bool()> Interrupted;
    // The folder a relative `load` path is taken from: the script file's (the working
    // directory, by default, for a script on standard input).
    void SetScriptFolder(const std::string& folder) { ScriptFolder_ = folder; }

    // What a command line holds after its command word.
    struct TArguments {
        std::string Rest; // everything after the one space behind the command
        std::vector<std::string> Words; // the rest as words, for commands that take words
    };
    // One command of the script language: the parser and the help come from this table.
    struct TCommand {
        std::string_view Name;
        std::string_view Usage; // the command with its arguments, as the help shows it
        std::string_view Summary; // what it does, in one line of the help
        bool TakesRest; // the rest of the line is one argument (a path, a text)
        std::size_t MinWords, MaxWords;
        bool (ScriptRunner::*Action)(const TArguments& args, std::string& problem);
    };
    static std::span<const TCommand> Commands();
    // The usage text of the program: every command with the controls it takes.
    static std::string Help();
    // Every control a script can set, a line each: name, kind, range or start state, caption.
    static std::string SettingsHelp();

private:
    bool Edit(const TArguments& args, std::string& problem);
    bool Click(const TArguments& args, std::string& problem);
    bool Slider(const TArguments& args, std::string& problem);
    bool Check(const TArguments& args, std::string& problem);
    bool Move(const TArguments& args, std::string& problem);
    bool PlateClick(const TArguments& args, std::string& problem);
    bool Idle(const TArguments& args, std::string& problem);
    bool Seed(const TArguments& args, std::string& problem);
    bool Dump(const TArguments& args, std::string& problem);
    bool Frame(const TArguments& args, std::string& problem);
    bool Reset(const TArguments& args, std::string& problem);
    bool Step(const TArguments& args, std::string& problem);
    bool Stats(const TArguments& args, std::string& problem);
    bool Record(const TArguments& args, std::string& problem);
    bool Save(const TArguments& args, std::string& problem);
    bool Load(const TArguments& args, std::string& problem);
    bool Settings(const TArguments& args, std::string& problem);
    bool ClustersCommand(const TArguments& args, std::string& problem);
    bool Export(const TArguments& args, std::string& problem);
    bool Until(const TArguments& args, std::string& problem);
    // In a check, whether the layout has a control of that kind and name.
    bool Known(facsSteer::TControlKind kind, const std::string& name) const;
    // Reports a line that cannot be run, or a recording that failed while it ran.
    int Stop(std::uint64_t line, const std::string& problem);
    // After each tick: the recordings, the samples, and which tick's scan counts the bonds.
    bool AfterTick();

    std::ostream& Out_;
    std::ostream& Err_;
    std::unique_ptr<HeadlessWindow> Own_;
    std::uint64_t Following_ = 0; // this runner's place among what follows the window's ticks
    TScriptWindow& Window_;
    TRecordings Recordings_;
    TObserver Observer_;
    std::string ScriptFolder_;
    bool Checking_ = false; // lines are read, not run
    std::optional<bool> LastUntil_;
    std::optional<std::uint64_t> LastHeldFrom_;
    std::vector<std::string> ErrorBoxes_;
    bool WasInterrupted_ = false; // the line under way was ended by Interrupted
    std::uint64_t SampleEvery_ = 0;
    std::function<void(const TObservables&)> Sample_;
};

} // namespace ui
