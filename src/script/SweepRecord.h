#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Sweep.h"

namespace ui {

// How a sweep's table was made, kept beside it as TABLE.json: the program, the command line,
// the template and its SHA-256, the options, when it ran and which runs failed.
struct TSweepRecord {
    std::string Version;
    std::vector<std::string> Command;
    std::string Started, Ended;
    std::string Shard; // "K/N" for a shard of the sweep, else empty
    struct TFailure {
        std::int64_t Run;
        std::string Spec, Message;
    };
    std::vector<TFailure> Failed;
};

std::string Sha256Hex(std::string_view data);
// The current time as UTC, "2026-12-16T20:10:35Z".
std::string UtcNow();
nlohmann::ordered_json RecordJson(const TSweepPlan& plan, const TSweepRecord& record);

// What a resumed sweep keeps of TABLE.
struct TResume {
    std::size_t First = 0; // the index (of PlanRuns) of the first run to run
    std::size_t KeptBytes = 0; // the table's length up to the last row kept
    bool Header = false; // the table holds its whole header
    std::vector<TSweepRecord::TFailure> Failed; // runs before First that failed
};
// Reads TABLE and TABLE.json for a resume of `plan`. A missing TABLE starts afresh (true,
// First 0); a description that does not match the plan, or is missing beside a table: false,
// with what differs.
bool ReadResume(const std::string& table, const TSweepPlan& plan, const std::string& version, const std::string& shard,
                TResume& resume, std::string& problem);

// What differs between a table's description and the sweep `plan` of program `version` would
// make (the shard apart): one line each, empty when nothing does.
std::string DescriptionDiffers(const nlohmann::ordered_json& record, const TSweepPlan& plan,
                               const std::string& version);

} // namespace ui
