/*
 * Reads a sweep's CSV into runs and condenses them into plot lines with means and confidence
 * intervals. ReadSweepTable finds the columns by their header names and gathers neighbouring rows
 * of one run. PlotLines then groups the runs by the varied settings other than X, so runs that
 * differ only in seed meet at the same points. StudentT95 supplies the factor for the width of
 * each point's interval. PlotLines relies on what the reader ensures: as many Values as Varies, as
 * many numbers in a row as Observables, and at least one row in each run.
 */
#include "SweepTable.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

namespace ui {

namespace {

// Splits at every comma, with no quoting; empty cells count, so "a,,b" gives three cells and an
// empty line gives one.
std::vector<std::string> Cells(const std::string& line)
{
    std::vector<std::string> cells;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(',', start);
        cells.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return cells;
        start = comma + 1;
    }
}

// True only when the whole cell is the number: "12x" fails because parsing ends early, and an
// empty or out-of-range one by its error. from_chars ignores the locale and takes no leading blank
// or plus sign.
template <class T> bool Number(const std::string& text, T& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

} // namespace

bool ReadSweepTable(std::istream& in, TSweepTable& table, std::string& problem)
{
    table = {};
    std::string line;
    if (!std::getline(in, line)) {
        problem = "the table is empty";
        return false;
    }
    const std::vector<std::string> header = Cells(line);
    const auto seed = std::find(header.begin(), header.end(), "Seed");
    const auto until = std::find(header.begin(), header.end(), "UntilMet");
    const auto run = std::find(header.begin(), header.end(), "Run");
    if (seed == header.end() || until == header.end() || run == header.end() || until + 1 == header.end()) {
        problem = "line 1 is not the header of a sweep's table (no Seed, Run and UntilMet before the observables)";
        return false;
    }
    table.Varies.assign(header.begin(), seed);
    // A table of this version has HeldFrom and Errors after UntilMet; an older one has not.
    auto observables = until + 1;
    // Each name is stepped over only if it comes next, in this order, so tables with both, one or
    // neither are read alike.
    for (const char* column : {"HeldFrom", "Errors"})
        if (observables != header.end() && *observables == column) ++observables;
    if (observables == header.end()) {
        problem = "line 1 is not the header of a sweep's table (no observables after UntilMet)";
        return false;
    }
    table.Observables.assign(observables, header.end());
    const auto runAt = static_cast<std::size_t>(run - header.begin());
    const auto firstObservable = static_cast<std::size_t>(observables - header.begin());
    std::string lastKey;
    for (std::size_t number = 2; std::getline(in, line); ++number) {
        const std::vector<std::string> cells = Cells(line);
        TSweepTable::TRun row;
        // The cell count is checked first: once `ok` is false the loops below do not index into a
        // row that is too short.
        bool ok = cells.size() == header.size();
        for (std::size_t k = 0; ok && k < table.Varies.size(); ++k) ok = Number(cells[k], row.Values.emplace_back());
        std::vector<double> values(table.Observables.size());
        for (std::size_t k = 0; ok && k < values.size(); ++k) ok = Number(cells[firstObservable + k], values[k]);
        if (!ok) {
            problem = "line " + std::to_string(number) + " is not a row of the table";
            return false;
        }
        // A run's rows share its settings, seed and place in the table.
        std::string key;
        // The comma after each cell keeps 1,23 and 12,3 apart.
        for (std::size_t k = 0; k <= runAt; ++k) (key += cells[k]) += ',';
        row.UntilUnmet = cells[static_cast<std::size_t>(until - header.begin())] == "0";
        // Only a change of key starts a run, so just neighbouring rows are joined; the first row
        // always starts one.
        if (table.Runs.empty() || key != lastKey) table.Runs.push_back(std::move(row));
        table.Runs.back().Rows.push_back(std::move(values));
        lastKey = key;
    }
    return true;
}

// The degrees of freedom are one less than the number of runs: 4 runs give 3, hence 3.182.
double StudentT95(int freedom)
{
    static constexpr double kTable[] = {12.706, 4.303, 3.182, 2.776, 2.571, 2.447, 2.365, 2.306, 2.262, 2.228,
                                        2.201,  2.179, 2.160, 2.145, 2.131, 2.120, 2.110, 2.101, 2.093, 2.086,
                                        2.080,  2.074, 2.069, 2.064, 2.060, 2.056, 2.052, 2.048, 2.045, 2.042};
    if (freedom < 1) return 0.0;
    if (freedom <= 30) return kTable[freedom - 1];
    // Beyond the table: the normal quantile with the first two terms of its expansion in 1/df.
    const double z = 1.959964, n = freedom;
    // Joins the table closely: 31 gives about 2.039, after 2.042 for 30.
    return z + (z * z * z + z) / (4 * n) + (5 * z * z * z * z * z + 16 * z * z * z + 3 * z) / (96 * n * n);
}

bool PlotLines(const TSweepTable& table, const std::string& x, const std::string& y, std::vector<TPlotLine>& lines,
               std::string& problem)
{
    const auto vx = std::find(table.Varies.begin(), table.Varies.end(), x);
    // A varied setting called Ticks takes precedence over the observable of that name.
    const bool overTime = x == "Ticks" && vx == table.Varies.end();
    const auto ticks = std::find(table.Observables.begin(), table.Observables.end(), "Ticks");
    if (vx == table.Varies.end() && (!overTime || ticks == table.Observables.end())) {
        problem = x + " is neither a varied setting of the table (" + std::to_string(table.Varies.size()) +
                  " before Seed) nor Ticks";
        return false;
    }
    const auto vy = std::find(table.Observables.begin(), table.Observables.end(), y);
    if (vy == table.Observables.end()) {
        problem = y + " is not an observable of the table";
        return false;
    }
    // Over time this is Varies.size(), which no index below equals, so every setting goes into the
    // line's key and label.
    const auto xi = static_cast<std::size_t>(vx - table.Varies.begin());
    const auto yi = static_cast<std::size_t>(vy - table.Observables.begin());
    const auto ti = static_cast<std::size_t>(ticks - table.Observables.begin());
    // Lines keyed by the other settings' values; points by X, over the runs.
    struct TPoint {
        double Sum = 0.0, Min = 0.0, Max = 0.0;
        // Kept besides the sum because the squared deviations need the final mean.
        std::vector<double> Values;
        int Count = 0, Unmet = 0;
    };
    // keys, points and `lines` grow together: one index means the same line in all three, in order
    // of first appearance.
    std::vector<std::vector<std::int64_t>> keys;
    std::vector<std::map<double, TPoint>> points;
    // Cleared only after the checks, so a refused call leaves the caller's lines as they were.
    lines.clear();
    for (const TSweepTable::TRun& run : table.Runs) {
        std::vector<std::int64_t> key;
        std::string label;
        for (std::size_t j = 0; j < table.Varies.size(); ++j) {
            if (j == xi) continue;
            key.push_back(run.Values[j]);
            if (!label.empty()) label += ", ";
            ((label += table.Varies[j]) += '=') += std::to_string(run.Values[j]);
        }
        auto at = std::find(keys.begin(), keys.end(), key);
        if (at == keys.end()) {
            keys.push_back(key);
            lines.emplace_back().Label = label;
            points.emplace_back();
            // push_back may have moved the storage, so the iterator is taken anew.
            at = keys.end() - 1;
        }
        auto& line = points[static_cast<std::size_t>(at - keys.begin())];
        const auto add = [&](double px, const std::vector<double>& row) {
            // Creates an empty point at a new X; its zero Count makes the first value both Min and
            // Max.
            TPoint& p = line[px];
            p.Min = p.Count == 0 ? row[yi] : std::min(p.Min, row[yi]);
            p.Max = p.Count == 0 ? row[yi] : std::max(p.Max, row[yi]);
            p.Sum += row[yi];
            p.Values.push_back(row[yi]);
            ++p.Count;
            // Adds 1 for a run whose until was not met; over time, such a run counts at each of
            // its rows' ticks.
            p.Unmet += run.UntilUnmet;
        };
        if (overTime)
            for (const auto& row : run.Rows) add(row[ti], row);
        else
            add(static_cast<double>(run.Values[xi]), run.Rows.back()); // the run's end
    }
    // The map hands out its points by ascending X, whatever the order of the runs in the table.
    for (std::size_t l = 0; l < lines.size(); ++l)
        for (const auto& [px, p] : points[l]) {
            lines[l].X.push_back(px);
            const double mean = p.Sum / p.Count;
            lines[l].Mean.push_back(mean);
            lines[l].Min.push_back(p.Min);
            lines[l].Max.push_back(p.Max);
            double half = 0.0;
            if (p.Count > 1) {
                double squares = 0.0;
                for (const double v : p.Values) squares += (v - mean) * (v - mean);
                // The sample variance over the count, rooted, is the mean's standard error. Values
                // 1, 2 and 3 have mean 2 and squares 2: sqrt(2 / 2 / 3) is 0.577, times 4.303 for
                // 2 degrees of freedom gives a half width of about 2.48. A single value keeps 0,
                // so Low and High equal the mean.
                half = StudentT95(p.Count - 1) * std::sqrt(squares / (p.Count - 1) / p.Count);
            }
            lines[l].Low.push_back(mean - half);
            lines[l].High.push_back(mean + half);
            lines[l].Count.push_back(p.Count);
            lines[l].Unmet.push_back(p.Unmet);
        }
    problem.clear();
    return true;
}

} // namespace ui
