#include "RangePass.h"

#include <algorithm>
#include <array>
#include <bit>

#include "TBaseShape.h"
#include "rtl/VectorUnits.h"

#ifdef __SSE4_1__
#include <smmintrin.h>
#endif
#if defined(__x86_64__) && defined(__SSE4_1__)
#include <immintrin.h>
#define MOVEPLATE_AVX2_PASS 1
#endif

namespace agenten {

namespace {

// Squared distances below this round to less than d.
std::int64_t BelowRounded(std::int32_t d)
{
    return SquaredBelow(d) + 1;
}

struct Running {
    RangeResult r;
    std::int64_t below = 0;

    void Offer(const RangeQuery& q, const std::uint16_t* rounded, std::int64_t d2, std::int32_t i, std::int32_t kind)
    {
        if (d2 >= below) return;
        const std::int32_t d = rounded[d2];
        r.nearestDist = d;
        r.nearestIdx = i;
        below = BelowRounded(d);
        if (kind == q.kind) {
            r.recordIdx = i;
            r.recordDist = d;
        }
    }
};

RangeResult ScalarPass(const RangeUnion& u, const RangeQuery& q, const std::uint16_t* rounded, std::int32_t* list,
                       std::int32_t* partners, std::int64_t bound)
{
    Running run;
    run.below = bound;
    RangeResult& r = run.r;
    for (std::size_t k = 0; k < u.Size(); ++k) {
        const std::int64_t dx = static_cast<std::int64_t>(u.x[k]) - q.x, dy = static_cast<std::int64_t>(u.y[k]) - q.y;
        const std::int64_t d2 = dx * dx + dy * dy;
        const std::int32_t i = u.idx[k];
        // In range and kind are unpredictable: no branches on them.
        const bool in = (d2 <= q.threshold) & (i != q.self);
        list[r.count] = i;
        r.count += in;
        const bool hit = in & (u.kind[k] == q.partnerKind);
        partners[r.found] = i;
        r.before += in & (r.found == 0) & !hit;
        r.found += hit;
        if (in & (d2 < run.below)) run.Offer(q, rounded, d2, i, u.kind[k]);
    }
    return r;
}

#ifdef __SSE4_1__
// Shuffle controls that move the lanes named by a 4-bit mask to the front, in order.
constexpr std::array<std::array<std::uint8_t, 16>, 16> kCompact = [] {
    std::array<std::array<std::uint8_t, 16>, 16> t{};
    for (unsigned m = 0; m < 16; ++m) {
        unsigned out = 0;
        for (unsigned lane = 0; lane < 4; ++lane)
            if ((m >> lane) & 1) {
                for (unsigned b = 0; b < 4; ++b) t[m][4 * out + b] = static_cast<std::uint8_t>(4 * lane + b);
                ++out;
            }
    }
    return t;
}();

int Mask(__m128i v)
{
    return _mm_movemask_ps(_mm_castsi128_ps(v));
}

__m128i Load(const std::int32_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

void StoreCompact(std::int32_t* to, __m128i v, int mask)
{
    const __m128i control =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kCompact[static_cast<std::size_t>(mask)].data()));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_shuffle_epi8(v, control));
}

RangeResult VectorPass(const RangeUnion& u, const RangeQuery& q, const std::uint16_t* rounded, std::int32_t* list,
                       std::int32_t* partners, std::int64_t bound)
{
    Running run;
    run.below = bound;
    RangeResult& r = run.r;
    const __m128i sxy = _mm_set1_epi32(RangeUnion::Packed(q.x, q.y));
    const __m128i threshold = _mm_set1_epi32(static_cast<std::int32_t>(q.threshold));
    const __m128i self = _mm_set1_epi32(q.self), partnerKind = _mm_set1_epi32(q.partnerKind);
    __m128i below = _mm_set1_epi32(static_cast<std::int32_t>(run.below));
    for (std::size_t k = 0; k < u.Size(); k += 4) {
        // dx and dy in 16-bit halves; dx * dx + dy * dy in one multiply-add.
        const __m128i d = _mm_sub_epi16(Load(&u.xy[k]), sxy);
        const __m128i d2 = _mm_madd_epi16(d, d);
        const __m128i idx = Load(&u.idx[k]);
        const __m128i kind = Load(&u.kind[k]);
        const int in = ~Mask(_mm_or_si128(_mm_cmpgt_epi32(d2, threshold), _mm_cmpeq_epi32(idx, self))) & 15;
        const int hit = in & Mask(_mm_cmpeq_epi32(kind, partnerKind));
        StoreCompact(list + r.count, idx, in);
        StoreCompact(partners + r.found, idx, hit);
        if (r.found == 0) {
            const int first = hit != 0 ? std::countr_zero(static_cast<unsigned>(hit)) : 4;
            r.before += static_cast<std::size_t>(std::popcount(static_cast<unsigned>(in & ((1 << first) - 1))));
        }
        r.count += static_cast<std::size_t>(std::popcount(static_cast<unsigned>(in)));
        r.found += static_cast<std::size_t>(std::popcount(static_cast<unsigned>(hit)));
        // A new running minimum is rare: lane by lane, in order.
        if ((in & Mask(_mm_cmplt_epi32(d2, below))) != 0) {
            alignas(16) std::array<std::int32_t, 4> d2s{};
            _mm_store_si128(reinterpret_cast<__m128i*>(d2s.data()), d2);
            for (int lane = 0; lane < 4; ++lane)
                if ((in >> lane) & 1)
                    run.Offer(q, rounded, d2s[static_cast<std::size_t>(lane)],
                              u.idx[k + static_cast<std::size_t>(lane)], u.kind[k + static_cast<std::size_t>(lane)]);
            below = _mm_set1_epi32(static_cast<std::int32_t>(run.below));
        }
    }
    return r;
}
#endif

#ifdef MOVEPLATE_AVX2_PASS
// Permute controls that move the lanes named by an 8-bit mask to the front, in order.
constexpr std::array<std::array<std::int32_t, 8>, 256> kCompact8 = [] {
    std::array<std::array<std::int32_t, 8>, 256> t{};
    for (unsigned m = 0; m < 256; ++m) {
        unsigned out = 0;
        for (unsigned lane = 0; lane < 8; ++lane)
            if ((m >> lane) & 1) t[m][out++] = static_cast<std::int32_t>(lane);
    }
    return t;
}();

// Built for AVX2 alone and run only where the processor has it: the rest of the program
// keeps to the baseline.
#define MOVEPLATE_AVX2 __attribute__((target("avx2"), always_inline)) inline
MOVEPLATE_AVX2 __m256i Load8(const std::int32_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

MOVEPLATE_AVX2 int Mask8(__m256i v)
{
    return _mm256_movemask_ps(_mm256_castsi256_ps(v));
}

MOVEPLATE_AVX2 void StoreCompact8(std::int32_t* to, __m256i v, int lanes)
{
    const __m256i control =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kCompact8[static_cast<std::size_t>(lanes)].data()));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_permutevar8x32_epi32(v, control));
}
#undef MOVEPLATE_AVX2

// The lanes that lower the running minimum, in order, each against the bound the earlier ones
// left; out of the pass's loop, which seldom comes here. Gives the new bound in every lane.
__attribute__((target("avx2"), noinline)) __m256i LowerMinimum8(Running& run, const RangeQuery& q,
                                                                const std::uint16_t* rounded, __m256i d2, int in,
                                                                int lower, const std::int32_t* idx,
                                                                const std::int32_t* kind)
{
    while (lower != 0) {
        const int lane = std::countr_zero(static_cast<unsigned>(lower));
        const __m256i at = _mm256_permutevar8x32_epi32(d2, _mm256_set1_epi32(lane));
        run.Offer(q, rounded, _mm_cvtsi128_si32(_mm256_castsi256_si128(at)), idx[lane], kind[lane]);
        const __m256i below = _mm256_set1_epi32(static_cast<std::int32_t>(run.below));
        lower &= in & Mask8(_mm256_cmpgt_epi32(below, d2)) & ~((2 << lane) - 1);
    }
    return _mm256_set1_epi32(static_cast<std::int32_t>(run.below));
}

__attribute__((target("avx2"))) RangeResult WidePass(const RangeUnion& u, const RangeQuery& q,
                                                     const std::uint16_t* rounded, std::int32_t* list,
                                                     std::int32_t* partners, std::int64_t bound)
{
    Running run;
    run.below = bound;
    RangeResult& r = run.r;
    const __m256i sxy = _mm256_set1_epi32(RangeUnion::Packed(q.x, q.y));
    const __m256i threshold = _mm256_set1_epi32(static_cast<std::int32_t>(q.threshold));
    const __m256i self = _mm256_set1_epi32(q.self), partnerKind = _mm256_set1_epi32(q.partnerKind);
    __m256i below = _mm256_set1_epi32(static_cast<std::int32_t>(run.below));
    // The counts in locals: the record the walk over the lanes takes by reference would keep
    // them in memory.
    std::size_t count = 0, found = 0, before = 0;
    for (std::size_t k = 0; k < u.Size(); k += 8) {
        const __m256i d = _mm256_sub_epi16(Load8(&u.xy[k]), sxy);
        const __m256i d2 = _mm256_madd_epi16(d, d);
        const __m256i idx = Load8(&u.idx[k]);
        const __m256i kind = Load8(&u.kind[k]);
        const int in = ~Mask8(_mm256_or_si256(_mm256_cmpgt_epi32(d2, threshold), _mm256_cmpeq_epi32(idx, self))) & 255;
        const int hit = in & Mask8(_mm256_cmpeq_epi32(kind, partnerKind));
        StoreCompact8(list + count, idx, in);
        StoreCompact8(partners + found, idx, hit);
        if (found == 0) {
            const int first = hit != 0 ? std::countr_zero(static_cast<unsigned>(hit)) : 8;
            before += static_cast<std::size_t>(std::popcount(static_cast<unsigned>(in & ((1 << first) - 1))));
        }
        count += static_cast<std::size_t>(std::popcount(static_cast<unsigned>(in)));
        found += static_cast<std::size_t>(std::popcount(static_cast<unsigned>(hit)));
        // A new running minimum is rare.
        const int lower = in & Mask8(_mm256_cmpgt_epi32(below, d2));
        if (lower != 0) [[unlikely]]
            below = LowerMinimum8(run, q, rounded, d2, in, lower, &u.idx[k], &u.kind[k]);
    }
    r.count = count;
    r.found = found;
    r.before = before;
    return r;
}
#endif

#ifdef MOVEPLATE_AVX2_PASS
// The lanes that lower the running minimum, in order: each one found lowers the bound the
// later lanes must pass. Lanes are taken out of the register, not stored and read back, which
// stalls when the first chunks of a pass hold many such lanes. Out of the pass's loop, which
// seldom comes here: inlined, its state crowded the loop's own out of the registers. Gives
// the new bound in every lane.
__attribute__((target("avx512f,avx512bw"), noinline)) __m512i
LowerMinimum(Running& run, const RangeQuery& q, const std::uint16_t* rounded, __m512i d2, __mmask16 in, unsigned lower,
             const std::int32_t* idx, const std::int32_t* kind)
{
    while (lower != 0) {
        const int lane = std::countr_zero(lower);
        const __m512i at = _mm512_maskz_permutexvar_epi32(0xFFFF, _mm512_set1_epi32(lane), d2);
        run.Offer(q, rounded, _mm512_cvtsi512_si32(at), idx[lane], kind[lane]);
        const __m512i below = _mm512_set1_epi32(static_cast<std::int32_t>(run.below));
        lower &= _mm512_mask_cmplt_epi32_mask(in, d2, below) & ~((2u << lane) - 1);
    }
    return _mm512_set1_epi32(static_cast<std::int32_t>(run.below));
}

// Sixteen lanes, built for AVX-512 (F and BW) alone and run only where the processor has it.
// The compares give lane masks directly, and a compress moves the named lanes to the front.
__attribute__((target("avx512f,avx512bw"))) RangeResult SixteenPass(const RangeUnion& u, const RangeQuery& q,
                                                                    const std::uint16_t* rounded, std::int32_t* list,
                                                                    std::int32_t* partners, std::int64_t bound)
{
    Running run;
    run.below = bound;
    RangeResult& r = run.r;
    const __m512i sxy = _mm512_set1_epi32(RangeUnion::Packed(q.x, q.y));
    const __m512i threshold = _mm512_set1_epi32(static_cast<std::int32_t>(q.threshold));
    const __m512i self = _mm512_set1_epi32(q.self), partnerKind = _mm512_set1_epi32(q.partnerKind);
    __m512i below = _mm512_set1_epi32(static_cast<std::int32_t>(run.below));
    const std::int32_t* const xyP = u.xy.data();
    const std::int32_t* const idxP = u.idx.data();
    const std::int32_t* const kindP = u.kind.data();
    const std::size_t size = u.Size();
    std::size_t count = 0, found = 0;
    for (std::size_t k = 0; k < size; k += 16) {
        const __m512i d = _mm512_sub_epi16(_mm512_loadu_si512(xyP + k), sxy);
        const __m512i d2 = _mm512_madd_epi16(d, d);
        const __m512i idx = _mm512_loadu_si512(idxP + k);
        const __m512i kind = _mm512_loadu_si512(kindP + k);
        const __mmask16 in = _mm512_mask_cmpneq_epi32_mask(_mm512_cmple_epi32_mask(d2, threshold), idx, self);
        const __mmask16 hit = _mm512_mask_cmpeq_epi32_mask(in, kind, partnerKind);
        // Compressed in a register and stored whole: a compressing store is slow on some
        // processors that have it.
        _mm512_storeu_si512(list + count, _mm512_maskz_compress_epi32(in, idx));
        _mm512_storeu_si512(partners + found, _mm512_maskz_compress_epi32(hit, idx));
        const auto inBits = static_cast<unsigned>(in), hitBits = static_cast<unsigned>(hit);
        if (found == 0) {
            const int first = hitBits != 0 ? std::countr_zero(hitBits) : 16;
            r.before += static_cast<std::size_t>(std::popcount(inBits & ((1u << first) - 1)));
        }
        count += static_cast<std::size_t>(std::popcount(inBits));
        found += static_cast<std::size_t>(std::popcount(hitBits));
        const unsigned lower = _mm512_mask_cmplt_epi32_mask(in, d2, below);
        if (lower != 0) [[unlikely]]
            below = LowerMinimum(run, q, rounded, d2, in, lower, idxP + k, kindP + k);
    }
    r.count = count;
    r.found = found;
    return r;
}
#endif

} // namespace

namespace {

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

#ifdef MOVEPLATE_AVX2_PASS
// A word's set bits in four compresses of sixteen places each: how many bits a word holds
// varies, and a loop over them mispredicts its end once a word.
__attribute__((target("avx512f"))) std::size_t SixteenAtATime(std::uint64_t* bits, std::uint64_t* words,
                                                              std::int32_t vLo, std::int32_t vHi, std::int32_t* out)
{
    const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    std::size_t k = 0;
    for (std::int32_t v = vLo; v <= vHi; ++v) {
        for (std::uint64_t held = words[v]; held != 0; held &= held - 1) {
            const std::int32_t w = v * 64 + std::countr_zero(held);
            const std::uint64_t word = bits[w];
            for (int part = 0; part < 4; ++part) {
                const auto mask = static_cast<__mmask16>(word >> (16 * part));
                const __m512i at = _mm512_add_epi32(lane, _mm512_set1_epi32(w * 64 + 16 * part));
                _mm512_storeu_si512(out + k, _mm512_maskz_compress_epi32(mask, at));
                k += static_cast<std::size_t>(std::popcount(static_cast<unsigned>(mask)));
            }
            bits[w] = 0;
        }
        words[v] = 0;
    }
    return k;
}
#endif

} // namespace

std::size_t SetBitPlaces(std::uint64_t* bits, std::uint64_t* words, std::int32_t vLo, std::int32_t vHi,
                         std::int32_t* out, TPass pass)
{
#ifdef MOVEPLATE_AVX2_PASS
    if (pass == TPass::Avx512) return SixteenAtATime(bits, words, vLo, vHi, out);
#endif
    (void)pass;
    return OneBitAtATime(bits, words, vLo, vHi, out);
}

bool CanRun(TPass pass)
{
    switch (pass) {
    case TPass::Scalar: return true;
    case TPass::Sse:
#ifdef __SSE4_1__
        return true;
#else
        return false;
#endif
    case TPass::Avx2:
#ifdef MOVEPLATE_AVX2_PASS
        return rtl::VectorUnits().Avx2;
#else
        return false;
#endif
    case TPass::Avx512:
#ifdef MOVEPLATE_AVX2_PASS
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
    if (q.threshold < 0) return {};
    // The running minimum's bound goes to the pass by value, not in a record on the stack:
    // reading back a record just written there in pieces stalled every call.
    const std::int64_t bound = std::min(q.threshold + 1, BelowRounded(q.farDist));
#ifdef MOVEPLATE_AVX2_PASS
    if (pass == TPass::Avx512) return SixteenPass(u, q, rounded, list, partners, bound);
    if (pass == TPass::Avx2) return WidePass(u, q, rounded, list, partners, bound);
#endif
#ifdef __SSE4_1__
    if (pass != TPass::Scalar) return VectorPass(u, q, rounded, list, partners, bound);
#else
    (void)pass; // a build without vector instructions has the scalar pass alone
#endif
    return ScalarPass(u, q, rounded, list, partners, bound);
}

} // namespace agenten
