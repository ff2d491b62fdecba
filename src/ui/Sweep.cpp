/*
 * Runs a script template once for each combination of setting values and seeds, and turns the
 * outcomes into CSV rows or plot lines. ParseVary and CheckPlan refuse bad input first; PlanRuns
 * then fixes the order of the runs, and an index into that list identifies a run from there on.
 * RunSweep hands the indices to its workers, where RunOne fills the template and executes it,
 * while rows are written strictly in index order. PlotLines relies on the same order to group
 * seeds into points.
 */
#include "Sweep.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <sstream>
#include <thread>

#include "ScriptRunner.h"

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

bool IsName(std::string_view s)
{
    return !s.empty() && IsNameStart(s[0]) && std::all_of(s.begin(), s.end(), IsNameChar);
}

// Calls `placeholder(name)` for each {NAME} of `text` and `literal(piece)` for the text between.
template <class Placeholder, class Literal>
void ScanTemplate(std::string_view text, Placeholder placeholder, Literal literal)
{
    // `from` marks the end of what has been handed out. For "a{X}b{1}" the calls are literal "a",
    // placeholder X, literal "b{1}", since 1 is no name.
    std::size_t from = 0;
    for (std::size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{', open + 1)) {
        const std::size_t close = text.find('}', open + 1);
        // Without a closing brace after this one, no later opening brace can have one either, so
        // the rest is plain text.
        if (close == std::string_view::npos) break;
        const std::string_view name = text.substr(open + 1, close - open - 1);
        // Only the opening brace is skipped, not the text up to the closing one: in "{ {X}" the
        // search goes on at the second brace and still finds X.
        if (!IsName(name)) continue;
        literal(text.substr(from, open - from));
        placeholder(name);
        from = close + 1;
        open = close;
    }
    literal(text.substr(from));
}

bool ParseInteger(std::string_view text, std::int64_t& value)
{
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars reads a minus sign but no plus sign, so a leading plus is stepped over here.
    if (first != last && *first == '+') ++first;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    // The whole text must be used up: "12x" stops at x and fails, as do empty text and a number
    // beyond 64 bits.
    return first != last && ec == std::errc() && ptr == last;
}

// Names that already head a column of the table. CheckPlan refuses them for settings, so that no
// heading appears twice and "Seed=" in a run spec has one meaning.
bool IsColumn(std::string_view name)
{
    if (name == "Seed") return true;
    for (const char* observable : ObservableNames())
        if (name == observable) return true;
    return false;
}

} // namespace

// Holds From at least. From 1 to 6 by 2 gives 1, 3, 5: at 5 the remaining distance 1 is less than
// the step, so 7 is never formed. Step must be 1 or more, which ParseVary ensures.
std::vector<std::int64_t> TVary::Values() const
{
    std::vector<std::int64_t> values;
    for (std::int64_t v = From;; v += Step) {
        values.push_back(v);
        if (To - v < Step) break; // also where v + Step would overflow
    }
    return values;
}

bool ParseVary(std::string_view text, TVary& vary, std::string& problem)
{
    // `problem` starts as the common beginning of every message and is cleared only on success. On
    // failure `vary` may already be partly overwritten.
    const std::size_t equals = text.find('=');
    problem = "--vary ";
    problem += text;
    if (equals == std::string_view::npos) {
        problem += ": expected NAME=FROM:TO[:STEP]";
        return false;
    }
    vary.Name = std::string(text.substr(0, equals));
    if (!IsName(vary.Name)) {
        problem += ": the name must be letters, digits and _, not beginning with a digit";
        return false;
    }
    std::vector<std::string_view> parts;
    std::string_view range = text.substr(equals + 1);
    // Cuts at each colon, and what remains is the last part. "0:10:" therefore yields an empty
    // third part, which ParseInteger refuses.
    for (std::size_t colon; (colon = range.find(':')) != std::string_view::npos; range.remove_prefix(colon + 1))
        parts.push_back(range.substr(0, colon));
    parts.push_back(range);
    vary.Step = 1;
    if (parts.size() < 2 || parts.size() > 3 || !ParseInteger(parts[0], vary.From) ||
        !ParseInteger(parts[1], vary.To) || (parts.size() == 3 && !ParseInteger(parts[2], vary.Step))) {
        problem += ": expected integers FROM:TO or FROM:TO:STEP";
        return false;
    }
    // Must come before the count below, which divides by Step.
    if (vary.Step < 1) {
        problem += ": STEP must be 1 or more";
        return false;
    }
    if (vary.From > vary.To) {
        problem += ": FROM is greater than TO";
        return false;
    }
    // The quotient is one less than the number of values: 0:999999 gives 999999 and passes with
    // exactly a million, 0:1000000 is refused.
    if ((vary.To - vary.From) / vary.Step >= 1'000'000) {
        problem += ": more than a million values";
        return false;
    }
    problem.clear();
    return true;
}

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

bool CheckPlan(const TSweepPlan& plan, std::string& problem)
{
    // Comparing each name with the earlier ones finds every duplicate. Distinct names matter
    // because FillTemplate inserts the value of every setting whose name matches.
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
    }
    // An unknown name must stop the sweep here, because FillTemplate would silently put nothing in
    // its place.
    for (const std::string& name : Placeholders(plan.Template)) {
        const bool varied =
            std::any_of(plan.Varies.begin(), plan.Varies.end(), [&](const TVary& v) { return v.Name == name; });
        if (!varied) {
            problem = "the template names {" + name + "}, which no --vary gives";
            return false;
        }
    }
    // The upper limit is 2^32 because PlanRuns numbers the seeds from 0 and stores them in 32
    // bits: the last one is then 4294967295. Zero passes and means runs without a seed.
    if (plan.Seeds < 0 || plan.Seeds > std::int64_t{1} << 32) {
        problem = "--seeds must lie between 1 and 4294967296";
        return false;
    }
    problem.clear();
    return true;
}

std::vector<TSweepRun> PlanRuns(const TSweepPlan& plan)
{
    std::vector<std::vector<std::int64_t>> values;
    for (const TVary& v : plan.Varies) values.push_back(v.Values());
    std::vector<TSweepRun> runs;
    // Works like an odometer, with one position per setting. With 2 and 3 values the positions run
    // 00, 01, 02, 10, 11, 12: after 02 the last one wraps to 0 and carries into the first.
    std::vector<std::size_t> at(values.size(), 0);
    for (;;) {
        TSweepRun run;
        for (std::size_t k = 0; k < values.size(); ++k) run.Values.push_back(values[k][at[k]]);
        // Without seeds the combination gives one run whose Seed stays empty, so RunOne sends no
        // seed line.
        if (plan.Seeds == 0)
            runs.push_back(run);
        else
            for (std::int64_t s = 0; s < plan.Seeds; ++s) {
                run.Seed = static_cast<std::uint32_t>(s);
                runs.push_back(run);
            }
        // The last setting turns fastest.
        std::size_t k = values.size();
        while (k > 0 && ++at[k - 1] == values[k - 1].size()) at[--k] = 0;
        // k reaches 0 only when every position has wrapped, that is after the last combination.
        // With no varied settings this happens at once, after a single run without values.
        if (k == 0) return runs;
    }
}

std::string FillTemplate(const TSweepPlan& plan, const TSweepRun& run)
{
    // Values are matched to names by index, so run.Values must follow the order of plan.Varies.
    // Text in braces that is no name passes through unchanged, and inserted values are not scanned
    // again.
    std::string script;
    ScanTemplate(
        plan.Template,
        [&](std::string_view name) {
            for (std::size_t k = 0; k < plan.Varies.size(); ++k)
                if (plan.Varies[k].Name == name) script += std::to_string(run.Values[k]);
        },
        [&](std::string_view piece) { script += piece; });
    return script;
}

TRunResult RunOne(const TSweepPlan& plan, const TSweepRun& run, bool soloWorker)
{
    std::ostringstream out, err;
    ScriptRunner runner(out, err);
    runner.SetScriptFolder(plan.TemplateFolder);
    // Must be set before the script runs, as its lines are what make the world work.
    if (soloWorker) runner.Window().Plate().Workers.SetLimit(1);
    TRunResult result;
    // The seed is set before the first line, so that the template's line numbers stand.
    std::string problem;
    // On failure the result is returned with Ok still false and Observed untouched; callers must
    // look at Ok first.
    if (run.Seed && !runner.RunLine("seed " + std::to_string(*run.Seed), problem)) {
        result.Problem = problem;
        return result;
    }
    std::istringstream script(FillTemplate(plan, run));
    if (runner.Run(script) != 0) {
        // The runner reports through `err`, so its text becomes the message, without the line
        // breaks at its end.
        result.Problem = err.str();
        while (!result.Problem.empty() && result.Problem.back() == '\n') result.Problem.pop_back();
        return result;
    }
    result.Ok = true;
    result.Observed = Observe(runner.Window().Plate(), runner.Window().Ticks());
    return result;
}

std::string SweepHeader(const TSweepPlan& plan)
{
    // The Seed column is there even when the plan has no seeds, so the columns match SweepRow in
    // either case.
    std::string header;
    for (const TVary& v : plan.Varies) (header += v.Name) += ',';
    return header + "Seed," + ObservablesCsvHeader();
}

std::string SweepRow(const TSweepRun& run, const TObservables& observed)
{
    std::string row;
    for (const std::int64_t v : run.Values) (row += std::to_string(v)) += ',';
    // Without a seed the field stays empty but keeps its comma: values 3 and 7 begin the row as
    // "3,7,,".
    if (run.Seed) row += std::to_string(*run.Seed);
    return (row += ',') + ObservablesCsvRow(observed);
}

std::string RunSpec(const TSweepPlan& plan, const TSweepRun& run)
{
    // Settings A=3 and B=7 with seed 5 give "A=3,B=7,Seed=5". A run with neither settings nor seed
    // gives an empty text, which ParseRunSpec accepts.
    std::string spec;
    for (std::size_t k = 0; k < plan.Varies.size(); ++k) {
        if (!spec.empty()) spec += ',';
        ((spec += plan.Varies[k].Name) += '=') += std::to_string(run.Values[k]);
    }
    if (run.Seed) {
        if (!spec.empty()) spec += ',';
        spec += "Seed=" + std::to_string(*run.Seed);
    }
    return spec;
}

bool ParseRunSpec(std::string_view text, TSweepPlan& plan, TSweepRun& run, std::string& problem)
{
    // The old ranges and seeds go first, but the template stays: CheckPlan at the end compares the
    // names read here with it, so it must be filled in before the call.
    plan.Varies.clear();
    plan.Seeds = 0;
    run = {};
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        const std::size_t equals = item.find('=');
        std::int64_t value = 0;
        // Without an equals sign the name is empty and IsName refuses the item before the value is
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
            plan.Seeds = 1;
            continue;
        }
        // A range from the value to itself, so that the plan and the run agree: Varies and Values
        // grow together and keep matching indices.
        plan.Varies.push_back({std::string(name), value, value, 1});
        run.Values.push_back(value);
    }
    return CheckPlan(plan, problem);
}

std::vector<TRunResult> RunSweep(const TSweepPlan& plan, int jobs, std::ostream& out, const TFinished& finished)
{
    const std::vector<TSweepRun> runs = PlanRuns(plan);
    std::vector<TRunResult> results(runs.size());
    // Guarded by the mutex like `results`. Even different elements must not be written at the same
    // time, since vector<bool> packs several into one word.
    std::vector<bool> done(runs.size(), false);
    std::mutex mutex;
    std::condition_variable changed;
    std::atomic<std::size_t> next{0};
    // No more threads than runs, and at least one: 8 jobs for 5 runs become 5, and 0 becomes 1.
    jobs = std::max(1, std::min<int>(jobs, static_cast<int>(runs.size())));
    const auto work = [&] {
        // The atomic increment gives each index to exactly one worker. A worker ends when it draws
        // an index past the last run.
        for (std::size_t k; (k = next++) < runs.size();) {
            TRunResult result = RunOne(plan, runs[k], jobs > 1);
            // Taken only after the run, so the runs themselves go on side by side. `finished` is
            // called under the lock: its calls never overlap each other or the writing of a row,
            // and a slow one holds up the other workers.
            std::lock_guard lock(mutex);
            results[k] = std::move(result);
            done[k] = true;
            finished(k, runs[k], results[k]);
            changed.notify_one();
        }
    };
    // One job runs on the calling thread; several run on threads of their own while the
    // calling thread writes the rows.
    std::vector<std::jthread> workers;
    if (jobs == 1)
        work();
    else
        for (int j = 0; j < jobs; ++j) workers.emplace_back(work);
    // Taken only now because work() locks the same mutex: with one job it runs on this thread and
    // would block itself.
    std::unique_lock lock(mutex);
    for (std::size_t k = 0; k < runs.size(); ++k) {
        // Waiting releases the mutex so that workers can store results. The condition is tested
        // first, so a run that ended earlier is not waited for. If run 2 ends before run 1, its
        // row waits for run 1's turn.
        changed.wait(lock, [&] { return done[k]; });
        // A failed run gets no row; its message stays in the returned results.
        if (!results[k].Ok) continue;
        out << SweepRow(runs[k], results[k].Observed) << '\n';
        out.flush();
    }
    // On leaving, `lock` is released first, then the threads are joined, and only then do the
    // mutex and the other things they use go away. This follows from the order of declaration.
    return results;
}

bool PlotLines(const TSweepPlan& plan, const std::vector<TSweepRun>& runs, const std::vector<TRunResult>& results,
               const std::string& x, const std::string& y, std::vector<TPlotLine>& lines, std::string& problem)
{
    // `runs` and `results` must have equal indices, as PlanRuns and RunSweep give them. Both names
    // are checked before `lines` is cleared, so a refused call leaves it as it was.
    const auto vx = std::find_if(plan.Varies.begin(), plan.Varies.end(), [&](const TVary& v) { return v.Name == x; });
    if (vx == plan.Varies.end()) {
        problem = "--plot: " + x + " is not a varied setting";
        return false;
    }
    const auto names = ObservableNames();
    const auto oy = std::find_if(names.begin(), names.end(), [&](const char* name) { return y == name; });
    if (oy == names.end()) {
        problem = "--plot: " + y + " is not an observable";
        return false;
    }
    const auto xi = static_cast<std::size_t>(vx - plan.Varies.begin());
    const auto yi = static_cast<std::size_t>(oy - names.begin());
    // Lines keyed by the other settings' values, points by X, in the table's order.
    std::vector<std::vector<std::int64_t>> keys;
    std::vector<std::vector<int>> counts;
    lines.clear();
    for (std::size_t k = 0; k < runs.size(); ++k) {
        // A failed run adds nothing, so a point whose seeds all failed is missing from its line.
        if (!results[k].Ok) continue;
        std::vector<std::int64_t> key;
        std::string label;
        for (std::size_t j = 0; j < plan.Varies.size(); ++j) {
            if (j == xi) continue;
            key.push_back(runs[k].Values[j]);
            if (!label.empty()) label += ", ";
            ((label += plan.Varies[j].Name) += '=') += std::to_string(runs[k].Values[j]);
        }
        // With A in {1, 2} outermost, B in {1, 2} and A as X, the runs alternate between the keys
        // B=1 and B=2. Each line still receives its points in the order A=1, A=2.
        auto at = std::find(keys.begin(), keys.end(), key);
        if (at == keys.end()) {
            keys.push_back(key);
            lines.push_back({label, {}, {}, {}, {}});
            counts.emplace_back();
            at = keys.end() - 1;
        }
        // These references are taken after the growth above, which could move the elements and
        // leave earlier references dangling.
        TPlotLine& line = lines[static_cast<std::size_t>(at - keys.begin())];
        std::vector<int>& count = counts[static_cast<std::size_t>(at - keys.begin())];
        const double px = static_cast<double>(runs[k].Values[xi]);
        const double py = ObservableValue(results[k].Observed, yi);
        // The table's order brings equal X values of one line together, so comparing with the last
        // point is enough. Least and greatest start from the first value, not from 0, which might
        // lie outside the data.
        if (line.X.empty() || line.X.back() != px) {
            line.X.push_back(px);
            line.Mean.push_back(0.0);
            line.Min.push_back(py);
            line.Max.push_back(py);
            count.push_back(0);
        }
        // The seeds of one point are consecutive runs: summed here, divided below.
        line.Mean.back() += py;
        ++count.back();
        line.Min.back() = std::min(line.Min.back(), py);
        line.Max.back() = std::max(line.Max.back(), py);
    }
    // Every point has counted at least one run, so the divisor is never 0. Seeds giving 2, 4 and 9
    // make a mean of 15 / 3 = 5.
    for (std::size_t l = 0; l < lines.size(); ++l)
        for (std::size_t p = 0; p < lines[l].X.size(); ++p) lines[l].Mean[p] /= counts[l][p];
    problem.clear();
    return true;
}

} // namespace ui
