#pragma once
#include <cstdint>
#include <utility>
#include <vector>

namespace raster {

// Rows of a bitmap split into one band per worker, sized from how long each worker took on
// the batches before, so that the workers finish together. Any split paints the same
// pixels; only the time depends on it.
class BandSplit {
public:
    // Starts a batch for `workers` workers.
    void Prepare(int workers);
    // Rows [first, second) of worker t over `height` rows.
    std::pair<std::int64_t, std::int64_t> Band(int t, std::int64_t height) const;
    // Worker t's time on this batch, in milliseconds (each worker its own slot).
    void Report(int t, double ms) { Time_[static_cast<std::size_t>(t)] = ms; }
    // After the batch: shares moved towards equal times.
    void Adjust();

private:
    std::int64_t Boundary(int t, std::int64_t height) const;

    std::vector<double> Share_, Time_;
};

} // namespace raster
