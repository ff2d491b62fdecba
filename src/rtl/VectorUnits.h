#pragma once

namespace rtl {

// The vector extensions this processor has, asked once; none where the build is not for
// x86-64. The passes built for an extension run only where it is there.
struct TVectorUnits {
    bool Avx2 = false, Avx512F = false, Avx512Bw = false;
};
const TVectorUnits& VectorUnits();

} // namespace rtl
