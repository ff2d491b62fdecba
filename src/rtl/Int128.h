#pragma once

// 128-bit integers, for exact products of differences of 32-bit coordinates.
namespace rtl {
__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;
} // namespace rtl
