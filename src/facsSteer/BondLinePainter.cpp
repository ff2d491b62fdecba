#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <functional>
#include <optional>
#include <span>
#include <tuple>
#include <utility>

#include "BondLinePainter.h"
#include "agenten/TBaseShape.h"
#include "rtl/Branchless.h"
#include "rtl/Jobs.h"
#include "rtl/Round.h"

namespace facsSteer {

namespace {

// Agents whose lines are gathered before the batch goes to the canvas: keeps a batch in
// the cache while the canvas paints it.
constexpr std::int32_t kAgentsPerRound = 2048;

bool Valid(std::int32_t p, std::int64_t rows)
{
    return p >= 0 && p < rows;
}

// Batches shorter than this are not cut off where the agents' colour changes.
constexpr std::int32_t kShortestRun = kAgentsPerRound / 8;

// Pieces of a round that the workers take on demand: an agent's lines cost very different
// amounts (a red of a uniform crowd draws only its lines to earlier reds, so the later reds
// of a run draw the most), and even halves left one worker waiting for the other.
constexpr std::int32_t kPiecesPerRound = 16;

} // namespace

// A batch ends early where its agents' colour changes after a long run of one colour, so
// that agents made in runs of one kind give batches of one colour, which can look for where
// the picture is already theirs. Gives the batch's end and whether it is of one colour.
std::pair<std::int32_t, bool> TBondLinePainter::RoundEnd(std::int32_t begin, std::int32_t end) const
{
    const rtl::TColor color = Facts_[static_cast<std::size_t>(begin)].Color;
    for (std::int32_t i = begin + 1; i < end; ++i)
        if (Facts_[static_cast<std::size_t>(i)].Color != color)
            return i - begin >= kShortestRun ? std::pair{i, true} : std::pair{end, false};
    return {end, true};
}

// Whether the later agent b draws its pair line back to a: whether a is in b's pair list,
// a line of the same colour. An agent on the grid rebuilt its list in this tick's scan from
// Positions: every red agent strictly within its attachment distance, which is tested
// directly. Other lists are kept from an earlier scan; they are in index order.
bool TBondLinePainter::DrawsPairLineBack(const TScene& scene, std::int32_t b, std::int32_t a,
                                         const std::array<std::int32_t, 2>& pb,
                                         const std::array<std::int32_t, 2>& pa) const
{
    const TAgentFacts& B = Facts_[static_cast<std::size_t>(b)];
    const TAgentFacts& A = Facts_[static_cast<std::size_t>(a)];
    if (B.Color != A.Color) return false;
    if (scene.ListsFromThisTick && B.Scanned) {
        return agenten::PairsWith(B.Kind, A.Kind) &&
               agenten::WithinAttach(static_cast<std::int64_t>(pa[0]) - pb[0], static_cast<std::int64_t>(pa[1]) - pb[1],
                                     B.AttachDist);
    }
    const std::vector<std::int32_t>& pairs = scene.Agents[b].Pairs;
    return std::binary_search(pairs.begin(), pairs.end(), a);
}

// The lines agent `index` draws, with the same pixels as drawing each entry in turn. A pair
// line a-b is drawn by a and again by the later b over the same pixels but for its ends;
// the later line repaints every pixel of the earlier one except a's own, so the earlier one
// is left out and a's pixel drawn once. Every line of an agent starts on the agent's pixel
// in its colour, so that pixel is needed only when the agent draws no other line.
//
// With a look, every line of the batch has the look's colour and a solid pen: a line whose
// box lay wholly in that colour at the look changes nothing and is left out (its first pixel,
// the agent's own, is of that colour too).
void TBondLinePainter::AppendLines(const TScene& scene, std::int32_t index, rtl::TPenStyle linkStyle,
                                   const TSolidLook* look, std::vector<rtl::TLineOp>& ops) const
{
    const agenten::TAgent& a = scene.Agents[index];
    const std::int32_t n = scene.Agents.Count();
    const auto& positions = scene.Positions;
    const auto rows = static_cast<std::int64_t>(positions.size());
    const auto& from = positions[static_cast<std::size_t>(index)];
    const auto settled = [&](const std::array<std::int32_t, 2>& to) {
        return look != nullptr && look->Box(rtl::Lo(from[0], to[0]), rtl::Lo(from[1], to[1]), rtl::Hi(from[0], to[0]),
                                            rtl::Hi(from[1], to[1]));
    };
    bool ownPixel = false, ownPixelWanted = false;
    // A pair list rebuilt from Positions holds only agents within the attachment distance,
    // so each of its lines lies in one quarter of that reach around the agent (by the side
    // of each axis its partner is on, left and above taking the agent's own column and row):
    // where a quarter was settled, no line into it changes a pixel.
    const TAgentFacts& facts = Facts_[static_cast<std::size_t>(index)];
    const bool rebuilt = scene.ListsFromThisTick && facts.Scanned;
    const bool reachKnown = look != nullptr && rebuilt;
    std::array<bool, 4> quarterSettled{};
    if (reachKnown) {
        const std::int64_t r = facts.AttachDist;
        for (std::size_t q = 0; q < quarterSettled.size(); ++q) {
            const std::int64_t x0 = (q & 1) != 0 ? from[0] - r : from[0], y0 = (q & 2) != 0 ? from[1] - r : from[1];
            quarterSettled[q] = look->Box(x0, y0, x0 + r, y0 + r);
        }
    }
    const auto quarter = [&](const std::array<std::int32_t, 2>& to) {
        return static_cast<std::size_t>((to[0] <= from[0] ? 1 : 0) | (to[1] <= from[1] ? 2 : 0));
    };
    const bool pairsSettled = reachKnown && std::all_of(quarterSettled.begin(), quarterSettled.end(), std::identity{});
    // With the agent's own pixel settled, a uniform red crowd's long list of this tick is
    // worth leaving unread: it names every red within reach, which are found by place.
    if (reachKnown && !pairsSettled && RedCells_.Filed && UniformReds_ && facts.Kind == agenten::KindRed &&
        a.Links.empty() && (a.Pairs.empty() || a.Pairs.back() < n) && LongList(a.Pairs.size(), facts.AttachDist) &&
        settled(from)) {
        AppendByPlace(scene, index, quarterSettled, *look, ops);
        return;
    }
    std::span<const std::int32_t> pairs = pairsSettled ? std::span<const std::int32_t>{} : a.Pairs;
    if (!pairsSettled && UniformReds_ && rebuilt && facts.Kind == agenten::KindRed &&
        (pairs.empty() || pairs.back() < n)) {
        // Every later agent of the list (in index order) draws the line back: only whether
        // one does matters.
        const auto later = std::upper_bound(pairs.begin(), pairs.end(), index);
        for (auto it = later; it != pairs.end() && !ownPixelWanted; ++it) {
            if (!Valid(*it, rows) || *it >= n) continue;
            const auto& to = positions[static_cast<std::size_t>(*it)];
            ownPixelWanted = from[0] != to[0] || from[1] != to[1];
        }
        pairs = pairs.first(static_cast<std::size_t>(later - pairs.begin()));
    }
    // A long list is worth finding, in each quarter not settled as a whole, the boxes from the
    // agent that were: a line ending in one lies in it.
    std::array<std::array<TCorner, 2>, 4> corners{};
    if (reachKnown && !pairsSettled && LongList(pairs.size(), facts.AttachDist))
        for (std::size_t q = 0; q < corners.size(); ++q)
            if (!quarterSettled[q]) corners[q] = look->Corners(from[0], from[1], q, facts.AttachDist);
    const auto inCorner = [&](const std::array<std::int32_t, 2>& to) {
        const std::int64_t dx = static_cast<std::int64_t>(to[0]) - from[0],
                           dy = static_cast<std::int64_t>(to[1]) - from[1];
        return TSolidLook::InCorner(corners[quarter(to)], rtl::Hi(dx, -dx), rtl::Hi(dy, -dy));
    };
    for (const std::int32_t p : pairs) {
        if (!Valid(p, rows)) continue;
        const auto& to = positions[static_cast<std::size_t>(p)];
        if (from[0] == to[0] && from[1] == to[1]) continue; // draws nothing
        if (p > index && p < n && DrawsPairLineBack(scene, p, index, to, from)) {
            ownPixelWanted = true;
            continue;
        }
        if ((reachKnown && rtl::Any(quarterSettled[quarter(to)], inCorner(to))) || settled(to)) {
            ownPixel = true;
            continue;
        }
        ops.push_back({from[0], from[1], to[0], to[1], a.Color, rtl::TPenStyle::Solid});
        ownPixel = true;
    }
    for (const std::int32_t p : a.Links) {
        if (!Valid(p, rows)) continue;
        const auto& to = positions[static_cast<std::size_t>(p)];
        if (from[0] == to[0] && from[1] == to[1]) continue;
        ownPixel = true;
        if (linkStyle == rtl::TPenStyle::Solid && settled(to)) continue;
        ops.push_back({from[0], from[1], to[0], to[1], a.Color, linkStyle});
    }
    if (ownPixelWanted && !ownPixel && !settled(from)) {
        // A line one step long covers just its first pixel.
        const std::int32_t x1 = from[0] < INT32_MAX ? from[0] + 1 : from[0] - 1;
        ops.push_back({from[0], from[1], x1, from[1], a.Color, rtl::TPenStyle::Solid});
    }
}

template <class Style>
void TBondLinePainter::AppendRange(const TScene& scene, std::int32_t begin, std::int32_t end, const Style& linkStyle,
                                   const TSolidLook* look, std::vector<rtl::TLineOp>& ops) const
{
    // Each agent's memory and its lists are read once a frame: fetched ahead, they do not
    // stall the gathering (agents two ahead, lists one ahead).
    for (std::int32_t i = begin; i < end; ++i) {
        if (i + 2 < end) agenten::Prefetch(scene.Agents[i + 2]);
        if (i + 1 < end) {
            const agenten::TAgent& next = scene.Agents[i + 1];
            const std::size_t size = next.Pairs.size();
            __builtin_prefetch(next.Pairs.data());
            if (size > 16) __builtin_prefetch(next.Pairs.data() + 16); // a long list's second line
            // and its last entry, which says whether a red's long list is read or found by place
            if (size > 32) __builtin_prefetch(next.Pairs.data() + size - 1);
            __builtin_prefetch(next.Links.data());
        }
        AppendLines(scene, i, linkStyle(i), look, ops);
    }
}

void TBondLinePainter::GatherFacts(const TScene& scene, std::int32_t begin, std::int32_t end)
{
    for (std::int32_t i = begin; i < end; ++i) {
        const agenten::TAgent& a = scene.Agents[i];
        const auto& at = scene.Positions[static_cast<std::size_t>(i)];
        Facts_[static_cast<std::size_t>(i)] = {a.Color, a.AttachDist, static_cast<std::int8_t>(a.Kind),
                                               rtl::OnGrid(at[0], at[1], scene.GridCols, scene.GridRows)};
    }
}

// Where it holds, a pair list of this tick names an agent exactly when that agent's list names
// it back: every red scanned, of one colour and one attachment distance.
bool TBondLinePainter::RedsUniform() const
{
    const TAgentFacts* firstRed = nullptr;
    for (const TAgentFacts& f : Facts_) {
        if (f.Kind != agenten::KindRed) continue;
        if (firstRed == nullptr) firstRed = &f;
        if (!f.Scanned || f.Color != firstRed->Color || f.AttachDist != firstRed->AttachDist) return false;
    }
    return true;
}

void TBondLinePainter::Draw(const TScene& scene, const rtl::TWorkerPolicy& workers, rtl::TCanvas& Canvas)
{
    const agenten::TAgentList& agents = scene.Agents;
    const auto& positions = scene.Positions;
    const std::int32_t n = agents.Count();
    if (n == 0) return;
    const auto rows = static_cast<std::int64_t>(positions.size());
    Canvas.SetPenWidth(1);
    // Link lines take the pen style as it stands: solid once any pair line was drawn.
    const rtl::TPenStyle startStyle = Canvas.PenStyle();
    std::int32_t firstPair = n, last = -1;
    for (std::int32_t i = 0; i < n && firstPair == n; ++i)
        for (const std::int32_t p : agents[i].Pairs)
            if (Valid(p, rows)) {
                firstPair = i;
                break;
            }
    std::array<std::int32_t, 2> lastTo{};
    for (std::int32_t i = n - 1; i >= 0 && last < 0; --i) {
        const agenten::TAgent& a = agents[i];
        for (const auto* list : {&a.Links, &a.Pairs})
            for (auto it = list->rbegin(); it != list->rend() && last < 0; ++it)
                if (Valid(*it, rows)) {
                    last = i;
                    lastTo = positions[static_cast<std::size_t>(*it)];
                }
    }
    if (last < 0) return;

    const int threads = workers.Workers(rtl::TStage::BondLines, n);
    const bool parallel = threads > 1;
    Facts_.resize(static_cast<std::size_t>(n));
    const std::int32_t pieces = parallel ? kPiecesPerRound : 1;
    LineBatches_.resize(static_cast<std::size_t>(pieces));
    Pieces_.resize(static_cast<std::size_t>(pieces));
    const auto linkStyle = [&](std::int32_t i) { return i >= firstPair ? rtl::TPenStyle::Solid : startStyle; };
    if (!parallel) {
        GatherFacts(scene, 0, n);
    } else {
        rtl::ForEach(threads, (n + kAgentsPerRound - 1) / kAgentsPerRound, [&](std::int64_t round) {
            const auto i = static_cast<std::int32_t>(round * kAgentsPerRound);
            GatherFacts(scene, i, std::min(n, i + kAgentsPerRound));
        });
    }
    RedCells_.Filed = false;
    UniformReds_ = RedsUniform();
    // Lines drawn by the batches of one colour since the last batch of another colour or
    // of several.
    std::int64_t drawn = 0;
    std::optional<rtl::TColor> runColor;
    std::int32_t slot = 0;
    for (std::int32_t round = 0, roundEnd = 0; round <= last; round = roundEnd) {
        bool oneColor = true;
        std::tie(roundEnd, oneColor) = RoundEnd(round, std::min(last + 1, round + kAgentsPerRound));
        for (TLineBatch& batch : LineBatches_) batch.Ops.clear();
        // A crowd of one colour soon covers the plate in it: then most of its lines change
        // nothing. Looking costs a pass over the pixels, worth it only after many lines of
        // that colour.
        const rtl::TColor color = Facts_[static_cast<std::size_t>(round)].Color;
        if (!oneColor || runColor != color) drawn = 0;
        runColor = oneColor ? std::optional<rtl::TColor>{color} : std::nullopt;
        const TSolidLook* look = nullptr;
        if (oneColor && drawn >= scene.LookForSolidAfter &&
            (round >= firstPair || startStyle == rtl::TPenStyle::Solid)) {
            look = Canvas.LookForSolid(color);
            if (UniformReds_ && !RedCells_.Filed) FileReds(scene);
        }
        if (!parallel) {
            AppendRange(scene, round, roundEnd, linkStyle, look, LineBatches_.front().Ops);
        } else {
            const std::int64_t span = roundEnd - round;
            rtl::ForPieces(threads, pieces, [&](std::int64_t piece, int) {
                const auto begin = static_cast<std::int32_t>(round + span * piece / pieces);
                const auto end = static_cast<std::int32_t>(round + span * (piece + 1) / pieces);
                AppendRange(scene, begin, end, linkStyle, look, LineBatches_[static_cast<std::size_t>(piece)].Ops);
            });
        }
        std::int64_t lines = 0;
        for (std::size_t piece = 0; piece < LineBatches_.size(); ++piece) {
            Pieces_[piece] = LineBatches_[piece].Ops;
            lines += static_cast<std::int64_t>(LineBatches_[piece].Ops.size());
        }
        // A round's place in the frame names its slot: the same agents' lines each frame.
        Canvas.DrawLineBatches(Pieces_, workers.Workers(rtl::TStage::LineBatch, lines),
                               static_cast<std::size_t>(slot++));
        drawn += lines;
    }
    Canvas.SetPenColor(agents[last].Color);
    Canvas.SetPenStyle(firstPair < n ? rtl::TPenStyle::Solid : startStyle);
    Canvas.MoveTo(lastTo[0], lastTo[1]);
}

} // namespace facsSteer
