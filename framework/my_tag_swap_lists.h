#pragma once

// The user's tag lists: tags to keep (shown in colour), tag sections to exclude and character
// entities to translate. Each list is filled from a plain-text user tag file or from its
// exchange file in the private runtime folder, through which the tools of the suite share it.

#include <QByteArrayView>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <memory>

class TLocaleCollator;

enum TTag_OnOffUnique : std::uint8_t {
    unique_tag = 0,
    on_tag = 1,
    off_tag = 2,
    on_middle_and_off_again_tag = 3,
};

enum TTagHandleOperation : std::uint8_t {
    ttho_keep = 0,
    ttho_exclude = 1,
};

struct TAddedTagData
{
    bool isTagForTagStringOnlyDisplay = false;
    std::uint8_t bools[7] = {}; // reserved: written as zeros, never read
    std::uint8_t extras[64] = {};
};

// One keep or exclude tag. Its stream form is the 84-byte head below, then tag and description.
struct TStoredTagRec
{
    TTag_OnOffUnique tag_type = unique_tag;
    std::int16_t partner = -1;
    bool isMediaTag = false;
    std::int32_t foreground_colour = 0; // 0x00BBGGRR
    std::int32_t background_colour = 0;
    TAddedTagData added;
    QString tag; // as the user wrote it, angle brackets included
    QString description;
};

// A zeroed record (partner 0, as the record's bytes are all zero).
TStoredTagRec ZeroedStoredTagRec();

// One character entity.
struct TTranslateTagRec
{
    char16_t short_form = 0;    // the character the entity stands for (one code unit)
    std::uint16_t short_C1 = 0; // its C1 character-type word
    QString long_form;          // the entity as found in texts, e.g. "&amp;"

    bool operator==(const TTranslateTagRec &) const = default;
};

// The display form of a stored tag: its two colours, the angle-bracketed description and the
// tag split at blanks.
struct TTagDisplayStrings
{
    std::int32_t foreground_colour = 0;
    std::int32_t background_colour = 0;
    QString description;
    QStringList tag_parts;
};
TTagDisplayStrings StoredTagAsStringRec(const TStoredTagRec &rec);

// Stream forms of one item. A keep or exclude item reads 84 bytes at version 1 and above, 12
// (up to the background colour) at version 0; fewer bytes, or a failed string, fail the read.
[[nodiscard]] bool ReadStoredTagRec(QIODevice &s, std::int32_t version, TStoredTagRec &rec);
[[nodiscard]] bool SaveStoredTagRec(QIODevice &s, const TStoredTagRec &rec);
[[nodiscard]] bool ReadTranslateTagRec(QIODevice &s, TTranslateTagRec &rec);
[[nodiscard]] bool SaveTranslateTagRec(QIODevice &s, const TTranslateTagRec &rec);

// The colour value of a colour name of a keep-tag line ("Cream", "Light Blue", "Grey", any web
// colour name), compared without regard to case.
std::int32_t TagColourOfName(const QString &name);

// The base of the three lists: the user-file walk, the exchange file and the bad-line counts.
class TBaseSwapList
{
public:
    TBaseSwapList(std::uint32_t lcid, std::uint16_t codepage);
    virtual ~TBaseSwapList() = default;
    TBaseSwapList(const TBaseSwapList &) = delete;
    TBaseSwapList &operator=(const TBaseSwapList &) = delete;

    virtual int Count() const = 0;
    virtual void Clear() = 0;

    // Parses one entry of a user tag file and adds an item.
    virtual void AddItemFromUserLine(const QString &line) = 0;
    // Reads the item at index (already added blank) from the stream.
    [[nodiscard]] virtual bool ReadItemFromStream(QIODevice &s, int index) = 0;
    [[nodiscard]] virtual bool SaveItemToStream(QIODevice &s, int index) const = 0;
    // The exchange file's full name, in the private runtime folder.
    virtual QString TempFilename() const = 0;
    // Reads a user tag file, adding to what the list holds. True when the file exists.
    virtual bool ReadFromUserSpecifiedFile(const QString &fileName);

    // Walks the text of a user tag file (its bytes as read) and offers each entry.
    void ReadFromUserFileBytes(QByteArrayView content);

    // False when the exchange file does not exist (the list is then unchanged), else the read.
    bool LoadFromTempFile();
    // Writes the exchange file whole (never half a list); false when it could not be written.
    bool SavedToTempfile();
    // Exchange form: int32 minus the count, int32 version (1 or more), the items. A positive
    // count (older form) has no version word. Reading clears first, stops at the first failing
    // item and keeps the items read so far.
    bool ReadListFromStream(QIODevice &s);
    bool WriteListToStream(QIODevice &s);

    // Counts a bad line and, for the first five bad lines of a read, warns.
    void TryToFuss(const QString &line);

    std::int32_t Version() const { return fVersion; }
    std::int32_t BadLines() const { return bad_lines; }
    std::int32_t Quotes() const { return quotes; }
    std::uint16_t WrongFormatWarnings() const { return fWrong_Format_strs; }
    std::uint32_t Lcid() const { return LCID; }
    std::uint16_t CodePage() const { return Codepage; }

protected:
    // Compares two texts under the list's locale, with case (set up on first use).
    int CompareUnderLocale(QStringView a, QStringView b) const;

    // Appends one blank item (for the stream reader).
    virtual void AddBlank() = 0;

    std::int32_t fVersion = 0;
    std::int32_t quotes = 0;
    std::int32_t bad_lines = 0;
    std::uint16_t fWrong_Format_strs = 0;
    QString CurrentTagType;
    std::uint32_t LCID = 0;
    std::uint16_t Codepage = 0;

private:
    mutable std::shared_ptr<TLocaleCollator> m_collator;
};

// Keep and exclude lists share their items.
class TStoredTagList : public TBaseSwapList
{
public:
    using TBaseSwapList::TBaseSwapList;

    int Count() const override { return static_cast<int>(m_items.size()); }
    void Clear() override { m_items.clear(); }
    bool ReadItemFromStream(QIODevice &s, int index) override;
    bool SaveItemToStream(QIODevice &s, int index) const override;

    // A copy of the item's record; a zeroed record when index is out of range.
    TStoredTagRec GetTagRecord(int index) const;
    void PutTagRecord(int index, const TStoredTagRec &rec);
    void SetTagType(int index, TTag_OnOffUnique type);
    void SetPartner(int index, std::int16_t partner);
    // The first item equal in type, partner, media flag, tag, description and both colours;
    // -1 when none.
    int IndexOf(const TStoredTagRec &rec) const;
    const TStoredTagRec &Item(int index) const { return m_items[index]; }
    void Add(const TStoredTagRec &rec) { m_items.append(rec); }

    // The comparison base: SetBase copies the item's record into it; CompareWithBase orders
    // the item's tag against the base's under the list's locale (below 0 before, 0 equal).
    void SetBase(int index) { fTagHolder = GetTagRecord(index); }
    int CompareWithBase(int index) const;
    const TStoredTagRec &Base() const { return fTagHolder; }

protected:
    void AddBlank() override { m_items.append(ZeroedStoredTagRec()); }

    QList<TStoredTagRec> m_items;
    TStoredTagRec fTagHolder = ZeroedStoredTagRec();
};

class TTagsToKeepList : public TStoredTagList
{
public:
    TTagsToKeepList(std::uint32_t lcid, std::uint16_t codepage);

    void AddItemFromUserLine(const QString &line) override;
    QString TempFilename() const override;
    // Reads the file, then pairs its on and off tags.
    bool ReadFromUserSpecifiedFile(const QString &fileName) override;
    // Pairs on and off tags: items whose tags agree without blanks, "*" and "/" and of which
    // one has a "/" (off) and the other none (on) become partners.
    void CheckTagPartners();
};

class TTagsToDeleteList : public TStoredTagList
{
public:
    TTagsToDeleteList(std::uint32_t lcid, std::uint16_t codepage);

    void AddItemFromUserLine(const QString &line) override;
    QString TempFilename() const override;
};

class TTagsToTranslateList : public TBaseSwapList
{
public:
    TTagsToTranslateList(std::uint32_t lcid, std::uint16_t codepage);

    int Count() const override { return static_cast<int>(m_items.size()); }
    void Clear() override { m_items.clear(); }
    void AddItemFromUserLine(const QString &line) override;
    bool ReadItemFromStream(QIODevice &s, int index) override;
    bool SaveItemToStream(QIODevice &s, int index) const override;
    QString TempFilename() const override;

    TTranslateTagRec GetTranslateRecord(int index) const;
    int IndexOf(const TTranslateTagRec &rec) const;
    const TTranslateTagRec &Item(int index) const { return m_items[index]; }
    void Add(const TTranslateTagRec &rec) { m_items.append(rec); }

    // The comparison base: SetBase copies the item's record into it; CompareWithBase orders
    // the item's long form against the base's under the list's locale (below 0 before).
    void SetBase(int index) { fbasedata = GetTranslateRecord(index); }
    int CompareWithBase(int index) const;
    const TTranslateTagRec &Base() const { return fbasedata; }

protected:
    void AddBlank() override { m_items.append(TTranslateTagRec{}); }

private:
    QList<TTranslateTagRec> m_items;
    TTranslateTagRec fbasedata;
};
