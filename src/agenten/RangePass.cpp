#include "RangePass.h"

#include <algorithm>
#include <array>
#include <bit>

#include "TBaseShape.h"

#ifdef __SSE4_1__
#include <smmintrin.h>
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
                       std::int32_t* partners, Running run)
{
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
                       std::int32_t* partners, Running run)
{
    RangeResult& r = run.r;
    const __m128i sx = _mm_set1_epi32(q.x), sy = _mm_set1_epi32(q.y);
    const __m128i threshold = _mm_set1_epi32(static_cast<std::int32_t>(q.threshold));
    const __m128i self = _mm_set1_epi32(q.self), partnerKind = _mm_set1_epi32(q.partnerKind);
    __m128i below = _mm_set1_epi32(static_cast<std::int32_t>(run.below));
    for (std::size_t k = 0; k < u.Size(); k += 4) {
        const __m128i dx = _mm_sub_epi32(Load(&u.x[k]), sx), dy = _mm_sub_epi32(Load(&u.y[k]), sy);
        const __m128i d2 = _mm_add_epi32(_mm_mullo_epi32(dx, dx), _mm_mullo_epi32(dy, dy));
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

} // namespace

RangeResult RangePass(const RangeUnion& u, const RangeQuery& q, const std::uint16_t* rounded, std::int32_t* list,
                      std::int32_t* partners, bool vector)
{
    Running run;
    if (q.threshold < 0) return run.r;
    run.below = std::min(q.threshold + 1, BelowRounded(q.farDist));
#ifdef __SSE4_1__
    if (vector) return VectorPass(u, q, rounded, list, partners, run);
#else
    (void)vector;
#endif
    return ScalarPass(u, q, rounded, list, partners, run);
}

} // namespace agenten
