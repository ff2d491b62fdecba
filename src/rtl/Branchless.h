#pragma once
#include <cstdint>

namespace rtl {

// Choices that are a coin toss from one line to the next (which end lies further left or
// higher, whether a line runs steeper than 45 degrees) are worked out in arithmetic: a branch
// on them is mispredicted about every second line. The compiler keeps std::min and a
// conditional as branches where it likes.
inline std::int64_t Pick(bool first, std::int64_t a, std::int64_t b)
{
    return b ^ ((a ^ b) & -static_cast<std::int64_t>(first));
}

inline std::int64_t Lo(std::int64_t a, std::int64_t b)
{
    return Pick(a < b, a, b);
}

inline std::int64_t Hi(std::int64_t a, std::int64_t b)
{
    return Pick(a < b, b, a);
}

// Whether all, or any, of such tests hold, each worked out: && and || branch on every one.
template <class... T> bool All(T... tests)
{
    return (static_cast<unsigned>(tests) & ...) != 0;
}

template <class... T> bool Any(T... tests)
{
    return (static_cast<unsigned>(tests) | ...) != 0;
}

} // namespace rtl
