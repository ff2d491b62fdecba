#pragma once
#include "TBaseShape.h"

namespace agenten {

// Disc colour of a kind; inline, as every tick settles each agent's colour by it.
inline rtl::TColor KindColor(std::int32_t Kind)
{
    switch (Kind) {
    case KindRed: return rtl::clr::Red;
    case KindBlue: return rtl::clr::Blue;
    case KindYellow: return rtl::clr::Yellow;
    default: return rtl::clr::Black;
    }
}

// The disc every created agent is.
class TAgent : public TBaseShape {
public:
    // A disc filled in its colour and outlined in green (the tick sets Color from Kind first).
    void Draw(rtl::TCanvas& Canvas) const override;
    // The same disc as one ellipse of a batch.
    rtl::TEllipseOp DiscOp() const;
};

// Fetches an agent's own memory ahead of a pass over many agents that reads it (and writes
// it, with ForWrite 1): each agent is touched once a tick and would stall the pass.
template <int ForWrite = 0> void Prefetch(const TAgent& agent)
{
    const auto* at = reinterpret_cast<const char*>(&agent);
    for (std::size_t line = 0; line < sizeof(TAgent); line += 64) __builtin_prefetch(at + line, ForWrite);
}

} // namespace agenten
