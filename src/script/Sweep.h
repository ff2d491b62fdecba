#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "observe/Observables.h"

namespace ui {

// One setting a sweep varies: FROM:TO[:STEP] (TO reached exactly) or a list a,b,c.
struct TVary {
    std::string Name;
    std::string Text; // the values as given, after the '='
    std::vector<std::int64_t> Values;
};

// Reads "NAME=FROM:TO[:STEP]" or "NAME=a,b,c"; false, with `problem` saying what is wrong,
// otherwise.
bool ParseVary(std::string_view text, TVary& vary, std::string& problem);

// A sweep: a script in which {NAME} stands for a value of a varied setting, {Seed} for the
// run's seed and {Run} for its place in the table, run once per combination of values and seed.
struct TSweepPlan {
    std::string Template;
    std::string TemplateFolder; // where a relative `load` path is taken from
    std::vector<TVary> Varies; // the first one outermost
    std::int64_t Seeds = 0; // 0: one run a combination, without a seed
    std::uint64_t Every = 0; // 0: a row at the end of each run; else also one every so many ticks
    // Also every cluster at each row's tick (Clusters), lone agents among them as clusters of
    // one (WithSingles).
    enum class TClusterRows { None, Clusters, WithSingles } ClusterRows = TClusterRows::None;
    // Asked now and then by the thread that runs the sweep; true ends every run under way at
    // its next tick and starts no new one (Ctrl+C in a caller that polls for it).
    std::function<bool()> Interrupted;
};

// One run: a value for each varied setting (in the plan's order), its seed, and its place in
// the table from 1 (0: not known, as for --one without Run).
struct TSweepRun {
    std::vector<std::int64_t> Values;
    std::optional<std::uint32_t> Seed;
    std::int64_t Run = 0;
};

// The generator's state replicate `k` starts from: a bijective mix of k, so that the starts of
// replicates lie spread over the generator's cycle with neither their first draws nor their
// steps from one replicate to the next in a pattern, and replicate k's start is the same
// whatever the number of replicates.
std::uint32_t ReplicateSeed(std::uint32_t k);
// How the sweep seeds its replicates, as its description names it.
extern const char* const kReplicateSeeding;

// The names of the template's placeholders, each once, in order of appearance.
std::vector<std::string> Placeholders(std::string_view text);
// Whether the template places the seed itself: a line that is exactly `seed {Seed}`.
bool PlacesSeed(std::string_view text);
// False, with `problem`, when the plan cannot give replicates that differ or names a value
// nothing gives: a placeholder no --vary gives, a --vary the template never uses, a name
// given twice or named like a column, {Seed} without seeds, or a `reset`, `load` or `seed`
// line that would set the generator back after the sweep's seed.
bool CheckPlan(const TSweepPlan& plan, std::string& problem);
// Every run in the table's order: the first varied setting outermost, seeds innermost.
std::vector<TSweepRun> PlanRuns(const TSweepPlan& plan);
// The template with the run's values in place of its placeholders.
std::string FillTemplate(const TSweepPlan& plan, const TSweepRun& run);
// Reads every run's script without running it: one message a line that cannot run,
// "run D=5,Seed=0: line 3: ...".
std::vector<std::string> CheckRuns(const TSweepPlan& plan, const std::vector<TSweepRun>& runs);

// What one run gives: its rows (one at the end, or with Every one every so many ticks and one
// at the end) and whether its last `until` held.
struct TRunResult {
    bool Ok = false;
    std::vector<TObservables> Rows;
    std::vector<std::uint64_t> ErrorsBefore; // for each row, the error boxes shown up to it
    std::optional<bool> UntilMet;
    std::optional<std::uint64_t> HeldFrom; // the tick the last until's hold began, when it held
    std::vector<std::string> Errors; // the messages of the error boxes the run showed
    std::string Clusters; // with the plan's ClusterRows: the clusters at each row, as ClustersCsvRows
    std::string Problem; // the runner's message when the script failed
};
// Runs one run to the end of its script in a fresh world; `soloWorker`: its world uses one
// worker (several runs share the cores). `cancel`, when given and set, ends the run at its next
// tick as a failure ("interrupted").
TRunResult RunOne(const TSweepPlan& plan, const TSweepRun& run, bool soloWorker,
                  const std::atomic<bool>* cancel = nullptr);

// What a run's rows begin with: its varied values, Seed, (with `randSeed`) RandSeed and Run, each
// followed by a comma.
std::string RowLead(const TSweepRun& run, bool randSeed);
// The table's header and a run's rows (each line ended).
std::string SweepHeader(const TSweepPlan& plan);
std::string SweepRows(const TSweepRun& run, const TRunResult& result);
// The cluster table's header (the varied settings, Seed, Run, then the columns of `record
// clusters`) and a run's rows of it.
std::string ClustersHeader(const TSweepPlan& plan);
std::string ClusterRows(const TSweepRun& run, const TRunResult& result);
// A run as "NAME=V,...,Seed=S[,Run=K]", the form --one takes; and read back against the
// plan's names (the values replace the plan's).
std::string RunSpec(const TSweepPlan& plan, const TSweepRun& run, bool withRun = false);
bool ParseRunSpec(std::string_view text, TSweepPlan& plan, TSweepRun& run, std::string& problem);

// The indices (of PlanRuns) of the runs of shard `shard` of `shards`: (Run - 1) mod shards
// = shard.
std::vector<std::size_t> ShardRuns(std::size_t total, std::uint64_t shard, std::uint64_t shards);

// Runs the runs at `indices` (of PlanRuns, in table order) on `jobs` threads. Each run's block
// of rows goes to `write` in that order as its turn comes; when `write` fails, no new run
// starts. `finished` hears of every run when it ends (in any order). Returns the results,
// indexed like PlanRuns (those not run left empty).
using TFinished = std::function<void(std::size_t index, const TSweepRun& run, const TRunResult& result)>;
using TWriteRows = std::function<bool(const std::string& rows)>;
std::vector<TRunResult> RunSweep(const TSweepPlan& plan, int jobs, const TWriteRows& write, const TFinished& finished,
                                 const std::vector<std::size_t>& indices);
// Every run, writing to a stream and flushing after each run.
std::vector<TRunResult> RunSweep(const TSweepPlan& plan, int jobs, std::ostream& out, const TFinished& finished);

// The varied settings (of two values or more) every value of which gives the same rows, all
// else equal, among runs that all completed: settings that change nothing in this sweep.
std::vector<std::string> SettingsWithoutEffect(const TSweepPlan& plan, const std::vector<TSweepRun>& runs,
                                               const std::vector<TRunResult>& results);

// False, with `problem`, unless X is a varied setting (or Ticks, for a sweep with Every) and
// Y an observable: what a plot of the table can show.
bool CheckPlotAxes(const TSweepPlan& plan, const std::string& x, const std::string& y, std::string& problem);

} // namespace ui
