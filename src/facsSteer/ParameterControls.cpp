/*
 * Handlers for the parameter controls: most copy a setting into its value label, and the distance
 * sliders also pass the change on to the agents. They read the setting, not the control, so the
 * control must have written its bound setting before its handler runs.
 */
#include "TMovePlate.h"
#include "rtl/Convert.h"

namespace facsSteer {

void TMovePlate::ButtonPauseClick()
{
    World.TogglePause();
    // The colour flips on its own and is not derived from Paused. The two agree because FormCreate
    // and Restart set black along with Paused 0.
    Form.SetColor(Form.Color() == rtl::clr::Red ? rtl::clr::Black : rtl::clr::Red);
}

void TMovePlate::Button2MouseUp()
{
    World.FlipForce();
}

void TMovePlate::ScrollBar1Change()
{
    Label_Radius.SetCaption(rtl::IntToStr(ScrollBar1.Position()));
}

void TMovePlate::ScrollBar_MinDistChange()
{
    Label_MinDist.SetCaption(rtl::IntToStr(ScrollBar_MinDist.Position()));
}

void TMovePlate::ScrollBar_DistRotChange()
{
    // Gives the agents of every kind new random velocities, not just the red ones, so moving this
    // slider also advances the generator.
    World.AttachDistChanged(agenten::KindRed);
    LabelDistRed.SetCaption(rtl::IntToStr(ScrollBar_DistRot.Position()));
}
void TMovePlate::ScrollBar_DistBlauChange()
{
    World.AttachDistChanged(agenten::KindBlue);
    Label_Sichtfeld.SetCaption(rtl::IntToStr(ScrollBar_DistBlau.Position()));
}
void TMovePlate::ScrollBar_DistGelbChange()
{
    World.AttachDistChanged(agenten::KindYellow);
    LabelInterakt.SetCaption(rtl::IntToStr(ScrollBar_DistGelb.Position()));
}
void TMovePlate::SB_RepelDistRotChange()
{
    Lbl_RepelDistRot.SetCaption(rtl::IntToStr(SB_RepelDistRot.Position()));
    World.RepelDistChanged(agenten::KindRed);
}
void TMovePlate::SB_RepelDistBlauChange()
{
    Lbl_RepelDistBlau.SetCaption(rtl::IntToStr(SB_RepelDistBlau.Position()));
    World.RepelDistChanged(agenten::KindBlue);
}
void TMovePlate::SB_RepelDistGelbChange()
{
    Lbl_RepelDistGelb.SetCaption(rtl::IntToStr(SB_RepelDistGelb.Position()));
    World.RepelDistChanged(agenten::KindYellow);
}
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
