// Whole scripts against a fresh world: one world is made once and reset before every input,
// as the script's reset would (a new window for each input had cost more than the input). Lines that would only ask for
// more work than a fuzzing run can wait for (long idles, huge batches) or write files are left out; every other line
// runs as the headless program runs it, and the world is checked afterwards.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include "rtl/Convert.h"
#include "script/ScriptRunner.h"

namespace {

bool TooMuchWork(const std::string& line, std::int64_t& ticks)
{
    // Lines that write files (anywhere the fuzzer's bytes name) are never run.
    for (const char* writes : {"frame", "save", "record"})
        if (line.rfind(writes, 0) == 0) return true;
    if (line.rfind("idle", 0) == 0) {
        const std::int64_t n = line.size() > 5 ? std::atoll(line.c_str() + 5) : 1;
        // Refused before it is counted: a count near the 64-bit limit would overflow the sum.
        if (n > 30) return true;
        ticks += n < 0 ? 0 : n;
        return ticks > 200;
    }
    if (line.rfind("edit ", 0) == 0) {
        const std::size_t space = line.find(' ', 5);
        std::int32_t count = 0;
        if (space != std::string::npos && rtl::TryStrToInt(line.substr(space + 1), count) && count > 300) return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096) return 0;
    std::istringstream script(std::string(reinterpret_cast<const char*>(data), size));
    static std::ostringstream out, err;
    static ui::ScriptRunner runner(out, err);
    out.str("");
    err.str("");
    runner.Window().Reset();
    std::string line, problem;
    std::int64_t ticks = 0;
    while (std::getline(script, line)) {
        if (TooMuchWork(line, ticks)) continue;
        if (!runner.RunLine(line, problem)) break;
    }
    auto& plate = runner.Window().Plate();
    const std::int32_t n = plate.Agents->Count();
    const std::string label = runner.Window().Controls().Label("Label2").Caption();
    if (label != "0000" && label != std::to_string(n)) std::abort();
    std::set<const void*> seen;
    for (std::int32_t i = 0; i < n; ++i) {
        const auto& a = (*plate.Agents)[i];
        if (!seen.insert(&a).second) std::abort();
        for (const auto* list : {&a.Neighbors, &a.Pairs, &a.Links})
            for (const std::int32_t v : *list)
                if (v < 0) std::abort();
        if (!(a.VX >= -1e9 && a.VX <= 1e9 && a.VY >= -1e9 && a.VY <= 1e9)) std::abort();
    }
    if (plate.BackBuffer->Width() != 769 || plate.BackBuffer->Height() != 456) std::abort();
    return 0;
}
