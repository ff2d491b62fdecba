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
        ForgetScan();
        Items_.push_back(std::move(agent));
    }
    // Shrinks to `count`, freeing the agents cut off, last first. A negative count
    // raises EListError "Zu viele Einträge in der Liste (<count>)" and changes nothing.
    void SetCount(std::int64_t count);

    // What the scan that built the agents' lists leaves of them. Adding or removing agents
    // forgets it; so must anything else that writes the lists (ForgetScan).
    //
    // The census of the bonds the lists name, when the scan was asked for one.
    const std::optional<TBondCensus>& BondCensus() const { return Census_; }
    void SetBondCensus(const std::optional<TBondCensus>& census) { Census_ = census; }
    // When known, what the scan knows of each agent's lists, every scanned red having had
    // one attachment distance: the lists of a scanned agent name agents that exist, in
    // ascending order; only scanned reds fill Pairs, and two scanned reds name each other or
    // neither.
    enum : std::uint8_t {
        kNotScanned = 0, // lists of an earlier scan, which may name anybody
        kScanned = 1,
        kNamesScannedOnly = 2, // ... and every agent it names was scanned
    };
    struct TMutualScan {
        std::vector<std::uint8_t> Told; // by agent, one of the values above
        std::vector<std::int32_t> PairsBelow; // by scanned agent, its Pairs' entries below its index
    };
    const TMutualScan* MutualScan() const { return Mutual_ ? &MutualScan_ : nullptr; }
    // Makes it known, sized to the list, for the scan to fill.
    TMutualScan& TellMutualScan()
    {
        MutualScan_.Told.resize(static_cast<std::size_t>(Count()));
        MutualScan_.PairsBelow.resize(static_cast<std::size_t>(Count()));
        Mutual_ = true;
        return MutualScan_;
    }
    void ForgetScan()
    {
        Census_.reset();
        Mutual_ = false;
    }

private:
    std::vector<std::unique_ptr<TAgent>> Items_;
    std::optional<TBondCensus> Census_;
    bool Mutual_ = false;
    TMutualScan MutualScan_; // its storage kept from scan to scan
};

} // namespace agenten
