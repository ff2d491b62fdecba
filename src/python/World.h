#pragma once
#include <pybind11/pybind11.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "script/ScriptRunner.h"

namespace pymoveplate {

// Notices Ctrl+C while a call runs with the interpreter released: asked after every tick, it
// takes the interpreter every 20 ms to run Python's signal handlers, and keeps what they raise.
class TSignalPoll {
public:
    TSignalPoll() = default;
    TSignalPoll(const TSignalPoll&) = delete;
    TSignalPoll& operator=(const TSignalPoll&) = delete;
    ~TSignalPoll();
    // True once a handler raised (then on every call).
    bool operator()();
    // With the interpreter held: raises what a handler raised, if one did.
    void RaiseIfRaised();

private:
    std::chrono::steady_clock::time_point Next_ = std::chrono::steady_clock::now();
    PyObject* Type_ = nullptr;
    PyObject* Value_ = nullptr;
    PyObject* Trace_ = nullptr;
};

// A world of its own, driven as the headless runner drives one. Each world has its own lock;
// every call that runs the world lets other Python threads go on meanwhile.
class TWorld {
public:
    TWorld();

    // Runs `action` on the runner with the interpreter released and the world locked. A signal
    // whose handler raises (Ctrl+C) ends the ticks under way at a tick boundary, and what it
    // raised is raised here.
    template <class Action> auto Locked(Action&& action)
    {
        TSignalPoll poll;
        const auto run = [&] {
            pybind11::gil_scoped_release release;
            std::lock_guard lock(Lock_);
            // A call made from inside another (a measure looking at the world while its script
            // runs) leaves the outer call's poll in place.
            struct TRestore {
                ui::ScriptRunner& Runner;
                std::function<bool()> Previous;
                ~TRestore() { Runner.Interrupted = std::move(Previous); }
            } restore{Runner_, Runner_.Interrupted};
            if (!restore.Previous) Runner_.Interrupted = [&poll] { return poll(); };
            return action(Runner_);
        };
        if constexpr (std::is_void_v<decltype(run())>) {
            run();
            poll.RaiseIfRaised();
        } else {
            auto result = run();
            poll.RaiseIfRaised();
            return result;
        }
    }
    // Runs one script line; the lines it printed, or ScriptError with the runner's message.
    std::vector<std::string> Run(const std::string& line);
    // Runs a whole script as the headless runner does (every recording ends at its end); the
    // lines it printed, or ScriptError "line N: ...". With `every`, `sample` is called (with the
    // interpreter held) after every tick whose number is a multiple of it.
    std::vector<std::string> RunScript(const std::string& text, const std::string& folder, std::uint64_t every = 0,
                                       const pybind11::object& sample = pybind11::none());
    // The lines printed since the last call.
    std::vector<std::string> TakeOutput();
    // What the last until answered (None before any).
    pybind11::object LastUntil = pybind11::none();

private:
    // Recursive: a measure called back while the world runs a script may look at the world.
    std::recursive_mutex Lock_;
    std::ostringstream Out_, Err_;
    ui::ScriptRunner Runner_;
};

// Raises moveplate.ScriptError with `message`; `output`: the lines printed before it.
[[noreturn]] void RaiseScriptError(const std::string& message, const std::vector<std::string>& output);
// Binds the world and its error to the module.
void BindWorld(pybind11::module_& module);
// Binds the sweep to the module.
void BindSweep(pybind11::module_& module);

} // namespace pymoveplate
