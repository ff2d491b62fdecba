/*
 * Checked read and shrinking for the agent list; both throw EListError before changing anything
 * when the argument is out of range.
 */
#include "TAgentList.h"

#include "rtl/Convert.h"
#include "rtl/Errors.h"

namespace agenten {

TAgent& TAgentList::Items(std::int32_t i) const
{
    if (i < 0 || i >= Count())
        throw rtl::EListError("Listenindex überschreitet das Maximum (" + rtl::IntToStr(i) + ")");
    return *Items_[static_cast<std::size_t>(i)];
}

void TAgentList::SetCount(std::int64_t count)
{
    // A count above the present one is refused too, since no agents could fill the gap.
    if (count < 0 || count > Count())
        throw rtl::EListError("Zu viele Einträge in der Liste (" + rtl::IntToStr(count) + ")");
    ForgetScan();
    while (static_cast<std::int64_t>(Items_.size()) > count) Items_.pop_back();
}

} // namespace agenten
