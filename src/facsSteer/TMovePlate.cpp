/*
 * Ties the window's controls to the world: the constructor resolves the controls and binds them to
 * settings, FormCreate builds the world, and idle calls then tick it. A tick that drew its picture
 * hands the back buffer to the plate; one that left it due shows nothing until FinishFrame.
 * Commands go through Perform, which draws a due frame first and turns a user error into an error
 * box. The population commands draw on the plate directly, without touching the back buffer.
 */
#include "TMovePlate.h"

#include "rtl/Convert.h"
#include "rtl/Errors.h"

namespace facsSteer {

// Each control is looked up by the name of the member that holds it, each setting by its
// control's name.
#define MOVEPLATE_CONTROL(Kind, Name) Name(c.Kind(#Name))
// World is declared before these reference members, so its settings already exist when they are
// bound.
#define MOVEPLATE_SETTING(Name) Name(World.Name)

TMovePlate::TMovePlate(TControls& c)
    : Form(c.Form()), MOVEPLATE_CONTROL(Image, ImagePaint), MOVEPLATE_CONTROL(Label, Label2),
      MOVEPLATE_CONTROL(Label, Label_Radius), MOVEPLATE_CONTROL(Label, Label_MinDist),
      MOVEPLATE_CONTROL(Label, LabelDistRed), MOVEPLATE_CONTROL(Label, Label_Sichtfeld),
      MOVEPLATE_CONTROL(Label, LabelInterakt), MOVEPLATE_CONTROL(Label, Lbl_RepelDistRot),
      MOVEPLATE_CONTROL(Label, Lbl_RepelDistBlau), MOVEPLATE_CONTROL(Label, Lbl_RepelDistGelb),
      MOVEPLATE_CONTROL(Label, Lbl_BindRot), MOVEPLATE_CONTROL(Label, Lbl_BindBlau),
      MOVEPLATE_CONTROL(Label, Lbl_BindGelb), MOVEPLATE_SETTING(ScrollBar1), MOVEPLATE_SETTING(ScrollBar_MinDist),
      MOVEPLATE_SETTING(ScrollBar_DistRot), MOVEPLATE_SETTING(ScrollBar_DistBlau),
      MOVEPLATE_SETTING(ScrollBar_DistGelb), MOVEPLATE_SETTING(SB_RepelDistRot), MOVEPLATE_SETTING(SB_RepelDistBlau),
      MOVEPLATE_SETTING(SB_RepelDistGelb), MOVEPLATE_SETTING(SB_BindRot), MOVEPLATE_SETTING(SB_BindBlau),
      MOVEPLATE_SETTING(SB_BindGelb), MOVEPLATE_SETTING(CheckB_Zellen), MOVEPLATE_SETTING(CB_Verbind),
      MOVEPLATE_SETTING(CB_showRed), MOVEPLATE_SETTING(CB_showBlau), MOVEPLATE_SETTING(CB_showGelb),
      MOVEPLATE_SETTING(Edi_NrRed), MOVEPLATE_SETTING(Edi_NrBlau), MOVEPLATE_SETTING(Edi_NrGelb)
{
    for (const TControlSpec* spec : SettingSpecs()) {
        if (spec->Kind == TControlKind::ScrollBar) c.ScrollBar(spec->Name).Bind(Settings.Slider(spec->Name));
        if (spec->Kind == TControlKind::CheckBox) c.CheckBox(spec->Name).Bind(Settings.Check(spec->Name));
        if (spec->Kind == TControlKind::Edit) c.Edit(spec->Name).Bind(Settings.Text(spec->Name));
    }
}

#undef MOVEPLATE_SETTING
#undef MOVEPLATE_CONTROL

TMovePlate::~TMovePlate()
{
    // Covers a window that goes away without FormDestroy. After FormDestroy, Created is false and
    // the world is not torn down a second time.
    if (World.Created()) FormDestroy();
}

void TMovePlate::FormCreate()
{
    Form.SetColor(rtl::clr::Black);
    World.Create({ImagePaint.Left(), ImagePaint.Top(), ImagePaint.Width(), ImagePaint.Height()});
    ShowSliderValues();
}

// Reads the settings, not the scroll bars, so on a restart the controls must be back at their
// laid-out values before this runs.
void TMovePlate::ShowSliderValues()
{
    Label_Radius.SetCaption(rtl::IntToStr(ScrollBar1.Position()));
    Label_MinDist.SetCaption(rtl::IntToStr(ScrollBar_MinDist.Position()));
    LabelInterakt.SetCaption(rtl::IntToStr(ScrollBar_DistGelb.Position()));
    Label_Sichtfeld.SetCaption(rtl::IntToStr(ScrollBar_DistBlau.Position()));
    LabelDistRed.SetCaption(rtl::IntToStr(ScrollBar_DistRot.Position()));
    Lbl_RepelDistRot.SetCaption(rtl::IntToStr(SB_RepelDistRot.Position()));
    Lbl_RepelDistBlau.SetCaption(rtl::IntToStr(SB_RepelDistBlau.Position()));
    Lbl_RepelDistGelb.SetCaption(rtl::IntToStr(SB_RepelDistGelb.Position()));
    Lbl_BindRot.SetCaption(rtl::IntToStr(SB_BindRot.Position()));
    Lbl_BindBlau.SetCaption(rtl::IntToStr(SB_BindBlau.Position()));
    Lbl_BindGelb.SetCaption(rtl::IntToStr(SB_BindGelb.Position()));
}

void TMovePlate::FormDestroy()
{
    World.Destroy();
}

void TMovePlate::Restart()
{
    // Needs a world that FormCreate has built, since its agents and back buffer are reused rather
    // than made again.
    World.Restart();
    // The rest as FormCreate sets it, from the controls as laid out.
    Form.SetColor(rtl::clr::Black);
    ShowSliderValues();
}

void TMovePlate::Perform(THandler handler)
{
    if (handler == nullptr) return; // a setting the world only reads, when it needs it
    // Has to precede the handler: a due frame is drawn from the live agents and settings, so
    // drawing it afterwards would show the handler's change in the last tick's picture.
    FinishFrame();
    try {
        (this->*handler)();
    } catch (const rtl::EUserError& e) {
        Form.ShowError(rtl::BoxMessage(e.Message()));
    }
}

void TMovePlate::ApplicationEvents1Idle(bool& Done)
{
    if (Paused != 0) {
        // True lets the message loop wait for the next message; the false below asks for another
        // idle call at once, which keeps the ticks coming.
        Done = true;
        return;
    }
    Done = false;
    Step();
}

void TMovePlate::Step()
{
    try {
        // False means the tick ran but left its picture due, so there is nothing new to show and
        // no screen time to mark.
        if (!World.Step()) return;
        ScreenUpdate();
        Stages.Mark(rtl::TTickStage::Screen);
    } catch (const rtl::EUserError& e) {
        Form.ShowError(rtl::BoxMessage(e.Message()));
    }
}

void TMovePlate::FinishFrame()
{
    if (World.FinishFrame()) ScreenUpdate();
}

void TMovePlate::ImagePaintMouseMove(std::int32_t X, std::int32_t Y)
{
    // MovePhase pushes the agents within ScrollBar1's radius of this point, and a click on the
    // plate adds an agent there.
    World.MovePointer(X, Y);
}

void TMovePlate::ScreenUpdate()
{
    ImagePaint.Invalidate();
    ImagePaint.ShowPicture(*BackBuffer);
}

void TMovePlate::ShowPopulation()
{
    // DrawAgents only reads colours, so they are settled first, for the agents already present as
    // well as the new ones.
    SettleAgents();
    DrawAgents(ImagePaint.Canvas());
    Label2.SetCaption(rtl::IntToStr(Agents->Count()));
}

void TMovePlate::Button_CreateClick()
{
    // A user error here leaves the population unchanged and skips ShowPopulation, so plate and
    // label stay as they were.
    World.CreateBatch(agenten::KindRed);
    ShowPopulation();
}

void TMovePlate::ButtonCreateBClick()
{
    World.CreateBatch(agenten::KindBlue);
    ShowPopulation();
}

void TMovePlate::ButtonCreateYClick()
{
    World.CreateBatch(agenten::KindYellow);
    ShowPopulation();
}

void TMovePlate::ImagePaintClick()
{
    World.AddAgentAtPointer();
    ShowPopulation();
}

void TMovePlate::Button_DeleteClick()
{
    World.DeleteLast(100);
    // Only the count is rewritten; the plate keeps its picture until the next ScreenUpdate.
    Label2.SetCaption(rtl::IntToStr(Agents->Count()));
}

} // namespace facsSteer
