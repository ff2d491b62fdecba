#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "SoftBitmap.h"
#include "TickDriver.h"
#include "facsSteer/Controls.h"
#include "facsSteer/TMovePlate.h"
#include "keep/WindowValues.h"

namespace ui {

// A window seen as the holder of a whole world: what a snapshot saves and puts back. The
// headless window and the Qt window are both such holders.
class TWorldHost : public TWindowValues {
public:
    virtual facsSteer::TMovePlate& World() = 0;
    virtual facsSteer::TControls& WorldControls() = 0;
    // What ticks this world and runs what follows each tick.
    virtual TTickDriver& Ticking() = 0;

    // TWindowValues, from the window module and its controls.
    facsSteer::TWorld& KeptWorld() override { return World().World; }
    void FinishFrame() override { World().FinishFrame(); }
    rtl::TColor WindowColor() const override { return const_cast<TWorldHost*>(this)->World().Form.Color(); }
    void SetWindowColor(rtl::TColor color) override { World().Form.SetColor(color); }
    std::string Caption(std::string_view label) const override
    {
        return const_cast<TWorldHost*>(this)->WorldControls().Label(label).Caption();
    }
    void SetCaption(std::string_view label, const std::string& text) override
    {
        WorldControls().Label(label).SetCaption(text);
    }
};

} // namespace ui
