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
    // Runs that showed error boxes: complete runs, whose rows stand, with the boxes' messages.
    struct TErrors {
        std::int64_t Run;
        std::string Spec;
        std::vector<std::string> Messages;
    };
    std::vector<TErrors> Errors;
};

std::string Sha256Hex(std::string_view data);
// The current time as UTC, "2026-12-16T20:10:35Z".
std::string UtcNow();
nlohmann::ordered_json RecordJson(const TSweepPlan& plan, const TSweepRecord& record);

// What a resumed sweep keeps of TABLE.
struct TResume {
    std::size_t KeptBytes = 0; // the table's length up to the last row kept
    bool Header = false; // the table holds its whole header
    std::string Kept; // the header and the rows kept, line ends normalised: the table's first KeptBytes
    bool Rewrite = false; // Kept differs from the table's first KeptBytes (a CR LF was dropped)
    std::vector<std::size_t> Missing; // the indices (of PlanRuns) of the runs to run, in table order
    std::vector<TSweepRecord::TFailure> Failed; // runs kept as failed
    std::vector<TSweepRecord::TErrors> Errors; // runs kept that showed error boxes
};
// Reads TABLE and TABLE.json for a resume of `plan`, whose own runs are `ours` (indices of
// PlanRuns: a shard's, or all). Every run of `ours` that the table lacks, wherever it lies, is
// missing; the table's last run is run again, since a kill may have cut it. A missing TABLE starts
// afresh (true, every run missing); a description that does not match the plan, or is missing
// beside a table, or a row that is not a whole row of this sweep: false, with what is wrong.
bool ReadResume(const std::string& table, const TSweepPlan& plan, const std::string& version, const std::string& shard,
                const std::vector<std::size_t>& ours, TResume& resume, std::string& problem);
// Whether `row` (without its line end) is a whole row of `plan`'s table: as many columns as the
// header, and the varied values, Seed and Run of one of its runs. Its Run, or why not.
bool CheckSweepRow(const std::string& row, const TSweepPlan& plan, const std::vector<TSweepRun>& runs,
                   std::int64_t& run, std::string& why);
// Puts the runs of the table at `path` (each run's rows together) in run order, replacing the
// file whole when they were not; false with the reason when it cannot be written.
bool PutInRunOrder(const std::string& path, const TSweepPlan& plan, std::string& reason);

// What differs between a table's description and the sweep `plan` of program `version` would
// make (the shard apart): one line each, empty when nothing does.
std::string DescriptionDiffers(const nlohmann::ordered_json& record, const TSweepPlan& plan,
                               const std::string& version);

} // namespace ui
