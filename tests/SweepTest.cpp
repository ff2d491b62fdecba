// Sweeps: every row is the run a person would make by hand, in the table's order whatever
// the number of jobs; bad arguments are refused before any run; a failing run loses its row.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "script/ScriptRunner.h"
#include "script/Sweep.h"
#include "script/SweepTable.h"

namespace {

// {R} and {D} are filled in for each run, {R} before the agents are created and {D} after it.
const char* kTemplate = "edit Edi_NrRed {R}\n"
                        "click Button_Create\n"
                        "click ButtonCreateB\n"
                        "slider ScrollBar_DistBlau {D}\n"
                        "idle 20\n";

// A newline at the end of the text adds no empty last line, so the number of lines equals the
// number of table rows.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The values of the JSON line `stats` prints, in order, as a CSV row.
std::string StatsValues(const std::string& json)
{
    // Each colon starts a value that runs to the next comma or closing brace:
    // {"Ticks":5,"Agents":20} becomes 5,20. This holds only for a flat object whose names and
    // values contain no colon, comma or brace.
    std::string values;
    for (std::size_t k = 0; k < json.size(); ++k)
        if (json[k] == ':') {
            const std::size_t end = json.find_first_of(",}", k);
            if (!values.empty()) values += ',';
            values += json.substr(k + 1, end - k - 1);
        }
    return values;
}

// For ranges that are expected to parse. A failure is recorded, but the test goes on with whatever
// was filled in.
ui::TVary Vary(const std::string& text)
{
    ui::TVary vary;
    std::string problem;
    EXPECT_TRUE(ui::ParseVary(text, vary, problem)) << problem;
    return vary;
}

// A snapshot of a small world, for templates that load one.
std::string SnapshotPath()
{
    // A static local, so the snapshot is made on the first call and later calls in the same
    // process reuse the file.
    static const std::string path = [] {
        // Test processes run side by side: each writes a file of its own.
        const auto file =
            (std::filesystem::temp_directory_path() / ("moveplate-sweep-test-" + std::to_string(::getpid()) + ".snap"))
                .string();
        // The world is saved at tick 4, a number that the test of failing runs counts on.
        std::istringstream in("click Button_Create\nclick ButtonCreateB\nidle 4\nsave " + file + "\n");
        std::ostringstream out, err;
        ui::ScriptRunner runner(out, err);
        EXPECT_EQ(runner.Run(in), 0) << err.str();
        return file;
    }();
    return path;
}

struct SweepCase {
    const char* Name;
    std::string Template;
    std::vector<std::string> Varies;
    std::int64_t Seeds;
    std::uint64_t Every;
    std::size_t Runs, Rows;
    const char* UntilMet; // the column's value on every row
    const char* HeldFrom = ""; // the column's value on a run's final row (empty on the others)
};

class Sweeps : public testing::TestWithParam<SweepCase> {};

// Every row is what the run's script gives by hand: the end row is `stats` at its end, the
// rows of --every those of `record stats EVERY`; the seeds give different runs.
TEST_P(Sweeps, EveryRowIsTheRunByHand)
{
    const SweepCase& c = GetParam();
    ui::TSweepPlan plan;
    plan.Template = c.Template;
    for (const auto& v : c.Varies) plan.Varies.push_back(Vary(v));
    plan.Seeds = c.Seeds;
    plan.Every = c.Every;
    std::string problem;
    ASSERT_TRUE(ui::CheckPlan(plan, problem)) << problem;
    const auto runs = ui::PlanRuns(plan);
    ASSERT_EQ(runs.size(), c.Runs);
    ASSERT_TRUE(ui::CheckRuns(plan, runs).empty());

    std::ostringstream one, two;
    ui::RunSweep(plan, 1, one, [](std::size_t, const ui::TSweepRun&, const ui::TRunResult&) {});
    ui::RunSweep(plan, 2, two, [](std::size_t, const ui::TSweepRun&, const ui::TRunResult&) {});
    EXPECT_EQ(one.str(), two.str()); // the same rows in the same order
    const auto rows = Lines(one.str());
    ASSERT_EQ(rows.size(), c.Rows);
    const auto csv =
        (std::filesystem::temp_directory_path() / ("moveplate-sweep-every-" + std::to_string(::getpid()) + ".csv"))
            .string();
    std::size_t at = 0;
    std::vector<std::string> ends;
    for (std::size_t k = 0; k < runs.size(); ++k) {
        std::string script = c.Every > 0 ? "record stats " + std::to_string(c.Every) + " " + csv + "\n" : "";
        if (runs[k].Seed && !ui::PlacesSeed(plan.Template))
            script += "seed " + std::to_string(ui::ReplicateSeed(*runs[k].Seed)) + "\n";
        script += ui::FillTemplate(plan, runs[k]) + "stats\n";
        std::istringstream in(script);
        std::ostringstream out, err;
        ui::ScriptRunner runner(out, err);
        ASSERT_EQ(runner.Run(in), 0) << err.str();
        std::string lead;
        for (const auto v : runs[k].Values) lead += std::to_string(v) + ",";
        lead += runs[k].Seed ? std::to_string(*runs[k].Seed) : "";
        lead += "," + (runs[k].Seed ? std::to_string(ui::ReplicateSeed(*runs[k].Seed)) : "");
        lead += "," + std::to_string(k + 1) + "," + c.UntilMet + ",";
        // HeldFrom stands in a run's final row alone; no error box was shown (Errors 0).
        const std::string end = lead + c.HeldFrom + ",0," + StatsValues(Lines(out.str()).back());
        std::vector<std::string> expected;
        if (c.Every > 0) {
            const auto recorded = Lines(std::string(std::istreambuf_iterator<char>(std::ifstream(csv).rdbuf()), {}));
            for (std::size_t r = 1; r < recorded.size(); ++r) expected.push_back(lead + ",0," + recorded[r]);
        }
        // A run that ends on a recorded tick has its final row there.
        if (!expected.empty() && end.substr(end.find(",0,")) == expected.back().substr(expected.back().find(",0,")))
            expected.back() = end;
        else
            expected.push_back(end);
        for (const std::string& row : expected) EXPECT_EQ(rows[at++], row) << "run " << k;
        ends.push_back(end.substr(end.find(',' + std::to_string(k + 1) + ',')));
    }
    EXPECT_EQ(at, rows.size());
    // Replicates differ: no two seeds of a combination end alike.
    if (c.Seeds > 1)
        for (std::size_t k = 1; k < ends.size(); ++k)
            if (runs[k].Values == runs[k - 1].Values) {
                EXPECT_NE(ends[k].substr(ends[k].find(',', 1)), ends[k - 1].substr(ends[k - 1].find(',', 1)));
            }
    std::filesystem::remove(csv);
}

INSTANTIATE_TEST_SUITE_P(
    Sweep, Sweeps,
    testing::Values(
        SweepCase{"NoVary", "click Button_Create\nidle 10\n", {}, 0, 0, 1, 1, ""},
        SweepCase{"NoVaryThreeSeeds", "click Button_Create\nidle 10\n", {}, 3, 0, 3, 3, ""},
        SweepCase{"OneVary", "edit Edi_NrRed {R}\nclick Button_Create\nidle 10\n", {"R=5:25:10"}, 0, 0, 3, 3, ""},
        SweepCase{"AList", "edit Edi_NrRed {R}\nclick Button_Create\nidle 10\n", {"R=25,5"}, 0, 0, 2, 2, ""},
        SweepCase{"TwoVariesTwoSeeds", kTemplate, {"R=10:20:10", "D=20:40:20"}, 2, 0, 8, 8, ""},
        SweepCase{"SeedAfterReset",
                  "click Button_Create\nidle 3\nreset\nseed {Seed}\nclick Button_Create\nidle 10\n",
                  {},
                  3,
                  0,
                  3,
                  3,
                  ""},
        SweepCase{"SeedAfterLoad",
                  "load " + SnapshotPath() + "\nseed {Seed}\nclick ButtonCreateY\nidle 10\n",
                  {},
                  2,
                  0,
                  2,
                  2,
                  ""},
        SweepCase{"EveryTenTicks", "click Button_Create\nclick ButtonCreateB\nidle 25\n", {}, 2, 10, 2, 6, ""},
        SweepCase{"EveryEndingOnARow", "click Button_Create\nidle 20\n", {}, 0, 10, 1, 2, ""},
        SweepCase{"EveryNoTick", "click Button_Create\n", {}, 0, 10, 1, 1, ""},
        SweepCase{"UntilMet", "click Button_Create\nuntil Ticks >= {T} max 10\n", {"T=3"}, 0, 0, 1, 1, "1", "3"},
        SweepCase{
            "UntilHeldFrom", "click Button_Create\nuntil Ticks >= 2 for 4 max 10\nidle 2\n", {}, 0, 0, 1, 1, "1", "2"},
        SweepCase{"UntilNotMet", "click Button_Create\nuntil Agents < 5 max 3\n", {}, 0, 2, 1, 2, "0"}),
    [](const testing::TestParamInfo<SweepCase>& p) { return std::string(p.param.Name); });

TEST(Sweep, RunsAreInTableOrderFirstVaryOutermostSeedsInnermost)
{
    ui::TSweepPlan plan;
    plan.Varies = {Vary("A=1:2"), Vary("B=7:9:2")};
    plan.Seeds = 2;
    std::string order;
    for (const auto& run : ui::PlanRuns(plan)) order += ui::RunSpec(plan, run) + " ";
    EXPECT_EQ(order, "A=1,B=7,Seed=0 A=1,B=7,Seed=1 A=1,B=9,Seed=0 A=1,B=9,Seed=1 "
                     "A=2,B=7,Seed=0 A=2,B=7,Seed=1 A=2,B=9,Seed=0 A=2,B=9,Seed=1 ");
    EXPECT_EQ(ui::RunSpec(plan, ui::PlanRuns(plan)[5], true), "A=2,B=7,Seed=1,Run=6");
    // A run's spec reads back to the same run.
    ui::TSweepPlan back;
    back.Template = "{A} {B}";
    ui::TSweepRun run;
    std::string problem;
    ASSERT_TRUE(ui::ParseRunSpec("A=2,B=-9,Seed=1,Run=4", back, run, problem)) << problem;
    EXPECT_EQ(ui::RunSpec(back, run, true), "A=2,B=-9,Seed=1,Run=4");
    EXPECT_EQ(ui::SweepHeader(back).substr(0, 50), "A,B,Seed,RandSeed,Run,UntilMet,HeldFrom,Errors,Tic");
}

TEST(Sweep, BadArgumentsAreRefusedBeforeAnyRun)
{
    // The ranges are refused while parsing. With 5:50:50 the next value after 5 would be 55, past
    // the end, so the message names 5 as the last value. The range up to 9223372036854775807 holds
    // 2^63 values, a count that does not fit a signed 64-bit integer, so it has to be refused
    // without counting in one.
    struct Case {
        const char* Vary;
        const char* Says;
    } cases[] = {
        {"R=5:1", "FROM is greater than TO"},
        {"R=1:5:0", "STEP must be 1 or more"},
        {"R=1:x", "expected integers"},
        {"R=1.5", "expected integers"},
        {"R=1:2:3:4", "expected integers"},
        {"R", "expected NAME=FROM:TO"},
        {"9R=1:2", "the name must be"},
        {"R=0:9223372036854775807", "more than a million values"},
        {"R=5:50:50", "TO is not FROM plus a whole number of STEPs (the last value would be 5)"},
        {"R=3,4,3", "the value 3 is listed twice"},
        {"R=3,,4", "expected integers"},
    };
    for (const auto& c : cases) {
        ui::TVary vary;
        std::string problem;
        EXPECT_FALSE(ui::ParseVary(c.Vary, vary, problem)) << c.Vary;
        EXPECT_NE(problem.find(c.Says), std::string::npos) << c.Vary << ": " << problem;
    }
    // These parse one by one but do not fit together as a plan. Varied names may not equal a
    // column of the table, be it a fixed one such as Run or a statistic such as Bonds. With seeds,
    // a command that sets the generator back after the seed was given would make the replicates
    // alike.
    struct PlanCase {
        const char* Template;
        std::vector<std::string> Varies;
        std::int64_t Seeds;
        const char* Says;
    } plans[] = {
        {"edit Edi_NrRed {R}\nidle {N}\n", {"R=1:2"}, 0, "names {N}, which no --vary gives"},
        {"idle {R}\n", {"R=1:2", "R=3:4"}, 0, "varied twice"},
        {"idle {Seed}\n", {"Seed=1:2"}, 0, "is a column"},
        {"idle {Run}\n", {"Run=1:2"}, 0, "is a column"},
        {"idle {UntilMet}\n", {"UntilMet=1:2"}, 0, "is a column"},
        {"idle {Bonds}\n", {"Bonds=1:2"}, 0, "is a column"},
        {"idle {MeanClusterSize}\n", {"MeanClusterSize=1:2"}, 0, "is a column"},
        {"idle 1\n", {"R=1:2"}, 0, "--vary R: the template never uses {R}"},
        {"seed {Seed}\nidle 1\n", {}, 0, "names {Seed}, but no --seeds"},
        {"click Button_Create\nreset\nidle 1\n", {}, 2, "line 2 (reset) would set the generator back"},
        {"load a.snap\nidle 1\n", {}, 2, "line 1 (load) would set the generator back"},
        {"seed 5\nidle 1\n", {}, 2, "line 1 (seed) would set the generator back"},
        {"reset\nseed {Seed}\nload a.snap\n", {}, 2, "line 3 (load) would set the generator back"},
        {"seed {Seed}\nseed {Seed}\n", {}, 2, "line 2 (seed) would set the generator back"},
    };
    for (const auto& c : plans) {
        ui::TSweepPlan plan;
        plan.Template = c.Template;
        plan.Seeds = c.Seeds;
        for (const auto& v : c.Varies) plan.Varies.push_back(Vary(v));
        std::string problem;
        EXPECT_FALSE(ui::CheckPlan(plan, problem)) << c.Says;
        EXPECT_NE(problem.find(c.Says), std::string::npos) << problem;
    }
    // A reset before `seed {Seed}` is where the replicates part, and comments are no commands.
    ui::TSweepPlan placed;
    // The reset comes before the seed is placed, the second line is a comment, and the seed line
    // ends in a carriage return; none of these may count against the plan.
    placed.Template = "reset\n# reset\nseed {Seed}\r\nidle 1\n";
    placed.Seeds = 2;
    std::string problem;
    EXPECT_TRUE(ui::CheckPlan(placed, problem)) << problem;
    // Lines that cannot run are found in every run's script before any run.
    ui::TSweepPlan bad;
    bad.Template = "slider ScrollBar_DistBlau {D}\nidel 3\n";
    bad.Varies = {Vary("D=4,5")};
    bad.Seeds = 2;
    // Two values and two seeds make four runs. Checking goes on after the first bad line, so the
    // runs with D=4 report two problems each and those with D=5 only the unknown command: six
    // entries in the order of the runs.
    EXPECT_EQ(ui::CheckRuns(bad, ui::PlanRuns(bad)),
              (std::vector<std::string>{
                  "run D=4,Seed=0: line 1: position 4 outside the range 5 .. 120 of ScrollBar_DistBlau",
                  "run D=4,Seed=0: line 2: unknown command 'idel'",
                  "run D=4,Seed=1: line 1: position 4 outside the range 5 .. 120 of ScrollBar_DistBlau",
                  "run D=4,Seed=1: line 2: unknown command 'idel'", "run D=5,Seed=0: line 2: unknown command 'idel'",
                  "run D=5,Seed=1: line 2: unknown command 'idel'"}));
    // Braces that hold no name are text of the script.
    EXPECT_EQ(ui::Placeholders("a {R} {} {1x} {R} {b_2}"), (std::vector<std::string>{"R", "b_2"}));
}

TEST(Sweep, AFailingRunLosesOnlyItsRow)
{
    const auto dir = std::filesystem::temp_directory_path() / "moveplate-sweep-fail";
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(SnapshotPath(), dir / "5.snap", std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(SnapshotPath(), dir / "6.snap", std::filesystem::copy_options::overwrite_existing);
    ui::TSweepPlan plan;
    plan.Template = "edit Edi_NrRed 10\nclick Button_Create\nload {D}.snap\nidle 3\n";
    plan.TemplateFolder = dir.string();
    plan.Varies = {Vary("D=4:6")};
    std::ostringstream out;
    std::vector<std::string> told;
    const auto results = ui::RunSweep(plan, 2, out, [&](std::size_t k, const ui::TSweepRun&, const ui::TRunResult& r) {
        if (!r.Ok) told.push_back(std::to_string(k) + ": " + r.Problem);
    });
    ASSERT_EQ(results.size(), 3u);
    EXPECT_FALSE(results[0].Ok);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].rfind("0: line 3: ", 0), 0u) << told[0];
    const auto rows = Lines(out.str());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].substr(0, 11), "5,,,2,,,0,7"); // the snapshot's 4 ticks and 3 more
    EXPECT_EQ(rows[1].substr(0, 11), "6,,,3,,,0,7");
    std::filesystem::remove_all(dir);
}

// Replicates start from states spread over the generator's cycle: the first agents' places
// step by no constant from one replicate to the next (neighbouring states, seeds 0, 1, 2, ...,
// put them on a lattice: the first X steps by 303 modulo 760 each time), and a replicate's
// start does not depend on how many there are.
TEST(Sweep, ReplicatesStartOffAnyLattice)
{
    const auto firstX = [](std::uint32_t state) {
        std::istringstream in("seed " + std::to_string(state) + "\nclick Button_Create\n");
        std::ostringstream out, err;
        ui::ScriptRunner runner(out, err);
        EXPECT_EQ(runner.Run(in), 0);
        return (*runner.Window().Plate().Agents)[0].X;
    };
    const auto steps = [&](auto state) {
        std::set<std::int32_t> distinct;
        for (std::uint32_t k = 0; k + 1 < 12; ++k)
            distinct.insert(((firstX(state(k + 1)) - firstX(state(k))) % 760 + 760) % 760);
        return distinct.size();
    };
    EXPECT_LE(steps([](std::uint32_t k) { return k; }), 2u); // the lattice (303 or 304: the product rounds)
    EXPECT_GT(steps([](std::uint32_t k) { return ui::ReplicateSeed(k); }), 8u);
    ui::TSweepPlan three, five;
    three.Template = five.Template = "click Button_Create\n";
    three.Seeds = 3;
    five.Seeds = 5;
    const auto runs3 = ui::PlanRuns(three), runs5 = ui::PlanRuns(five);
    for (std::size_t k = 0; k < runs3.size(); ++k)
        EXPECT_EQ(ui::FillTemplate(three, runs3[k]) + std::to_string(ui::ReplicateSeed(*runs3[k].Seed)),
                  ui::FillTemplate(five, runs5[k]) + std::to_string(ui::ReplicateSeed(*runs5[k].Seed)));
}

// An error box inside a run is counted in its rows and kept with the run, which is complete.
TEST(Sweep, ErrorBoxesAreCountedInTheRowsAndKept)
{
    ui::TSweepPlan plan;
    plan.Template =
        "edit Edi_NrRed {R}\nclick Button_Create\nidle 5\nclick Button_Delete\nidle 5\nclick Button_Delete\n";
    plan.Varies = {Vary("R=50,150")};
    plan.Every = 5;
    std::ostringstream out;
    const auto results = ui::RunSweep(plan, 2, out, [](std::size_t, const ui::TSweepRun&, const ui::TRunResult&) {});
    ASSERT_TRUE(results[0].Ok && results[1].Ok);
    EXPECT_EQ(results[0].Errors, (std::vector<std::string>{"Zu viele Einträge in der Liste (-50)",
                                                           "Zu viele Einträge in der Liste (-50)"}));
    EXPECT_EQ(results[1].Errors, (std::vector<std::string>{"Zu viele Einträge in der Liste (-50)"}));
    // Errors: the boxes up to each row (R, Seed, RandSeed, Run, UntilMet, HeldFrom, Errors).
    std::vector<std::string> errors;
    for (const std::string& row : Lines(out.str())) {
        std::size_t at = 0;
        for (int c = 0; c < 6; ++c) at = row.find(',', at) + 1;
        errors.push_back(row.substr(0, row.find(',')) + ":" + row.substr(at, row.find(',', at) - at));
    }
    EXPECT_EQ(errors, (std::vector<std::string>{"50:0", "50:2", "150:0", "150:1"}));
}

// The table as the sweep writes it (a failed run writes no rows), read back.
ui::TSweepTable WrittenTable(const ui::TSweepPlan& plan, const std::vector<ui::TSweepRun>& runs,
                             const std::vector<ui::TRunResult>& results)
{
    // Goes the way of a real table, written as text and then parsed, so the plot tests cover the
    // reader as well. Runs and results are matched by index and must have the same length and
    // order.
    std::string text = ui::SweepHeader(plan) + '\n';
    for (std::size_t k = 0; k < runs.size(); ++k)
        if (results[k].Ok) text += ui::SweepRows(runs[k], results[k]);
    std::istringstream in(text);
    ui::TSweepTable table;
    std::string problem;
    EXPECT_TRUE(ui::ReadSweepTable(in, table, problem)) << problem;
    return table;
}

TEST(Sweep, PlotLinesTakeMeanAndRangeOverSeeds)
{
    ui::TSweepPlan plan;
    plan.Varies = {Vary("A=1:2"), Vary("B=3:4")};
    plan.Seeds = 2;
    const auto runs = ui::PlanRuns(plan);
    std::vector<ui::TRunResult> results(runs.size());
    for (std::size_t k = 0; k < runs.size(); ++k) {
        results[k].Ok = true;
        results[k].Rows.emplace_back().Bonds =
            static_cast<std::int64_t>(10 * runs[k].Values[0] + runs[k].Values[1] + 4 * *runs[k].Seed);
    }
    results[7].Ok = false; // A=2, B=4, seed 1 failed
    results[0].UntilMet = false; // A=1, B=3, seed 0 did not meet its until
    results[1].UntilMet = true;
    std::vector<ui::TPlotLine> lines;
    std::string problem;
    ui::TSweepTable table = WrittenTable(plan, runs, results);
    ASSERT_EQ(table.Varies, (std::vector<std::string>{"A", "B"}));
    ASSERT_EQ(table.Runs.size(), 7u);
    ASSERT_TRUE(ui::PlotLines(table, "B", "Bonds", lines, problem)) << problem;
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].Label, "A=1");
    EXPECT_EQ(lines[0].X, (std::vector<double>{3, 4}));
    EXPECT_EQ(lines[0].Mean, (std::vector<double>{15, 16}));
    EXPECT_EQ(lines[0].Min, (std::vector<double>{13, 14}));
    EXPECT_EQ(lines[0].Max, (std::vector<double>{17, 18}));
    EXPECT_EQ(lines[1].Mean, (std::vector<double>{25, 24}));
    // The 95 % interval of the mean: 13 and 17 have a standard error of 2, t(1) = 12.706; one run
    // alone has no interval. Points count their runs, and those whose until was not met.
    EXPECT_NEAR(lines[0].Low[0], 15 - 2 * 12.706, 1e-9);
    EXPECT_NEAR(lines[0].High[0], 15 + 2 * 12.706, 1e-9);
    EXPECT_EQ(lines[1].Low[1], 24);
    EXPECT_EQ(lines[1].High[1], 24);
    EXPECT_EQ(lines[0].Count, (std::vector<int>{2, 2}));
    EXPECT_EQ(lines[1].Count, (std::vector<int>{2, 1}));
    EXPECT_EQ(lines[0].Unmet, (std::vector<int>{1, 0}));
    EXPECT_EQ(lines[1].Unmet, (std::vector<int>{0, 0}));
    EXPECT_NEAR(ui::StudentT95(30), 2.042, 1e-3);
    EXPECT_NEAR(ui::StudentT95(31), 2.040, 1e-3);
    EXPECT_NEAR(ui::StudentT95(1000), 1.962, 1e-3);
    EXPECT_FALSE(ui::PlotLines(table, "C", "Bonds", lines, problem));
    EXPECT_FALSE(ui::PlotLines(table, "A", "Bond", lines, problem));
    EXPECT_FALSE(ui::CheckPlotAxes(plan, "Ticks", "Bonds", problem)); // no --every
    EXPECT_TRUE(ui::CheckPlotAxes(plan, "A", "Bonds", problem));

    // Over time: a point at each tick, over the seeds that have a row there.
    plan.Every = 10;
    for (std::size_t k = 0; k < runs.size(); ++k) {
        results[k].Rows.clear();
        for (std::uint64_t t = 10; t <= 20 + 10 * *runs[k].Seed; t += 10) {
            results[k].Rows.emplace_back().Ticks = t;
            results[k].Rows.back().Bonds = static_cast<std::int64_t>(t) + *runs[k].Seed;
        }
    }
    EXPECT_TRUE(ui::CheckPlotAxes(plan, "Ticks", "Bonds", problem));
    table = WrittenTable(plan, runs, results);
    ASSERT_TRUE(ui::PlotLines(table, "Ticks", "Bonds", lines, problem)) << problem;
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].Label, "A=1, B=3");
    EXPECT_EQ(lines[0].X, (std::vector<double>{10, 20, 30}));
    EXPECT_EQ(lines[0].Mean, (std::vector<double>{10.5, 20.5, 31}));
    EXPECT_EQ(lines[3].Mean, (std::vector<double>{10, 20})); // its seed 1 failed
}

TEST(Sweep, ATableThatIsNotOneIsRefusedByLine)
{
    const struct {
        const char* Text;
        const char* Problem;
    } cases[] = {
        {"", "the table is empty"},
        {"D,Ticks,Bonds\n", "line 1 is not the header"},
        {"D,Seed,Run,UntilMet,Ticks\n1,0,1,,5\n1,0,1,,x\n", "line 3 is not a row"},
        {"D,Seed,Run,UntilMet,Ticks\n1,0,1,,5,6\n", "line 2 is not a row"},
        {"D,Seed,Run,UntilMet,Ticks\n1.5,0,1,,5\n", "line 2 is not a row"},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.Text);
        ui::TSweepTable table;
        std::string problem;
        EXPECT_FALSE(ui::ReadSweepTable(in, table, problem)) << c.Text;
        EXPECT_NE(problem.find(c.Problem), std::string::npos) << problem;
    }
}

} // namespace
