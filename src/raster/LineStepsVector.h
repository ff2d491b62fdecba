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
// The same, step by step, on any processor (what DrawSixteenSteps is without the vector units):
// each step's q by the reciprocal, free of the step-to-step dependence of the error term.
// Inline: the canvas runs it for every solid line it draws.
inline void DrawStepsOneByOne(const TStepRun& run, std::uint32_t pen, std::uint32_t reciprocal)
{
    std::uint64_t num = static_cast<std::uint64_t>(2 * run.Lo * run.B + run.C);
    for (std::int64_t k = 0; k < run.Count; ++k) {
        const auto q = static_cast<std::int64_t>((num * reciprocal) >> 32);
        run.First[k * run.MajorStep + (q - run.QLo) * run.MinorStep] = pen;
        num += static_cast<std::uint64_t>(2 * run.B);
    }
}

} // namespace raster
