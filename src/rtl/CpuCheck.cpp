// Built for the baseline instruction set. A program runs the check before anything else of it
// (MOVEPLATE_CHECK_AT_START): on a processor without what the rest was built for, a clear
// message instead of an illegal instruction. A module loaded into another program asks it
// instead, and refuses to load.
#include "CpuCheck.h"

#include <unistd.h>

#include <cstring>
#include <initializer_list>

namespace rtl {

const char* MissingProcessorFeature()
{
    const char* missing = nullptr;
#if defined(MOVEPLATE_NEEDS_X86_64_V2) && defined(__x86_64__)
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("sse3")) missing = "SSE3";
    if (!__builtin_cpu_supports("ssse3")) missing = "SSSE3";
    if (!__builtin_cpu_supports("sse4.1")) missing = "SSE4.1";
    if (!__builtin_cpu_supports("sse4.2")) missing = "SSE4.2";
    if (!__builtin_cpu_supports("popcnt")) missing = "POPCNT";
#endif
    return missing;
}

} // namespace rtl

#ifdef MOVEPLATE_CHECK_AT_START
namespace {

__attribute__((constructor(101))) void CheckProcessor()
{
    const char* missing = rtl::MissingProcessorFeature();
    if (missing == nullptr) return;
    for (const char* line : {rtl::kProcessorLacks, missing, rtl::kProcessorAdvice}) {
        [[maybe_unused]] const auto written = write(STDERR_FILENO, line, std::strlen(line));
    }
    _exit(1);
}

} // namespace
#endif
