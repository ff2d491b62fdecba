#include <omp.h>

#include <algorithm>

#include "Jobs.h"

namespace rtl {

namespace {

class TOpenMpJobs final : public TJobs {
public:
    int MaxWorkers() const override { return std::max(1, omp_get_max_threads()); }
    void RunTeam(int team, const std::function<void(int, int)>& body) override
    {
        // A team asked for inside another team's worker gets that worker alone.
        if (team <= 1 || omp_in_parallel() != 0) {
            body(0, 1);
            return;
        }
#pragma omp parallel num_threads(team)
        body(omp_get_thread_num(), omp_get_num_threads());
    }
};

} // namespace

TJobs& OpenMpJobs()
{
    static TOpenMpJobs jobs;
    return jobs;
}

} // namespace rtl
