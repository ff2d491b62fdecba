// moveplate: the simulation in its window, with the observer beside it on request.
#include <sys/socket.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <iostream>

#include "Version.h"
#include "qt/QtWindow.h"
#include "qt/Session.h"

namespace {

int signalPipe[2] = {-1, -1};

void OnTerminate(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = write(signalPipe[0], &byte, 1);
}

} // namespace

int main(int argc, char** argv)
{
    // A video encoder that dies must not take the window with it.
    std::signal(SIGPIPE, SIG_IGN);
    // The options are read before Qt starts, so that --help and --version need no display.
    CLI::App options{"The MovePlate window. F2 shows and hides the observer; F6 runs one tick while paused;\n"
                     "Ctrl+S saves and Ctrl+O opens a snapshot.",
                     "moveplate"};
    bool observer = false;
    std::string snapshot, recordTo, replay;
    options.add_flag("--observer", observer, "open the observer window beside the main window");
    options.add_option("--record-actions", recordTo,
                       "write everything done to the world as a headless script at this path (replayable)");
    options.add_option("--replay", replay, "replay a script in the window, then hand over (Esc stops it)");
    options.add_option("SNAPSHOT", snapshot, "open the window showing the world of this snapshot");
    options.set_version_flag("--version", std::string("moveplate ") + MOVEPLATE_VERSION);
    try {
        options.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int status = options.exit(e);
        return status == 0 ? 0 : 2;
    }

    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    int status = 0;
    {
        ui::qt::Session session;
        ui::qt::QtWindow& window = session.Main();
        // SIGTERM and SIGINT close the window as the close button does, so that
        // everything is freed on the way out.
        std::unique_ptr<QSocketNotifier> notifier;
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) == 0) {
            notifier = std::make_unique<QSocketNotifier>(signalPipe[1], QSocketNotifier::Read);
            QObject::connect(notifier.get(), &QSocketNotifier::activated, &window, [&window] {
                char byte;
                [[maybe_unused]] const auto got = read(signalPipe[1], &byte, 1);
                window.close();
            });
            std::signal(SIGTERM, OnTerminate);
            std::signal(SIGINT, OnTerminate);
        }
        session.Program = std::string("moveplate ") + MOVEPLATE_VERSION;
        QString problem;
        const bool opened = snapshot.empty() || session.OpenSnapshot(QString::fromStdString(snapshot), problem);
        QString recordProblem;
        if (!recordTo.empty() &&
            !session.StartRecording(QString::fromStdString(recordTo), snapshot.empty() || !opened, recordProblem))
            std::cerr << "moveplate: " << recordProblem.toStdString() << "; going on without recording\n";
        // A replay starts from the world as it opens: no tick runs before it.
        if (!replay.empty()) window.SetOwnIdle(false);
        session.Show(observer);
        QTimer::singleShot(0, &window, [&window] { window.FitOuterSize(); });
        if (!opened) QTimer::singleShot(0, &window, [&session, problem] { session.ShowProblem(problem); });
        if (!replay.empty())
            QTimer::singleShot(100, &window, [&session, replay] { session.Replay(QString::fromStdString(replay)); });
        status = QApplication::exec();
    } // the window's destruction frees every agent, the list and every cell
    return status;
}
