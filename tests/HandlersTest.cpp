/*
 * Drives the window's controls as a person would and checks what their handlers do to the world.
 * Each test works on a fresh World, which starts with RandSeed 0, so the expected positions and
 * velocities can be computed with DrawAt and the number of draws proved by comparing RandSeed with
 * RandSkip. The tests cover the start values, creating and removing agents with the population
 * limit, and the sliders and buttons that change parameters. Refused actions are checked as
 * closely as successful ones: the message lands in errors, while agents, labels and generator stay
 * as they were.
 */
#include <gtest/gtest.h>

#include "WorldFixture.h"
#include "headless/SoftBitmap.h"

using testing_support::DrawAt;
using testing_support::World;

TEST(FormCreate, StartValues)
{
    World w;
    auto& p = w.plate();
    EXPECT_EQ(p.Agents->Count(), 0);
    EXPECT_EQ(p.GridCols, 77);
    EXPECT_EQ(p.GridRows, 46);
    EXPECT_EQ(p.BoundLeft, 3);
    EXPECT_EQ(p.BoundTop, 6);
    EXPECT_EQ(p.BoundRight, 764);
    EXPECT_EQ(p.BoundBottom, 451);
    EXPECT_EQ(p.ScrollBar1.Position(), 0);
    EXPECT_EQ(p.ForceSign, 1);
    EXPECT_EQ(p.Paused, 0);
    EXPECT_EQ(p.Form.Color(), rtl::clr::Black);
    EXPECT_EQ(p.BackBuffer->Width(), 769);
    EXPECT_EQ(p.BackBuffer->Height(), 456);
    const std::pair<const char*, const char*> labels[] = {{"Label2", "0000"},
                                                          {"Label_Radius", "0"},
                                                          {"Label_MinDist", "5"},
                                                          {"LabelInterakt", "14"},
                                                          {"Label_Sichtfeld", "30"},
                                                          {"LabelDistRed", "75"},
                                                          {"Lbl_RepelDistRot", "10"},
                                                          {"Lbl_RepelDistBlau", "10"},
                                                          {"Lbl_RepelDistGelb", "6"},
                                                          {"Lbl_BindRot", "6"},
                                                          {"Lbl_BindBlau", "6"},
                                                          {"Lbl_BindGelb", "6"},
                                                          {"Label1", "Anzahl Knotenpunkte:"}};
    // Label2 starts as "0000" and turns into a plain number once the population changes, which
    // lets later tests tell an untouched label from one that was rewritten.
    for (const auto& [name, text] : labels) EXPECT_EQ(w.label(name), text) << name;
    // The plate has no picture until something is drawn, so a null picture also proves that a
    // handler stopped before drawing.
    EXPECT_EQ(w.window.PlatePicture(), nullptr);
}

TEST(Population, BatchesDrawFourNumbersPerAgentInOrder)
{
    const struct {
        const char* button;
        std::int32_t kind, xRange, attach, repel;
    } cases[] = {
        {"Button_Create", 0, 760, 75, 10}, {"ButtonCreateB", 1, 760, 30, 10}, {"ButtonCreateY", 2, 750, 14, 6}};
    // The three count boxes hold the same number, so the button alone decides the kind, the
    // distances and the range for X.
    for (const auto& c : cases) {
        World w;
        w.window.SetEdit("Edi_NrRed", "3");
        w.window.SetEdit("Edi_NrBlau", "3");
        w.window.SetEdit("Edi_NrGelb", "3");
        w.window.Click(c.button);
        ASSERT_EQ(w.agents().Count(), 3);
        for (std::int32_t i = 0; i < 3; ++i) {
            const auto& a = w.agent(i);
            // An agent takes four draws in the order X, Y, VX, VY, so agent 2 uses draws 8 to 11.
            // Changing that order or adding a draw would shift the agents after it.
            const auto k = static_cast<std::uint64_t>(4 * i);
            EXPECT_EQ(a.X, DrawAt(0, k, c.xRange));
            EXPECT_EQ(a.Y, DrawAt(0, k + 1, 450));
            // Random(3) yields 0 to 2, so a velocity component is -1, 0 or 1.
            EXPECT_EQ(a.VX, DrawAt(0, k + 2, 3) - 1);
            EXPECT_EQ(a.VY, DrawAt(0, k + 3, 3) - 1);
            EXPECT_EQ(a.Kind, c.kind);
            EXPECT_EQ(a.Radius, 3);
            EXPECT_EQ(a.MaxBonds, 6);
            EXPECT_EQ(a.AttachDist, c.attach);
            EXPECT_EQ(a.RepelDist, c.repel);
            EXPECT_EQ(a.Color, agenten::KindColor(c.kind)); // drawn onto the plate at once
        }
        // Three agents at four draws each move the generator on by exactly 12.
        EXPECT_EQ(w.plate().Rand.RandSeed, rtl::RandSkip(0, 12));
        EXPECT_EQ(w.label("Label2"), "3");
        ASSERT_NE(w.window.PlatePicture(), nullptr);
        const auto& a0 = w.agent(0);
        EXPECT_EQ(w.window.PlatePicture()->Pixel(a0.X, a0.Y), ui::ToPixel(agenten::KindColor(c.kind)));
    }
}

TEST(Population, DefaultBatchesAreTheSameOnEveryRun)
{
    World first;
    first.window.Click("Button_Create");
    const std::int32_t x0 = first.agent(0).X, x49 = first.agent(49).X;
    World second;
    second.window.Click("Button_Create");
    // Without an edit the box for reds stands at 50.
    EXPECT_EQ(second.agents().Count(), 50);
    EXPECT_EQ(second.agent(0).X, x0);
    EXPECT_EQ(second.agent(49).X, x49);
    // The first draw from seed 0 is 0, which fixes the start state itself and not just the
    // agreement of two runs.
    EXPECT_EQ(x0, 0);
}

TEST(Population, CountBoxTextsAndTheirErrors)
{
    // Leading blanks and a $ prefix for hexadecimal are accepted, a trailing blank is not. A
    // negative count is a valid number that creates nothing, and 40001 is one above the limit.
    const struct {
        const char* text;
        std::int32_t created;
        const char* error;
    } cases[] = {
        {"0", 0, nullptr},
        {"-5", 0, nullptr},
        {"  2", 2, nullptr},
        {"$3", 3, nullptr},
        {"2 ", 0, "'2 ' ist kein gültiger Integerwert."},
        {"", 0, "'' ist kein gültiger Integerwert."},
        {"zwei", 0, "'zwei' ist kein gültiger Integerwert."},
        {"40001", 0, "Zu viele Knotenpunkte (höchstens 40000)"},
        {"2147483647", 0, "Zu viele Knotenpunkte (höchstens 40000)"},
    };
    for (const auto& c : cases) {
        World w;
        w.window.SetEdit("Edi_NrBlau", c.text);
        w.window.Click("ButtonCreateB");
        EXPECT_EQ(w.agents().Count(), c.created) << c.text;
        // The text is judged before anything happens, so a refused count leaves label, generator
        // and picture alone.
        if (c.error != nullptr) {
            ASSERT_EQ(w.errors.size(), 1u) << c.text;
            EXPECT_EQ(w.errors[0], c.error);
            EXPECT_EQ(w.label("Label2"), "0000"); // untouched
            EXPECT_EQ(w.plate().Rand.RandSeed, 0u); // nothing drawn from the generator
            EXPECT_EQ(w.window.PlatePicture(), nullptr);
        } else {
            EXPECT_TRUE(w.errors.empty()) << c.text;
            EXPECT_EQ(w.label("Label2"), std::to_string(c.created));
            EXPECT_NE(w.window.PlatePicture(), nullptr); // drawn even when nothing was created
        }
    }
}

TEST(Population, LimitCountsTheWholePopulation)
{
    World w;
    w.window.SetEdit("Edi_NrRed", "39999");
    w.window.Click("Button_Create");
    const std::uint32_t seed = w.plate().Rand.RandSeed;
    // 39999 + 2 would exceed 40000. The batch is refused as a whole; it is not cut down to the one
    // agent that would still fit.
    w.window.SetEdit("Edi_NrRed", "2");
    w.window.Click("Button_Create");
    EXPECT_EQ(w.agents().Count(), 39999);
    w.window.ClickPlate();
    EXPECT_EQ(w.agents().Count(), 40000);
    w.window.ClickPlate();
    EXPECT_EQ(w.agents().Count(), 40000);
    EXPECT_EQ(w.label("Label2"), "40000");
    ASSERT_EQ(w.errors.size(), 2u);
    EXPECT_EQ(w.errors[1], "Zu viele Knotenpunkte (höchstens 40000)");
    // Only the one successful click drew numbers, two for its velocity; the refused batch and the
    // refused click drew none.
    EXPECT_EQ(w.plate().Rand.RandSeed, rtl::RandSkip(seed, 2));
}

TEST(Population, PlateClickCreatesARedAtThePointer)
{
    World w;
    w.window.SetSlider("SB_BindRot", 9);
    // The point lies outside the plate on both axes, and the agent takes it over without clamping.
    w.window.MovePointer(-40, 1000);
    w.window.ClickPlate();
    ASSERT_EQ(w.agents().Count(), 1);
    EXPECT_EQ(w.agent(0).X, -40);
    EXPECT_EQ(w.agent(0).Y, 1000);
    // The position comes from the pointer, so the velocity uses the first two draws instead of the
    // third and fourth.
    EXPECT_EQ(w.agent(0).VX, DrawAt(0, 0, 3) - 1);
    EXPECT_EQ(w.agent(0).VY, DrawAt(0, 1, 3) - 1);
    EXPECT_EQ(w.agent(0).MaxBonds, 9);
    EXPECT_EQ(w.agent(0).Kind, 0);
    EXPECT_EQ(w.label("Label2"), "1");
}

TEST(Population, RemovalCutsTheNewestHundred)
{
    World w;
    w.window.SetEdit("Edi_NrRed", "140");
    w.window.Click("Button_Create");
    // Index 39 is the last agent left after 140 - 100, so an unchanged X shows that the cut was
    // made at the end of the list.
    const std::int32_t x39 = w.agent(39).X;
    w.window.Click("Button_Delete");
    EXPECT_EQ(w.agents().Count(), 40);
    EXPECT_EQ(w.agent(39).X, x39);
    EXPECT_EQ(w.label("Label2"), "40");
    // 40 - 100 = -60 is a negative count, so the list refuses it and keeps its 40 agents. The
    // message carries that number.
    w.window.Click("Button_Delete");
    EXPECT_EQ(w.agents().Count(), 40);
    ASSERT_EQ(w.errors.size(), 1u);
    EXPECT_EQ(w.errors[0], "Zu viele Einträge in der Liste (-60)");
    EXPECT_EQ(w.label("Label2"), "40");

    World empty;
    empty.window.Click("Button_Delete");
    EXPECT_EQ(empty.errors.at(0), "Zu viele Einträge in der Liste (-100)");
    EXPECT_EQ(empty.label("Label2"), "0000");
}

TEST(Parameters, PauseAndAttractRepel)
{
    World w;
    w.window.Click("ButtonPause");
    EXPECT_EQ(w.plate().Paused, 1);
    EXPECT_EQ(w.plate().Form.Color(), rtl::clr::Red);
    w.window.Click("ButtonPause");
    EXPECT_EQ(w.plate().Paused, 0);
    EXPECT_EQ(w.plate().Form.Color(), rtl::clr::Black);
    w.window.Click("Button2");
    EXPECT_EQ(w.plate().ForceSign, -1);
    w.window.Click("Button2");
    EXPECT_EQ(w.plate().ForceSign, 1);
}

TEST(Parameters, SlidersRewriteTheirLabels)
{
    const struct {
        const char* slider;
        std::int32_t pos;
        const char* label;
    } cases[] = {{"ScrollBar1", 120, "Label_Radius"},
                 {"ScrollBar_MinDist", 50, "Label_MinDist"},
                 {"ScrollBar_DistRot", 200, "LabelDistRed"},
                 {"ScrollBar_DistBlau", 5, "Label_Sichtfeld"},
                 {"ScrollBar_DistGelb", 120, "LabelInterakt"},
                 {"SB_RepelDistRot", 30, "Lbl_RepelDistRot"},
                 {"SB_RepelDistBlau", 1, "Lbl_RepelDistBlau"},
                 {"SB_RepelDistGelb", 30, "Lbl_RepelDistGelb"},
                 {"SB_BindRot", 10, "Lbl_BindRot"},
                 {"SB_BindBlau", 1, "Lbl_BindBlau"},
                 {"SB_BindGelb", 10, "Lbl_BindGelb"}};
    // A new world for each row makes sure the label was written by this slider and not by an
    // earlier one.
    for (const auto& c : cases) {
        World w;
        EXPECT_EQ(w.window.SetSlider(c.slider, c.pos), ui::HeadlessWindow::Result::Done);
        EXPECT_EQ(w.label(c.label), std::to_string(c.pos)) << c.slider;
        EXPECT_EQ(w.plate().Rand.RandSeed, 0u) << c.slider; // no agents: nothing drawn
    }
    World w;
    w.window.SetSlider("ScrollBar1", 77);
    EXPECT_EQ(w.plate().ScrollBar1.Position(), 77);
    EXPECT_EQ(w.window.SetSlider("ScrollBar1", 201), ui::HeadlessWindow::Result::OutOfRange);
}

TEST(Parameters, AttachDistanceFreesEveryAgentWithNewVelocities)
{
    World w;
    // The bond states and the velocity 5.0, which no draw can give, are set by hand so that the
    // release of each agent shows.
    w.add({0, 10, 10, 75, 10, 6, 5.0, 5.0}).BondState = 2;
    w.add({1, 20, 20, 30, 10, 6, 5.0, 5.0}).BondState = 1;
    w.add({2, 30, 30, 14, 6, 6, 5.0, 5.0});
    w.plate().Rand.RandSeed = 500;
    w.window.SetSlider("ScrollBar_DistBlau", 42);
    EXPECT_EQ(w.agent(0).AttachDist, 75);
    EXPECT_EQ(w.agent(1).AttachDist, 42);
    EXPECT_EQ(w.agent(2).AttachDist, 14);
    // The new distance reaches kind 1 alone, yet the agents of the other kinds are freed as well.
    // In list order each takes two draws, so agent 1 uses draws 2 and 3.
    for (std::int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(w.agent(i).BondState, 0);
        EXPECT_EQ(w.agent(i).VX, DrawAt(500, 2 * static_cast<std::uint64_t>(i), 3) - 1);
        EXPECT_EQ(w.agent(i).VY, DrawAt(500, 2 * static_cast<std::uint64_t>(i) + 1, 3) - 1);
    }
    EXPECT_EQ(w.label("Label_Sichtfeld"), "42");
    // The same position again changes nothing.
    w.window.SetSlider("ScrollBar_DistBlau", 42);
    // Six draws belong to the first move of the slider; a second release would have made twelve.
    EXPECT_EQ(w.plate().Rand.RandSeed, rtl::RandSkip(500, 6));
}

TEST(Parameters, RepelDistanceAndCapacityTouchOnlyTheirKind)
{
    World w;
    w.add({0, 10, 10, 75, 10, 6, 5.0, 5.0});
    w.add({2, 30, 30, 14, 6, 6, 5.0, 5.0});
    w.window.SetSlider("SB_RepelDistGelb", 25);
    EXPECT_EQ(w.agent(0).RepelDist, 10);
    EXPECT_EQ(w.agent(1).RepelDist, 25);
    // Unlike the attach distance, a new repel distance leaves the velocities alone.
    EXPECT_EQ(w.agent(1).VX, 5.0);
    w.window.SetSlider("SB_BindGelb", 2);
    // The capacity slider does not reach agents that already exist; the yellow created below picks
    // up the 2.
    EXPECT_EQ(w.agent(1).MaxBonds, 6);
    w.window.SetEdit("Edi_NrGelb", "1");
    w.window.Click("ButtonCreateY");
    EXPECT_EQ(w.agent(2).MaxBonds, 2);
    EXPECT_EQ(w.agent(2).RepelDist, 25);
}
