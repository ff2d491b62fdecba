#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "facsSteer/SoftBitmap.h"
#include "facsSteer/TWorld.h"
#include "rtl/Canvas.h"

namespace ui {

// What a snapshot or a dump holds of a world's window besides the world: the window's colour,
// the value labels, the controls (which show the world's settings) and the plate's picture.
// A front end's window gives them; so does a world kept without a window.
class TWindowValues {
public:
    virtual ~TWindowValues() = default;

    virtual facsSteer::TWorld& KeptWorld() = 0;
    // The last tick's picture drawn, if it was left undrawn, and shown on the plate.
    virtual void FinishFrame() = 0;
    virtual rtl::TColor WindowColor() const = 0;
    virtual void SetWindowColor(rtl::TColor color) = 0;
    // A value label's caption, by the label's name.
    virtual std::string Caption(std::string_view label) const = 0;
    virtual void SetCaption(std::string_view label, const std::string& text) = 0;
    // A control put back as it was, without running its change handler; its setting follows.
    virtual void RestoreSlider(std::string_view name, std::int32_t position) = 0;
    virtual void RestoreCheck(std::string_view name, bool ticked) = 0;
    virtual void RestoreEdit(std::string_view name, const std::string& text) = 0;
    // The plate's picture: null before anything was drawn on it.
    virtual const facsSteer::SoftBitmap* PlatePicture() const = 0;
    // The plate's picture, made when missing, to be written over whole.
    virtual facsSteer::SoftBitmap& PlateForWriting() = 0;
    // The plate as before anything was drawn on it.
    virtual void ForgetPlate() = 0;

    // What the plate shows: its picture, or black before anything was drawn on it.
    const facsSteer::SoftBitmap& PlateShown()
    {
        if (const facsSteer::SoftBitmap* picture = PlatePicture()) return *picture;
        if (!Black_) {
            const facsSteer::SoftBitmap& back = *KeptWorld().BackBuffer;
            Black_ = std::make_unique<facsSteer::SoftBitmap>(back.Width(), back.Height());
        }
        return *Black_;
    }

private:
    std::unique_ptr<facsSteer::SoftBitmap> Black_;
};

} // namespace ui
