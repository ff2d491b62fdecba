#pragma once

namespace rtl {

// Built for the baseline instruction set, so that it runs on any x86-64 processor: the first
// extension that the rest of the build needs and this processor lacks, or nullptr.
const char* MissingProcessorFeature();

// What a person is told around the missing extension's name.
inline constexpr const char* kProcessorLacks =
    "MovePlate was built for x86-64-v2 processors, and this processor lacks ";
inline constexpr const char* kProcessorAdvice =
    ".\nBuild it with  cmake -DMOVEPLATE_ARCH=  for the compiler's default instruction set; its results are the "
    "same.\n";

} // namespace rtl
