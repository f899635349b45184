#include "platform/documents/doc_text.h"

#include "platform/documents/compound_file.h"
#include "platform/documents/reader_support.h"
#include "platform/system/globals.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace lx::documents {

namespace {

// Little-endian reads from a stream; every read is checked by the caller through fits().
class Stream
{
public:
    explicit Stream(QByteArray bytes) : m_bytes(std::move(bytes)) {}

    std::int64_t size() const { return m_bytes.size(); }
    bool fits(std::int64_t offset, std::int64_t length) const
    {
        return offset >= 0 && length >= 0 && offset <= size() && length <= size() - offset;
    }
    std::uint8_t u8(std::int64_t at) const
    {
        return static_cast<std::uint8_t>(m_bytes[static_cast<qsizetype>(at)]);
    }
    std::uint16_t u16(std::int64_t at) const
    {
        return static_cast<std::uint16_t>(u8(at) | (u8(at + 1) << 8));
    }
    std::uint32_t u32(std::int64_t at) const
    {
        return static_cast<std::uint32_t>(u16(at)) |
               (static_cast<std::uint32_t>(u16(at + 2)) << 16);
    }
    const std::uint8_t *data(std::int64_t at) const
    {
        return reinterpret_cast<const std::uint8_t *>(m_bytes.constData()) + at;
    }

private:
    QByteArray m_bytes;
};

// Windows-1252 for the bytes of 8-bit pieces (0x80–0x9F; the rest is Latin-1). Bytes the code
// page leaves undefined keep their own value.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// One piece of the main text: its character positions and where its characters are.
struct Piece
{
    std::uint32_t cpStart;
    std::uint32_t cpEnd;
    std::int64_t byteStart; // in the WordDocument stream
    bool eightBit;
};

// The bytes an operand of a property modifier takes, or -1 when it cannot be told.
int OperandSize(const Stream &s, std::int64_t at, std::int64_t end, std::uint16_t sprm)
{
    switch (sprm >> 13) {
    case 0:
    case 1:
        return 1;
    case 2:
    case 4:
    case 5:
        return 2;
    case 3:
        return 4;
    case 7:
        return 3;
    default:
        break;
    }
    if (sprm == 0xD608) { // a table definition: a 16-bit size, plus one
        if (!s.fits(at, 2) || at + 2 > end)
            return -1;
        return 2 + std::max(0, s.u16(at) - 1);
    }
    if (!s.fits(at, 1) || at + 1 > end)
        return -1;
    const int cb = s.u8(at);
    if (sprm == 0xC615 && cb == 255) { // tab changes with their closes: counted arrays
        std::int64_t p = at + 1;
        if (!s.fits(p, 1))
            return -1;
        p += 1 + 4 * std::int64_t(s.u8(p));
        if (!s.fits(p, 1))
            return -1;
        p += 1 + 3 * std::int64_t(s.u8(p));
        return static_cast<int>(p - at);
    }
    return 1 + cb;
}

// Calls found(sprm, operandAt) for each property modifier of the group in [at, end) of the
// stream, until it returns true or the group ends; a modifier whose operand does not fit ends
// the walk. True when found did.
template <typename Found>
bool FindSprm(const Stream &s, std::int64_t at, std::int64_t end, Found found)
{
    while (at + 2 <= end) {
        const std::uint16_t sprm = s.u16(at);
        at += 2;
        const int size = OperandSize(s, at, end, sprm);
        if (size < 0 || at + size > end)
            return false;
        if (found(sprm, at))
            return true;
        at += size;
    }
    return false;
}

// A run of a formatted disk page (512 bytes of the WordDocument stream) that holds a byte:
// the page, the word offset of the run's properties in it (0: none), and the offsets
// [from, to) around the byte where the same answer holds.
struct FkpRun
{
    std::int64_t page = 0;
    int wordOffset = 0;
    std::int64_t from = 0;
    std::int64_t to = 0;
};

class DocReader
{
public:
    DocReader(Stream word, Stream table) : m_word(std::move(word)), m_table(std::move(table)) {}

    bool read(std::uint32_t ccpText, std::uint32_t fcClx, std::uint32_t lcbClx,
              std::uint32_t fcBtePapx, std::uint32_t lcbBtePapx, std::uint32_t fcBteChpx,
              std::uint32_t lcbBteChpx, QString &text, QString &error)
    {
        if (!readPieces(fcClx, lcbClx, ccpText, error))
            return false;
        useBinTable(fcBtePapx, lcbBtePapx, m_papxAt, m_papxCount);
        useBinTable(fcBteChpx, lcbBteChpx, m_chpxAt, m_chpxCount);
        text.clear();
        text.reserve(static_cast<qsizetype>(std::min<std::int64_t>(ccpText, m_word.size())) + 64);
        ThrottledYield yield;
        for (const Piece &p : m_pieces) {
            // Pieces are read in slices, yielding and heeding a stop between them.
            constexpr std::uint32_t kSlice = 1u << 16;
            for (std::uint32_t from = p.cpStart; from < std::min(p.cpEnd, ccpText);
                 from += kSlice) {
                if (StopAsked(yield, error)) {
                    text.clear();
                    return false;
                }
                emitPiece(p, from, std::min({p.cpEnd, ccpText, from + kSlice}), text);
            }
        }
        return true;
    }

private:
    // A bin table of formatted disk pages (count + 1 stream offsets, then count page numbers)
    // when it lies inside the table stream; otherwise none (count 0).
    void useBinTable(std::uint32_t fc, std::uint32_t lcb, std::int64_t &at, std::int64_t &count)
    {
        if (lcb >= 4 && m_table.fits(fc, lcb) && (lcb - 4) % 8 == 0) {
            at = fc;
            count = static_cast<std::int64_t>((lcb - 4) / 8);
        }
    }

    bool readPieces(std::uint32_t fcClx, std::uint32_t lcbClx, std::uint32_t ccpText,
                    QString &error)
    {
        if (!m_table.fits(fcClx, lcbClx)) {
            error = QStringLiteral("damaged: the piece table lies outside its stream");
            return false;
        }
        std::int64_t at = fcClx;
        const std::int64_t end = std::int64_t(fcClx) + lcbClx;
        // Property groups of fast-saved files come first; the piece table follows them.
        while (at < end && m_table.u8(at) == 0x01) {
            if (at + 3 > end) {
                error = QStringLiteral("damaged: the piece table is cut short");
                return false;
            }
            at += 3 + m_table.u16(at + 1);
        }
        if (at + 5 > end || m_table.u8(at) != 0x02) {
            error = QStringLiteral("damaged: no piece table");
            return false;
        }
        const std::int64_t lcb = m_table.u32(at + 1);
        at += 5;
        if (lcb > end - at || lcb < 16 || (lcb - 4) % 12 != 0) {
            error = QStringLiteral("damaged: the piece table has a wrong size");
            return false;
        }
        const std::int64_t count = (lcb - 4) / 12;
        const std::int64_t descriptors = at + 4 * (count + 1);
        for (std::int64_t i = 0; i < count; ++i) {
            const std::uint32_t cpStart = m_table.u32(at + 4 * i);
            const std::uint32_t cpEnd = m_table.u32(at + 4 * (i + 1));
            if (cpEnd < cpStart || (i == 0 && cpStart != 0) ||
                (i > 0 && cpStart != m_pieces.back().cpEnd)) {
                error = QStringLiteral("damaged: the pieces are out of order");
                return false;
            }
            if (cpStart >= ccpText)
                break;
            const std::uint32_t fc = m_table.u32(descriptors + 8 * i + 2);
            Piece p{cpStart, cpEnd, 0, (fc & 0x40000000u) != 0};
            const std::int64_t used = std::int64_t(std::min(cpEnd, ccpText)) - cpStart;
            p.byteStart = p.eightBit ? std::int64_t(fc & 0x3FFFFFFFu) / 2 : fc & 0x3FFFFFFFu;
            if (!m_word.fits(p.byteStart, p.eightBit ? used : 2 * used)) {
                error = QStringLiteral("damaged: a piece of text lies outside its stream");
                return false;
            }
            m_pieces.push_back(p);
        }
        if (ccpText > 0 && (m_pieces.empty() || m_pieces.back().cpEnd < ccpText)) {
            error = QStringLiteral("damaged: the pieces end before the text does");
            return false;
        }
        return true;
    }

    // The characters of a piece from character position `from` up to `to`.
    void emitPiece(const Piece &p, std::uint32_t from, std::uint32_t to, QString &text)
    {
        const std::int64_t n = std::int64_t(to) - p.cpStart;
        const std::uint8_t *bytes = m_word.data(p.byteStart);
        for (std::int64_t i = from - p.cpStart; i < n; ++i) {
            // Deleted characters are left out whole, field marks and paragraph marks included.
            if (isDeleted(p.byteStart + (p.eightBit ? i : 2 * i)))
                continue;
            char16_t c;
            if (p.eightBit) {
                c = bytes[i];
                if (c >= 0x80 && c < 0xA0)
                    c = kCp1252High[c - 0x80];
            } else {
                c = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
            }
            if (c >= 0x20) {
                if (m_codeLevels == 0)
                    text.append(QChar(c));
                continue;
            }
            emitControl(c, p.byteStart + (p.eightBit ? i : 2 * i), text);
        }
    }

    void emitControl(char16_t c, std::int64_t byteOffset, QString &text)
    {
        switch (c) {
        case 0x13: // field begins: its code follows
            m_fields.push_back(true);
            ++m_codeLevels;
            return;
        case 0x14: // field separator: its result follows
            if (!m_fields.empty() && m_fields.back()) {
                m_fields.back() = false;
                --m_codeLevels;
            }
            return;
        case 0x15: // field ends
            if (!m_fields.empty()) {
                if (m_fields.back())
                    --m_codeLevels;
                m_fields.pop_back();
            }
            return;
        default:
            break;
        }
        if (m_codeLevels > 0)
            return;
        switch (c) {
        case 0x0D: // paragraph
        case 0x0B: // line break
        case 0x0C: // page or section break
        case 0x0E: // column break
            text.append(QLatin1String("\r\n"));
            break;
        case 0x09:
            text.append(QLatin1Char('\t'));
            break;
        case 0x1E: // non-breaking hyphen
            text.append(QLatin1Char('-'));
            break;
        case 0x07: // the end of a cell, or of a row
            if (isRowEnd(byteOffset)) {
                if (text.endsWith(QLatin1Char('\t')))
                    text.chop(1);
                text.append(QLatin1String("\r\n"));
            } else {
                text.append(QLatin1Char('\t'));
            }
            break;
        default: // objects, pictures, note marks, optional hyphens: no text
            break;
        }
    }

    // Finds the run that holds the byte at byteOffset of the WordDocument stream in the
    // formatted disk pages of a bin table (at binAt, binCount pages). entrySize is the size of
    // each run's entry after the page's offsets (1 in character pages, 13 in paragraph pages).
    // False when no page or run holds the byte; run.from and run.to are set either way.
    bool findRun(std::int64_t binAt, std::int64_t binCount, int entrySize, std::int64_t byteOffset,
                 FkpRun &run) const
    {
        run = FkpRun{0, 0, 0, std::numeric_limits<std::int64_t>::max()};
        std::int64_t lo = 0;
        std::int64_t hi = binCount;
        while (lo < hi) {
            const std::int64_t mid = (lo + hi) / 2;
            if (m_table.u32(binAt + 4 * (mid + 1)) <= byteOffset)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo >= binCount) {
            run.from = byteOffset;
            return false;
        }
        run.from = m_table.u32(binAt + 4 * lo);
        run.to = m_table.u32(binAt + 4 * (lo + 1));
        if (run.from > byteOffset) {
            run.to = run.from;
            run.from = byteOffset;
            return false;
        }
        const std::int64_t page =
            std::int64_t(m_table.u32(binAt + 4 * (binCount + 1) + 4 * lo) & 0x3FFFFFu) * 512;
        if (!m_word.fits(page, 512))
            return false;
        const int runs = m_word.u8(page + 511);
        if (runs < 1 || 4 * (runs + 1) + entrySize * runs > 511)
            return false;
        for (int i = 0; i < runs; ++i) {
            const std::int64_t start = m_word.u32(page + 4 * i);
            const std::int64_t end = m_word.u32(page + 4 * (i + 1));
            if (start <= byteOffset && byteOffset < end) {
                run.from = std::max(run.from, start);
                run.to = std::min(run.to, end);
                run.page = page;
                run.wordOffset = m_word.u8(page + 4 * (runs + 1) + entrySize * i);
                return true;
            }
            // No run found: the answer holds in the gap between runs around the byte.
            if (start > byteOffset)
                run.to = std::min(run.to, start);
            else if (end <= byteOffset)
                run.from = std::max(run.from, end);
        }
        return false;
    }

    // Whether the character at this offset of the WordDocument stream is deleted text (a
    // tracked deletion): its run's character properties set the deletion mark
    // (sprmCFRMarkDel, 1 or 0x81: on, or the opposite of the style's off). The answer is kept
    // for the run, so the pages are searched once per run.
    bool isDeleted(std::int64_t byteOffset)
    {
        if (byteOffset >= m_deletedFrom && byteOffset < m_deletedTo)
            return m_deleted;
        FkpRun run;
        m_deleted = false;
        if (findRun(m_chpxAt, m_chpxCount, 1, byteOffset, run) && run.wordOffset != 0) {
            // The run's properties: a count byte, then that many bytes of modifiers.
            const std::int64_t at = run.page + 2 * std::int64_t(run.wordOffset);
            if (at < run.page + 511) {
                const std::int64_t end = std::min(at + 1 + m_word.u8(at), run.page + 511);
                FindSprm(m_word, at + 1, end, [&](std::uint16_t sprm, std::int64_t operand) {
                    if (sprm == 0x0800)
                        m_deleted = m_word.u8(operand) == 0x01 || m_word.u8(operand) == 0x81;
                    return false;
                });
            }
        }
        m_deletedFrom = run.from;
        m_deletedTo = run.to;
        return m_deleted;
    }

    // Whether the paragraph holding the character at this offset of the WordDocument stream
    // ends a table row: its paragraph properties in the formatted disk pages say so.
    bool isRowEnd(std::int64_t byteOffset) const
    {
        FkpRun run;
        if (!findRun(m_papxAt, m_papxCount, 13, byteOffset, run) || run.wordOffset == 0)
            return false;
        const std::int64_t page = run.page;
        std::int64_t at = page + 2 * std::int64_t(run.wordOffset);
        if (at >= page + 511)
            return false;
        std::int64_t length;
        const int cb = m_word.u8(at);
        if (cb == 0) {
            if (at + 1 >= page + 511)
                return false;
            length = 2 * std::int64_t(m_word.u8(at + 1));
            at += 2;
        } else {
            length = 2 * std::int64_t(cb) - 1;
            at += 1;
        }
        const std::int64_t end = std::min(at + length, page + 511);
        // After the style index: the row-end flags of outer and nested tables.
        return FindSprm(m_word, at + 2, end, [&](std::uint16_t sprm, std::int64_t operand) {
            return (sprm == 0x2417 || sprm == 0x244C) && m_word.u8(operand) != 0;
        });
    }

    Stream m_word;
    Stream m_table;
    std::vector<Piece> m_pieces;
    std::int64_t m_papxAt = 0;
    std::int64_t m_papxCount = 0;
    std::int64_t m_chpxAt = 0;
    std::int64_t m_chpxCount = 0;
    // The last answer of isDeleted and the stream offsets [from, to) where it holds.
    bool m_deleted = false;
    std::int64_t m_deletedFrom = 0;
    std::int64_t m_deletedTo = 0;
    std::vector<bool> m_fields; // open fields: true while in their code
    int m_codeLevels = 0;
};

// The file information block's fields this reader needs.
struct Fib
{
    std::uint16_t nFib = 0;
    std::uint16_t flags = 0;
    std::uint32_t ccpText = 0;
    std::uint32_t fcBteChpx = 0, lcbBteChpx = 0;
    std::uint32_t fcBtePapx = 0, lcbBtePapx = 0;
    std::uint32_t fcClx = 0, lcbClx = 0;
};

constexpr std::uint16_t kWordIdent = 0xA5EC;
constexpr std::uint16_t kFirstWord97Fib = 0x00C0;
constexpr std::uint16_t kEncrypted = 0x0100;
constexpr std::uint16_t kTableStream1 = 0x0200;

bool ReadFib(const Stream &s, Fib &fib, QString &error)
{
    if (!s.fits(0, 34) || s.u16(0) != kWordIdent) {
        error = QStringLiteral("not a Word document");
        return false;
    }
    fib.nFib = s.u16(2);
    fib.flags = s.u16(10);
    if (fib.nFib < kFirstWord97Fib) {
        error = QStringLiteral("a Word 95 or older document, which is not supported");
        return false;
    }
    if (fib.flags & kEncrypted) {
        error = QStringLiteral("the document is password-protected");
        return false;
    }
    const auto cutShort = [&error] {
        error = QStringLiteral("damaged: the file information block is cut short");
        return false;
    };
    // Three counted arrays follow the fixed base: 16-bit words, 32-bit words, offset pairs.
    std::int64_t at = 32;
    const int csw = s.u16(at);
    at += 2 + 2 * std::int64_t(csw);
    if (!s.fits(at, 2))
        return cutShort();
    const int cslw = s.u16(at);
    const std::int64_t rgLw = at + 2;
    at = rgLw + 4 * std::int64_t(cslw);
    if (cslw < 4 || !s.fits(at, 2))
        return cutShort();
    const int pairs = s.u16(at);
    const std::int64_t rgFcLcb = at + 2;
    if (pairs < 34 || !s.fits(rgFcLcb, 8 * std::int64_t(pairs)))
        return cutShort();
    fib.ccpText = s.u32(rgLw + 4 * 3);
    fib.fcBteChpx = s.u32(rgFcLcb + 8 * 12);
    fib.lcbBteChpx = s.u32(rgFcLcb + 8 * 12 + 4);
    fib.fcBtePapx = s.u32(rgFcLcb + 8 * 13);
    fib.lcbBtePapx = s.u32(rgFcLcb + 8 * 13 + 4);
    fib.fcClx = s.u32(rgFcLcb + 8 * 33);
    fib.lcbClx = s.u32(rgFcLcb + 8 * 33 + 4);
    // Every character of the main text takes at least a byte of the stream: pieces that claim
    // more (the same bytes used over and over) would make the text grow without bound.
    if (fib.ccpText > static_cast<std::uint64_t>(s.size())) {
        error = QStringLiteral("damaged: the text is longer than its stream");
        return false;
    }
    return true;
}

} // namespace

bool DocText(const QByteArray &document, QString &text, QString &error)
{
    text.clear();
    error.clear();
    if (!CompoundFile::hasSignature(document)) {
        // Word for Windows 1 and 2 and Word for DOS files are no compound files.
        const bool older = document.startsWith("\x9B\xA5") || document.startsWith("\xDB\xA5") ||
                           document.startsWith(QByteArray("\x31\xBE\x00\x00", 4));
        error = older ? QStringLiteral("a Word 95 or older document, which is not supported")
                      : QStringLiteral("not a Word document (no compound file)");
        return false;
    }
    CompoundFile file;
    QString problem;
    if (!file.open(document, problem)) {
        error = QStringLiteral("damaged: ") + problem;
        return false;
    }
    if (!file.hasStream(u"WordDocument")) {
        error = file.hasStream(u"EncryptedPackage")
                    ? QStringLiteral("the document is password-protected")
                    : QStringLiteral("not a Word document (no WordDocument stream)");
        return false;
    }
    QByteArray wordBytes;
    if (!file.readStream(u"WordDocument", wordBytes, document.size(), problem)) {
        error = QStringLiteral("damaged: ") + problem;
        return false;
    }
    Stream word(std::move(wordBytes));
    Fib fib;
    if (!ReadFib(word, fib, error))
        return false;
    QByteArray tableBytes;
    if (!file.readStream((fib.flags & kTableStream1) ? u"1Table" : u"0Table", tableBytes,
                         document.size(), problem)) {
        error =
            QStringLiteral("damaged: its table stream is missing or cannot be read: ") + problem;
        return false;
    }
    DocReader reader(std::move(word), Stream(std::move(tableBytes)));
    return reader.read(fib.ccpText, fib.fcClx, fib.lcbClx, fib.fcBtePapx, fib.lcbBtePapx,
                       fib.fcBteChpx, fib.lcbBteChpx, text, error);
}

bool IsEncryptedOfficePackage(const QByteArray &bytes)
{
    CompoundFile file;
    QString problem;
    return file.open(bytes, problem) && file.hasStream(u"EncryptedPackage");
}

bool DocFileText(const QString &fileName, QString &text, QString &error)
{
    QByteArray bytes;
    if (!ReadDocumentBytes(fileName, bytes, error)) {
        text.clear();
        return false;
    }
    return DocText(bytes, text, error);
}

} // namespace lx::documents
