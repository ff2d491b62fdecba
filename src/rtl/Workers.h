#pragma once
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <span>

namespace rtl {

// The stages of a tick and a frame that may run on several workers.
// Measure: the observables of a world (its counts, bonds and groups).
enum class TStage : std::uint8_t { Scan, BondLines, Discs, LineBatch, EllipseBatch, Measure };
inline constexpr std::size_t kStageCount = 6;

// How many workers each parallel stage of one world uses. Every stage gives the same
// results on any number of workers; only its time depends on the choice.
//
// A desktop is rarely idle: while another process holds a core, a team of as many workers
// as cores waits for the one that shares that core, and the tick takes several times as long
// as on a team that leaves that core to the other process. So the policy watches the team:
// when workers fall behind (they did a small share of a stage whose work is handed out on
// demand, or ran on their cores for a small part of the time it took), the next tick runs on
// a team of that many workers fewer, and if that is clearly faster twice in a row (than the
// kept team's recent ticks and its last few), the smaller team is kept; and so on down to one
// worker. From then on a team of one more is tried now and then (a few ticks later when
// several were left out at once, else so rarely that the tries cost about 1 % of the time,
// and at least once in ten seconds of ticks) and kept when it is clearly faster twice in a
// row. On an idle machine nothing is ever tried.
class TWorkerPolicy {
public:
    // Workers for `stage` over `items` (scanned agents, agents, lines or ellipses): one
    // below the stage's threshold, where starting workers costs more than they save;
    // otherwise as many as the policy allows and the current choice gives.
    int Workers(TStage stage, std::int64_t items) const;
    // At most `limit` workers (0: one per core). A sweep that runs a world per core sets 1.
    void SetLimit(int limit) { Limit_ = limit; }
    // Called by a stage that hands out its work on demand: how many of its `total` pieces each
    // worker of the team did.
    void TeamShares(std::span<const std::int64_t> done, std::int64_t total);
    // Called by a stage of a team: the part of its own time that each worker ran on its core
    // (TCoreTimer). A worker whose core another process holds runs about half of it, even
    // where the work handed out on demand still comes out nearly even.
    void CoreShares(std::span<const double> shares);
    // Called after every tick with how long it took.
    void TickDone(std::chrono::nanoseconds took);
    // How many workers the ticks run their large stages on at present (for tests).
    int TeamNow() const { return std::max(1, Team() - (Probing_ ? ProbeLeftOut_ : LeftOut_)); }

private:
    int Team() const;
    // The mean of the kept choice's last `last` ticks.
    double Kept(std::uint32_t last = 16) const;
    void Tried(double ns);

    int Limit_ = 0;
    int LeftOut_ = 0; // workers the kept choice leaves out
    bool Probing_ = false; // this tick runs the team that leaves out ProbeLeftOut_ instead
    int ProbeLeftOut_ = 0;
    int Confirmations_ = 0; // probes in a row that were clearly faster
    mutable bool AskedTeam_ = false; // a stage of this tick could use several workers
    int Behind_ = 0; // workers of this tick's team that fell behind
    std::uint32_t TicksSinceProbe_ = 0;
    std::uint32_t ProbeAfter_ = 1; // ticks between tries of a smaller team, doubling up to a limit
    double SinceProbe_ = 0.0; // time of the ticks since the last try, in ns
    double TryAfter_ = 0.0; // while workers are left out: time before one more is tried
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
