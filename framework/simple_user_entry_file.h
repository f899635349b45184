#pragma once

// Small plain-text files the user writes, one entry per line (";" starts a comment): a reader
// that offers each entry to its descendant's check, and the character-entity list read so.

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>

// The text of a user's file and whether it was UTF-16, decoded by the whole-text loader
// (platform/text/text_loader.h): a byte-order mark decides and is dropped (an odd last UTF-16
// byte is ignored); any other file is UTF-8 when it is well-formed UTF-8, otherwise the given
// 8-bit code page.
struct UserFileText
{
    QString text;
    bool utf16 = false;
};
UserFileText DecodeUserTextFile(QByteArrayView content, int eightBitCodePage);
// An entry trimmed of blanks and control characters (code 32 and below) at both ends.
QStringView TrimmedUserEntry(QStringView entry);

// Reads a user's text file entry by entry. A file starting with FF FE is UTF-16 LE, with FE FF
// UTF-16 BE; any other file is 8-bit text (UTF-8 when it is well-formed UTF-8, otherwise the
// 8-bit code page). An entry ends at NUL, LF, FF, CR or "," (UTF-16 text also at VT, "(" and
// ")"); entries are trimmed of blanks and control characters, empty ones skipped, and one that
// starts with ";" skips the rest of its line.
class TSimpleUserTextFileReader
{
public:
    virtual ~TSimpleUserTextFileReader() = default;

    // False when the content is shorter than 2 bytes (nothing is added then); true otherwise,
    // whatever the entries were.
    [[nodiscard]] bool LoadedFromStream(const QByteArray &content);
    // False when the file does not exist or cannot be read.
    [[nodiscard]] virtual bool LoadedFromFile(const QString &fileName);
    virtual void Clear() {}

    // The code page of 8-bit files that are not UTF-8 (default 1252).
    void SetEightBitCodePage(int codePage) { m_eightBitPage = codePage; }

protected:
    // Checks one trimmed entry and keeps what the descendant makes of it.
    virtual void AddIfFormatOK(const QString &entry) = 0;

private:
    int m_eightBitPage = 1252;
};

struct TEntity_rec
{
    std::int32_t char_num = 0; // the character's code
    std::int32_t len = 0;      // length of human
    QString human;             // the entity as written in texts, e.g. "&gt;"
};

struct TEntityRecHolder
{
    explicit TEntityRecHolder(const TEntity_rec &rec);
    TEntity_rec data;
};

// The list of character entities: entries "&name;<tab or blank>value", value a decimal number
// or a character.
class TEntityRecList : public TSimpleUserTextFileReader
{
public:
    void Clear() override;
    // Clears the list, then reads the file.
    [[nodiscard]] bool LoadedFromFile(const QString &fileName) override;
    // Offers "&gt; 62", "&lt; 60" and "&ast; 42".
    void LoadUpDefaults();

    int Count() const { return static_cast<int>(m_items.size()); }
    const TEntityRecHolder &Item(int i) const { return m_items[i]; }
    // The first entry whose human form equals name regardless of case; null when none.
    const TEntity_rec *Find(QStringView name) const;
    // The longest human form (names longer than this cannot match).
    qsizetype LongestName() const { return m_longest; }

protected:
    void AddIfFormatOK(const QString &entry) override;

private:
    QList<TEntityRecHolder> m_items;
    QHash<QString, int> m_byFoldedName;
    qsizetype m_longest = 0;
};
