/*
 * Adds agents in batches or by a click on the plate, and removes them a hundred at a time. Both
 * ways of adding check the limit first, build agents through AppendAgent and finish with
 * ShowPopulation. A refusal is thrown as EUserError, which Perform turns into a message box.
 */
#include "TMovePlate.h"
#include "rtl/Convert.h"
#include "rtl/Errors.h"
#include "rtl/Random.h"

namespace facsSteer {

// The settings a kind's new agents take their parameters from.
struct TMovePlate::TKindSources {
    // The references below point at live settings, so values are read when an agent is built.
    std::int32_t Kind;
    const TTextSetting& Count;
    const TSliderSetting& MaxBonds;
    const TSliderSetting& AttachDist;
    const TSliderSetting& RepelDist;
};

void TMovePlate::CheckRoomFor(std::int64_t count) const
{
    // The sum is formed in 64 bits and cannot wrap. A count of 0 or less passes, and CreateBatch
    // then adds nothing.
    if (count > 0 && Agents->Count() + count > kMaxAgents)
        throw rtl::EUserError("Zu viele Knotenpunkte (höchstens " + rtl::IntToStr(kMaxAgents) + ")");
}

void TMovePlate::AppendAgent(std::int32_t kind, std::int32_t x, std::int32_t y, const TKindSources& s)
{
    auto a = std::make_unique<agenten::TAgent>();
    a->SetX(x);
    a->SetY(y);
    a->SetVX(Rand.Random(3) - 1);
    a->SetVY(Rand.Random(3) - 1);
    a->SetRadius(3);
    a->SetBondState(0);
    a->SetKind(kind);
    a->SetMaxBonds(s.MaxBonds.Position());
    a->SetAttachDist(s.AttachDist.Position());
    a->SetRepelDist(s.RepelDist.Position());
    // The list takes ownership; a must not be used after this.
    Agents->Add(std::move(a));
}

void TMovePlate::ShowPopulation()
{
    SettleAgents();
    // Draws straight onto the visible plate, so new agents appear even while paused, when no tick
    // runs.
    DrawAgents(ImagePaint.Canvas());
    Label2.SetCaption(rtl::IntToStr(Agents->Count()));
}

void TMovePlate::CreateBatch(const TKindSources& s, std::int32_t xRange)
{
    const std::int32_t count = rtl::StrToInt(s.Count.Text());
    // Checked for the whole batch before the first agent is added, so a refused batch leaves the
    // population unchanged.
    CheckRoomFor(count);
    for (std::int32_t i = 0; i < count; ++i) {
        // Separate statements fix the order of the draws as x, then y, which the arguments of one
        // call would not guarantee.
        const std::int32_t x = Rand.Random(xRange);
        const std::int32_t y = Rand.Random(450);
        AppendAgent(s.Kind, x, y, s);
    }
    ShowPopulation();
}

void TMovePlate::Button_CreateClick()
{
    CreateBatch({agenten::KindRed, Edi_NrRed, SB_BindRot, ScrollBar_DistRot, SB_RepelDistRot}, 760);
}

void TMovePlate::ButtonCreateBClick()
{
    CreateBatch({agenten::KindBlue, Edi_NrBlau, SB_BindBlau, ScrollBar_DistBlau, SB_RepelDistBlau}, 760);
}

void TMovePlate::ButtonCreateYClick()
{
    CreateBatch({agenten::KindYellow, Edi_NrGelb, SB_BindGelb, ScrollBar_DistGelb, SB_RepelDistGelb}, 750);
}

void TMovePlate::ImagePaintClick()
{
    CheckRoomFor(1);
    // Uses the last position that ImagePaintMouseMove recorded. The count box is passed only to
    // complete the struct; a click adds one agent.
    AppendAgent(agenten::KindRed, MouseX, MouseY,
                {agenten::KindRed, Edi_NrRed, SB_BindRot, ScrollBar_DistRot, SB_RepelDistRot});
    ShowPopulation();
}

void TMovePlate::Button_DeleteClick()
{
    Agents->SetCount(static_cast<std::int64_t>(Agents->Count()) - 100);
    // Only the number is refreshed here; the plate keeps its picture until something draws again.
    Label2.SetCaption(rtl::IntToStr(Agents->Count()));
}

} // namespace facsSteer
