#pragma once

// The user's conversion rules: reading a conversion file (or the one change typed on the form),
// parsing each rule line into a rule record, and the rules as search items of the search
// engine. A rule line is: an optional flag group ("/" and capital letters, ended by a blank),
// the text to find in double quotes, " -> " and the replacement in double quotes; the line
// "<*>" -> "" removes all tags. The search-word syntax is documented in
// runtime/search/search_syntax.h.

#include "framework/simple_user_entry_file.h"
#include "platform/system/globals.h"
#include "programs/recaster/conversion_types.h"
#include "runtime/search/search_engine.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

enum TConverterParams : std::uint8_t {
    tcp_add = 0,
    tcp_all_tags = 1,
    tcp_whole_string_of_words = 2,
    tcp_literal_strings = 3,
};

// A set of TConverterParams (one byte).
class TConverterParamsSet
{
public:
    constexpr TConverterParamsSet() = default;
    constexpr TConverterParamsSet(std::initializer_list<TConverterParams> params)
    {
        for (TConverterParams p : params)
            m_bits |= static_cast<std::uint8_t>(1u << p);
    }
    constexpr bool contains(TConverterParams p) const { return (m_bits >> p) & 1u; }
    constexpr void insert(TConverterParams p) { m_bits |= static_cast<std::uint8_t>(1u << p); }
    constexpr bool operator==(const TConverterParamsSet &) const = default;
    constexpr std::uint8_t bits() const { return m_bits; }

private:
    std::uint8_t m_bits = 0;
};
static_assert(sizeof(TConverterParamsSet) == 1);

// One rule.
struct TConverterParametersRec
{
    TMySearchFlags flags = 0; // lxsearch::sfConfirm, lxsearch::sfCaseSensitive
    TConverterParamsSet params;
    bool add_at_start = false;
    std::int32_t number_pos = 0;         // 1-based position of U+001B in convert_from; 0 none
    std::int32_t asterisk_search = 1000; // longest span of a wildcard or a removed tag
    QString post_params;
    QString add_str;
    QString original_string;
    QString convert_from_left;
    QString convert_from_right;
    QString convert_from;
    QString convert_to;
};

// The largest "(n)" a rule may give its wildcard; larger values are cut to this.
inline constexpr std::int32_t kMaxAsteriskSearch = 1000000;

class TTextConvertHolder
{
public:
    explicit TTextConvertHolder(const TConverterParametersRec &rec) : data(rec) {}
    TConverterParametersRec data;
};

// Splits a text into lines at the ends TUserSuppliedTextReader lists, stopping at a NUL.
QStringList SplitUserTextLines(const QString &text);
// The bytes of a user's file; false when it is missing, a folder or unreadable.
bool ReadUserTextFileBytes(const QString &fileName, QByteArray *content);
// Logs a line that is not formatted right (when the log is kept).
void LogDroppedUserLine(const QString &line);

// A list built from a user's text file, one item per accepted line. A file starting with a
// UTF-16 byte-order mark (FF FE or FE FF) is UTF-16 (fInUnicode); any other file is UTF-8 when
// it is well-formed UTF-8, otherwise 8-bit text in the code page set on the list. Lines end at
// CR, LF, VT, FF, U+2028 or U+2029 (CR LF is one end); reading stops at a NUL.
template <typename Item> class TUserSuppliedTextReader
{
public:
    virtual ~TUserSuppliedTextReader() = default;

    // Clears, then reads the file. False when it is missing, unreadable or under 2 bytes.
    [[nodiscard]] bool LoadFromFile(const QString &FileName);
    // False when the content is under 2 bytes (no rules then).
    [[nodiscard]] bool LoadFromStream(const QByteArray &content);
    // Clears, then offers each line.
    virtual void SetTextStr(const QString &Value);
    // Checks and parses one line; the index of the kept item, or -1.
    int Add(const QString &S);
    virtual void Clear() { m_items.clear(); }

    int Count() const { return static_cast<int>(m_items.size()); }
    const Item &Items(int i) const { return *m_items[static_cast<std::size_t>(i)]; }
    void SetEightBitCodePage(int codePage) { m_eightBitPage = codePage; }

    bool fInUnicode = false;

protected:
    virtual std::unique_ptr<Item> ParseLine(const QString &line) = 0;
    virtual bool IsLineWellFormed(const QString &line) = 0;

private:
    std::vector<std::unique_ptr<Item>> m_items;
    int m_eightBitPage = 1252;
};

// The parsed rules.
class TTextConverterTranslationList : public TUserSuppliedTextReader<TTextConvertHolder>
{
public:
    TTextConverterTranslationList();
    void Clear() override;
    // True when no rule of a conversion file uses "*" at its ends or U.
    bool MayHaveForgottenToPutAsterisks() const { return all_entries_LAndRbounded; }

    bool cut_spaces() const { return fCut_Spaces; }
    bool cut_all_tags() const { return fcut_all_tags; }
    bool cut_double_crlf() const { return fcut_double_crlf; }

    bool fCut_Spaces = false;
    bool all_entries_LAndRbounded = true;
    bool fcut_all_tags = false;
    bool fcut_double_crlf = false;
    bool U_Specified = false;
    TFileConvertType mode = TC_from_Unix; // the action under which lines are parsed

    // The rule record a line gives, or nothing.
    std::unique_ptr<TTextConvertHolder> ParseConversionRule(const QString &line);
    static bool IsRuleLineWellFormed(const QString &line);

protected:
    std::unique_ptr<TTextConvertHolder> ParseLine(const QString &line) override
    {
        return ParseConversionRule(line);
    }
    bool IsLineWellFormed(const QString &line) override { return IsRuleLineWellFormed(line); }
};

// The rules as search items, with one rule record per item in the same order.
class TTextConvertSWItems : public TSearchWordItems
{
public:
    explicit TTextConvertSWItems(std::uint32_t anLCID, bool aSplit_SWs_at_slashes = false);
    void Clear() override;
    // Adds the rule's text to find (an addition rule's text for an addition rule) as a search
    // item with the rule's flags and span; false when nothing was added.
    bool AddASearchWord(const TConverterParametersRec &tr);

    std::vector<TConverterParametersRec> arr;
};

// ---- template implementation ----

template <typename Item> bool TUserSuppliedTextReader<Item>::LoadFromFile(const QString &FileName)
{
    Clear();
    QByteArray content;
    if (!ReadUserTextFileBytes(FileName, &content))
        return false;
    return LoadFromStream(content);
}

template <typename Item>
bool TUserSuppliedTextReader<Item>::LoadFromStream(const QByteArray &content)
{
    fInUnicode = false;
    if (content.size() < 2)
        return false;
    const UserFileText decoded = DecodeUserTextFile(content, m_eightBitPage);
    fInUnicode = decoded.utf16;
    SetTextStr(decoded.text);
    return true;
}

template <typename Item> void TUserSuppliedTextReader<Item>::SetTextStr(const QString &Value)
{
    Clear();
    ThrottledYield yield;
    for (const QString &line : SplitUserTextLines(Value)) {
        yield();
        Add(line);
    }
}

template <typename Item> int TUserSuppliedTextReader<Item>::Add(const QString &S)
{
    if (!IsLineWellFormed(S)) {
        LogDroppedUserLine(S);
        return -1;
    }
    std::unique_ptr<Item> item = ParseLine(S);
    if (!item)
        return -1;
    m_items.push_back(std::move(item));
    return Count() - 1;
}
