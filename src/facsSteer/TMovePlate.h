#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "BondLinePainter.h"
#include "Controls.h"
#include "Layout.h"
#include "Settings.h"
#include "agenten/FastScan.h"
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
    // The fast scan with the widest vector pass the processor runs, with one pass chosen (the
    // four-, eight- or sixteen-lane vector pass, or their scalar twin), or every agent's list in
    // order.
    enum class TScan : std::uint8_t { Vector, Sse, Avx2, Avx512, Scalar, ListOrder };
    TScan Scan = TScan::Vector;
    // The field cell by cell, bond lines one by one (also the first of two pair lines over the
    // same pixels) and agents shape by shape, instead of in batches.
    bool PlainDrawing = false;
    // Bond lines drawn in a frame by a run of batches of one colour before the next batch of
    // that colour looks for where the picture is already all of it (and leaves out the lines
    // that lie there).
    std::int64_t LookForSolidAfter = std::int64_t{1} << 16;

    // The plain path throughout: what every fast path is measured and checked against.
    static constexpr TPaths Reference() { return {TScan::ListOrder, true}; }
};

// The main window's module: the world state, its start and end, the tick, the
// influence field, the frame and the control handlers.
class TMovePlate {
public:
    // Resolves every control of the layout through `controls` and binds each control that sets
    // a value to its setting; nothing is built until FormCreate.
    explicit TMovePlate(TControls& controls);
    ~TMovePlate();
    TMovePlate(const TMovePlate&) = delete;
    TMovePlate& operator=(const TMovePlate&) = delete;

    void FormCreate();
    void FormDestroy();
    // The world as at a fresh start of the program, once the front end has put every control
    // back as laid out: what a new window's FormCreate gives (no agents, every world value,
    // cell, picture and drawing setting of the back buffer as at the start, the generator
    // at 0), reusing the cells, the back buffer and all storage.
    void Restart();
    // Called when the back buffer was drawn on outside a tick (a snapshot loaded into it).
    void BackBufferDrawn()
    {
        TickedSinceStart_ = true;
        FrameDue_ = false;
    }

    // Whether each tick draws its picture at once, as a window on screen needs; otherwise the
    // picture of the last tick is drawn only when FinishFrame is called, so that ticks nobody
    // looks at draw nothing. Pictures are the same either way.
    bool DrawEveryTick = true;
    // Draws the last tick's picture into the back buffer and hands it to the plate, if it was
    // left undrawn. Whatever looks at the back buffer or the plate, draws on it or changes what
    // the picture shows (a handler, a control, the pointer) calls this first.
    void FinishFrame();

    // Runs a handler as the message loop would: a user error ends it and shows the error box.
    // A control without a handler runs none.
    void Perform(THandler handler);

    // Idle time is the clock: one tick per call while running.
    void ApplicationEvents1Idle(bool& Done);
    // One tick as an idle call runs it while the simulation is not paused, paused or not.
    void Step();
    void ImagePaintMouseMove(std::int32_t X, std::int32_t Y);

    // Population commands.
    void Button_CreateClick();
    void ButtonCreateBClick();
    void ButtonCreateYClick();
    void ImagePaintClick();
    void Button_DeleteClick();

    // Parameter controls.
    void ButtonPauseClick();
    // Any mouse button released over the button; which one plays no part.
    void Button2MouseUp();
    void ScrollBar1Change();
    void ScrollBar_MinDistChange();
    void ScrollBar_DistRotChange();
    void ScrollBar_DistBlauChange();
    void ScrollBar_DistGelbChange();
    void SB_RepelDistRotChange();
    void SB_RepelDistBlauChange();
    void SB_RepelDistGelbChange();
    void SB_BindRotChange();
    void SB_BindBlauChange();
    void SB_BindGelbChange();

    // Steps of the tick, public for tests and benchmarks.
    void RunNeighborChecks();
    void MarkCells();
    void ComputeField();
    void SumNeighborhood(std::int32_t row, std::int32_t col);
    // The state a frame shows, written in steps of their own: each cell's state and colour
    // from the field (which starts again from 0), each agent's bond count cleared and its
    // colour from its kind. Drawing only reads.
    void SettleCells();
    void SettleAgents();
    void DrawField(rtl::TCanvas& Canvas) const;
    void DrawBondLines() const;
    void DrawAgents(rtl::TCanvas& Canvas) const;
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
    std::int32_t MouseRadius = 0;
    std::int32_t MouseX = 0;
    std::int32_t MouseY = 0;
    std::int32_t ForceSign = 1;
    std::uint8_t Paused = 0;
    std::unique_ptr<TBitmap> BackBuffer;
    // The world's one random generator: every draw of the rules and the handlers.
    rtl::TRandom Rand;
    // Ticks run since the start (idle calls while paused run none).
    std::uint64_t Ticks = 0;
    // The tick whose scan also counts the bonds it names (TAgentList::BondCensus), for a
    // recording that measures the world after it; 0: none.
    std::uint64_t CensusTick = 0;

    // Every value the panel's controls set; the world reads these, not the controls.
    TSettings Settings;

    // Controls the logic writes, and the settings it reads, by their controls' names.
    TForm& Form;
    TImage& ImagePaint;
    TLabel &Label2, &Label_Radius, &Label_MinDist, &LabelDistRed, &Label_Sichtfeld, &LabelInterakt;
    TLabel &Lbl_RepelDistRot, &Lbl_RepelDistBlau, &Lbl_RepelDistGelb;
    TLabel &Lbl_BindRot, &Lbl_BindBlau, &Lbl_BindGelb;
    const TSliderSetting &ScrollBar1, &ScrollBar_MinDist;
    const TSliderSetting &ScrollBar_DistRot, &ScrollBar_DistBlau, &ScrollBar_DistGelb;
    const TSliderSetting &SB_RepelDistRot, &SB_RepelDistBlau, &SB_RepelDistGelb;
    const TSliderSetting &SB_BindRot, &SB_BindBlau, &SB_BindGelb;
    const TCheckSetting &CheckB_Zellen, &CB_Verbind, &CB_showRed, &CB_showBlau, &CB_showGelb;
    const TTextSetting &Edi_NrRed, &Edi_NrBlau, &Edi_NrGelb;

private:
    struct TKindSources;
    void Tick();
    void MovePhase();
    void ScreenUpdate();
    void DrawFieldBlocks(rtl::TCanvas& Canvas) const;
    // The value labels as the sliders and the mouse radius give them.
    void ShowSliderValues();
    void CheckRoomFor(std::int64_t count) const;
    void CreateBatch(const TKindSources& kind, std::int32_t xRange);
    void AppendAgent(std::int32_t kind, std::int32_t x, std::int32_t y, const TKindSources& sources);
    void ShowPopulation();
    void ChangeAttachDist(std::int32_t kind, const TSliderSetting& bar, TLabel& label);
    void ChangeRepelDist(std::int32_t kind, const TSliderSetting& bar, TLabel& label);

    bool Created_ = false;
    // The back buffer as FormCreate leaves it, made at the first Restart.
    std::unique_ptr<TBitmap> FreshBackBuffer_;
    bool TickedSinceStart_ = false; // the back buffer was drawn on since FormCreate or Restart
    // The bond lines of the last tick's frame, drawn with the lists and positions its scan
    // left.
    void DrawTickBondLines();
    // Set while they are drawn.
    bool ListsFromThisTick_ = false;
    agenten::TScanWorkspace Scan_;
    mutable TBondLinePainter BondLines_;
    mutable std::vector<rtl::TEllipseOp> DiscOps_; // the agents' discs and rings of a frame, storage kept
    mutable std::vector<rtl::TColor> FieldColors_; // the cells' colours of a frame, row by row, storage kept
    // The last tick's picture is not drawn yet; it starts from these drawing settings, and
    // those after it are DueEnd_.
    bool FrameDue_ = false;
    rtl::TCanvasSettings DueStart_, DueEnd_;
    // Whether every agent's colour is its kind's, as SettleAgents leaves it.
    bool ColorsSettled() const;
};

// Colour a cell shows for a field value: blue for negative, yellow for positive.
rtl::TColor FieldColor(std::int32_t v);

} // namespace facsSteer
