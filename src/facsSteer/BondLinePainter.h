#pragma once
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "agenten/TAgentList.h"
#include "rtl/Canvas.h"
#include "rtl/SolidMap.h"
#include "rtl/Workers.h"

namespace facsSteer {

// Draws the bond lines of a frame in batches, with the pixels and the canvas settings of
// drawing each agent's pair and link lines in turn, and keeps its batches' storage from
// frame to frame.
class TBondLinePainter {
public:
    // What one frame's lines are drawn from.
    struct TScene {
        const agenten::TAgentList& Agents;
        // Every agent's position at the scan; lines run between these.
        const std::vector<std::array<std::int32_t, 2>>& Positions;
        std::int32_t GridCols, GridRows;
        // Every agent on the grid rebuilt its lists from Positions in this tick's scan.
        bool ListsFromThisTick;
        // Lines drawn by a run of batches of one colour before the next batch of that colour
        // looks for where the picture is already of it (TSolidLook).
        std::int64_t LookForSolidAfter;
    };

    void Draw(const TScene& scene, const rtl::TWorkerPolicy& workers, rtl::TCanvas& canvas);

private:
    // Where the canvas was all of one colour when a batch whose lines all have that colour
    // and a solid pen began: lines that lie there change nothing.
    using TSolidLook = rtl::TSolidMap;
    using TCorner = TSolidLook::TCorner;
    // Whether a list of `entries` is worth finding settled corners for, in a reach of r:
    // finding them costs up to twenty box lookups per bit of r, a line one.
    static bool LongList(std::size_t entries, std::int64_t r)
    {
        return static_cast<std::int64_t>(entries) >=
               40 * static_cast<std::int64_t>(std::bit_width(static_cast<std::uint64_t>(std::max<std::int64_t>(r, 0))));
    }
    // The red agents by square cells of the plate, each cell in index order: where every
    // red agent is on the grid with one reach and one colour, a pair list of this tick
    // names exactly the other reds within reach, found here by place.
    struct TRedCells {
        static constexpr std::int64_t kSide = 16;
        bool Filed = false; // in this frame
        std::int64_t X0 = 0, Y0 = 0, Cols = 0, Rows = 0;
        std::vector<std::int32_t> Start;
        // Each red with its position, so that a look along a cell reads one run of memory.
        struct TRed {
            std::int32_t Index, X, Y;
        };
        std::vector<TRed> Agents;
    };
    void FileReds(const TScene& scene);
    bool RedsUniform() const;
    void AppendByPlace(const TScene& scene, std::int32_t index, const std::array<bool, 4>& quarterSettled,
                       const TSolidLook& look, std::vector<rtl::TLineOp>& ops) const;
    void AppendLines(const TScene& scene, std::int32_t index, rtl::TPenStyle linkStyle, const TSolidLook* look,
                     std::vector<rtl::TLineOp>& ops) const;
    template <class Style>
    void AppendRange(const TScene& scene, std::int32_t begin, std::int32_t end, const Style& linkStyle,
                     const TSolidLook* look, std::vector<rtl::TLineOp>& ops) const;
    bool DrawsPairLineBack(const TScene& scene, std::int32_t b, std::int32_t a, const std::array<std::int32_t, 2>& pb,
                           const std::array<std::int32_t, 2>& pa) const;
    std::pair<std::int32_t, bool> RoundEnd(std::int32_t begin, std::int32_t end) const;
    void GatherFacts(const TScene& scene, std::int32_t begin, std::int32_t end);

    // What the lines read of every agent, gathered once a frame.
    struct TAgentFacts {
        rtl::TColor Color;
        std::int32_t AttachDist;
        std::int8_t Kind;
        bool Scanned;
    };
    std::vector<TAgentFacts> Facts_;
    // Every red agent is on the grid with one colour and one attachment distance.
    bool UniformReds_ = false;
    struct alignas(64) TLineBatch {
        std::vector<rtl::TLineOp> Ops; // own cache line: each worker appends to its own
    };
    // One per piece of a round, drawn in the pieces' order.
    std::vector<TLineBatch> LineBatches_;
    std::vector<std::span<const rtl::TLineOp>> Pieces_;
    TRedCells RedCells_;
};

} // namespace facsSteer
