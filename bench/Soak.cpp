// Soak: many ticks at the default population; prints resident and peak memory as it goes.
// Usage: moveplate_soak [TICKS] [EVERY]   (1,000,000 and 100,000 by default)
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "ProcStatus.h"
#include "headless/HeadlessWindow.h"

int main(int argc, char** argv)
{
    const long long ticks = argc > 1 ? std::atoll(argv[1]) : 1000000;
    const long long every = argc > 2 ? std::atoll(argv[2]) : 100000;
    ui::HeadlessWindow w;
    w.Click("Button_Create");
    w.Click("ButtonCreateB");
    w.Click("ButtonCreateY");
    w.SetCheck("CheckB_Zellen", true);
    const auto start = std::chrono::steady_clock::now();
    std::printf("%12s %10s %10s %10s\n", "ticks", "rss_KiB", "peak_KiB", "seconds");
    for (long long t = 1; t <= ticks; ++t) {
        w.Idle(1);
        if (t % every == 0 || t == ticks) {
            const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::printf("%12lld %10ld %10ld %10.1f\n", t, StatusKiB("VmRSS:"), StatusKiB("VmHWM:"), s);
            std::fflush(stdout);
        }
    }
    return 0;
}
