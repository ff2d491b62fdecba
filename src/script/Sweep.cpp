/*
 * Expands a script template into many runs, plays them on several threads and turns what they gave
 * into CSV rows. ParseVary reads one varied setting, CheckPlan refuses a plan whose names,
 * placeholders or seeds do not fit together, and PlanRuns lists the combinations of a plan that
 * passed. A run's index in that list ties the rest together: shards and results both go by it.
 * RunOne plays a single run on a ScriptRunner of its own, and RunSweep shares the runs out among
 * threads while the calling thread writes finished rows in the order of the indices it was given.
 */
#include "Sweep.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <unordered_map>

#include "ScriptRunner.h"
#include "observe/Clusters.h"

namespace ui {

namespace {

bool IsNameStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsNameChar(char c)
{
    return IsNameStart(c) || (c >= '0' && c <= '9');
}

// Plain ASCII ranges are tested, so the answer does not depend on the locale; an empty name is
// refused before s[0] is read.
bool IsName(std::string_view s)
{
    return !s.empty() && IsNameStart(s[0]) && std::all_of(s.begin(), s.end(), IsNameChar);
}

// Calls `placeholder(name)` for each {NAME} of `text` and `literal(piece)` for the text between.
template <class Placeholder, class Literal>
void ScanTemplate(std::string_view text, Placeholder placeholder, Literal literal)
{
    // Start of the text not yet handed to `literal`; it moves only past a real placeholder, so
    // braces that enclose no name stay in the script as they are.
    std::size_t from = 0;
    for (std::size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{', open + 1)) {
        const std::size_t close = text.find('}', open + 1);
        if (close == std::string_view::npos) break;
        const std::string_view name = text.substr(open + 1, close - open - 1);
        // The search resumes one character after this brace, not after the closing one, so `{{A}`
        // still finds {A} and keeps the first brace as text.
        if (!IsName(name)) continue;
        literal(text.substr(from, open - from));
        placeholder(name);
        from = close + 1;
        // The loop's next search starts at open + 1, which is now just behind the closing brace.
        open = close;
    }
    literal(text.substr(from));
}

// True only when the whole text is one integer that fits 64 bits. On false, `value` may already
// have been changed: `12x` leaves 12 in it.
bool ParseInteger(std::string_view text, std::int64_t& value)
{
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars takes a minus sign but no plus sign, so a leading plus is stepped over here.
    if (first != last && *first == '+') ++first;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    return first != last && ec == std::errc() && ptr == last;
}

// The names a varied setting may not take, since two columns of the table would then share a
// header. The list has to follow the fixed columns that SweepHeader writes.
bool IsColumn(std::string_view name)
{
    return name == "Seed" || name == "RandSeed" || name == "Run" || name == "UntilMet" || name == "HeldFrom" ||
           name == "Errors" || FindObservable(name) >= 0;
}

// The script's lines, without line ends.
std::vector<std::string_view> ScriptLines(std::string_view text)
{
    // Empty lines are kept, so an index here plus one is the line number in the template; a line
    // break at the very end adds no further line.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    return lines;
}

// The command word of a line that runs one.
std::string_view Command(std::string_view line)
{
    // An empty line and one that begins with a space, a tab or # yield an empty word, which
    // matches no command.
    if (line.empty() || line[0] == ' ' || line[0] == '\t' || line[0] == '#') return {};
    return line.substr(0, line.find(' '));
}

bool SetsGenerator(std::string_view line)
{
    const std::string_view command = Command(line);
    return command == "reset" || command == "load" || command == "seed";
}

const char* const kPlaceSeed =
    "; a sweep with --seeds sets the generator before the first line: put a line `seed {Seed}` where the "
    "replicates should part (after the last reset or load), and the sweep adds none of its own";

} // namespace

bool ParseVary(std::string_view text, TVary& vary, std::string& problem)
{
    const std::size_t equals = text.find('=');
    // The message is begun before anything is checked, so each failure below only appends its
    // reason; both successful ends clear it again.
    problem = "--vary ";
    problem += text;
    if (equals == std::string_view::npos) {
        problem += ": expected NAME=FROM:TO[:STEP] or NAME=a,b,c";
        return false;
    }
    vary.Name = std::string(text.substr(0, equals));
    vary.Text = std::string(text.substr(equals + 1));
    vary.Values.clear();
    if (!IsName(vary.Name)) {
        problem += ": the name must be letters, digits and _, not beginning with a digit";
        return false;
    }
    const std::string_view values = text.substr(equals + 1);
    // Without a colon the text is a list, and a single number is a list of one. An empty item, as
    // in `1,,2` or after a trailing comma, is not an integer and is refused.
    if (values.find(':') == std::string_view::npos) {
        for (std::string_view rest = values;;) {
            const std::size_t comma = rest.find(',');
            std::int64_t v = 0;
            if (!ParseInteger(rest.substr(0, comma), v)) {
                problem += ": expected integers FROM:TO, FROM:TO:STEP or a list a,b,c";
                return false;
            }
            // A repeated value would plan the same combination twice.
            if (std::find(vary.Values.begin(), vary.Values.end(), v) != vary.Values.end()) {
                problem += ": the value " + std::to_string(v) + " is listed twice";
                return false;
            }
            vary.Values.push_back(v);
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
        problem.clear();
        return true;
    }
    std::vector<std::string_view> parts;
    std::string_view range = values;
    // Cuts off the pieces before each colon; what remains after the last one is added below, so
    // `0:10:5` gives three parts.
    for (std::size_t colon; (colon = range.find(':')) != std::string_view::npos; range.remove_prefix(colon + 1))
        parts.push_back(range.substr(0, colon));
    parts.push_back(range);
    std::int64_t from = 0, to = 0, step = 1;
    if (parts.size() < 2 || parts.size() > 3 || !ParseInteger(parts[0], from) || !ParseInteger(parts[1], to) ||
        (parts.size() == 3 && !ParseInteger(parts[2], step))) {
        problem += ": expected integers FROM:TO, FROM:TO:STEP or a list a,b,c";
        return false;
    }
    // A positive step also keeps the divisions below away from zero.
    if (step < 1) {
        problem += ": STEP must be 1 or more";
        return false;
    }
    if (from > to) {
        problem += ": FROM is greater than TO";
        return false;
    }
    // Differences of 64-bit integers taken without overflow.
    const auto span = static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from);
    // The range holds span / step + 1 values, so exactly a million still pass: 0:999999 has a
    // quotient of 999999. Dividing before any value is stored keeps a huge range from filling
    // memory.
    if (span / static_cast<std::uint64_t>(step) >= 1'000'000) {
        problem += ": more than a million values";
        return false;
    }
    // TO must itself be reached. For 1:10:4 the span is 9, which leaves 1 over, and the message
    // names 1 + 2 * 4 = 9 as the last value.
    if (span % static_cast<std::uint64_t>(step) != 0) {
        const auto last =
            static_cast<std::int64_t>(static_cast<std::uint64_t>(from) +
                                      span / static_cast<std::uint64_t>(step) * static_cast<std::uint64_t>(step));
        problem +=
            ": TO is not FROM plus a whole number of STEPs (the last value would be " + std::to_string(last) + ")";
        return false;
    }
    // Both ends are included. The sum is taken unsigned because k * step can exceed the signed
    // range when FROM is far below zero; converting back gives the intended value.
    for (std::uint64_t k = 0; k <= span / static_cast<std::uint64_t>(step); ++k)
        vary.Values.push_back(
            static_cast<std::int64_t>(static_cast<std::uint64_t>(from) + k * static_cast<std::uint64_t>(step)));
    problem.clear();
    return true;
}

// The distinct names in order of first use. {Seed} and {Run} are among them, so callers have to
// tell these from varied names.
std::vector<std::string> Placeholders(std::string_view text)
{
    std::vector<std::string> names;
    ScanTemplate(
        text,
        [&](std::string_view name) {
            if (std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
        },
        [](std::string_view) {});
    return names;
}

// The line must match exactly: another space or a trailing comment makes it an ordinary line.
// CheckPlan and RunOne both ask here, so they agree on whether the sweep sets the seed itself.
bool PlacesSeed(std::string_view text)
{
    for (const std::string_view line : ScriptLines(text))
        if (line == "seed {Seed}") return true;
    return false;
}

// Stops at the first fault and describes it in `problem`, which is cleared on success. PlanRuns
// and FillTemplate count on what is checked here, such as every placeholder having a source.
bool CheckPlan(const TSweepPlan& plan, std::string& problem)
{
    const std::vector<std::string> used = Placeholders(plan.Template);
    for (std::size_t k = 0; k < plan.Varies.size(); ++k) {
        const std::string& name = plan.Varies[k].Name;
        if (IsColumn(name)) {
            problem = "the name " + name + " is a column of the table; choose another";
            return false;
        }
        for (std::size_t j = 0; j < k; ++j)
            if (plan.Varies[j].Name == name) {
                problem = "the name " + name + " is varied twice";
                return false;
            }
        if (std::find(used.begin(), used.end(), name) == used.end()) {
            problem = "--vary " + name + ": the template never uses {" + name +
                      "}, so every value would run the "
                      "same script";
            return false;
        }
    }
    for (const std::string& name : used) {
        // These two are filled from the run itself. No varied setting can bear their names, as
        // IsColumn has already refused them.
        if (name == "Seed" || name == "Run") continue;
        const bool varied =
            std::any_of(plan.Varies.begin(), plan.Varies.end(), [&](const TVary& v) { return v.Name == name; });
        if (!varied) {
            problem = "the template names {" + name + "}, which no --vary gives";
            return false;
        }
    }
    // Replicates are numbered from 0 in 32 bits, so 2^32 of them is the most that can be told
    // apart; 0 means a plan without replicates.
    if (plan.Seeds < 0 || plan.Seeds > std::int64_t{1} << 32) {
        problem = "--seeds must lie between 1 and 4294967296";
        return false;
    }
    const bool seedUsed = std::find(used.begin(), used.end(), "Seed") != used.end();
    if (seedUsed && plan.Seeds == 0) {
        problem = "the template names {Seed}, but no --seeds gives seeds";
        return false;
    }
    if (plan.Seeds > 0) {
        const std::vector<std::string_view> lines = ScriptLines(plan.Template);
        const bool placed = PlacesSeed(plan.Template);
        // True from the point where the replicate's seed is in force. In a template of `reset`,
        // `seed {Seed}`, `reset`, the first reset passes because the seed is still to come, and
        // the second is refused.
        bool after = !placed; // without `seed {Seed}` the sweep's own seed comes before every line
        for (std::size_t k = 0; k < lines.size(); ++k) {
            // Only the first such line counts as the placing; a second one falls through to the
            // test below and is refused like any other line that sets the generator.
            if (lines[k] == "seed {Seed}" && !after) {
                after = true;
                continue;
            }
            if (after && SetsGenerator(lines[k])) {
                problem = "line " + std::to_string(k + 1) + " (" + std::string(Command(lines[k])) +
                          ") would set the generator back after the seed, and every seed would give the same run" +
                          kPlaceSeed;
                return false;
            }
        }
    }
    problem.clear();
    return true;
}

// Describes the mapping in ReplicateSeed in words, so the two must change together.
const char* const kReplicateSeeding = "replicate k starts from lowbias32(k + 0x9E3779B9)";

// Turns a replicate's number into the generator seed. The sum wraps at 32 bits, and the addition,
// the shifts with xor and the odd multipliers can each be undone, so different replicates never
// get the same seed. Changing a constant changes the result of every seeded run.
std::uint32_t ReplicateSeed(std::uint32_t k)
{
    // Wellons' lowbias32, a 32-bit mix with low bias; the offset keeps replicate 0 off state 0,
    // the program's own start.
    std::uint32_t x = k + 0x9E3779B9u;
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

// Lists the runs in table order, numbered from 1. Each varied setting must hold at least one
// value, since the first is read without a check; a plan with no varied setting gives one
// combination.
std::vector<TSweepRun> PlanRuns(const TSweepPlan& plan)
{
    std::vector<TSweepRun> runs;
    // One position per setting, read like the digits of a counter.
    std::vector<std::size_t> at(plan.Varies.size(), 0);
    for (;;) {
        TSweepRun run;
        for (std::size_t k = 0; k < plan.Varies.size(); ++k) run.Values.push_back(plan.Varies[k].Values[at[k]]);
        if (plan.Seeds == 0) {
            run.Run = static_cast<std::int64_t>(runs.size()) + 1;
            runs.push_back(run);
        } else
            for (std::int64_t s = 0; s < plan.Seeds; ++s) {
                // Only the seed and number change between replicates, so those of one combination
                // stand next to each other in the table.
                run.Seed = static_cast<std::uint32_t>(s);
                run.Run = static_cast<std::int64_t>(runs.size()) + 1;
                runs.push_back(run);
            }
        // The last setting turns fastest.
        std::size_t k = plan.Varies.size();
        while (k > 0 && ++at[k - 1] == plan.Varies[k - 1].Values.size()) at[--k] = 0;
        if (k == 0) return runs;
    }
}

// Builds one run's script. run.Values must run parallel to plan.Varies, as PlanRuns and
// ParseRunSpec arrange. A name that nothing supplies is dropped without a word, which is why
// CheckPlan has to come first.
std::string FillTemplate(const TSweepPlan& plan, const TSweepRun& run)
{
    std::string script;
    ScanTemplate(
        plan.Template,
        [&](std::string_view name) {
            // The script gets the mixed generator seed, not the replicate's small number that the
            // Seed column shows.
            if (name == "Seed" && run.Seed) script += std::to_string(ReplicateSeed(*run.Seed));
            if (name == "Run") script += std::to_string(run.Run);
            for (std::size_t k = 0; k < plan.Varies.size(); ++k)
                if (plan.Varies[k].Name == name) script += std::to_string(run.Values[k]);
        },
        [&](std::string_view piece) { script += piece; });
    return script;
}

// Reads the runs' scripts without playing them and returns one message per reported line, led by
// the run's settings; empty when nothing was reported.
std::vector<std::string> CheckRuns(const TSweepPlan& plan, const std::vector<TSweepRun>& runs)
{
    std::vector<std::string> problems;
    std::ostringstream out, err;
    ScriptRunner runner(out, err);
    // Runs that differ only by their seed mostly read the same script: each is read once.
    std::unordered_map<std::string, std::string> seen;
    for (const TSweepRun& run : runs) {
        const std::string script = FillTemplate(plan, run);
        auto it = seen.find(script);
        if (it == seen.end()) {
            // One runner and one error stream serve all scripts, so the previous script's report
            // must be emptied first.
            err.str("");
            std::istringstream in(script);
            runner.Check(in);
            // A script without problems is remembered too, with an empty report.
            it = seen.emplace(script, err.str()).first;
        }
        std::istringstream lines(it->second);
        for (std::string line; std::getline(lines, line);)
            problems.push_back("run " + RunSpec(plan, run) + ": " + line);
    }
    return problems;
}

// Plays one run from a fresh window to its end row. A failure comes back in Problem with Ok left
// unset; `cancel`, when given, must outlive the call.
TRunResult RunOne(const TSweepPlan& plan, const TSweepRun& run, bool soloWorker, const std::atomic<bool>* cancel)
{
    std::ostringstream out, err;
    ScriptRunner runner(out, err);
    // Asked after each tick, so a cancelled run ends between ticks. Relaxed order is enough
    // because the flag announces no other data.
    if (cancel != nullptr) runner.Interrupted = [cancel] { return cancel->load(std::memory_order_relaxed); };
    runner.SetScriptFolder(plan.TemplateFolder);
    // Set when several runs go at once, so that their windows do not each spread over further
    // threads.
    if (soloWorker) runner.Window().Plate().Workers.SetLimit(1);
    TRunResult result;
    // The clusters at a row's tick: every cluster, and with singles every lone agent after them.
    const auto clustersNow = [&](std::uint64_t tick) {
        if (plan.ClusterRows == TSweepPlan::TClusterRows::None) return std::string();
        const agenten::TAgentList& agents = *runner.Window().World().Agents;
        const TClusterTable table = FindClusters(agents);
        std::string rows = ClustersCsvRows(table, tick);
        if (plan.ClusterRows == TSweepPlan::TClusterRows::WithSingles) {
            std::size_t rank = table.Clusters.size();
            // Ranks of lone agents carry on after the clusters: with 3 clusters the first gets
            // rank 4, size 1 and a single 1 in the column of its kind. RankOf is 0 for an agent in
            // no listed cluster.
            for (std::int32_t a = 0; a < agents.Count(); ++a) {
                if (table.RankOf[static_cast<std::size_t>(a)] != 0) continue;
                const std::int32_t kind = agents[a].Kind;
                (rows += std::to_string(tick) + ',' + std::to_string(++rank) + ",1,") += kind == 0   ? "1,0,0\n"
                                                                                         : kind == 1 ? "0,1,0\n"
                                                                                                     : "0,0,1\n";
            }
        }
        return rows;
    };
    // Must be in place before the script starts, or early ticks would go unsampled. Rows and
    // ErrorsBefore grow together, one entry per sampled tick.
    if (plan.Every > 0)
        runner.SampleEvery(plan.Every, [&](const TObservables& o) {
            result.Rows.push_back(o);
            result.ErrorsBefore.push_back(runner.ErrorBoxes().size());
            result.Clusters += clustersNow(o.Ticks);
        });
    // The seed is set before the first line, so that the template's line numbers stand.
    std::string problem;
    // A template that places its own seed must not get a second one here; FillTemplate has already
    // put the value into that line.
    if (run.Seed && !PlacesSeed(plan.Template) &&
        !runner.RunLine("seed " + std::to_string(ReplicateSeed(*run.Seed)), problem)) {
        result.Problem = problem;
        return result;
    }
    std::istringstream script(FillTemplate(plan, run));
    if (runner.Run(script) != 0) {
        result.Problem = err.str();
        while (!result.Problem.empty() && result.Problem.back() == '\n') result.Problem.pop_back();
        // Samples taken before the failure are dropped, so a broken run cannot pass for a short
        // one.
        result.Rows.clear();
        return result;
    }
    result.Ok = true;
    result.UntilMet = runner.LastUntil();
    result.HeldFrom = runner.LastHeldFrom();
    result.Errors = runner.ErrorBoxes();
    const TObservables end = Observe(runner.Window().KeptWorld(), runner.Window().Ticks());
    // A run that ends on a sampled tick has its end row already.
    if (result.Rows.empty() || result.Rows.back().Ticks != end.Ticks) {
        result.Rows.push_back(end);
        result.ErrorsBefore.push_back(result.Errors.size());
        result.Clusters += clustersNow(end.Ticks);
    }
    // Error boxes can still appear after the last sampled tick, from lines that advance no tick,
    // so the final row takes the full count.
    result.ErrorsBefore.back() = result.Errors.size();
    return result;
}

// The order must match what RowLead and SweepRows write, and a new fixed column belongs in
// IsColumn as well.
std::string SweepHeader(const TSweepPlan& plan)
{
    std::string header;
    for (const TVary& v : plan.Varies) (header += v.Name) += ',';
    return header + "Seed,RandSeed,Run,UntilMet,HeldFrom,Errors," + ObservablesCsvHeader();
}

// The cells that identify a run, ending in a comma. A missing seed or number leaves its cell empty
// but keeps the comma, so the columns stay aligned: value 5, replicate 0 and run 3 give `5,0,3,`
// without the RandSeed cell.
std::string RowLead(const TSweepRun& run, bool randSeed)
{
    std::string lead;
    for (const std::int64_t v : run.Values) (lead += std::to_string(v)) += ',';
    if (run.Seed) lead += std::to_string(*run.Seed);
    lead += ',';
    if (randSeed) {
        if (run.Seed) lead += std::to_string(ReplicateSeed(*run.Seed));
        lead += ',';
    }
    if (run.Run > 0) lead += std::to_string(run.Run);
    return lead += ',';
}

std::string SweepRows(const TSweepRun& run, const TRunResult& result)
{
    std::string lead = RowLead(run, true);
    // Stays empty when no `until` ran, which differs from 0, one that ran and did not hold.
    if (result.UntilMet) lead += *result.UntilMet ? '1' : '0';
    lead += ',';
    std::string rows;
    for (std::size_t k = 0; k < result.Rows.size(); ++k) {
        rows += lead;
        // The hold's first tick stands in the run's final row alone.
        if (k + 1 == result.Rows.size() && result.HeldFrom) rows += std::to_string(*result.HeldFrom);
        rows += ',';
        rows += std::to_string(k < result.ErrorsBefore.size() ? result.ErrorsBefore[k] : 0);
        rows += ',';
        (rows += ObservablesCsvRow(result.Rows[k])) += '\n';
    }
    return rows;
}

std::string ClustersHeader(const TSweepPlan& plan)
{
    std::string header;
    for (const TVary& v : plan.Varies) (header += v.Name) += ',';
    return header + "Seed,Run," + ClustersCsvHeader();
}

// Puts the run's lead before each stored cluster row. The stored text must end in a line break,
// because the loop steps from one break to the next.
std::string ClusterRows(const TSweepRun& run, const TRunResult& result)
{
    const std::string lead = RowLead(run, false);
    std::string rows;
    for (std::size_t at = 0, end; at < result.Clusters.size(); at = end + 1) {
        end = result.Clusters.find('\n', at);
        rows += lead;
        rows.append(result.Clusters, at, end - at + 1);
    }
    return rows;
}

// Writes a run as `A=5,Seed=0,Run=3`, the form ParseRunSpec reads. Seed is the replicate's number
// here, not the mixed value.
std::string RunSpec(const TSweepPlan& plan, const TSweepRun& run, bool withRun)
{
    std::string spec;
    const auto add = [&](const std::string& item) {
        if (!spec.empty()) spec += ',';
        spec += item;
    };
    for (std::size_t k = 0; k < plan.Varies.size(); ++k) add(plan.Varies[k].Name + "=" + std::to_string(run.Values[k]));
    if (run.Seed) add("Seed=" + std::to_string(*run.Seed));
    if (withRun && run.Run > 0) add("Run=" + std::to_string(run.Run));
    return spec;
}

// Rebuilds a plan and its single run from such a text. plan.Template must be set beforehand;
// Varies, Seeds and the run are overwritten, even when the text is then refused.
bool ParseRunSpec(std::string_view text, TSweepPlan& plan, TSweepRun& run, std::string& problem)
{
    const std::string templateText = plan.Template;
    std::vector<std::string> used = Placeholders(templateText);
    plan.Varies.clear();
    plan.Seeds = 0;
    run = {};
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        const std::size_t equals = item.find('=');
        std::int64_t value = 0;
        // Without an equals sign the name is empty, so IsName refuses the item before its value is
        // looked at.
        const std::string_view name = item.substr(0, equals == std::string_view::npos ? 0 : equals);
        if (!IsName(name) || !ParseInteger(item.substr(equals + 1), value)) {
            problem = "--one: expected NAME=VALUE,... with integer values, not ";
            problem += item;
            return false;
        }
        if (name == "Seed") {
            if (value < 0 || value > std::numeric_limits<std::uint32_t>::max()) {
                problem = "--one: Seed must lie between 0 and 4294967295";
                return false;
            }
            run.Seed = static_cast<std::uint32_t>(value);
            // One replicate is enough for CheckPlan to accept {Seed}; which one it is stands in
            // run.Seed.
            plan.Seeds = 1;
            continue;
        }
        if (name == "Run") {
            if (value < 1) {
                problem = "--one: Run must be 1 or more";
                return false;
            }
            run.Run = value;
            continue;
        }
        // A setting with one value. Both lists grow together, so the indices FillTemplate relies
        // on match.
        plan.Varies.push_back({std::string(name), std::to_string(value), {value}});
        run.Values.push_back(value);
    }
    // Run numbers begin at 1, so 0 means that none was given.
    if (run.Run == 0 && std::find(used.begin(), used.end(), "Run") != used.end()) {
        problem = "--one: the template names {Run}, so the run needs Run=K";
        return false;
    }
    // Finds what single items cannot show: a setting named twice, one the template does not use,
    // or a placeholder left without a value.
    return CheckPlan(plan, problem);
}

// Deals the runs out in turn: shard 1 of 3 over 10 runs gets 1, 4 and 7. Shards count from 0, and
// `shards` must be at least 1 or the loop would not advance. Shards 0 to shards - 1 together cover
// each run once.
std::vector<std::size_t> ShardRuns(std::size_t total, std::uint64_t shard, std::uint64_t shards)
{
    std::vector<std::size_t> runs;
    for (std::size_t k = shard; k < total; k += shards) runs.push_back(k);
    return runs;
}

std::vector<TRunResult> RunSweep(const TSweepPlan& plan, int jobs, std::ostream& out, const TFinished& finished)
{
    std::vector<std::size_t> all(PlanRuns(plan).size());
    for (std::size_t k = 0; k < all.size(); ++k) all[k] = k;
    return RunSweep(
        plan, jobs,
        [&](const std::string& rows) {
            out << rows;
            out.flush();
            // A stream that failed turns false here, which ends the sweep instead of playing runs
            // whose rows would be lost.
            return static_cast<bool>(out);
        },
        finished, all);
}

// Plays the runs named by `indices`, which must be valid positions in PlanRuns(plan). The result
// has a place for every planned run; those not played keep an empty result.
std::vector<TRunResult> RunSweep(const TSweepPlan& plan, int jobs, const TWriteRows& write, const TFinished& finished,
                                 const std::vector<std::size_t>& indices)
{
    const std::vector<TSweepRun> runs = PlanRuns(plan);
    std::vector<TRunResult> results(runs.size());
    std::vector<bool> done(runs.size(), false);
    std::mutex mutex;
    std::condition_variable changed;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stopped{false};
    std::atomic<bool> cancelled{false}; // interrupted: the runs under way end at their next tick
    // No more threads than runs, at most 1024 and at least one; with no indices that one thread
    // finds nothing to do and ends.
    jobs = std::max(1, std::min<int>(jobs, static_cast<int>(std::min<std::size_t>(indices.size(), 1024))));
    const auto work = [&] {
        // The atomic counter gives each position to one thread. `stopped` is read first, so no new
        // run begins once the sweep is ending.
        for (std::size_t at; !stopped && (at = next++) < indices.size();) {
            const std::size_t k = indices[at];
            TRunResult result = RunOne(plan, runs[k], jobs > 1, &cancelled);
            // Guards `results` and `done`, whose packed bits are not separate objects to write
            // from several threads. `finished` is called under this lock, so its calls never
            // overlap, and a slow one holds up the other threads and the writer.
            std::lock_guard lock(mutex);
            results[k] = std::move(result);
            done[k] = true;
            finished(k, runs[k], results[k]);
            changed.notify_one();
        }
        // The writer learns that no further run comes.
        std::lock_guard lock(mutex);
        changed.notify_one();
    };
    // The runs go on threads of their own while this one writes the rows as their turn comes.
    std::vector<std::jthread> workers;
    for (int j = 0; j < jobs; ++j) workers.emplace_back(work);
    std::unique_lock lock(mutex);
    for (const std::size_t k : indices) {
        // Wakes every 50 ms at the latest so that plan.Interrupted gets asked even during a long
        // run.
        while (!changed.wait_for(lock, std::chrono::milliseconds(50), [&] { return done[k] || stopped; })) {
            if (!plan.Interrupted) continue;
            // The callback runs without the lock, so threads can hand in results meanwhile.
            lock.unlock();
            const bool interrupted = plan.Interrupted();
            lock.lock();
            // `cancelled` ends the runs under way and `stopped` keeps new ones from starting; the
            // latter also satisfies the wait, so the loop ends.
            if (interrupted) stopped = cancelled = true;
        }
        if (!done[k] || cancelled) break;
        // A failed run adds no rows but does not stop the sweep; a write that fails does.
        if (results[k].Ok && !write(SweepRows(runs[k], results[k]))) break;
    }
    stopped = true;
    // The lock must go before the threads are joined: each takes it to hand in its result and
    // again on leaving, and would otherwise wait forever.
    lock.unlock();
    workers.clear();
    return results;
}

// Names the varied settings that made no difference to the rows. `runs` and `results` must match
// index by index; if the counts differ or a run failed, nothing can be concluded and the list is
// empty.
std::vector<std::string> SettingsWithoutEffect(const TSweepPlan& plan, const std::vector<TSweepRun>& runs,
                                               const std::vector<TRunResult>& results)
{
    std::vector<std::string> names;
    if (results.size() != runs.size() ||
        !std::all_of(results.begin(), results.end(), [](const TRunResult& r) { return r.Ok; }))
        return names;
    // What a run gave, apart from its place in the table and its varied values.
    const auto gave = [&](std::size_t k) {
        // Varied values and run number differ by design, so they are blanked before comparing.
        // Cluster rows are not part of the comparison.
        TSweepRun anonymous = runs[k];
        anonymous.Values.assign(anonymous.Values.size(), 0);
        anonymous.Run = 0;
        return SweepRows(anonymous, results[k]);
    };
    for (std::size_t v = 0; v < plan.Varies.size(); ++v) {
        // A single value leaves nothing to compare it with.
        if (plan.Varies[v].Values.size() < 2) continue;
        // Runs alike in every other value and the seed must give the same rows.
        std::map<std::pair<std::vector<std::int64_t>, std::optional<std::uint32_t>>, std::string> first;
        bool same = true;
        for (std::size_t k = 0; k < runs.size() && same; ++k) {
            std::vector<std::int64_t> others = runs[k].Values;
            others.erase(others.begin() + static_cast<std::ptrdiff_t>(v));
            // The first run of a group sets the rows the others must equal. With A=1,2 and
            // B=10,20, testing A compares runs 1 and 3, then 2 and 4; one difference clears A of
            // having no effect.
            const auto [at, fresh] = first.emplace(std::make_pair(others, runs[k].Seed), gave(k));
            same = fresh || at->second == gave(k);
        }
        if (same) names.push_back(plan.Varies[v].Name);
    }
    return names;
}

// x must be a varied setting, or Ticks when sampling gives several rows per run; y must be an
// observable. Unlike CheckPlan, success leaves `problem` as it was.
bool CheckPlotAxes(const TSweepPlan& plan, const std::string& x, const std::string& y, std::string& problem)
{
    const bool varied =
        std::any_of(plan.Varies.begin(), plan.Varies.end(), [&](const TVary& v) { return v.Name == x; });
    if (!varied && !(x == "Ticks" && plan.Every > 0)) {
        problem = "--plot: " + x + " is not a varied setting" + (plan.Every > 0 ? " nor Ticks" : "");
        return false;
    }
    if (FindObservable(y) < 0) {
        problem = "--plot: " + y + " is not an observable";
        return false;
    }
    return true;
}

} // namespace ui
