/*
 * Joins tables made apart into one, and gives a result only when they cover the plan's runs
 * without gap or overlap. Each file is read whole; a description beside it is compared with the
 * plan by DescriptionDiffers, and its rows go one by one through CheckSweepRow. Rows and failures
 * gather in two maps keyed by run number, which afterwards show what is missing or doubled and
 * give the table its order. Faults are collected instead of ending the work at the first, so one
 * call can report the troubles of several files.
 */
#include "SweepMerge.h"

#include <fstream>
#include <map>
#include <sstream>

namespace ui {

namespace {

// An empty file counts as read and gives an empty text; false means it could not be opened or the
// stream broke while reading.
bool ReadText(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return !in.bad();
}

} // namespace

// `merged` is filled after the last check, so a false return leaves it as the caller passed it.
bool MergeTables(const TSweepPlan& plan, const std::string& version, const std::vector<std::string>& files,
                 TMerged& merged, std::string& problem)
{
    const std::vector<TSweepRun> runs = PlanRuns(plan);
    const std::string header = SweepHeader(plan) + '\n';
    struct TFound {
        std::size_t File;
        std::string Rows;
    };
    // Ordered by run number, so the files may be given in any order.
    std::map<std::int64_t, TFound> rows;
    std::map<std::int64_t, std::pair<std::size_t, TSweepRecord::TFailure>> failed;
    std::string faults;
    for (std::size_t f = 0; f < files.size(); ++f) {
        const std::string& file = files[f];
        std::string text;
        if (!ReadText(file, text)) {
            faults += "\n  " + file + ": cannot be read";
            continue;
        }
        // A shard's table begins with the header; the rows of single runs come without one.
        std::string crlfHeader(header, 0, header.size() - 1);
        crlfHeader.append("\r\n");
        const bool shardTable =
            text.compare(0, header.size(), header) == 0 || text.compare(0, crlfHeader.size(), crlfHeader) == 0;
        std::string record;
        // Rows of single runs may come without a description, but one that is there is held to the
        // same checks as a shard's.
        const bool described = ReadText(file + ".json", record);
        if (shardTable && !described) {
            faults += "\n  " + file + " has no description " + file + ".json beside it: which sweep made it is unknown";
            continue;
        }
        if (described) {
            // With exceptions turned off, a text that does not parse comes back as a discarded
            // value, tested next.
            const auto json = nlohmann::ordered_json::parse(record, nullptr, false);
            if (json.is_discarded() || !json.is_object()) {
                faults += "\n  " + file + ".json: not JSON";
                continue;
            }
            const std::string differs = DescriptionDiffers(json, plan, version);
            if (!differs.empty()) {
                faults += "\n  " + file + " was made by another sweep:" + differs;
                continue;
            }
            // RecordJson writes null here for as long as the record's Ended is empty.
            if (!json.contains("ended") || json["ended"].is_null()) {
                faults += "\n  " + file + " did not finish: resume it (--resume) before merging";
                continue;
            }
            if (json.contains("failed") && json["failed"].is_array())
                for (const auto& x : json["failed"]) {
                    const std::int64_t run = x.value("run", std::int64_t{0});
                    // The map spans all the files, so a run listed twice is noticed within one
                    // description as well as between two.
                    if (!failed
                             .emplace(run, std::make_pair(f, TSweepRecord::TFailure{run, x.value("spec", std::string()),
                                                                                    x.value("message", std::string())}))
                             .second)
                        faults += "\n  run " + std::to_string(run) + " is listed as failed twice";
                }
        }
        std::size_t at = !shardTable                                   ? 0
                         : text.compare(0, header.size(), header) == 0 ? header.size()
                                                                       : crlfHeader.size();
        if (!text.empty() && text.back() != '\n') faults += "\n  " + file + ": its last line is cut";
        // The run whose rows are being read in this file. A run may have several rows, but they
        // must follow each other: with rows of runs 3, 3, 5, 3 the second is added to the first,
        // while the fourth finds run 3 known and `current` at 5, and is reported as "twice".
        std::int64_t current = 0;
        for (std::size_t end; at < text.size() && (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
            std::string row = text.substr(at, end - at);
            if (!row.empty() && row.back() == '\r') row.pop_back(); // a table saved by another editor
            std::int64_t run = 0;
            std::string why;
            if (!CheckSweepRow(row, plan, runs, run, why)) {
                faults +=
                    "\n  " + file + ": a row that is no whole row of this sweep (" + why + "): " + row.substr(0, 80);
                // The rest of the file is left unread, so a file of another shape gives one
                // message and not one a line. Its unread runs can then also show up as missing
                // below.
                break;
            }
            auto [it, fresh] = rows.emplace(run, TFound{f, {}});
            if (!fresh && (it->second.File != f || run != current)) {
                faults += "\n  run " + std::to_string(run) + " has rows in " + files[it->second.File] +
                          (it->second.File == f ? " twice" : " and in " + file);
                continue;
            }
            current = run;
            (it->second.Rows += row) += '\n';
        }
    }
    // Each run of the plan needs rows or a failure, and not both. The runs of a file passed over
    // above count as missing here too.
    std::string missing;
    for (std::size_t k = 0; k < runs.size(); ++k) {
        const auto run = static_cast<std::int64_t>(k + 1);
        const bool has = rows.count(run) != 0, fails = failed.count(run) != 0;
        if (has && fails) faults += "\n  run " + std::to_string(run) + " has rows and is listed as failed";
        if (!has && !fails) missing += (missing.empty() ? "" : ", ") + std::to_string(run);
    }
    if (!missing.empty()) faults += "\n  no rows and no failure for run " + missing;
    if (!faults.empty()) {
        problem = "--merge: the tables cannot be put together:" + faults;
        return false;
    }
    merged.Table = header;
    for (const auto& [run, found] : rows) merged.Table += found.Rows;
    for (const auto& [run, entry] : failed) merged.Failed.push_back(entry.second);
    return true;
}

} // namespace ui
