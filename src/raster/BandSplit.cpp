#include "BandSplit.h"

#include <algorithm>
#include <cmath>

namespace raster {

namespace {

constexpr double kMinShare = 0.05;
constexpr double kStep = 0.3; // how far a batch moves the shares towards its own balance
constexpr double kMeasurableMs = 0.05; // shorter batches say little about the balance

} // namespace

void BandSplit::Prepare(int workers)
{
    const auto n = static_cast<std::size_t>(std::max(1, workers));
    if (Share_.size() != n) Share_.assign(n, 1.0 / static_cast<double>(n));
    Time_.assign(n, 0.0);
}

std::int64_t BandSplit::Boundary(int t, std::int64_t height) const
{
    if (t <= 0) return 0;
    if (t >= static_cast<int>(Share_.size())) return height;
    double before = 0.0;
    for (int u = 0; u < t; ++u) before += Share_[static_cast<std::size_t>(u)];
    return std::clamp<std::int64_t>(std::llround(before * static_cast<double>(height)), 0, height);
}

std::pair<std::int64_t, std::int64_t> BandSplit::Band(int t, std::int64_t height) const
{
    return {Boundary(t, height), Boundary(t + 1, height)};
}

void BandSplit::Adjust()
{
    double total = 0.0;
    for (const double ms : Time_) total += ms;
    if (Share_.size() < 2 || total < kMeasurableMs) return;
    // A worker's rows per millisecond; equal times want shares in proportion to them.
    std::vector<double> rate(Share_.size());
    double rates = 0.0;
    for (std::size_t u = 0; u < Share_.size(); ++u) {
        rate[u] = Share_[u] / std::max(Time_[u], 1e-3);
        rates += rate[u];
    }
    double sum = 0.0;
    for (std::size_t u = 0; u < Share_.size(); ++u) {
        Share_[u] = std::max(kMinShare, (1.0 - kStep) * Share_[u] + kStep * rate[u] / rates);
        sum += Share_[u];
    }
    for (double& share : Share_) share /= sum;
}

} // namespace raster
