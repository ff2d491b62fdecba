/*
 * Feeds scripts to a ScriptRunner and checks its status, its output and the world behind its
 * window. RunScript gives each script a new runner and collects output and errors, and Dumps picks
 * the JSON lines out of that output. Tests that need the world itself keep their own runner and
 * reach it through Window(). Two kinds of failure are kept apart: a message from the program's
 * error box goes to the output and the run continues, while a line that cannot be read stops the
 * run with status 2 and a numbered message on the error stream. One test starts the real
 * executable through a shell.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "headless/SoftBitmap.h"
#include "observe/Dump.h"
#include "script/ScriptLines.h"
#include "script/ScriptRunner.h"

namespace {

struct RunResult {
    int status;
    std::string out, err;
};

// The runner lives only for this call, so no state passes from one script to the next, and what a
// test wants to know about the world must come out through the script itself.
RunResult RunScript(const std::string& script)
{
    std::istringstream in(script);
    std::ostringstream out, err;
    ui::ScriptRunner runner(out, err);
    const int status = runner.Run(in);
    return {status, out.str(), err.str()};
}

std::vector<nlohmann::json> Dumps(const std::string& out)
{
    std::vector<nlohmann::json> dumps;
    std::istringstream lines(out);
    // Lines that do not start with a brace, such as error messages, are skipped. The result lines
    // of until, stats and settings are JSON as well and would be collected too, so the index of a
    // dump depends on the script.
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] == '{') dumps.push_back(nlohmann::json::parse(line));
    return dumps;
}

} // namespace

TEST(HeadlessScript, ExampleRunDumpsEveryField)
{
    // 20 reds from the edited box and 90 blues from the untouched one make the 110 agents expected
    // below.
    const auto r = RunScript("edit Edi_NrRed 20\nclick Button_Create\nclick ButtonCreateB\n"
                             "check CheckB_Zellen on\nidle 100\ndump cells\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto dumps = Dumps(r.out);
    ASSERT_EQ(dumps.size(), 1u);
    const auto& d = dumps[0];
    EXPECT_EQ(d["Ticks"], 100);
    EXPECT_EQ(d["Paused"], 0);
    EXPECT_EQ(d["ForceSign"], 1);
    EXPECT_EQ(d["WindowColor"], 0);
    EXPECT_EQ(d["Labels"]["Label2"], "110");
    EXPECT_EQ(d["Labels"].size(), 12u);
    ASSERT_EQ(d["Agents"].size(), 110u);
    const auto& a = d["Agents"][0];
    for (const char* field :
         {"X", "Y", "Radius", "VX", "VY", "Color", "Kind", "AttachDist", "RepelDist", "BondCount", "MaxBonds",
          "NearestDist", "NearestSameDist", "BondState", "LastDist", "Neighbors", "Pairs", "Links"})
        EXPECT_TRUE(a.contains(field)) << field;
    // A velocity may be a whole number, and the parser would read a bare 1 as an integer, so the
    // dump has to write doubles with a decimal point or an exponent.
    EXPECT_TRUE(a["VX"].is_number_float());
    EXPECT_TRUE(a["Neighbors"].is_array());
    EXPECT_EQ(d["Cells"].size(), 46u);
    EXPECT_EQ(d["Cells"][0].size(), 77u);
    EXPECT_EQ(d["FillColors"].size(), 46u);
}

TEST(HeadlessScript, DoublesReadBackExactly)
{
    const auto r = RunScript("click ButtonCreateB\nclick ButtonCreateY\nidle 40\ndump\n");
    ASSERT_EQ(r.status, 0);
    // The same commands without the dump lead a second world to the same state, whose doubles can
    // then be read directly.
    std::istringstream in("click ButtonCreateB\nclick ButtonCreateY\nidle 40\n");
    std::ostringstream out, err;
    ui::ScriptRunner runner(out, err);
    runner.Run(in);
    const auto d = Dumps(r.out).at(0);
    const auto& agents = *runner.Window().Plate().Agents;
    for (std::int32_t i = 0; i < agents.Count(); ++i) {
        // The comparison has no tolerance: the dump must write enough digits for the parser to
        // return the identical double.
        ASSERT_EQ(d["Agents"][static_cast<std::size_t>(i)]["VX"].template get<double>(), agents[i].VX);
        ASSERT_EQ(d["Agents"][static_cast<std::size_t>(i)]["NearestSameDist"].template get<double>(),
                  agents[i].NearestSameDist);
    }
}

TEST(HeadlessScript, ErrorBoxMessagesPrintAndTheRunGoesOn)
{
    // One space separates the name from the text and the rest is taken literally, so "Edi_NrGelb
    // 7 " sets " 7 ". Without any text the box becomes empty. Both are valid script lines that
    // fail later, on the click.
    const auto r = RunScript("edit Edi_NrRed abc\nclick Button_Create\nclick Button_Delete\n"
                             "edit Edi_NrGelb\nclick ButtonCreateY\nedit Edi_NrGelb  7 \nclick ButtonCreateY\n"
                             "edit Edi_NrGelb 40001\nclick ButtonCreateY\nidle\ndump\n");
    EXPECT_EQ(r.status, 0);
    // The messages come before the dump, so everything up to the first brace is the error text in
    // order.
    EXPECT_EQ(r.out.substr(0, r.out.find('{')), "error: 'abc' ist kein gültiger Integerwert.\n"
                                                "error: Zu viele Einträge in der Liste (-100)\n"
                                                "error: '' ist kein gültiger Integerwert.\n"
                                                "error: ' 7 ' ist kein gültiger Integerwert.\n"
                                                "error: Zu viele Knotenpunkte (höchstens 40000)\n");
    const auto d = Dumps(r.out).at(0);
    EXPECT_EQ(d["Ticks"], 1);
    EXPECT_EQ(d["Labels"]["Label2"], "0000");
}

TEST(HeadlessScript, CommentsBlankLinesAndCrLf)
{
    // The numbers sit at the edges of their types: 2147483647 is the largest signed and 4294967295
    // the largest unsigned 32-bit value. Half of the lines end in CR LF, and the CR must not
    // become part of an argument.
    const auto r =
        RunScript("# a comment\r\n\r\n   \n  # indented comment\nslider ScrollBar1 30\r\nmove -5 2147483647\r\n"
                  "click Button2\ncheck CB_Verbind off\nseed 4294967295\ndump\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto d = Dumps(r.out).at(0);
    EXPECT_EQ(d["MouseRadius"], 30);
    EXPECT_EQ(d["MouseX"], -5);
    EXPECT_EQ(d["MouseY"], 2147483647);
    EXPECT_EQ(d["ForceSign"], -1);
    EXPECT_EQ(d["RandSeed"], 4294967295u);
    EXPECT_EQ(d["Labels"]["Label_Radius"], "30");
}

// One row of the table at the end of the suite. The name becomes part of the test's name, so it
// may hold letters, digits and underscores only.
struct BadLine {
    const char* name;
    const char* line;
    bool seenUnrun = true; // --check reports it without running the script
};

class HeadlessBadLine : public testing::TestWithParam<BadLine> {};

TEST_P(HeadlessBadLine, StopsTheRunWithStatusTwo)
{
    const auto r = RunScript(std::string("click Button_Create\n") + GetParam().line + "\ndump\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, ""); // nothing after the bad line ran
    EXPECT_EQ(r.err.rfind("line 2: ", 0), 0u) << r.err;
    // A run stops at its first bad line and therefore prints exactly one message.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
    // A check reads the line as a run would, reports it the same way and runs nothing.
    if (!GetParam().seenUnrun) return;
    std::istringstream in(std::string("click Button_Create\n") + GetParam().line + "\ndump\nbogus 1\n");
    std::ostringstream out, err;
    ui::ScriptRunner checker(out, err);
    EXPECT_EQ(checker.Check(in), 2);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), r.err + "line 4: unknown command 'bogus'\n");
    // The first line is a valid click that would have created agents; a count of 0 proves that the
    // check did not carry it out.
    EXPECT_EQ(checker.Window().Plate().Agents->Count(), 0);
}

TEST(HeadlessScript, CheckPassesEveryExampleScript)
{
    for (const auto& entry : std::filesystem::recursive_directory_iterator(MOVEPLATE_EXAMPLES)) {
        // Only files ending in .script are read, and blue-distance.script is passed over.
        if (entry.path().extension() != ".script" || entry.path().filename() == "blue-distance.script") continue;
        std::ifstream in(entry.path());
        std::ostringstream out, err;
        ui::ScriptRunner checker(out, err);
        EXPECT_EQ(checker.Check(in), 0) << entry.path() << ": " << err.str();
        EXPECT_EQ(out.str(), "");
    }
}

// `until` measures after every tick it runs and stops on the K-th tick in a row that holds.
TEST(HeadlessScript, UntilStopsWhenTheConditionHeldLongEnough)
{
    const std::string start = "click Button_Create\nclick ButtonCreateB\n";
    // The four untils run 7, 3, 4 and 2 ticks. The third can never hold with 140 agents and ends
    // at its bound, so the world stands at tick 16 when stats is written.
    const auto r = RunScript(start + "until Ticks >= 7 max 100\nuntil Ticks != 0 for 3 max 100\n"
                                     "until Agents < 10 max 4\nuntil MeanSpeed >= 0.0 for 2 max 9\nstats\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);) got.push_back(line);
    ASSERT_EQ(got.size(), 5u);
    // Measured after each tick, not before; HeldFrom the first tick of the hold.
    EXPECT_EQ(got[0], "{\"until\":true,\"Ticks\":7,\"HeldFrom\":7}");
    // The condition is true from the start, but the count begins with this until's own first tick:
    // 8, 9 and 10 make the three in a row.
    EXPECT_EQ(got[1], "{\"until\":true,\"Ticks\":10,\"HeldFrom\":8}");
    EXPECT_EQ(got[2], "{\"until\":false,\"Ticks\":14,\"HeldFrom\":null}");
    EXPECT_EQ(got[3], "{\"until\":true,\"Ticks\":16,\"HeldFrom\":15}");
    // Measuring as it goes changes nothing in the world: the same ticks without it.
    const auto plain = RunScript(start + "step 16\nstats\n");
    // getline dropped the line end of the stats line, so it is added back before the comparison.
    EXPECT_EQ(got[4] + "\n", plain.out);
}

// Conditions joined by `and` hold together; `steady` holds on a tick whose value equals the
// tick's before (the first compares with the world as the until found it).
TEST(HeadlessScript, UntilJoinsConditionsAndKnowsSteady)
{
    // After two steps, tick 3 fails on Ticks >= 4, and ticks 4 and 5 form the hold. Ticks changes
    // with each tick and is never steady, so the second until spends its three ticks up to 8. The
    // third has a single tick, so Agents steady must already hold on its first.
    const auto r = RunScript("click Button_Create\nstep 2\nuntil Agents steady and Ticks >= 4 for 2 max 10\n"
                             "until Ticks steady max 3\nuntil Agents == 50 and Agents steady and Bonds >= 0 max 1\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "{\"until\":true,\"Ticks\":5,\"HeldFrom\":4}\n"
                     "{\"until\":false,\"Ticks\":8,\"HeldFrom\":null}\n"
                     "{\"until\":true,\"Ticks\":9,\"HeldFrom\":9}\n");
}

// `settings` shows every control a person sets, by name in layout order, as it stands.
TEST(HeadlessScript, SettingsShowEveryControlAsItStands)
{
    // The second space belongs to the text, and the quote has to be escaped in the JSON. Check
    // boxes appear as 0 or 1, edit boxes as strings.
    const auto r = RunScript("slider ScrollBar_DistBlau 45\ncheck CB_showGelb on\nedit Edi_NrRed  7\"\nsettings\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "{\"ScrollBar1\":0,\"CheckB_Zellen\":0,\"ScrollBar_DistGelb\":14,\"ScrollBar_MinDist\":5,"
                     "\"ScrollBar_DistBlau\":45,\"ScrollBar_DistRot\":75,\"CB_showRed\":0,\"CB_showBlau\":0,"
                     "\"CB_showGelb\":1,\"CB_Verbind\":1,\"SB_BindGelb\":6,\"SB_BindBlau\":6,\"SB_BindRot\":6,"
                     "\"SB_RepelDistGelb\":6,\"SB_RepelDistBlau\":10,\"SB_RepelDistRot\":10,"
                     "\"Edi_NrRed\":\" 7\\\"\",\"Edi_NrBlau\":\"90\",\"Edi_NrGelb\":\"90\"}\n");
    // The help lists the same controls with their ranges and captions.
    const std::string help = ui::ScriptRunner::SettingsHelp();
    EXPECT_NE(help.find("ScrollBar_DistRot   slider     5 .. 200, starts at 75   \"Anlager Dist. Rot:\""),
              std::string::npos)
        << help;
    EXPECT_NE(help.find("CB_showBlau         check box  starts off               \"show (range rings of blues)\""),
              std::string::npos);
    // One line for each of the 19 controls that settings prints.
    EXPECT_EQ(std::count(help.begin(), help.end(), '\n'), 19);
}

// The world reads its settings, and every way a control's value changes writes them: script
// lines, a loaded snapshot (which restores controls without their handlers) and a reset.
TEST(HeadlessScript, SettingsFollowTheControlsHoweverTheyChange)
{
    const auto path = std::filesystem::temp_directory_path() / "moveplate-settings.snap";
    std::ostringstream out, err;
    ui::ScriptRunner runner(out, err);
    ui::HeadlessWindow& window = runner.Window();
    // Walks the control specs and compares each setting with the control of the same name. It runs
    // after each script line, so a failure names the line that broke the agreement.
    const auto agree = [&](const std::string& after) {
        facsSteer::TControls& controls = window.WorldControls();
        const facsSteer::TSettings& settings = window.World().Settings;
        for (const facsSteer::TControlSpec* spec : facsSteer::SettingSpecs()) {
            using K = facsSteer::TControlKind;
            if (spec->Kind == K::ScrollBar) {
                EXPECT_EQ(settings.Slider(spec->Name).Position(), controls.ScrollBar(spec->Name).Position())
                    << spec->Name << " after " << after;
            } else if (spec->Kind == K::CheckBox) {
                EXPECT_EQ(settings.Check(spec->Name).Checked(), controls.CheckBox(spec->Name).Checked())
                    << spec->Name << " after " << after;
            } else {
                EXPECT_EQ(settings.Text(spec->Name).Text(), controls.Edit(spec->Name).Text())
                    << spec->Name << " after " << after;
            }
        }
    };
    agree("the start");
    std::string problem;
    const std::string saved = "save " + path.string();
    // Three values are set and saved, then each kind of control is changed again before the load,
    // so the load has a slider, a check box and an edit box to bring back.
    for (const std::string& line : {std::string("slider ScrollBar_MinDist 9"), std::string("check CB_showRed on"),
                                    std::string("edit Edi_NrBlau 12"), saved,
                                    std::string("slider ScrollBar_MinDist 30"), std::string("check CB_Verbind off"),
                                    std::string("edit Edi_NrBlau x"), "load " + path.string(), std::string("reset")}) {
        ASSERT_TRUE(runner.RunLine(line, problem)) << line << ": " << problem;
        agree(line);
        // Agreement alone would also hold if the load had changed nothing, so the saved values are
        // checked as well.
        if (line.rfind("load", 0) == 0) {
            EXPECT_EQ(window.World().Settings.Slider("ScrollBar_MinDist").Position(), 9);
            EXPECT_TRUE(window.World().CB_Verbind.Checked()); // as saved, before it was turned off
            EXPECT_TRUE(window.World().CB_showRed.Checked());
            EXPECT_EQ(window.World().Edi_NrBlau.Text(), "12");
        }
    }
    EXPECT_EQ(window.World().ScrollBar_MinDist.Position(), 5); // reset: the start values
    std::filesystem::remove(path);
}

// What the action recorder, the window and the Python module write, the parser reads back
// as the same action.
TEST(HeadlessScript, WrittenLinesReadBackAsTheirActions)
{
    namespace L = ui::lines;
    // The arguments are chosen to be awkward: text with a leading blank and a quote, an empty
    // text, a negative coordinate and the largest numbers the commands accept.
    const std::string lines[] = {L::Click("Button_Create"),
                                 L::Slider("ScrollBar_DistRot", 120),
                                 L::Check("CB_showBlau", true),
                                 L::Check("CB_showBlau", false),
                                 L::Edit("Edi_NrGelb", " 7 x\""),
                                 L::Edit("Edi_NrBlau", ""),
                                 L::Move(-5, 2147483647),
                                 L::PlateClick(),
                                 L::Idle(3),
                                 L::Step(1),
                                 L::Step(4),
                                 L::Seed(4294967295),
                                 L::Until("MeanSpeed", "<", "0.25", 2, 9),
                                 L::Until("Agents", "==", "50", 1, 3),
                                 L::RecordStop(),
                                 L::Reset()};
    std::ostringstream out, err;
    ui::ScriptRunner runner(out, err);
    // Each line is checked on its own, so it has to be complete without the lines before it.
    for (const std::string& line : lines) {
        std::istringstream one(line);
        EXPECT_EQ(runner.Check(one), 0) << line << ": " << err.str();
    }
    std::string problem;
    // Passing the check proves only that the lines can be read. Running a few of them shows that
    // they also carry the intended values.
    ASSERT_TRUE(runner.RunLine(L::Edit("Edi_NrGelb", " 7 x\""), problem)) << problem;
    ASSERT_TRUE(runner.RunLine(L::Slider("SB_BindRot", 3), problem)) << problem;
    ASSERT_TRUE(runner.RunLine(L::Check("CB_Verbind", false), problem)) << problem;
    ASSERT_TRUE(runner.RunLine(L::Step(4), problem)) << problem;
    const facsSteer::TMovePlate& world = runner.Window().World();
    EXPECT_EQ(world.Edi_NrGelb.Text(), " 7 x\"");
    EXPECT_EQ(world.SB_BindRot.Position(), 3);
    EXPECT_FALSE(world.CB_Verbind.Checked());
    EXPECT_EQ(world.Ticks, 4u);
    // A single step is written without its count, the short form that the parser reads as 1.
    EXPECT_EQ(L::Step(1), "step");
}

// Each row becomes one test named by the function at the end. Numeric rows sit just past a limit:
// 0 and 31 lie outside the ranges of their sliders, 2147483648 is one above the signed and
// 4294967296 one above the unsigned 32-bit range. Blanks count too: a leading, doubled or trailing
// one makes a line invalid.
INSTANTIATE_TEST_SUITE_P(
    Lines, HeadlessBadLine,
    testing::Values(
        BadLine{"unknown_command", "jump"}, BadLine{"unknown_button", "click Button_Fly"},
        BadLine{"label_is_no_button", "click Label2"}, BadLine{"click_missing", "click"},
        BadLine{"click_extra", "click ButtonPause now"}, BadLine{"unknown_edit", "edit Label2 5"},
        BadLine{"edit_missing", "edit"}, BadLine{"unknown_slider", "slider ScrollBar9 3"},
        BadLine{"slider_below", "slider ScrollBar_MinDist 0"}, BadLine{"slider_above", "slider SB_RepelDistRot 31"},
        BadLine{"slider_not_integer", "slider ScrollBar1 1.5"}, BadLine{"slider_missing", "slider ScrollBar1"},
        BadLine{"check_word", "check CB_Verbind yes"}, BadLine{"unknown_check", "check CB_showGreen on"},
        BadLine{"move_missing", "move 3"}, BadLine{"move_too_big", "move 2147483648 0"},
        BadLine{"move_word", "move a b"}, BadLine{"idle_negative", "idle -1"}, BadLine{"idle_word", "idle many"},
        BadLine{"seed_too_big", "seed 4294967296"}, BadLine{"seed_negative", "seed -1"},
        // One rule for every number of a script: no plus sign.
        BadLine{"seed_plus", "seed +5"}, BadLine{"step_plus", "step +5"}, BadLine{"idle_plus", "idle +2"},
        BadLine{"move_plus", "move +1 2"}, BadLine{"slider_plus", "slider ScrollBar1 +5"},
        BadLine{"until_plus", "until Agents == +5 max 3"}, BadLine{"until_max_plus", "until Agents == 5 max +3"},
        // A hold longer than the bound can never be met; a condition must follow each `and`.
        BadLine{"until_hold_beyond_max", "until Agents == 0 for 5 max 3"},
        BadLine{"until_hold_zero", "until Agents == 0 for 0 max 3"},
        BadLine{"until_and_dangling", "until Agents == 0 and max 3"},
        BadLine{"until_unknown_word", "until Agents stable max 3"}, BadLine{"dump_word", "dump all"},
        BadLine{"frame_missing", "frame"}, BadLine{"frame_unwritable", "frame /nonexistent-dir/x.png", false},
        BadLine{"leading_space", " idle"}, BadLine{"double_space", "move 1  2"}, BadLine{"trailing_space", "idle 2 "},
        BadLine{"plateclick_extra", "plateclick 1"}, BadLine{"until_unknown_observable", "until Speed > 1 max 5"},
        BadLine{"until_unknown_operator", "until Moving = 0 max 5"},
        BadLine{"until_decimal_for_integer", "until Moving == 0.5 max 5"},
        BadLine{"until_no_max", "until Moving == 0 for 3 most 5"}, BadLine{"until_max_zero", "until Moving == 0 max 0"},
        BadLine{"until_for_zero", "until Moving == 0 for 0 max 5"}, BadLine{"until_short", "until Moving == 0"},
        BadLine{"settings_extra", "settings now"}, BadLine{"export_what", "export cells x.csv"}),
    [](const testing::TestParamInfo<BadLine>& row) { return std::string(row.param.name); });

TEST(HeadlessScript, FrameIsBlackUntilSomethingIsDrawn)
{
    const auto dir = std::filesystem::temp_directory_path() / "moveplate-frame-test";
    std::filesystem::create_directories(dir);
    const auto before = (dir / "before.png").string(), after = (dir / "after.png").string();
    const auto r = RunScript("frame " + before + "\nclick Button_Create\nidle 2\nframe " + after + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_GT(std::filesystem::file_size(before), 0u);
    // A plain black picture compresses better than one with agents on it, so the larger file shows
    // that the second frame holds a drawing without decoding either PNG.
    EXPECT_GT(std::filesystem::file_size(after), std::filesystem::file_size(before));
    std::filesystem::remove_all(dir);
}

TEST(HeadlessProgram, HelpStatusAndStandardInput)
{
    const std::string bin = MOVEPLATE_HEADLESS;
    // Runs a shell command and returns its exit status. For a pipeline the shell reports the
    // status of the last command, here the program itself.
    auto run = [](const std::string& cmd, std::string& out) {
        FILE* p = popen(cmd.c_str(), "r");
        char buf[4096];
        out.clear();
        // The output is read to its end before pclose; closing the pipe early could stop a program
        // that is still writing.
        for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        return WEXITSTATUS(pclose(p));
    };
    std::string out;
    EXPECT_EQ(run(bin + " --help", out), 0);
    EXPECT_NE(out.find("plateclick"), std::string::npos);
    EXPECT_EQ(run(bin + " --version", out), 0);
    EXPECT_EQ(out.rfind("moveplate-headless " MOVEPLATE_PROJECT_VERSION, 0), 0u) << out;
    // Without an argument the program reads its script from standard input; the lone dash two
    // lines further down asks for the same.
    EXPECT_EQ(run("printf 'idle 3\\ndump\\n' | " + bin, out), 0);
    EXPECT_EQ(nlohmann::json::parse(out)["Ticks"], 3);
    // popen captures standard output only, so the error stream is redirected into it to make the
    // message visible here.
    EXPECT_EQ(run("printf 'idle\\nbogus\\n' | " + bin + " - 2>&1", out), 2);
    EXPECT_EQ(out.rfind("line 2: ", 0), 0u);
    // A script file that cannot be opened ends with the same status as a bad line.
    EXPECT_EQ(run(bin + " /nonexistent/script 2>/dev/null", out), 2);
}

TEST(HeadlessScript, ErrorMessageKeepsATextWithNulBytes)
{
    // The length is passed because the constructor would otherwise stop at the NUL byte and keep
    // just "a".
    const std::string text("a\0b", 3);
    const auto r = RunScript("edit Edi_NrRed " + text + "\nclick Button_Create\n");
    EXPECT_EQ(r.out, "error: '" + text + "' ist kein gültiger Integerwert.\n");
}

// A reset world is a fresh start: whatever ran before, the same script afterwards gives the
// same dump and the same pixels as in a new runner.
TEST(HeadlessScript, ResetEqualsAFreshStart)
{
    // Touches as many kinds of state as possible: agents, seed, sliders, pointer, check boxes,
    // force sign, ticks, pause and an edit box. Anything that reset forgot could then show up in
    // the dump or in the pixels.
    const std::string before = "edit Edi_NrRed 40\nclick Button_Create\nclick ButtonCreateB\nseed 99\n"
                               "slider ScrollBar1 60\nmove 200 100\ncheck CheckB_Zellen on\ncheck CB_showBlau on\n"
                               "click Button2\nidle 30\nclick ButtonPause\nplateclick\nedit Edi_NrGelb 7\n";
    // Blue agents come first, so the links of the first frame take the pen style that the
    // back buffer had (a later frame shows only what the frame before it left).
    const std::string after = "click ButtonCreateB\nclick Button_Create\nclick ButtonCreateY\nidle 1\nplateclick\n";
    std::ostringstream out1, err1, out2, err2;
    ui::ScriptRunner reset(out1, err1), fresh(out2, err2);
    // The reset runner executes both parts in one script, the fresh one only the second; from
    // there on their commands are the same.
    std::istringstream script1(before + "reset\n" + after), script2(after);
    ASSERT_EQ(reset.Run(script1), 0) << err1.str();
    ASSERT_EQ(fresh.Run(script2), 0) << err2.str();
    EXPECT_EQ(ui::DumpJson(reset.Window(), true), ui::DumpJson(fresh.Window(), true));
    // The back buffer and the picture on show are compared separately, as state left in one need
    // not appear in the other.
    const auto pixels = [](ui::HeadlessWindow& w) {
        return std::make_pair(static_cast<const ui::SoftBitmap&>(*w.Plate().BackBuffer).Pixels(),
                              w.PlatePicture()->Pixels());
    };
    EXPECT_TRUE(pixels(reset.Window()) == pixels(fresh.Window()));
}

// A dump is handed to its stream piece by piece as it is written: no piece grows with the
// world (this one of some thousand agents dumps more than a megabyte).
TEST(HeadlessScript, DumpIsWrittenInPiecesOfBoundedSize)
{
    // A stream buffer that sets up no buffer of its own, so each write reaches it directly and its
    // size can be measured. Strings arrive through xsputn with their length, single characters
    // through overflow.
    struct Pieces : std::streambuf {
        std::size_t largest = 0, total = 0;
        std::streamsize xsputn(const char*, std::streamsize n) override
        {
            largest = std::max(largest, static_cast<std::size_t>(n));
            total += static_cast<std::size_t>(n);
            return n;
        }
        int overflow(int c) override
        {
            // A single character adds to the total but cannot raise the largest piece. Returning
            // it tells the stream that the write succeeded.
            ++total;
            return c;
        }
    } pieces;
    std::ostream out(&pieces);
    std::ostringstream ignored;
    ui::ScriptRunner runner(ignored, ignored);
    std::istringstream script("edit Edi_NrRed 1500\nclick Button_Create\nclick ButtonCreateB\nidle 2\n");
    ASSERT_EQ(runner.Run(script), 0);
    ui::WriteDump(out, runner.Window(), true);
    // The dump must exceed 1048576 bytes, otherwise the limit of 131072 bytes per piece would say
    // little about growth with the world.
    EXPECT_GT(pieces.total, 1u << 20);
    EXPECT_LE(pieces.largest, 128u << 10);
    // The pieces add up to the length of the dump made as one string, so nothing is lost or
    // written twice on the way.
    EXPECT_EQ(pieces.total, ui::DumpJson(runner.Window(), true).size());
}
