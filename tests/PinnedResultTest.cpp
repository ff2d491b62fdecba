// The example scripts' results pinned to digests checked in beside the tests: a drift that the
// fast path and the reference share, or that one compiler alone makes, fails here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "headless/SoftBitmap.h"
#include "observe/Dump.h"
#include "script/ScriptRunner.h"

namespace {

constexpr std::uint64_t kMostTicks = 300; // a few hundred ticks a script at most

// Folds each byte in by xor and then a multiply that wraps modulo 2^64, so both the values and
// their order count. Empty input returns `hash` unchanged, and passing an earlier result as `hash`
// carries the digest on over a further buffer.
std::uint64_t Fnv1a(const void* data, std::size_t size, std::uint64_t hash = 14695981039346656037ull)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

std::string Hex(std::uint64_t v)
{
    // Sixteen hex digits and the terminating zero fill the buffer exactly; the zero padding gives
    // every digest the same width.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

// The script with every tick count above kMostTicks lowered to it.
std::string Shortened(std::istream& in)
{
    std::string text, line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string command, count;
        words >> command >> count;
        const bool counts = command == "idle" || command == "step";
        // A bare `idle` or `step` has an empty count and must not reach std::stoull, which throws
        // when there is no number. "idle 1000" becomes "idle 300", while "idle 300" stays as
        // written; a rewritten line loses its indentation and whatever followed the count.
        if (counts && !count.empty() && std::stoull(count) > kMostTicks)
            line = command + ' ' + std::to_string(kMostTicks);
        if (command == "until") {
            // The last " max " of the line is taken, and the 5 steps over its five characters to
            // the number. What stands before it is kept, so a limit of 5000 turns into 300 with
            // the condition untouched.
            const std::size_t max = line.rfind(" max ");
            if (max != std::string::npos && std::stoull(line.substr(max + 5)) > kMostTicks)
                line = line.substr(0, max) + " max " + std::to_string(kMostTicks);
        }
        (text += line) += '\n';
    }
    return text;
}

// Each example script, the blue-distance template at 80: "dump-digest picture-digest".
std::map<std::string, std::string> RunExamples(const std::filesystem::path& work)
{
    // The directory iterator does not descend, so the guide folder is listed on its own, and it
    // gives entries in no fixed order, which the sort below replaces by a stable one.
    std::vector<std::filesystem::path> scripts;
    for (const auto& folder :
         {std::filesystem::path(MOVEPLATE_EXAMPLES), std::filesystem::path(MOVEPLATE_EXAMPLES) / "guide"})
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().extension() == ".script") scripts.push_back(entry.path());
    std::sort(scripts.begin(), scripts.end());
    std::map<std::string, std::string> results;
    for (const auto& path : scripts) {
        std::ifstream file(path);
        std::string text = Shortened(file);
        // Ends because the replacement holds no "{D}" itself; each pass removes one occurrence.
        for (std::size_t at; (at = text.find("{D}")) != std::string::npos;) text.replace(at, 3, "80");
        std::ostringstream out, err;
        ui::ScriptRunner runner(out, err);
        runner.SetScriptFolder(work.string()); // files the scripts write land in the work folder
        const auto before = std::filesystem::current_path();
        // The working directory belongs to the whole process. It is put back right after the run,
        // so that a relative examples path still resolves when the next script is opened.
        std::filesystem::current_path(work);
        std::istringstream script(text);
        const int status = runner.Run(script);
        std::filesystem::current_path(before);
        // Does not end the loop: a script that fails is reported, and its digests and those of the
        // scripts after it are still gathered.
        EXPECT_EQ(status, 0) << path << ": " << err.str();
        std::ostringstream dump;
        ui::WriteDump(dump, runner.Window(), true);
        const std::string dumped = dump.str();
        const auto& pixels = runner.Window().PlateShown().Pixels();
        // The folder is part of the key, so that scripts of the same name in the two folders do
        // not overwrite each other.
        const std::string name = path.parent_path().filename().string() + '/' + path.filename().string();
        results[name] = Hex(Fnv1a(dumped.data(), dumped.size())) + ' ' +
                        Hex(Fnv1a(pixels.data(), pixels.size() * sizeof(pixels[0])));
    }
    return results;
}

TEST(PinnedResult, ExampleScriptsGiveTheCheckedInDigests)
{
    // The process id keeps test processes that run at the same time out of each other's folder.
    const auto work = std::filesystem::temp_directory_path() / ("moveplate-pinned-" + std::to_string(::getpid()));
    std::filesystem::create_directories(work);
    const std::map<std::string, std::string> got = RunExamples(work);
    std::filesystem::remove_all(work);

    const std::string pinnedPath = std::string(MOVEPLATE_TESTS) + "/data/pinned-results.txt";
    std::map<std::string, std::string> pinned;
    std::ifstream file(pinnedPath);
    // Splits at the first space: the script name is the key, and the rest, both digests with the
    // space between them, is the value. A script name with a space in it would therefore not
    // match.
    for (std::string line; std::getline(file, line);)
        if (!line.empty() && line[0] != '#') pinned[line.substr(0, line.find(' '))] = line.substr(line.find(' ') + 1);

    std::string now;
    for (const auto& [name, digests] : got) now += name + ' ' + digests + '\n';
    // Whole maps are compared, so a script without a pinned line and a pinned line without a
    // script fail just as a changed digest does.
    EXPECT_EQ(got, pinned) << "The example scripts' results changed (dump with cells, picture; each script cut to "
                           << kMostTicks << " ticks at most). If the change is meant, replace the lines of "
                           << pinnedPath << " by:\n"
                           << now;
}

} // namespace
