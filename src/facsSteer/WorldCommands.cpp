/*
 * Turns the window's settings and the pointer position into changes to the agent list: adding
 * agents in batches or singly, cutting the list from its end, and passing slider changes on to
 * existing agents. Both ways of adding check the population limit first and then share
 * AppendAgent. Random values come from the world's one generator, so the number and order of draws
 * shape the world that follows.
 */
#include "TWorld.h"
#include "agenten/TAgent.h"
#include "rtl/Convert.h"
#include "rtl/Errors.h"
#include "rtl/Random.h"

namespace facsSteer {

// The settings a kind's new agents take their parameters from, and how far across the plate
// a batch of the kind is spread.
struct TWorld::TKindSources {
    const TTextSetting& Count;
    const TSliderSetting& MaxBonds;
    const TSliderSetting& AttachDist;
    const TSliderSetting& RepelDist;
    std::int32_t XRange;
};

TWorld::TKindSources TWorld::SourcesOf(std::int32_t kind) const
{
    if (kind == agenten::KindBlue) return {Edi_NrBlau, SB_BindBlau, ScrollBar_DistBlau, SB_RepelDistBlau, 760};
    if (kind == agenten::KindYellow) return {Edi_NrGelb, SB_BindGelb, ScrollBar_DistGelb, SB_RepelDistGelb, 750};
    return {Edi_NrRed, SB_BindRot, ScrollBar_DistRot, SB_RepelDistRot, 760};
}

void TWorld::CheckRoomFor(std::int64_t count) const
{
    // The sum is taken in 64 bits, so a huge count cannot wrap past the limit: with 39990 agents,
    // 10 more pass and 11 are refused. Zero and negative counts pass.
    if (count > 0 && Agents->Count() + count > kMaxAgents)
        throw rtl::EUserError("Zu viele Knotenpunkte (höchstens " + rtl::IntToStr(kMaxAgents) + ")");
}

void TWorld::AppendAgent(std::int32_t kind, std::int32_t x, std::int32_t y, const TKindSources& s)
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
    Agents->Add(std::move(a));
}

void TWorld::CreateBatch(std::int32_t kind)
{
    const TKindSources s = SourcesOf(kind);
    const std::int32_t count = rtl::StrToInt(s.Count.Text());
    CheckRoomFor(count);
    for (std::int32_t i = 0; i < count; ++i) {
        // Drawn in statements of their own, because C++ leaves the evaluation order of call
        // arguments open and the two draws could swap.
        const std::int32_t x = Rand.Random(s.XRange);
        const std::int32_t y = Rand.Random(450);
        AppendAgent(kind, x, y, s);
    }
}

void TWorld::AddAgentAtPointer()
{
    CheckRoomFor(1);
    AppendAgent(agenten::KindRed, MouseX, MouseY, SourcesOf(agenten::KindRed));
}

void TWorld::DeleteLast(std::int32_t count)
{
    Agents->SetCount(static_cast<std::int64_t>(Agents->Count()) - count);
}

void TWorld::AttachDistChanged(std::int32_t kind)
{
    const std::int32_t position = SourcesOf(kind).AttachDist.Position();
    const std::int32_t n = Agents->Count();
    for (std::int32_t i = 0; i < n; ++i) {
        agenten::TAgent& a = (*Agents)[i];
        if (a.Kind == kind) a.SetAttachDist(position);
        // Outside the kind test: agents of the other kinds also get bond state 0 and new
        // velocities, at two draws each.
        a.SetBondState(0);
        a.SetVX(Rand.Random(3) - 1);
        a.SetVY(Rand.Random(3) - 1);
    }
}

void TWorld::RepelDistChanged(std::int32_t kind)
{
    const std::int32_t position = SourcesOf(kind).RepelDist.Position();
    const std::int32_t n = Agents->Count();
    for (std::int32_t i = 0; i < n; ++i) {
        agenten::TAgent& a = (*Agents)[i];
        if (a.Kind == kind) a.SetRepelDist(position);
    }
}

} // namespace facsSteer
