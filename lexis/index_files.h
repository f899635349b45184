#pragma once

// The files of a word-list index. ".tokens" holds every running word (token) in text order as
// 16-byte records, then the 3,352-byte index settings block; ".types" holds one 36-byte record
// per distinct word (type) with its word, behind a table of record offsets. Both begin with
// the suite's 57-byte header and an int32 entry count (61 bytes in all).
//
// A word on disk is a signed 32-bit character count followed by the characters: UTF-16 code
// units when the index's texts are UTF-16, Latin-1 bytes otherwise (WriteUnknownLengthPointer).
//
// Everything read from a file is checked against the file before it is used: counts against
// the file's size, offsets against the frame, the table and the end, chains against the token
// count. A damaged file fails cleanly.

#include "runtime/lists/headingsu.h"
#include "runtime/lists/sort_yielding_list.h"
#include "runtime/signatures.h"
#include "runtime/string_lists.h"

#include <QFile>
#include <QString>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

class TIndexHandler;

namespace lxindex {
inline constexpr qint64 FrameBytes = 61;
inline constexpr qint64 TokenBytes = 16;
inline constexpr qint64 TypeBytes = 36;
inline constexpr qint64 OldTypeBytes = 24;
inline constexpr qint64 SettingsBytes = 3352;
// Bits 0-27 of a token's first field: its type number; bits 28-31: its marker nibble.
inline constexpr std::uint32_t TypeMask = 0x0FFFFFFF;
inline constexpr int MarkerShift = 28;
inline constexpr std::uint8_t PunctuationEnd = 1;
inline constexpr std::uint8_t SentenceEnd = 2;
inline constexpr std::uint8_t ParagraphEnd = 4;
inline constexpr std::uint8_t TextEnd = 8;
// The most records one read of several tokens fills.
inline constexpr int MaxSeveral = 102;
// The limits of an index: token and type numbers are 31 and 28 bits, and ".types" offsets
// are int32.
inline constexpr std::int64_t MaxTokens = std::numeric_limits<std::int32_t>::max();
inline constexpr std::int64_t MaxTypes = (std::int64_t(1) << 28) - 1;
inline constexpr std::int64_t MaxTypesFileBytes = std::numeric_limits<std::int32_t>::max();

// Open modes of the index files.
inline constexpr std::uint16_t OpenCreate = 0xFF00;
inline constexpr std::uint16_t OpenReadWriteShared = 0x42;
inline constexpr std::uint16_t OpenReadShared = 0x40;

// Offsets in the index settings block.
inline constexpr int RunningWordOffset = 0; // int32, stored as -|v| - 1
inline constexpr int TextSettings = 4;      // the holder's text settings, 3,028 bytes
inline constexpr int TextSettingsBytes = 3028;
inline constexpr int LanguageName = 936;        // inside the text settings: 51 UTF-16 characters
inline constexpr int TextSettingsMaxInt = 2704; // inside the text settings: int32
inline constexpr int RelationshipSettings = 3032;
inline constexpr int RelationshipSettingsBytes = 180;
inline constexpr int RelationshipSpan = 3048;      // int32; 0 reads as 5
inline constexpr int MinJointFrequency = 3052;     // int32
inline constexpr int ClusterBlock = 3244;          // 40 bytes
inline constexpr int ClusterSizeMin = 3244;        // int32
inline constexpr int ClusterSizeMax = 3260;        // int32
inline constexpr int WorkingPercentMax = 3264;     // float
inline constexpr int SecondsPerWordMax = 3268;     // int32
inline constexpr int NoPhraseFrames = 3272;        // byte
inline constexpr int Dispersion = 3273;            // byte
inline constexpr int StopList = 3274;              // byte
inline constexpr int ExcludeStopClusters = 3275;   // byte
inline constexpr int MinFrequencyComputing = 3276; // int32
inline constexpr int ClustersPerText = 3280;       // byte
inline constexpr int Tail = 3212;                  // the 140 further bytes
inline constexpr int ConcordanceValue = 3212;      // int32, the first of the tail
inline constexpr int SavedAtLeastOnce = 3288;      // int32, raised to 1 or more at saving
inline constexpr int MinFrequencyLoading = 3292;   // int32
inline constexpr int RunningWordsTotal = 3296;     // int32: tokens of the index
inline constexpr int UnicodeFlag = 3300;           // byte
} // namespace lxindex

// One token (16 bytes on disk, little-endian).
struct TIndexTokenRec
{
    std::uint32_t type_and_marker = 0xFFFFFFFF;
    std::int32_t next = -1;
    std::int32_t text = -1;
    std::int32_t position = -1;

    std::int32_t Type() const { return std::int32_t(type_and_marker & lxindex::TypeMask); }
    std::uint8_t Marker() const { return std::uint8_t(type_and_marker >> lxindex::MarkerShift); }
    bool operator==(const TIndexTokenRec &) const = default;
};
static_assert(sizeof(TIndexTokenRec) == 16);

// Token record bytes and back.
void TokenRecToBytes(const TIndexTokenRec &rec, std::uint8_t *bytes);
TIndexTokenRec TokenRecFromBytes(const std::uint8_t *bytes);
// The first field of a token: its type number with the marker in bits 28-31.
inline std::uint32_t TypeWithMarker(std::int32_t type, std::uint8_t marker)
{
    return (std::uint32_t(type) & lxindex::TypeMask) |
           (std::uint32_t(marker & 0xF) << lxindex::MarkerShift);
}

// One type: its 36 record bytes and its word (the memory-only 40th to 43rd bytes).
struct TIndexTypeRec
{
    std::int32_t first_token = -1;
    std::int32_t last_token = -1;
    std::int32_t type_number = -1;
    std::int32_t last_running_word = -1;
    std::int32_t texts = 0;
    std::int32_t freq = 0;
    std::array<std::int32_t, 3> reserved{-1, -1, -1};
    QString word;

    bool operator==(const TIndexTypeRec &) const = default;
};

void TypeRecToBytes(const TIndexTypeRec &rec, std::uint8_t *bytes);
// Reads width (36 or 24) bytes; the three further fields read as 0 from 24.
TIndexTypeRec TypeRecFromBytes(const std::uint8_t *bytes, int width);

// The frame and the common operations of ".tokens" and ".types".
class TIndexFileStream
{
public:
    // Opens the file in one of lxindex's open modes; IsOpen tells whether that worked. Words
    // are read and written as UTF-16 when unicode is set, otherwise as 8-bit.
    TIndexFileStream(const QString &fileName, std::uint16_t openMode, bool unicode);
    virtual ~TIndexFileStream() = default;
    TIndexFileStream(const TIndexFileStream &) = delete;
    TIndexFileStream &operator=(const TIndexFileStream &) = delete;

    bool IsOpen() const { return m_file.isOpen(); }
    QFile &File() { return m_file; }
    bool Unicode() const { return m_unicode; }
    void SetUnicode(bool unicode) { m_unicode = unicode; }

    // Reads the header: true only for the current tool's signature and list kind 23.
    bool CheckSignature();
    // The entry count; -1 when the header is not an index header or the read fails.
    virtual std::int64_t ReadNEntries();
    // Writes the header of the current tool and list kind 23 and the count n.
    bool WriteNEntries(std::int32_t n);
    // The settings-layout field (negative: layout 7) and the record-width field (non-zero: 36).
    std::int32_t CheckSaveWidth() const { return m_header.width; }
    std::int32_t RecordWidthField() const { return m_header.height; }
    TLantrovexList DiskType() const { return m_diskType; }
    const TCheckSignature &Header() const { return m_header; }

    // The header as written for an index of the current tool.
    static TCheckSignature IndexHeader();

protected:
    QFile m_file;
    TCheckSignature m_header{};
    TLantrovexList m_diskType = lxlist::NoList;
    bool m_unicode = false;
};

// ".tokens": the token records and the settings block behind them.
class TTokenFileStream : public TIndexFileStream
{
public:
    TTokenFileStream(const QString &fileName, std::uint16_t openMode, bool unicode);

    // The count, checked against the file: the records and the settings block must fit.
    std::int64_t ReadNEntries() override;
    std::int32_t TokenCount() const { return m_tokens; }
    void SetTokenCount(std::int32_t n) { m_tokens = n; }

    // Record n into the scratch record; true when 16 bytes came.
    bool ReadTextOrderRec(std::int64_t n);
    const TIndexTokenRec &Scratch() const { return m_scratch; }
    // Record n; throws std::runtime_error("Index Seek problem") when it cannot be read.
    TIndexTokenRec ReadTokenRec(std::int64_t n);
    std::int32_t ReadTokenType(std::int64_t n) { return ReadTokenRec(n).Type(); }
    // Fills the 102-record buffer with 0xFF bytes, then reads count records from first; true
    // when all came. A count outside 0 to 102 reads nothing and answers false.
    bool ReadSeveralTextOrderRecs(std::int64_t first, int count,
                                  std::array<TIndexTokenRec, lxindex::MaxSeveral> &buffer);
    bool WriteAtEnd(const TIndexTokenRec &rec);
    // Sets the next field of record n.
    bool UpdateNextKnownToken(std::int64_t n, std::int32_t next);
    // Gives the last record the text-end marker alone.
    bool MakeLastEntryEOT();
    // Moves to the settings block.
    bool JumpToIndexSettings();
    bool Saved() { return WriteNEntries(m_tokens); }
    // Cuts the settings block off, so that tokens can be appended.
    bool Truncate();

private:
    std::int32_t m_tokens = 0;
    TIndexTokenRec m_scratch;
};

// ".types": the offset table, the type records with their words, the headings and a string
// list.
class TTypeFileStream : public TIndexFileStream
{
public:
    // A file being created gets the standard headings of list kind 23.
    TTypeFileStream(const QString &fileName, std::uint16_t openMode, bool unicode);

    // The count, checked against the file: the offset table must fit.
    std::int64_t ReadNEntries() override;
    std::int32_t TypeCount() const { return m_types; }

    // Type n's record, or none when n has no record (its table entry points into the frame or
    // the table, or at a record of another type) or the file is damaged there.
    std::optional<TIndexTypeRec> ReadTypeRec(std::int32_t n);
    // Appends the record and its word and enters its offset in the table.
    bool WriteTypeRec(const TIndexTypeRec &rec);
    // Writes the whole file: frame, table, each record in ascending type number (absent types
    // keep entry 0), then the headings and the strings. False when the file would pass 2 GiB.
    template <typename ForEachType> bool WriteAllData(std::int32_t typeCount, ForEachType each);
    // Rewrites the headings and the strings behind the last record.
    bool RewriteHeadings(const TGridHeaderList &headings, const TMyStreamableStringlist &strings);
    bool Truncate();
    // Reads the headings and the strings that follow the records at pos.
    bool ReadTail(qint64 pos);

    TGridHeaderList headings;
    TMyStreamableStringlist strings;
    // The position after the last record.
    qint64 after_records = 0;

private:
    bool beginAll(std::int32_t typeCount);
    bool endAll();
    std::int32_t m_types = 0;
};

template <typename ForEachType>
bool TTypeFileStream::WriteAllData(std::int32_t typeCount, ForEachType each)
{
    if (!beginAll(typeCount))
        return false;
    bool ok = true;
    each([&](const TIndexTypeRec &rec) { ok = ok && WriteTypeRec(rec); });
    return ok && endAll();
}

// The headings' stream form in ".types": int32 count, then per heading its kind, decimals,
// colours, text, visibility, width and output case.
[[nodiscard]] bool WriteIndexHeadings(QIODevice &s, const TGridHeaderList &headings);
[[nodiscard]] bool ReadIndexHeadings(QIODevice &s, TGridHeaderList &headings);

// One type of the word-sorted list.
struct TIndexTypeHolder
{
    TIndexTypeRec rec;
};

// The types sorted by word, for look-ups by word in the locale's order.
class TIndexTypeList : public T3SortYieldingList<TIndexTypeHolder>
{
public:
    TIndexTypeList(std::int32_t lcid = 0, bool unicode = true);
    ~TIndexTypeList() override;

    void Clear() override;
    void Add(const TIndexTypeRec &rec);
    // Sorts by word.
    void Sort() { SortItems(0, Count() - 1); }
    // The place of an item whose word compares equal, or -1.
    int Find(const QString &word) const;
    void SetBase(const TIndexTypeHolder &item, int level) override;
    int CompareWithBase(const TIndexTypeHolder &item, int level) const override;

    // int32 count, the flag byte, then per item its 36 record bytes and 4 zero bytes. Reading
    // appends the items; their words are bound again by type number (BindWords).
    [[nodiscard]] bool SaveToStream(QIODevice &s) const;
    [[nodiscard]] bool ReadFromStream(QIODevice &s);
    // Gives every item the word of its type number; items whose type has no word stay empty.
    template <typename WordOf> void BindWords(WordOf wordOf)
    {
        for (auto &p : m_items)
            if (p)
                p->rec.word = wordOf(p->rec.type_number);
    }

    std::uint8_t flag = 0;

private:
    int compare(const QString &a, const QString &b) const;
    struct Impl;
    std::unique_ptr<Impl> d;
    QString m_base;
    bool m_unicode = true;
};

// The text settings held in an index's settings block (its bytes). Their layout follows from
// the block's first int32 and the tokens header's settings-layout field: 7 when both are
// negative, 5 when only the first is, 0 for an older block with a first int32 of 0 or more.
int IndexTextSettingsLayout(std::int32_t firstOfBlock, std::int32_t headerLayoutField);
// Every layout keeps the text-settings record's 3,028 bytes at offset lxindex::TextSettings of
// the block, so each is taken as it stands. When the record names no language (51 UTF-16
// characters at lxindex::LanguageName), current is taken instead, with its int32 at
// lxindex::TextSettingsMaxInt raised to the largest when 0 or below. True when the block's own
// record was taken.
struct TTextsett_rec32;
bool IndexTextSettings(const std::uint8_t *block, int layout, const TTextsett_rec32 &current,
                       TTextsett_rec32 &out);
