// Worlds chosen by the fuzzer, one tick on the list-order path and one on the fast path: every
// dump field, the generator state and every pixel of the frame must be equal, and so must the
// observables, which the fast path's scan counts as it goes (its census). The agents lie
// on, off and far off the grid, with any distances and capacities, some with lists left by an
// earlier scan that name agents removed since.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "headless/HeadlessWindow.h"
#include "headless/SoftBitmap.h"
#include "observe/Dump.h"
#include "observe/Observables.h"

namespace {

std::int32_t Coordinate(FuzzedDataProvider& in, std::int32_t extent)
{
    switch (in.ConsumeIntegralInRange(0, 7)) {
    case 0: return in.ConsumeIntegral<std::int32_t>(); // anywhere
    case 1: return in.ConsumeIntegralInRange<std::int32_t>(-3000, 3000); // off the grid
    case 2: return in.ConsumeIntegralInRange<std::int32_t>(-15, 15); // across the edge
    default: return in.ConsumeIntegralInRange<std::int32_t>(0, extent);
    }
}

void Populate(FuzzedDataProvider& in, ui::HeadlessWindow& w)
{
    agenten::TAgentList& list = *w.Plate().Agents;
    const auto n = in.ConsumeIntegralInRange<std::int32_t>(0, 120);
    for (std::int32_t i = 0; i < n && in.remaining_bytes() > 0; ++i) {
        auto a = std::make_unique<agenten::TAgent>();
        a->Kind = in.ConsumeIntegralInRange(0, 2);
        a->Color = agenten::KindColor(a->Kind);
        a->X = Coordinate(in, 768);
        a->Y = Coordinate(in, 455);
        a->Radius = 3;
        a->AttachDist = in.ConsumeBool() ? in.ConsumeIntegralInRange(0, 4) : in.ConsumeIntegralInRange(5, 200);
        a->RepelDist = in.ConsumeIntegralInRange(1, 30);
        a->MaxBonds = in.ConsumeIntegralInRange(1, 10);
        a->BondCount = in.ConsumeIntegralInRange(0, a->MaxBonds);
        a->BondState = in.ConsumeIntegralInRange(0, 2);
        a->VX = in.ConsumeIntegralInRange(-6, 6) * 0.5;
        a->VY = in.ConsumeIntegralInRange(-6, 6) * 0.5;
        if (in.ConsumeBool()) { // lists of an earlier scan, possibly naming agents gone since
            a->Neighbors = {in.ConsumeIntegralInRange(0, n + 5), in.ConsumeIntegralInRange(0, n + 5)};
            a->Pairs = {in.ConsumeIntegralInRange(0, n + 5)};
            a->Links = {in.ConsumeIntegralInRange(0, n + 5)};
            a->NearestSameDist = in.ConsumeIntegralInRange(0, 300);
        }
        list.Add(std::move(a));
    }
    if (in.ConsumeBool()) list.SetCount(list.Count() / 2); // removals leave stale indices
    w.SetCheck("CheckB_Zellen", in.ConsumeBool());
    w.SetCheck("CB_Verbind", in.ConsumeBool());
    w.SetCheck("CB_showRed", in.ConsumeBool());
    w.SetCheck("CB_showBlau", in.ConsumeBool());
    w.SetCheck("CB_showGelb", in.ConsumeBool());
    w.SetSlider("ScrollBar_MinDist", in.ConsumeIntegralInRange(1, 50));
    w.SetSlider("ScrollBar1", in.ConsumeIntegralInRange(0, 200));
    w.MovePointer(Coordinate(in, 768), Coordinate(in, 455));
    if (in.ConsumeBool()) w.Click("Button2");
    w.Plate().Rand.RandSeed = in.ConsumeIntegral<std::uint32_t>();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static ui::HeadlessWindow reference, fast;
    reference.Reset();
    fast.Reset();
    reference.Plate().Paths = facsSteer::TPaths::Reference();
    if (size % 2 != 0) fast.Plate().Paths.Pass = agenten::TPass::Scalar;
    for (ui::HeadlessWindow* w : {&reference, &fast}) {
        FuzzedDataProvider in(data, size);
        Populate(in, *w);
        w->Plate().CensusTick = w->Plate().Ticks + 1;
        w->Idle(1);
    }
    if (ui::DumpJson(reference, true) != ui::DumpJson(fast, true)) std::abort();
    if (reference.Plate().Agents->BondCensus() || !fast.Plate().Agents->BondCensus()) std::abort();
    if (ui::ObservablesCsvRow(ui::Observe(reference.Plate().World, 1)) !=
        ui::ObservablesCsvRow(ui::Observe(fast.Plate().World, 1)))
        std::abort();
    const auto& a = static_cast<const ui::SoftBitmap&>(*reference.Plate().BackBuffer);
    const auto& b = static_cast<const ui::SoftBitmap&>(*fast.Plate().BackBuffer);
    if (a.Pixels() != b.Pixels()) std::abort();
    return 0;
}
