/*
 * Keeps the current value of each setting apart from the control that shows it. The layout table
 * decides which settings exist, and a setting's place in SettingSpecs is its index into the value
 * vectors.
 */
#include "Settings.h"

#include <algorithm>
#include <stdexcept>

namespace facsSteer {

namespace {

bool IsSetting(const TControlSpec& spec)
{
    return spec.Kind == TControlKind::ScrollBar || spec.Kind == TControlKind::CheckBox ||
           spec.Kind == TControlKind::Edit;
}

std::vector<const TControlSpec*> MakeSpecs()
{
    std::vector<const TControlSpec*> specs;
    for (const TControlSpec& spec : Layout())
        if (IsSetting(spec)) specs.push_back(&spec);
    return specs;
}

} // namespace

std::span<const TControlSpec* const> SettingSpecs()
{
    // Built on the first call and unchanged afterwards, which keeps indices and the returned span
    // valid.
    static const std::vector<const TControlSpec*> specs = MakeSpecs();
    return specs;
}

const TControlSpec* FindSetting(std::string_view name)
{
    const TControlSpec* spec = FindControl(name);
    // A label or button of that name also gives nullptr.
    return spec != nullptr && IsSetting(*spec) ? spec : nullptr;
}

TSettings::TSettings()
{
    // Each setting gets an entry in all three vectors, so one index serves them all. CheckB_Zellen
    // is second in the order and uses Checks_[1]; Checks_[0] belongs to ScrollBar1 and is only a
    // filler.
    for (const TControlSpec* spec : SettingSpecs()) {
        Sliders_.push_back({spec->Position});
        Checks_.push_back({spec->Checked});
        Texts_.push_back({std::string(spec->Caption)});
    }
}

std::size_t TSettings::Index(std::string_view name, TControlKind kind) const
{
    const auto specs = SettingSpecs();
    const auto at = std::find_if(specs.begin(), specs.end(), [&](const TControlSpec* s) { return s->Name == name; });
    // The end test must come first, as the iterator is dereferenced next. The kind test keeps
    // callers from reading a filler entry. Perform catches only EUserError, so this error passes
    // through it.
    if (at == specs.end() || (*at)->Kind != kind) throw std::logic_error("no such setting " + std::string(name));
    return static_cast<std::size_t>(at - specs.begin());
}

TSliderSetting& TSettings::Slider(std::string_view name)
{
    return Sliders_[Index(name, TControlKind::ScrollBar)];
}
TCheckSetting& TSettings::Check(std::string_view name)
{
    return Checks_[Index(name, TControlKind::CheckBox)];
}
TTextSetting& TSettings::Text(std::string_view name)
{
    return Texts_[Index(name, TControlKind::Edit)];
}
const TSliderSetting& TSettings::Slider(std::string_view name) const
{
    return Sliders_[Index(name, TControlKind::ScrollBar)];
}
const TCheckSetting& TSettings::Check(std::string_view name) const
{
    return Checks_[Index(name, TControlKind::CheckBox)];
}
const TTextSetting& TSettings::Text(std::string_view name) const
{
    return Texts_[Index(name, TControlKind::Edit)];
}

} // namespace facsSteer
