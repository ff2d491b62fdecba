/*
 * Writes and checks the JSON description kept beside a sweep's table, and works out from both what
 * a resumed sweep still has to run. The same options object is written by RecordJson and compared
 * by DescriptionDiffers, so a table is continued or merged only under the settings that made it.
 * ReadResume goes from the description to the table's rows and then to the recorded failures, each
 * step relying on the one before. PutInRunOrder sorts a table whose runs stand in another order.
 */
#include "SweepRecord.h"

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "keep/WholeFile.h"

namespace ui {

namespace {

// The options that make the table what it is (not --jobs or --plot).
nlohmann::ordered_json Options(const TSweepPlan& plan, const std::string& version, const std::string& shard)
{
    // The varied values go in as their text, so 1:3 and 1,2,3 count as different sweeps though
    // they name the same values.
    nlohmann::ordered_json varies = nlohmann::ordered_json::array();
    for (const TVary& v : plan.Varies) varies.push_back({{"name", v.Name}, {"values", v.Text}});
    return {{"version", version},
            {"template_sha256", Sha256Hex(plan.Template)},
            {"varies", varies},
            {"seeds", plan.Seeds},
            {"seeding", kReplicateSeeding},
            {"every", plan.Every},
            {"shard", shard}};
}

// A table made by another seeding of the replicates holds other runs.
constexpr const char* kOptionKeys[] = {"version", "template_sha256", "varies", "seeds", "seeding", "every"};

} // namespace

// Two lowercase digits a byte, high half first: the byte 175 gives "af". The 32 bytes of a SHA-256
// digest make 64 characters.
std::string Sha256Hex(std::string_view data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha256(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int k = 0; k < size; ++k) {
        hex += kHex[digest[k] >> 4];
        hex += kHex[digest[k] & 15];
    }
    return hex;
}

std::string UtcNow()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    // The text takes 20 characters for a four-digit year, so it fits the buffer with its closing
    // zero.
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// The keys keep the order in which they are set here, as ordered_json does not sort them.
nlohmann::ordered_json RecordJson(const TSweepPlan& plan, const TSweepRecord& record)
{
    nlohmann::ordered_json json = {{"program", "moveplate-sweep"}};
    const nlohmann::ordered_json options = Options(plan, record.Version, record.Shard);
    // The options are copied to the top level, where DescriptionDiffers looks for them by key.
    for (auto it = options.begin(); it != options.end(); ++it) json[it.key()] = it.value();
    json["command"] = record.Command;
    json["template"] = plan.Template;
    json["started"] = record.Started;
    // Null marks a sweep that has not ended; MergeTables refuses such a table, while ReadResume
    // does not look at it.
    json["ended"] = record.Ended.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(record.Ended);
    nlohmann::ordered_json failed = nlohmann::ordered_json::array();
    for (const auto& f : record.Failed) failed.push_back({{"run", f.Run}, {"spec", f.Spec}, {"message", f.Message}});
    json["failed"] = failed;
    nlohmann::ordered_json errors = nlohmann::ordered_json::array();
    for (const auto& e : record.Errors) errors.push_back({{"run", e.Run}, {"spec", e.Spec}, {"messages", e.Messages}});
    json["errors"] = errors;
    return json;
}

// Empty when all the compared options agree, otherwise one line for each that differs, ready to
// append to a message. `record` should be a JSON object, which both callers check first. Numbers
// compare by value, so it does not matter that the parser reads a count as unsigned where the plan
// holds it signed.
std::string DescriptionDiffers(const nlohmann::ordered_json& record, const TSweepPlan& plan, const std::string& version)
{
    std::string differs;
    const nlohmann::ordered_json options = Options(plan, version, "");
    for (const char* key : kOptionKeys)
        if (!record.contains(key) || record[key] != options[key])
            differs += std::string("\n  ") + key + ": the table's " +
                       (record.contains(key) ? record[key].dump() : "(none)") + ", now " + options[key].dump();
    return differs;
}

// Accepts a row by its shape and its leading cells; the observables after Run are counted but not
// read. `run` is meaningful only when this returns true. `row` comes without its line end.
bool CheckSweepRow(const std::string& row, const TSweepPlan& plan, const std::vector<TSweepRun>& runs,
                   std::int64_t& run, std::string& why)
{
    // Counted first, because the search for the Run column below relies on its commas being there.
    const auto columns = static_cast<std::size_t>(std::count(row.begin(), row.end(), ',')) + 1;
    const std::string header = SweepHeader(plan);
    const auto wanted = static_cast<std::size_t>(std::count(header.begin(), header.end(), ',')) + 1;
    if (columns != wanted) {
        why = std::to_string(columns) + " columns where the header has " + std::to_string(wanted);
        return false;
    }
    std::size_t at = 0;
    // Each step moves past one comma. With two varied settings the row begins
    // A,B,Seed,RandSeed,Run, so c goes from 0 to 3 and four commas are passed.
    for (std::size_t c = 0; c <= plan.Varies.size() + 1; ++c) at = row.find(',', at) + 1; // to Run
    const std::size_t end = row.find(',', at);
    const std::string cell = row.substr(at, end - at);
    run = 0;
    // At most 18 digits, which is below the 19-digit limit of a 64-bit integer, so stoll cannot
    // overflow. The order matters: the cell is converted only after it is known to hold nothing
    // but digits.
    if (cell.empty() || cell.size() > 18 || cell.find_first_not_of("0123456789") != std::string::npos ||
        (run = std::stoll(cell)) < 1 || static_cast<std::size_t>(run) > runs.size()) {
        why = "its Run '" + cell + "' is not one of 1 .. " + std::to_string(runs.size());
        return false;
    }
    // The run number picks the expected values, and the row must begin with exactly those. A table
    // whose values were shuffled against their run numbers is refused here.
    const std::string lead = RowLead(runs[static_cast<std::size_t>(run - 1)], true);
    if (row.compare(0, lead.size(), lead) != 0) {
        why = "its varied values and Seed are not those of run " + std::to_string(run);
        return false;
    }
    return true;
}

namespace {

// The rows of a table after its header, in blocks of one run each, in file order.
struct TBlock {
    std::int64_t Run;
    std::size_t Line; // of its first row, from 1
    // Offsets of the first byte and of the one past the last line end. ReadBlocks counts them in
    // resume.Kept, PutInRunOrder in the file's own text.
    std::size_t Begin, End; // in the text
};

} // namespace

namespace {

// The description beside a table to resume, when it describes this sweep; else false with why.
bool ReadDescription(const std::string& table, const TSweepPlan& plan, const std::string& version,
                     const std::string& shard, nlohmann::ordered_json& record, std::string& problem)
{
    std::ifstream described(table + ".json", std::ios::binary);
    if (!described) {
        problem = "--resume: " + table + " has no description " + table + ".json beside it; it cannot be resumed";
        return false;
    }
    record = nlohmann::ordered_json::parse(described, nullptr, false);
    if (record.is_discarded() || !record.is_object()) {
        problem = "--resume: the description " + table + ".json is not JSON";
        return false;
    }
    // The shard is added to the other differences, so the message names them all at once.
    std::string differs = DescriptionDiffers(record, plan, version);
    if (record.value("shard", std::string()) != shard)
        differs += "\n  shard: the table's \"" + record.value("shard", std::string()) + "\", now \"" + shard + "\"";
    if (!differs.empty()) {
        problem = "--resume: " + table + " was made by another sweep:" + differs;
        return false;
    }
    return true;
}

// The whole rows of the table's text after its header, in blocks of one run each, each
// checked against the plan; false, naming the line, at a row that is not one of this sweep's.
bool ReadBlocks(const std::string& table, const std::string& rows, std::size_t from, std::size_t whole,
                const TSweepPlan& plan, const std::vector<std::size_t>& ours, std::vector<TBlock>& blocks,
                TResume& resume, std::string& problem)
{
    const std::vector<TSweepRun> runs = PlanRuns(plan);
    std::vector<bool> ourRun(runs.size(), false);
    for (const std::size_t k : ours) ourRun[k] = true;
    std::map<std::int64_t, std::size_t> firstLine;
    std::size_t line = 1;
    for (std::size_t at = from; at < whole; ++line) {
        const std::size_t end = rows.find('\n', at);
        std::string row = rows.substr(at, end - at);
        if (!row.empty() && row.back() == '\r') row.pop_back(); // a table saved by another editor
        std::int64_t run = 0;
        std::string why;
        const auto refuse = [&](const std::string& reason) {
            problem = "--resume: line " + std::to_string(line + 1) + " of " + table +
                      " is not a whole row of this sweep: " + reason + "; remove it, or start the table anew";
            return false;
        };
        if (!CheckSweepRow(row, plan, runs, run, why)) return refuse(why);
        if (!ourRun[static_cast<std::size_t>(run - 1)])
            return refuse("run " + std::to_string(run) + " is another shard's");
        if (blocks.empty() || blocks.back().Run != run) {
            const auto [seen, fresh] = firstLine.emplace(run, line + 1);
            if (!fresh)
                return refuse("run " + std::to_string(run) + " stands twice, from lines " +
                              std::to_string(seen->second) + " and " + std::to_string(line + 1));
            blocks.push_back({run, line + 1, resume.Kept.size(), resume.Kept.size()});
        }
        (resume.Kept += row) += '\n';
        blocks.back().End = resume.Kept.size();
        // Set once a carriage return has been dropped, and it stays set: from then on Kept no
        // longer matches the file byte for byte.
        resume.Rewrite |= end - at != row.size();
        at = end + 1;
    }
    return true;
}

// The failed runs and error boxes the description keeps of runs the table keeps, or lacks.
void KeptOfRecord(const nlohmann::ordered_json& record, const std::set<std::int64_t>& kept,
                  const std::vector<bool>& ourRun, TResume& resume)
{
    // Guards against a run listed twice in the description; the first entry is taken.
    std::set<std::int64_t> failed;
    if (record.contains("failed") && record["failed"].is_array())
        for (const auto& f : record["failed"]) {
            const std::int64_t run = f.is_object() ? f.value("run", std::int64_t{0}) : 0;
            // The range is tested before ourRun is indexed, and the insertion comes last so that
            // only accepted entries are remembered. An entry that is no object has become run 0
            // and drops out here.
            if (run < 1 || static_cast<std::size_t>(run) > ourRun.size() || kept.count(run) != 0 ||
                !ourRun[static_cast<std::size_t>(run - 1)] || !failed.insert(run).second)
                continue;
            resume.Failed.push_back({run, f.value("spec", std::string()), f.value("message", std::string())});
        }
    if (record.contains("errors") && record["errors"].is_array())
        for (const auto& e : record["errors"]) {
            const std::int64_t run = e.is_object() ? e.value("run", std::int64_t{0}) : 0;
            // Messages are kept for runs whose rows are kept; a run that is repeated reports its
            // own again. Run 0 is not among the kept runs, so an entry that is no object goes no
            // further.
            if (kept.count(run) == 0 || !e.contains("messages") || !e["messages"].is_array()) continue;
            TSweepRecord::TErrors entry{run, e.value("spec", std::string()), {}};
            for (const auto& m : e["messages"])
                if (m.is_string()) entry.Messages.push_back(m.get<std::string>());
            resume.Errors.push_back(entry);
        }
}

} // namespace

// Returns true both when there is something to continue and when the table has to be begun anew;
// in the second case Header stays false and Missing holds all of `ours`. False means the table
// must not be continued, with the cause in `problem`.
bool ReadResume(const std::string& table, const TSweepPlan& plan, const std::string& version, const std::string& shard,
                const std::vector<std::size_t>& ours, TResume& resume, std::string& problem)
{
    resume = {};
    // The answer for a table to begin anew, in place before the early returns below.
    resume.Missing = ours;
    std::error_code error;
    if (!std::filesystem::exists(table, error)) return true;
    nlohmann::ordered_json record;
    if (!ReadDescription(table, plan, version, shard, record, problem)) return false;
    std::ifstream in(table, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string rows = text.str();
    // A kill can cut a line: what follows the last line end is dropped.
    const std::size_t whole = rows.rfind('\n') == std::string::npos ? 0 : rows.rfind('\n') + 1;
    const std::string header = SweepHeader(plan) + '\n';
    // The first comparison also protects the second: it holds only if the text reaches the end of
    // the header line, and compare throws for a position past the end of the text.
    const bool crlfHeader = rows.compare(0, header.size() - 1, header, 0, header.size() - 1) == 0 &&
                            rows.compare(header.size() - 1, 2, "\r\n") == 0;
    if (whole < header.size() || (rows.compare(0, header.size(), header) != 0 && !crlfHeader))
        return true; // no whole header: the table is begun anew
    resume.Header = true;
    resume.Kept = header;
    resume.Rewrite = crlfHeader;
    std::vector<TBlock> blocks;
    // A header ended by two characters puts the first row one byte further on.
    if (!ReadBlocks(table, rows, header.size() + (crlfHeader ? 1 : 0), whole, plan, ours, blocks, resume, problem))
        return false;
    // The last run may have been cut by a kill: it runs again.
    std::set<std::int64_t> kept;
    if (!blocks.empty()) {
        // Even a run that looks complete is dropped, since nothing in the table tells whether more
        // of its rows were to come. With blocks at bytes 50 to 80 and 80 to 110, Kept shrinks to
        // 80 bytes and the second run is repeated.
        resume.Kept.resize(blocks.back().Begin);
        blocks.pop_back();
    }
    for (const TBlock& b : blocks) kept.insert(b.Run);
    // Taken after the last block is cut off. It is the length of Kept, which equals a position in
    // the file only while Rewrite is false.
    resume.KeptBytes = resume.Kept.size();
    std::vector<bool> ourRun(PlanRuns(plan).size(), false);
    for (const std::size_t k : ours) ourRun[k] = true;
    KeptOfRecord(record, kept, ourRun, resume);
    std::set<std::int64_t> failed;
    for (const auto& f : resume.Failed) failed.insert(f.Run);
    resume.Missing.clear();
    // A recorded failure counts as done, so a failed run is not repeated. The order of `ours` is
    // kept, and index k stands for run k + 1.
    for (const std::size_t k : ours) {
        const auto run = static_cast<std::int64_t>(k + 1);
        if (kept.count(run) == 0 && failed.count(run) == 0) resume.Missing.push_back(k);
    }
    return true;
}

// Expects a table that begins with this plan's header, ended by a plain '\n', and rows whose Run
// cell is a number; the rows are not checked again here.
bool PutInRunOrder(const std::string& path, const TSweepPlan& plan, std::string& reason)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string rows = text.str();
    const std::string header = SweepHeader(plan) + '\n';
    const std::size_t runColumn = plan.Varies.size() + 2; // after Seed and RandSeed
    std::vector<TBlock> blocks;
    for (std::size_t at = header.size(), end; at < rows.size() && (end = rows.find('\n', at)) != std::string::npos;
         at = end + 1) {
        std::size_t field = at;
        // The same walk as in CheckSweepRow: with one varied setting three commas are passed,
        // those after its value, Seed and RandSeed.
        for (std::size_t c = 0; c < runColumn; ++c) field = rows.find(',', field) + 1;
        const std::int64_t run = std::stoll(rows.substr(field, rows.find(',', field) - field));
        if (blocks.empty() || blocks.back().Run != run) blocks.push_back({run, 0, at, at});
        blocks.back().End = end + 1;
    }
    // A table already in order is left untouched on disk.
    if (std::is_sorted(blocks.begin(), blocks.end(), [](const TBlock& a, const TBlock& b) { return a.Run < b.Run; }))
        return true;
    // Whole blocks move, so the rows within a run keep their order. The sort is stable, so if a
    // run stood in two places its parts would follow each other as they did in the file.
    std::stable_sort(blocks.begin(), blocks.end(), [](const TBlock& a, const TBlock& b) { return a.Run < b.Run; });
    std::string sorted = rows.substr(0, header.size());
    for (const TBlock& b : blocks) sorted.append(rows, b.Begin, b.End - b.Begin);
    return WriteWholeFile(path, sorted, true, reason);
}

} // namespace ui
