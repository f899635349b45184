#pragma once

// Counts kept in 32-bit fields of saved records, summed without wrapping.

#include <algorithm>
#include <cstdint>
#include <limits>

namespace lx {

// a + b held to the int32 range: a sum past either end stays at that end.
inline std::int32_t saturatedAdd(std::int32_t a, std::int64_t b)
{
    return std::int32_t(std::clamp<std::int64_t>(std::int64_t(a) + b,
                                                 std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max()));
}

} // namespace lx
