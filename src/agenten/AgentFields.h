#pragma once
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "TBaseShape.h"

namespace agenten {

// What a stored value of a field may be, beyond its type: an integer within [Min, Max]; a
// velocity, finite and small enough that its rounding fits 32 bits; a distance, finite and
// within 0 .. INT32_MAX; any colour (whether it suits the agent's kind is a check across fields).
enum class TFieldCheck : std::uint8_t { Range, Velocity, Distance, Any };

// One scalar field of an agent: the dump, snapshots and the Python module's agents() hold these,
// in this order and under these names.
struct TAgentField {
    std::string_view Name;
    std::variant<std::int32_t TBaseShape::*, rtl::TColor TBaseShape::*, double TBaseShape::*> Member;
    TFieldCheck Check = TFieldCheck::Range;
    std::int32_t Min = std::numeric_limits<std::int32_t>::min();
    std::int32_t Max = std::numeric_limits<std::int32_t>::max();
};

// One list of agent indices an agent holds.
struct TAgentIndexList {
    std::string_view Name;
    std::vector<std::int32_t> TBaseShape::*Member;
};

// The type a field holds, for writers that describe it (a NumPy dtype, a format's pinned layout).
enum class TFieldType : std::uint8_t { Int32, UInt32, Real };
constexpr TFieldType TypeOf(const TAgentField& field)
{
    return field.Member.index() == 0   ? TFieldType::Int32
           : field.Member.index() == 1 ? TFieldType::UInt32
                                       : TFieldType::Real;
}
constexpr std::size_t SizeOf(const TAgentField& field)
{
    return TypeOf(field) == TFieldType::Real ? 8 : 4;
}

std::span<const TAgentField> AgentFields();
std::span<const TAgentIndexList> AgentIndexLists();

// The field or list of that name, or null.
const TAgentField* FindAgentField(std::string_view name);
const TAgentIndexList* FindAgentIndexList(std::string_view name);

} // namespace agenten
