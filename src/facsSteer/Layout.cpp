/*
 * Describes the main window's controls in one constant table and answers lookups by name over it.
 * The small builder functions fill in what controls of a kind share, so a table row holds only
 * what differs. Settings.cpp picks the sliders, check boxes and edit boxes out of this table,
 * takes their start values from it and keeps its order. Spans and pointers handed out refer to
 * static storage and stay valid while the program runs.
 */
#include "Layout.h"

#include <array>
#include <utility>

#include "TMovePlate.h"

namespace facsSteer {

namespace {

using K = TControlKind;
using E = TEventKind;
using M = TMovePlate;

// Stops after the caption, so the member defaults of TControlSpec apply: a label takes no focus
// and has no event or handler.
constexpr TControlSpec Lbl(std::string_view name, std::int32_t l, std::int32_t t, std::int32_t w,
                           std::string_view caption)
{
    return {name, K::Label, l, t, w, 13, caption};
}

// The numbers after the width are minimum, maximum, start position, page size, large step and tab
// order. They share one type, so swapped arguments still compile. ScrollBar_DistGelb, for example,
// runs from 5 to 120, starts at 14 and has a large step of 5.
constexpr TControlSpec Bar(std::string_view name, std::int32_t l, std::int32_t t, std::int32_t w, std::int32_t min,
                           std::int32_t max, std::int32_t pos, std::int32_t page, std::int32_t large, std::int32_t tab,
                           THandler h)
{
    return {name, K::ScrollBar, l, t, w, 15, "", min, max, pos, page, large, false, tab, E::Change, h};
}

// The event is a parameter because buttons differ: Button2 acts on MouseUp, the others on Click.
// The zeros and the 1 repeat the range defaults just to reach the later members.
constexpr TControlSpec Btn(std::string_view name, std::int32_t l, std::int32_t t, std::int32_t w, std::int32_t h,
                           std::string_view caption, std::int32_t tab, TEventKind e, THandler handler)
{
    return {name, K::Button, l, t, w, h, caption, 0, 0, 0, 0, 1, false, tab, e, handler};
}

// Leaves event and handler at their defaults. A check box needs none, since the world reads its
// bound setting when it draws or ticks.
constexpr TControlSpec Chk(std::string_view name, std::int32_t l, std::int32_t t, std::int32_t w,
                           std::string_view caption, bool checked, std::int32_t tab)
{
    return {name, K::CheckBox, l, t, w, 13, caption, 0, 0, 0, 0, 1, checked, tab};
}

// The edit boxes stand in one column, so left edge and size are fixed here. The text goes into
// Caption, from which TSettings takes the start value.
constexpr TControlSpec Edt(std::string_view name, std::int32_t t, std::string_view text, std::int32_t tab)
{
    return {name, K::Edit, 224, t, 25, 20, text, 0, 0, 0, 0, 1, false, tab};
}

// Names are keys: TMovePlate's constructor looks controls up by the names of its own members, and
// kPersonCaptions and kValueLabels refer to them as well, so a rename must be made in all these
// places. The order matters too, as it is the creation order and fixes the index of each setting.
// The array's length follows from the list.
const std::array kControls{
    Lbl("Label1", 6, 480, 106, "Anzahl Knotenpunkte:"),
    Lbl("Label2", 108, 480, 24, "0000"),
    Lbl("Label3", 400, 485, 61, "MausRadius:"),
    Lbl("Label_Radius", 474, 485, 24, "____"),
    Lbl("Label4", 25, 593, 90, "Anlager Dist. Gelb:"),
    Lbl("LabelInterakt", 122, 593, 24, "____"),
    Lbl("Label5", 381, 504, 80, "Mindestabstand:"),
    Lbl("Label_MinDist", 474, 504, 24, "____"),
    Lbl("Label6", 26, 575, 89, "Anlager Dist. Blau:"),
    Lbl("Label_Sichtfeld", 122, 575, 24, "____"),
    Lbl("Label7", 29, 557, 86, "Anlager Dist. Rot:"),
    Lbl("LabelDistRed", 122, 557, 24, "____"),
    Lbl("Label8", 603, 593, 78, "Bindungen Gelb:"),
    Lbl("Lbl_BindGelb", 688, 593, 24, "____"),
    Lbl("Label10", 604, 575, 77, "Bindungen Blau:"),
    Lbl("Lbl_BindBlau", 688, 575, 24, "____"),
    Lbl("Label12", 607, 557, 74, "Bindungen Rot:"),
    Lbl("Lbl_BindRot", 688, 557, 24, "____"),
    Lbl("Label9", 365, 593, 77, "RepelDist. Gelb:"),
    Lbl("Lbl_RepelDistGelb", 450, 593, 24, "____"),
    Lbl("Label13", 366, 575, 76, "RepelDist. Blau:"),
    Lbl("Lbl_RepelDistBlau", 450, 575, 24, "____"),
    Lbl("Label15", 369, 557, 73, "RepelDist. Rot:"),
    Lbl("Lbl_RepelDistRot", 450, 557, 24, "____"),
    Bar("ScrollBar1", 504, 481, 97, 0, 200, 0, 0, 1, 0, &M::ScrollBar1Change),
    Btn("Button_Delete", 718, 528, 68, 16, "Delete 100 Pts", 1, E::Click, &M::Button_DeleteClick),
    Btn("Button2", 718, 505, 67, 16, "Attract/Repel", 2, E::MouseUp, &M::Button2MouseUp),
    Chk("CheckB_Zellen", 6, 504, 97, "Zellen markieren", false, 3),
    Btn("Button_Create", 152, 481, 68, 16, "Create Reds", 4, E::Click, &M::Button_CreateClick),
    Bar("ScrollBar_DistGelb", 152, 589, 97, 5, 120, 14, 0, 5, 5, &M::ScrollBar_DistGelbChange),
    Bar("ScrollBar_MinDist", 504, 505, 97, 1, 50, 5, 0, 1, 6, &M::ScrollBar_MinDistChange),
    Bar("ScrollBar_DistBlau", 152, 571, 97, 5, 120, 30, 0, 5, 7, &M::ScrollBar_DistBlauChange),
    Btn("ButtonPause", 718, 479, 68, 18, "Pause", 8, E::Click, &M::ButtonPauseClick),
    Btn("ButtonCreateB", 152, 512, 68, 15, "Create Blues", 9, E::Click, &M::ButtonCreateBClick),
    Btn("ButtonCreateY", 152, 529, 68, 15, "Create Yellows", 10, E::Click, &M::ButtonCreateYClick),
    Bar("ScrollBar_DistRot", 152, 553, 97, 5, 200, 75, 0, 5, 11, &M::ScrollBar_DistRotChange),
    Chk("CB_showRed", 262, 555, 49, "show", false, 12),
    Chk("CB_showBlau", 262, 573, 49, "show", false, 13),
    Chk("CB_showGelb", 262, 591, 49, "show", false, 14),
    Chk("CB_Verbind", 6, 522, 97, "Verbindungslinien", true, 15),
    Bar("SB_BindGelb", 718, 589, 67, 1, 10, 6, 2, 1, 16, &M::SB_BindGelbChange),
    Bar("SB_BindBlau", 718, 571, 67, 1, 10, 6, 2, 1, 17, &M::SB_BindBlauChange),
    Bar("SB_BindRot", 718, 553, 67, 1, 10, 6, 2, 1, 18, &M::SB_BindRotChange),
    Bar("SB_RepelDistGelb", 478, 589, 79, 1, 30, 6, 8, 1, 19, &M::SB_RepelDistGelbChange),
    Bar("SB_RepelDistBlau", 478, 571, 79, 1, 30, 10, 8, 1, 20, &M::SB_RepelDistBlauChange),
    Bar("SB_RepelDistRot", 478, 553, 79, 1, 30, 10, 8, 1, 21, &M::SB_RepelDistRotChange),
    TControlSpec{"GroupBox1", K::GroupBox, 6, 0, 779, 469, "", 0, 0, 0, 0, 1, false, 22},
    TControlSpec{"ImagePaint", K::Image, 8, 11, 769, 456, "", 0, 0, 0, 0, 1, false, -1, E::Click, &M::ImagePaintClick},
    Edt("Edi_NrRed", 477, "50", 23),
    Edt("Edi_NrBlau", 507, "90", 24),
    Edt("Edi_NrGelb", 524, "90", 25),
};

// After the population label come the slider values, in the order in which kPersonCaptions lists
// their sliders. The size is written out: a larger number without another name would leave an
// empty entry at the end.
constexpr std::array<std::string_view, 12> kValueLabels{
    "Label2",           "Label_Radius",      "Label_MinDist",     "LabelDistRed", "Label_Sichtfeld", "LabelInterakt",
    "Lbl_RepelDistRot", "Lbl_RepelDistBlau", "Lbl_RepelDistGelb", "Lbl_BindRot",  "Lbl_BindBlau",    "Lbl_BindGelb",
};

// Each setting's caption: sliders by the label on their left.
constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kPersonCaptions{{
    {"ScrollBar1", "Label3"},
    {"ScrollBar_MinDist", "Label5"},
    {"ScrollBar_DistRot", "Label7"},
    {"ScrollBar_DistBlau", "Label6"},
    {"ScrollBar_DistGelb", "Label4"},
    {"SB_RepelDistRot", "Label15"},
    {"SB_RepelDistBlau", "Label13"},
    {"SB_RepelDistGelb", "Label9"},
    {"SB_BindRot", "Label12"},
    {"SB_BindBlau", "Label10"},
    {"SB_BindGelb", "Label8"},
    {"CB_showRed", "show (range rings of reds)"},
    {"CB_showBlau", "show (range rings of blues)"},
    {"CB_showGelb", "show (range rings of yellows)"},
    {"Edi_NrRed", "Button_Create"},
    {"Edi_NrBlau", "ButtonCreateB"},
    {"Edi_NrGelb", "ButtonCreateY"},
}};

} // namespace

// Looks up the control's row in kPersonCaptions, whose second column holds either another
// control's name or literal text. SB_BindRot leads to Label12 and so to "Bindungen Rot:", while
// Edi_NrRed leads to Button_Create and "Create Reds".
std::string_view PersonCaption(const TControlSpec& control)
{
    // The three range ring boxes all read "show", which does not tell them apart, so they go on to
    // the table. CheckB_Zellen returns its own "Zellen markieren" here.
    if (control.Kind == K::CheckBox && control.Caption != "show") return control.Caption;
    for (const auto& [name, caption] : kPersonCaptions)
        if (name == control.Name) {
            const TControlSpec* other = FindControl(caption);
            // Text that names no control is returned as it stands, as for CB_showRed. A misspelt
            // control name in the table would therefore appear as the caption instead of failing.
            return other != nullptr ? other->Caption : caption;
        }
    // Reached by controls without a row, such as labels and plain buttons.
    return {};
}

std::span<const TControlSpec> Layout()
{
    return kControls;
}

std::span<const std::string_view> ValueLabels()
{
    return kValueLabels;
}

// Compares names exactly, including case, and walks the table from the start, so the first match
// wins if a name occurs twice. The pointer leads into kControls itself, not to a copy.
const TControlSpec* FindControl(std::string_view name)
{
    for (const auto& spec : kControls)
        if (spec.Name == name) return &spec;
    return nullptr;
}

} // namespace facsSteer
