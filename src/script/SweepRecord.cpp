/*
 * Describes a sweep as JSON and uses that description to decide whether a table already begun can
 * be continued. Options gathers the values that fix what the table contains; RecordJson stores
 * them and DescriptionDiffers compares them with the plan at hand, so both sides are built in the
 * same way. ReadResume checks the description first, and only then works out how many bytes of the
 * table to keep and which run comes next.
 */
#include "SweepRecord.h"

#include <openssl/evp.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace ui {

namespace {

// The options that make the table what it is (not --jobs or --plot).
nlohmann::ordered_json Options(const TSweepPlan& plan, const std::string& version, const std::string& shard)
{
    nlohmann::ordered_json varies = nlohmann::ordered_json::array();
    // The values are kept as they were typed, so 1:3 and 1,2,3 count as different sweeps although
    // they give the same runs.
    for (const TVary& v : plan.Varies) varies.push_back({{"name", v.Name}, {"values", v.Text}});
    return {{"version", version},  {"template_sha256", Sha256Hex(plan.Template)},
            {"varies", varies},    {"seeds", plan.Seeds},
            {"every", plan.Every}, {"shard", shard}};
}

// The shard is left out because MergeTables compares tables of different shards with one plan;
// ReadResume compares it separately.
constexpr const char* kOptionKeys[] = {"version", "template_sha256", "varies", "seeds", "every"};

} // namespace

std::string Sha256Hex(std::string_view data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha256(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int k = 0; k < size; ++k) {
        // The high half of the byte comes first, so 0xA7 becomes "a7"; the 32 bytes of SHA-256
        // give 64 characters.
        hex += kHex[digest[k] >> 4];
        hex += kHex[digest[k] & 15];
    }
    return hex;
}

std::string UtcNow()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    // gmtime_r fills the local `utc`, where gmtime would use a buffer shared between threads.
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

nlohmann::ordered_json RecordJson(const TSweepPlan& plan, const TSweepRecord& record)
{
    nlohmann::ordered_json json = {{"program", "moveplate-sweep"}};
    const nlohmann::ordered_json options = Options(plan, record.Version, record.Shard);
    for (auto it = options.begin(); it != options.end(); ++it) json[it.key()] = it.value();
    json["command"] = record.Command;
    json["template"] = plan.Template;
    json["started"] = record.Started;
    // An empty end time becomes null, which marks the sweep as unfinished for MergeTables.
    json["ended"] = record.Ended.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(record.Ended);
    nlohmann::ordered_json failed = nlohmann::ordered_json::array();
    for (const auto& f : record.Failed) failed.push_back({{"run", f.Run}, {"spec", f.Spec}, {"message", f.Message}});
    json["failed"] = failed;
    return json;
}

std::string DescriptionDiffers(const nlohmann::ordered_json& record, const TSweepPlan& plan, const std::string& version)
{
    std::string differs;
    const nlohmann::ordered_json options = Options(plan, version, "");
    // `contains` is asked before the key is read, since reading a missing key of a const JSON
    // object is undefined. A missing key counts as a difference.
    for (const char* key : kOptionKeys)
        if (!record.contains(key) || record[key] != options[key])
            differs += std::string("\n  ") + key + ": the table's " +
                       (record.contains(key) ? record[key].dump() : "(none)") + ", now " + options[key].dump();
    return differs;
}

bool ReadResume(const std::string& table, const TSweepPlan& plan, const std::string& version, const std::string& shard,
                TResume& resume, std::string& problem)
{
    resume = {};
    std::error_code error;
    // Without a table there is nothing to keep: the result is true with `resume` as just reset,
    // and the sweep begins anew.
    if (!std::filesystem::exists(table, error)) return true;
    std::ifstream described(table + ".json", std::ios::binary);
    if (!described) {
        problem = "--resume: " + table + " has no description " + table + ".json beside it; it cannot be resumed";
        return false;
    }
    nlohmann::ordered_json record = nlohmann::ordered_json::parse(described, nullptr, false);
    if (record.is_discarded() || !record.is_object()) {
        problem = "--resume: the description " + table + ".json is not JSON";
        return false;
    }
    std::string differs = DescriptionDiffers(record, plan, version);
    if (record.value("shard", std::string()) != shard)
        differs += "\n  shard: the table's \"" + record.value("shard", std::string()) + "\", now \"" + shard + "\"";
    if (!differs.empty()) {
        problem = "--resume: " + table + " was made by another sweep:" + differs;
        return false;
    }
    std::ifstream in(table, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string rows = text.str();
    // A kill can cut a line: what follows the last line end is dropped.
    const std::size_t whole = rows.rfind('\n') == std::string::npos ? 0 : rows.rfind('\n') + 1;
    const std::string header = SweepHeader(plan) + '\n';
    // Data after a foreign or cut header cannot be relied on, so nothing is kept and Header stays
    // as reset.
    if (whole < header.size() || rows.compare(0, header.size(), header) != 0) return true; // no whole header
    resume.Header = true;
    resume.KeptBytes = header.size();
    // Rows are in table order, a run's rows together: the last run's block may be cut, so it
    // is run again.
    const std::size_t runColumn = plan.Varies.size() + 1;
    std::int64_t lastRun = 0;
    std::size_t lastStart = header.size();
    for (std::size_t at = header.size(); at < whole;) {
        const std::size_t end = rows.find('\n', at);
        std::size_t field = at;
        // Each turn steps behind one comma, so after the varied values and Seed `field` stands at
        // the Run cell.
        for (std::size_t c = 0; c < runColumn; ++c) field = rows.find(',', field) + 1;
        const std::int64_t run = std::stoll(rows.substr(field, rows.find(',', field) - field));
        if (run != lastRun) {
            lastRun = run;
            lastStart = at;
        }
        at = end + 1;
    }
    if (lastRun == 0) return true;
    // With rows of runs 1, 2 and 3 the kept bytes end where run 3 begins, and First is 2, the
    // index of run 3 in PlanRuns.
    resume.KeptBytes = lastStart;
    resume.First = static_cast<std::size_t>(lastRun - 1);
    // Failures before the last run are carried over, because those runs have no rows and will not
    // be run again. Later ones are dropped: runs end in any order, so a run beyond the last row
    // may already be listed, and it will be run again.
    if (record.contains("failed") && record["failed"].is_array())
        for (const auto& f : record["failed"])
            if (f.is_object() && f.value("run", std::int64_t{0}) > 0 && f.value("run", std::int64_t{0}) < lastRun)
                resume.Failed.push_back({f.value("run", std::int64_t{0}), f.value("spec", std::string()),
                                         f.value("message", std::string())});
    return true;
}

} // namespace ui
