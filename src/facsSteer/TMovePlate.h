#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Controls.h"
#include "Layout.h"
#include "TWorld.h"

namespace facsSteer {

// The main window's module: its controls, labels and handlers over the world it shows. Each
// handler is the world's operation and the label it rewrites; idle time ticks the world.
class TMovePlate {
public:
    // Resolves every control of the layout through `controls` and binds each control that sets
    // a value to its setting in the world; nothing is built until FormCreate.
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
    void BackBufferDrawn() { World.BackBufferDrawn(); }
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

    // The world this window shows.
    TWorld World;

    // The steps of the tick and the frame, on the world.
    void RunNeighborChecks() { World.RunNeighborChecks(); }
    void MarkCells() { World.MarkCells(); }
    void ComputeField() { World.ComputeField(); }
    void SumNeighborhood(std::int32_t row, std::int32_t col) { World.SumNeighborhood(row, col); }
    void SettleCells() { World.SettleCells(); }
    void SettleAgents() { World.SettleAgents(); }
    void DrawField(rtl::TCanvas& Canvas) { World.DrawField(Canvas); }
    void DrawBondLines() { World.DrawBondLines(); }
    void DrawAgents(rtl::TCanvas& Canvas) { World.DrawAgents(Canvas); }
    void DrawRanges(rtl::TCanvas& Canvas, const agenten::TAgent& Agent) const { World.DrawRanges(Canvas, Agent); }
    std::optional<rtl::TColor> RingColour(const agenten::TAgent& Agent) const { return World.RingColour(Agent); }
    rtl::TCanvasSettings EndOfFrame(rtl::TCanvasSettings start) const { return World.EndOfFrame(start); }
    static rtl::TEllipseOp RangeOp(const agenten::TAgent& Agent, std::int64_t ring, rtl::TColor pen)
    {
        return TWorld::RangeOp(Agent, ring, pen);
    }
    void CreateCells(rtl::TCanvas& Canvas) { World.CreateCells(Canvas); }

    // The world's values under the names the window module gives them.
    bool& DrawEveryTick = World.DrawEveryTick;
    TPaths& Paths = World.Paths;
    rtl::TWorkerPolicy& Workers = World.Workers;
    rtl::TStageClock& Stages = World.Stages;
    std::unique_ptr<agenten::TAgentList>& Agents = World.Agents;
    std::int32_t& GridCols = World.GridCols;
    std::int32_t& GridRows = World.GridRows;
    std::vector<std::vector<std::unique_ptr<cell::TCell>>>& Cells = World.Cells;
    std::vector<std::vector<std::int32_t>>& Field = World.Field;
    std::vector<std::array<std::int32_t, 2>>& Positions = World.Positions;
    std::int32_t& BoundLeft = World.BoundLeft;
    std::int32_t& BoundTop = World.BoundTop;
    std::int32_t& BoundRight = World.BoundRight;
    std::int32_t& BoundBottom = World.BoundBottom;
    std::int32_t& MouseX = World.MouseX;
    std::int32_t& MouseY = World.MouseY;
    std::int32_t& ForceSign = World.ForceSign;
    std::uint8_t& Paused = World.Paused;
    std::unique_ptr<SoftBitmap>& BackBuffer = World.BackBuffer;
    rtl::TRandom& Rand = World.Rand;
    std::uint64_t& Ticks = World.Ticks;
    std::uint64_t& CensusTick = World.CensusTick;
    TSettings& Settings = World.Settings;

    // Controls the handlers write, and the settings they read, by their controls' names.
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
    void ScreenUpdate();
    // The value labels as the sliders give them.
    void ShowSliderValues();
    // The new agents drawn on the plate and counted in the label.
    void ShowPopulation();
};

} // namespace facsSteer
