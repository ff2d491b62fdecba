#include "TWorld.h"

#include <chrono>

#include "agenten/TBaseShape.h"
#include "rtl/Errors.h"
#include "rtl/Jobs.h"
#include "rtl/Round.h"

namespace facsSteer {

#define MOVEPLATE_SETTING(Kind, Name) Name(Settings.Kind(#Name))

TWorld::TWorld()
    : MOVEPLATE_SETTING(Slider, ScrollBar1), MOVEPLATE_SETTING(Slider, ScrollBar_MinDist),
      MOVEPLATE_SETTING(Slider, ScrollBar_DistRot), MOVEPLATE_SETTING(Slider, ScrollBar_DistBlau),
      MOVEPLATE_SETTING(Slider, ScrollBar_DistGelb), MOVEPLATE_SETTING(Slider, SB_RepelDistRot),
      MOVEPLATE_SETTING(Slider, SB_RepelDistBlau), MOVEPLATE_SETTING(Slider, SB_RepelDistGelb),
      MOVEPLATE_SETTING(Slider, SB_BindRot), MOVEPLATE_SETTING(Slider, SB_BindBlau),
      MOVEPLATE_SETTING(Slider, SB_BindGelb), MOVEPLATE_SETTING(Check, CheckB_Zellen),
      MOVEPLATE_SETTING(Check, CB_Verbind), MOVEPLATE_SETTING(Check, CB_showRed), MOVEPLATE_SETTING(Check, CB_showBlau),
      MOVEPLATE_SETTING(Check, CB_showGelb), MOVEPLATE_SETTING(Text, Edi_NrRed), MOVEPLATE_SETTING(Text, Edi_NrBlau),
      MOVEPLATE_SETTING(Text, Edi_NrGelb)
{
    Scan_.Clock = &Stages;
}

#undef MOVEPLATE_SETTING

void TWorld::Create(const TPlateShape& plate)
{
    Paused = 0;
    GridCols = static_cast<std::int32_t>(rtl::Round(plate.Width / 10.0));
    GridRows = static_cast<std::int32_t>(rtl::Round(plate.Height / 10.0));
    Cells.clear();
    Cells.resize(static_cast<std::size_t>(GridRows));
    for (auto& row : Cells) row.resize(static_cast<std::size_t>(GridCols));
    Field.assign(static_cast<std::size_t>(GridRows), std::vector<std::int32_t>(static_cast<std::size_t>(GridCols), 0));
    Agents = std::make_unique<agenten::TAgentList>();
    BoundLeft = plate.Left - 5;
    BoundTop = plate.Top - 5;
    BoundRight = plate.Width - 5;
    BoundBottom = plate.Height - 5;
    BackBuffer = std::make_unique<SoftBitmap>();
    BackBuffer->SetWidth(plate.Width);
    BackBuffer->SetHeight(plate.Height);
    CreateCells(BackBuffer->Canvas());
    Created_ = true;
}

void TWorld::Destroy()
{
    if (Agents) {
        for (std::int32_t i = Agents->Count() - 1; i >= 0; --i) Agents->SetCount(i);
        Agents.reset();
    }
    for (std::int32_t row = GridRows - 1; row >= 0; --row)
        for (std::int32_t col = GridCols - 1; col >= 0; --col)
            Cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)].reset();
    Created_ = false;
}

void TWorld::Restart()
{
    Agents->SetCount(0); // frees the agents, last first
    Positions.clear();
    Ticks = 0;
    MouseX = 0;
    MouseY = 0;
    ForceSign = 1;
    Paused = 0;
    Rand = {};
    ListsFromThisTick_ = false;
    FrameDue_ = false;
    for (auto& row : Field) std::fill(row.begin(), row.end(), 0);
    CellsChanged();
    const cell::TCell fresh;
    for (const auto& row : Cells)
        for (const auto& cell : row) {
            cell->SetFillColor(fresh.FillColor());
            cell->SetState(fresh.State());
        }
    const std::int32_t width = BackBuffer->Width(), height = BackBuffer->Height();
    if (!FreshBackBuffer_) { // drawn as Create draws the cells into a new bitmap
        FreshBackBuffer_ = std::make_unique<SoftBitmap>();
        FreshBackBuffer_->SetWidth(width);
        FreshBackBuffer_->SetHeight(height);
        for (const auto& row : Cells)
            for (const auto& cell : row) cell->Draw(FreshBackBuffer_->Canvas());
    }
    rtl::TCanvas& to = BackBuffer->Canvas();
    const rtl::TCanvas& from = FreshBackBuffer_->Canvas();
    // Only a tick draws on the back buffer.
    if (TickedSinceStart_) to.CopyRect(0, 0, width, height, from, 0, 0);
    TickedSinceStart_ = false;
    to.SetPenColor(from.PenColor());
    to.SetPenWidth(from.PenWidth());
    to.SetPenStyle(from.PenStyle());
    to.SetBrushColor(from.BrushColor());
    to.SetBrushStyle(from.BrushStyle());
    to.MoveTo(from.PenX(), from.PenY());
}

void TWorld::CreateCells(rtl::TCanvas& Canvas)
{
    CellsChanged();
    for (std::int32_t r = 0; r < GridRows; ++r) {
        for (std::int32_t c = 0; c < GridCols; ++c) {
            auto& slot = Cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            slot = std::make_unique<cell::TCell>();
            slot->SetPositionX(c * 10 + 5);
            slot->SetPositionY(r * 10 + 5);
            slot->SetSize(6);
            slot->Draw(Canvas);
        }
    }
}

bool TWorld::Step()
{
    ++Ticks;
    Tick();
    return !FrameDue_;
}

void TWorld::Tick()
{
    const auto start = std::chrono::steady_clock::now();
    // Also when a step fails: the time still tells how the workers fared.
    struct Report {
        rtl::TWorkerPolicy& workers;
        std::chrono::steady_clock::time_point start;
        ~Report() { workers.TickDone(std::chrono::steady_clock::now() - start); }
    } report{Workers, start};
    TickedSinceStart_ = true;
    using S = rtl::TTickStage;
    RunNeighborChecks();
    Stages.Start();
    MovePhase();
    Stages.Mark(S::Move);
    if (CheckB_Zellen.Checked()) {
        MarkCells();
        ComputeField();
    }
    // With the field off, one settling leaves every cell at 0, and every later one finds it so.
    if (!CellsAtRest_) SettleCells();
    Stages.Mark(S::Field);
    rtl::TCanvas& canvas = BackBuffer->Canvas();
    // An undrawn picture of the last tick left the settings the drawn one would have.
    const rtl::TCanvasSettings from = FrameDue_ ? DueEnd_ : rtl::SettingsOf(canvas);
    // The bond lines are drawn in the colours agents had before this tick settles them; once
    // every colour is its kind's, settling first changes nothing.
    if (!DrawEveryTick && ColorsSettled()) {
        SettleAgents();
        const rtl::TCanvasSettings end = EndOfFrame(from);
        // With solid pen and brush the next frame covers this one's every pixel, so this one
        // need not be drawn unless somebody looks at it.
        if (end.PenStyle == rtl::TPenStyle::Solid && end.BrushStyle == rtl::TBrushStyle::Solid) {
            FrameDue_ = true;
            DueStart_ = from;
            DueEnd_ = end;
            return;
        }
    }
    if (FrameDue_) rtl::ApplySettings(from, canvas);
    FrameDue_ = false;
    Stages.Start();
    DrawField(canvas);
    Stages.Mark(S::Field);
    if (CB_Verbind.Checked()) DrawTickBondLines();
    Stages.Mark(S::BondLines);
    SettleAgents();
    DrawAgents(canvas);
    Stages.Mark(S::Discs);
}

bool TWorld::ColorsSettled() const
{
    const std::int32_t n = Agents->Count();
    for (std::int32_t i = 0; i < n; ++i)
        if ((*Agents)[i].Color != agenten::KindColor((*Agents)[i].Kind)) return false;
    return true;
}

bool TWorld::FinishFrame()
{
    if (!FrameDue_) return false;
    FrameDue_ = false;
    rtl::TCanvas& canvas = BackBuffer->Canvas();
    rtl::ApplySettings(DueStart_, canvas);
    DrawField(canvas);
    // Nothing changed since the tick: the world draws its frame before it lets anything
    // change.
    if (CB_Verbind.Checked()) DrawTickBondLines();
    DrawAgents(canvas);
    return true;
}

void TWorld::DrawTickBondLines()
{
    ListsFromThisTick_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{ListsFromThisTick_};
    DrawBondLines();
}

rtl::TCanvasSettings TWorld::EndOfFrame(rtl::TCanvasSettings s) const
{
    // The field: each cell sets the pen width and both colours, the last cell's staying; a
    // brush colour also makes a clear brush solid.
    if (GridRows > 0 && GridCols > 0) {
        s.PenWidth = 1;
        s.Pen = s.Brush =
            Cells[static_cast<std::size_t>(GridRows - 1)][static_cast<std::size_t>(GridCols - 1)]->FillColor();
        s.BrushStyle = rtl::TBrushStyle::Solid;
    }
    const std::int32_t n = Agents->Count();
    // The bond lines: the pen ends where the last line ends (the agents set everything else).
    if (CB_Verbind.Checked()) {
        const auto rows = static_cast<std::int64_t>(Positions.size());
        bool found = false;
        for (std::int32_t i = n - 1; i >= 0 && !found; --i) {
            const agenten::TAgent& a = (*Agents)[i];
            for (const std::vector<std::int32_t>* list : {&a.Links, &a.Pairs})
                for (auto p = list->rbegin(); p != list->rend() && !found; ++p)
                    if (*p >= 0 && *p < rows) {
                        const auto& to = Positions[static_cast<std::size_t>(*p)];
                        s.PenX = to[0];
                        s.PenY = to[1];
                        found = true;
                    }
        }
    }
    if (n == 0) return s;
    // The agents: the last one's disc, or its range rings where they are shown.
    const agenten::TAgent& last = (*Agents)[n - 1];
    const auto ring = RingColour(last);
    const rtl::TEllipseOp op = ring ? RangeOp(last, 1, *ring) : last.DiscOp();
    s.PenWidth = 1;
    s.Pen = op.Pen;
    s.PenStyle = op.PenStyle;
    s.Brush = op.Brush;
    s.BrushStyle = op.BrushStyle;
    return s;
}

void TWorld::MovePhase()
{
    const std::int32_t n = Agents->Count();
    // Each agent moves by its own fields alone.
    const int workers = Workers.Workers(rtl::TStage::Discs, n);
    const std::int32_t radius = ScrollBar1.Position();
    rtl::ForEach(workers, n, [&](std::int64_t i) {
        agenten::TAgent& a = (*Agents)[static_cast<std::int32_t>(i)];
        // No distance is below a radius of 0 or less.
        if (radius > 0 && agenten::Distance(a.X, a.Y, MouseX, MouseY) < radius) {
            // Differences can exceed 32 bits when the pointer lies far off the plate.
            const double dx = static_cast<double>(static_cast<std::int64_t>(a.X) - MouseX);
            const double dy = static_cast<double>(static_cast<std::int64_t>(a.Y) - MouseY);
            a.SetVX(static_cast<double>(ForceSign * rtl::Round(dx * 0.1)));
            a.SetVY(static_cast<double>(ForceSign * rtl::Round(dy * 0.1)));
        }
        if (a.X < BoundLeft) a.SetX(BoundRight);
        if (a.X > BoundRight) a.SetX(BoundLeft);
        if (a.Y < BoundTop) a.SetY(BoundBottom);
        if (a.Y > BoundBottom) a.SetY(BoundTop);
        a.SetX(rtl::WrapAdd(a.X, rtl::Round(a.VX)));
        a.SetY(rtl::WrapAdd(a.Y, rtl::Round(a.VY)));
    });
}

} // namespace facsSteer
