#pragma once

// A list of words in one language, each held once and known by its number (its index). A word
// is found by a hash, not by a scan. Its saved form: an int32 locale, an int32 count, then each
// word as an int32 length and that many UTF-16 code units, little-endian.

#include <QHash>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <cstdint>

class TLanguageStringlist
{
public:
    explicit TLanguageStringlist(std::uint32_t lcid = 0) : m_lcid(lcid) {}

    std::uint32_t Lcid() const { return m_lcid; }
    void SetLcid(std::uint32_t lcid) { m_lcid = lcid; }
    int Count() const { return int(m_words.size()); }
    bool IsEmpty() const { return m_words.isEmpty(); }
    // Word i; empty outside 0..Count-1.
    QString At(int i) const { return i >= 0 && i < m_words.size() ? m_words[i] : QString(); }
    const QStringList &Words() const { return m_words; }
    // The number of the word, or -1.
    int IndexOf(const QString &word) const { return m_index.value(word, -1); }
    // Adds the word at the end; gives its number.
    int Append(const QString &word);
    // The word's number, the word being added at the end when absent.
    int FindOrAdd(const QString &word);
    void Clear();

    // Set before a save; kept for the saved form's readers.
    bool saving_flag = false;

    [[nodiscard]] bool SaveToStream(QIODevice &s) const;
    // Refuses a count or a length that the bytes left cannot hold (the list is then empty).
    [[nodiscard]] bool ReadFromStream(QIODevice &s);

private:
    std::uint32_t m_lcid;
    QStringList m_words;
    QHash<QString, int> m_index;
};
