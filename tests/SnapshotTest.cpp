// Snapshots: a world saved and loaded goes on tick for tick as the one that saved it, and a
// file that cannot be used changes nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "agenten/AgentFields.h"
#include "facsSteer/Settings.h"
#include "headless/SoftBitmap.h"
#include "keep/Snapshot.h"
#include "observe/Dump.h"
#include "script/ScriptRunner.h"

namespace {

// Only builds the path and creates nothing. The same name gives the same path in every process, so
// tests that may run side by side need different names.
std::string Scratch(const std::string& name)
{
    return (std::filesystem::temp_directory_path() / ("moveplate-snapshot-" + name)).string();
}

// One headless world with its own output and error text. The streams are declared before the
// runner because members are initialised in declaration order and the runner is constructed from
// them.
struct Runner {
    std::ostringstream out, err;
    ui::ScriptRunner runner{out, err};
    // The runner outlives the call, so a second script goes on in the world the first one left.
    // The tests take 0 as success and 2 as a script stopped by a load that failed.
    int Run(const std::string& script)
    {
        std::istringstream in(script);
        return runner.Run(in);
    }
    // The dump with cells, both pictures (the plate's, when drawn).
    std::string State()
    {
        auto& w = runner.Window();
        // The cast is unchecked: it relies on the headless window having a SoftBitmap as the
        // plate's back buffer.
        const auto& back = static_cast<const ui::SoftBitmap&>(*w.Plate().BackBuffer).Pixels();
        std::string s = ui::DumpJson(w, true);
        // Four bytes a pixel, appended with an explicit length because pixel data may contain zero
        // bytes.
        s.append(reinterpret_cast<const char*>(back.data()), back.size() * 4);
        // The pointer is null as long as no picture was drawn. A world with a picture then yields
        // a longer state than one without, so a load that loses or invents the picture is noticed.
        if (const ui::SoftBitmap* plate = w.PlatePicture())
            s.append(reinterpret_cast<const char*>(plate->Pixels().data()), plate->Pixels().size() * 4);
        return s;
    }
};

struct World {
    const char* name;
    std::string script;
    int ticks = 4; // run on after the load
};

class SnapshotRoundTrip : public testing::TestWithParam<World> {};

TEST_P(SnapshotRoundTrip, GoesOnAsTheWorldThatSavedIt)
{
    const std::string path = Scratch(std::string(GetParam().name) + ".snap");
    Runner saved, loaded;
    ASSERT_EQ(saved.Run(GetParam().script + "save " + path + "\n"), 0) << saved.err.str();
    ASSERT_EQ(loaded.Run("idle 3\nload " + path + "\n"), 0) << loaded.err.str();
    EXPECT_TRUE(saved.State() == loaded.State()) << "right after the load";
    for (int tick = 1; tick <= GetParam().ticks; ++tick) {
        ASSERT_EQ(saved.Run("idle\nplateclick\n"), 0);
        ASSERT_EQ(loaded.Run("idle\nplateclick\n"), 0);
        ASSERT_TRUE(saved.State() == loaded.State()) << "after " << tick << " more ticks";
    }
    std::filesystem::remove(path);
}

INSTANTIATE_TEST_SUITE_P(
    Worlds, SnapshotRoundTrip,
    testing::Values(
        World{"default", "click Button_Create\nclick ButtonCreateB\nclick ButtonCreateY\nidle 40\n"},
        World{"paused", "click Button_Create\nclick ButtonCreateB\nidle 5\nclick ButtonPause\nidle 3\n"},
        World{"attract_far_pointer", "click Button_Create\nclick ButtonCreateY\nslider ScrollBar1 150\n"
                                     "click Button2\nmove 900 -300\nidle 6\n"},
        World{"rings_and_field", "click Button_Create\nclick ButtonCreateB\ncheck CheckB_Zellen on\n"
                                 "check CB_showBlau on\ncheck CB_showRed on\nidle 7\n"},
        World{"stale_indices", "edit Edi_NrRed 150\nclick Button_Create\nclick ButtonCreateB\nidle 4\n"
                               "click Button_Delete\nedit Edi_NrGelb x7\nclick ButtonCreateY\n"},
        World{"population_limit",
              "edit Edi_NrRed 8700\nedit Edi_NrBlau 15650\nedit Edi_NrGelb 15650\n"
              "click Button_Create\nclick ButtonCreateB\nclick ButtonCreateY\n",
              1},
        World{"plate_click_before_any_tick", "seed 77\nmove 300 200\nplateclick\n"},
        // Every value a person or a script can give, at its extremes: what the program
        // holds, it saves, and what it saves, it loads.
        World{"highest", "edit Edi_NrRed " + std::string(2 << 20, '7') +
                             "\nedit Edi_NrBlau \x01\xff\r\t \nedit Edi_NrGelb \nseed 4294967295\n"
                             "click ButtonCreateY\nmove -2147483648 2147483647\nclick Button2\n"
                             "slider ScrollBar1 200\nslider ScrollBar_MinDist 50\nslider ScrollBar_DistRot 200\n"
                             "slider ScrollBar_DistBlau 120\nslider ScrollBar_DistGelb 120\n"
                             "slider SB_BindRot 10\nslider SB_BindBlau 10\nslider SB_BindGelb 10\n"
                             "check CheckB_Zellen on\ncheck CB_Verbind on\nidle 3\nclick ButtonPause\n"},
        World{"lowest", "seed 0\nclick Button_Create\nmove 2147483647 -2147483648\nslider ScrollBar1 0\n"
                        "slider ScrollBar_MinDist 1\nslider ScrollBar_DistRot 5\nslider ScrollBar_DistBlau 5\n"
                        "slider ScrollBar_DistGelb 5\nslider SB_BindRot 1\nslider SB_BindBlau 1\n"
                        "slider SB_BindGelb 1\nidle 3\n"}),
    [](const testing::TestParamInfo<World>& row) { return std::string(row.param.name); });

// Files that cannot be used: the run stops with the loader's message, and the world in
// which the load failed is the world it was.
class SnapshotBadFile : public testing::Test {
protected:
    // Makes one good snapshot and reads it back as raw bytes, from which the tests cut and patch
    // their damaged files. If the script fails, the fatal assertion also keeps the test's body
    // from running.
    void SetUp() override
    {
        ASSERT_EQ(good_.Run("click Button_Create\nclick ButtonCreateB\nidle 5\nsave " + path_ + "\n"), 0);
        std::ifstream in(path_, std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(in), {});
    }
    void TearDown() override { std::filesystem::remove(path_); }

    // Loads `file` into a world that ran a while; expects refusal naming `says`.
    void ExpectRefused(const std::string& file, const std::string& says)
    {
        // The file is tried twice: directly through the loader, to see its message and the
        // untouched world, and then from a script, to see how the run ends.
        Runner w;
        // This world is built with another button than the good file's world, so a load that took
        // over only a part would show in the state.
        ASSERT_EQ(w.Run("click ButtonCreateY\nidle 2\n"), 0);
        const std::string before = w.State();
        std::string problem;
        EXPECT_FALSE(ui::LoadSnapshot(w.runner.Window(), file, problem)) << file;
        EXPECT_NE(problem.find(says), std::string::npos) << problem;
        EXPECT_TRUE(w.State() == before) << "the world changed: " << says;
        Runner script;
        // The load stands on the script's second line, hence the expected prefix below; rfind with
        // position 0 matches only at the start of the text.
        EXPECT_EQ(script.Run("idle\nload " + file + "\ndump\n"), 2);
        EXPECT_EQ(script.err.str().rfind("line 2: ", 0), 0u) << script.err.str();
    }
    // The file with the body size of its header set to what follows it.
    static std::string WithBodySize(std::string file)
    {
        // The header takes 31 bytes: 19 for the text line with its newline, 4 for the version and
        // 8 for the body size, which starts at byte 23. A file shorter than that would make the
        // subtraction wrap. The number is copied in the machine's own byte order, which has to be
        // the order of the file.
        const std::uint64_t body = file.size() - 31;
        file.replace(23, 8, reinterpret_cast<const char*>(&body), 8);
        return file;
    }
    std::string Write(const std::string& name, const std::string& content)
    {
        const std::string path = Scratch(name);
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its path is returned.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // A world with one value the program never makes, saved as it stands.
    std::string Unreachable(const std::string& name, const std::function<void(facsSteer::TMovePlate&)>& spoil)
    {
        // The value is spoiled in memory and then saved in the regular way, so the file's
        // structure is intact and the loader has only the value itself to object to. The save must
        // therefore succeed.
        Runner w;
        EXPECT_EQ(w.Run("click Button_Create\nidle 2\n"), 0);
        spoil(w.runner.Window().Plate());
        const std::string path = Scratch(name);
        std::string problem;
        EXPECT_TRUE(ui::SaveSnapshot(w.runner.Window(), path, problem)) << problem;
        return path;
    }

    Runner good_;
    // One file a test: the tests of this fixture run in parallel processes.
    const std::string path_ =
        Scratch(std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "-good.snap");
    // The whole good snapshot, header included; SetUp fills it before each test.
    std::string bytes_;
};

TEST_F(SnapshotBadFile, DamagedFilesAreRefused)
{
    const std::string body = bytes_.substr(23);
    const struct {
        const char* name;
        std::string content;
        const char* says;
    } rows[] = {
        {"empty", "", "is not a MovePlate snapshot"},
        {"header_only", bytes_.substr(0, 23), "truncated"},
        {"cut_early", bytes_.substr(0, 40), "cannot be used"},
        {"cut_in_the_middle", bytes_.substr(0, bytes_.size() / 2), "cannot be used"},
        {"cut_at_the_end", bytes_.substr(0, bytes_.size() - 3), "cannot be used"},
        {"flipped_in_header", "MovePlate snapshoT\n" + bytes_.substr(19), "is not a MovePlate snapshot"},
        {"flipped_in_the_middle",
         bytes_.substr(0, bytes_.size() / 2) + static_cast<char>(bytes_[bytes_.size() / 2] ^ 0x5A) +
             bytes_.substr(bytes_.size() / 2 + 1),
         "cannot be used"},
        {"newer_version", bytes_.substr(0, 19) + std::string("\x03\x00\x00\x00", 4) + body, "newer format version (3)"},
        {"followed_by_more", bytes_ + "more", "cannot be used"},
        // The blocks: sizes the program never writes, and a body without its end block.
        {"block_too_large", bytes_.substr(0, 31) + std::string("\xff\xff\xff\x7f", 4) + bytes_.substr(35),
         "a block larger than the program writes"},
        {"block_size_damaged", bytes_.substr(0, 35) + std::string("\xff\xff\xff\x00", 4) + bytes_.substr(39),
         "cannot be used"},
        {"no_end_block", WithBodySize(bytes_.substr(0, bytes_.size() - 8)), "truncated"},
        {"empty_body", WithBodySize(bytes_.substr(0, 31) + std::string(8, '\0')), "truncated"},
        // Version 1's body must be gzip data: zlib would pass anything else through as it stands.
        {"version_one_not_gzip",
         WithBodySize(bytes_.substr(0, 19) + std::string("\x01\x00\x00\x00", 4) + bytes_.substr(23, 8) +
                      std::string(200, '\0')),
         "not the gzip data of version 1"},
    };
    for (const auto& row : rows) ExpectRefused(Write(row.name, row.content), row.says);
    ExpectRefused(std::filesystem::temp_directory_path().string(), "not a file");
    ExpectRefused(Scratch("nonexistent"), "no such file");
}

// Files of the first format version, which wrote the body as one gzip member, still load
// exactly: this one was written by the program as it stood then, from the script below.
// The settings a snapshot version holds are frozen with it: a change of the settings table
// (a setting added, removed, renamed, of another kind or range) needs a new version.
TEST(SnapshotVersion, HoldsTheSettingsTableAsItStands)
{
    const auto stored = ui::StoredSettings(ui::SnapshotVersion());
    const auto table = facsSteer::SettingSpecs();
    // Fatal, because the loop below indexes both lists with the same k.
    ASSERT_EQ(stored.size(), table.size())
        << "The settings table changed: give snapshots a new version whose list is the new table, and keep the "
           "old list for the files of the old versions (Snapshot.cpp).";
    for (std::size_t k = 0; k < table.size(); ++k) {
        // The range is compared for scroll bars only; for the other kinds Min and Max may differ
        // without a new version. Entries are compared by position, so a changed order is noticed
        // as well.
        const bool slider = table[k]->Kind == facsSteer::TControlKind::ScrollBar;
        EXPECT_TRUE(stored[k].Name == table[k]->Name && stored[k].Kind == table[k]->Kind &&
                    (!slider || (stored[k].Min == table[k]->Min && stored[k].Max == table[k]->Max)))
            << table[k]->Name
            << " differs from what this snapshot version holds: give snapshots a new version (Snapshot.cpp).";
    }
    // Versions count from 1, and an empty list here would mean that files of that version had lost
    // their settings.
    for (std::uint32_t older = 1; older < ui::SnapshotVersion(); ++older)
        EXPECT_FALSE(ui::StoredSettings(older).empty()) << "files of version " << older << " must still load";
}

// A snapshot stores the agent's fields in table order, each in its own type: a field added,
// moved or retyped is a new snapshot version.
TEST(SnapshotVersion, HoldsTheAgentFieldsAsTheyStand)
{
    // The whole layout becomes one line of text, so an added, renamed, moved or retyped field
    // shows up in the failure as a plain difference between two strings. A type that is neither
    // Real nor UInt32 is written as i32.
    std::string fields;
    for (const agenten::TAgentField& field : agenten::AgentFields())
        fields += std::string(field.Name) + ":" +
                  (agenten::TypeOf(field) == agenten::TFieldType::Real     ? "f64 "
                   : agenten::TypeOf(field) == agenten::TFieldType::UInt32 ? "u32 "
                                                                           : "i32 ");
    for (const agenten::TAgentIndexList& list : agenten::AgentIndexLists()) fields += std::string(list.Name) + " ";
    EXPECT_EQ(fields, "X:i32 Y:i32 Radius:i32 VX:f64 VY:f64 Color:u32 Kind:i32 AttachDist:i32 RepelDist:i32 "
                      "BondCount:i32 MaxBonds:i32 NearestDist:f64 NearestSameDist:f64 BondState:i32 LastDist:i32 "
                      "Neighbors Pairs Links ")
        << "The agent's fields changed: give snapshots a new version that reads the old files as they are "
           "(Snapshot.cpp), then update this line.";
}

// The script is run afresh and compared with the stored file's world, so this also fails when the
// simulation itself changes its results, even if the loader still reads the file correctly.
TEST(SnapshotVersionOne, LoadsAsTheWorldThatSavedIt)
{
    // Must stay in step with the stored file: a changed command here would describe another world
    // than the one saved in it.
    const std::string made = "edit Edi_NrRed 20\nclick Button_Create\nedit Edi_NrBlau 30\nclick ButtonCreateB\n"
                             "edit Edi_NrGelb 30\nclick ButtonCreateY\ncheck CheckB_Zellen on\ncheck CB_showBlau on\n"
                             "idle 25\nmove 300 200\nslider ScrollBar1 40\nidle 5\n";
    Runner live, loaded;
    ASSERT_EQ(live.Run(made), 0);
    ASSERT_EQ(loaded.Run("load " MOVEPLATE_TESTS "/data/version-1.snap\n"), 0) << loaded.err.str();
    EXPECT_TRUE(live.State() == loaded.State());
    // Ten more ticks show that the values which only steer later steps were restored too.
    ASSERT_EQ(live.Run("idle 10\n"), 0);
    ASSERT_EQ(loaded.Run("idle 10\n"), 0);
    EXPECT_TRUE(live.State() == loaded.State()) << "after 10 more ticks";
    // A version-1 file cut short is refused like any other.
    std::ifstream in(MOVEPLATE_TESTS "/data/version-1.snap", std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    const std::string cut = Scratch("version-1-cut.snap");
    // The missing 100 bytes come off the end, so the file still begins as a proper version-1
    // snapshot and the loader notices the loss only while reading on.
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() - 100);
    std::string problem;
    EXPECT_FALSE(ui::LoadSnapshot(loaded.runner.Window(), cut, problem));
    EXPECT_NE(problem.find("truncated"), std::string::npos) << problem;
    std::filesystem::remove(cut);
}

// A save reports how far it came; a load stopped on the way leaves the world as it was.
TEST(SnapshotProgress, ASaveCountsItsAgentsAndAStoppedLoadChangesNothing)
{
    const std::string path = Scratch("progress.snap");
    Runner w;
    ASSERT_EQ(w.Run("edit Edi_NrRed 700\nclick Button_Create\nidle 2\n"), 0);
    std::vector<std::uint64_t> done;
    std::string problem;
    // The callback gets the agents done so far and the total, and returns true to let the save go
    // on.
    ASSERT_TRUE(ui::SaveSnapshot(w.runner.Window(), path, problem, [&](std::uint64_t d, std::uint64_t total) {
        EXPECT_EQ(total, 700u);
        done.push_back(d);
        return true;
    })) << problem;
    // One report at the start, one after each 256 agents and one at the end: 700 agents give 0,
    // 256, 512 and then 700 rather than 768.
    EXPECT_EQ(done, (std::vector<std::uint64_t>{0, 256, 512, 700}));
    Runner other;
    ASSERT_EQ(other.Run("click ButtonCreateB\nidle 3\n"), 0);
    const std::string before = other.State();
    // Returning false stops the load at the first report. The loader must then say so in its
    // message and leave the other world, built with a different button, as it was.
    EXPECT_FALSE(
        ui::LoadSnapshot(other.runner.Window(), path, problem, [](std::uint64_t, std::uint64_t) { return false; }));
    EXPECT_NE(problem.find("was stopped"), std::string::npos) << problem;
    EXPECT_TRUE(other.State() == before);
    std::filesystem::remove(path);
}

TEST_F(SnapshotBadFile, ValuesTheProgramNeverMakesAreRefused)
{
    using P = facsSteer::TMovePlate;
    const struct {
        const char* name;
        std::function<void(P&)> spoil;
        const char* says;
    } rows[] = {
        {"nan_velocity", [](P& p) { (*p.Agents)[0].VX = std::numeric_limits<double>::quiet_NaN(); }, "finite"},
        {"huge_velocity", [](P& p) { (*p.Agents)[1].VY = 3e9; }, "does not fit 32 bits"},
        {"kind", [](P& p) { (*p.Agents)[0].Kind = 3; }, "Kind"},
        {"max_bonds", [](P& p) { (*p.Agents)[0].MaxBonds = 11; }, "MaxBonds"},
        {"attach_dist", [](P& p) { (*p.Agents)[0].AttachDist = 201; }, "AttachDist"},
        {"bond_state", [](P& p) { (*p.Agents)[0].BondState = -1; }, "BondState"},
        {"negative_index", [](P& p) { (*p.Agents)[0].Pairs = {-4}; }, "agent index"},
        {"long_pairs", [](P& p) { (*p.Agents)[0].Pairs.assign(40000, 1); }, "more than one scan writes"},
        {"over_the_limit",
         [](P& p) {
             for (int i = 0; i < 40000; ++i) p.Agents->Add(std::make_unique<agenten::TAgent>());
         },
         "population limit"},
        {"paused_two", [](P& p) { p.Paused = 2; }, "Paused"},
        {"label_newline", [](P& p) { p.Label_Radius.SetCaption("4\n2"); }, "never writes"},
        {"label_binary", [](P& p) { p.Lbl_BindGelb.SetCaption(std::string("\x01\x02", 2)); }, "never writes"},
        {"label_words", [](P& p) { p.Label2.SetCaption("lots"); }, "never writes"},
    };
    for (const auto& row : rows) ExpectRefused(Unreachable(row.name, row.spoil), row.says);
}

} // namespace

// The same snapshot through every sink: a file, the bytes in memory, a pipe that cannot go
// back; and read back from bytes, of both versions, as from the file.
TEST(SnapshotStreams, EverySinkWritesTheFileAndBytesLoadAsTheFile)
{
    Runner world;
    ASSERT_EQ(world.Run("edit Edi_NrRed 40\nclick Button_Create\nclick ButtonCreateB\ncheck CB_Verbind on\nidle 12\n"),
              0);
    const std::string path = Scratch("streams.snap");
    std::string problem;
    ASSERT_TRUE(ui::SaveSnapshot(world.runner.Window(), path, problem)) << problem;
    std::ifstream in(path, std::ios::binary);
    const std::string file(std::istreambuf_iterator<char>(in), {});
    ui::TBytesOut bytes;
    ASSERT_TRUE(ui::SaveSnapshot(world.runner.Window(), bytes, problem)) << problem;
    EXPECT_TRUE(bytes.Bytes == file);
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    std::string piped;
    std::thread reader([&] {
        char chunk[4096];
        for (ssize_t n; (n = ::read(pipe[0], chunk, sizeof chunk)) > 0;)
            piped.append(chunk, static_cast<std::size_t>(n));
    });
    ui::TDescriptorOut out(pipe[1], false);
    std::string reason;
    EXPECT_TRUE(ui::SaveSnapshot(world.runner.Window(), out, problem) && out.Flush(reason)) << problem << reason;
    ::close(pipe[1]);
    reader.join();
    ::close(pipe[0]);
    EXPECT_TRUE(piped == file);

    std::ifstream old(MOVEPLATE_TESTS "/data/version-1.snap", std::ios::binary);
    const std::string versionOne(std::istreambuf_iterator<char>(old), {});
    for (const std::string* kept : {&file, &versionOne}) {
        Runner fromFile, fromBytes;
        const std::string at = kept == &file ? path : std::string(MOVEPLATE_TESTS "/data/version-1.snap");
        ASSERT_EQ(fromFile.Run("load " + at + "\nidle 5\n"), 0) << fromFile.err.str();
        const ui::TBytesIn given({reinterpret_cast<const unsigned char*>(kept->data()), kept->size()});
        ASSERT_TRUE(ui::LoadSnapshot(fromBytes.runner.Window(), given, "given", problem)) << problem;
        ASSERT_EQ(fromBytes.Run("idle 5\n"), 0);
        EXPECT_TRUE(fromFile.State() == fromBytes.State()) << at;
        // Cut short or followed by more, the bytes are refused as the file would be.
        for (const std::string& damaged : {kept->substr(0, kept->size() - 7), *kept + "x"}) {
            const std::string before = fromBytes.State();
            const ui::TBytesIn bad({reinterpret_cast<const unsigned char*>(damaged.data()), damaged.size()});
            EXPECT_FALSE(ui::LoadSnapshot(fromBytes.runner.Window(), bad, "given", problem));
            EXPECT_NE(problem.find("the snapshot 'given' cannot be used"), std::string::npos) << problem;
            EXPECT_TRUE(fromBytes.State() == before);
        }
    }
    std::filesystem::remove(path);
}
