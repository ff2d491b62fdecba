/*
 * Builds the batch script that runs a sweep as a Slurm job array and hands it to sbatch.
 * CheckSlurmJob has to pass first, since SlurmScript quotes its values but refuses none.
 * SlurmScript only returns text and SubmitSlurm takes a path, so the text must be in a file in
 * between. Two kinds of quoting are kept apart: SbatchWord and PatternLiteral for the log's name
 * on the #SBATCH lines, ShellWord for the command that bash runs.
 */
#include "SweepSlurm.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <string_view>

extern char** environ;

namespace ui {

// Only words made wholly of listed characters stay bare; an empty word becomes '' so that it still
// counts as an argument.
std::string ShellWord(const std::string& word)
{
    if (!word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                                "_-./=,:+@%") == std::string::npos)
        return word;
    std::string quoted = "'";
    // Nothing is special inside single quotes, so a quote has to close them, stand escaped and
    // open them again: it's becomes 'it'\''s'.
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

namespace {

// A word as sbatch reads it on an #SBATCH line: as it stands when it holds no blank, quote,
// backslash or #; else in double quotes, a backslash before each double quote and backslash
// (sbatch takes a backslash before any character as that character).
std::string SbatchWord(const std::string& word)
{
    if (word.find_first_of(" \t\"'\\#") == std::string::npos) return word;
    std::string quoted = "\"";
    for (const char c : word) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// A path as a literal part of a Slurm file name pattern, where % starts a replacement.
std::string PatternLiteral(const std::string& path)
{
    std::string literal;
    // 50%.csv becomes 50%%.csv, which Slurm turns back into 50%.csv.
    for (const char c : path) literal += c == '%' ? std::string("%%") : std::string(1, c);
    return literal;
}

bool HasControl(const std::string& value)
{
    // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 names, would be
    // negative and count as below 0x20.
    for (const char c : value)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    return false;
}

} // namespace

bool CheckSlurmJob(const TSlurmJob& job, std::string& problem)
{
    // True means refused, with `problem` set; the callers below turn that into false.
    const auto refuse = [&](const std::string& what, const std::string& value) {
        if (!HasControl(value)) return false;
        problem = what + " holds a control character (a line break, a tab, ...), which cannot go into a batch script";
        return true;
    };
    if (refuse("the program's path", job.Program) || refuse("--out", job.Table)) return false;
    for (std::size_t k = 0; k < job.SweepArguments.size(); ++k) {
        const std::string& a = job.SweepArguments[k];
        // Names the option at fault: an argument starting with -- is named itself, any other by
        // the argument before it, so a bad value after --x is reported as --x.
        const std::string what = k == 0 ? "the template's path" : a.rfind("--", 0) == 0 ? a : job.SweepArguments[k - 1];
        if (refuse(what, a)) return false;
    }
    for (const std::string& option : job.Options)
        if (refuse("--slurm-option", option)) return false;
    if (job.Table.find('\\') != std::string::npos) {
        problem =
            "--out: a backslash in the table's path would turn off Slurm's file name patterns for the tasks' logs";
        return false;
    }
    return true;
}

std::string ShardTable(const TSlurmJob& job, const std::string& task)
{
    // Task "3" of 8 gives TABLE.shard-3-of-8.csv. SlurmScript spells the same name in its --out,
    // with the task's number left to the shell, so the two must change together.
    return job.Table + ".shard-" + task + "-of-" + std::to_string(job.Tasks) + ".csv";
}

std::string SlurmScript(const TSlurmJob& job)
{
    const std::string tasks = std::to_string(job.Tasks), cpus = std::to_string(job.Cpus);
    // %a is Slurm's array task number, so it is added after PatternLiteral has doubled the path's
    // own percent signs; the quoting goes last, around the whole name.
    const std::string log = SbatchWord(PatternLiteral(job.Table) + ".shard-%a-of-" + tasks + ".log");
    std::string s;
    // Built by appending: GCC 12 warns wrongly of overlapping copies in chains of '+'.
    const auto add = [&s](std::initializer_list<std::string_view> pieces) {
        for (const std::string_view piece : pieces) s.append(piece);
    };
    add({"#!/bin/bash\n# A moveplate-sweep job array: task K runs shard K of ", tasks,
         " of the sweep whose table is\n# ", job.Table,
         "\n# A task that failed or was cancelled can be run again: it resumes its own table.\n"});
    // The range includes both ends: 8 tasks give 0-7. Tasks must be at least 1, as the subtraction
    // is unsigned and 0 would wrap.
    add({"#SBATCH --job-name=moveplate-sweep\n#SBATCH --array=0-", std::to_string(job.Tasks - 1), "\n"});
    add({"#SBATCH --cpus-per-task=", cpus, "\n"});
    // Standard error to a log of its own, never into a table.
    add({"#SBATCH --output=", log, "\n#SBATCH --error=", log, "\n"});
    // These go in as given, unquoted, and must stay above the first command, where sbatch stops
    // reading #SBATCH lines.
    for (const std::string& option : job.Options) add({"#SBATCH ", option, "\n"});
    // With -u a script started outside an array stops at the unset task number; exec makes the
    // program's exit status the task's.
    add({"set -eu\nexec ", ShellWord(job.Program)});
    for (const std::string& a : job.SweepArguments) add({" ", ShellWord(a)});
    // Inside a task every core of the node still shows: the task's own count is taken.
    add({" --shard \"$SLURM_ARRAY_TASK_ID/", tasks, "\" --jobs \"${SLURM_CPUS_PER_TASK:-", cpus, "}\" --out ",
         ShellWord(job.Table + ".shard-"), "\"$SLURM_ARRAY_TASK_ID\"", ShellWord("-of-" + tasks + ".csv"),
         " --resume\n"});
    return s;
}

// Only standard output goes through the pipe, for the job's number; standard error is inherited,
// so sbatch's own messages reach the user directly.
bool SubmitSlurm(const std::string& scriptPath, std::string& jobId, std::string& problem)
{
    int out[2];
    if (::pipe(out) != 0) {
        problem = std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string program = "sbatch", parsable = "--parsable", script = scriptPath;
    char* argv[] = {program.data(), parsable.data(), script.data(), nullptr};
    pid_t pid = 0;
    // Returns the error number itself instead of setting errno, hence strerror(spawned) below.
    const int spawned = posix_spawnp(&pid, "sbatch", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    char buffer[256];
    // Reads to the end before waiting, so sbatch cannot block on a full pipe. The end comes only
    // once every write end is closed, which is why the parent has closed its own.
    for (ssize_t n; spawned == 0 && (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    if (spawned != 0) {
        problem = "cannot start sbatch: " + std::string(std::strerror(spawned));
        return false;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        problem = "sbatch refused the job (its message is above)";
        return false;
    }
    // --parsable prints the number, then perhaps a semicolon and the cluster: "123;c1" gives
    // "123".
    jobId = text.substr(0, text.find_first_of(";\n"));
    return !jobId.empty();
}

} // namespace ui
