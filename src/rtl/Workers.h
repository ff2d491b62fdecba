#pragma once
#include <array>
#include <chrono>
#include <cstdint>

namespace rtl {

// The stages of a tick and a frame that may run on several workers.
// Measure: the observables of a world (its counts, bonds and groups).
enum class TStage : std::uint8_t { Scan, BondLines, Discs, LineBatch, EllipseBatch, Measure };
inline constexpr std::size_t kStageCount = 6;

// How many workers each parallel stage of one world uses. Every stage gives the same
// results on any number of workers; only its time depends on the choice.
//
// A desktop is rarely idle: while another process holds a core, a team of workers waits
// for the one that shares that core, and the tick takes longer than on one worker alone.
// So the policy watches the team: when a worker falls behind (it did a small share of a
// stage whose work is handed out on demand, or ran on its core for a small part of the time
// it took), the next tick runs on one worker, and if that
// is clearly faster twice in a row, one worker is kept. From then on all workers are tried
// again now and then (so rarely that the tries cost about 1 % of the time, and at least once
// in ten seconds of ticks) and kept when they are clearly faster twice in a row. On an idle
// machine nothing is ever tried.
class TWorkerPolicy {
public:
    // Workers for `stage` over `items` (scanned agents, agents, lines or ellipses): one
    // below the stage's threshold, where starting workers costs more than they save;
    // otherwise as many as the policy allows and the current choice gives.
    int Workers(TStage stage, std::int64_t items) const;
    // At most `limit` workers (0: one per core). A sweep that runs a world per core sets 1.
    void SetLimit(int limit) { Limit_ = limit; }
    // Called by a stage that hands out its work on demand: the smallest share of it that a
    // worker of a team of `team` did.
    void TeamShare(double smallest, int team);
    // Called by a stage of a team: the smallest part of its own time that a worker ran on its
    // core (TCoreTimer). A worker whose core another process holds runs about half of it,
    // even where the work handed out on demand still comes out nearly even.
    void CoreShare(double smallest);
    // Called after every tick with how long it took.
    void TickDone(std::chrono::nanoseconds took);
    // Whether the ticks run their large stages on one worker at present (for tests).
    bool Solo() const { return Solo_ != Probing_; }

private:
    int Team() const;
    double Kept() const;

    int Limit_ = 0;
    bool Solo_ = false; // the choice kept
    bool Probing_ = false; // this tick runs the other choice
    int Confirmations_ = 0; // probes in a row that were clearly faster
    mutable bool AskedTeam_ = false; // a stage of this tick could use several workers
    bool Behind_ = false; // a worker of this tick's team fell behind
    std::uint32_t TicksSinceProbe_ = 0;
    std::uint32_t ProbeAfter_ = 1; // ticks between tries of one worker, doubling up to a limit
    double SinceProbe_ = 0.0; // time of the ticks since the last try, in ns
    double TryAfter_ = 0.0; // while one worker is kept: time before all are tried again
    // The last ticks of the kept choice, in ns (0: none yet). A try is held against their
    // mean: a team that shares a core with a busy process stalls for a whole time slice
    // every few ticks, and those stalls are what it costs.
    std::array<double, 16> Recent_{};
    std::uint32_t Next_ = 0;
};

// How much of the wall time since it was made the calling thread has run on its core.
class TCoreTimer {
public:
    TCoreTimer();
    // 1 where the time is too short to tell or the system keeps no thread clock.
    double Share() const;

private:
    std::int64_t Wall_, Cpu_; // ns
};

} // namespace rtl
