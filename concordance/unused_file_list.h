#pragma once

// The texts a concordance read that gave no line, kept with the concordance so that its notes
// can name them; and the records a merge of two concordances keeps of the other's lines.

#include <QIODevice>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#pragma pack(push, 1)
// The saved 56 bytes of an unused text.
struct TUnusedFileRecOLd
{
    double Juliandate;      // the text's date
    std::int32_t wordcount; // its running words
    std::uint8_t spare[44];
};
#pragma pack(pop)
static_assert(sizeof(TUnusedFileRecOLd) == 56);
static_assert(offsetof(TUnusedFileRecOLd, wordcount) == 8);
static_assert(offsetof(TUnusedFileRecOLd, spare) == 12);

struct TUnusedFileRec
{
    TUnusedFileRecOLd old{};
    QString filename;
};

class TUnusedFileFrecHolder
{
public:
    explicit TUnusedFileFrecHolder(const TUnusedFileRec &e) : data(e) {}
    TUnusedFileRec data;
};

namespace lxunused {
// The count mark of a list without texts.
inline constexpr std::int32_t NoTexts = 0x7FFFFFFF;
} // namespace lxunused

class TUnusedFileList
{
public:
    int Count() const { return int(m_items.size()); }
    TUnusedFileFrecHolder *Items(int i) const { return m_items[size_t(i)].get(); }
    void Add(const TUnusedFileRec &e);
    // Frees every text; the version is raised to at least 1.
    void Clear();
    std::int32_t fversion_num = 0;

    // The first index whose file name equals fname ignoring case, or -1.
    int IndexOfAFilename(const QString &fname) const;
    void SortAlphabetically();
    // A copy of record i; a zeroed record when i is at or beyond the count.
    TUnusedFileRec UnusedFileRecordAt(int i) const;

    // Count mark (minus the number of texts, or NoTexts), version, then per text its 56 bytes
    // and its name as zero-terminated UTF-16. False when something was not written whole.
    // useUnicode does not change the format.
    [[nodiscard]] bool SaveToStream(QIODevice &s, bool useUnicode);
    // Appends the texts of the stream (the list is not cleared first). A positive count mark is
    // the oldest layout: that many records without version or names. A count the bytes left
    // cannot hold fails at once; reading stops at the first text that does not come whole, the
    // texts read before it staying in the list.
    [[nodiscard]] bool ReadFromStream(QIODevice &s, bool useUnicode);

private:
    std::vector<std::unique_ptr<TUnusedFileFrecHolder>> m_items;
};

// What a merge keeps of one line of the other concordance: its place there counted from 1, its
// file's name and its search word.
struct TConcEntryMergeRec
{
    std::int32_t merge_num = 0;
    QString full_filename;
    QString search_word;
};

class TConcEntryMergeRecHolder
{
public:
    explicit TConcEntryMergeRecHolder(const TConcEntryMergeRec &e) : data(e) {}
    TConcEntryMergeRec data;
};

class TConcEntryMergeRecList
{
public:
    int Count() const { return int(m_items.size()); }
    TConcEntryMergeRecHolder *Items(int i) const { return m_items[size_t(i)].get(); }
    void Add(const TConcEntryMergeRec &e);
    void Clear() { m_items.clear(); }
    // The first index whose merge_num is n, or -1. Records kept in the order of their numbers
    // are found at once.
    int IndexOfN(std::int32_t n) const;

private:
    std::vector<std::unique_ptr<TConcEntryMergeRecHolder>> m_items;
};
