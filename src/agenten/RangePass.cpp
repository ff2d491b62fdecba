/*
 * Picks which instruction set's form of the range pass, or of the set-bit walk, runs for a given
 * TPass, and holds the plain bit walk itself. WidestPass asks CanRun once, from the widest form
 * down, and keeps the answer. RangePass turns union and query into raw arrays and a starting
 * bound, so each form works from the same input.
 */
#include "RangePass.h"

#include <algorithm>
#include <bit>

#include "RangePassEntries.h"
#include "TBaseShape.h"
#include "rtl/VectorUnits.h"

namespace agenten {

namespace {

// Two levels: words[v] names the words of bits that hold anything, so empty ones are skipped. With
// words[0] = 4 and bits[2] = 9, w is 2 and the places written are 128 and 131.
std::size_t OneBitAtATime(std::uint64_t* bits, std::uint64_t* words, std::int32_t vLo, std::int32_t vHi,
                          std::int32_t* out)
{
    std::size_t k = 0;
    for (std::int32_t v = vLo; v <= vHi; ++v) {
        for (std::uint64_t held = words[v]; held != 0; held &= held - 1) {
            const std::int32_t w = v * 64 + std::countr_zero(held);
            for (std::uint64_t word = bits[w]; word != 0; word &= word - 1) out[k++] = w * 64 + std::countr_zero(word);
            bits[w] = 0;
        }
        words[v] = 0;
    }
    return k;
}

} // namespace

std::size_t SetBitPlaces(std::uint64_t* bits, std::uint64_t* words, std::int32_t vLo, std::int32_t vHi,
                         std::int32_t* out, TPass pass)
{
#ifdef MOVEPLATE_X86_PASSES
    if (pass == TPass::Avx512) return SixteenBitPlacesAtATime(bits, words, vLo, vHi, out);
#endif
    (void)pass;
    return OneBitAtATime(bits, words, vLo, vHi, out);
}

bool CanRun(TPass pass)
{
    switch (pass) {
    case TPass::Scalar: return true;
    case TPass::Sse:
#if defined(MOVEPLATE_X86_PASSES) || defined(MOVEPLATE_SSE_PASS)
        return true;
#else
        return false;
#endif
    case TPass::Avx2:
#ifdef MOVEPLATE_X86_PASSES
        return rtl::VectorUnits().Avx2;
#else
        return false;
#endif
    case TPass::Avx512:
#ifdef MOVEPLATE_X86_PASSES
        // BW as well as F, for the 16-bit subtract and multiply-add on 512-bit registers.
        return rtl::VectorUnits().Avx512F && rtl::VectorUnits().Avx512Bw;
#else
        return false;
#endif
    }
    return false;
}

TPass WidestPass()
{
    static const TPass widest = CanRun(TPass::Avx512) ? TPass::Avx512
                                : CanRun(TPass::Avx2) ? TPass::Avx2
                                : CanRun(TPass::Sse)  ? TPass::Sse
                                                      : TPass::Scalar;
    return widest;
}

RangeResult RangePass(const RangeUnion& u, const RangeQuery& q, const std::uint16_t* rounded, std::int32_t* list,
                      std::int32_t* partners, TPass pass)
{
    // Over the whole list the nearest agent is found whatever the attachment distance.
    if (q.threshold < 0 && !q.wholeList) return {};
    // The running minimum's bound goes to the pass by value, not in a record on the stack:
    // reading back a record just written there in pieces stalled every call.
    const std::int64_t far = SquaredBelow(q.farDist) + 1;
    // The list pass offers only agents in range, so its bound starts just past the threshold, 401
    // for 400, unless far is lower. The whole-list pass also wants a nearest agent out of range,
    // so far alone limits it.
    const std::int64_t bound = q.wholeList ? far : std::min(q.threshold + 1, far);
    const TLaneInput in{u.xy.data(), u.x.data(), u.y.data(), u.idx.data(), u.kind.data(), u.Size()};
#ifdef MOVEPLATE_X86_PASSES
    if (pass == TPass::Avx512) return Avx512RangePass(in, q, rounded, list, partners, bound);
    if (pass == TPass::Avx2) return Avx2RangePass(in, q, rounded, list, partners, bound);
#endif
#if defined(MOVEPLATE_X86_PASSES) || defined(MOVEPLATE_SSE_PASS)
    // In a build with the SSE pass alone, a request for a wider one lands here too.
    if (pass != TPass::Scalar) return SseRangePass(in, q, rounded, list, partners, bound);
#else
    (void)pass; // a build without vector passes has the scalar pass alone
#endif
    return ScalarRangePass(in, q, rounded, list, partners, bound);
}

} // namespace agenten
