#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Layout.h"

namespace facsSteer {

// A value a person sets with a control of the panel, as the world reads it.
struct TSliderSetting {
    std::int32_t Value = 0;
    std::int32_t Position() const { return Value; }
};
struct TCheckSetting {
    bool Value = false;
    bool Checked() const { return Value; }
};
struct TTextSetting {
    std::string Value;
    const std::string& Text() const { return Value; }
};

// The settings, each declared once as a control of the layout (Layout.cpp) that sets a value
// (a slider, a check box, a count box): its name in scripts, kind, range and start value, and
// the caption a person reads (PersonCaption). In the layout's order.
std::span<const TControlSpec* const> SettingSpecs();
// The setting of that name, or nullptr.
const TControlSpec* FindSetting(std::string_view name);

// Every setting's value: what the world reads, never the controls. Each control is bound to
// its setting and writes it on every change of its value, whatever its cause (a person, a
// script, a restore, a load, a reset).
class TSettings {
public:
    TSettings(); // each setting at its start value

    // The setting of that name, of that kind; another name is a programming error.
    TSliderSetting& Slider(std::string_view name);
    TCheckSetting& Check(std::string_view name);
    TTextSetting& Text(std::string_view name);
    const TSliderSetting& Slider(std::string_view name) const;
    const TCheckSetting& Check(std::string_view name) const;
    const TTextSetting& Text(std::string_view name) const;

private:
    std::size_t Index(std::string_view name, TControlKind kind) const;

    // By the setting's place in SettingSpecs(); sized once, so references stay valid.
    std::vector<TSliderSetting> Sliders_;
    std::vector<TCheckSetting> Checks_;
    std::vector<TTextSetting> Texts_;
};

} // namespace facsSteer
