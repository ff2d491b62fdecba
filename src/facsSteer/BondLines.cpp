#include <algorithm>
#include <climits>
#include <utility>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "TMovePlate.h"

namespace facsSteer {

namespace {

// Agents whose lines are gathered before the batch goes to the canvas: keeps a batch in
// the cache while the canvas paints it.
constexpr std::int32_t kAgentsPerRound = 512;
constexpr std::int32_t kParallelFrom = 5000;

bool Valid(std::int32_t p, std::int64_t rows) { return p >= 0 && p < rows; }

} // namespace

// The lines agent `index` draws, with the same pixels as drawing each entry in turn. A pair
// line a-b is drawn by a and again by the later b over the same pixels but for its ends;
// the later line repaints every pixel of the earlier one except a's own, so the earlier one
// is left out and a's pixel drawn once. Every line of an agent starts on the agent's pixel
// in its colour, so that pixel is needed only when the agent draws no other line.
void TMovePlate::AppendBondLines(std::int32_t index, rtl::TPenStyle linkStyle, std::vector<rtl::TLineOp>& ops) const
{
    const agenten::TAgent& a = (*Agents)[index];
    const auto rows = static_cast<std::int64_t>(Positions.size());
    const auto& from = Positions[static_cast<std::size_t>(index)];
    bool ownPixel = false, ownPixelWanted = false;
    auto back = PairBack_.begin() + PairBackStart_[static_cast<std::size_t>(index)];
    const auto backEnd = PairBack_.begin() + PairBackStart_[static_cast<std::size_t>(index) + 1];
    for (const std::int32_t p : a.Pairs) {
        if (!Valid(p, rows)) continue;
        const auto& to = Positions[static_cast<std::size_t>(p)];
        if (from[0] == to[0] && from[1] == to[1]) continue; // draws nothing
        // Both lists are in index order.
        while (back != backEnd && *back < p) ++back;
        if (back != backEnd && *back == p) {
            ownPixelWanted = true;
            continue;
        }
        ops.push_back({from[0], from[1], to[0], to[1], a.Color, rtl::TPenStyle::Solid});
        ownPixel = true;
    }
    for (const std::int32_t p : a.Links) {
        if (!Valid(p, rows)) continue;
        const auto& to = Positions[static_cast<std::size_t>(p)];
        if (from[0] == to[0] && from[1] == to[1]) continue;
        ops.push_back({from[0], from[1], to[0], to[1], a.Color, linkStyle});
        ownPixel = true;
    }
    if (ownPixelWanted && !ownPixel) {
        // A line one step long covers just its first pixel.
        const std::int32_t x1 = from[0] < INT32_MAX ? from[0] + 1 : from[0] - 1;
        ops.push_back({from[0], from[1], x1, from[1], a.Color, rtl::TPenStyle::Solid});
    }
}

void TMovePlate::FindPairLinesDrawnBack(int threads)
{
    // A stable transpose of the pair lists: each worker counts, then files, the entries of
    // its own range of later agents, so every list comes out in index order.
    const std::int32_t n = Agents->Count();
    const auto rows = static_cast<std::int64_t>(Positions.size());
    PairBackStart_.assign(static_cast<std::size_t>(n) + 1, 0);
    PairBackFill_.resize(static_cast<std::size_t>(threads));
    PairColor_.resize(static_cast<std::size_t>(n));
    const auto drawnBack = [&](const agenten::TAgent& b, std::int32_t a, std::int32_t bIndex) {
        return a >= 0 && a < bIndex && a < rows && PairColor_[static_cast<std::size_t>(a)] == b.Color;
    };
    const auto range = [n](int t, int count) {
        return std::pair{static_cast<std::int32_t>(static_cast<std::int64_t>(n) * t / count),
                         static_cast<std::int32_t>(static_cast<std::int64_t>(n) * (t + 1) / count)};
    };
    const auto colours = [&](int t, int count) {
        const auto [begin, end] = range(t, count);
        for (std::int32_t i = begin; i < end; ++i) PairColor_[static_cast<std::size_t>(i)] = (*Agents)[i].Color;
        PairBackFill_[static_cast<std::size_t>(t)].assign(static_cast<std::size_t>(n), 0);
    };
    const auto countEntries = [&](int t, int count) {
        const auto [begin, end] = range(t, count);
        std::vector<std::int32_t>& fill = PairBackFill_[static_cast<std::size_t>(t)];
        for (std::int32_t b = begin; b < end; ++b) {
            const agenten::TAgent& B = (*Agents)[b];
            for (const std::int32_t a : B.Pairs)
                if (drawnBack(B, a, b)) ++fill[static_cast<std::size_t>(a)];
        }
    };
    const auto offsets = [&](int count) {
        for (std::size_t a = 0; a < static_cast<std::size_t>(n); ++a) {
            std::int32_t at = PairBackStart_[a];
            for (int w = 0; w < count; ++w) {
                std::int32_t& fill = PairBackFill_[static_cast<std::size_t>(w)][a];
                const std::int32_t c = fill;
                fill = at;
                at += c;
            }
            PairBackStart_[a + 1] = at;
        }
        PairBack_.resize(static_cast<std::size_t>(PairBackStart_.back()));
    };
    const auto file = [&](int t, int count) {
        const auto [begin, end] = range(t, count);
        std::vector<std::int32_t>& fill = PairBackFill_[static_cast<std::size_t>(t)];
        for (std::int32_t b = begin; b < end; ++b) {
            const agenten::TAgent& B = (*Agents)[b];
            for (const std::int32_t a : B.Pairs)
                if (drawnBack(B, a, b)) PairBack_[static_cast<std::size_t>(fill[static_cast<std::size_t>(a)]++)] = b;
        }
    };
    if (threads <= 1) {
        colours(0, 1);
        countEntries(0, 1);
        offsets(1);
        file(0, 1);
        return;
    }
#pragma omp parallel num_threads(threads)
    {
        int t = 0, count = 1;
#ifdef _OPENMP
        t = omp_get_thread_num();
        count = omp_get_num_threads();
#endif
        colours(t, count);
#pragma omp barrier
        countEntries(t, count);
#pragma omp barrier
#pragma omp single
        offsets(count);
        file(t, count);
    }
}

void TMovePlate::DrawBondLineBatches(rtl::TCanvas& Canvas)
{
    const std::int32_t n = Agents->Count();
    if (n == 0) return;
    const auto rows = static_cast<std::int64_t>(Positions.size());
    Canvas.SetPenWidth(1);
    // Link lines take the pen style as it stands: solid once any pair line was drawn.
    const rtl::TPenStyle startStyle = Canvas.PenStyle();
    std::int32_t firstPair = n, last = -1;
    for (std::int32_t i = 0; i < n && firstPair == n; ++i)
        for (const std::int32_t p : (*Agents)[i].Pairs)
            if (Valid(p, rows)) {
                firstPair = i;
                break;
            }
    std::array<std::int32_t, 2> lastTo{};
    for (std::int32_t i = n - 1; i >= 0 && last < 0; --i) {
        const agenten::TAgent& a = (*Agents)[i];
        for (const auto* list : {&a.Links, &a.Pairs})
            for (auto it = list->rbegin(); it != list->rend() && last < 0; ++it)
                if (Valid(*it, rows)) {
                    last = i;
                    lastTo = Positions[static_cast<std::size_t>(*it)];
                }
    }
    if (last < 0) return;

    const bool parallel = n >= kParallelFrom;
    int threads = 1;
#ifdef _OPENMP
    if (parallel) threads = std::max(1, omp_get_max_threads());
#endif
    FindPairLinesDrawnBack(threads);
    LineBatches_.resize(static_cast<std::size_t>(threads));
    if (!parallel) {
        std::vector<rtl::TLineOp>& ops = LineBatches_.front().Ops;
        ops.clear();
        for (std::int32_t i = 0; i <= last; ++i) AppendBondLines(i, i >= firstPair ? rtl::TPenStyle::Solid : startStyle, ops);
        Canvas.DrawLines(ops);
    }
    for (std::int32_t round = 0; parallel && round <= last; round += kAgentsPerRound) {
        const std::int32_t roundEnd = std::min(last + 1, round + kAgentsPerRound);
        for (TLineBatch& batch : LineBatches_) batch.Ops.clear();
#pragma omp parallel num_threads(threads)
        {
            int t = 0, count = 1;
#ifdef _OPENMP
            t = omp_get_thread_num();
            count = omp_get_num_threads();
#endif
            std::vector<rtl::TLineOp>& ops = LineBatches_[static_cast<std::size_t>(t)].Ops;
            const std::int64_t span = roundEnd - round;
            const auto begin = static_cast<std::int32_t>(round + span * t / count);
            const auto end = static_cast<std::int32_t>(round + span * (t + 1) / count);
            for (std::int32_t i = begin; i < end; ++i)
                AppendBondLines(i, i >= firstPair ? rtl::TPenStyle::Solid : startStyle, ops);
        }
        for (const TLineBatch& batch : LineBatches_) Canvas.DrawLines(batch.Ops);
    }
    Canvas.SetPenColor((*Agents)[last].Color);
    Canvas.SetPenStyle(firstPair < n ? rtl::TPenStyle::Solid : startStyle);
    Canvas.MoveTo(lastTo[0], lastTo[1]);
}

} // namespace facsSteer
