#pragma once

// Large text buffers (whole files of a hundred megabytes and more) cost one page fault per
// 4 KiB page when first written. Asking for transparent huge pages cuts that by 512 where the
// system allows it (Linux with transparent huge pages set to "madvise" or "always").

#include <QString>

#include <cstddef>

namespace lx {

// Advises huge pages for the pages of [data, data + bytes); buffers under 4 MiB are left
// alone. Call it before the buffer is first written.
void AdviseLargeBuffer(void *data, std::size_t bytes);

// A string of n characters whose content is not yet set, advised as above.
QString LargeUninitializedString(qsizetype n);

} // namespace lx
