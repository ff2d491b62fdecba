/*
 * Asks the processor on the first call and keeps the answers in a static that later calls share.
 */
#include "VectorUnits.h"

namespace rtl {

const TVectorUnits& VectorUnits()
{
#if defined(__x86_64__)
    static const TVectorUnits units{__builtin_cpu_supports("avx2") != 0, __builtin_cpu_supports("avx512f") != 0,
                                    __builtin_cpu_supports("avx512bw") != 0};
#else
    static const TVectorUnits units{};
#endif
    return units;
}

} // namespace rtl
