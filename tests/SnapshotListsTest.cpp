// Small snapshots that declare huge lists: refused before anything is allocated when the lists
// together pass the memory the process has, and measured without needing several times the
// lists' own memory when they fit.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zstd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Fixtures.h"
#include "agenten/AgentFields.h"
#include "agenten/TAgentList.h"
#include "headless/HeadlessWindow.h"
#include "keep/Snapshot.h"
#include "observe/Dump.h"
#include "observe/Observables.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int32_t kMarkX = 0x7A5B3C1D, kMarkY = 0x1D3C5B7A;

// The body of a version-2 snapshot file: its blocks, decompressed.
std::string Body(const std::string& file)
{
    std::string body;
    for (std::size_t at = 31;;) {
        std::uint32_t sizes[2];
        std::memcpy(sizes, file.data() + at, sizeof sizes);
        at += sizeof sizes;
        if (sizes[0] == 0) return body;
        std::string raw(sizes[0], '\0');
        EXPECT_EQ(ZSTD_decompress(raw.data(), raw.size(), file.data() + at, sizes[1]), sizes[0]);
        body += raw;
        at += sizes[1];
    }
}

// Writes a version-2 snapshot as blocks of at most 4 MiB, each compressed apart.
class TBlockFile {
public:
    void Add(const std::string& piece)
    {
        if (Raw_.size() + piece.size() > (4u << 20)) Flush();
        Raw_ += piece;
    }
    std::string Finish()
    {
        Flush();
        Packed_.append(8, '\0');
        std::string file = "MovePlate snapshot\n";
        const std::uint32_t version = 2;
        const std::uint64_t size = Packed_.size();
        file.append(reinterpret_cast<const char*>(&version), sizeof version);
        file.append(reinterpret_cast<const char*>(&size), sizeof size);
        return file + Packed_;
    }

private:
    void Flush()
    {
        if (Raw_.empty()) return;
        std::string packed(ZSTD_compressBound(Raw_.size()), '\0');
        const std::size_t got = ZSTD_compress(packed.data(), packed.size(), Raw_.data(), Raw_.size(), 1);
        const std::uint32_t sizes[2] = {static_cast<std::uint32_t>(Raw_.size()), static_cast<std::uint32_t>(got)};
        Packed_.append(reinterpret_cast<const char*>(sizes), sizeof sizes);
        Packed_.append(packed.data(), got);
        Raw_.clear();
    }
    std::string Raw_, Packed_;
};

// A snapshot of `agents` red agents whose Neighbors list declares `entries` entries and whose
// Pairs and Links as many up to 39,999, all of them agent 0: a file of kilobytes whose lists
// take some agents x entries x 12 bytes.
fs::path HugeLists(std::uint32_t agents, std::uint32_t entries)
{
    // A world of one agent, marked, its lists empty, is the pattern.
    ui::HeadlessWindow window;
    window.SetEdit("Edi_NrRed", "1");
    window.Click("Button_Create");
    agenten::TAgent& one = (*window.Plate().Agents)[0];
    one.X = kMarkX;
    one.Y = kMarkY;
    const fs::path pattern = fs::temp_directory_path() / ("moveplate-pattern-" + std::to_string(::getpid()));
    std::string problem;
    EXPECT_TRUE(ui::SaveSnapshot(window, pattern.string(), problem)) << problem;
    const std::string body = Body(testing_support::FileText(pattern));
    fs::remove(pattern);
    char mark[8];
    std::memcpy(mark, &kMarkX, 4);
    std::memcpy(mark + 4, &kMarkY, 4);
    const std::size_t agent = body.find(std::string(mark, 8));
    EXPECT_NE(agent, std::string::npos);
    std::size_t fields = 0;
    for (const agenten::TAgentField& field : agenten::AgentFields()) fields += agenten::SizeOf(field);

    TBlockFile file;
    file.Add(body.substr(0, agent - 4));
    file.Add(std::string(reinterpret_cast<const char*>(&agents), 4));
    // Each entry the difference 0 from the one before: agent 0. Pairs and Links are one scan's
    // longest, 39,999 entries.
    const auto list = [](std::uint32_t size) {
        return std::string(reinterpret_cast<const char*>(&size), 4) + std::string(size, '\0');
    };
    const std::string neighbors = list(entries), partners = list(std::min<std::uint32_t>(entries, 39999));
    for (std::uint32_t k = 0; k < agents; ++k) {
        file.Add(body.substr(agent, fields));
        file.Add(neighbors);
        file.Add(partners);
        file.Add(partners);
    }
    file.Add(body.substr(agent + fields + 12));
    const fs::path path = fs::temp_directory_path() /
                          ("moveplate-huge-" + std::to_string(agents) + "-" + std::to_string(::getpid()) + ".snap");
    std::ofstream(path, std::ios::binary) << file.Finish();
    return path;
}

TEST(SnapshotLists, AFileDeclaringMoreThanTheMemoryIsRefusedBeforeAllocating)
{
    // 40,000 agents of three lists of 40,001 entries: 4.8 billion entries, 19 GB, in 0.6 MB.
    const fs::path path = HugeLists(40000, 40001);
    EXPECT_LT(fs::file_size(path), 4u << 20);
    ui::HeadlessWindow window;
    window.SetEdit("Edi_NrRed", "7");
    window.Click("Button_Create");
    const std::string before = ui::DumpJson(window, true);
    std::string problem;
    EXPECT_FALSE(ui::LoadSnapshot(window, path.string(), problem));
    EXPECT_NE(problem.find(" entries would pass the memory this process has"), std::string::npos) << problem;
    EXPECT_EQ(ui::DumpJson(window, true), before);
    fs::remove(path);
}

TEST(SnapshotLists, ListsThatFitLoadAndAreMeasured)
{
    const std::uint32_t agents = 300;
    const fs::path path = HugeLists(agents, 40001);
    ui::HeadlessWindow window;
    std::string problem;
    ASSERT_TRUE(ui::LoadSnapshot(window, path.string(), problem)) << problem;
    fs::remove(path);
    // Every agent names agent 0 in its Pairs and Links: a bond from each other agent to it.
    const ui::TObservables o = ui::Observe(window.KeptWorld(), window.Ticks());
    EXPECT_EQ(o.Agents, agents);
    EXPECT_EQ(o.Bonds, agents - 1);
    EXPECT_EQ(o.Clusters, 1);
    EXPECT_EQ(o.LargestCluster, agents);
    window.Step(1); // a loaded world is one the program can run
}

} // namespace
