/*
 * Builds the in-memory controls from the layout's entries, sets them back to those entries, and
 * manages the plate's bitmap. ShowPicture stores just a pointer; Canvas and Picture go through
 * TakeShown, which does the copying. The picture handed over must therefore stay alive until it is
 * copied or forgotten, and the copy shows its pixels as they are at that moment.
 */
#include "HeadlessControls.h"

#include "raster/SoftCanvas.h"

namespace ui {

rtl::TCanvas& HeadlessImage::Canvas()
{
    // The pending picture is copied first, so new drawing lands on top of it. That copy also
    // resets Blank_, which keeps the clearing below from wiping it.
    TakeShown();
    if (!Picture_)
        Picture_ = std::make_unique<SoftBitmap>(Spec.Width, Spec.Height);
    else if (Blank_)
        Picture_->Clear();
    Blank_ = false;
    return Picture_->Canvas();
}

void HeadlessImage::ShowPicture(facsSteer::TBitmap& picture)
{
    Shown_ = &picture;
}

void HeadlessImage::TakeShown() const
{
    if (Shown_ == nullptr) return;
    facsSteer::TBitmap& picture = *Shown_;
    Shown_ = nullptr;
    if (!Picture_) Picture_ = std::make_unique<SoftBitmap>(Spec.Width, Spec.Height);
    Blank_ = false;
    Picture_->Canvas().CopyRect(0, 0, picture.Width(), picture.Height(), picture.Canvas(), 0, 0);
}

const SoftBitmap* HeadlessImage::Picture() const
{
    TakeShown();
    // After Forget the bitmap still holds old pixels, so Blank_ decides here, not the pointer.
    return Blank_ ? nullptr : Picture_.get();
}

HeadlessControls::HeadlessControls()
{
    using K = facsSteer::TControlKind;
    for (const auto& spec : facsSteer::Layout()) {
        const std::string name(spec.Name);
        switch (spec.Kind) {
        case K::Label: {
            auto label = std::make_unique<HeadlessLabel>();
            label->Text = std::string(spec.Caption);
            Labels.emplace(name, std::move(label));
            break;
        }
        case K::ScrollBar: {
            auto bar = std::make_unique<HeadlessScrollBar>();
            bar->Min = spec.Min;
            bar->Max = spec.Max;
            bar->SetPosition(spec.Position);
            ScrollBars.emplace(name, std::move(bar));
            break;
        }
        case K::CheckBox: {
            auto box = std::make_unique<HeadlessCheckBox>();
            box->SetChecked(spec.Checked);
            CheckBoxes.emplace(name, std::move(box));
            break;
        }
        case K::Edit: {
            auto edit = std::make_unique<HeadlessEdit>();
            edit->SetText(std::string(spec.Caption));
            Edits.emplace(name, std::move(edit));
            break;
        }
        // The image keeps a reference to its entry, so the loop must not copy `spec`, or that
        // reference would dangle.
        case K::Image: Images.emplace(name, std::make_unique<HeadlessImage>(spec)); break;
        case K::Button:
        case K::GroupBox: break;
        }
    }
}

// Changes the existing objects instead of making new ones, because TMovePlate holds references to
// its labels, form and image.
void HeadlessControls::Restore()
{
    using K = facsSteer::TControlKind;
    Form_.Colour = facsSteer::kWindow.Color;
    for (const auto& spec : facsSteer::Layout()) {
        switch (spec.Kind) {
        case K::Label: facsSteer::ControlNamed(Labels, spec.Name).Text = std::string(spec.Caption); break;
        case K::ScrollBar: facsSteer::ControlNamed(ScrollBars, spec.Name).SetPosition(spec.Position); break;
        case K::CheckBox: facsSteer::ControlNamed(CheckBoxes, spec.Name).SetChecked(spec.Checked); break;
        case K::Edit: facsSteer::ControlNamed(Edits, spec.Name).SetText(std::string(spec.Caption)); break;
        case K::Image: facsSteer::ControlNamed(Images, spec.Name).Forget(); break;
        case K::Button:
        case K::GroupBox: break;
        }
    }
}

} // namespace ui
