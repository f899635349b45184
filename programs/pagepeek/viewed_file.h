#pragma once

// The file pagepeek shows, read by position: 64-bit offsets, a small cache of fixed blocks for
// the views, and uncached sequential reads for scans. The file is never mapped, so a file that
// another program truncates cannot fault the viewer; it is opened without blocking and only
// when it is a regular file, so a pipe or a device never hangs a load.

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

class ViewedFile
{
public:
    enum class OpenResult { Opened, Missing, NotRegular, Unreadable };

    // Bytes per cache block, and blocks kept.
    static constexpr std::int64_t kBlockSize = 64 * 1024;
    static constexpr int kBlocks = 16;

    ViewedFile() = default;
    ~ViewedFile();
    ViewedFile(const ViewedFile &) = delete;
    ViewedFile &operator=(const ViewedFile &) = delete;

    // Opens a suite name (lx::files names: bytes that are not UTF-8 kept) and takes its size.
    // When it is not Opened, lastError() has the system's error number.
    OpenResult open(const QString &name);
    int lastError() const { return m_error; }
    void close();
    bool isOpen() const { return m_fd >= 0; }
    // The size when opened; the views and scans never go past it.
    std::int64_t size() const { return m_size; }

    // Copies len bytes from offset through the cache. Bytes the file no longer holds (it
    // shrank since it was opened, or a read failed) come back as 0; bytes at or past size()
    // as 0xFF, the filler past the end of a loaded file.
    void read(std::int64_t offset, std::uint8_t *dest, std::int64_t len);
    std::uint8_t byteAt(std::int64_t offset);
    // Reads up to len bytes at offset past the cache (for scans); returns how many came, never
    // more than size() - offset. Bytes missing because the file shrank are filled with 0.
    std::int64_t readDirect(std::int64_t offset, std::uint8_t *dest, std::int64_t len) const;

private:
    struct Block
    {
        std::int64_t index = -1;
        std::uint64_t used = 0;
        std::vector<std::uint8_t> bytes;
    };
    const std::uint8_t *blockFor(std::int64_t index);

    int m_fd = -1;
    int m_error = 0;
    std::int64_t m_size = 0;
    std::uint64_t m_clock = 0;
    std::array<Block, kBlocks> m_blocks;
};
