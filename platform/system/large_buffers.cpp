#include "platform/system/large_buffers.h"

#include <cstdint>
#include <sys/mman.h>

namespace lx {

void AdviseLargeBuffer(void *data, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t huge = std::uintptr_t{2} << 20;
    if (bytes < 2 * huge)
        return;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + huge - 1) & ~(huge - 1);
    const std::uintptr_t last = (begin + bytes) & ~(huge - 1);
    if (last > first)
        (void)::madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

QString LargeUninitializedString(qsizetype n)
{
    QString s(n, Qt::Uninitialized);
    AdviseLargeBuffer(s.data(), static_cast<std::size_t>(n) * sizeof(QChar));
    return s;
}

} // namespace lx
