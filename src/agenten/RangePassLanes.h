// The range pass, written once over a lane width. Each instruction set's translation unit
// includes this file inside its own unnamed namespace, after its lane traits, and is built
// with that set's flags: nothing of it is shared between the units, so no function built for
// a wider set can stand in for another unit's (which the linker would otherwise be free to
// pick). For the same reason it uses the compiler's builtins, no inline function of a header.
//
// The traits L give: kWidth lanes; D, a register of squared distances, and I, one of indices
// or kinds; Distances(in, k, sxy) (the lanes k .. k + kWidth - 1), LoadI, SplatI, SplatD;
// masks of the lanes as bits, In(d2, threshold, idx, self) (in range, not the agent itself),
// Equal(a, b) and Less(a, b); StoreCompact(to, v, mask), the named lanes to the front; and
// Lane(d2, lane), one lane's squared distance.

struct TListed;

struct TRunning {
    RangeResult r;
    std::int64_t below = 0;

    RangeResult Result(const TListed& listed);

    void Offer(const RangeQuery& q, const std::uint16_t* rounded, std::int64_t d2, std::int32_t i, std::int32_t kind)
    {
        if (d2 >= below) return;
        // Only a pass over the whole list meets squares beyond the table, and then seldom. The
        // root of a whole number is never a half, so adding one half rounds it.
        const std::int32_t d =
            d2 < q.roundedEnd ? rounded[d2] : static_cast<std::int32_t>(__builtin_sqrt(static_cast<double>(d2)) + 0.5);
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
// registers. The whole-list pass, whose loop passes most chunks by, has it inlined. Gives the
// new bound in every lane.
template <class L>
__attribute__((always_inline)) inline typename L::D
LowerMinimumHere(TRunning& run, const RangeQuery& q, const std::uint16_t* rounded, typename L::D d2,
                 unsigned candidates, unsigned lower, const std::int32_t* idx, const std::int32_t* kind)
{
    while (lower != 0) {
        const int lane = __builtin_ctz(lower);
        run.Offer(q, rounded, L::Lane(d2, lane), idx[lane], kind[lane]);
        lower &= candidates & L::Less(d2, L::SplatD(run.below)) & ~((2u << lane) - 1);
    }
    return L::SplatD(run.below);
}

template <class L>
__attribute__((noinline)) typename L::D LowerMinimum(TRunning& run, const RangeQuery& q, const std::uint16_t* rounded,
                                                     typename L::D d2, unsigned candidates, unsigned lower,
                                                     const std::int32_t* idx, const std::int32_t* kind)
{
    return LowerMinimumHere<L>(run, q, rounded, d2, candidates, lower, idx, kind);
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

// The pass over the whole list (RangeQuery::wholeList). Most chunks of a small world's list
// hold no agent in range and none nearer than the running minimum: one comparison, against
// the larger of the two bounds, passes them by.
template <class L>
RangeResult WholeListPass(const TLaneInput& u, const RangeQuery& q, const std::uint16_t* rounded, std::int32_t* list,
                          std::int32_t* partners, std::int64_t bound)
{
    constexpr unsigned kAll = (1u << L::kWidth) - 1u;
    TRunning run;
    run.below = bound;
    const typename L::D sxy = L::SplatD(RangeUnion::Packed(q.x, q.y)), threshold = L::SplatD(q.threshold);
    const typename L::I self = L::SplatI(q.self), partnerKind = L::SplatI(q.partnerKind);
    typename L::D below = L::SplatD(run.below);
    typename L::D gate = L::SplatD(q.threshold + 1 > run.below ? q.threshold + 1 : run.below);
    TListed listed;
    for (std::size_t k = 0; k < u.size; k += L::kWidth) {
        const typename L::D d2 = L::Distances(u, k, sxy, q);
        if (L::Less(d2, gate) == 0) [[likely]]
            continue;
        const typename L::I idx = L::LoadI(u.idx + k);
        const unsigned in = L::In(d2, threshold, idx, self);
        if (in != 0) TakeListed<L>(listed, idx, in, in & L::Equal(L::LoadI(u.kind + k), partnerKind), list, partners);
        const unsigned others = ~L::Equal(idx, self) & kAll;
        const unsigned lower = others & L::Less(d2, below);
        if (lower != 0) {
            below = LowerMinimumHere<L>(run, q, rounded, d2, others, lower, u.idx + k, u.kind + k);
            gate = L::SplatD(q.threshold + 1 > run.below ? q.threshold + 1 : run.below);
        }
    }
    return run.Result(listed);
}

template <class L>
RangeResult AnyPass(const TLaneInput& u, const RangeQuery& q, const std::uint16_t* rounded, std::int32_t* list,
                    std::int32_t* partners, std::int64_t bound)
{
    return q.wholeList ? WholeListPass<L>(u, q, rounded, list, partners, bound)
                       : LanePass<L>(u, q, rounded, list, partners, bound);
}
