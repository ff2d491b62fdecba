#include "FastScan.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "KeptGeometry.h"
#include "RangePass.h"
#include "ScanCensus.h"
#include "rtl/Random.h"
#include "rtl/Round.h"

#include "rtl/Jobs.h"

// The scan in two passes. The geometric pass (in parallel: positions do not change
// during the scans) finds for every scanned agent the agents strictly within its
// attachment distance in index order, its nearest agent (first index among equals) and
// its same-kind record: the last agent of its kind to become the running nearest, that
// is the largest-index same-kind entry among the prefix minima of the distance sequence.
// The agents of one block of cells and one attachment distance share the set of agents
// that can lie in their range, in index order; one pass over it gives each agent's list.
// The rule pass then runs the bonding rules in list order with the one shared generator,
// exactly as the list-order scan does.
namespace agenten {

namespace {

constexpr std::int32_t kCell = 16; // cell edge of the spatial index, in pixels
constexpr std::int32_t kBlock = 3; // cells a side of a block whose agents share their candidates
constexpr std::int32_t kMaxAttach = 1024; // larger attachment distances use the list-order scan
constexpr std::int32_t kFar = 1000; // a distance at or beyond this never becomes the nearest
constexpr std::int32_t kLinearBelow = 96; // nearest-below queries over fewer agents scan them directly

// Agents [0, count) filed in square cells, ascending within a cell. The box holds every
// agent that can be scanned; agents outside it are filed in its border cells, which keeps
// every search complete (clamping never brings a point nearer).
struct CellGrid {
    std::int32_t cell = kCell;
    std::int32_t x0 = 0, y0 = 0, cols = 0, rows = 0;
    std::vector<std::int32_t> cellStart; // cols * rows + 1 offsets into `order`
    std::vector<std::int32_t> order;

    // Filing divides twice an agent: by a multiply where the whole grid lies below the
    // multiply's bound.
    std::optional<rtl::TQuotient> quotient;

    std::int32_t CellOf(std::int64_t v, std::int32_t count) const
    {
        if (!quotient) {
            const std::int64_t c = v >= 0 ? v / cell : -1;
            return static_cast<std::int32_t>(std::clamp<std::int64_t>(c, 0, count - 1));
        }
        // The grid ends below the bound: a v held to it still lies in or beyond the last cell.
        const std::int64_t q = quotient->Of(std::clamp<std::int64_t>(v, 0, rtl::TQuotient::kBelow - 1));
        return static_cast<std::int32_t>(std::min<std::int64_t>(q, count - 1));
    }
    std::int32_t CellX(std::int64_t x) const { return CellOf(x - x0, cols); }
    std::int32_t CellY(std::int64_t y) const { return CellOf(y - y0, rows); }

    // `cellOf` and `fill`: scratch.
    void File(const std::vector<std::int32_t>& px, const std::vector<std::int32_t>& py, std::int32_t count,
              std::int32_t edge, std::int32_t gridCols, std::int32_t gridRows, std::vector<std::int32_t>& cellOf,
              std::vector<std::int32_t>& fill)
    {
        cell = edge;
        x0 = -cell;
        y0 = -cell;
        cols = (gridCols * 10 + 2 * cell) / cell + 1;
        rows = (gridRows * 10 + 2 * cell) / cell + 1;
        quotient.reset();
        if (cell >= 1 && std::int64_t{std::max(cols, rows)} * cell < rtl::TQuotient::kBelow) quotient.emplace(cell);
        const auto cells = static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows);
        cellStart.assign(cells + 1, 0);
        cellOf.resize(static_cast<std::size_t>(count));
        for (std::int32_t i = 0; i < count; ++i) {
            const std::int32_t c =
                CellY(py[static_cast<std::size_t>(i)]) * cols + CellX(px[static_cast<std::size_t>(i)]);
            cellOf[static_cast<std::size_t>(i)] = c;
            ++cellStart[static_cast<std::size_t>(c) + 1];
        }
        for (std::size_t c = 0; c < cells; ++c) cellStart[c + 1] += cellStart[c];
        order.resize(static_cast<std::size_t>(count));
        fill.assign(cellStart.begin(), cellStart.end() - 1);
        for (std::int32_t i = 0; i < count; ++i)
            order[static_cast<std::size_t>(fill[static_cast<std::size_t>(cellOf[static_cast<std::size_t>(i)])]++)] = i;
    }
};

constexpr int kFirstPrefixLevel = 6; // bounds from 2^6 up; below kLinearBelow none is used

// What one worker of the selection found in its run of agents.
struct ReadPart {
    std::int32_t begin = 0, count = 0, maxAttach = 0;
    std::int8_t lowestKind = INT8_MAX;
    std::array<std::int32_t, 256> firstOfKind{};
};

struct Index {
    std::int32_t n = 0;
    std::vector<std::int32_t> px, py;
    // Positions held to a box reaching kMaxAttach + 1 beyond any scanned agent: whether an
    // agent is in range, and its distance when it is, stay the same, and squares stay small.
    std::vector<std::int32_t> nearX, nearY;
    std::vector<std::uint8_t> scanned;
    // By place in `cells.order`: the agents not scanned before it, of any kind, red and
    // blue (empty when all were scanned), so that a range of cells tells at once whether it
    // holds one that an agent could name.
    std::vector<std::array<std::int32_t, 3>> unscannedBefore;
    std::vector<std::uint8_t> heldBlocks;
    std::vector<std::int32_t> busyBlocks;
    std::vector<std::int32_t> cellOf, fill; // scratch of the filing
    std::vector<std::int32_t> prefixCellOf, prefixFill; // ... of the prefix grids
    CellGrid cells; // every agent, in cells of kCell
    // For nearest-below searches: level k holds agents [0, min(n, 2^(k + 1))) for bounds in
    // [2^k, 2^(k + 1)), in cells holding about two of them each, so that a search below a
    // small bound ends within a few rings however few agents lie below it.
    std::vector<CellGrid> prefix;
    TPass pass = TPass::Scalar; // a vector pass when every held position is small enough for it
    std::vector<std::int8_t> kind;
    std::int8_t lowestKind = 0;
    // By kind (as a byte), the first agent of that kind in the list, or n.
    std::array<std::int32_t, 256> firstOfKind{};
    std::vector<ReadPart> readParts; // one a worker of the selection
    std::vector<std::int32_t> attach;
    std::vector<std::uint16_t> rounded; // Round(sqrt(d2)) for d2 up to the largest threshold
    bool allScanned = false;
    bool equalReds = false; // every scanned red of one attachment distance
    // A small world is scanned over one union of every agent, each at the place of its index,
    // and whether all of them were scanned: of any kind, red, blue.
    RangeUnion whole;
    std::array<bool, 3> wholeScanned{};
    // The same agents sorted by x (ties by index), kept from tick to tick, where positions
    // change little; each agent's place in it; and how many agents each kind has.
    TByX byX;
    std::vector<std::int32_t> xOrder, place;
    std::array<std::int32_t, 256> ofKind{};
};

struct Scratch {
    std::vector<std::uint64_t> bits;
    std::vector<std::uint64_t> words; // which words of `bits` hold a set bit
    RangeUnion reach; // the agents that can lie in range of any agent of the group at hand
    std::array<bool, 3> reachScanned{}; // ... were all scanned: of any kind, red, blue
    std::vector<std::int32_t> list;
    std::vector<std::int32_t> partners; // the list's agents of the kind a bond needs
    std::vector<std::int64_t> squares; // a small world's squared distances to the agent at hand
    std::vector<std::uint64_t> listBits; // a bit an agent, clear between uses
    RangeQuery query; // the agent at hand's
    std::vector<std::int32_t> group;
    TCensusShare census; // this worker's share of the census, when one is asked for
};

// What the rule pass needs of the agents' lists, found in the parallel pass so that it need
// not read the lists. A red agent pairs with every red in its list whatever the others did,
// so of its pairing only the random draws and the bond states it sets on others are left.
struct BondHints {
    // Entries before an agent's first bond candidate: a red agent's jitters before its first
    // pair; for the others, those before the first attach when the first candidate has room.
    std::vector<std::int32_t> before;
    // By worker: set when a red agent's pass paired with the agent (bit 0), and that
    // agent comes later in the list (bit 1).
    std::vector<std::vector<std::uint8_t>> marks;
    // The same-kind agent an agent is repelled from (or -1), and whose velocity an attach copies.
    std::vector<std::int32_t> repelFrom, alignTo;
    // Set when every agent a scanned agent could name was scanned too.
    std::vector<std::uint8_t> namesScanned;
    // The entries of a scanned agent's Pairs below it in the list.
    std::vector<std::int32_t> pairsBelow;
    // How far in x a small world's window went out for the agent, the next tick's first try.
    std::vector<std::int32_t> reach;
};

// The agents on the grid listed in `scanned`, the index's first part (positions, kinds and
// distances) and the bond counts and states the rules start from (which the geometric pass
// leaves as they are), all copied in one pass over the agents' records. Returns the largest
// attachment distance of a scanned agent.
std::int32_t ReadAgents(Index& ix, const TAgentList& list, std::int32_t gridCols, std::int32_t gridRows,
                        std::vector<std::int32_t>& scanned, std::vector<std::int64_t>& room,
                        std::vector<std::int32_t>& bondState, int workers)
{
    const std::int32_t n = list.Count();
    room.resize(static_cast<std::size_t>(n));
    bondState.resize(static_cast<std::size_t>(n));
    scanned.resize(static_cast<std::size_t>(n));
    ix.n = n;
    ix.px.resize(static_cast<std::size_t>(n));
    ix.py.resize(static_cast<std::size_t>(n));
    ix.nearX.resize(static_cast<std::size_t>(n));
    ix.nearY.resize(static_cast<std::size_t>(n));
    ix.scanned.assign(static_cast<std::size_t>(n), 0);
    ix.kind.resize(static_cast<std::size_t>(n));
    ix.attach.resize(static_cast<std::size_t>(n));
    // Each worker reads a run of the records (waiting on memory for each of them, which two
    // do side by side) and lists its scanned agents where its run starts; the runs' lists are
    // then joined in order.
    workers = std::max(1, workers);
    const rtl::TGridBox grid(gridCols, gridRows);
    std::vector<ReadPart>& parts = ix.readParts;
    parts.resize(static_cast<std::size_t>(workers));
    rtl::ForEach(workers, workers, [&](std::int64_t t) {
        ReadPart& part = parts[static_cast<std::size_t>(t)];
        const auto begin = static_cast<std::int32_t>(static_cast<std::int64_t>(n) * t / workers);
        const auto end = static_cast<std::int32_t>(static_cast<std::int64_t>(n) * (t + 1) / workers);
        part = ReadPart{};
        part.begin = begin;
        part.firstOfKind.fill(n);
        for (std::int32_t i = begin; i < end; ++i) {
            const TAgent& a = list[i];
            const auto k = static_cast<std::size_t>(i);
            ix.px[k] = a.X;
            ix.py[k] = a.Y;
            const auto kind = static_cast<std::int8_t>(a.Kind);
            ix.kind[k] = kind;
            part.lowestKind = std::min(part.lowestKind, kind);
            std::int32_t& first = part.firstOfKind[static_cast<std::uint8_t>(kind)];
            first = std::min(first, i);
            ix.attach[k] = a.AttachDist;
            room[k] = static_cast<std::int64_t>(a.MaxBonds) - a.BondCount;
            bondState[k] = a.BondState;
            if (!grid.Holds(a.X, a.Y)) continue;
            scanned[static_cast<std::size_t>(begin + part.count++)] = i;
            part.maxAttach = std::max(part.maxAttach, a.AttachDist);
        }
    });
    std::int32_t maxAttach = 0;
    std::size_t count = 0;
    ix.lowestKind = INT8_MAX;
    ix.firstOfKind.fill(n);
    for (const ReadPart& part : parts) {
        const auto from = static_cast<std::size_t>(part.begin), size = static_cast<std::size_t>(part.count);
        if (count != from) std::memmove(scanned.data() + count, scanned.data() + from, sizeof(std::int32_t) * size);
        count += size;
        maxAttach = std::max(maxAttach, part.maxAttach);
        ix.lowestKind = std::min(ix.lowestKind, part.lowestKind);
        for (std::size_t k = 0; k < ix.firstOfKind.size(); ++k)
            ix.firstOfKind[k] = std::min(ix.firstOfKind[k], part.firstOfKind[k]);
    }
    scanned.resize(count);
    return maxAttach;
}

// Then the scanned agents marked and the positions held within `reach` of them, which keeps
// every agent nearer than that where it is.
void HoldNear(Index& ix, const std::vector<std::int32_t>& scanned, std::int64_t reach, TPass pass)
{
    const std::int32_t n = ix.n;
    std::int32_t xMin = INT32_MAX, xMax = INT32_MIN, yMin = INT32_MAX, yMax = INT32_MIN;
    for (const std::int32_t i : scanned) {
        const auto k = static_cast<std::size_t>(i);
        ix.scanned[k] = 1;
        xMin = std::min(xMin, ix.px[k]);
        xMax = std::max(xMax, ix.px[k]);
        yMin = std::min(yMin, ix.py[k]);
        yMax = std::max(yMax, ix.py[k]);
    }
    if (scanned.empty()) xMin = xMax = yMin = yMax = 0;
    const std::int64_t bound = RangeUnion::kVectorBound;
    const bool small =
        xMin - reach >= -bound && yMin - reach >= -bound && xMax + reach <= bound && yMax + reach <= bound;
    ix.pass = small ? pass : TPass::Scalar;
    for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k) {
        ix.nearX[k] = static_cast<std::int32_t>(std::clamp<std::int64_t>(ix.px[k], xMin - reach, xMax + reach));
        ix.nearY[k] = static_cast<std::int32_t>(std::clamp<std::int64_t>(ix.py[k], yMin - reach, yMax + reach));
    }
}

// ... for the blocks' unions, and every agent filed in cells.
void FileScanned(Index& ix, const std::vector<std::int32_t>& scanned, std::int32_t gridCols, std::int32_t gridRows,
                 std::int32_t maxAttach, TPass pass)
{
    const std::int32_t n = ix.n;
    HoldNear(ix, scanned, static_cast<std::int64_t>(maxAttach) + 1, pass);
    ix.cells.File(ix.px, ix.py, n, kCell, gridCols, gridRows, ix.cellOf, ix.fill);
    ix.unscannedBefore.clear();
    if (static_cast<std::int32_t>(scanned.size()) < n) {
        ix.unscannedBefore.resize(static_cast<std::size_t>(n) + 1);
        ix.unscannedBefore[0] = {};
        for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k) {
            const auto i = static_cast<std::size_t>(ix.cells.order[k]);
            const std::int32_t passed = ix.scanned[i] == 0;
            const std::int8_t kind = ix.kind[i];
            const std::array<std::int32_t, 3>& before = ix.unscannedBefore[k];
            ix.unscannedBefore[k + 1] = {before[0] + passed, before[1] + (passed & (kind == KindRed)),
                                         before[2] + (passed & (kind == KindBlue))};
        }
    }
}

// The table of rounded roots up to the largest attachment distance's threshold, which grows
// with it and is kept.
void FillRounded(Index& ix, std::int32_t maxAttach)
{
    const std::int64_t maxT = SquaredBelow(maxAttach);
    if (static_cast<std::int64_t>(ix.rounded.size()) <= maxT) {
        ix.rounded.resize(static_cast<std::size_t>(maxT) + 1);
        for (std::int64_t d2 = 0; d2 <= maxT; ++d2)
            ix.rounded[static_cast<std::size_t>(d2)] =
                static_cast<std::uint16_t>(rtl::Round(std::sqrt(static_cast<double>(d2))));
    }
}

// And the prefix grids and the table of rounded roots, which need only the positions: filed
// beside the cells, in scratch of their own.
void FilePrefixes(Index& ix, std::int32_t gridCols, std::int32_t gridRows, std::int32_t maxAttach)
{
    const std::int32_t n = ix.n;
    const int levels = n > 0 ? static_cast<int>(std::bit_width(static_cast<std::uint32_t>(n))) - kFirstPrefixLevel : 0;
    ix.prefix.resize(static_cast<std::size_t>(std::max(0, levels)));
    const double area = static_cast<double>(gridCols) * 10.0 * static_cast<double>(gridRows) * 10.0;
    for (int level = 0; level < levels; ++level) {
        const auto count =
            static_cast<std::int32_t>(std::min<std::int64_t>(n, std::int64_t{2} << (level + kFirstPrefixLevel)));
        const auto edge = static_cast<std::int32_t>(std::clamp(std::sqrt(2.0 * area / count), double{kCell}, 512.0));
        ix.prefix[static_cast<std::size_t>(level)].File(ix.px, ix.py, count, edge, gridCols, gridRows, ix.prefixCellOf,
                                                        ix.prefixFill);
    }
    FillRounded(ix, maxAttach);
}

// A small world's one union: every agent, held near the scanned ones far enough that the
// nearest agent keeps its distance.
// Rounded distance between agents a and b, exact for any coordinates. Sides below 2^26 take
// Distance's own steps for a square below 2^53, without its checks for larger ones.
std::int32_t RoundedDistance(const Index& ix, std::int32_t a, std::int32_t b)
{
    const std::int64_t dx =
        static_cast<std::int64_t>(ix.px[static_cast<std::size_t>(a)]) - ix.px[static_cast<std::size_t>(b)];
    const std::int64_t dy =
        static_cast<std::int64_t>(ix.py[static_cast<std::size_t>(a)]) - ix.py[static_cast<std::size_t>(b)];
    constexpr std::int64_t kSmall = std::int64_t{1} << 26;
    if (dx > -kSmall && dx < kSmall && dy > -kSmall && dy < kSmall)
        return static_cast<std::int32_t>(rtl::Round(std::sqrt(static_cast<double>(dx * dx + dy * dy))));
    return Distance(ix.px[static_cast<std::size_t>(a)], ix.py[static_cast<std::size_t>(a)],
                    ix.px[static_cast<std::size_t>(b)], ix.py[static_cast<std::size_t>(b)]);
}

// The agents in x order, from last tick's order: sorting by insertion moves each agent only
// past those it overtook.
void SortByX(Index& ix)
{
    const auto n = static_cast<std::size_t>(ix.n);
    std::vector<std::int32_t>& order = ix.xOrder;
    if (order.size() != n) {
        order.resize(n);
        for (std::size_t k = 0; k < n; ++k) order[k] = static_cast<std::int32_t>(k);
    }
    const auto before = [&ix](std::int32_t a, std::int32_t b) {
        const std::int32_t xa = ix.nearX[static_cast<std::size_t>(a)], xb = ix.nearX[static_cast<std::size_t>(b)];
        return xa < xb || (xa == xb && a < b);
    };
    for (std::size_t k = 1; k < n; ++k) {
        const std::int32_t v = order[k];
        std::size_t at = k;
        for (; at > 0 && before(v, order[at - 1]); --at) order[at] = order[at - 1];
        order[at] = v;
    }
    // Room past the last agent for a whole chunk of the widest pass from any place.
    RangeUnion& byX = ix.byX.agents;
    byX.Resize(n + 16);
    ix.byX.count = ix.n;
    ix.place.resize(n);
    ix.ofKind.fill(0);
    for (std::size_t k = 0; k < n; ++k) {
        const auto i = static_cast<std::size_t>(order[k]);
        byX.Set(k, order[k], ix.nearX[i], ix.nearY[i], ix.kind[i]);
        ix.place[i] = static_cast<std::int32_t>(k);
        ++ix.ofKind[static_cast<std::uint8_t>(ix.kind[i])];
    }
    // Buckets of 8 pixels, or wider where the agents lie far apart: a few thousand at most.
    const std::int64_t x0 = n > 0 ? byX.x[0] : 0, x1 = n > 0 ? byX.x[n - 1] : 0;
    ix.byX.x0 = x0;
    int& shift = ix.byX.shift;
    shift = 3;
    while (((x1 - x0) >> shift) >= 4096) ++shift;
    const auto buckets = static_cast<std::size_t>(((x1 - x0) >> shift) + 1);
    ix.byX.bucketStart.resize(buckets);
    std::size_t k = 0;
    for (std::size_t b = 0; b < buckets; ++b) {
        while (k < n && ((byX.x[k] - x0) >> shift) < static_cast<std::int64_t>(b)) ++k;
        ix.byX.bucketStart[b] = static_cast<std::int32_t>(k);
    }
}

void FileWhole(Index& ix, const std::vector<std::int32_t>& scanned, std::int32_t maxAttach, TPass pass)
{
    HoldNear(ix, scanned, static_cast<std::int64_t>(std::max(maxAttach, kFar)) + 1, pass);
    RangeUnion& u = ix.whole;
    const auto n = static_cast<std::size_t>(ix.n);
    u.Resize(n);
    ix.wholeScanned = {true, true, true};
    for (std::size_t k = 0; k < n; ++k) {
        u.Set(k, static_cast<std::int32_t>(k), ix.nearX[k], ix.nearY[k], ix.kind[k]);
        if (ix.scanned[k] != 0) continue;
        ix.wholeScanned[0] = false;
        ix.wholeScanned[1] = ix.wholeScanned[1] && ix.kind[k] != KindRed;
        ix.wholeScanned[2] = ix.wholeScanned[2] && ix.kind[k] != KindBlue;
    }
    FillRounded(ix, maxAttach);
}

// What the census, and whoever reads the lists after the scan, may take for granted of this
// scan's agents.
void MarkCensusCases(Index& ix, std::size_t scanned)
{
    ix.allScanned = static_cast<std::int32_t>(scanned) == ix.n;
    ix.equalReds = true;
    for (std::int32_t i = 0, redReach = -1; i < ix.n && ix.equalReds; ++i)
        if (ix.scanned[static_cast<std::size_t>(i)] != 0 && ix.kind[static_cast<std::size_t>(i)] == KindRed) {
            if (redReach < 0) redReach = ix.attach[static_cast<std::size_t>(i)];
            ix.equalReds = ix.attach[static_cast<std::size_t>(i)] == redReach;
        }
}

TCensusView CensusView(const Index& ix)
{
    return {ix.px.data(), ix.py.data(), ix.attach.data(), ix.scanned.data(), ix.allScanned, ix.equalReds};
}

struct Nearest {
    std::int32_t dist = kFar;
    std::int32_t idx = -1;
    // Squared distances above this round to more than `dist`: such agents cannot win.
    std::int64_t limit2 = static_cast<std::int64_t>(kFar) * kFar + kFar;

    void Offer(const Index& ix, std::int32_t s, std::int32_t i)
    {
        const std::int64_t dx =
            static_cast<std::int64_t>(ix.px[static_cast<std::size_t>(i)]) - ix.px[static_cast<std::size_t>(s)];
        const std::int64_t dy =
            static_cast<std::int64_t>(ix.py[static_cast<std::size_t>(i)]) - ix.py[static_cast<std::size_t>(s)];
        if (dx > kFar || dx < -kFar || dy > kFar || dy < -kFar) return;
        const std::int64_t d2 = dx * dx + dy * dy;
        if (d2 > limit2) return;
        // The rounded root as Distance takes it (a square this small is exact in a double),
        // from the table where it reaches.
        const std::int32_t d = d2 < static_cast<std::int64_t>(ix.rounded.size())
                                   ? ix.rounded[static_cast<std::size_t>(d2)]
                                   : static_cast<std::int32_t>(rtl::Round(std::sqrt(static_cast<double>(d2))));
        if (d < dist || (d == dist && idx >= 0 && i < idx)) {
            dist = d;
            idx = i;
            limit2 = static_cast<std::int64_t>(d) * d + d;
        }
    }
};

// The nearest agent to s among indices below `bound` (first index among equals), if
// nearer than kFar: the last agent to become the running nearest in that prefix.
Nearest NearestBelow(const Index& ix, std::int32_t s, std::int32_t bound)
{
    Nearest best;
    if (bound <= kLinearBelow) {
        for (std::int32_t i = 0; i < bound; ++i)
            if (i != s) best.Offer(ix, s, i);
        return best;
    }
    const CellGrid& g =
        ix.prefix[static_cast<std::size_t>(std::bit_width(static_cast<std::uint32_t>(bound)) - 1 - kFirstPrefixLevel)];
    const std::int32_t cx = g.CellX(ix.px[static_cast<std::size_t>(s)]);
    const std::int32_t cy = g.CellY(ix.py[static_cast<std::size_t>(s)]);
    const std::int32_t maxRing = std::max({cx, cy, g.cols - 1 - cx, g.rows - 1 - cy});
    auto visit = [&](std::int32_t x, std::int32_t y) {
        if (x < 0 || y < 0 || x >= g.cols || y >= g.rows) return;
        const std::size_t c =
            static_cast<std::size_t>(y) * static_cast<std::size_t>(g.cols) + static_cast<std::size_t>(x);
        for (std::int32_t k = g.cellStart[c]; k < g.cellStart[c + 1]; ++k) {
            const std::int32_t i = g.order[static_cast<std::size_t>(k)];
            if (i >= bound) break;
            if (i != s) best.Offer(ix, s, i);
        }
    };
    for (std::int32_t ring = 0; ring <= maxRing; ++ring) {
        // Every agent filed in ring r lies at least (r - 1) * cell + 1 pixels away.
        const std::int64_t lower = ring == 0 ? 0 : static_cast<std::int64_t>(ring - 1) * g.cell + 1;
        if (lower > best.dist || lower >= kFar) break;
        if (ring == 0) {
            visit(cx, cy);
            continue;
        }
        for (std::int32_t x = cx - ring; x <= cx + ring; ++x) {
            visit(x, cy - ring);
            visit(x, cy + ring);
        }
        for (std::int32_t y = cy - ring + 1; y <= cy + ring - 1; ++y) {
            visit(cx - ring, y);
            visit(cx + ring, y);
        }
    }
    if (best.dist >= kFar) best.idx = -1;
    return best;
}

// Every agent that can lie within attachment distance A of an agent in the box
// [gx0, gx1] x [gy0, gy1], in index order: the cells the box's A-neighbourhood reaches,
// each row clipped to it.
void BuildUnion(const Index& ix, Scratch& sc, std::int32_t A, std::int64_t gx0, std::int64_t gx1, std::int64_t gy0,
                std::int64_t gy1)
{
    const std::int64_t T = SquaredBelow(A);
    std::uint64_t* const bits = sc.bits.data();
    std::uint64_t* const words = sc.words.data();
    std::int32_t wLo = INT32_MAX, wHi = -1;
    std::size_t size = 0;
    const std::int32_t cy0 = ix.cells.CellY(gy0 - A), cy1 = ix.cells.CellY(gy1 + A);
    for (std::int32_t cy = cy0; cy <= cy1; ++cy) {
        const std::int64_t top = static_cast<std::int64_t>(ix.cells.y0) + static_cast<std::int64_t>(cy) * kCell;
        const std::int64_t dyMin = std::max<std::int64_t>({0, top - gy1, gy0 - (top + kCell - 1)});
        // Border rows hold the agents outside the box, wherever they are: take the full width.
        std::int64_t half = A;
        if (cy != 0 && cy != ix.cells.rows - 1) {
            if (dyMin * dyMin > T) continue;
            half = static_cast<std::int64_t>(std::sqrt(static_cast<double>(T - dyMin * dyMin))) + 1;
        }
        const std::size_t rowBase = static_cast<std::size_t>(cy) * static_cast<std::size_t>(ix.cells.cols);
        const std::int32_t kEnd =
            ix.cells.cellStart[rowBase + static_cast<std::size_t>(ix.cells.CellX(gx1 + half)) + 1];
        const std::int32_t kBegin = ix.cells.cellStart[rowBase + static_cast<std::size_t>(ix.cells.CellX(gx0 - half))];
        size += static_cast<std::size_t>(kEnd - kBegin); // each agent is filed in one cell
        if (!ix.unscannedBefore.empty())
            for (std::size_t of = 0; of < 3; ++of)
                sc.reachScanned[of] &= ix.unscannedBefore[static_cast<std::size_t>(kEnd)][of] ==
                                       ix.unscannedBefore[static_cast<std::size_t>(kBegin)][of];
        for (std::int32_t k = kBegin; k < kEnd; ++k) {
            const std::int32_t i = ix.cells.order[static_cast<std::size_t>(k)];
            const std::int32_t w = i >> 6;
            bits[w] |= std::uint64_t{1} << (i & 63);
            words[w >> 6] |= std::uint64_t{1} << (w & 63);
            wLo = std::min(wLo, w);
            wHi = std::max(wHi, w);
        }
    }
    RangeUnion& u = sc.reach;
    // Room for the sixteen-lane extraction's last store past the entries.
    u.Resize(size + 16);
    std::int32_t* const idx = u.idx.data();
    if (wHi >= 0) SetBitPlaces(bits, words, wLo >> 6, wHi >> 6, idx, ix.pass);
    u.Resize(size);
    for (std::size_t k = 0; k < size; ++k) {
        const auto i = static_cast<std::size_t>(idx[k]);
        u.Set(k, idx[k], ix.nearX[i], ix.nearY[i], ix.kind[i]);
    }
}

// Earlier minima lie before the first in-range agent (or, with an empty list, anywhere):
// walks them back from the nearest of that prefix until one of the agent's kind turns up, the
// same-kind record; with an empty list the first of them is also the nearest agent.
void WalkBackToRecord(const Index& ix, std::int32_t s, std::int8_t kind, std::size_t count, const std::int32_t* list,
                      Nearest& nearest, std::int32_t& recIdx, std::int32_t& recDist)
{
    std::int32_t bound = count == 0 ? ix.n : list[0];
    // Below the first agent of its kind the walk can find no record: agents made kind by
    // kind would otherwise walk every earlier minimum down to the list's start. (The first
    // search of an agent with an empty list, which also gives its nearest, runs below n,
    // above the agent itself.)
    const std::int32_t firstSame = ix.firstOfKind[static_cast<std::uint8_t>(kind)];
    for (;;) {
        if (bound <= firstSame) break;
        const Nearest m = NearestBelow(ix, s, bound);
        if (m.idx < 0) break;
        if (count == 0 && bound == ix.n) nearest = m;
        if (ix.kind[static_cast<std::size_t>(m.idx)] == kind) {
            recIdx = m.idx;
            recDist = m.dist;
            break;
        }
        bound = m.idx;
    }
}

// The agents an agent's pass goes over: the union built for its group (same attachment
// distance, same block) or a small world's whole list; and whether all of them were scanned
// (of any kind, red, blue).
struct TReach {
    const RangeUnion& agents;
    const std::array<bool, 3>& scanned;
    bool wholeList;
};

// What a small world's window pass needs besides: the list sorted by x and its buckets, the
// agent's place there, how far its window went out last tick (at least its attachment
// distance), the others of its kind.
void AddWindow(const Index& ix, Scratch& sc, const BondHints& hints, std::int32_t s, std::int32_t A, RangeQuery& q)
{
    q.byX = &ix.byX;
    q.place = ix.place[static_cast<std::size_t>(s)];
    q.othersOfKind = ix.ofKind[static_cast<std::uint8_t>(q.kind)] - 1;
    q.width = std::max<std::int64_t>({std::int64_t{A} - 1, hints.reach[static_cast<std::size_t>(s)], 1});
    q.listBits = sc.listBits.data();
    // The agents before the first other agent of its kind, or at least those before it.
    q.otherKindsBelow = q.firstSame != s ? q.firstSame : s;
}

// One agent's pass over the agents within its reach, its list and partners in the scratch.
RangeResult PassOver(const Index& ix, Scratch& sc, const TReach& reach, const BondHints& hints, std::int32_t s)
{
    const std::int64_t sx = ix.px[static_cast<std::size_t>(s)], sy = ix.py[static_cast<std::size_t>(s)];
    const std::int32_t A = ix.attach[static_cast<std::size_t>(s)];
    const std::int64_t T = SquaredBelow(A);
    const std::int8_t kind = ix.kind[static_cast<std::size_t>(s)];

    // One pass over the union in index order gives the list, its running minima and the
    // agents of the kind a bond needs. A red agent pairs with every red in its list
    // whatever the others did; the others can attach only to agents of the kind below,
    // which are listed here for the rule pass to check their capacity.
    const bool pairing = PairsWith(kind, kind);
    // Every field the pass reads is written here, into the worker's own query, which is not
    // filled anew with zeros for every agent.
    RangeQuery& q = sc.query;
    q.self = s;
    q.x = static_cast<std::int32_t>(sx);
    q.y = static_cast<std::int32_t>(sy);
    q.threshold = T;
    q.kind = kind;
    q.partnerKind = pairing ? 0 : kind - 1;
    q.farDist = kFar;
    q.wholeList = reach.wholeList;
    q.roundedEnd = static_cast<std::int64_t>(ix.rounded.size());
    q.squares = sc.squares.data();
    q.firstSame = ix.firstOfKind[static_cast<std::uint8_t>(kind)];
    if (reach.wholeList) AddWindow(ix, sc, hints, s, A, q);
    return RangePass(reach.agents, q, ix.rounded.data(), sc.list.data(), sc.partners.data(), ix.pass);
}

// One agent's geometry, from the agents within its reach, or as it was kept from the last
// tick where nothing near it moved.
void ScanGeometry(const Index& ix, Scratch& sc, const TReach& reach, BondHints& hints, std::vector<std::uint8_t>& marks,
                  TAgent& S, std::int32_t s, TKeptGeometry* kept)
{
    const std::int8_t kind = ix.kind[static_cast<std::size_t>(s)];
    const bool pairing = PairsWith(kind, kind);
    RangeResult pass;
    const std::int32_t* list = sc.list.data();
    const std::int32_t* partners = sc.partners.data();
    if (kept != nullptr && !kept->PassAgain(s)) {
        pass = kept->Found(s);
        list = kept->List(s);
        partners = kept->Partners(s);
    } else {
        pass = PassOver(ix, sc, reach, hints, s);
        if (kept != nullptr)
            kept->Keep(s, pass, list, partners, SquaredBelow(ix.attach[static_cast<std::size_t>(s)]),
                       SquaredBelow(kFar) + 1, ix.ofKind[static_cast<std::uint8_t>(kind)] > 1);
    }
    if (reach.wholeList) hints.reach[static_cast<std::size_t>(s)] = pass.reach;
    const std::size_t count = pass.count, found = pass.found;
    Nearest nearest;
    if (pass.nearestIdx >= 0) {
        nearest.idx = pass.nearestIdx;
        nearest.dist = pass.nearestDist;
    }
    std::int32_t recIdx = pass.recordIdx, recDist = pass.recordDist;
    const std::size_t before = pass.before;
    // A list that outgrows its storage gets an eighth to spare instead of the vector's
    // doubling, and a first list none: in the largest worlds the lists are nearly all the
    // memory.
    if (S.Neighbors.capacity() < 2 + count)
        S.Neighbors.reserve(2 + count + (S.Neighbors.capacity() > 2 ? count / 8 : 0));
    S.Neighbors.resize(2 + count);
    std::copy(list, list + count, S.Neighbors.begin() + 2);
    S.Links.clear();
    S.Pairs.clear();
    (pairing ? S.Pairs : S.Links).assign(partners, partners + found);
    hints.before[static_cast<std::size_t>(s)] = static_cast<std::int32_t>(before);
    std::int32_t below = 0;
    if (pairing) {
        // The partners ascend.
        below = static_cast<std::int32_t>(std::lower_bound(partners, partners + found, s) - partners);
        // A mark decides the state of a red whose own pass does not bond it. Scanned reds of
        // one reach name each other, so a scanned red named here has a partner and bonds in
        // its own pass: only reds the scan passed by need marks.
        if (!ix.equalReds || !reach.scanned[1]) {
            std::uint8_t* const mark = marks.data();
            for (std::size_t k = 0; k < found; ++k) {
                const std::int32_t i = partners[k];
                mark[i] |= static_cast<std::uint8_t>(i < s ? 3 : 1);
            }
        }
    }
    hints.pairsBelow[static_cast<std::size_t>(s)] = below;
    if (pairing && sc.census.Taken) CountPairs(CensusView(ix), sc.census, s, partners, found);
    // Over the whole list the pass has seen every earlier minimum.
    if (recIdx < 0 && !reach.wholeList) WalkBackToRecord(ix, s, kind, count, list, nearest, recIdx, recDist);

    S.NearestDist = 1000.0;
    if (nearest.idx >= 0) {
        S.NearestDist = nearest.dist;
        S.Neighbors[0] = nearest.idx;
    }
    if (recIdx >= 0) {
        S.NearestSameDist = recDist;
        S.Neighbors[1] = recIdx;
    }
    const std::int32_t last = s == ix.n - 1 ? ix.n - 2 : ix.n - 1;
    if (last >= 0 && kept != nullptr && !kept->MeasureLastAgain(s)) {
        S.LastDist = kept->LastDist(s);
    } else if (last >= 0) {
        const std::int32_t d = RoundedDistance(ix, s, last);
        S.LastDist = d;
        if (kept != nullptr) kept->KeepLastDist(s, d);
    }

    if (count == 0) return; // no bonding pass
    const std::vector<std::int32_t>& nb = S.Neighbors;
    const auto valid = [&ix](std::int32_t i) { return i >= 0 && i < ix.n; };
    const std::int32_t r = nb[1];
    const bool repel = valid(r) && ix.kind[static_cast<std::size_t>(r)] == kind &&
                       static_cast<double>(static_cast<std::int64_t>(S.AttachDist) - S.RepelDist) > S.NearestSameDist;
    hints.repelFrom[static_cast<std::size_t>(s)] = repel ? r : -1;
    if (pairing || found == 0) return;
    // The lowest kind, the earliest position; a stale same-kind entry is not a candidate.
    std::size_t b = 0;
    for (std::size_t k = 1; k < nb.size() && ix.kind[static_cast<std::size_t>(nb[b])] > ix.lowestKind; ++k)
        if (valid(nb[k]) && ix.kind[static_cast<std::size_t>(nb[k])] < ix.kind[static_cast<std::size_t>(nb[b])]) b = k;
    hints.alignTo[static_cast<std::size_t>(s)] = nb[b];
}

// Working copies of the fields the rules read and write on other agents.
struct RuleState {
    std::vector<std::int64_t> room; // MaxBonds - BondCount: one read per capacity check
    std::vector<std::int32_t> bondState;
    std::vector<std::uint8_t> ranPass;
};

void FastBond(TAgentList& list, const Index& ix, RuleState& rs, const BondHints& hints, TAgent& S, std::int32_t s,
              rtl::TRandom& rand)
{
    std::int32_t& bondState = rs.bondState[static_cast<std::size_t>(s)];
    bondState = 0;
    const std::vector<std::int32_t>& nb = S.Neighbors;
    if (nb.size() < 3) return;
    const std::int32_t r = hints.repelFrom[static_cast<std::size_t>(s)];
    const bool repel = r >= 0;

    // Every entry before the first bond jitters; after it no entry does. A bond sets the
    // velocity (paired: zero; attached: that of the lowest kind in the list), so the
    // jitters before it leave only their draws.
    const std::uint64_t iterations = nb.size() - 2;
    std::uint64_t before = iterations;
    bool bonded = false;
    if (S.Kind == KindRed) {
        bonded = !S.Pairs.empty();
        if (bonded) {
            before = static_cast<std::uint64_t>(hints.before[static_cast<std::size_t>(s)]);
            bondState = 2;
            S.VX = 0.0;
            S.VY = 0.0;
        }
    } else {
        // The candidates of the kind below, in list order: those with capacity left attach.
        std::size_t kept = 0;
        const std::int32_t firstCandidate = S.Links.empty() ? -1 : S.Links.front();
        for (const std::int32_t n : S.Links) {
            const auto pn = static_cast<std::size_t>(n);
            if (rs.room[pn] > 0) {
                --rs.room[pn];
                S.Links[kept++] = n;
            }
        }
        S.Links.resize(kept);
        bonded = kept > 0;
        if (bonded) {
            // Where the first attach stands in the list: known when it is the first candidate,
            // else after it.
            const std::int32_t known = hints.before[static_cast<std::size_t>(s)];
            before =
                S.Links.front() == firstCandidate
                    ? static_cast<std::uint64_t>(known)
                    : static_cast<std::uint64_t>(
                          std::lower_bound(nb.begin() + 2 + known + 1, nb.end(), S.Links.front()) - (nb.begin() + 2));
            bondState = 1;
            const TAgent& B = list[hints.alignTo[static_cast<std::size_t>(s)]];
            S.VX = B.VX;
            S.VY = B.VY;
        }
    }

    if (repel) {
        // Every iteration ends by overwriting both velocities with a repel's fresh draws, so
        // only the last repel's draws stand; the ones before are skipped, not made.
        rand.Skip(kJitterDraws * before + kRepelDraws * (iterations - 1));
        S.VX = (rand.Random(3) - 1) +
               static_cast<double>(static_cast<std::int64_t>(S.X) - ix.px[static_cast<std::size_t>(r)]) / 20.0;
        S.VY = (rand.Random(3) - 1) +
               static_cast<double>(static_cast<std::int64_t>(S.Y) - ix.py[static_cast<std::size_t>(r)]) / 20.0;
    } else if (bonded) {
        rand.Skip(kJitterDraws * before);
    } else {
        // A velocity at either bound stays there under every further jitter, which grows it by
        // a tenth after adding at most 1 in size: once both are there, the jitters left only
        // draw, and are skipped.
        static_assert((kVelocityBound - 1.0) * 1.1 > kVelocityBound);
        const auto atBound = [](double v) { return v == kVelocityBound || v == -kVelocityBound; };
        std::uint64_t j = 0;
        for (; j < iterations && !(atBound(S.VX) && atBound(S.VY)); ++j) S.Jitter(1.1, rand);
        rand.Skip(kJitterDraws * (iterations - j));
    }
}

} // namespace

struct TScanWorkspace::TState {
    std::vector<std::int32_t> scanned; // indices of the agents on the grid, in list order
    Index ix;
    TKeptGeometry kept; // a small world's findings of the last tick
    BondHints hints;
    std::vector<Scratch> scratch; // one a worker
    std::vector<std::int64_t> blocksDone; // by worker, in the last geometric pass
    std::vector<double> coreShare; // by worker, in the last geometric pass (rtl::TCoreTimer)
    RuleState rules;
};

TScanWorkspace::TScanWorkspace() : State_(std::make_unique<TState>()) {}
TScanWorkspace::~TScanWorkspace() = default;

namespace {

using TState = TScanWorkspace::TState;

// The blocks of cells that hold scanned agents, in `ix.busyBlocks`: a block's agents of one
// attachment distance share the agents that can lie in their range.
void MarkBusyBlocks(Index& ix, const std::vector<std::int32_t>& scanned)
{
    const std::int32_t blockCols = (ix.cells.cols + kBlock - 1) / kBlock;
    const std::int32_t blockRows = (ix.cells.rows + kBlock - 1) / kBlock;
    std::vector<std::uint8_t>& held = ix.heldBlocks;
    held.assign(static_cast<std::size_t>(blockCols) * static_cast<std::size_t>(blockRows), 0);
    for (const std::int32_t i : scanned)
        held[static_cast<std::size_t>(ix.cells.CellY(ix.py[static_cast<std::size_t>(i)]) / kBlock * blockCols +
                                      ix.cells.CellX(ix.px[static_cast<std::size_t>(i)]) / kBlock)] = 1;
    ix.busyBlocks.clear();
    for (std::size_t b = 0; b < held.size(); ++b)
        if (held[b] != 0) ix.busyBlocks.push_back(static_cast<std::int32_t>(b));
}

// One agent's geometry, and whether every agent it can name was scanned.
void ScanAgent(TAgentList& list, const Index& ix, Scratch& sc, const TReach& reach, BondHints& hints,
               std::vector<std::uint8_t>& marks, std::int32_t i, TKeptGeometry* kept)
{
    ScanGeometry(ix, sc, reach, hints, marks, list[i], i, kept);
    // A red names reds alone, a blue reds and a yellow blues.
    const std::int8_t kind = ix.kind[static_cast<std::size_t>(i)];
    const std::size_t names = kind == KindRed || kind == KindBlue ? 1 : kind == KindYellow ? 2 : 0;
    hints.namesScanned[static_cast<std::size_t>(i)] = reach.scanned[names] ? 1 : 0;
}

// The geometry of every scanned agent of block `b`, group by group of one attachment distance.
void ScanBlock(TAgentList& list, const Index& ix, Scratch& sc, BondHints& hints, std::vector<std::uint8_t>& marks,
               std::int32_t b)
{
    const std::int32_t blockCols = (ix.cells.cols + kBlock - 1) / kBlock;
    std::vector<std::int32_t>& group = sc.group;
    group.clear();
    const std::int32_t bx = b % blockCols * kBlock, by = b / blockCols * kBlock;
    for (std::int32_t cy = by; cy < std::min(by + kBlock, ix.cells.rows); ++cy)
        for (std::int32_t cx = bx; cx < std::min(bx + kBlock, ix.cells.cols); ++cx) {
            const auto c =
                static_cast<std::size_t>(cy) * static_cast<std::size_t>(ix.cells.cols) + static_cast<std::size_t>(cx);
            for (std::int32_t k = ix.cells.cellStart[c]; k < ix.cells.cellStart[c + 1]; ++k) {
                const std::int32_t i = ix.cells.order[static_cast<std::size_t>(k)];
                if (ix.scanned[static_cast<std::size_t>(i)]) group.push_back(i);
            }
        }
    while (!group.empty()) {
        const std::int32_t A = ix.attach[static_cast<std::size_t>(group.front())];
        const auto same = [&](std::int32_t i) { return ix.attach[static_cast<std::size_t>(i)] == A; };
        std::int64_t gx0 = INT64_MAX, gx1 = INT64_MIN, gy0 = INT64_MAX, gy1 = INT64_MIN;
        for (const std::int32_t i : group)
            if (same(i)) {
                gx0 = std::min<std::int64_t>(gx0, ix.px[static_cast<std::size_t>(i)]);
                gx1 = std::max<std::int64_t>(gx1, ix.px[static_cast<std::size_t>(i)]);
                gy0 = std::min<std::int64_t>(gy0, ix.py[static_cast<std::size_t>(i)]);
                gy1 = std::max<std::int64_t>(gy1, ix.py[static_cast<std::size_t>(i)]);
            }
        sc.reach.Resize(0);
        sc.reachScanned = {true, true, true};
        if (A > 0) BuildUnion(ix, sc, A, gx0, gx1, gy0, gy1);
        // Agents fetched two ahead, their lists' storage one ahead.
        const auto members = std::stable_partition(group.begin(), group.end(), same);
        const std::ptrdiff_t size = members - group.begin();
        for (std::ptrdiff_t k = 0; k < size; ++k) {
            if (k + 2 < size) Prefetch<1>(list[group[static_cast<std::size_t>(k + 2)]]);
            if (k + 1 < size) {
                const TAgent& next = list[group[static_cast<std::size_t>(k + 1)]];
                __builtin_prefetch(next.Neighbors.data(), 1);
                __builtin_prefetch(next.Pairs.data(), 1);
                __builtin_prefetch(next.Links.data(), 1);
            }
            ScanAgent(list, ix, sc, TReach{sc.reach, sc.reachScanned, false}, hints, marks,
                      group[static_cast<std::size_t>(k)], nullptr);
        }
        group.erase(group.begin(), members);
    }
}

// Scanned agents a piece of a small world's geometric pass.
constexpr std::int64_t kWholePiece = 32;

// The geometry of the scanned agents of piece `p` of a small world, over its whole list.
void ScanWholePiece(TAgentList& list, TState& st, Scratch& sc, BondHints& hints, std::vector<std::uint8_t>& marks,
                    std::int64_t p)
{
    const Index& ix = st.ix;
    const TReach reach{ix.whole, ix.wholeScanned, true};
    const auto begin = static_cast<std::size_t>(p * kWholePiece);
    const std::size_t end = std::min(st.scanned.size(), begin + static_cast<std::size_t>(kWholePiece));
    for (std::size_t k = begin; k < end; ++k) {
        if (k + 2 < end) Prefetch<1>(list[st.scanned[k + 2]]);
        ScanAgent(list, ix, sc, reach, hints, marks, st.scanned[k], &st.kept);
    }
}

// Every scanned agent's list, records and bond candidates, on `workers` workers (positions
// do not change during the scans, and each agent writes only its own fields and its
// worker's marks): block by block, or a small world's pieces of agents over its whole list.
void GeometricPass(TAgentList& list, TState& st, rtl::TWorkerPolicy& policy, int workers, bool census, bool whole)
{
    const Index& ix = st.ix;
    BondHints& hints = st.hints;
    const auto n = static_cast<std::size_t>(ix.n);
    hints.before.resize(n);
    hints.repelFrom.resize(n);
    hints.alignTo.resize(n);
    hints.namesScanned.resize(n);
    hints.pairsBelow.resize(n);
    hints.reach.resize(n);
    hints.marks.resize(static_cast<std::size_t>(workers));
    for (std::vector<std::uint8_t>& marks : hints.marks) marks.clear(); // a worker that does not start marks nothing
    if (st.scratch.size() < static_cast<std::size_t>(workers)) st.scratch.resize(static_cast<std::size_t>(workers));
    for (Scratch& sc : st.scratch) sc.census.Taken = false;
    const std::vector<std::int32_t>& busy = ix.busyBlocks;
    const auto pieces = (static_cast<std::int64_t>(st.scanned.size()) + kWholePiece - 1) / kWholePiece;
    const std::int64_t blocks = whole ? pieces : static_cast<std::int64_t>(busy.size());
    const auto scan = [&](Scratch& sc, std::vector<std::uint8_t>& marks, std::int64_t k) {
        if (whole)
            ScanWholePiece(list, st, sc, hints, marks, k);
        else
            ScanBlock(list, ix, sc, hints, marks, busy[static_cast<std::size_t>(k)]);
    };
    std::atomic<std::int64_t> next{0}; // the next block nobody took
    const auto work = [&](int t, bool shared) {
        Scratch& sc = st.scratch[static_cast<std::size_t>(t)];
        sc.bits.assign((n + 63) / 64, 0);
        sc.words.assign((sc.bits.size() + 63) / 64, 0);
        sc.list.resize(n + 16); // room for the vector pass's last stores
        sc.partners.resize(n + 16);
        if (whole) {
            sc.squares.resize(n + 16);
            sc.listBits.assign((n + 63) / 64, 0);
        }
        std::vector<std::uint8_t>& marks = hints.marks[static_cast<std::size_t>(t)];
        marks.assign(n, 0);
        if (census) sc.census.Start(ix.n);
        if (!shared) {
            for (std::int64_t k = 0; k < blocks; ++k) scan(sc, marks, k);
            return;
        }
        std::int64_t done = 0;
        const rtl::TCoreTimer timer;
        for (std::int64_t k = next.fetch_add(1, std::memory_order_relaxed); k < blocks;
             k = next.fetch_add(1, std::memory_order_relaxed)) {
            scan(sc, marks, k);
            ++done;
        }
        st.blocksDone[static_cast<std::size_t>(t)] = done;
        st.coreShare[static_cast<std::size_t>(t)] = timer.Share();
    };
    // One worker runs without a parallel region, whose start costs more than a small
    // population's whole scan.
    if (workers == 1) {
        work(0, false);
        return;
    }
    st.blocksDone.assign(static_cast<std::size_t>(workers), 0);
    st.coreShare.assign(static_cast<std::size_t>(workers), 1.0);
    rtl::Jobs().RunTeam(workers, [&](int t, int) { work(t, true); });
    // Blocks are handed out on demand: a worker that did few of them shares its core.
    if (blocks >= 8 * workers) policy.TeamShares(st.blocksDone, blocks);
    policy.CoreShares(st.coreShare);
}

// How far ahead the passes in list order fetch agents: each does little with an agent, and
// the agents lie apart in memory.
constexpr std::int32_t kAgentsAhead = 16;

// The bonding rules of every scanned agent in list order, with the world's generator,
// exactly as the list-order scan runs them.
void RulePass(TAgentList& list, TState& st, std::int32_t minDist, rtl::TRandom& rand)
{
    // The first worker's share of the census takes the attachments.
    TCensusShare* const census = st.scratch.front().census.Taken ? &st.scratch.front().census : nullptr;
    const std::int32_t n = list.Count();
    RuleState& rs = st.rules; // room and bond states copied by ReadAgents
    rs.ranPass.assign(static_cast<std::size_t>(n), 0);
    const std::vector<std::int32_t>& scanned = st.scanned;
    for (std::size_t k = 0; k < scanned.size(); ++k) {
        // The pass is short: agents fetched well ahead, their candidates' storage when the
        // agent has arrived.
        if (k + kAgentsAhead < scanned.size()) Prefetch<1>(list[scanned[k + kAgentsAhead]]);
        if (k + 4 < scanned.size()) {
            const std::int32_t ahead = scanned[k + 4];
            const std::vector<std::int32_t>& links = list[ahead].Links;
            for (std::size_t e = 0; e < links.size(); e += 16) __builtin_prefetch(links.data() + e, 1);
            // An agent that attaches takes the velocity of the one it aligns to (a hint
            // left from an earlier tick may name none).
            const std::int32_t to = st.hints.alignTo[static_cast<std::size_t>(ahead)];
            if (!links.empty() && to >= 0 && to < n) __builtin_prefetch(&list[to].VX);
        }
        const std::int32_t s = scanned[k];
        TAgent& S = list[s];
        if (S.AttachDist > S.NearestDist) {
            rs.ranPass[static_cast<std::size_t>(s)] = 1;
            FastBond(list, st.ix, rs, st.hints, S, s, rand);
        }
        if (census != nullptr && S.Kind != KindRed && !S.Links.empty())
            CountLinks(CensusView(st.ix), *census, s, S.Links);
        if (minDist > S.NearestDist) S.Jitter(0.8, rand);
    }
}

// Bond counts and states back into the agents. A red agent's pairing marks its partner when
// that agent is reached in the list: it stands unless the partner's own pass came later and
// reset it.
void MergeBondStates(TAgentList& list, const TState& st, int workers)
{
    const std::int32_t n = list.Count();
    const RuleState& rs = st.rules;
    rtl::ForEach(workers, n, [&](std::int64_t k64) {
        const auto i = static_cast<std::int32_t>(k64);
        if (i + kAgentsAhead < n) Prefetch<1>(list[i + kAgentsAhead]);
        TAgent& a = list[i];
        const auto k = static_cast<std::size_t>(i);
        a.BondCount = static_cast<std::int32_t>(a.MaxBonds - rs.room[k]);
        std::uint8_t mark = 0;
        for (const std::vector<std::uint8_t>& marks : st.hints.marks)
            if (!marks.empty()) mark |= marks[k];
        a.BondState = (mark & 2) != 0 || (rs.ranPass[k] == 0 && mark != 0) ? 2 : rs.bondState[k];
    });
}

// The index of a world scanned block by block. The cells and the prefix grids are filed side
// by side where the scan runs on a team.
void FileIndex(TState& st, std::int32_t gridCols, std::int32_t gridRows, std::int32_t maxAttach, TPass pass,
               int scanWorkers)
{
    rtl::Jobs().RunTeam(scanWorkers > 1 ? 2 : 1, [&](int worker, int size) {
        if (worker == 0) {
            FileScanned(st.ix, st.scanned, gridCols, gridRows, maxAttach, pass);
            MarkCensusCases(st.ix, st.scanned.size());
            MarkBusyBlocks(st.ix, st.scanned);
        }
        if (worker == 1 || size == 1) FilePrefixes(st.ix, gridCols, gridRows, maxAttach);
    });
}

} // namespace

void FastNeighborChecks(TAgentList& list, std::int32_t gridCols, std::int32_t gridRows, std::int32_t minDist,
                        rtl::TRandom& rand, TScanWorkspace& workspace, rtl::TWorkerPolicy& workers, TPass pass,
                        bool census)
{
    list.ForgetScan(); // the lists change now
    TState& st = workspace.State();
    rtl::TStageClock idle;
    rtl::TStageClock& clock = workspace.Clock != nullptr ? *workspace.Clock : idle;
    using S = rtl::TTickStage;
    clock.Start();
    const std::int32_t maxAttach = ReadAgents(st.ix, list, gridCols, gridRows, st.scanned, st.rules.room,
                                              st.rules.bondState, workers.Workers(rtl::TStage::Discs, list.Count()));
    clock.Mark(S::Select);
    if (maxAttach > kMaxAttach) {
        st.kept.Forget();
        for (const std::int32_t i : st.scanned) list[i].NeigborCheck(list, i, minDist, rand);
        clock.Mark(S::Rules);
        return;
    }
    const int scanWorkers = workers.Workers(rtl::TStage::Scan, static_cast<std::int64_t>(st.scanned.size()));
    // A small world is scanned over its whole list, which costs less than filing it.
    const bool whole = list.Count() < workspace.WholeListBelow;
    if (whole) {
        FileWhole(st.ix, st.scanned, maxAttach, pass);
        MarkCensusCases(st.ix, st.scanned.size());
        const Index& ix = st.ix;
        // The agents in x order only for the agents passed again.
        if (st.kept.Compare({ix.n, ix.px.data(), ix.py.data(), ix.nearX.data(), ix.nearY.data(), ix.kind.data(),
                             ix.attach.data(), ix.scanned.data()}))
            SortByX(st.ix);
    } else {
        st.kept.Forget();
        FileIndex(st, gridCols, gridRows, maxAttach, pass, scanWorkers);
    }
    clock.Mark(S::Index);
    GeometricPass(list, st, workers, scanWorkers, census, whole);
    if (whole) st.kept.Filled();
    clock.Mark(S::Geometric);
    RulePass(list, st, minDist, rand);
    clock.Mark(S::Rules);
    MergeBondStates(list, st, workers.Workers(rtl::TStage::Discs, list.Count()));
    if (st.ix.equalReds) {
        TAgentList::TMutualScan& told = list.TellMutualScan();
        for (std::size_t i = 0; i < told.Told.size(); ++i)
            told.Told[i] = st.ix.scanned[i] == 0           ? TAgentList::kNotScanned
                           : st.hints.namesScanned[i] != 0 ? TAgentList::kNamesScannedOnly
                                                           : TAgentList::kScanned;
        std::copy(st.hints.pairsBelow.begin(), st.hints.pairsBelow.end(), told.PairsBelow.begin());
    }
    if (census) {
        std::vector<TCensusShare*> shares;
        for (Scratch& sc : st.scratch) shares.push_back(&sc.census);
        list.SetBondCensus(FinishCensus(list, CensusView(st.ix), shares));
    }
    clock.Mark(S::BondStates);
}

} // namespace agenten
