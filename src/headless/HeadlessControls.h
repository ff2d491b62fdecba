#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "SoftBitmap.h"
#include "facsSteer/Controls.h"
#include "facsSteer/Layout.h"

namespace ui {

class HeadlessLabel : public facsSteer::TLabel {
public:
    std::string Caption() const override { return Text; }
    void SetCaption(const std::string& text) override { Text = text; }
    std::string Text;
};

// Each control that sets a value writes its setting whenever its value changes.
class HeadlessScrollBar : public facsSteer::TScrollBar {
public:
    std::int32_t Position() const override { return Pos_; }
    void SetPosition(std::int32_t position)
    {
        Pos_ = position;
        Written();
    }
    std::int32_t Min = 0, Max = 0;

private:
    std::int32_t Pos_ = 0;
};

class HeadlessCheckBox : public facsSteer::TCheckBox {
public:
    bool Checked() const override { return Ticked_; }
    void SetChecked(bool ticked)
    {
        Ticked_ = ticked;
        Written();
    }

private:
    bool Ticked_ = false;
};

class HeadlessEdit : public facsSteer::TEdit {
public:
    std::string Text() const override { return Value_; }
    void SetText(const std::string& text)
    {
        Value_ = text;
        Written();
    }

private:
    std::string Value_;
};

class HeadlessImage : public facsSteer::TImage {
public:
    HeadlessImage(const facsSteer::TControlSpec& spec) : Spec(spec) {}
    std::int32_t Left() const override { return Spec.Left; }
    std::int32_t Top() const override { return Spec.Top; }
    std::int32_t Width() const override { return Spec.Width; }
    std::int32_t Height() const override { return Spec.Height; }
    rtl::TCanvas& Canvas() override;
    void Invalidate() override {}
    // Nobody watches this plate: the tick's picture is copied only when the plate is looked at
    // or drawn on (a run of ticks copies it once, not every tick).
    void ShowPicture(facsSteer::TBitmap& picture) override;
    // Null until something draws on the plate.
    const SoftBitmap* Picture() const;
    // Nothing drawn on the plate any more (its bitmap is kept for the next drawing).
    void Forget()
    {
        Blank_ = true;
        Shown_ = nullptr;
    }

private:
    // The picture a tick showed, copied in now.
    void TakeShown() const;

    const facsSteer::TControlSpec& Spec;
    mutable std::unique_ptr<SoftBitmap> Picture_;
    mutable bool Blank_ = true;
    mutable facsSteer::TBitmap* Shown_ = nullptr; // shown by the last tick, not yet copied
};

class HeadlessForm : public facsSteer::TForm {
public:
    rtl::TColor Color() const override { return Colour; }
    void SetColor(rtl::TColor color) override { Colour = color; }
    void ShowError(const std::string& message) override
    {
        if (OnError) OnError(message);
    }

    rtl::TColor Colour = facsSteer::kWindow.Color;
    std::function<void(const std::string&)> OnError;
};

// Every control of the layout, held in memory, with its layout values.
class HeadlessControls : public facsSteer::TControls {
public:
    HeadlessControls();
    // Every control back as laid out, the plate with nothing drawn on it.
    void Restore();

    facsSteer::TForm& Form() override { return Form_; }
    facsSteer::TLabel& Label(std::string_view name) override { return facsSteer::ControlNamed(Labels, name); }
    facsSteer::TScrollBar& ScrollBar(std::string_view name) override
    {
        return facsSteer::ControlNamed(ScrollBars, name);
    }
    facsSteer::TCheckBox& CheckBox(std::string_view name) override { return facsSteer::ControlNamed(CheckBoxes, name); }
    facsSteer::TEdit& Edit(std::string_view name) override { return facsSteer::ControlNamed(Edits, name); }
    facsSteer::TImage& Image(std::string_view name) override { return facsSteer::ControlNamed(Images, name); }

    HeadlessForm Form_;
    std::map<std::string, std::unique_ptr<HeadlessLabel>, std::less<>> Labels;
    std::map<std::string, std::unique_ptr<HeadlessScrollBar>, std::less<>> ScrollBars;
    std::map<std::string, std::unique_ptr<HeadlessCheckBox>, std::less<>> CheckBoxes;
    std::map<std::string, std::unique_ptr<HeadlessEdit>, std::less<>> Edits;
    std::map<std::string, std::unique_ptr<HeadlessImage>, std::less<>> Images;
};

} // namespace ui
