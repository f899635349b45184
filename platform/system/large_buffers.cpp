#include "platform/system/large_buffers.h"

#include <cstdint>
#include <new>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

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

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

void adviseWhole(void *data, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = begin & ~(page - 1);
    const std::uintptr_t last = (begin + bytes + page - 1) & ~(page - 1);
    (void)::madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25
#endif
    // The allocator wrote its header before the advice, so the first 2 MiB already has a small
    // page, and every further page there would be small too: it is made one huge page now.
    // Where the system cannot, the advice alone stands.
    const std::uintptr_t head = begin & ~(kHugePage - 1);
    if (head + kHugePage <= last)
        (void)::madvise(reinterpret_cast<void *>(head), kHugePage, MADV_COLLAPSE);
#else
    (void)data;
    (void)bytes;
#endif
}

// Units of unitBytes that fill whole huge pages with at least n of them, less 2 KiB for the
// allocator's and the string's headers (the allocator rounds its request up to whole pages).
qsizetype hugeCapacity(qsizetype n, std::size_t unitBytes)
{
    const std::size_t total =
        (std::size_t(n) * unitBytes + 4096 + kHugePage - 1) / kHugePage * kHugePage;
    return qsizetype((total - 2048) / unitBytes);
}

} // namespace

std::size_t HugePageCapacity(std::size_t n, std::size_t itemBytes)
{
    return std::size_t(hugeCapacity(qsizetype(n), itemBytes));
}

void AdviseWholeBuffer(void *data, std::size_t bytes)
{
    adviseWhole(data, bytes);
}

namespace {

template <typename S> void reserveHuge(S &s, qsizetype n, std::size_t unitBytes)
{
    if (n <= 0 || s.capacity() >= n)
        return;
    s.reserve(hugeCapacity(n, unitBytes));
    adviseWhole(s.data(), std::size_t(s.capacity()) * unitBytes);
}

} // namespace

void ReserveHugePages(QString &s, qsizetype n)
{
    reserveHuge(s, n, sizeof(QChar));
}

void ReserveHugePages(QByteArray &s, qsizetype n)
{
    reserveHuge(s, n, 1);
}

HugePageBlock::HugePageBlock(std::size_t bytes)
{
    if (bytes == 0)
        return;
    const std::size_t size = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    // Mapped with a 2 MiB margin, then cut to a 2 MiB boundary at both ends.
    void *p = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                     -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    const auto begin = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t aligned = (begin + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > begin)
        ::munmap(p, aligned - begin);
    if (const std::uintptr_t end = begin + size + kHugePage; end > aligned + size)
        ::munmap(reinterpret_cast<void *>(aligned + size), end - aligned - size);
    m_data = reinterpret_cast<void *>(aligned);
    m_size = size;
#ifdef MADV_HUGEPAGE
    (void)::madvise(m_data, m_size, MADV_HUGEPAGE);
#endif
}

HugePageBlock::~HugePageBlock()
{
    if (m_data)
        ::munmap(m_data, m_size);
}

HugePageBlock::HugePageBlock(HugePageBlock &&other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0))
{
}

HugePageBlock &HugePageBlock::operator=(HugePageBlock &&other) noexcept
{
    if (this != &other) {
        if (m_data)
            ::munmap(m_data, m_size);
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

} // namespace lx
