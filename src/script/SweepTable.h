#pragma once
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace ui {

// A sweep's table read back from its CSV, as the sweep wrote it (now or by an earlier
// version): the varied settings are the columns before Seed, the observables those after
// UntilMet; rows of one run follow one another.
struct TSweepTable {
    struct TRun {
        std::vector<std::int64_t> Values; // of the varied settings
        std::vector<std::vector<double>> Rows; // each row's observables, by the table's columns
        bool UntilUnmet = false; // its last until ran and was not met (UntilMet 0)
    };
    std::vector<std::string> Varies;
    std::vector<std::string> Observables;
    std::vector<TRun> Runs;
};
// False, with `problem` naming the line, when the text is not such a table.
bool ReadSweepTable(std::istream& in, TSweepTable& table, std::string& problem);

// One line of a plot: the observable's mean, least and greatest value over the runs at each
// value of X (a varied setting, or Ticks for a point at each row's tick), for one combination
// of the other settings.
struct TPlotLine {
    std::string Label; // the other settings, "A=1, B=2" (empty when there are none)
    std::vector<double> X, Mean, Min, Max;
    // The 95 % interval of the mean over the runs at each point (Student's t; the mean itself
    // when one run alone has a point there), how many runs, and how many of them did not meet
    // their until.
    std::vector<double> Low, High;
    std::vector<int> Count, Unmet;
};
// The two-sided 95 % quantile of Student's t with `freedom` degrees of freedom (from 1).
double StudentT95(int freedom);
// False when X is neither a varied setting nor Ticks, or Y not an observable of the table.
bool PlotLines(const TSweepTable& table, const std::string& x, const std::string& y, std::vector<TPlotLine>& lines,
               std::string& problem);

} // namespace ui
