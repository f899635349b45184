#include "platform/system/large_buffers.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace lx {

void AdviseLargeBuffer(void *data, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t huge = std::uintptr_t{2} << 20;
    if (bytes < 2 * huge)
        return;
    // The advice covers every page of the buffer, not only its 2 MiB-aligned middle: advice
    // on part of a mapping splits it, and a split mapping cannot be grown in place, so each
    // growth of the buffer would copy it whole.
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = begin & ~(page - 1);
    const std::uintptr_t last = (begin + bytes + page - 1) & ~(page - 1);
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
