// The Slurm batch script: whatever a path or option holds, running the script runs the program
// with exactly the arguments given, and nothing else; a value that cannot be written into the
// script is refused, naming its option.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "script/SweepSlurm.h"

namespace {

namespace fs = std::filesystem;

struct THostile {
    const char* Name;
    std::string Value;
};

// Values a shell or sbatch would read as more than a word, each with a way to run a command.
const std::vector<THostile> kAccepted = {
    {"space", "a b"},
    {"percent", "run%a%j%%"},
    {"quotes", "it's \"quoted\""},
    {"substitution", "$(touch PWNED)`touch PWNED`"},
    {"separators", "x; touch PWNED & touch PWNED | touch PWNED"},
    {"comment", "x #touch PWNED"},
    {"backslash_quote", "\\\"; touch PWNED; \\'"},
};

const std::vector<THostile> kRefused = {
    {"newline", "x\ntouch PWNED"}, {"carriage_return", "x\rtouch PWNED"}, {"tab", "x\ty"}, {"escape", "x\x1b[2J"},
    {"delete", "x\x7fy"},
};

fs::path Folder(const std::string& name)
{
    const fs::path folder = fs::temp_directory_path() / ("moveplate-slurm-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// The first argument of an #SBATCH line as sbatch reads it: a backslash takes the next
// character as it stands, quotes group, an unquoted blank or # ends the argument.
std::string SbatchArgument(const std::string& line)
{
    std::string argument;
    char quote = 0;
    for (std::size_t k = 0; k < line.size(); ++k) {
        const char c = line[k];
        if (c == '\\' && k + 1 < line.size()) {
            argument += line[++k];
        } else if (quote != 0) {
            if (c == quote)
                quote = 0;
            else
                argument += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ' ' || c == '#') {
            break;
        } else {
            argument += c;
        }
    }
    return argument;
}

// A job whose program is a stub that writes its arguments, one a line, beside itself.
ui::TSlurmJob StubJob(const fs::path& folder, const std::string& value)
{
    const fs::path stub = folder / "stub";
    std::ofstream(stub) << "#!/bin/sh\nfor a; do printf '%s\\n' \"$a\"; done >\"$(dirname \"$0\")/args\"\n";
    fs::permissions(stub, fs::perms::owner_all);
    ui::TSlurmJob job;
    job.Program = stub.string();
    job.SweepArguments = {(folder / ("t " + value + ".script")).string(), "--vary", "D=1:" + value};
    // A backslash in the table's path is refused (below); everything else goes there too.
    std::string tableName = "out " + value + ".csv";
    std::erase(tableName, '\\');
    job.Table = (folder / tableName).string();
    job.Tasks = 2;
    job.Options = {"--comment=" + value};
    return job;
}

class SlurmValues : public testing::TestWithParam<THostile> {};

TEST_P(SlurmValues, TheScriptRunsTheProgramWithExactlyTheseArguments)
{
    const fs::path folder = Folder(GetParam().Name);
    const ui::TSlurmJob job = StubJob(folder, GetParam().Value);
    std::string problem;
    ASSERT_TRUE(ui::CheckSlurmJob(job, problem)) << problem;
    const std::string script = ui::SlurmScript(job);
    std::ofstream(folder / "job.sh") << script;
    const std::string command = "cd '" + folder.string() + "' && SLURM_ARRAY_TASK_ID=1 bash job.sh";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string expected;
    for (const std::string& a : job.SweepArguments) expected += a + "\n";
    expected += "--shard\n1/2\n--jobs\n1\n--out\n" + job.Table + ".shard-1-of-2.csv\n--resume\n";
    EXPECT_EQ(testing_support::FileText(folder / "args"), expected);
    EXPECT_FALSE(fs::exists(folder / "PWNED"));
    // Every line is a comment, an #SBATCH line or one of the script's own three.
    std::istringstream lines(script);
    int commands = 0;
    for (std::string line; std::getline(lines, line);)
        if (line.empty() || line[0] != '#') ++commands;
    EXPECT_EQ(commands, 2) << script; // set -eu, exec
    // sbatch expands % in a log's name: the table's own % is written as %%, the task's as %a.
    std::string pattern;
    for (const char c : job.Table) pattern += c == '%' ? std::string("%%") : std::string(1, c);
    const std::size_t output = script.find("#SBATCH --output=");
    ASSERT_NE(output, std::string::npos);
    const std::string line = script.substr(output + 8, script.find('\n', output) - output - 8);
    EXPECT_EQ(SbatchArgument(line), "--output=" + pattern + ".shard-%a-of-2.log") << line;
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Hostile, SlurmValues, testing::ValuesIn(kAccepted),
                         [](const testing::TestParamInfo<THostile>& row) { return std::string(row.param.Name); });

// Each place a value goes, with each control character: refused, naming that place.
TEST(SlurmScript, ControlCharactersAreRefusedNamingTheOption)
{
    for (const THostile& bad : kRefused) {
        const ui::TSlurmJob good = StubJob(fs::temp_directory_path(), "x");
        struct TPlace {
            const char* Option;
            void (*Put)(ui::TSlurmJob&, const std::string&);
        };
        const TPlace places[] = {
            {"--out", [](ui::TSlurmJob& j, const std::string& v) { j.Table = v; }},
            {"--slurm-option", [](ui::TSlurmJob& j, const std::string& v) { j.Options.push_back(v); }},
            {"the template's path", [](ui::TSlurmJob& j, const std::string& v) { j.SweepArguments[0] = v; }},
            {"the program's path", [](ui::TSlurmJob& j, const std::string& v) { j.Program = v; }},
            {"--vary", [](ui::TSlurmJob& j, const std::string& v) { j.SweepArguments[2] = v; }},
        };
        for (const TPlace& place : places) {
            ui::TSlurmJob job = good;
            place.Put(job, bad.Value);
            std::string problem;
            EXPECT_FALSE(ui::CheckSlurmJob(job, problem)) << bad.Name << " in " << place.Option;
            EXPECT_EQ(problem.rfind(place.Option, 0), 0u) << problem;
        }
    }
    ui::TSlurmJob job = StubJob(fs::temp_directory_path(), "x");
    job.Table = "/tmp/a\\b.csv";
    std::string problem;
    EXPECT_FALSE(ui::CheckSlurmJob(job, problem));
    EXPECT_NE(problem.find("backslash"), std::string::npos) << problem;
}

} // namespace
