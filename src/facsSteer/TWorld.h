#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "BondLinePainter.h"
#include "Settings.h"
#include "SoftBitmap.h"
#include "agenten/FastScan.h"
#include "agenten/RangePass.h"
#include "agenten/TAgentList.h"
#include "cell/TCell.h"
#include "rtl/Random.h"
#include "rtl/StageClock.h"
#include "rtl/Workers.h"

namespace facsSteer {

// Most agents the world holds; a larger population would cover the plate several
// times over, and the neighbour lists of a crowd would exhaust memory.
constexpr std::int32_t kMaxAgents = 40000;

// Which of two paths with equal results a world takes; tests and benchmarks compare them.
struct TPaths {
    // The fast scan, or every agent's list in order; the fast scan's range pass (agenten::TPass:
    // one, four, eight or sixteen lanes) is the widest the processor runs unless one is named.
    enum class TScan : std::uint8_t { Fast, ListOrder };
    TScan Scan = TScan::Fast;
    std::optional<agenten::TPass> Pass;
    // Worlds of fewer agents are scanned over their whole list instead of block by block.
    std::int32_t WholeListBelow = agenten::kWholeListBelow;
    // The field cell by cell, bond lines one by one (also the first of two pair lines over the
    // same pixels) and agents shape by shape, instead of in batches.
    bool PlainDrawing = false;
    // Bond lines drawn in a frame by a run of batches of one colour before the next batch of
    // that colour looks for where the picture is already all of it (and leaves out the lines
    // that lie there).
    std::int64_t LookForSolidAfter = std::int64_t{1} << 16;

    // The plain path throughout: what every fast path is measured and checked against.
    static TPaths Reference()
    {
        TPaths plain;
        plain.Scan = TScan::ListOrder;
        plain.PlainDrawing = true;
        return plain;
    }
};

// Where the plate lies in its window and how large it is: what the world's bounds, cells and
// pictures are made for.
struct TPlateShape {
    std::int32_t Left = 0, Top = 0, Width = 0, Height = 0;
};

// What drawing a frame keeps from one frame to the next so as not to allocate again: the
// bond lines' batches, the discs and rings, the cells' colours. Drawing writes it.
struct TFrameScratch {
    TBondLinePainter BondLines;
    std::vector<rtl::TEllipseOp> DiscOps;
    std::vector<rtl::TColor> FieldColors;
};

// The simulation without its window: agents, cells, field, the generator, the pointer and
// the settings the panel sets, its tick and its picture. A window shows it and turns what a
// person does into its operations; a world alone steps and draws the same.
class TWorld {
public:
    TWorld();
    TWorld(const TWorld&) = delete;
    TWorld& operator=(const TWorld&) = delete;

    // The world of a plate of that shape: its cells drawn into a new back buffer, no agents,
    // the generator at 0.
    void Create(const TPlateShape& plate);
    // Frees the agents last first, then the cells.
    void Destroy();
    bool Created() const { return Created_; }
    // The world as Create left it, with the settings as they stand (a front end puts them
    // back as laid out first), reusing the cells, the back buffer and all storage.
    void Restart();

    // One tick, paused or not. True when it drew its picture into the back buffer (the window
    // then shows it). An EUserError leaves the tick counted.
    bool Step();
    // Whether each tick draws its picture at once, as a window on screen needs; otherwise the
    // picture of the last tick is drawn only when FinishFrame is called, so that ticks nobody
    // looks at draw nothing. Pictures are the same either way.
    bool DrawEveryTick = true;
    // Draws the last tick's picture into the back buffer if it was left undrawn; true when it
    // drew. Whatever looks at the back buffer, draws on it or changes what the picture shows
    // calls this first.
    bool FinishFrame();
    // The back buffer was drawn on outside a tick (a snapshot loaded into it).
    void BackBufferDrawn()
    {
        TickedSinceStart_ = true;
        FrameDue_ = false;
    }

    // What the panel's commands do to the world; each throws EUserError where the window
    // shows an error box, having changed nothing.
    // A batch of the kind's count box, at random places.
    void CreateBatch(std::int32_t kind);
    // One red agent where the pointer is.
    void AddAgentAtPointer();
    // The last `count` agents removed.
    void DeleteLast(std::int32_t count);
    void TogglePause() { Paused = Paused == 0 ? 1 : 0; }
    void FlipForce() { ForceSign = -ForceSign; }
    // The kind's attachment distance from its slider: frees every agent of every kind and
    // gives each a new random velocity.
    void AttachDistChanged(std::int32_t kind);
    void RepelDistChanged(std::int32_t kind);
    void MovePointer(std::int32_t x, std::int32_t y)
    {
        MouseX = x;
        MouseY = y;
    }

    // The frame of the world as it stands into `canvas`: the field, the bond lines where
    // they are shown, the agents.
    void Draw(rtl::TCanvas& canvas, TFrameScratch& scratch) const;

    // Steps of the tick, public for tests and benchmarks.
    void RunNeighborChecks();
    void MarkCells();
    void ComputeField();
    void SumNeighborhood(std::int32_t row, std::int32_t col);
    // The state a frame shows, written in steps of their own: each cell's state and colour
    // from the field (which starts again from 0), each agent's bond count cleared and its
    // colour from its kind. Drawing only reads.
    void SettleCells();
    // To be called by whoever writes cells or field outside the tick: settling them, which
    // a tick with the field off leaves out once every cell and the field are 0, runs again.
    void CellsChanged() { CellsAtRest_ = false; }
    void SettleAgents();
    void DrawField(rtl::TCanvas& Canvas, TFrameScratch& scratch) const;
    void DrawField(rtl::TCanvas& Canvas) { DrawField(Canvas, Scratch_); }
    // The bond lines between the positions of the last scan; `listsFromThisTick` where
    // nothing changed the lists since it.
    void DrawBondLines(rtl::TCanvas& canvas, TFrameScratch& scratch, bool listsFromThisTick) const;
    // Into the back buffer.
    void DrawBondLines() { DrawBondLines(BackBuffer->Canvas(), Scratch_, ListsFromThisTick_); }
    void DrawAgents(rtl::TCanvas& Canvas, TFrameScratch& scratch) const;
    void DrawAgents(rtl::TCanvas& Canvas) { DrawAgents(Canvas, Scratch_); }
    void DrawRanges(rtl::TCanvas& Canvas, const agenten::TAgent& Agent) const;
    // The pen of an agent's range rings, where its kind's are shown.
    std::optional<rtl::TColor> RingColour(const agenten::TAgent& Agent) const;
    // The back buffer's drawing settings after the frame of the world as it stands, drawn from
    // `start`, without drawing it.
    rtl::TCanvasSettings EndOfFrame(rtl::TCanvasSettings start) const;
    // Range ring 0 (attachment distance) or 1 (that less the repel distance) as an ellipse.
    static rtl::TEllipseOp RangeOp(const agenten::TAgent& Agent, std::int64_t ring, rtl::TColor pen);
    void CreateCells(rtl::TCanvas& Canvas);

    TPaths Paths;
    // How many workers each parallel stage uses.
    rtl::TWorkerPolicy Workers;
    // Where the ticks' time goes, for a benchmark that turns it on.
    rtl::TStageClock Stages;

    // World state.
    std::unique_ptr<agenten::TAgentList> Agents;
    std::int32_t GridCols = 0;
    std::int32_t GridRows = 0;
    std::vector<std::vector<std::unique_ptr<cell::TCell>>> Cells;
    std::vector<std::vector<std::int32_t>> Field;
    std::vector<std::array<std::int32_t, 2>> Positions;
    std::int32_t BoundLeft = 0;
    std::int32_t BoundTop = 0;
    std::int32_t BoundRight = 0;
    std::int32_t BoundBottom = 0;
    std::int32_t MouseX = 0;
    std::int32_t MouseY = 0;
    std::int32_t ForceSign = 1;
    std::uint8_t Paused = 0;
    std::unique_ptr<SoftBitmap> BackBuffer;
    // The world's one random generator: every draw of the rules and the commands.
    rtl::TRandom Rand;
    // Ticks run since the start (idle calls while paused run none).
    std::uint64_t Ticks = 0;
    // The tick whose scan also counts the bonds it names (TAgentList::BondCensus), for a
    // recording that measures the world after it; 0: none.
    std::uint64_t CensusTick = 0;

    // Every value the panel's controls set, the one place each is kept: the controls show and
    // write them, every stage reads them here.
    TSettings Settings;
    const TSliderSetting &ScrollBar1, &ScrollBar_MinDist;
    const TSliderSetting &ScrollBar_DistRot, &ScrollBar_DistBlau, &ScrollBar_DistGelb;
    const TSliderSetting &SB_RepelDistRot, &SB_RepelDistBlau, &SB_RepelDistGelb;
    const TSliderSetting &SB_BindRot, &SB_BindBlau, &SB_BindGelb;
    const TCheckSetting &CheckB_Zellen, &CB_Verbind, &CB_showRed, &CB_showBlau, &CB_showGelb;
    const TTextSetting &Edi_NrRed, &Edi_NrBlau, &Edi_NrGelb;

private:
    struct TKindSources;
    TKindSources SourcesOf(std::int32_t kind) const;
    void Tick();
    void MovePhase();
    void DrawFieldBlocks(rtl::TCanvas& Canvas, TFrameScratch& scratch) const;
    void CheckRoomFor(std::int64_t count) const;
    void AppendAgent(std::int32_t kind, std::int32_t x, std::int32_t y, const TKindSources& sources);
    // The bond lines of the last tick's frame, drawn with the lists and positions its scan
    // left.
    void DrawTickBondLines();
    // Whether every agent's colour is its kind's, as SettleAgents leaves it.
    bool ColorsSettled() const;

    bool Created_ = false;
    // The back buffer as Create leaves it, made at the first Restart.
    std::unique_ptr<SoftBitmap> FreshBackBuffer_;
    bool TickedSinceStart_ = false; // the back buffer was drawn on since Create or Restart
    bool ListsFromThisTick_ = false; // set while the tick's bond lines are drawn
    agenten::TScanWorkspace Scan_;
    TFrameScratch Scratch_;
    // The last tick's picture is not drawn yet; it starts from these drawing settings, and
    // those after it are DueEnd_.
    bool FrameDue_ = false;
    // Every cell's state, colour and field value is 0 since the last settling: settling again
    // would change nothing.
    bool CellsAtRest_ = false;
    rtl::TCanvasSettings DueStart_, DueEnd_;
};

// Colour a cell shows for a field value: blue for negative, yellow for positive.
rtl::TColor FieldColor(std::int32_t v);

} // namespace facsSteer
