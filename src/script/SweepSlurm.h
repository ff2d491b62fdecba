#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace ui {

// A word a POSIX shell takes as it stands, quoted when it must be.
std::string ShellWord(const std::string& word);

// A sweep as a Slurm job array: each task runs one shard of the sweep with the cores it was
// given, and can be run again (it resumes its own table).
struct TSlurmJob {
    std::string Program; // this program's absolute path
    std::vector<std::string> SweepArguments; // the template's absolute path, then options and values
    std::string Table; // the absolute path of the sweep's table
    std::uint64_t Tasks = 1;
    std::uint64_t Cpus = 1;
    std::vector<std::string> Options; // further sbatch options, one #SBATCH line each
};
// False, with `problem` naming the option, when a value that goes into the batch script holds
// a control character (a line break would start a line of its own there) or, in the table's
// path, a backslash (which turns off Slurm's file name patterns in the log's name).
bool CheckSlurmJob(const TSlurmJob& job, std::string& problem);
// The shard tables' and logs' paths: TABLE.shard-K-of-N.csv and .log.
std::string ShardTable(const TSlurmJob& job, const std::string& task);
std::string SlurmScript(const TSlurmJob& job);
// Submits the script with sbatch; false with the reason (sbatch's own message).
bool SubmitSlurm(const std::string& scriptPath, std::string& jobId, std::string& problem);

} // namespace ui
