#pragma once
#include <cstddef>
#include <cstdint>

#include "RangePass.h"

// The range pass of each instruction set, each in a translation unit of its own built with
// that set's flags, and chosen by RangePass.
namespace agenten {

// A union's arrays as the passes read them.
struct TLaneInput {
    const std::int32_t *xy, *x, *y, *idx, *kind;
    std::size_t size; // a multiple of sixteen
};

// `bound`: squared distances from this on never lower the running minimum.
RangeResult ScalarRangePass(const TLaneInput& u, const RangeQuery& q, const std::uint16_t* rounded, std::int32_t* list,
                            std::int32_t* partners, std::int64_t bound);
RangeResult SseRangePass(const TLaneInput& u, const RangeQuery& q, const std::uint16_t* rounded, std::int32_t* list,
                         std::int32_t* partners, std::int64_t bound);
RangeResult Avx2RangePass(const TLaneInput& u, const RangeQuery& q, const std::uint16_t* rounded, std::int32_t* list,
                          std::int32_t* partners, std::int64_t bound);
RangeResult Avx512RangePass(const TLaneInput& u, const RangeQuery& q, const std::uint16_t* rounded, std::int32_t* list,
                            std::int32_t* partners, std::int64_t bound);
// SetBitPlaces sixteen at a time (AVX-512F).
std::size_t SixteenBitPlacesAtATime(std::uint64_t* bits, std::uint64_t* words, std::int32_t vLo, std::int32_t vHi,
                                    std::int32_t* out);

} // namespace agenten
