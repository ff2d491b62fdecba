// A world made, filled, ticked and drawn without any window or control, against the same world
// in the headless window: the same agents, generator, cells and pictures.
#include <gtest/gtest.h>

#include <tuple>

#include "WorldFixture.h"
#include "facsSteer/TWorld.h"
#include "rtl/Errors.h"

namespace {

// Puts one world through direct calls and another through the headless window's controls, then
// compares the two exactly. Fill and Steer have to issue the same values in the same order, since
// a single extra random draw would shift what follows it. The second test checks that refused
// batches leave a fresh world unchanged.
void Fill(facsSteer::TWorld& world)
{
    // Set before the batches, because CreateBatch takes the number of agents from this setting.
    world.Settings.Text("Edi_NrRed").Value = "300";
    world.Settings.Check("CheckB_Zellen").Value = true;
    world.Settings.Check("CB_showBlau").Value = true;
    world.CreateBatch(agenten::KindRed);
    world.CreateBatch(agenten::KindBlue);
    world.CreateBatch(agenten::KindYellow);
    world.MovePointer(400, 200);
    world.Settings.Slider("ScrollBar1").Value = 60;
}

void Steer(testing_support::World& w)
{
    w.window.SetEdit("Edi_NrRed", "300");
    w.window.SetCheck("CheckB_Zellen", true);
    w.window.SetCheck("CB_showBlau", true);
    w.window.Click("Button_Create");
    w.window.Click("ButtonCreateB");
    w.window.Click("ButtonCreateY");
    w.window.MovePointer(400, 200);
    w.window.SetSlider("ScrollBar1", 60);
}

} // namespace

TEST(WorldAlone, TicksAndDrawsAsTheWindowsWorld)
{
    facsSteer::TWorld alone;
    alone.Create({8, 11, 769, 456});
    Fill(alone);
    testing_support::World w;
    Steer(w);
    for (int tick = 1; tick <= 30; ++tick) {
        alone.Step();
        if (tick == 12) {
            // Tick 12 has already run on this world. The window's side flips the force first, so
            // equal results also need these two calls not to depend on their order.
            alone.AttachDistChanged(agenten::KindBlue); // as the slider's handler does
            alone.FlipForce();
        }
        w.window.Idle();
        if (tick == 12) {
            w.window.Click("Button2");
            w.plate().World.AttachDistChanged(agenten::KindBlue);
        }
    }
    const facsSteer::TWorld& shown = w.plate().World;
    // The loop below indexes both lists by the lone world's count, so a mismatch has to stop the
    // test here.
    ASSERT_EQ(alone.Agents->Count(), shown.Agents->Count());
    EXPECT_EQ(alone.Rand.RandSeed, shown.Rand.RandSeed);
    EXPECT_EQ(alone.Ticks, shown.Ticks);
    for (std::int32_t i = 0; i < alone.Agents->Count(); ++i) {
        const agenten::TAgent &a = (*alone.Agents)[i], &b = (*shown.Agents)[i];
        ASSERT_EQ(std::tie(a.X, a.Y, a.VX, a.VY, a.BondState, a.Links, a.Pairs, a.Neighbors),
                  std::tie(b.X, b.Y, b.VX, b.VY, b.BondState, b.Links, b.Pairs, b.Neighbors))
            << i;
    }
    EXPECT_EQ(alone.Field, shown.Field);
    alone.FinishFrame();
    EXPECT_EQ(alone.BackBuffer->Pixels(), shown.BackBuffer->Pixels());
    // The frame drawn again into a canvas of its own, from the state as it stands.
    facsSteer::SoftBitmap copy(769, 456);
    // The canvas starts as the finished frame, so equality means that drawing the same state over
    // it changes no pixel.
    copy.Canvas().CopyRect(0, 0, 769, 456, alone.BackBuffer->Canvas(), 0, 0);
    facsSteer::TFrameScratch scratch;
    alone.Draw(copy.Canvas(), scratch);
    EXPECT_EQ(copy.Pixels(), alone.BackBuffer->Pixels());
}

TEST(WorldAlone, CommandsRefuseAsTheirBoxesSay)
{
    facsSteer::TWorld alone;
    alone.Create({8, 11, 769, 456});
    alone.Settings.Text("Edi_NrRed").Value = "12x";
    EXPECT_THROW(alone.CreateBatch(agenten::KindRed), rtl::EUserError);
    // This text parses as a number, so it has to be refused for its size.
    alone.Settings.Text("Edi_NrRed").Value = "40001";
    EXPECT_THROW(alone.CreateBatch(agenten::KindRed), rtl::EUserError);
    EXPECT_EQ(alone.Agents->Count(), 0);
    // The seed is still its start value, so the refusal comes before any random draw.
    EXPECT_EQ(alone.Rand.RandSeed, 0u);
}
