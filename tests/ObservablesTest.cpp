// The observables of hand-built worlds whose bonds, clusters and motion are known, and the
// script commands that show and record them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "WorldFixture.h"
#include "headless/HeadlessWindow.h"
#include "headless/SoftBitmap.h"
#include "observe/Clusters.h"
#include "observe/Dump.h"
#include "observe/Observables.h"
#include "script/ScriptRunner.h"

using testing_support::World;

// Each case once with lists as a ticked world holds them (one list an agent, ascending) and
// once out of order, which the other way of counting bonds takes.
class KnownWorld : public testing::TestWithParam<bool> {};

TEST_P(KnownWorld, CountsBondsClustersAndMotion)
{
    const bool ascending = GetParam();
    World w;
    // 0-1-2 a chain (1 names 0 and 2 names 1, 0 names 1 again: one bond), 3=4 a pair named
    // both ways, 5 alone but naming itself, a removed agent (index 9) and -1, 6 alone.
    auto& a0 = w.add({0, 10, 10, 75, 10, 6, 0.4, -0.5}); // rounds to 0, 0 (halves to even)
    auto& a1 = w.add({1, 20, 10, 75, 10, 6, 0.0, 0.6}); // moving
    auto& a2 = w.add({2, 30, 10, 75, 10, 6, 3.0, 4.0}); // moving, speed 5
    auto& a3 = w.add({0, 40, 10, 75, 10, 6, -1.5, 0.0}); // moving
    auto& a4 = w.add({0, 50, 10});
    auto& a5 = w.add({1, 60, 10});
    w.add({2, 70, 10});
    a0.Pairs = {1};
    a1.Links = {0};
    a2.Links = {1, 9};
    a3.Pairs = {4};
    a4.Pairs = {3};
    a5.Links = ascending ? std::vector<std::int32_t>{-1, 5, 9} : std::vector<std::int32_t>{5, -1, 9};
    w.plate().Cells[0][0]->SetState(-55);
    w.plate().Cells[3][7]->SetState(-5);
    w.plate().Cells[4][4]->SetState(50);

    const ui::TObservables o = ui::Observe(w.plate().World, 17);
    EXPECT_EQ(o.Ticks, 17u);
    EXPECT_EQ(o.Agents, 7);
    EXPECT_EQ(o.Reds, 3);
    EXPECT_EQ(o.Blues, 2);
    EXPECT_EQ(o.Yellows, 2);
    EXPECT_EQ(o.Bonds, 3);
    EXPECT_EQ(o.Clusters, 2);
    EXPECT_EQ(o.LargestCluster, 3);
    EXPECT_EQ(o.Singles, 2);
    EXPECT_EQ(o.Moving, 3);
    const double sum = std::sqrt(0.4 * 0.4 + 0.5 * 0.5) + 0.6 + 5.0 + 1.5;
    EXPECT_EQ(o.MeanSpeed, sum / 7);
    EXPECT_EQ(o.BlueCells, 2);
    EXPECT_EQ(o.YellowCells, 1);
    // Per kind: reds 0, 3, 4 are bonded, the blue 1 (5 names only itself and a removed agent),
    // the yellow 2; moving are the blue 1, the yellow 2 and the red 3.
    EXPECT_EQ(o.RedsClustered, 3);
    EXPECT_EQ(o.BluesClustered, 1);
    EXPECT_EQ(o.YellowsClustered, 1);
    EXPECT_EQ(o.RedsMoving, 1);
    EXPECT_EQ(o.BluesMoving, 1);
    EXPECT_EQ(o.YellowsMoving, 1);
    // The JSON line names every field in order, and its double reads back exactly.
    const auto j = nlohmann::ordered_json::parse(ui::ObservablesJson(o));
    std::string names;
    for (const auto& [name, value] : j.items()) names += name + " ";
    EXPECT_EQ(names, "Ticks Agents Reds Blues Yellows Bonds Clusters LargestCluster Singles Moving MeanSpeed "
                     "BlueCells YellowCells MeanClusterSize ClusteredFraction RedsClustered BluesClustered "
                     "YellowsClustered RedsMoving BluesMoving YellowsMoving ");
    EXPECT_EQ(j["MeanSpeed"].get<double>(), sum / 7);
    EXPECT_EQ(j["Bonds"], 3);
    EXPECT_EQ(o.MeanClusterSize, 5.0 / 2.0);
    EXPECT_EQ(j["ClusteredFraction"].get<double>(), 5.0 / 7.0);

    // Every cluster: the chain (3 agents) first, then the pair; 5 and 6 are alone.
    const ui::TClusterTable table = ui::FindClusters(*w.plate().Agents);
    EXPECT_EQ(ui::ClustersJson(table, 17), "{\"Ticks\":17,\"Singles\":2,\"Clusters\":["
                                           "{\"Size\":3,\"Reds\":1,\"Blues\":1,\"Yellows\":1},"
                                           "{\"Size\":2,\"Reds\":2,\"Blues\":0,\"Yellows\":0}]}");
    EXPECT_EQ(ui::ClustersCsvRows(table, 17), "17,1,3,1,1,1\n17,2,2,2,0,0\n");
    const std::string csv = ui::AgentsCsv(*w.plate().Agents, table);
    EXPECT_EQ(csv, "Index,Kind,X,Y,VX,VY,BondState,Pairs,Links,Cluster\n"
                   "0,0,10,10,0.4,-0.5,0,1,0,1\n"
                   "1,1,20,10,0.0,0.6,0,0,1,1\n"
                   "2,2,30,10,3.0,4.0,0,0,2,1\n"
                   "3,0,40,10,-1.5,0.0,0,1,0,2\n"
                   "4,0,50,10,0.0,0.0,0,1,0,2\n"
                   "5,1,60,10,0.0,0.0,0,0,3,\n"
                   "6,2,70,10,0.0,0.0,0,0,0,\n");
}

// Ties of size are ordered by the lowest agent index; a lone agent is no cluster, though
// LargestCluster counts it as one.
TEST(Observables, ClustersOfEqualSizeByLowestIndexAndNoneWithoutBonds)
{
    World w;
    for (int k = 0; k < 6; ++k) w.add({0, 10 * k, 10});
    (*w.plate().Agents)[5].Pairs = {2}; // pair {2,5}, opened by 2
    (*w.plate().Agents)[1].Pairs = {4}; // pair {1,4}, opened by 1: first of the two
    ui::TClusterTable table = ui::FindClusters(*w.plate().Agents);
    EXPECT_EQ(ui::ClustersCsvRows(table, 0), "0,1,2,2,0,0\n0,2,2,2,0,0\n");
    EXPECT_EQ(table.RankOf, (std::vector<std::int32_t>{0, 1, 2, 0, 1, 2}));
    World lone;
    lone.add({0, 10, 10});
    table = ui::FindClusters(*lone.plate().Agents);
    EXPECT_EQ(ui::ClustersJson(table, 0), "{\"Ticks\":0,\"Singles\":1,\"Clusters\":[]}");
    const ui::TObservables o = ui::Observe(lone.plate().World, 0);
    EXPECT_EQ(o.LargestCluster, 1);
    EXPECT_EQ(o.Clusters, 0);
    EXPECT_EQ(o.MeanClusterSize, 0.0);
    EXPECT_EQ(o.ClusteredFraction, 0.0);
}

INSTANTIATE_TEST_SUITE_P(Observables, KnownWorld, testing::Bool(), [](const testing::TestParamInfo<bool>& p) {
    return p.param ? "AscendingLists" : "ListsOutOfOrder";
});

// A ticked world large enough to be measured on several workers, and a copy of it whose
// lists are reversed and one agent's list doubled (so only the general count applies):
// both give the same figures: the first merges each agent's lower entries with the lower
// agents that name it, the second files every named pair.
TEST(Observables, TickedWorldCountsTheSameWithListsInAnyOrder)
{
    ui::HeadlessWindow w;
    w.SetEdit("Edi_NrRed", "800");
    w.SetEdit("Edi_NrBlau", "1100");
    w.SetEdit("Edi_NrGelb", "1100");
    for (const char* button : {"Button_Create", "ButtonCreateB", "ButtonCreateY"}) w.Click(button);
    w.Idle(15);
    ui::TObserver observer;
    const ui::TObservables ticked = observer.Observe(w.Plate().World, w.Ticks());
    ASSERT_GT(ticked.Bonds, 1000);
    ASSERT_GT(ticked.Clusters, 1);
    // The cluster table tells the same as the counts.
    const ui::TClusterTable table = ui::FindClusters(*w.Plate().Agents);
    ASSERT_EQ(static_cast<std::int64_t>(table.Clusters.size()), ticked.Clusters);
    EXPECT_EQ(table.Singles, ticked.Singles);
    EXPECT_EQ(table.Clusters.front().Size, ticked.LargestCluster);
    std::int64_t members = 0;
    for (const auto& c : table.Clusters) {
        EXPECT_EQ(c.Size, c.Reds + c.Blues + c.Yellows);
        members += c.Size;
    }
    EXPECT_EQ(static_cast<double>(members) / static_cast<double>(ticked.Clusters), ticked.MeanClusterSize);
    // The per-kind counts are the cluster table's members of each kind, and the moving ones add up.
    std::int64_t reds = 0, blues = 0, yellows = 0;
    for (const auto& c : table.Clusters) {
        reds += c.Reds;
        blues += c.Blues;
        yellows += c.Yellows;
    }
    EXPECT_EQ(ticked.RedsClustered, reds);
    EXPECT_EQ(ticked.BluesClustered, blues);
    EXPECT_EQ(ticked.YellowsClustered, yellows);
    EXPECT_EQ(ticked.RedsMoving + ticked.BluesMoving + ticked.YellowsMoving, ticked.Moving);
    auto& agents = *w.Plate().Agents;
    for (std::int32_t a = 0; a < agents.Count(); ++a) {
        std::reverse(agents[a].Pairs.begin(), agents[a].Pairs.end());
        std::reverse(agents[a].Links.begin(), agents[a].Links.end());
    }
    agents[0].Links = agents[0].Pairs; // names the same agents in both lists
    agents.ForgetScan(); // the lists are no longer as the scan left them
    EXPECT_EQ(ui::ObservablesCsvRow(observer.Observe(w.Plate().World, w.Ticks())), ui::ObservablesCsvRow(ticked));
}

// A tick asked for it counts the bonds as its scan makes the lists; what it leaves equals
// counting the lists afterwards, tick after tick, both from what the scan tells of the lists
// (when every scanned red has one reach, so that their pairs are mutual) and from the lists
// alone: with agents off the grid that keep their lists (stale entries after a removal among
// them, and entries that name them), then with reds of unequal distances (pairs named one
// way), in a world on one worker and on several.
TEST(Observables, CensusOfTheScanEqualsCountingTheLists)
{
    struct Case {
        const char* name;
        int reds, blues, yellows;
    };
    for (const Case c : {Case{"small", 40, 60, 60}, Case{"large", 800, 1100, 1100}}) {
        SCOPED_TRACE(c.name);
        ui::HeadlessWindow w;
        w.SetEdit("Edi_NrRed", std::to_string(c.reds));
        w.SetEdit("Edi_NrBlau", std::to_string(c.blues));
        w.SetEdit("Edi_NrGelb", std::to_string(c.yellows));
        for (const char* button : {"Button_Create", "ButtonCreateB", "ButtonCreateY"}) w.Click(button);
        auto& world = w.Plate().World;
        auto& agents = *world.Agents;
        ui::TObserver observer;
        std::map<std::uint8_t, int> told; // what the scan told of agents' lists, over the ticks
        // `mutual`: whether every scanned red must have had one reach, when that is known.
        const auto compare = [&](int tick, std::optional<bool> mutual) {
            SCOPED_TRACE(tick);
            world.CensusTick = world.Ticks + 1;
            w.Idle(1);
            ASSERT_TRUE(agents.BondCensus().has_value());
            const std::string counted = ui::ObservablesCsvRow(observer.Observe(world, w.Ticks()));
            agents.SetBondCensus(std::nullopt);
            if (mutual) {
                ASSERT_EQ(agents.MutualScan() != nullptr, *mutual);
            }
            if (agents.MutualScan() != nullptr)
                for (const std::uint8_t fact : agents.MutualScan()->Told) ++told[fact];
            EXPECT_EQ(counted, ui::ObservablesCsvRow(observer.Observe(world, w.Ticks())));
            agents.ForgetScan();
            EXPECT_EQ(counted, ui::ObservablesCsvRow(observer.Observe(world, w.Ticks())));
        };
        for (int tick = 0; tick < 6; ++tick) compare(tick, true);
        // Every seventh agent leaves the grid for a tick: its lists stay as they were.
        const auto offGrid = [&] {
            for (std::int32_t a = 0; a < agents.Count(); a += 7) agents[a].X = -400;
        };
        offGrid();
        compare(6, true);
        w.Click("Button_Delete");
        EXPECT_EQ(agents.MutualScan(), nullptr); // a removal forgets what the scan told
        offGrid();
        compare(7, true);
        w.Click("Button_Create"); // the indices the removal left name agents again
        offGrid();
        compare(8, true);
        compare(9, true);
        // Every agent kind of list was met: scanned naming scanned agents alone, scanned
        // naming some off the grid, and off the grid.
        for (const std::uint8_t fact :
             {agenten::TAgentList::kNamesScannedOnly, agenten::TAgentList::kScanned, agenten::TAgentList::kNotScanned})
            EXPECT_GT(told[fact], 0) << int{fact};
        for (std::int32_t a = 0; a < agents.Count(); a += 3)
            if (agents[a].Kind == agenten::KindRed) agents[a].AttachDist += 9;
        for (int tick = 10; tick < 13; ++tick) compare(tick, false);
        offGrid();
        compare(13, false);
        // Removing the last agents may remove every red of another reach.
        w.Click("Button_Delete");
        offGrid();
        compare(14, std::nullopt);
        w.Click("Button_Create");
        offGrid();
        compare(15, std::nullopt);
        compare(16, std::nullopt);
        // The list-order scan counts nothing and leaves no census behind.
        world.Paths = facsSteer::TPaths::Reference();
        world.CensusTick = world.Ticks + 1;
        w.Idle(1);
        EXPECT_FALSE(agents.BondCensus().has_value());
        EXPECT_EQ(agents.MutualScan(), nullptr);
    }
}

// A scanned red names the reds in its reach that the scan passed by, whose older lists need
// not name it back: each such pair is one bond and joins its ends, whether the other end
// comes before it in the list or after; an older list's pairs count too. What the scan tells
// of the lists, the lists alone and the cluster table agree.
TEST(Observables, PairsWithAgentsTheScanPassedByCountOnce)
{
    World w;
    const std::int32_t right = w.plate().GridCols * 10;
    w.add({0, right + 6, 300}); // 0: past the grid's edge, naming nobody
    w.add({0, 100, 100}); // 1 and 6: a pair on the grid
    w.add({0, right - 20, 300}); // 2 and 3: a pair on the grid, each naming 0 and 4 too
    w.add({0, right - 25, 300});
    w.add({0, right + 6, 310}).Pairs = {1}; // 4: past the edge, naming 1 from an older scan
    w.add({1, 400, 400}); // 5: alone
    w.add({0, 105, 100});
    w.window.Step(1);
    const auto& agents = *w.plate().Agents;
    ASSERT_NE(agents.MutualScan(), nullptr);
    ASSERT_EQ(agents.MutualScan()->Told[0], agenten::TAgentList::kNotScanned);
    ASSERT_EQ(agents.MutualScan()->Told[2], agenten::TAgentList::kScanned);
    ASSERT_EQ(agents[2].Pairs, (std::vector<std::int32_t>{0, 3, 4}));
    ui::TObserver observer;
    const ui::TObservables told = observer.Observe(w.plate().World, 1);
    EXPECT_EQ(told.Bonds, 7); // 1-6, 2-3, 0-2, 2-4, 0-3, 3-4, 1-4
    EXPECT_EQ(told.Clusters, 1);
    EXPECT_EQ(told.LargestCluster, 6);
    EXPECT_EQ(told.Singles, 1);
    w.agents().ForgetScan();
    EXPECT_EQ(ui::ObservablesCsvRow(observer.Observe(w.plate().World, 1)), ui::ObservablesCsvRow(told));
    EXPECT_EQ(ui::FindClusters(agents).Clusters.front().Size, 6);
}

TEST(Observables, EmptyWorld)
{
    World w;
    const ui::TObservables o = ui::Observe(w.plate().World, 0);
    EXPECT_EQ(o.LargestCluster, 0);
    EXPECT_EQ(o.MeanSpeed, 0.0);
    EXPECT_EQ(ui::ObservablesCsvRow(o), "0,0,0,0,0,0,0,0,0,0,0.0,0,0,0.0,0.0,0,0,0,0,0,0");
}

namespace {

std::string RunScript(const std::string& script, int& status)
{
    std::istringstream in(script);
    std::ostringstream out, err;
    ui::ScriptRunner runner(out, err);
    status = runner.Run(in);
    return out.str() + err.str();
}

} // namespace

// `stats` prints what the last row of `record stats` holds; the rows come every EVERY ticks.
TEST(Observables, StatsEqualsTheLastRecordedRow)
{
    const auto path = (std::filesystem::temp_directory_path() / "moveplate-stats-test.csv").string();
    int status = 0;
    const std::string out = RunScript("click Button_Create\nclick ButtonCreateB\nrecord stats 4 " + path +
                                          "\nidle 12\nstats\nrecord stop\nidle 4\n",
                                      status);
    ASSERT_EQ(status, 0) << out;
    std::ifstream csv(path);
    std::vector<std::string> rows;
    for (std::string row; std::getline(csv, row);) rows.push_back(row);
    ASSERT_EQ(rows.size(), 4u); // header, ticks 4, 8, 12; nothing after record stop
    EXPECT_EQ(rows[0], ui::ObservablesCsvHeader());
    EXPECT_EQ(rows[1].substr(0, 2), "4,");
    // The JSON line's values in order are the row.
    std::string values;
    for (std::size_t k = 0; k < out.size(); ++k) {
        if (out[k] == ':') {
            const std::size_t end = out.find_first_of(",}", k);
            if (!values.empty()) values += ',';
            values += out.substr(k + 1, end - k - 1);
        }
    }
    EXPECT_EQ(values, rows[3]);
    std::filesystem::remove(path);
}

// `record clusters` writes at each such tick the rows `clusters` prints then.
TEST(Observables, RecordedClustersEqualClustersAtTheSameTicks)
{
    const auto path = (std::filesystem::temp_directory_path() / "moveplate-clusters-test.csv").string();
    int status = 0;
    const std::string out =
        RunScript("click Button_Create\nclick ButtonCreateB\nclick ButtonCreateY\nrecord clusters 5 " + path +
                      "\nidle 5\nclusters\nidle 5\nclusters\n",
                  status);
    ASSERT_EQ(status, 0) << out;
    std::ifstream csv(path);
    std::string header;
    std::getline(csv, header);
    EXPECT_EQ(header, "Ticks,Rank,Size,Reds,Blues,Yellows");
    std::map<std::string, std::string> recorded; // by tick, the rows as clusters prints them
    for (std::string row; std::getline(csv, row);) {
        std::istringstream cells(row);
        std::vector<std::string> c;
        for (std::string cell; std::getline(cells, cell, ',');) c.push_back(cell);
        ASSERT_EQ(c.size(), 6u) << row;
        auto& json = recorded[c[0]];
        json += std::string(json.empty() ? "" : ",") + "{\"Size\":" + c[2] + ",\"Reds\":" + c[3] +
                ",\"Blues\":" + c[4] + ",\"Yellows\":" + c[5] + "}";
    }
    std::istringstream lines(out);
    int looked = 0;
    for (std::string line; std::getline(lines, line); ++looked) {
        const auto j = nlohmann::ordered_json::parse(line);
        const std::string tick = std::to_string(j["Ticks"].get<int>());
        ASSERT_TRUE(recorded.count(tick)) << tick;
        EXPECT_EQ(j["Clusters"].dump(), "[" + recorded[tick] + "]");
    }
    EXPECT_EQ(looked, 2);
    std::filesystem::remove(path);
}

// A step while paused is the tick that unpausing for one idle call would run.
TEST(Observables, StepWhilePausedEqualsOneIdleCallUnpaused)
{
    const std::string start =
        "click Button_Create\nclick ButtonCreateB\ncheck CheckB_Zellen on\nidle 5\nclick ButtonPause\n";
    std::ostringstream out1, err1, out2, err2;
    ui::ScriptRunner stepped(out1, err1), unpaused(out2, err2);
    std::istringstream s1(start + "step 3\nidle 2\n"),
        s2(start + "click ButtonPause\nidle 3\nclick ButtonPause\nidle 2\n");
    ASSERT_EQ(stepped.Run(s1), 0);
    ASSERT_EQ(unpaused.Run(s2), 0);
    EXPECT_EQ(ui::DumpJson(stepped.Window(), true), ui::DumpJson(unpaused.Window(), true));
    EXPECT_EQ(static_cast<const ui::SoftBitmap&>(*stepped.Window().Plate().BackBuffer).Pixels(),
              static_cast<const ui::SoftBitmap&>(*unpaused.Window().Plate().BackBuffer).Pixels());
    EXPECT_EQ(stepped.Window().Ticks(), 8u);
}

TEST(Observables, RecordingsThatCannotWriteStopTheRun)
{
    using namespace std::string_literals;
    const struct {
        std::string line;
        const char* says;
    } rows[] = {{"record stats 1 /nonexistent-dir/x.csv", "cannot write the statistics file"},
                // A device is never written as if it were a file; the node stays.
                {"record stats 1 /dev/null", "is not a regular file"},
                {"record clusters 1 /dev/null", "is not a regular file"},
                {"save /dev/null", "is not a regular file"},
                {"frame /dev/null", "is not a regular file"},
                {"export agents /dev/null", "is not a regular file"},
                {"record frames 1 /dev/null", "exists and is not a folder"},
                // A NUL would cut the path short.
                {"save x\0.snap"s, "holds a NUL character"},
                {"record stats 1 x\0.csv"s, "holds a NUL character"},
                {"record frames 1 x\0dir"s, "holds a NUL character"},
                {"record stats 0 x.csv", "is not a whole number"},
                {"record frames 1 /proc/moveplate", "cannot make the frame folder"},
                {"record films 1 x", "record takes stats, clusters, frames, video or stop"},
                {"record clusters 1 /nonexistent-dir/x.csv", "cannot write the cluster file"},
                {"export agents /nonexistent-dir/x.csv", "No such file or directory"},
                {"export agent x.csv", "usage: export agents PATH"},
                {"record stats 5", "missing argument"}};
    for (const auto& row : rows) {
        int status = 0;
        std::string script = "idle\n";
        (script += row.line) += "\nidle\ndump\n";
        const std::string out = RunScript(script, status);
        EXPECT_EQ(status, 2) << row.line;
        EXPECT_EQ(out.rfind("line 2: ", 0), 0u) << out;
        EXPECT_NE(out.find(row.says), std::string::npos) << out;
    }
    struct stat null {};
    EXPECT_TRUE(::stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode));
    EXPECT_FALSE(std::filesystem::exists("x"));
}

TEST(Observables, FramesAreWrittenEveryNthTick)
{
    const auto dir = std::filesystem::temp_directory_path() / "moveplate-frames-test";
    std::filesystem::remove_all(dir);
    int status = 0;
    RunScript("click Button_Create\nrecord frames 3 " + (dir / "sub").string() + "\nidle 7\n", status);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "sub" / "frame-00000003.png"));
    EXPECT_TRUE(std::filesystem::exists(dir / "sub" / "frame-00000006.png"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "sub"), std::filesystem::directory_iterator()),
              2);
    std::filesystem::remove_all(dir);
}

// A video of the plate through ffmpeg: every second tick a frame, padded to an even width.
TEST(Observables, VideoIsRecordedThroughTheEncoder)
{
    if (std::system("command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null") != 0)
        GTEST_SKIP() << "ffmpeg is not installed";
    const auto path = (std::filesystem::temp_directory_path() / "moveplate-video-test.mp4").string();
    int status = 0;
    const std::string out =
        RunScript("click Button_Create\nrecord video 2 " + path + "\nidle 20\nrecord stop\nidle 4\n", status);
    ASSERT_EQ(status, 0) << out;
    const std::string probe = "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                              "stream=nb_read_frames,width,height,codec_name,pix_fmt -of csv=p=0 " +
                              path;
    FILE* p = popen(probe.c_str(), "r");
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, p), nullptr);
    pclose(p);
    EXPECT_EQ(std::string(line), "h264,770,456,yuv420p,10\n");
    std::filesystem::remove(path);
}

// Without the encoder on the PATH the line is a script error that says so.
TEST(Observables, VideoWithoutTheEncoderIsAScriptError)
{
    const std::string saved = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    setenv("PATH", "/nonexistent-moveplate", 1);
    int status = 0;
    const std::string out = RunScript("idle\nrecord video 1 x.mp4\nidle\n", status);
    setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(out.rfind("line 2: cannot start the video encoder ffmpeg", 0), 0u) << out;
}
