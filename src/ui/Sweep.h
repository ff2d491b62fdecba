#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "Observables.h"

namespace ui {

// One setting a sweep varies: the integers From, From + Step, ... up to To.
struct TVary {
    std::string Name;
    std::int64_t From = 0, To = 0, Step = 1;
    std::vector<std::int64_t> Values() const;
};

// Reads "NAME=FROM:TO[:STEP]"; false, with `problem` saying what is wrong, otherwise.
bool ParseVary(std::string_view text, TVary& vary, std::string& problem);

// A sweep: a script in which {NAME} stands for a value of a varied setting, run once per
// combination of values and seed.
struct TSweepPlan {
    std::string Template;
    std::string TemplateFolder; // where a relative `load` path is taken from
    std::vector<TVary> Varies; // the first one outermost
    std::int64_t Seeds = 0; // 0: one run a combination, without a seed line
};

// One run: a value for each varied setting (in the plan's order), and its seed.
struct TSweepRun {
    std::vector<std::int64_t> Values;
    std::optional<std::uint32_t> Seed;
};

// The names of the template's placeholders, each once, in order of appearance.
std::vector<std::string> Placeholders(std::string_view text);
// False, with `problem`, when the template names a setting no --vary gives, a name is given
// twice or clashes with a column of the table.
bool CheckPlan(const TSweepPlan& plan, std::string& problem);
// Every run in the table's order: the first varied setting outermost, seeds innermost.
std::vector<TSweepRun> PlanRuns(const TSweepPlan& plan);
// The template with the run's values in place of its placeholders.
std::string FillTemplate(const TSweepPlan& plan, const TSweepRun& run);

// What one run gives.
struct TRunResult {
    bool Ok = false;
    TObservables Observed;
    std::string Problem; // the runner's message when the script failed
};
// Runs one run to the end of its script in a fresh world; `soloWorker`: its world uses one
// worker (several runs share the cores).
TRunResult RunOne(const TSweepPlan& plan, const TSweepRun& run, bool soloWorker);

// The table's header and a run's row (without line breaks).
std::string SweepHeader(const TSweepPlan& plan);
std::string SweepRow(const TSweepRun& run, const TObservables& observed);
// A run as "NAME=V,...,Seed=S", the form --one takes; and read back against the plan's
// names (the values replace the plan's ranges).
std::string RunSpec(const TSweepPlan& plan, const TSweepRun& run);
bool ParseRunSpec(std::string_view text, TSweepPlan& plan, TSweepRun& run, std::string& problem);

// Runs the whole sweep on `jobs` threads. Rows go to `out` in the table's order as their turn
// comes, each flushed; `finished` hears of every run when it ends (in any order). Returns
// the results, indexed like PlanRuns.
using TFinished = std::function<void(std::size_t index, const TSweepRun& run, const TRunResult& result)>;
std::vector<TRunResult> RunSweep(const TSweepPlan& plan, int jobs, std::ostream& out, const TFinished& finished);

// One line of a plot: the observable's mean, least and greatest value over the seeds at
// each value of the varied setting X, for one combination of the other settings.
struct TPlotLine {
    std::string Label; // the other settings, "A=1, B=2" (empty when there are none)
    std::vector<double> X, Mean, Min, Max;
};
// False when X is not a varied setting or Y not an observable.
bool PlotLines(const TSweepPlan& plan, const std::vector<TSweepRun>& runs, const std::vector<TRunResult>& results,
               const std::string& x, const std::string& y, std::vector<TPlotLine>& lines, std::string& problem);

} // namespace ui
