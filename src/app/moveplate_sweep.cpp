// moveplate-sweep: a headless script run over a grid of settings and seeds, one CSV row a run.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>

#include "Version.h"
#include "keep/WholeFile.h"
#include "script/Sweep.h"
#include "script/SweepMerge.h"
#include "script/SweepRecord.h"
#include "script/SweepSlurm.h"

namespace {

// Formats a duration as M:SS, or as H:MM:SS from one hour on. Half a second is added before the
// cut to whole seconds, so 59.6 becomes 60 and prints as 1:00, and 3725.2 prints as 1:02:05. The
// rounding expects a duration that is not negative.
std::string Clock(double seconds)
{
    const auto s = static_cast<long>(seconds + 0.5);
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

// Where the runs stand, on standard error: a bar redrawn in place on a terminal, otherwise
// a line per finished run.
class TProgress {
public:
    // Runs kept from a resumed table count as done from the start, so the bar covers the whole
    // table. Their number is also held apart, because the time estimate must leave them out.
    TProgress(std::size_t total, std::size_t kept)
        : Total_(total), Done_(kept), Kept_(kept), Terminal_(isatty(STDERR_FILENO) != 0)
    {
    }

    // Counts a finished run and reports it. A failure is printed in both modes; a success gets a
    // line of its own only when standard error is not a terminal, where there is no bar to show
    // it.
    void Finished(const ui::TSweepPlan& plan, const ui::TSweepRun& run, const ui::TRunResult& result)
    {
        ++Done_;
        if (!result.Ok) {
            ++Failed_;
            // Returns to the line's start and erases the bar, so that the message does not end in
            // remains of it; Draw then puts the bar back on the line below.
            if (Terminal_) std::cerr << "\r\033[K";
            std::cerr << "run " << ui::RunSpec(plan, run) << " failed: " << result.Problem << '\n';
        } else if (!Terminal_)
            std::cerr << "run " << Done_ << "/" << Total_ << " done: " << ui::RunSpec(plan, run) << '\n';
        if (Terminal_) Draw();
    }
    void End()
    {
        // The bar is drawn without a line end, so this moves past it before later messages are
        // printed.
        if (Terminal_) std::cerr << '\n';
    }

private:
    void Draw()
    {
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start_).count();
        // Whole-number division rounds the bar down: 7 of 20 runs fill 7 * 30 / 20 = 10 places,
        // and the bar is full only when the last run is done.
        const std::size_t width = 30, filled = Done_ * width / Total_;
        std::string bar = "[" + std::string(filled, '#') + std::string(width - filled, '-') + "] ";
        bar += std::to_string(Done_) + "/" + std::to_string(Total_) + " runs, " + std::to_string(Failed_) +
               " failed, " + Clock(elapsed) + " elapsed";
        // The time left is the mean time of the runs made in this session times the runs to go.
        // With 100 runs, 40 of them kept, 50 done and 20 s elapsed, it is 20 / 10 * 50 = 100 s,
        // shown as 1:40. Finished counts its run before drawing, so the divisor is at least 1.
        if (Done_ < Total_)
            bar += ", about " +
                   Clock(elapsed / static_cast<double>(Done_ - Kept_) * static_cast<double>(Total_ - Done_)) + " left";
        std::cerr << "\r\033[K" << bar << std::flush;
    }

    std::size_t Total_, Done_, Kept_, Failed_ = 0;
    bool Terminal_;
    // The clock starts when the object is made, so it must be made just before the runs start or
    // the estimate grows by the time between.
    std::chrono::steady_clock::time_point Start_ = std::chrono::steady_clock::now();
};

// Prints the problem and gives 2, the status for a command that cannot be carried out, as against
// 1 for runs that failed. As 2 is not negative, a step that returns it also ends main.
int Fail(const std::string& problem)
{
    std::cerr << "moveplate-sweep: " << problem << '\n';
    return 2;
}

// Reads every run's script; prints each line that cannot run. False when there was any.
bool ScriptsRun(const ui::TSweepPlan& plan, const std::vector<ui::TSweepRun>& runs)
{
    // The scripts of all the runs are read before the first one starts, so a mistake that shows in
    // a late combination does not surface halfway through the sweep.
    const std::vector<std::string> problems = ui::CheckRuns(plan, runs);
    for (const std::string& p : problems) std::cerr << "moveplate-sweep: " << p << '\n';
    if (!problems.empty())
        std::cerr << "moveplate-sweep: " << problems.size() << " line" << (problems.size() == 1 ? "" : "s")
                  << " of the runs' scripts cannot run; no run was started\n";
    return problems.empty();
}

// Replaces the description beside the table as a whole. It is called before the first row, after a
// run that failed or showed an error box, and at the end; while runs are going, the caller must
// hold the mutex that guards the record.
bool WriteRecord(const std::string& out, const ui::TSweepPlan& plan, const ui::TSweepRecord& record)
{
    std::string reason;
    if (ui::WriteWholeFile(out + ".json", ui::RecordJson(plan, record).dump(2) + '\n', true, reason)) return true;
    std::cerr << "moveplate-sweep: cannot write " << out << ".json: " << reason << '\n';
    return false;
}

// Draws the plot of the table at `table` with moveplate-plot, found beside this program, then on
// PATH. False when it is missing or failed; its own messages are on standard error. `shownAs`:
// how the message names the table for a later plot.
bool DrawPlot(const std::string& table, const std::string& shownAs, const std::vector<std::string>& plot)
{
    // The axes and the file name are quoted here, but shownAs is inserted as it is: a caller
    // passing a real path must quote it first.
    const std::string later = "moveplate-plot " + shownAs + ' ' + ui::ShellWord(plot[0]) + ' ' + ui::ShellWord(plot[1]);
    char self[4096];
    // readlink adds no terminating zero, so the path is built from the returned length. If it
    // fails, the bare program name remains and is looked up on PATH.
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string program = "moveplate-plot";
    if (length > 0) {
        const auto beside =
            std::filesystem::path(std::string(self, static_cast<std::size_t>(length))).parent_path() / "moveplate-plot";
        if (::access(beside.c_str(), X_OK) == 0) program = beside.string();
    }
    // The argument array holds pointers into these strings, so words must be complete before args
    // is filled and must stay unchanged until the program is started.
    std::vector<std::string> words{program, table, plot[0], plot[1]};
    std::vector<char*> args;
    for (std::string& w : words) args.push_back(w.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    // A name with a slash is started as that path, a bare one is searched for on PATH. The call
    // returns its error number rather than setting errno, which is why the message below uses
    // spawned.
    const int spawned = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, args.data(), environ);
    if (spawned != 0) {
        std::cerr << "moveplate-sweep: cannot draw the plot: " << program << ": " << std::strerror(spawned)
                  << " (it comes with the window's package, moveplate); the table is complete, and this draws it "
                     "later:\n  "
                  << later << '\n';
        return false;
    }
    int status = 0;
    // A signal can interrupt the wait before the plotter has ended, and then the wait is taken up
    // again.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A plotter ended by a signal counts as failed too, not just one with a nonzero status.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What the command line asks for, and what follows from it.
struct TOptions {
    // An output path of "-" stands for standard output; several checks compare against it to tell
    // whether there is a file that can be resumed, described or split into shards.
    std::string templatePath, outPath = "-", one;
    std::vector<std::string> varyTexts, plot;
    // Zero means that the option was not given, here and for every, slurmTasks and shards. The
    // ranges accepted for the first three start at 1, so a user cannot enter that value.
    std::int64_t seeds = 0;
    std::uint64_t every = 0;
    // hardware_concurrency may return 0 when the number is unknown, hence the minimum of 1.
    int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    bool commands = false, header = false, resume = false, slurm = false;
    std::string shardText, slurmScript;
    std::vector<std::string> mergeFiles, slurmOptions;
    std::uint64_t slurmTasks = 0, slurmCpus = 1;
    std::string clustersPath;
    bool singles = false;
    // Filled in after parsing: ReadTemplate sets this path, and CheckOptions sets the shard
    // numbers, the plot's axes and toSlurm.
    std::filesystem::path absolute; // the template's
    std::uint64_t shard = 0, shards = 0;
    std::string plotX, plotY;
    bool toSlurm = false;
};

// The options read into `o`; -1 to go on, else the status to end with (help, or a mistake).
int ParseOptions(int argc, char** argv, TOptions& o)
{
    CLI::App app{"Runs a moveplate-headless script once for every combination of the --vary values and seeds,\n"
                 "and writes one CSV row a run: the varied values, Seed, RandSeed, Run, UntilMet, HeldFrom, Errors,\n"
                 "then the observables at the end of the run (with --every, also every N ticks). In the template,\n"
                 "{NAME} stands for the value of --vary NAME, {Seed} for the run's generator state (RandSeed) and\n"
                 "{Run} for its row number in the table.",
                 "moveplate-sweep"};
    app.add_option("TEMPLATE", o.templatePath, "the headless script with {NAME} placeholders")->required();
    app.add_option("--vary", o.varyTexts,
                   "NAME=FROM:TO[:STEP]: the integers FROM to TO by STEP (1 when absent; TO must be reached), or "
                   "NAME=a,b,c: those integers in that order")
        ->type_name("NAME=FROM:TO[:STEP]|NAME=a,b,c");
    app.add_option("--seeds", o.seeds,
                   "N runs a combination, replicates 0 ... N-1 (the Seed column), each from a generator state of "
                   "its own (RandSeed, a mix of its number), set before the first line or where the template has "
                   "the line `seed {Seed}`")
        ->check(CLI::Range(std::int64_t{1}, std::int64_t{1} << 32));
    app.add_option("--every", o.every, "also a row at every tick whose number is a multiple of N")
        ->check(CLI::Range(std::uint64_t{1}, std::uint64_t{1} << 62));
    app.add_option("--jobs", o.jobs, "runs at once (default: the number of cores)")->check(CLI::Range(1, 1024));
    app.add_option("--out", o.outPath,
                   "the CSV file (default, or -: standard output); FILE.json beside it tells how it was made");
    app.add_flag("--resume", o.resume, "with --out FILE: keep FILE's whole runs and run the rest");
    // The option takes both words together, so code that finds o.plot not empty may read its
    // entries 0 and 1.
    app.add_option("--plot", o.plot,
                   "X:Y FILE.png: observable Y against the varied X (or Ticks, with --every), as an 800 x 500 PNG, "
                   "drawn by moveplate-plot from the table")
        ->expected(2)
        ->type_name("X:Y FILE.png");
    auto* commandsFlag =
        app.add_flag("--commands", o.commands, "print a shell command a run (for other machines) instead of running");
    app.add_flag("--header", o.header, "with --commands: print the CSV header line first")->needs(commandsFlag);
    app.add_option("--one", o.one, "NAME=V,...,Seed=S,Run=K: run that single run and print its rows without header");
    app.add_option("--shard", o.shardText, "K/N: only the runs whose (Run - 1) mod N is K (0 <= K < N)")
        ->type_name("K/N");
    app.add_option("--merge", o.mergeFiles,
                   "FILE...: put shard tables (or rows of --one) together into the sweep's table, to --out")
        ->type_name("FILE...");
    app.add_option("--clusters", o.clustersPath,
                   "FILE: also one long CSV of every cluster at each row's tick (the varied values, Seed, Run, Ticks, "
                   "Rank, Size, Reds, Blues, Yellows), written whole at the end");
    app.add_flag("--singles", o.singles, "with --clusters: lone agents too, as clusters of size 1 after the others");
    app.add_flag("--slurm", o.slurm, "submit the sweep to Slurm as a job array of shards (needs --out FILE)");
    app.add_option("--slurm-script", o.slurmScript,
                   "FILE: write that job array's batch script to FILE, not submitting");
    app.add_option("--slurm-tasks", o.slurmTasks, "N array tasks (default: the runs, at most 1000)")
        ->check(CLI::Range(std::uint64_t{1}, std::uint64_t{1} << 32));
    app.add_option("--slurm-cpus", o.slurmCpus, "C cores a task (default 1), the runs it runs at once")
        ->check(CLI::Range(std::uint64_t{1}, std::uint64_t{4096}));
    app.add_option("--slurm-option", o.slurmOptions, "ARG: one more sbatch option for the script (repeatable)")
        ->type_name("ARG");
    app.set_version_flag("--version", std::string("moveplate-sweep ") + MOVEPLATE_VERSION);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // exit prints the help, the version or the mistake. Its status is 0 for the first two; the
        // library's various error codes all become 2.
        const int status = app.exit(e);
        return status == 0 ? 0 : 2;
    }
    return -1;
}

// The template read into `plan`; -1 to go on.
int ReadTemplate(TOptions& o, ui::TSweepPlan& plan)
{
    std::ifstream file(o.templatePath, std::ios::binary);
    std::ostringstream text;
    // Inserting an empty buffer sets the stream's fail bit, so an empty template is refused here
    // just like one that cannot be opened.
    if (!file || !(text << file.rdbuf()) || file.bad()) return Fail("cannot read the template " + o.templatePath);
    plan.Template = text.str();
    // Set here and not in CheckOptions, because --one never gets there and still honours --every.
    plan.Every = o.every;
    std::error_code error;
    // The commands printed or submitted later may run from another folder, so they name the
    // template by this absolute path. The error_code form reports a failure without throwing.
    o.absolute = std::filesystem::absolute(o.templatePath, error);
    plan.TemplateFolder = o.absolute.parent_path().string();
    return -1;
}

// --one: a single run's rows, without the header.
int RunSingle(const TOptions& o, ui::TSweepPlan& plan)
{
    std::string problem;
    // Options that describe a whole sweep are refused, since the single run is given completely by
    // its spec. --every is allowed: the lines of --commands use the two together.
    if (!o.varyTexts.empty() || o.seeds != 0 || !o.plot.empty() || o.commands || o.resume || !o.shardText.empty() ||
        !o.mergeFiles.empty() || o.slurm || !o.slurmScript.empty() || !o.clustersPath.empty())
        return Fail("--one takes no --vary, --seeds, --plot, --commands, --resume, --shard, --merge, --slurm or "
                    "--clusters");
    ui::TSweepRun run;
    if (!ui::ParseRunSpec(o.one, plan, run, problem)) return Fail(problem);
    if (!ScriptsRun(plan, {run})) return 2;
    const ui::TRunResult result = ui::RunOne(plan, run, false);
    // A run that failed prints no rows. One that merely showed an error box prints its rows and
    // then the messages, and both cases end with status 1.
    if (!result.Ok) {
        std::cerr << "run " << o.one << " failed: " << result.Problem << '\n';
        return 1;
    }
    std::cout << ui::SweepRows(run, result) << std::flush;
    for (const std::string& m : result.Errors) std::cerr << "run " << o.one << " showed the error box: " << m << '\n';
    return std::cout && result.Errors.empty() ? 0 : 1;
}

// The sweep's options checked against each other and put into `plan`; -1 to go on.
int CheckOptions(TOptions& o, ui::TSweepPlan& plan)
{
    std::string problem;
    for (const std::string& v : o.varyTexts) {
        ui::TVary vary;
        if (!ui::ParseVary(v, vary, problem)) return Fail(problem);
        plan.Varies.push_back(vary);
    }
    plan.Seeds = o.seeds;
    // Checked after the varied settings and the seeds are in the plan, and before the plot's axes,
    // which are judged against that plan.
    if (!ui::CheckPlan(plan, problem)) return Fail(problem);
    if (o.resume && o.outPath == "-")
        return Fail("--resume needs --out FILE: a table on standard output cannot be resumed");
    if (o.resume && !o.plot.empty()) return Fail("--resume takes no --plot");
    if (!o.shardText.empty()) {
        const std::size_t slash = o.shardText.find('/');
        try {
            std::size_t used = 0, usedN = 0;
            // Both numbers must use up their whole text. "3/8" gives used = 1 = slash and usedN =
            // 1 = 3 - 1 - 1, and passes; "3x/8" stops at used = 1 while slash is 2, and is
            // refused. Without a slash, used cannot equal npos.
            o.shard = std::stoull(o.shardText.substr(0, slash), &used);
            o.shards = slash == std::string::npos ? 0 : std::stoull(o.shardText.substr(slash + 1), &usedN);
            if (used != slash || usedN != o.shardText.size() - slash - 1) o.shards = 0;
        } catch (const std::exception&) {
            // stoull throws when there are no digits or the number is too large. Like the other
            // mistakes this becomes shards = 0, so that one test and one message below cover them
            // all.
            o.shards = 0;
        }
        if (o.shards == 0 || o.shard >= o.shards)
            return Fail("--shard: expected K/N with 0 <= K < N, not " + o.shardText);
        if (!o.plot.empty() || o.commands || !o.mergeFiles.empty() || o.slurm || !o.slurmScript.empty())
            return Fail("--shard takes no --plot, --commands, --merge or --slurm: plot the merged table");
    }
    if (o.singles && o.clustersPath.empty()) return Fail("--singles goes with --clusters FILE");
    if (!o.clustersPath.empty() &&
        (o.resume || !o.shardText.empty() || !o.mergeFiles.empty() || o.commands || o.slurm || !o.slurmScript.empty()))
        return Fail("--clusters takes no --resume, --shard, --merge, --commands or --slurm: it is written by one "
                    "whole sweep");
    if (!o.clustersPath.empty())
        plan.ClusterRows =
            o.singles ? ui::TSweepPlan::TClusterRows::WithSingles : ui::TSweepPlan::TClusterRows::Clusters;
    // Writing the script and submitting it share their checks and nearly all their work; ToSlurm
    // looks at slurmScript again to decide whether to submit.
    o.toSlurm = o.slurm || !o.slurmScript.empty();
    if (o.toSlurm && (o.outPath == "-" || !o.plot.empty() || o.commands || !o.mergeFiles.empty() || o.resume))
        return Fail("--slurm needs --out FILE, and takes no --plot, --commands, --merge or --resume");
    if (!o.mergeFiles.empty() && (!o.plot.empty() || o.commands || o.resume))
        return Fail("--merge takes no --plot, --commands or --resume");
    if (!o.plot.empty()) {
        // Split at the first colon, so the varied name cannot contain one while the rest, whatever
        // it holds, goes to the check as Y.
        const std::size_t colon = o.plot[0].find(':');
        if (colon == std::string::npos) return Fail("--plot: expected X:Y FILE.png");
        o.plotX = o.plot[0].substr(0, colon);
        o.plotY = o.plot[0].substr(colon + 1);
        if (!ui::CheckPlotAxes(plan, o.plotX, o.plotY, problem)) return Fail(problem);
    }
    return -1;
}

// --merge: shard tables put together.
int Merge(const TOptions& o, const ui::TSweepPlan& plan)
{
    std::string problem;
    ui::TMerged merged;
    // The table is put together in memory first, so a problem in an input file leaves the output
    // untouched.
    if (!ui::MergeTables(plan, MOVEPLATE_VERSION, o.mergeFiles, merged, problem)) return Fail(problem);
    for (const auto& f : merged.Failed) std::cerr << "run " << f.Spec << " failed: " << f.Message << '\n';
    std::string reason;
    if (o.outPath == "-") {
        std::cout << merged.Table << std::flush;
        if (!std::cout) return Fail("cannot write standard output");
    } else if (!ui::WriteWholeFile(o.outPath, merged.Table, true, reason)) {
        return Fail("cannot write " + o.outPath + ": " + reason);
    }
    // Failed runs carried over from the shards do not stop the merge: the table is written, and
    // the status 1 tells that rows are lacking.
    return merged.Failed.empty() ? 0 : 1;
}

// --slurm, --slurm-script: the job array's script, written and submitted.
int ToSlurm(const TOptions& o, const std::vector<ui::TSweepRun>& runs, char** argv)
{
    std::string problem;
    std::error_code error;
    ui::TSlurmJob job;
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    // The job's script names this very program by its full path; argv[0] serves only when the link
    // cannot be read.
    job.Program = length > 0 ? std::string(self, static_cast<std::size_t>(length)) : std::string(argv[0]);
    job.SweepArguments.push_back(o.absolute.string());
    for (const std::string& v : o.varyTexts) {
        job.SweepArguments.push_back("--vary");
        job.SweepArguments.push_back(v);
    }
    if (o.seeds > 0) job.SweepArguments.insert(job.SweepArguments.end(), {"--seeds", std::to_string(o.seeds)});
    if (o.every > 0) job.SweepArguments.insert(job.SweepArguments.end(), {"--every", std::to_string(o.every)});
    job.Table = std::filesystem::absolute(o.outPath, error).string();
    // There are never more tasks than runs, as the surplus tasks would have nothing to do: 20
    // tasks asked for 5 runs become 5. Without the option, 2500 runs are shared among 1000 tasks.
    job.Tasks = o.slurmTasks > 0 ? std::min<std::uint64_t>(o.slurmTasks, runs.size())
                                 : std::min<std::uint64_t>(runs.size(), 1000);
    job.Cpus = o.slurmCpus;
    job.Options = o.slurmOptions;
    if (!ui::CheckSlurmJob(job, problem)) return Fail(problem);
    const std::string script = ui::SlurmScript(job);
    const std::string scriptPath = o.slurmScript.empty() ? job.Table + ".slurm.sh" : o.slurmScript;
    std::string reason;
    if (!ui::WriteWholeFile(scriptPath, script, true, reason))
        return Fail("cannot write " + scriptPath + ": " + reason);
    std::string merge = "moveplate-sweep " + ui::ShellWord(o.absolute.string());
    // Starts at 1 because entry 0, the template, is already in the command. The settings are
    // repeated since a merge plans the same sweep again to know its runs.
    for (std::size_t k = 1; k < job.SweepArguments.size(); ++k) merge += " " + ui::ShellWord(job.SweepArguments[k]);
    // The star stands outside the quoted parts so that the shell expands it. The number of tasks
    // is part of the pattern, which keeps out shard tables left by a split into another number.
    merge += " --merge " + ui::ShellWord(job.Table + ".shard-") + "*" +
             ui::ShellWord("-of-" + std::to_string(job.Tasks) + ".csv") + " --out " + ui::ShellWord(job.Table);
    if (!o.slurmScript.empty()) {
        std::cout << "wrote " << scriptPath << "; submit it with: sbatch " << ui::ShellWord(scriptPath)
                  << "\nwhen every task has ended: " << merge << '\n';
        return 0;
    }
    std::string jobId;
    if (!ui::SubmitSlurm(scriptPath, jobId, problem)) return Fail(problem);
    // Standard output gets the job's number alone, so a calling script can read it; the
    // explanation and the merge command go to standard error.
    std::cout << jobId << '\n' << std::flush;
    std::cerr << "submitted job " << jobId << ": " << job.Tasks << " tasks of " << job.Cpus << " core"
              << (job.Cpus == 1 ? "" : "s") << "; when every task has ended:\n  " << merge << '\n';
    return 0;
}

// --commands: a shell command a run.
int PrintCommands(const TOptions& o, const ui::TSweepPlan& plan, const std::vector<ui::TSweepRun>& runs)
{
    if (o.header) std::cout << ui::SweepHeader(plan) << '\n';
    // A printed command runs by itself and knows nothing of this call, so --every has to be
    // repeated in it or its rows would differ from the sweep's.
    const std::string everyOption = o.every > 0 ? " --every " + std::to_string(o.every) : std::string();
    for (const ui::TSweepRun& run : runs)
        std::cout << "moveplate-sweep " << ui::ShellWord(o.absolute.string()) << everyOption << " --one "
                  << ui::ShellWord(ui::RunSpec(plan, run, true)) << '\n';
    // Flushing before the test makes a failed write show in the status instead of being lost at
    // exit.
    return std::cout.flush() ? 0 : 1;
}

// A sweep's table as it is written: its description, the runs kept from a table resumed and
// those left to run, the file.
struct TTable {
    ui::TSweepRecord record;
    ui::TResume kept;
    // Positions in the vector of all planned runs, not Run numbers; the results are looked up by
    // the same positions.
    std::vector<std::size_t> indices; // the runs to run
    std::size_t keptRuns = 0;
    ui::TGrowingFile table; // whole runs appended, cut back to the last whole run when a write fails
    bool toFile = false;
    std::string headerLine;
    std::string shown; // the rows written to standard output, for a plot
};

// The description and the table begun (or resumed); -1 to go on.
int OpenTable(const TOptions& o, const ui::TSweepPlan& plan, const std::vector<ui::TSweepRun>& runs, int argc,
              char** argv, TTable& t)
{
    std::string problem;
    // The names are bound by position, so they must follow the order of TTable's members. A member
    // added or moved there needs the same change here and in FinishTable.
    auto& [record, kept, indices, keptRuns, table, toFile, headerLine, shown] = t;
    record.Version = MOVEPLATE_VERSION;
    record.Command.assign(argv, argv + argc);
    record.Started = ui::UtcNow();
    if (o.shards > 0) record.Shard = std::to_string(o.shard) + "/" + std::to_string(o.shards);
    // The runs this table holds (a shard's only); resumed, those it lacks.
    const std::vector<std::size_t> ours =
        o.shards > 0 ? ui::ShardRuns(runs.size(), o.shard, o.shards) : ui::ShardRuns(runs.size(), 0, 1);
    // A new table lacks all its runs. When resuming, ReadResume is given the same list and leaves
    // in Missing those still to run.
    kept.Missing = ours;
    if (o.resume && !ui::ReadResume(o.outPath, plan, record.Version, record.Shard, ours, kept, problem))
        return Fail(problem);
    indices = kept.Missing;
    // For a shard of 25 runs of which 10 are missing, 15 are kept.
    keptRuns = ours.size() - indices.size();
    toFile = o.outPath != "-";
    headerLine = ui::SweepHeader(plan) + '\n';
    if (toFile) {
        // The description first: a table is never without the description it can be resumed by.
        record.Failed = kept.Failed;
        record.Errors = kept.Errors;
        if (!WriteRecord(o.outPath, plan, record)) return 2;
        std::string reason;
        // The rewrite must come before Open, which continues the file from the kept bytes. The
        // header is appended only if the kept part has none, so a resumed table does not get a
        // second one.
        if (kept.Rewrite && !ui::WriteWholeFile(o.outPath, kept.Kept, true, reason))
            return Fail("cannot write " + o.outPath + ": " + reason);
        if (!table.Open(o.outPath, kept.Header, kept.KeptBytes) || (!kept.Header && !table.Append(headerLine)))
            return Fail("cannot write " + o.outPath + ": " + table.Reason());
    } else if (!(std::cout << headerLine << std::flush)) {
        return Fail("cannot write standard output");
    }
    return -1;
}

// What the runs' ends leave to do: the table completed and put in order, the clusters, the
// description's end, the plot; the status.
int FinishTable(const TOptions& o, const ui::TSweepPlan& plan, const std::vector<ui::TSweepRun>& runs,
                const std::vector<ui::TRunResult>& results, TTable& t, int status)
{
    auto& [record, kept, indices, keptRuns, table, toFile, headerLine, shown] = t;
    bool complete = true;
    // A result that is not Ok is one of two things: with a Problem the run failed, without one it
    // was never started because writing the table had failed. Both give status 1, but only the
    // second makes the table incomplete.
    for (const std::size_t k : indices) {
        if (!results[k].Ok && results[k].Problem.empty()) complete = false; // never ran: the table failed
        if (!results[k].Ok) status = 1;
    }
    if (!complete) {
        std::cerr << "moveplate-sweep: "
                  << (toFile ? "cannot write " + o.outPath + ": " + table.Reason()
                             : std::string("cannot write standard output"))
                  << "; the table holds the whole runs before it, and no further run was started\n";
        status = 1;
    }
    // Skipped when runs are lacking, so this file is not written from part of a sweep. As
    // --clusters excludes --resume and --shard, indices covers all planned runs here; failed ones
    // add no rows.
    if (!o.clustersPath.empty() && complete) {
        std::string clusters = ui::ClustersHeader(plan) + '\n', reason;
        for (const std::size_t k : indices)
            if (results[k].Ok) clusters += ui::ClusterRows(runs[k], results[k]);
        if (!ui::WriteWholeFile(o.clustersPath, clusters, true, reason)) {
            std::cerr << "moveplate-sweep: cannot write " << o.clustersPath << ": " << reason << '\n';
            status = 1;
        }
    }
    // Runs that filled gaps were appended after the others: the table is put in run order.
    std::string unordered;
    // The file must be closed before it is read back and sorted. If closing fails, the sort is not
    // tried and unordered stays empty, which is how the message picks the reason to show.
    if (toFile && complete && (!table.Close() || !ui::PutInRunOrder(o.outPath, plan, unordered))) {
        std::cerr << "moveplate-sweep: cannot write " << o.outPath << ": "
                  << (unordered.empty() ? table.Reason() : unordered) << '\n';
        status = 1;
    }
    // Written again even after a failure, so that the description gets its end time and a failed
    // write during the runs has another chance, this time with its outcome checked.
    if (toFile) {
        record.Ended = ui::UtcNow();
        if (!WriteRecord(o.outPath, plan, record)) status = 1;
    }
    if (!o.plot.empty() && toFile && !DrawPlot(o.outPath, ui::ShellWord(o.outPath), o.plot)) status = 1;
    if (!o.plot.empty() && !toFile) {
        // The table went to standard output: the plot is drawn from a copy kept meanwhile.
        char tablePath[] = "/tmp/moveplate-sweep-XXXXXX";
        // mkstemp creates the file and replaces the X's with its unique name. The descriptor is
        // closed at once because the table is written by name; fd then just tells whether there is
        // a file to remove.
        const int fd = ::mkstemp(tablePath);
        std::string reason;
        if (fd < 0 || (::close(fd), !ui::WriteWholeFile(tablePath, headerLine + shown, false, reason))) {
            std::cerr << "moveplate-sweep: cannot keep the table for the plot: "
                      << (fd < 0 ? std::strerror(errno) : reason.c_str()) << '\n';
            // A plot that cannot be drawn changes the status, but the rows have already gone to
            // standard output and still stand.
            status = 1;
        } else if (!DrawPlot(tablePath, "TABLE.csv", o.plot)) {
            status = 1;
        }
        // DrawPlot waits for the plotter to end, so the copy is no longer needed. Because it goes
        // away, the call above names the table TABLE.csv in its advice, not by this path.
        if (fd >= 0) ::unlink(tablePath);
    }
    return status;
}

} // namespace

// The sweep run, its table written (to --out, or standard output) as runs end.
int RunTable(const TOptions& o, const ui::TSweepPlan& plan, const std::vector<ui::TSweepRun>& runs, int argc,
             char** argv)
{
    TTable t;
    if (const int status = OpenTable(o, plan, runs, argc, argv, t); status >= 0) return status;
    // Named, not bound: a lambda may not take a structured binding in C++ before clang 16.
    ui::TSweepRecord& record = t.record;
    const ui::TResume& kept = t.kept;
    const std::vector<std::size_t>& indices = t.indices;
    const std::size_t keptRuns = t.keptRuns;
    ui::TGrowingFile& table = t.table;
    const bool toFile = t.toFile;
    std::string& shown = t.shown;
    int status = 0;
    // Failures recorded before a resume are told again and set the status, so it speaks for the
    // whole table and not just for the runs made now.
    for (const auto& f : kept.Failed) {
        std::cerr << "run " << f.Spec << " failed: " << f.Message << '\n';
        status = 1;
    }
    // An error box inside a run is no failure (its rows stand), but it is never silent.
    const auto tellErrors = [](std::int64_t run, const std::string& spec, const std::vector<std::string>& messages) {
        for (const std::string& m : messages)
            std::cerr << "run " << run << " (" << spec << ") showed the error box: " << m << '\n';
    };
    for (const auto& e : kept.Errors) {
        tellErrors(e.Run, e.Spec, e.Messages);
        status = 1;
    }
    // Set while runs are ending and read once RunSweep has returned; the status itself is left to
    // this function and not changed from the callbacks.
    std::atomic<bool> errorBoxes{false};
    TProgress progress(indices.size() + keptRuns, keptRuns);
    std::mutex recordMutex;
    // The first callback writes a run's rows and returns false when that fails; the second reports
    // the run's end and keeps the description up to date. Only the positions in indices are run.
    const auto results = ui::RunSweep(
        plan, o.jobs,
        [&](const std::string& rows) {
            if (toFile) return table.Append(rows);
            // Kept only when a plot is wanted, since the rows sent to standard output cannot be
            // read back.
            if (!o.plot.empty()) shown += rows;
            std::cout << rows << std::flush;
            return static_cast<bool>(std::cout);
        },
        [&](std::size_t, const ui::TSweepRun& run, const ui::TRunResult& result) {
            progress.Finished(plan, run, result);
            if (result.Ok && !result.Errors.empty()) {
                // The lock covers the record's lists, their sorting and the rewriting of the file,
                // so two runs ending together cannot mix their changes or their messages.
                std::lock_guard lock(recordMutex);
                errorBoxes = true;
                tellErrors(run.Run, ui::RunSpec(plan, run), result.Errors);
                if (!toFile) return;
                record.Errors.push_back({run.Run, ui::RunSpec(plan, run), result.Errors});
                // Runs can end in any order when several go at once; sorting by Run keeps the
                // description's order independent of that.
                std::sort(record.Errors.begin(), record.Errors.end(),
                          [](const auto& x, const auto& y) { return x.Run < y.Run; });
                // Written at once and not just at the end, so that a sweep cut short still has
                // this run in its description for a later --resume.
                WriteRecord(o.outPath, plan, record);
                return;
            }
            // Without a file there is no description to update, and the progress report has
            // already told of the failure.
            if (result.Ok || !toFile) return;
            std::lock_guard lock(recordMutex);
            record.Failed.push_back({run.Run, ui::RunSpec(plan, run), result.Problem});
            std::sort(record.Failed.begin(), record.Failed.end(),
                      [](const auto& x, const auto& y) { return x.Run < y.Run; });
            WriteRecord(o.outPath, plan, record);
        },
        indices);
    progress.End();
    if (errorBoxes) status = 1;
    // A warning only: the status stays as it is, because a setting without effect may be a true
    // finding.
    for (const std::string& name : ui::SettingsWithoutEffect(plan, runs, results))
        std::cerr << "moveplate-sweep: warning: every value of " << name
                  << " gave the same rows, all else equal: it changes nothing in this sweep\n";
    return FinishTable(o, plan, runs, results, t, status);
}

int main(int argc, char** argv)
{
    // A reader that closes the pipe then causes a failed write, which the checks on the output
    // turn into a message or a status, instead of ending the program mid-sweep.
    std::signal(SIGPIPE, SIG_IGN);
    TOptions o;
    ui::TSweepPlan plan;
    // Each step returns -1 to go on or a status to end with. The order matters: the plan needs the
    // template and the checked options before its runs can be listed.
    if (const int status = ParseOptions(argc, argv, o); status >= 0) return status;
    if (const int status = ReadTemplate(o, plan); status >= 0) return status;
    // Leaves before CheckOptions, since a single run brings its own values and seed and has no
    // sweep to check.
    if (!o.one.empty()) return RunSingle(o, plan);
    if (const int status = CheckOptions(o, plan); status >= 0) return status;
    const std::vector<ui::TSweepRun> runs = ui::PlanRuns(plan);
    // Stands before the branches below, so a template that cannot run is also caught before a job
    // is submitted or commands are printed.
    if (!ScriptsRun(plan, runs)) return 2;
    // CheckOptions has already refused these modes in combination, so at most one of the three
    // tests holds and their order does not decide anything.
    if (!o.mergeFiles.empty()) return Merge(o, plan);
    if (o.toSlurm) return ToSlurm(o, runs, argv);
    if (o.commands) return PrintCommands(o, plan, runs);
    return RunTable(o, plan, runs, argc, argv);
}
