#pragma once

// The CRC-32 of zip entries, gzip and the file chunks (zlib's polynomial), computed by
// carry-less multiplication where the processor has it, else by zlib.

#include <cstddef>
#include <cstdint>

namespace lx::zip {

// crc continued over data[0, size): start with 0; the value equals zlib's crc32(crc, data, size).
std::uint32_t Crc32(std::uint32_t crc, const void *data, std::size_t size);

} // namespace lx::zip
