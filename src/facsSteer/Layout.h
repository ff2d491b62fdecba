#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "rtl/Canvas.h"

namespace facsSteer {

class TMovePlate;

enum class TControlKind { Label, ScrollBar, Button, CheckBox, Edit, GroupBox, Image };
enum class TEventKind { None, Click, MouseUp, Change };

using THandler = void (TMovePlate::*)();

// One control of the main window as laid out at 96 dpi. Positions are relative to
// the client area, except the plate's, which is relative to its frame.
struct TControlSpec {
    std::string_view Name;
    TControlKind Kind;
    std::int32_t Left, Top, Width, Height;
    std::string_view Caption; // caption, or an edit box's text
    std::int32_t Min = 0, Max = 0, Position = 0, PageSize = 0, LargeStep = 1;
    bool Checked = false;
    std::int32_t TabOrder = -1; // -1: takes no focus
    TEventKind Event = TEventKind::None;
    THandler Handler = nullptr;
};

struct TWindowSpec {
    std::string_view Caption = "MovePlate";
    std::int32_t OuterWidth = 800, OuterHeight = 655;
    rtl::TColor Color = rtl::clr::Silver;
    std::string_view PlateFrame = "GroupBox1"; // parent of the plate
    std::string_view Plate = "ImagePaint";
};

inline constexpr TWindowSpec kWindow{};

// Every control in the window's creation order.
std::span<const TControlSpec> Layout();

// The labels whose captions are values (the population and the eleven slider values), in the
// order a dump lists them, which is not the layout's.
std::span<const std::string_view> ValueLabels();

// What a person reads for a control that sets a value: for a slider the caption of the label
// beside it, for a check box its own caption (the three "show" boxes with what they show),
// for a count box the button that uses its count; empty for other controls.
std::string_view PersonCaption(const TControlSpec& control);

// The control of that name, or nullptr.
const TControlSpec* FindControl(std::string_view name);

} // namespace facsSteer
