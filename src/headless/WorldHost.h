#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "SoftBitmap.h"
#include "TickDriver.h"
#include "facsSteer/Controls.h"
#include "facsSteer/TMovePlate.h"

namespace ui {

// A window seen as the holder of a whole world: what a snapshot saves and puts back. The
// headless window and the Qt window are both such holders.
class TWorldHost {
public:
    virtual ~TWorldHost() = default;

    virtual facsSteer::TMovePlate& World() = 0;
    virtual facsSteer::TControls& WorldControls() = 0;
    // A control put back as it was, without running its change handler.
    virtual void RestoreSlider(std::string_view name, std::int32_t position) = 0;
    virtual void RestoreCheck(std::string_view name, bool ticked) = 0;
    virtual void RestoreEdit(std::string_view name, const std::string& text) = 0;
    // The plate's picture: null before anything was drawn on it.
    virtual const SoftBitmap* PlatePicture() const = 0;
    // The plate's picture, made when missing, to be written over whole.
    virtual SoftBitmap& PlateForWriting() = 0;
    // The plate as before anything was drawn on it.
    virtual void ForgetPlate() = 0;
    // What ticks this world and runs what follows each tick.
    virtual TTickDriver& Ticking() = 0;

    // What the plate shows: its picture, or black before anything was drawn on it.
    const SoftBitmap& PlateShown()
    {
        if (const SoftBitmap* picture = PlatePicture()) return *picture;
        if (!Black_) Black_ = std::make_unique<SoftBitmap>(World().ImagePaint.Width(), World().ImagePaint.Height());
        return *Black_;
    }

private:
    std::unique_ptr<SoftBitmap> Black_;
};

} // namespace ui
