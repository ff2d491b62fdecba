// Sweeps: every row is the run a person would make by hand, in the table's order whatever
// the number of jobs; bad arguments are refused before any run; a failing run loses its row.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ui/ScriptRunner.h"
#include "ui/Sweep.h"

namespace {

const char* kTemplate = "edit Edi_NrRed {R}\n"
                        "click Button_Create\n"
                        "click ButtonCreateB\n"
                        "slider ScrollBar_DistBlau {D}\n"
                        "idle 20\n";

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
    std::string values;
    for (std::size_t k = 0; k < json.size(); ++k)
        if (json[k] == ':') {
            const std::size_t end = json.find_first_of(",}", k);
            if (!values.empty()) values += ',';
            values += json.substr(k + 1, end - k - 1);
        }
    return values;
}

ui::TVary Vary(const std::string& text)
{
    ui::TVary vary;
    std::string problem;
    EXPECT_TRUE(ui::ParseVary(text, vary, problem)) << problem;
    return vary;
}

struct SweepCase {
    const char* Name;
    std::string Template;
    std::vector<std::string> Varies;
    std::int64_t Seeds;
    std::size_t Runs;
};

class Sweeps : public testing::TestWithParam<SweepCase> {};

TEST_P(Sweeps, EveryRowIsTheRunByHand)
{
    const SweepCase& c = GetParam();
    ui::TSweepPlan plan;
    plan.Template = c.Template;
    for (const auto& v : c.Varies) plan.Varies.push_back(Vary(v));
    plan.Seeds = c.Seeds;
    std::string problem;
    ASSERT_TRUE(ui::CheckPlan(plan, problem)) << problem;
    const auto runs = ui::PlanRuns(plan);
    ASSERT_EQ(runs.size(), c.Runs);

    std::ostringstream one, two;
    ui::RunSweep(plan, 1, one, [](std::size_t, const ui::TSweepRun&, const ui::TRunResult&) {});
    ui::RunSweep(plan, 2, two, [](std::size_t, const ui::TSweepRun&, const ui::TRunResult&) {});
    EXPECT_EQ(one.str(), two.str()); // the same rows in the same order
    const auto rows = Lines(one.str());
    ASSERT_EQ(rows.size(), runs.size());
    for (std::size_t k = 0; k < runs.size(); ++k) {
        std::string script = runs[k].Seed ? "seed " + std::to_string(*runs[k].Seed) + "\n" : "";
        script += ui::FillTemplate(plan, runs[k]) + "stats\n";
        std::istringstream in(script);
        std::ostringstream out, err;
        ui::ScriptRunner runner(out, err);
        ASSERT_EQ(runner.Run(in), 0) << err.str();
        std::string lead;
        for (const auto v : runs[k].Values) lead += std::to_string(v) + ",";
        lead += runs[k].Seed ? std::to_string(*runs[k].Seed) : "";
        EXPECT_EQ(rows[k], lead + "," + StatsValues(Lines(out.str()).back())) << "run " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sweep, Sweeps,
    testing::Values(SweepCase{"NoVary", "click Button_Create\nidle 10\n", {}, 0, 1},
                    SweepCase{"NoVaryThreeSeeds", "click Button_Create\nidle 10\n", {}, 3, 3},
                    SweepCase{"OneVary", "edit Edi_NrRed {R}\nclick Button_Create\nidle 10\n", {"R=5:25:10"}, 0, 3},
                    SweepCase{"TwoVariesTwoSeeds", kTemplate, {"R=10:20:10", "D=20:40:20"}, 2, 8}),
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
    // A run's spec reads back to the same run.
    ui::TSweepPlan back;
    ui::TSweepRun run;
    std::string problem;
    ASSERT_TRUE(ui::ParseRunSpec("A=2,B=-9,Seed=1", back, run, problem)) << problem;
    EXPECT_EQ(ui::RunSpec(back, run), "A=2,B=-9,Seed=1");
    EXPECT_EQ(ui::SweepHeader(back).substr(0, 9), "A,B,Seed,");
}

TEST(Sweep, BadArgumentsAreRefusedBeforeAnyRun)
{
    struct Case {
        const char* Vary;
        const char* Says;
    } cases[] = {
        {"R=5:1", "FROM is greater than TO"}, {"R=1:5:0", "STEP must be 1 or more"},
        {"R=1:x", "expected integers"},       {"R=1", "expected integers"},
        {"R=1:2:3:4", "expected integers"},   {"R", "expected NAME=FROM:TO"},
        {"9R=1:2", "the name must be"},       {"R=0:9223372036854775807", "more than a million values"},
    };
    for (const auto& c : cases) {
        ui::TVary vary;
        std::string problem;
        EXPECT_FALSE(ui::ParseVary(c.Vary, vary, problem)) << c.Vary;
        EXPECT_NE(problem.find(c.Says), std::string::npos) << c.Vary << ": " << problem;
    }
    struct PlanCase {
        const char* Template;
        std::vector<std::string> Varies;
        const char* Says;
    } plans[] = {
        {"edit Edi_NrRed {R}\nidle {N}\n", {"R=1:2"}, "names {N}, which no --vary gives"},
        {"idle 1\n", {"R=1:2", "R=3:4"}, "varied twice"},
        {"idle 1\n", {"Seed=1:2"}, "is a column"},
        {"idle 1\n", {"Bonds=1:2"}, "is a column"},
    };
    for (const auto& c : plans) {
        ui::TSweepPlan plan;
        plan.Template = c.Template;
        for (const auto& v : c.Varies) plan.Varies.push_back(Vary(v));
        std::string problem;
        EXPECT_FALSE(ui::CheckPlan(plan, problem)) << c.Says;
        EXPECT_NE(problem.find(c.Says), std::string::npos) << problem;
    }
    // Braces that hold no name are text of the script.
    EXPECT_EQ(ui::Placeholders("a {R} {} {1x} {R} {b_2}"), (std::vector<std::string>{"R", "b_2"}));
}

TEST(Sweep, AFailingRunLosesOnlyItsRow)
{
    ui::TSweepPlan plan;
    plan.Template = "edit Edi_NrRed 10\nclick Button_Create\nslider ScrollBar_DistBlau {D}\nidle 3\n";
    plan.Varies = {Vary("D=4:6")};
    std::ostringstream out;
    std::vector<std::string> told;
    const auto results = ui::RunSweep(plan, 2, out, [&](std::size_t k, const ui::TSweepRun&, const ui::TRunResult& r) {
        if (!r.Ok) told.push_back(std::to_string(k) + ": " + r.Problem);
    });
    ASSERT_EQ(results.size(), 3u);
    EXPECT_FALSE(results[0].Ok);
    EXPECT_EQ(told,
              (std::vector<std::string>{"0: line 3: position 4 outside the range 5 .. 120 of ScrollBar_DistBlau"}));
    const auto rows = Lines(out.str());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].substr(0, 3), "5,,");
    EXPECT_EQ(rows[1].substr(0, 3), "6,,");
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
        results[k].Observed.Bonds =
            static_cast<std::int64_t>(10 * runs[k].Values[0] + runs[k].Values[1] + 4 * *runs[k].Seed);
    }
    results[7].Ok = false; // A=2, B=4, seed 1 failed
    std::vector<ui::TPlotLine> lines;
    std::string problem;
    ASSERT_TRUE(ui::PlotLines(plan, runs, results, "B", "Bonds", lines, problem)) << problem;
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].Label, "A=1");
    EXPECT_EQ(lines[0].X, (std::vector<double>{3, 4}));
    EXPECT_EQ(lines[0].Mean, (std::vector<double>{15, 16}));
    EXPECT_EQ(lines[0].Min, (std::vector<double>{13, 14}));
    EXPECT_EQ(lines[0].Max, (std::vector<double>{17, 18}));
    EXPECT_EQ(lines[1].Mean, (std::vector<double>{25, 24}));
    EXPECT_FALSE(ui::PlotLines(plan, runs, results, "C", "Bonds", lines, problem));
    EXPECT_FALSE(ui::PlotLines(plan, runs, results, "A", "Bond", lines, problem));
}

} // namespace
