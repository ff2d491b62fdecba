// The range pass, written once over a lane width. Each instruction set's translation unit
// includes this file inside its own unnamed namespace, after its lane traits, and is built
// with that set's flags: nothing of it is shared between the units, so no function built for
// a wider set can stand in for another unit's (which the linker would otherwise be free to
// pick). For the same reason it uses the compiler's builtins, no inline function of a header.
//
// The traits L give: kWidth lanes; D, a register of squared distances, and I, one of indices
// or kinds; Distances(in, k, sxy) (the lanes k .. k + kWidth - 1), LoadI, SplatI, SplatD;
// masks of the lanes as bits, In(d2, threshold, idx, self) (in range, not the agent itself),
// Equal(a, b) and Less(a, b); StoreCompact(to, v, mask), the named lanes to the front;
// Lane(d2, lane), one lane's squared distance; and for a small world's window pass Square, a
// squared distance in memory, with LoadD, StoreD, MinD, HMin (the least lane), Within(d2,
// threshold) (the lanes in range, the agent itself among them) and kLargest, and masks as
// registers, EqualD and LessD, with OrD, AndD, AndNotD (~mask & v), ToD (indices as D) and
// LargestIn(bits), kLargest in the lanes named and 0 in the others.

struct TListed;

// A square's rounded root: from the table below its end, which only a small world's pass
// passes, and then seldom. The root of a whole number is never a half, so adding one half
// rounds it.
__attribute__((always_inline)) inline std::int32_t SquareRounded(const RangeQuery& q, const std::uint16_t* rounded,
                                                                 std::int64_t d2)
{
    return d2 < q.roundedEnd ? rounded[d2] : static_cast<std::int32_t>(__builtin_sqrt(static_cast<double>(d2)) + 0.5);
}

struct TRunning {
    RangeResult r;
    std::int64_t below = 0;

    RangeResult Result(const TListed& listed);

    void Offer(const RangeQuery& q, const std::uint16_t* rounded, std::int64_t d2, std::int32_t i, std::int32_t kind)
    {
        if (d2 >= below) return;
        const std::int32_t d = SquareRounded(q, rounded, d2);
        r.nearestDist = d;
        r.nearestIdx = i;
        below = SquaredBelow(d) + 1;
        if (kind == q.kind) {
            r.recordIdx = i;
            r.recordDist = d;
        }
    }
};

// The lanes that lower the running minimum, in order: each one found lowers the bound the
// later lanes must pass. Lanes are taken out of the register, not stored and read back, which
// stalls when the first chunks of a pass hold many such lanes. The block pass calls it out of
// its loop, which seldom comes here: inlined, its state crowded the loop's own out of the
// registers. Gives the new bound in every lane.
template <class L>
__attribute__((noinline)) typename L::D LowerMinimum(TRunning& run, const RangeQuery& q, const std::uint16_t* rounded,
                                                     typename L::D d2, unsigned candidates, unsigned lower,
                                                     const std::int32_t* idx, const std::int32_t* kind)
{
    while (lower != 0) {
        const int lane = __builtin_ctz(lower);
        run.Offer(q, rounded, L::Lane(d2, lane), idx[lane], kind[lane]);
        lower &= candidates & L::Less(d2, L::SplatD(run.below)) & ~((2u << lane) - 1);
    }
    return L::SplatD(run.below);
}

// The counts of what a pass listed; inlined into the pass, where they stay in registers.
struct TListed {
    std::size_t count = 0, found = 0, before = 0;
};

inline RangeResult TRunning::Result(const TListed& listed)
{
    r.count = listed.count;
    r.found = listed.found;
    r.before = listed.before;
    return r;
}

// The lanes `in` of a chunk to the list and the lanes `hit` to the partners, in order, and
// how many listed agents come before the first partner.
template <class L>
__attribute__((always_inline)) inline void TakeListed(TListed& t, typename L::I idx, unsigned in, unsigned hit,
                                                      std::int32_t* list, std::int32_t* partners)
{
    L::StoreCompact(list + t.count, idx, in);
    L::StoreCompact(partners + t.found, idx, hit);
    if (t.found == 0) {
        const unsigned first = hit != 0 ? static_cast<unsigned>(__builtin_ctz(hit)) : L::kWidth;
        t.before += static_cast<std::size_t>(__builtin_popcount(in & ((1u << first) - 1)));
    }
    t.count += static_cast<std::size_t>(__builtin_popcount(in));
    t.found += static_cast<std::size_t>(__builtin_popcount(hit));
}

template <class L>
RangeResult LanePass(const TLaneInput& u, const RangeQuery& q, const std::uint16_t* rounded, std::int32_t* list,
                     std::int32_t* partners, std::int64_t bound)
{
    TRunning run;
    run.below = bound;
    const typename L::D sxy = L::SplatD(RangeUnion::Packed(q.x, q.y)), threshold = L::SplatD(q.threshold);
    const typename L::I self = L::SplatI(q.self), partnerKind = L::SplatI(q.partnerKind);
    typename L::D below = L::SplatD(run.below);
    // The counts in locals, not in the record the walk over the lanes takes by reference,
    // which would keep them in memory.
    TListed listed;
    for (std::size_t k = 0; k < u.size; k += L::kWidth) {
        const typename L::D d2 = L::Distances(u, k, sxy, q);
        const typename L::I idx = L::LoadI(u.idx + k);
        const unsigned in = L::In(d2, threshold, idx, self);
        TakeListed<L>(listed, idx, in, in & L::Equal(L::LoadI(u.kind + k), partnerKind), list, partners);
        // A new running minimum is rare.
        const unsigned lower = in & L::Less(d2, below);
        if (lower != 0) [[unlikely]]
            below = LowerMinimum<L>(run, q, rounded, d2, in, lower, u.idx + k, u.kind + k);
    }
    return run.Result(listed);
}

// Helpers of the window pass below: the running minima of squared distances in index order,
// walked back from an end.

// The smallest of squares[0, end), the self entry held at its largest.
template <class L> std::int64_t PrefixMinimum(const typename L::Square* squares, std::size_t end)
{
    const std::size_t whole = end / L::kWidth * L::kWidth;
    std::int64_t m = L::kLargest;
    if (whole > 0) {
        typename L::D v = L::LoadD(squares);
        for (std::size_t k = L::kWidth; k < whole; k += L::kWidth) v = L::MinD(v, L::LoadD(squares + k));
        m = L::HMin(v);
    }
    for (std::size_t k = whole; k < end; ++k) m = squares[k] < m ? squares[k] : m;
    return m;
}

// The first k with squares[k] < below; there is one.
template <class L> std::size_t FirstBelow(const typename L::Square* squares, std::int64_t below)
{
    const typename L::D bound = L::SplatD(below);
    for (std::size_t k = 0;; k += L::kWidth) {
        const unsigned lanes = L::Less(L::LoadD(squares + k), bound);
        if (lanes != 0) return k + static_cast<std::size_t>(__builtin_ctz(lanes));
    }
}

// A small world's pass through the window of agents whose x lies within `width` of the
// agent's, out of the list sorted by x (RangeQuery::byX): the list, the nearest agent and the
// nearest agent of its kind lie within a window as wide as their distances, far fewer than the
// whole list. Of the same-kind records only the last counts, and none lies after the nearest
// agent of the kind (first index among equals), m: a later one would be nearer than m. When
// no agent before m is as near as m, m is the record; otherwise the record lies before the
// first agent j that is as near, and the running minima are walked back from j over the whole
// list, in index order.

// The places [lo, hi) of the sorted list whose x lies in [x0, x1]: from the place of the first
// x of each step of the list's x buckets, then one by one.
inline void WindowOf(const TByX& byX, std::int64_t x0, std::int64_t x1, std::size_t& lo, std::size_t& hi)
{
    const std::int32_t* x = byX.agents.x.data();
    const auto n = static_cast<std::size_t>(byX.count);
    const auto buckets = static_cast<std::int64_t>(byX.bucketStart.size());
    const auto bucket = [&](std::int64_t v) {
        const std::int64_t b = (v - byX.x0) >> byX.shift;
        return static_cast<std::size_t>(b < 0 ? 0 : b >= buckets ? buckets - 1 : b);
    };
    lo = static_cast<std::size_t>(byX.bucketStart[bucket(x0)]);
    while (lo < n && x[lo] < x0) ++lo;
    hi = static_cast<std::size_t>(byX.bucketStart[bucket(x1)]);
    while (hi < n && x[hi] <= x1) ++hi;
}

// The three least indices the window gives: of the lanes below `nearBelow` (the nearest agent),
// of those below `sameBelow` (the first as near as the nearest of its kind) and of those of
// its kind among them (that agent).
template <class L>
void LeastIndices(const typename L::Square* squares, const TLaneInput& w, std::size_t lo, std::size_t size,
                  std::int64_t nearBelow, std::int64_t sameBelow, std::int32_t kind, std::int64_t (&least)[3])
{
    const typename L::D nearBound = L::SplatD(nearBelow), sameBound = L::SplatD(sameBelow),
                        largest = L::SplatD(L::kLargest);
    const typename L::I kindLanes = L::SplatI(kind);
    typename L::D g = largest, j = largest, m = largest;
    // The lane's index where taken, else the largest (a padding lane's index is -1).
    const auto pick = [&largest](typename L::D taken, typename L::D idx) __attribute__((always_inline))
    {
        return L::OrD(L::AndD(taken, idx), L::AndNotD(taken, largest));
    };
    for (std::size_t k = 0; k < size; k += L::kWidth) {
        const typename L::D d2 = L::LoadD(squares + k), idx = L::ToD(L::LoadI(w.idx + lo + k));
        const typename L::D asNear = L::LessD(d2, sameBound);
        g = L::MinD(g, pick(L::LessD(d2, nearBound), idx));
        j = L::MinD(j, pick(asNear, idx));
        m = L::MinD(m, pick(L::AndD(asNear, L::EqualD(L::LoadI(w.kind + lo + k), kindLanes)), idx));
    }
    least[0] = L::HMin(g);
    least[1] = L::HMin(j);
    least[2] = L::HMin(m);
}

// The squared distances of agents [0, end) of the list in index order to the agent, the agent
// itself held at the largest.
template <class L>
void IndexSquares(const TLaneInput& u, const RangeQuery& q, typename L::Square* squares, std::size_t end)
{
    const typename L::D sxy = L::SplatD(RangeUnion::Packed(q.x, q.y));
    for (std::size_t k = 0; k < end; k += L::kWidth) L::StoreD(squares + k, L::Distances(u, k, sxy, q));
    if (static_cast<std::size_t>(q.self) < end) squares[q.self] = L::kLargest;
}

// The last same-kind record among agents [0, end) of the list in index order: the running
// minima walked back from its end.
template <class L>
void WalkBackInIndexOrder(const TLaneInput& u, const RangeQuery& q, const std::uint16_t* rounded, std::size_t end,
                          std::int64_t bound, TRunning& run)
{
    if (static_cast<std::int64_t>(end) <= q.firstSame) return;
    auto* const squares = reinterpret_cast<typename L::Square*>(q.squares);
    IndexSquares<L>(u, q, squares, end);
    for (;;) {
        const std::int64_t m = PrefixMinimum<L>(squares, end);
        if (m >= bound) return;
        const std::int32_t d = SquareRounded(q, rounded, m);
        const std::size_t first = FirstBelow<L>(squares, SquaredBelow(d + 1) + 1);
        if (u.kind[first] == q.kind) {
            run.r.recordIdx = u.idx[first];
            run.r.recordDist = d;
            return;
        }
        end = first;
        if (static_cast<std::int64_t>(end) <= q.firstSame) return;
    }
}

// `list[0, count)` in ascending order through a bit an agent in `bits` (all clear, and
// left so).
inline void SortListedByBits(std::uint64_t* bits, std::int32_t* list, std::size_t count)
{
    std::size_t wLo = SIZE_MAX, wHi = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const auto i = static_cast<std::size_t>(list[k]);
        bits[i / 64] |= std::uint64_t{1} << (i % 64);
        wLo = i / 64 < wLo ? i / 64 : wLo;
        wHi = i / 64 > wHi ? i / 64 : wHi;
    }
    std::size_t at = 0;
    for (std::size_t v = wLo; v <= wHi && count > 0; ++v) {
        for (std::uint64_t word = bits[v]; word != 0; word &= word - 1)
            list[at++] = static_cast<std::int32_t>(v * 64 + static_cast<std::size_t>(__builtin_ctzll(word)));
        bits[v] = 0;
    }
}

// Lists up to this long are put in index order by insertion, longer ones through bits.
constexpr std::size_t kSortedByInsertion = 24;

// The window's in-range agents, listed as they came in x order, in index order: short lists
// by insertion, long ones through the bits of the agents' indices (RangeQuery::listBits);
// then those of the kind a bond needs, and how many listed agents come before the first of
// them.
template <class L>
void SortListed(const TLaneInput& u, const RangeQuery& q, std::int32_t* list, std::int32_t* partners, TListed& t)
{
    if (t.count <= kSortedByInsertion) {
        for (std::size_t k = 1; k < t.count; ++k) {
            const std::int32_t v = list[k];
            std::size_t at = k;
            for (; at > 0 && list[at - 1] > v; --at) list[at] = list[at - 1];
            list[at] = v;
        }
    } else {
        SortListedByBits(q.listBits, list, t.count);
    }
    for (std::size_t k = 0; k < t.count; ++k) {
        if (u.kind[list[k]] != q.partnerKind) continue;
        if (t.found == 0) t.before = k;
        partners[t.found++] = list[k];
    }
    if (t.found == 0) t.before = t.count;
}

template <class L>
RangeResult WindowPass(const TLaneInput& u, const RangeQuery& q, const std::uint16_t* rounded, std::int32_t* list,
                       std::int32_t* partners, std::int64_t bound)
{
    const RangeUnion& byX = q.byX->agents;
    const TLaneInput w{byX.xy.data(), byX.x.data(), byX.y.data(), byX.idx.data(), byX.kind.data(), byX.Size()};
    auto* const squares = reinterpret_cast<typename L::Square*>(q.squares);
    const auto place = static_cast<std::size_t>(q.place);
    const typename L::D sxy = L::SplatD(RangeUnion::Packed(q.x, q.y)), threshold = L::SplatD(q.threshold);
    const typename L::D largest = L::SplatD(L::kLargest);
    const typename L::I kindLanes = L::SplatI(q.kind);
    const typename L::D otherKindsBelow = L::SplatD(q.otherKindsBelow);
    std::int64_t width = q.width;
    TListed listed;
    std::int64_t least = L::kLargest, leastSame = L::kLargest, leastOther = L::kLargest;
    std::size_t lo = 0, size = 0;
    for (;;) {
        std::size_t hi = 0;
        WindowOf(*q.byX, q.x - width, q.x + width, lo, hi);
        size = hi - lo;
        listed = TListed{};
        typename L::D all = largest, same = largest, other = largest;
        const std::size_t selfChunk = (place - lo) / L::kWidth * L::kWidth;
        const auto chunk = [&](std::size_t k, bool holdsSelf) __attribute__((always_inline))
        {
            typename L::D d2 = L::Distances(w, lo + k, sxy, q);
            // The agent itself, and the lanes past the window, never count: held at the
            // largest in the register (stored lanes read back whole would stall).
            unsigned out = holdsSelf ? 1u << (place - lo - k) : 0u;
            if (size - k < L::kWidth) out |= ~((1u << (size - k)) - 1u) & ((2u << (L::kWidth - 1)) - 1u);
            if (out != 0) d2 = L::OrD(d2, L::LargestIn(out));
            const unsigned in = L::Within(d2, threshold) & ~out;
            L::StoreD(squares + k, d2);
            all = L::MinD(all, d2);
            same = L::MinD(same, L::OrD(d2, L::AndNotD(L::EqualD(L::LoadI(w.kind + lo + k), kindLanes), largest)));
            const typename L::D below = L::LessD(L::ToD(L::LoadI(w.idx + lo + k)), otherKindsBelow);
            other = L::MinD(other, L::OrD(d2, L::AndNotD(below, largest)));
            if (in != 0) [[unlikely]] {
                L::StoreCompact(list + listed.count, L::LoadI(w.idx + lo + k), in);
                listed.count += static_cast<std::size_t>(__builtin_popcount(in));
            }
        };
        for (std::size_t k = 0; k < selfChunk; k += L::kWidth) chunk(k, false);
        chunk(selfChunk, true);
        for (std::size_t k = selfChunk + L::kWidth; k < size; k += L::kWidth) chunk(k, false);
        least = L::HMin(all);
        leastSame = L::HMin(same);
        leastOther = L::HMin(other);
        // Wide enough when nothing beyond can be nearer than what was found, or count at all.
        const std::int64_t reach = SquaredBelow(width + 1);
        const bool whole = lo == 0 && hi == static_cast<std::size_t>(q.byX->count);
        const bool nearestIn = least <= reach || width + 1 >= q.farDist;
        const bool sameIn = leastSame <= reach || width + 1 >= q.farDist || q.othersOfKind == 0;
        if (whole || (nearestIn && sameIn)) break;
        width *= 2;
    }

    TRunning run;
    const std::int32_t d = least < bound ? SquareRounded(q, rounded, least) : 0;
    const std::int32_t ds = leastSame < bound ? SquareRounded(q, rounded, leastSame) : 0;
    // What the agent's window must reach next tick, with room for a little movement.
    run.r.reach = (q.othersOfKind == 0 ? d : d > ds ? d : ds) + 2;
    run.r.otherKindsDist = leastOther < bound ? SquareRounded(q, rounded, leastOther) : -1;
    if (least < bound) {
        std::int64_t first[3];
        LeastIndices<L>(squares, w, lo, size, SquaredBelow(d + 1) + 1, SquaredBelow(ds + 1) + 1, q.kind, first);
        run.r.nearestIdx = static_cast<std::int32_t>(first[0]);
        run.r.nearestDist = d;
        if (leastSame < bound) {
            if (first[1] == first[2]) {
                run.r.recordIdx = static_cast<std::int32_t>(first[2]);
                run.r.recordDist = ds;
            } else {
                WalkBackInIndexOrder<L>(u, q, rounded, static_cast<std::size_t>(first[1]), bound, run);
            }
        }
    }
    SortListed<L>(u, q, list, partners, listed);
    return run.Result(listed);
}

template <class L>
RangeResult AnyPass(const TLaneInput& u, const RangeQuery& q, const std::uint16_t* rounded, std::int32_t* list,
                    std::int32_t* partners, std::int64_t bound)
{
    return q.wholeList ? WindowPass<L>(u, q, rounded, list, partners, bound)
                       : LanePass<L>(u, q, rounded, list, partners, bound);
}
