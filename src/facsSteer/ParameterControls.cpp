/*
 * Reacts to the panel's sliders and to the pause and force buttons. Perform calls these handlers
 * after finishing a postponed frame, so that frame still shows the state before the change. By
 * then the bound setting holds the new value, and a handler has only to refresh its label and
 * whatever copied the value earlier.
 */
#include "TMovePlate.h"
#include "rtl/Convert.h"
#include "rtl/Random.h"

namespace facsSteer {

void TMovePlate::ButtonPauseClick()
{
    Paused = Paused == 0 ? 1 : 0;
    // Form starts black with Paused at 0, so the two toggles stay in step and red goes with a
    // paused world.
    Form.SetColor(Form.Color() == rtl::clr::Red ? rtl::clr::Black : rtl::clr::Red);
}

void TMovePlate::Button2MouseUp()
{
    // At 1 MovePhase drives agents near the pointer away from it, at -1 towards it.
    ForceSign = -ForceSign;
}

void TMovePlate::ScrollBar1Change()
{
    // MovePhase reads this copy, not the slider.
    MouseRadius = ScrollBar1.Position();
    Label_Radius.SetCaption(rtl::IntToStr(MouseRadius));
}

void TMovePlate::ScrollBar_MinDistChange()
{
    // Nothing is copied here, as RunNeighborChecks reads the slider on each tick.
    Label_MinDist.SetCaption(rtl::IntToStr(ScrollBar_MinDist.Position()));
}

// Any move frees every agent of every kind and gives each a new random velocity.
void TMovePlate::ChangeAttachDist(std::int32_t kind, const TSliderSetting& bar, TLabel& label)
{
    const std::int32_t position = bar.Position();
    const std::int32_t n = Agents->Count();
    for (std::int32_t i = 0; i < n; ++i) {
        agenten::TAgent& a = (*Agents)[i];
        if (a.Kind == kind) a.SetAttachDist(position);
        a.SetBondState(0);
        // Random(3) yields 0 to 2, so each component becomes -1, 0 or 1. The draws advance the
        // shared generator and so influence later random values.
        a.SetVX(Rand.Random(3) - 1);
        a.SetVY(Rand.Random(3) - 1);
    }
    label.SetCaption(rtl::IntToStr(position));
}

// Unlike ChangeAttachDist, this leaves bonds and velocities alone.
void TMovePlate::ChangeRepelDist(std::int32_t kind, const TSliderSetting& bar, TLabel& label)
{
    const std::int32_t position = bar.Position();
    label.SetCaption(rtl::IntToStr(position));
    const std::int32_t n = Agents->Count();
    for (std::int32_t i = 0; i < n; ++i) {
        agenten::TAgent& a = (*Agents)[i];
        if (a.Kind == kind) a.SetRepelDist(position);
    }
}

void TMovePlate::ScrollBar_DistRotChange()
{
    ChangeAttachDist(agenten::KindRed, ScrollBar_DistRot, LabelDistRed);
}
void TMovePlate::ScrollBar_DistBlauChange()
{
    ChangeAttachDist(agenten::KindBlue, ScrollBar_DistBlau, Label_Sichtfeld);
}
void TMovePlate::ScrollBar_DistGelbChange()
{
    ChangeAttachDist(agenten::KindYellow, ScrollBar_DistGelb, LabelInterakt);
}
void TMovePlate::SB_RepelDistRotChange()
{
    ChangeRepelDist(agenten::KindRed, SB_RepelDistRot, Lbl_RepelDistRot);
}
void TMovePlate::SB_RepelDistBlauChange()
{
    ChangeRepelDist(agenten::KindBlue, SB_RepelDistBlau, Lbl_RepelDistBlau);
}
void TMovePlate::SB_RepelDistGelbChange()
{
    ChangeRepelDist(agenten::KindYellow, SB_RepelDistGelb, Lbl_RepelDistGelb);
}
// Existing agents keep their bond limit; AppendAgent reads the slider for new ones. The same holds
// for the other two kinds.
void TMovePlate::SB_BindRotChange()
{
    Lbl_BindRot.SetCaption(rtl::IntToStr(SB_BindRot.Position()));
}
void TMovePlate::SB_BindBlauChange()
{
    Lbl_BindBlau.SetCaption(rtl::IntToStr(SB_BindBlau.Position()));
}
void TMovePlate::SB_BindGelbChange()
{
    Lbl_BindGelb.SetCaption(rtl::IntToStr(SB_BindGelb.Position()));
}

} // namespace facsSteer
