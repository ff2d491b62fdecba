#include "Workers.h"

#include <algorithm>
#include <ctime>

#include "Jobs.h"

namespace rtl {

namespace {

// Items from which a stage runs on several workers: below them, starting the workers costs
// more than a small population's whole stage (measured at 230, 2,000 and 10,000 agents).
constexpr std::array<std::int64_t, kStageCount> kParallelFrom{
    1500, // Scan: scanned agents
    5000, // BondLines: agents
    5000, // Discs: agents, when each draws one disc
    4096, // LineBatch: lines of one batch
    2048, // EllipseBatch: ellipses of one batch
    2000, // Measure: agents
};

// While workers are left out, a team of one more is tried again once the ticks since the last
// try took this many times what that team cost over the kept one (and twice as long after
// each try that failed): tries cost about 1 % of the time or less.
constexpr double kTryAfterCostTimes = 100.0;
// The other choice must beat the kept one by this factor, in two tries in a row.
constexpr double kClearlyFaster = 0.95;
constexpr int kConfirmations = 2;
// A worker that did less than this share of an even split has fallen behind.
constexpr double kBehindShare = 0.7;
// While workers are left out, one more is tried again at least once in this much tick time (ns),
// so that a load that went away is noticed.
constexpr double kMostTimeBetweenTries = 10e9;
// The last ticks a smaller team is held against.
constexpr std::uint32_t kLastFew = 3;
// Tries of a smaller team after a worker fell behind but the smaller team was not faster: ever rarer.
constexpr std::uint32_t kMostTicksBetweenTries = 1024;

int Cores()
{
    return Jobs().MaxWorkers();
}

} // namespace

int TWorkerPolicy::Team() const
{
    const int cores = Cores();
    return Limit_ > 0 ? std::min(Limit_, cores) : cores;
}

int TWorkerPolicy::Workers(TStage stage, std::int64_t items) const
{
    if (items < kParallelFrom[static_cast<std::size_t>(stage)]) return 1;
    const int team = Team();
    if (team > 1) AskedTeam_ = true;
    return TeamNow();
}

void TWorkerPolicy::TeamShares(std::span<const std::int64_t> done, std::int64_t total)
{
    // Balanced, every worker does 1 / team; one sharing its core with a busy process, far less.
    const auto team = static_cast<double>(done.size());
    const auto behind = std::count_if(done.begin(), done.end(), [&](std::int64_t d) {
        return static_cast<double>(d) < kBehindShare * static_cast<double>(total) / team;
    });
    if (done.size() > 1) Behind_ = std::max(Behind_, static_cast<int>(behind));
}

void TWorkerPolicy::CoreShares(std::span<const double> shares)
{
    const auto behind = std::count_if(shares.begin(), shares.end(), [](double s) { return s < kBehindShare; });
    Behind_ = std::max(Behind_, static_cast<int>(behind));
}

namespace {

// Shorter stretches are left alone: a single interrupt could make them look shared.
constexpr std::int64_t kShortestToTell = 1'000'000; // ns

std::int64_t Now(clockid_t clock)
{
    timespec ts{};
    if (clock_gettime(clock, &ts) != 0) return -1;
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

} // namespace

TCoreTimer::TCoreTimer() : Wall_(Now(CLOCK_MONOTONIC)), Cpu_(Now(CLOCK_THREAD_CPUTIME_ID)) {}

double TCoreTimer::Share() const
{
    const std::int64_t wall = Now(CLOCK_MONOTONIC), cpu = Now(CLOCK_THREAD_CPUTIME_ID);
    if (Wall_ < 0 || Cpu_ < 0 || wall < 0 || cpu < 0 || wall - Wall_ < kShortestToTell) return 1.0;
    return static_cast<double>(cpu - Cpu_) / static_cast<double>(wall - Wall_);
}

double TWorkerPolicy::Kept(std::uint32_t last) const
{
    double sum = 0.0;
    int count = 0;
    for (std::uint32_t k = 1; k <= std::min<std::size_t>(last, Recent_.size()); ++k) {
        const double ns = Recent_[(Next_ - k) % Recent_.size()];
        if (ns > 0.0) {
            sum += ns;
            ++count;
        }
    }
    return count > 0 ? sum / count : 0.0;
}

// The tick of a try is over: the team tried is kept when it was clearly faster twice in a
// row, and tried again ever more rarely when it was not.
void TWorkerPolicy::Tried(double ns)
{
    Probing_ = false;
    TicksSinceProbe_ = 0;
    SinceProbe_ = 0.0;
    const bool more = ProbeLeftOut_ < LeftOut_;
    // A smaller team must also beat the last few ticks: a new world's first ticks, which fill
    // its lists, are slower than the later ones, and their mean would favour whatever came
    // after them.
    const double kept = more ? Kept() : std::min(Kept(), Kept(kLastFew));
    if (ns < kClearlyFaster * kept) {
        if (++Confirmations_ < kConfirmations) return; // once more after one kept tick
        Confirmations_ = 0;
        const int step = ProbeLeftOut_ - LeftOut_;
        LeftOut_ = ProbeLeftOut_;
        // The larger team was this much slower: a try of it costs about as much. A load that
        // went away may have freed more cores: one more is tried at once. Leaving out several
        // at once may leave out too many (all that fell behind in one tick need not share a
        // core for good): one more is tried after a few ticks.
        TryAfter_ = more       ? 0.0
                    : step > 1 ? kLastFew * ns
                               : std::min(kTryAfterCostTimes * (kept - ns), kMostTimeBetweenTries);
        ProbeAfter_ = 1;
        Recent_.fill(0.0);
        Recent_[0] = ns;
        Next_ = 1;
        return;
    }
    Confirmations_ = 0;
    // A single try may be lucky or stall: tries that fail in a row grow rarer as well.
    if (more)
        TryAfter_ = std::min(std::max(kTryAfterCostTimes * (ns - kept), 2 * TryAfter_), kMostTimeBetweenTries);
    else
        ProbeAfter_ = std::min(2 * ProbeAfter_, kMostTicksBetweenTries);
}

void TWorkerPolicy::TickDone(std::chrono::nanoseconds took)
{
    const bool asked = AskedTeam_;
    const int behind = Behind_;
    AskedTeam_ = false;
    Behind_ = 0;
    if (!asked) { // nothing to choose in this tick
        Probing_ = false;
        Confirmations_ = 0;
        return;
    }
    const auto ns = static_cast<double>(took.count());
    if (Probing_) {
        Tried(ns);
        return;
    }
    Recent_[Next_++ % Recent_.size()] = ns;
    ++TicksSinceProbe_;
    SinceProbe_ += ns;
    // A limit set since may leave fewer workers than the choice counts on.
    LeftOut_ = std::min(LeftOut_, Team() - 1);
    if (Confirmations_ > 0) { // the try once more
        Probing_ = true;
    } else if (LeftOut_ > 0 && SinceProbe_ >= TryAfter_) {
        Probing_ = true;
        ProbeLeftOut_ = LeftOut_ - 1;
    } else if (LeftOut_ < Team() - 1 && behind > 0 && TicksSinceProbe_ >= ProbeAfter_) {
        // As many fewer as fell behind: a team that still shares a core waits as long.
        Probing_ = true;
        ProbeLeftOut_ = std::min(LeftOut_ + behind, Team() - 1);
    }
}

} // namespace rtl
