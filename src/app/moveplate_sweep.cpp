// moveplate-sweep: a headless script run over a grid of settings and seeds, one CSV row a run.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <QApplication>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "Version.h"
#include "ui/Sweep.h"
#include "ui/qt/SweepPlot.h"

namespace {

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

// A word a POSIX shell takes as it stands.
std::string ShellWord(const std::string& word)
{
    if (!word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                                "_-./=,:+@%") == std::string::npos)
        return word;
    std::string quoted = "'";
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Where the runs stand, on standard error: a bar redrawn in place on a terminal, otherwise
// a line per finished run.
class TProgress {
public:
    explicit TProgress(std::size_t total) : Total_(total), Terminal_(isatty(STDERR_FILENO) != 0) {}

    void Finished(const ui::TSweepPlan& plan, const ui::TSweepRun& run, const ui::TRunResult& result)
    {
        ++Done_;
        if (!result.Ok) {
            ++Failed_;
            if (Terminal_) std::cerr << "\r\033[K";
            std::cerr << "run " << ui::RunSpec(plan, run) << " failed: " << result.Problem << '\n';
        } else if (!Terminal_)
            std::cerr << "run " << Done_ << "/" << Total_ << " done: " << ui::RunSpec(plan, run) << '\n';
        if (Terminal_) Draw();
    }
    void End()
    {
        if (Terminal_) std::cerr << '\n';
    }

private:
    void Draw()
    {
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start_).count();
        const std::size_t width = 30, filled = Done_ * width / Total_;
        std::string bar = "[" + std::string(filled, '#') + std::string(width - filled, '-') + "] ";
        bar += std::to_string(Done_) + "/" + std::to_string(Total_) + " runs, " + std::to_string(Failed_) +
               " failed, " + Clock(elapsed) + " elapsed";
        if (Done_ < Total_)
            bar += ", about " + Clock(elapsed / static_cast<double>(Done_) * static_cast<double>(Total_ - Done_)) +
                   " left";
        std::cerr << "\r\033[K" << bar << std::flush;
    }

    std::size_t Total_, Done_ = 0, Failed_ = 0;
    bool Terminal_;
    std::chrono::steady_clock::time_point Start_ = std::chrono::steady_clock::now();
};

int Fail(const std::string& problem)
{
    std::cerr << "moveplate-sweep: " << problem << '\n';
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    CLI::App app{"Runs a moveplate-headless script once for every combination of the --vary values and seeds,\n"
                 "and writes one CSV row a run: the varied values, Seed, then the observables at the end of the "
                 "run.\nIn the template, {NAME} stands for the value of --vary NAME.",
                 "moveplate-sweep"};
    std::string templatePath, outPath = "-", one;
    std::vector<std::string> varyTexts, plot;
    std::int64_t seeds = 0;
    int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    bool commands = false, header = false;
    app.add_option("TEMPLATE", templatePath, "the headless script with {NAME} placeholders")->required();
    app.add_option("--vary", varyTexts, "NAME=FROM:TO[:STEP]: the integers FROM to TO by STEP (1 when absent)")
        ->type_name("NAME=FROM:TO[:STEP]");
    app.add_option("--seeds", seeds, "N runs a combination, with seed 0 ... N-1 (without: one run, no seed line)")
        ->check(CLI::Range(std::int64_t{1}, std::int64_t{1} << 32));
    app.add_option("--jobs", jobs, "runs at once (default: the number of cores)")->check(CLI::Range(1, 1024));
    app.add_option("--out", outPath, "the CSV file (default, or -: standard output)");
    app.add_option("--plot", plot, "X:Y FILE.png: observable Y against the varied X, as an 800 x 500 PNG")
        ->expected(2)
        ->type_name("X:Y FILE.png");
    auto* commandsFlag =
        app.add_flag("--commands", commands, "print a shell command a run (for other machines) instead of running");
    app.add_flag("--header", header, "with --commands: print the CSV header line first")->needs(commandsFlag);
    app.add_option("--one", one, "NAME=V,...,Seed=S: run that single run and print its row without header");
    app.set_version_flag("--version", std::string("moveplate-sweep ") + MOVEPLATE_VERSION);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int status = app.exit(e);
        return status == 0 ? 0 : 2;
    }

    ui::TSweepPlan plan;
    std::ifstream file(templatePath, std::ios::binary);
    std::ostringstream text;
    if (!file || !(text << file.rdbuf()) || file.bad()) return Fail("cannot read the template " + templatePath);
    plan.Template = text.str();
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(templatePath, error);
    plan.TemplateFolder = absolute.parent_path().string();
    std::string problem;

    if (!one.empty()) {
        if (!varyTexts.empty() || seeds != 0 || !plot.empty() || commands)
            return Fail("--one takes no --vary, --seeds, --plot or --commands");
        ui::TSweepRun run;
        if (!ui::ParseRunSpec(one, plan, run, problem)) return Fail(problem);
        const ui::TRunResult result = ui::RunOne(plan, run, false);
        if (!result.Ok) {
            std::cerr << "run " << one << " failed: " << result.Problem << '\n';
            return 1;
        }
        std::cout << ui::SweepRow(run, result.Observed) << '\n' << std::flush;
        return std::cout ? 0 : 1;
    }

    for (const std::string& v : varyTexts) {
        ui::TVary vary;
        if (!ui::ParseVary(v, vary, problem)) return Fail(problem);
        plan.Varies.push_back(vary);
    }
    plan.Seeds = seeds;
    if (!ui::CheckPlan(plan, problem)) return Fail(problem);
    std::string plotX, plotY;
    if (!plot.empty()) {
        const std::size_t colon = plot[0].find(':');
        if (colon == std::string::npos) return Fail("--plot: expected X:Y FILE.png");
        plotX = plot[0].substr(0, colon);
        plotY = plot[0].substr(colon + 1);
        std::vector<ui::TPlotLine> none;
        if (!ui::PlotLines(plan, {}, {}, plotX, plotY, none, problem)) return Fail(problem);
    }
    const std::vector<ui::TSweepRun> runs = ui::PlanRuns(plan);

    if (commands) {
        if (header) std::cout << ui::SweepHeader(plan) << '\n';
        for (const ui::TSweepRun& run : runs)
            std::cout << "moveplate-sweep " << ShellWord(absolute.string()) << " --one "
                      << ShellWord(ui::RunSpec(plan, run)) << '\n';
        return std::cout.flush() ? 0 : 1;
    }

    std::ofstream outFile;
    if (outPath != "-") {
        outFile.open(outPath, std::ios::binary | std::ios::trunc);
        if (!outFile) return Fail("cannot write " + outPath);
    }
    std::ostream& out = outPath == "-" ? std::cout : outFile;
    out << ui::SweepHeader(plan) << '\n' << std::flush;
    TProgress progress(runs.size());
    const auto results =
        ui::RunSweep(plan, jobs, out, [&](std::size_t, const ui::TSweepRun& run, const ui::TRunResult& result) {
            progress.Finished(plan, run, result);
        });
    progress.End();
    int status = 0;
    if (!out) {
        std::cerr << "moveplate-sweep: cannot write " << (outPath == "-" ? std::string("standard output") : outPath)
                  << '\n';
        status = 1;
    }
    for (const auto& result : results)
        if (!result.Ok) status = 1;
    if (!plot.empty()) {
        std::vector<ui::TPlotLine> lines;
        ui::PlotLines(plan, runs, results, plotX, plotY, lines, problem);
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // Drawing offscreen needs no runtime folder: Qt's note that there is none is noise.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (!message.startsWith("QStandardPaths:"))
                std::cerr << (type == QtWarningMsg ? "Qt: " : "") << message.toStdString() << '\n';
        });
        int qtArgc = 1;
        QApplication qt(qtArgc, argv);
        if (!ui::qt::WritePlot(lines, plotX, plotY, plot[1], problem)) {
            std::cerr << "moveplate-sweep: " << problem << '\n';
            status = 1;
        }
    }
    return status;
}
