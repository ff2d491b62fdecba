// moveplate-plot: a sweep's table drawn as a PNG, now or long after the sweep.
#include <QApplication>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "Version.h"
#include "qt/SweepPlot.h"
#include "script/SweepTable.h"

namespace {

constexpr const char* kUsage =
    "usage: moveplate-plot TABLE.csv X:Y FILE.png\n"
    "Draws the observable Y of a table moveplate-sweep wrote against X, a varied setting (a column before\n"
    "Seed) or Ticks (a point at each row's tick: a time series of a sweep run with --every), as an\n"
    "800 x 500 PNG: for each combination of the other varied settings, the mean over the runs with\n"
    "their least-to-greatest band.\n";

// Status 2 marks a bad command line or table, as opposed to 1 for a plot that could not be
// written.
int Fail(const std::string& problem)
{
    std::cerr << "moveplate-plot: " << problem << '\n';
    return 2;
}

} // namespace

// Arguments and table are checked before Qt starts, so a mistake in them is reported without a
// QApplication.
int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << kUsage;
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "moveplate-plot " << MOVEPLATE_VERSION << '\n';
        return 0;
    }
    if (argc != 4) {
        std::cerr << kUsage;
        return 2;
    }
    const std::string tablePath = argv[1], axes = argv[2], out = argv[3];
    // The first colon splits the axes, so X cannot contain one but Y can: a:b:c gives a and b:c.
    const std::size_t colon = axes.find(':');
    if (colon == std::string::npos) return Fail("expected X:Y, not " + axes);
    std::ifstream file(tablePath, std::ios::binary);
    if (!file) return Fail("cannot read " + tablePath + ": " + std::strerror(errno));
    ui::TSweepTable table;
    std::string problem;
    if (!ui::ReadSweepTable(file, table, problem)) return Fail(tablePath + ": " + problem);
    std::vector<ui::TPlotLine> lines;
    if (!ui::PlotLines(table, axes.substr(0, colon), axes.substr(colon + 1), lines, problem))
        return Fail(tablePath + ": " + problem);

    // QApplication picks its platform when constructed, so this must come first; a value already
    // set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Drawing offscreen needs no runtime folder: Qt's note that there is none is noise.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        // Only messages with this prefix are dropped; the others reach stderr, warnings marked
        // with Qt:.
        if (!message.startsWith("QStandardPaths:"))
            std::cerr << (type == QtWarningMsg ? "Qt: " : "") << message.toStdString() << '\n';
    });
    // Qt is given only the program name, not the table and axes. It keeps a reference to qtArgc,
    // which therefore has to outlive the QApplication.
    int qtArgc = 1;
    QApplication qt(qtArgc, argv);
    if (!ui::qt::WritePlot(lines, axes.substr(0, colon), axes.substr(colon + 1), out, problem)) {
        std::cerr << "moveplate-plot: " << problem << '\n';
        return 1;
    }
    return 0;
}
