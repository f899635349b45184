#pragma once

// A compound file (the container of Word 97–2003 documents, Excel 97–2003 workbooks and
// password-protected ".docx" and ".xlsx" packages) read from bytes in memory. Files come from
// anywhere: the header, the sector allocation tables, the directory and every stream's chain
// are checked against the file as they are read, each in time linear in the file's size. A
// table that claims more sectors than the file holds, a chain that loops or leaves the file
// and a sector past the file's end all fail with a reason.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace lx::documents {

class CompoundFile
{
public:
    // True when bytes begin with the compound file signature.
    static bool hasSignature(QByteArrayView bytes);

    // Reads the header, the allocation table and the root storage's entries of the file held
    // in bytes (kept, shared, not copied). False with error set to a reason ("the file is cut
    // short …", "… loops") when the bytes are no compound file or it is damaged.
    [[nodiscard]] bool open(const QByteArray &bytes, QString &error);

    // Whether the root storage holds a stream of this name (names compare without case).
    bool hasStream(QStringView name) const;

    // Reads a stream of the root storage whole. False, with out empty and error set, when it
    // is missing, larger than maxBytes, or its chain is damaged.
    [[nodiscard]] bool readStream(QStringView name, QByteArray &out, qint64 maxBytes,
                                  QString &error) const;

    // The same without a copy where the stream's sectors follow each other in the file: view
    // then points into the file's bytes and holds while this object lives. Otherwise the
    // stream is read into storage, and view points there.
    [[nodiscard]] bool streamView(QStringView name, QByteArrayView &view, QByteArray &storage,
                                  qint64 maxBytes, QString &error) const;

private:
    struct Entry
    {
        QString name;
        std::uint32_t start = 0;
        std::uint64_t size = 0;
    };

    std::uint32_t fatEntry(std::uint32_t sector) const;
    // The sectors of a chain from start: exactly count of them when count >= 0, else up to its
    // end mark. False with error set when it loops, ends early or leaves the file.
    bool chain(std::uint32_t start, std::int64_t count, std::vector<std::uint32_t> &sectors,
               QString &error) const;
    bool readDirectory(std::uint32_t start, QString &error);
    bool readMiniTables(QString &error) const;
    bool readMiniStream(const Entry &entry, QByteArray &out, QString &error) const;

    QByteArray m_bytes;
    int m_shift = 9;
    qsizetype m_sectorSize = 512;
    std::uint32_t m_sectors = 0; // whole sectors after the header
    int m_miniShift = 6;
    std::uint32_t m_miniCutoff = 4096;
    std::uint32_t m_firstMiniFat = 0;
    std::uint32_t m_miniFatCount = 0;
    std::vector<std::uint32_t> m_fat;
    Entry m_root;
    std::vector<Entry> m_streams; // the root storage's stream entries
    // The mini stream and its table, read when a small stream is first asked for.
    mutable bool m_miniRead = false;
    mutable QString m_miniProblem;
    mutable std::vector<std::uint32_t> m_miniFat;
    mutable QByteArray m_miniStream;
};

} // namespace lx::documents
