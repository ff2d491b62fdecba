// Whole ticks with the list-order scan and with the fast scan, and the frame against a
// plain fill of the plate, at the default 50 : 90 : 90 mix after 20 ticks; measuring the
// world, and saving and loading its snapshot.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "ProcStatus.h"
#include "Worlds.h"
#include "headless/HeadlessWindow.h"
#include "headless/SoftBitmap.h"
#include "keep/Snapshot.h"
#include "observe/Dump.h"
#include "observe/Observables.h"
#include "observe/Recordings.h"
#include "rtl/Random.h"

#include <filesystem>
#include <fstream>

namespace {

// The reference tick takes the plain path throughout: the list-order scan, the field drawn
// cell by cell, the bond lines drawn one by one and each agent shape by shape. Both draw the
// picture every tick, as a window on screen does; an unwatched tick draws none.
void Tick(benchmark::State& state, bool plain, bool watched = true)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    auto w = DefaultWorld(n);
    if (plain) w->Plate().Paths = facsSteer::TPaths::Reference();
    w->Plate().DrawEveryTick = watched;
    for (auto _ : state) w->Idle(1);
    std::int64_t entries = 0;
    for (std::int32_t i = 0; i < w->Plate().Agents->Count(); ++i)
        entries += static_cast<std::int64_t>((*w->Plate().Agents)[i].Neighbors.size()) - 2;
    state.counters["neighbour_entries"] = static_cast<double>(entries);
    state.counters["peak_rss_MiB"] = static_cast<double>(StatusKiB("VmHWM:")) / 1024.0;
}

void ReferenceTick(benchmark::State& state)
{
    Tick(state, true);
}
void UnwatchedTick(benchmark::State& state)
{
    Tick(state, false, false);
}
void FastTick(benchmark::State& state)
{
    Tick(state, false);
}

// Composing a frame in the back buffer: field, bond lines, agents.
void Frame(benchmark::State& state, bool plain)
{
    auto w = DefaultWorld(static_cast<std::int32_t>(state.range(0)));
    auto& p = w->Plate();
    p.Paths.PlainDrawing = plain;
    auto& canvas = p.BackBuffer->Canvas();
    for (auto _ : state) {
        p.DrawField(canvas);
        p.DrawBondLines();
        p.DrawAgents(canvas);
        benchmark::ClobberMemory();
    }
}

void FastFrame(benchmark::State& state)
{
    Frame(state, false);
}
void PlainFrame(benchmark::State& state)
{
    Frame(state, true);
}

// The screen update's copy of the back buffer onto the plate.
void ScreenCopy(benchmark::State& state)
{
    auto w = DefaultWorld(230);
    auto& p = w->Plate();
    for (auto _ : state) {
        p.ImagePaint.Canvas().CopyRect(0, 0, 769, 456, p.BackBuffer->Canvas(), 0, 0);
        benchmark::ClobberMemory();
    }
}

void PlainFill(benchmark::State& state)
{
    ui::SoftBitmap bitmap(769, 456);
    std::uint32_t colour = 0;
    for (auto _ : state) {
        auto* first = bitmap.Row(0);
        std::fill(first, first + 769 * 456, ++colour);
        benchmark::ClobberMemory();
    }
}

// Measuring the world (what `stats` and each row of `record stats` do), against the tick.
void Stats(benchmark::State& state)
{
    auto w = DefaultWorld(static_cast<std::int32_t>(state.range(0)));
    ui::TObserver observer;
    for (auto _ : state)
        benchmark::DoNotOptimize(ui::ObservablesCsvRow(observer.Observe(w->Plate().World, w->Ticks())));
}

// A snapshot of the world written, and read back into another window.
void SaveSnapshot(benchmark::State& state)
{
    auto w = DefaultWorld(static_cast<std::int32_t>(state.range(0)));
    const std::string path = (std::filesystem::temp_directory_path() / "moveplate-bench.snap").string();
    std::string problem;
    for (auto _ : state)
        if (!ui::SaveSnapshot(*w, path, problem)) state.SkipWithError(problem.c_str());
    state.counters["snapshot_MiB"] = static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);
    std::filesystem::remove(path);
}

void LoadSnapshot(benchmark::State& state)
{
    auto w = DefaultWorld(static_cast<std::int32_t>(state.range(0)));
    const std::string path = (std::filesystem::temp_directory_path() / "moveplate-bench-load.snap").string();
    std::string problem;
    if (!ui::SaveSnapshot(*w, path, problem)) state.SkipWithError(problem.c_str());
    ui::HeadlessWindow into;
    for (auto _ : state)
        if (!ui::LoadSnapshot(into, path, problem)) state.SkipWithError(problem.c_str());
    std::filesystem::remove(path);
}

// The fast tick with and without `record stats 1` writing a row after it (and asking the
// next tick's scan to count the bonds), in alternating blocks of ticks of one world, so
// that a slow phase of the machine falls on both alike.
void RecordedTick(benchmark::State& state)
{
    auto w = DefaultWorld(static_cast<std::int32_t>(state.range(0)));
    const std::string path = (std::filesystem::temp_directory_path() / "moveplate-bench-stats.csv").string();
    ui::TRecordings recordings;
    std::string problem;
    if (!recordings.StartStats(1, path, problem)) state.SkipWithError(problem.c_str());
    constexpr int kBlock = 4;
    using Clock = std::chrono::steady_clock;
    Clock::duration plain{}, recorded{};
    for (auto _ : state)
        for (const bool record : {false, true}) {
            // What a recording that ran throughout would have asked of the next tick.
            w->Plate().CensusTick = record ? w->Ticks() + 1 : 0;
            const auto start = Clock::now();
            for (int k = 0; k < kBlock; ++k) {
                w->Idle(1);
                if (record) recordings.AfterTick(*w);
            }
            (record ? recorded : plain) += Clock::now() - start;
        }
    recordings.StopAll();
    std::filesystem::remove(path);
    const auto ticks = static_cast<double>(state.iterations() * kBlock);
    state.counters["plain_ms"] = std::chrono::duration<double, std::milli>(plain).count() / ticks;
    state.counters["recorded_ms"] = std::chrono::duration<double, std::milli>(recorded).count() / ticks;
    state.counters["overhead_pct"] =
        100.0 * (std::chrono::duration<double>(recorded) / std::chrono::duration<double>(plain) - 1.0);
}

// The largest lists the sliders reach: 40,000 reds at attachment distance 200 each name
// nearly every other after one tick; its first tick and the next two are timed. Its dump and its snapshot are written
// once each, the snapshot read back into another window, and the memory besides the world's own is shown (before the
// load, which holds a second world).
void LargestWorld(benchmark::State& state)
{
    ui::HeadlessWindow w;
    w.Plate().DrawEveryTick = true;
    w.SetSlider("ScrollBar_DistRot", 200);
    w.SetEdit("Edi_NrRed", "40000");
    w.Click("Button_Create");
    auto start = std::chrono::steady_clock::now();
    w.Idle(1);
    const double firstTick = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long firstKiB = StatusKiB("VmHWM:");
    start = std::chrono::steady_clock::now();
    w.Idle(2);
    const double nextTick = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 2;
    std::int64_t entries = 0;
    for (std::int32_t i = 0; i < w.Plate().Agents->Count(); ++i) {
        const auto& agent = (*w.Plate().Agents)[i];
        entries += static_cast<std::int64_t>(agent.Neighbors.size() + agent.Pairs.size() + agent.Links.size());
    }
    const long worldKiB = StatusKiB("VmHWM:");
    const auto folder = std::filesystem::temp_directory_path();
    const std::string dumpPath = (folder / "moveplate-bench-largest.json").string();
    const std::string snapPath = (folder / "moveplate-bench-largest.snap").string();
    double dumpSeconds = 0.0, saveSeconds = 0.0, loadSeconds = 0.0, dumpMiB = 0.0;
    long extraKiB = 0;
    std::string problem;
    for (auto _ : state) {
        start = std::chrono::steady_clock::now();
        {
            std::ofstream out(dumpPath, std::ios::binary);
            ui::WriteDump(out, w, false);
        }
        dumpSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The dump's gigabytes in the page cache would crowd the snapshot's save and load.
        dumpMiB = static_cast<double>(std::filesystem::file_size(dumpPath)) / (1 << 20);
        std::filesystem::remove(dumpPath);
        start = std::chrono::steady_clock::now();
        if (!ui::SaveSnapshot(w, snapPath, problem)) state.SkipWithError(problem.c_str());
        saveSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        extraKiB = StatusKiB("VmHWM:") - worldKiB;
        ui::HeadlessWindow into;
        start = std::chrono::steady_clock::now();
        if (!ui::LoadSnapshot(into, snapPath, problem)) state.SkipWithError(problem.c_str());
        loadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["list_entries_M"] = static_cast<double>(entries) / 1e6;
    state.counters["first_tick_s"] = firstTick;
    state.counters["first_MiB"] = static_cast<double>(firstKiB) / 1024.0;
    state.counters["next_tick_s"] = nextTick;
    state.counters["world_MiB"] = static_cast<double>(worldKiB) / 1024.0;
    state.counters["extra_MiB"] = static_cast<double>(extraKiB) / 1024.0;
    state.counters["dump_s"] = dumpSeconds;
    state.counters["dump_MiB"] = dumpMiB;
    state.counters["save_s"] = saveSeconds;
    state.counters["load_s"] = loadSeconds;
    state.counters["snapshot_MiB"] = static_cast<double>(std::filesystem::file_size(snapPath)) / (1 << 20);
    std::filesystem::remove(snapPath);
}

} // namespace

BENCHMARK(Stats)->Arg(230)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RecordedTick)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
// Minutes and gigabytes: run on its own (bench/run.sh does, once).
BENCHMARK(LargestWorld)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(SaveSnapshot)->Arg(230)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LoadSnapshot)->Arg(230)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReferenceTick)->Arg(230)->Arg(2000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FastTick)->Arg(230)->Arg(2000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(UnwatchedTick)->Arg(230)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FastFrame)->Arg(230)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainFrame)->Arg(230)->Unit(benchmark::kMicrosecond);
BENCHMARK(ScreenCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainFill)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
