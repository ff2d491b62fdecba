#pragma once
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "Settings.h"
#include "rtl/Canvas.h"

// What the window module needs of a front end. The headless controls and the Qt
// widgets both implement these; the module never learns which one it talks to.
namespace facsSteer {

class TLabel {
public:
    virtual ~TLabel() = default;
    virtual std::string Caption() const = 0;
    // Called whenever the logic rewrites a value label; the label shows the text at once.
    virtual void SetCaption(const std::string& text) = 0;
};

// A control that sets a value is bound to the world's setting of its name: Bind writes the
// setting at once, and the front end calls Written after every change of the control's value,
// whatever its cause, so that the setting always holds what the control shows.
template <class Setting> class TBoundControl {
public:
    virtual ~TBoundControl() = default;
    void Bind(Setting& setting)
    {
        Setting_ = &setting;
        Written();
    }
    void Written()
    {
        if (Setting_ != nullptr) Setting_->Value = Current();
    }

protected:
    virtual decltype(Setting::Value) Current() const = 0;

private:
    Setting* Setting_ = nullptr;
};

class TScrollBar : public TBoundControl<TSliderSetting> {
public:
    // The current position, always within the slider's range.
    virtual std::int32_t Position() const = 0;

protected:
    std::int32_t Current() const override { return Position(); }
};

class TCheckBox : public TBoundControl<TCheckSetting> {
public:
    // True while the box shows its tick.
    virtual bool Checked() const = 0;

protected:
    bool Current() const override { return Checked(); }
};

class TEdit : public TBoundControl<TTextSetting> {
public:
    // The box's text exactly as it stands (UTF-8).
    virtual std::string Text() const = 0;

protected:
    std::string Current() const override { return Text(); }
};

// An off-screen bitmap with its canvas.
class TBitmap {
public:
    virtual ~TBitmap() = default;
    virtual std::int32_t Width() const = 0;
    virtual std::int32_t Height() const = 0;
    // Resizing keeps the pixels that still fit; new pixels are black.
    virtual void SetWidth(std::int32_t width) = 0;
    virtual void SetHeight(std::int32_t height) = 0;
    virtual rtl::TCanvas& Canvas() = 0;
};

// The plate: a control that shows a bitmap of its own size.
class TImage {
public:
    virtual ~TImage() = default;
    // Offset inside its frame and size, as laid out.
    virtual std::int32_t Left() const = 0;
    virtual std::int32_t Top() const = 0;
    virtual std::int32_t Width() const = 0;
    virtual std::int32_t Height() const = 0;
    // The canvas of the plate's own bitmap, created black at the plate's size on first
    // use. Drawing on it makes the plate repaint itself after the operation.
    virtual rtl::TCanvas& Canvas() = 0;
    // Marks the plate for repainting; the repaint happens after the current handler.
    virtual void Invalidate() = 0;
    // The screen update at the end of a tick: the plate shows `picture` (of its own size).
    // By default its pixels are copied now. A plate that nobody watches may take them only
    // when it is next looked at or drawn on, since between ticks `picture` changes only where
    // the plate is replaced or forgotten too (a new world, a snapshot).
    virtual void ShowPicture(TBitmap& picture)
    {
        Canvas().CopyRect(0, 0, picture.Width(), picture.Height(), picture.Canvas(), 0, 0);
    }
};

// The main window itself and the services of its platform.
class TForm {
public:
    virtual ~TForm() = default;
    virtual rtl::TColor Color() const = 0;
    virtual void SetColor(rtl::TColor color) = 0;
    // Shows the error box with `message` (already with its full stop, if any) and
    // returns once it is dismissed; headless front ends just report it.
    virtual void ShowError(const std::string& message) = 0;
};

// A front end's control of that name; a name the layout does not give that kind is a
// programming error (ask the layout first where a name comes from outside).
template <class Map> auto& ControlNamed(const Map& map, std::string_view name)
{
    const auto it = map.find(name);
    if (it == map.end()) throw std::logic_error("no control " + std::string(name));
    return *it->second;
}

// Looks up the controls of the window by their layout names. Each lookup names a
// control of the layout of the matching type; the objects outlive the window module.
class TControls {
public:
    virtual ~TControls() = default;
    virtual TForm& Form() = 0;
    virtual TLabel& Label(std::string_view name) = 0;
    virtual TScrollBar& ScrollBar(std::string_view name) = 0;
    virtual TCheckBox& CheckBox(std::string_view name) = 0;
    virtual TEdit& Edit(std::string_view name) = 0;
    virtual TImage& Image(std::string_view name) = 0;
};

} // namespace facsSteer
