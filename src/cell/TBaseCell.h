#pragma once
#include <cstdint>

#include "rtl/Canvas.h"

namespace cell {

// One square of the grid behind the agents.
class TBaseCell {
public:
    TBaseCell() = default;
    virtual ~TBaseCell() = default;
    TBaseCell(const TBaseCell&) = delete;
    TBaseCell& operator=(const TBaseCell&) = delete;

    // Pen width 1; draws nothing.
    virtual void Draw(rtl::TCanvas& Canvas) const;

    std::int32_t PositionX() const { return FPositionX; }
    std::int32_t PositionY() const { return FPositionY; }
    std::int32_t Size() const { return FSize; }
    rtl::TColor FillColor() const { return FFillColor; }
    std::int32_t State() const { return FState; }

    void SetPositionX(std::int32_t v) { FPositionX = v; }
    void SetPositionY(std::int32_t v) { FPositionY = v; }
    void SetSize(std::int32_t v) { FSize = v; }
    void SetFillColor(rtl::TColor v) { FFillColor = v; }
    void SetState(std::int32_t v) { FState = v; }

private:
    std::int32_t FPositionX = 0;
    std::int32_t FPositionY = 0;
    std::int32_t FSize = 0; // half the edge of the square
    rtl::TColor FFillColor = 0;
    std::int32_t FState = 0; // a mark (agent kind) or the field value shown
};

} // namespace cell
