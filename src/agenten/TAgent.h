#pragma once
#include "TBaseShape.h"

namespace agenten {

enum : std::int32_t { KindRed = 0, KindBlue = 1, KindYellow = 2 };

// Disc colour of a kind.
rtl::TColor KindColor(std::int32_t Kind);

// The disc every created agent is.
class TAgent : public TBaseShape {
public:
    // Colour from Kind, then a disc filled in it and outlined in green.
    void Draw(rtl::TCanvas& Canvas) override;
    // The same disc as one ellipse of a batch (also sets Color).
    rtl::TEllipseOp DiscOp();
};

} // namespace agenten
