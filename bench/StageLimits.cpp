// What the machine allows: the memory's streaming bandwidth on one core and on all, and for
// each stage of the tick its time beside the least bytes it must move. A stage's limit is
// those bytes at the streaming bandwidth of the cores it runs on; bench/table.py prints each
// stage's time as a multiple of it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>

#include "Worlds.h"
#include "rtl/Jobs.h"
#include "rtl/StageClock.h"

namespace {

constexpr std::size_t kBuffer = std::size_t{1} << 30; // far larger than every cache

// A buffer of fresh memory made present, so that the first write's faults are not timed.
char* Present(std::size_t bytes)
{
    void* at = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) std::abort();
    std::memset(at, 1, bytes);
    return static_cast<char*>(at);
}

// Streaming writes (a fill) or copies of the buffer in `threads` equal parts; bytes counted
// are those written, plus those read for a copy.
void Bandwidth(benchmark::State& state, bool copy)
{
    const int threads = static_cast<int>(state.range(0));
    char* to = Present(kBuffer);
    char* from = copy ? Present(kBuffer) : nullptr;
    const std::size_t part = kBuffer / static_cast<std::size_t>(threads);
    int value = 0;
    for (auto _ : state) {
        ++value;
        rtl::ForEach(threads, threads, [&](std::int64_t t) {
            const std::size_t at = part * static_cast<std::size_t>(t);
            if (copy)
                std::memcpy(to + at, from + at, part);
            else
                std::memset(to + at, value, part);
        });
        benchmark::ClobberMemory();
    }
    const double moved = static_cast<double>(kBuffer) * (copy ? 2.0 : 1.0);
    state.counters["GBps"] =
        benchmark::Counter(moved * 1e-9 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    ::munmap(to, kBuffer);
    if (from != nullptr) ::munmap(from, kBuffer);
}

void StreamWrite(benchmark::State& state)
{
    Bandwidth(state, false);
}
void StreamCopy(benchmark::State& state)
{
    Bandwidth(state, true);
}

// The fast tick of the default world, drawing every tick's picture, with its stages timed;
// each stage's milliseconds a tick and the least bytes it must read and write:
//   select      each agent's position and attachment distance read, the scanned list written (16 B an agent)
//   index       positions read, sorted positions and their order written (20 B an agent)
//   geometric   the neighbour lists written (4 B an entry) and the positions read (8 B an agent)
//   rules       the neighbour lists read (4 B an entry), velocities and records read and written (32 B an agent)
//   bond states each agent's bond counts read and its state written (8 B an agent)
//   move        position and velocity read, position written (32 B an agent)
//   field       the back buffer filled once (4 B a pixel)
//   bond lines  each bond's pixels written once (4 B a pixel, a line from either end counted once)
//   discs       each disc's pixels written (4 B a pixel)
//   screen      the back buffer read and the plate written (8 B a pixel)
void TickStages(benchmark::State& state)
{
    auto w = DefaultWorld(static_cast<std::int32_t>(state.range(0)));
    auto& p = w->Plate();
    p.Stages.On = true;
    p.Stages.Seconds = {};
    for (auto _ : state) w->Idle(1);
    const double ticks = static_cast<double>(state.iterations());
    // Counters are listed by name: each stage's carries its place in the tick.
    const auto key = [](const char* what, std::size_t s) {
        return std::string(what) + (s < 10 ? "0" : "") + std::to_string(s) + " " + std::string(rtl::kTickStageNames[s]);
    };
    for (std::size_t s = 0; s < rtl::kTickStageNames.size(); ++s)
        state.counters[key("ms_", s)] = p.Stages.Seconds[s] * 1e3 / ticks;

    const agenten::TAgentList& agents = *p.Agents;
    const double n = agents.Count();
    double entries = 0, linePixels = 0, discPixels = 0;
    for (std::int32_t i = 0; i < agents.Count(); ++i) {
        const agenten::TAgent& a = agents[i];
        entries += static_cast<double>(a.Neighbors.size());
        for (const auto* list : {&a.Pairs, &a.Links})
            for (const std::int32_t other : *list) {
                if (other < 0 || other >= agents.Count()) continue;
                const agenten::TAgent& b = agents[other];
                // Named from both ends: counted at the lower index only.
                const bool both = std::find(b.Pairs.begin(), b.Pairs.end(), i) != b.Pairs.end() ||
                                  std::find(b.Links.begin(), b.Links.end(), i) != b.Links.end();
                if (both && other < i) continue;
                linePixels += std::max(std::abs(a.X - b.X), std::abs(a.Y - b.Y)) + 1;
            }
        const double d = 2.0 * a.Radius + 1;
        discPixels += d * d * 0.785 + 2 * d; // the disc and its outline
    }
    const double pixels = 769.0 * 456.0;
    const double bytes[] = {16 * n,
                            20 * n,
                            4 * entries + 8 * n,
                            4 * entries + 32 * n,
                            8 * n,
                            32 * n,
                            4 * pixels,
                            4 * std::min(linePixels, pixels),
                            4 * std::min(discPixels, pixels),
                            8 * pixels};
    for (std::size_t s = 0; s < rtl::kTickStageNames.size(); ++s) state.counters[key("bytes_", s)] = bytes[s];
    state.counters["line_pixels"] = linePixels;
    state.counters["neighbour_entries"] = entries;
}

} // namespace

BENCHMARK(StreamWrite)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StreamCopy)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TickStages)->Arg(230)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->UseRealTime();
