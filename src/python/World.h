#pragma once
#include <pybind11/pybind11.h>

#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "script/ScriptRunner.h"

namespace pymoveplate {

// A world of its own, driven as the headless runner drives one. Each world has its own lock;
// every call that runs the world lets other Python threads go on meanwhile.
class TWorld {
public:
    TWorld();

    // Runs `action` on the runner with the interpreter released and the world locked.
    template <class Action> auto Locked(Action&& action)
    {
        pybind11::gil_scoped_release release;
        std::lock_guard lock(Lock_);
        return action(Runner_);
    }
    // Runs one script line; the lines it printed, or ScriptError with the runner's message.
    std::vector<std::string> Run(const std::string& line);
    // Runs a whole script as the headless runner does (every recording ends at its end); the
    // lines it printed, or ScriptError "line N: ...".
    std::vector<std::string> RunScript(const std::string& text, const std::string& folder);
    // The lines printed since the last call.
    std::vector<std::string> TakeOutput();

private:
    std::mutex Lock_;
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
