// Built for the baseline instruction set, and run before anything else of the program: on a
// processor without what the rest was built for, a clear message instead of an illegal
// instruction.
#include <unistd.h>

#include <cstring>

namespace {

#if defined(MOVEPLATE_NEEDS_X86_64_V2) && defined(__x86_64__)
__attribute__((constructor(101))) void CheckProcessor()
{
    __builtin_cpu_init();
    const char* missing = nullptr;
    if (!__builtin_cpu_supports("sse3")) missing = "SSE3";
    if (!__builtin_cpu_supports("ssse3")) missing = "SSSE3";
    if (!__builtin_cpu_supports("sse4.1")) missing = "SSE4.1";
    if (!__builtin_cpu_supports("sse4.2")) missing = "SSE4.2";
    if (!__builtin_cpu_supports("popcnt")) missing = "POPCNT";
    if (missing == nullptr) return;
    const char* lines[] = {"MovePlate was built for x86-64-v2 processors, and this processor lacks ", missing,
                           ".\nBuild it with  cmake -DMOVEPLATE_ARCH=  for the compiler's default instruction set;"
                           " its results are the same.\n"};
    for (const char* line : lines) {
        [[maybe_unused]] const auto written = write(STDERR_FILENO, line, std::strlen(line));
    }
    _exit(1);
}
#endif

} // namespace
