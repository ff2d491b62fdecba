#pragma once
#include <string>
#include <vector>

#include "Sweep.h"
#include "SweepRecord.h"

namespace ui {

// The sweep's table put together from tables made apart: shards (with the description beside
// each) or the rows of single runs. Every run must have its rows in exactly one file or be
// listed as failed in a shard's description.
struct TMerged {
    std::string Table; // the header and every run's rows in table order
    std::vector<TSweepRecord::TFailure> Failed;
};
// False, with every reason (a run missing or doubled, a shard made by another sweep or not
// finished, a file that cannot be read), when they cannot be put together.
bool MergeTables(const TSweepPlan& plan, const std::string& version, const std::vector<std::string>& files,
                 TMerged& merged, std::string& problem);

} // namespace ui
