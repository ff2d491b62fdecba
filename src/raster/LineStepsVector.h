#pragma once
#include <cstdint>

namespace raster {

// The steps of a solid line, sixteen at a time (AVX-512). Step i of a line A steps long moves
// i along the major axis and q(i) = floor((2iB + c) / 2A) along the minor one.
struct TStepRun {
    std::uint32_t* First; // the pixel of step Lo
    std::int32_t MajorStep, MinorStep; // pixel offsets of one step along each axis
    std::int64_t Lo, Count; // the steps Lo .. Lo + Count - 1
    std::int64_t A, B, C; // 1 <= A <= 1024, 0 <= B <= A, c is A - 1 or A
    std::int64_t QLo; // q(Lo)
};

// Whether this build and processor can draw a run sixteen steps at a time.
bool CanDrawSixteenSteps();
// Paints every step of the run with `pen`, given 2^32 / 2A rounded up. Only where
// CanDrawSixteenSteps says yes.
void DrawSixteenSteps(const TStepRun& run, std::uint32_t pen, std::uint32_t reciprocal);
// The same, step by step, on any processor (what DrawSixteenSteps is without the vector units).
void DrawStepsOneByOne(const TStepRun& run, std::uint32_t pen, std::uint32_t reciprocal);

} // namespace raster
