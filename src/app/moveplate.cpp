// moveplate: the simulation in its window. Takes no arguments of its own.
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include "ui/qt/QtWindow.h"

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
    QApplication app(argc, argv);
    int status = 0;
    {
        ui::qt::QtWindow window;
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
        window.show();
        QTimer::singleShot(0, &window, [&window] { window.FitOuterSize(); });
        status = QApplication::exec();
    } // the window's destruction frees every agent, the list and every cell
    return status;
}
