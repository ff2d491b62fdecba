/*
 * Gives Python two functions over the sweep: one lists the planned runs with their scripts, the
 * other runs them all and returns the CSV table with the error boxes. Both build and check their
 * plan through the same helper, so bad arguments raise ScriptError before anything runs. The table
 * function works without the interpreter lock and gathers problems in plain C++ containers,
 * turning them into Python exceptions only once it holds the lock again.
 */
#include <pybind11/stl.h>

#include <algorithm>
#include <mutex>
#include <sstream>

#include "World.h"
#include "script/Sweep.h"

namespace py = pybind11;

namespace pymoveplate {

namespace {

// RaiseScriptError throws, so a plan that is returned has passed every check here. Each pair is
// joined to the form ParseVary reads: name A with values 1,2 becomes A=1,2.
ui::TSweepPlan Plan(const std::string& templateText, const std::vector<std::pair<std::string, std::string>>& varies,
                    std::int64_t seeds, std::uint64_t every, const std::string& folder)
{
    ui::TSweepPlan plan{templateText, folder, {}, seeds, every, ui::TSweepPlan::TClusterRows::None, {}};
    std::string problem;
    for (const auto& [name, values] : varies) {
        ui::TVary vary;
        if (!ui::ParseVary(name + '=' + values, vary, problem)) RaiseScriptError(problem, {});
        plan.Varies.push_back(vary);
    }
    if (seeds < 0) RaiseScriptError("seeds must be 0 or more", {});
    if (!ui::CheckPlan(plan, problem)) RaiseScriptError(problem, {});
    return plan;
}

} // namespace

void BindSweep(py::module_& m)
{
    m.def(
        "_plan_runs",
        [](const std::string& templateText, const std::vector<std::pair<std::string, std::string>>& varies,
           std::int64_t seeds, std::uint64_t every, const std::string& folder) {
            const ui::TSweepPlan plan = Plan(templateText, varies, seeds, every, folder);
            py::list runs;
            for (const ui::TSweepRun& run : ui::PlanRuns(plan)) {
                py::object state = py::none();
                // A template that places the seed itself gets it through FillTemplate; the state
                // is given only when the run has a seed and the template has no place for it.
                if (run.Seed && !ui::PlacesSeed(plan.Template)) state = py::int_(ui::ReplicateSeed(*run.Seed));
                runs.append(py::make_tuple(run.Run, ui::FillTemplate(plan, run), state));
            }
            return runs;
        },
        py::arg("template"), py::arg("varies"), py::arg("seeds"), py::arg("every"), py::arg("folder"),
        "Every run of the sweep: (Run, its script, the generator state set before it or None).");
    m.def(
        "_sweep_table",
        [](const std::string& templateText, const std::vector<std::pair<std::string, std::string>>& varies,
           std::int64_t seeds, int jobs, std::uint64_t every, const std::string& folder) {
            if (jobs < 1) RaiseScriptError("jobs must be 1 or more", {});
            ui::TSweepPlan plan = Plan(templateText, varies, seeds, every, folder);
            std::vector<std::string> problems, failed, errorBoxes;
            std::string table = ui::SweepHeader(plan) + '\n';
            TSignalPoll poll;
            // Holds a reference to poll, which therefore has to outlive the runs.
            plan.Interrupted = [&poll] { return poll(); };
            {
                // The poll takes the interpreter lock to look for signals, and other Python
                // threads may go on meanwhile. Nothing in this block may touch a Python object or
                // raise a Python error.
                py::gil_scoped_release release;
                const std::vector<ui::TSweepRun> runs = ui::PlanRuns(plan);
                problems = ui::CheckRuns(plan, runs);
                if (problems.empty()) {
                    std::ostringstream rows;
                    std::mutex failedMutex;
                    const std::vector<ui::TRunResult> results = ui::RunSweep(
                        plan, jobs, rows, [&](std::size_t, const ui::TSweepRun& run, const ui::TRunResult& result) {
                            // One lock covers both lists, so that results reported from several
                            // threads cannot damage them.
                            std::lock_guard lock(failedMutex);
                            if (result.Ok) {
                                for (const std::string& box : result.Errors)
                                    errorBoxes.push_back("run " + std::to_string(run.Run) + " (" +
                                                         ui::RunSpec(plan, run) + ") showed the error box: " + box);
                                return;
                            }
                            failed.push_back("run " + ui::RunSpec(plan, run) + " failed: " + result.Problem);
                        });
                    table += rows.str();
                    for (const std::string& name : ui::SettingsWithoutEffect(plan, runs, results))
                        errorBoxes.push_back("every value of " + name +
                                             " gave the same rows, all else equal: it changes nothing in this sweep");
                }
            }
            // An interrupt comes first, so that Ctrl-C is raised as itself and not as the failure
            // of the runs it cut short.
            poll.RaiseIfRaised();
            if (!problems.empty()) RaiseScriptError(problems.front(), problems);
            if (!failed.empty()) RaiseScriptError(failed.front(), failed);
            // Makes the order independent of which run finished first. It is text order: "run 10"
            // comes before "run 2".
            std::sort(errorBoxes.begin(), errorBoxes.end());
            return py::make_tuple(table, errorBoxes);
        },
        py::arg("template"), py::arg("varies"), py::arg("seeds"), py::arg("jobs"), py::arg("every"), py::arg("folder"),
        "The sweep's table as CSV text, and the error boxes its runs showed; moveplate.sweep reads them.");
}

} // namespace pymoveplate
