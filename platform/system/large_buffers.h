#pragma once

// Large text buffers (whole files of a hundred megabytes and more) cost one page fault per
// 4 KiB page when first written. Asking for transparent huge pages cuts that by 512 where the
// system allows it (Linux with transparent huge pages set to "madvise" or "always").

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <type_traits>
#include <vector>

namespace lx {

// Advises huge pages for the pages of [data, data + bytes); buffers under 4 MiB are left
// alone. Call it before the buffer is first written.
void AdviseLargeBuffer(void *data, std::size_t bytes);

// A string of n characters whose content is not yet set, advised as above.
QString LargeUninitializedString(qsizetype n);

// Room for at least n units (bytes) in s, kept as it is when it has that much; otherwise the
// room is rounded up so that the allocation is whole 2 MiB pages, which the system places on
// a 2 MiB boundary, and is advised as above whatever its size. A buffer written from the start
// then costs one page fault per 2 MiB and none for a part page at either end. The content stays.
void ReserveHugePages(QString &s, qsizetype n);
void ReserveHugePages(QByteArray &s, qsizetype n);

// The same for a vector, of trivially copyable items.
std::size_t HugePageCapacity(std::size_t n, std::size_t itemBytes);
void AdviseWholeBuffer(void *data, std::size_t bytes);
template <typename T> void ReserveHugePages(std::vector<T> &v, std::size_t n)
{
    static_assert(std::is_trivially_copyable_v<T>);
    if (n == 0 || v.capacity() >= n)
        return;
    v.reserve(HugePageCapacity(n, sizeof(T)));
    AdviseWholeBuffer(v.data(), v.capacity() * sizeof(T));
}

// Zero-filled memory of whole 2 MiB pages on a 2 MiB boundary, advised as huge pages before
// it is first touched: each 2 MiB then costs one page fault where the system allows huge pages
// (no collapse of small pages, which stops every processor). Throws std::bad_alloc.
class HugePageBlock
{
public:
    HugePageBlock() = default;
    explicit HugePageBlock(std::size_t bytes);
    ~HugePageBlock();
    HugePageBlock(HugePageBlock &&other) noexcept;
    HugePageBlock &operator=(HugePageBlock &&other) noexcept;
    HugePageBlock(const HugePageBlock &) = delete;
    HugePageBlock &operator=(const HugePageBlock &) = delete;

    void *data() const { return m_data; }
    std::size_t size() const { return m_size; } // bytes, a multiple of 2 MiB

private:
    void *m_data = nullptr;
    std::size_t m_size = 0;
};

} // namespace lx
