#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Groups.h"
#include "TAgent.h"

namespace agenten {

// The growable, owning list of agents: count, checked read, append, shrink.
class TAgentList {
public:
    TAgentList() = default;
    ~TAgentList() { SetCount(0); }
    TAgentList(const TAgentList&) = delete;
    TAgentList& operator=(const TAgentList&) = delete;

    std::int32_t Count() const { return static_cast<std::int32_t>(Items_.size()); }
    // Unchecked access for loops bounded by Count().
    TAgent& operator[](std::int32_t i) const { return *Items_[static_cast<std::size_t>(i)]; }
    // Checked access: EListError for an index outside the list.
    TAgent& Items(std::int32_t i) const;
    void Add(std::unique_ptr<TAgent> agent)
    {
        Census_.reset();
        Items_.push_back(std::move(agent));
    }
    // Shrinks to `count`, freeing the agents cut off, last first. A negative count
    // raises EListError "Zu viele Einträge in der Liste (<count>)" and changes nothing.
    void SetCount(std::int64_t count);

    // The census of the bonds that the agents' lists name, left by the scan that built the
    // lists when it was asked for one. Adding or removing agents forgets it; so must
    // anything else that writes the lists.
    const std::optional<TBondCensus>& BondCensus() const { return Census_; }
    void SetBondCensus(const std::optional<TBondCensus>& census) { Census_ = census; }

private:
    std::vector<std::unique_ptr<TAgent>> Items_;
    std::optional<TBondCensus> Census_;
};

} // namespace agenten
