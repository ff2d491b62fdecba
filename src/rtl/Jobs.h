#pragma once
#include <atomic>
#include <cstdint>
#include <functional>

namespace rtl {

// What the parallel stages run their work on: a team of workers, each running the same body
// with its own number. The serial jobs are a team of one; a build with OpenMP runs teams of
// its threads. Every stage gives the same results on any team.
class TJobs {
public:
    virtual ~TJobs() = default;
    // The most workers a team can have.
    virtual int MaxWorkers() const = 0;
    // Runs body(worker, size) once on each worker of a team of `size` <= max(1, team) workers
    // (numbered 0 .. size - 1) and returns when all have returned.
    virtual void RunTeam(int team, const std::function<void(int worker, int size)>& body) = 0;
};

// A team of one: the calling thread.
TJobs& SerialJobs();
// The jobs every stage uses: OpenMP's threads in a build with OpenMP, else the serial jobs,
// unless UseJobs put others in their place.
TJobs& Jobs();
// Puts `jobs` in place of the default for every stage from now on (for tests and benchmarks
// that hold a worker back); nullptr restores the default. Not while a stage runs.
void UseJobs(TJobs* jobs);

// 0 .. n split into `team` even runs in order, a run a worker: body(i) for each i.
template <class Body> void ForEach(int team, std::int64_t n, Body&& body)
{
    if (team <= 1 || n <= 1) {
        for (std::int64_t i = 0; i < n; ++i) body(i);
        return;
    }
    Jobs().RunTeam(team, [&](int worker, int size) {
        const std::int64_t end = n * (worker + 1) / size;
        for (std::int64_t i = n * worker / size; i < end; ++i) body(i);
    });
}

// Pieces 0 .. pieces - 1 handed out on demand: each worker takes the next piece nobody took
// until none is left, so that a worker slowed by another process holds up one piece at
// most. body(piece, worker).
template <class Body> void ForPieces(int team, std::int64_t pieces, Body&& body)
{
    if (team <= 1 || pieces <= 1) {
        for (std::int64_t p = 0; p < pieces; ++p) body(p, 0);
        return;
    }
    std::atomic<std::int64_t> next{0};
    Jobs().RunTeam(team, [&](int worker, int) {
        for (std::int64_t p = next.fetch_add(1, std::memory_order_relaxed); p < pieces;
             p = next.fetch_add(1, std::memory_order_relaxed))
            body(p, worker);
    });
}

} // namespace rtl
