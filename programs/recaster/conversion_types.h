#pragma once

// The converter's action set, the outcome of one file and the option records the form and the
// option dialogs fill.

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>

// The conversion actions; bit n of a TSetOfTFileConvertType stands for member n.
enum TFileConvertType : std::uint8_t {
    TC_from_Unix = 0,
    TC_from_Codepage = 1,
    TC_one_change = 2,
    TC_multiple_changes = 3,
    TC_Replace_chars = 4,
    TC_Replace_words = 5,
    TC_into_Unicode = 6,
    TC_from_Word_Excel_PDF_RTF = 7,
    TC_TMX_Files = 8,
    TC_from_HTML_entities = 9,
    TC_from_columned_text = 10,
    TC_extracting = 11,
    TC_lemmatising = 12,
    TC_clearing_Markup = 13,
    TC_adding_TXT = 14,
    TC_XML_simplify = 15,
    TC_swapping_tag_and_word = 16,
    TC_angle_bracket_words = 17,
    TC_COCOA_To_Tag_Word = 18,
    TC_curlies_and_dashes = 19,
    TC_COCOA_To_Word_Tag = 20,
    TC_RemovingLineBreaks = 21,
    TC_InsertingParaNumbers = 22,
    TC_encrypting = 23,
    TC_SRT_Transcripts = 24,
    TC_MWU_Underscoring = 25,
    TC_Force_Capitals = 26,
    TC_Force_LowerCase = 27,
    TC_Force_Titlecase = 28,
    TC_MWU_search = 29,
    TC_Cut_Header = 30,
};
inline constexpr int kFileConvertTypeCount = 31;

// A set of conversion actions held in 32 bits.
class TSetOfTFileConvertType
{
public:
    constexpr TSetOfTFileConvertType() = default;
    constexpr TSetOfTFileConvertType(std::initializer_list<TFileConvertType> actions)
    {
        for (TFileConvertType a : actions)
            m_bits |= bit(a);
    }
    static constexpr TSetOfTFileConvertType fromBits(std::uint32_t bits)
    {
        TSetOfTFileConvertType s;
        s.m_bits = bits & ((std::uint32_t{1} << kFileConvertTypeCount) - 1);
        return s;
    }

    constexpr bool contains(TFileConvertType a) const { return (m_bits & bit(a)) != 0; }
    constexpr void insert(TFileConvertType a) { m_bits |= bit(a); }
    constexpr void remove(TFileConvertType a) { m_bits &= ~bit(a); }
    constexpr void clear() { m_bits = 0; }
    constexpr bool isEmpty() const { return m_bits == 0; }
    constexpr std::uint32_t bits() const { return m_bits; }
    constexpr bool operator==(const TSetOfTFileConvertType &) const = default;

private:
    static constexpr std::uint32_t bit(TFileConvertType a) { return std::uint32_t{1} << a; }
    std::uint32_t m_bits = 0;
};
static_assert(sizeof(TSetOfTFileConvertType) == 4);

// The outcome of converting one file.
enum TTextConversionResult : std::uint8_t {
    tcr_failed = 0,
    tcr_unsure = 1,
    tcr_unchanged = 2,
    tcr_looksOK = 3,
};

// The file filter's action and where in a text it looks.
enum TFileFilterType : std::uint8_t {
    TFno_filtering = 0,
    TFdelete = 1,
    TFMove = 2,
    TFCopy = 3,
};
enum TFileFilterPlaceType : std::uint8_t {
    TFFP_anywhere = 0,
    TFFP_before = 1,
    TFFP_between = 2,
};

// Paragraph and sentence numbering.
struct TNumberInsertRec
{
    std::int32_t min_characters = 0;
    std::int32_t min_sentences = 0;
    QString required_text;
    QString template_; // "template" in the settings: paragraph and sentence templates
    bool at_para_start = false;
};

// Multi-word units.
struct TMWUHandlingRec
{
    bool insert_char = false;
    bool add_tags = false;
    bool case_sensitive = false;
    bool loaded = false;
    bool removing = false;
    char16_t underscore_character = u'_';
    QString filename;
    QString tag_on;
    QString tag_off;
};

// XML simplification.
struct TXML_SimplicationRec
{
    QString XML_start;
    QString XML_End;
    QStringList Removals;
};

// One column template: a template holding U+0001 once, and a 1-based column number.
struct TColumnTaggedTemplatePair
{
    QString template_;
    std::int32_t column = 0;
};
