#pragma once

#include <cstdint>

// The text format of a list or a source text (1 or 2: 8-bit, 3: UTF-8, 4: UTF-16 LE, 8: UTF-16
// BE).
using TLXFileFormat = std::uint8_t;
