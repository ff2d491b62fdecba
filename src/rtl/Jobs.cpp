/*
 * Picks the team runner that ForEach and ForPieces use: the stored override if there is one, else
 * the build's default.
 */
#include "Jobs.h"

namespace rtl {

namespace {

class TSerialJobs final : public TJobs {
public:
    int MaxWorkers() const override { return 1; }
    void RunTeam(int, const std::function<void(int, int)>& body) override { body(0, 1); }
};

// Not owned: whatever is stored here must stay alive until another pointer or nullptr replaces it.
std::atomic<TJobs*> Chosen{nullptr};

} // namespace

#ifdef MOVEPLATE_OPENMP
TJobs& OpenMpJobs();
#endif

TJobs& SerialJobs()
{
    static TSerialJobs jobs;
    return jobs;
}

TJobs& Jobs()
{
    if (TJobs* chosen = Chosen.load(std::memory_order_relaxed)) return *chosen;
#ifdef MOVEPLATE_OPENMP
    return OpenMpJobs();
#else
    return SerialJobs();
#endif
}

void UseJobs(TJobs* jobs)
{
    Chosen.store(jobs, std::memory_order_relaxed);
}

} // namespace rtl
