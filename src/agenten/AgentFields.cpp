/*
 * Describes an agent's stored data in two constant tables, one of scalar fields and one of index
 * lists, each entry tying a name to a pointer to member. Callers walk a table through its span or
 * look up one entry by name, then apply the member pointer to an agent of their own. A field
 * listed without a check or bounds accepts the full 32-bit range.
 */
#include "AgentFields.h"

#include <algorithm>
#include <array>

namespace agenten {

namespace {

using C = TFieldCheck;
using S = TBaseShape;

// The range of each integer is what the program itself can give it (the sliders' ranges for the
// distances and the capacity); BondCount is bounded by the agent's own MaxBonds besides.
constexpr std::array kFields{
    TAgentField{"X", &S::X},
    TAgentField{"Y", &S::Y},
    TAgentField{"Radius", &S::Radius, C::Range, 3, 3},
    TAgentField{"VX", &S::VX, C::Velocity},
    TAgentField{"VY", &S::VY, C::Velocity},
    TAgentField{"Color", &S::Color, C::Any},
    TAgentField{"Kind", &S::Kind, C::Range, KindRed, KindYellow},
    TAgentField{"AttachDist", &S::AttachDist, C::Range, 0, 200},
    TAgentField{"RepelDist", &S::RepelDist, C::Range, 1, 30},
    TAgentField{"BondCount", &S::BondCount, C::Range, 0, 10},
    TAgentField{"MaxBonds", &S::MaxBonds, C::Range, 1, 10},
    TAgentField{"NearestDist", &S::NearestDist, C::Distance},
    TAgentField{"NearestSameDist", &S::NearestSameDist, C::Distance},
    TAgentField{"BondState", &S::BondState, C::Range, 0, 2},
    TAgentField{"LastDist", &S::LastDist, C::Range, 0, std::numeric_limits<std::int32_t>::max()},
};

constexpr std::array kIndexLists{
    TAgentIndexList{"Neighbors", &S::Neighbors},
    TAgentIndexList{"Pairs", &S::Pairs},
    TAgentIndexList{"Links", &S::Links},
};

// A linear search for an exact, case-sensitive match. The result points into the table behind the
// span, not into the span itself, so it outlives the call and stays valid as long as the constant
// tables do.
template <class T> const T* Named(std::span<const T> table, std::string_view name)
{
    const auto at = std::find_if(table.begin(), table.end(), [&](const T& t) { return t.Name == name; });
    return at == table.end() ? nullptr : &*at;
}

} // namespace

std::span<const TAgentField> AgentFields()
{
    return kFields;
}
std::span<const TAgentIndexList> AgentIndexLists()
{
    return kIndexLists;
}
const TAgentField* FindAgentField(std::string_view name)
{
    return Named(AgentFields(), name);
}
const TAgentIndexList* FindAgentIndexList(std::string_view name)
{
    return Named(AgentIndexLists(), name);
}

} // namespace agenten
