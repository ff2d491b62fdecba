// Extreme worlds as scripts; the world's invariants are checked after every line.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "headless/SoftBitmap.h"
#include "script/ScriptRunner.h"

namespace {

// "drag NAME FROM TO": the slider moved through every position in between, as a thumb drag.
bool Drag(ui::ScriptRunner& runner, const std::string& line, std::string& problem)
{
    std::istringstream words(line.substr(5));
    std::string name;
    int from = 0, to = 0;
    words >> name >> from >> to;
    // The loop has no end condition of its own: it returns once the line for `to` has run, so both
    // ends are included. "3 1" runs 3, 2, 1, and equal ends run one line.
    for (int pos = from;; pos += from < to ? 1 : -1) {
        if (!runner.RunLine("slider " + name + " " + std::to_string(pos), problem)) return false;
        if (pos == to) return true;
    }
}

// A failed ASSERT here leaves only this function, so the caller has to look for a fatal failure
// itself.
void CheckInvariants(ui::ScriptRunner& runner, const std::string& line, std::size_t maxEverCount)
{
    auto& w = runner.Window();
    auto& plate = w.Plate();
    const std::int32_t n = plate.Agents->Count();
    const std::string label = w.Controls().Label("Label2").Caption();
    // An empty world may show either "0000" or "0"; any other count must appear without padding.
    ASSERT_TRUE(label == std::to_string(n) || (label == "0000" && n == 0)) << line << ": label " << label;
    ASSERT_LE(n, 40000) << line;
    // Holds addresses, so one agent object standing at two places in the list is caught.
    std::set<const agenten::TAgent*> seen;
    for (std::int32_t i = 0; i < n; ++i) {
        const auto& a = (*plate.Agents)[i];
        ASSERT_TRUE(seen.insert(&a).second) << line << ": agent " << i << " twice";
        for (const auto* list : {&a.Neighbors, &a.Pairs, &a.Links})
            for (const std::int32_t v : *list)
                ASSERT_TRUE(v >= 0 && static_cast<std::size_t>(v) < maxEverCount) << line;
        // A NaN velocity fails here too, since it compares false with everything.
        ASSERT_LE(std::abs(a.VX), 1e9) << line;
        ASSERT_LE(std::abs(a.VY), 1e9) << line;
        ASSERT_GE(a.Kind, 0);
        ASSERT_LE(a.Kind, 2);
    }
    const auto& back = static_cast<const ui::SoftBitmap&>(*plate.BackBuffer);
    ASSERT_EQ(back.Width(), 769);
    ASSERT_EQ(back.Height(), 456);
    // The field must be back to all zeros once a line has finished.
    for (const auto& row : plate.Field)
        for (const std::int32_t v : row) ASSERT_EQ(v, 0) << line;
}

} // namespace

// The parameter is the script's name without folder or extension.
class ExtremeWorld : public testing::TestWithParam<const char*> {};

TEST_P(ExtremeWorld, KeepsItsInvariants)
{
    std::ifstream file(std::string(MOVEPLATE_TESTS) + "/extreme/" + GetParam() + ".script");
    ASSERT_TRUE(file) << GetParam();
    std::ostringstream out, err;
    ui::ScriptRunner runner(out, err);
    std::size_t maxEver = 0;
    std::string problem;
    for (std::string line; std::getline(file, line);) {
        const bool ok = line.rfind("drag ", 0) == 0 ? Drag(runner, line, problem) : runner.RunLine(line, problem);
        ASSERT_TRUE(ok) << line << ": " << problem;
        // Raised before the check, so that indices of agents this line added are accepted. The
        // bound never falls: after a removal, neighbour, pair and link lists may still hold
        // indices past the current count, but none past the largest count seen after a line.
        maxEver = std::max(maxEver, static_cast<std::size_t>(runner.Window().Plate().Agents->Count()));
        CheckInvariants(runner, line, maxEver);
        // Stops at the first line that broke an invariant; otherwise the script would run on and
        // bury the cause under later failures.
        if (HasFatalFailure()) return;
    }
    // Every error the box showed is one of the expected ones.
    std::istringstream lines(out.str());
    // The list error is matched by its beginning only, as the number in its brackets varies. A
    // script that prints nothing passes.
    for (std::string l; std::getline(lines, l);)
        EXPECT_TRUE(l == "error: Zu viele Knotenpunkte (höchstens 40000)" ||
                    l.rfind("error: Zu viele Einträge in der Liste (", 0) == 0)
            << l;
}

INSTANTIATE_TEST_SUITE_P(Scripts, ExtremeWorld,
                         testing::Values("limit", "sliders", "crowd", "pointer", "velocity", "removal"));

TEST(ExtremeWorld, LimitErrorChangesNothing)
{
    std::ifstream file(std::string(MOVEPLATE_TESTS) + "/extreme/limit.script");
    std::ostringstream out, err;
    ui::ScriptRunner runner(out, err);
    // Errors shown in the box do not make the run fail: it returns 0 although three are printed
    // below.
    EXPECT_EQ(runner.Run(file), 0);
    EXPECT_EQ(runner.Window().Plate().Agents->Count(), 40000);
    EXPECT_EQ(out.str(), "error: Zu viele Knotenpunkte (höchstens 40000)\n"
                         "error: Zu viele Knotenpunkte (höchstens 40000)\n"
                         "error: Zu viele Knotenpunkte (höchstens 40000)\n");
}

TEST(ExtremeWorld, VelocityReachesTheBoundAndStaysThere)
{
    std::ifstream file(std::string(MOVEPLATE_TESTS) + "/extreme/velocity.script");
    std::ostringstream out, err;
    ui::ScriptRunner runner(out, err);
    ASSERT_EQ(runner.Run(file), 0);
    double largest = 0;
    const auto& agents = *runner.Window().Plate().Agents;
    // Takes the larger size of both axes over all agents, whatever the direction.
    for (std::int32_t i = 0; i < agents.Count(); ++i)
        largest = std::max({largest, std::abs(agents[i].VX), std::abs(agents[i].VY)});
    // Compared exactly: the fastest agent must sit on the bound itself, neither just below nor
    // above it.
    EXPECT_EQ(largest, 1000000.0);
}

TEST(ExtremeWorld, RemovalBelowZeroReportsTheCount)
{
    std::ifstream file(std::string(MOVEPLATE_TESTS) + "/extreme/removal.script");
    std::ostringstream out, err;
    ui::ScriptRunner runner(out, err);
    ASSERT_EQ(runner.Run(file), 0);
    // The message carries the negative count as it is, once for each of two refusals, and the
    // world still ends with 60 agents.
    EXPECT_EQ(out.str(), "error: Zu viele Einträge in der Liste (-70)\nerror: Zu viele Einträge in der Liste (-70)\n");
    EXPECT_EQ(runner.Window().Plate().Agents->Count(), 60);
}
