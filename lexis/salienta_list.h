#pragma once

// The key-word list: one row per word that is significantly more (positive) or less
// (negative) frequent in a study word list than in a reference word list, with both
// frequencies, the numbers of texts, the keyness, its p value, the BIC score and the log
// ratio. It travels inside a saved key-words file and inside a saved word list.

#include "model/stats_unit.h"
#include "model/work_base.h"
#include "platform/settings_library/records.h"
#include "platform/text/locale_collation.h"
#include "runtime/stats/maths_routines.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>

class TLXBaseHolder;
class TSalientaList;

// Versions of a stored key-word list: what its entries hold.
namespace lxslversion {
inline constexpr int Short = 10;   // up to here: two frequencies and the keyness, the word only
inline constexpr int Affixes = 11; // from here: a 48-byte record, prefix, suffix and word
inline constexpr int Flag = 22;    // from here the record's negative flag is stored
inline constexpr int Current = 23; // 44-byte record and lemma forms; written by this program
} // namespace lxslversion

// Grid columns of the key-word list.
namespace lxslcol {
inline constexpr int N = 0;
inline constexpr int Word = 1;
inline constexpr int Freq = 2;
inline constexpr int FreqPercent = 3;
inline constexpr int Texts = 4;
inline constexpr int RefFreq = 5;
inline constexpr int RefPercent = 6;
inline constexpr int BIC = 7;
inline constexpr int Keyness = 8;
inline constexpr int LogRatio = 9;
inline constexpr int P = 10;
inline constexpr int Lemmas = 11;
inline constexpr int Set = 12;
inline constexpr int StandardColumns = 13;
// The default main sort column, which sorts positive key words first.
inline constexpr int DefaultMain = -5;
inline constexpr TGrid_alternatives Grid = 11;
} // namespace lxslcol

// Sort kinds of the key-word list: what a sort level compares.
namespace lxslsort {
inline constexpr std::uint8_t Alphabetical = 0;
inline constexpr std::uint8_t Capitals = 1;
inline constexpr std::uint8_t Reverse = 2;
inline constexpr std::uint8_t Length = 3;
inline constexpr std::uint8_t Freq = 4;
inline constexpr std::uint8_t RefFreq = 5;
inline constexpr std::uint8_t Keyness = 6;
inline constexpr std::uint8_t Positive = 7;
inline constexpr std::uint8_t SignedBIC = 8;
inline constexpr std::uint8_t LogRatio = 9;
inline constexpr std::uint8_t Prefix = 10;
inline constexpr std::uint8_t Suffix = 11;
inline constexpr std::uint8_t Texts = 12;
inline constexpr std::uint8_t Category = 13;
inline constexpr std::uint8_t Lemmas = 14;
inline constexpr std::uint8_t RelativeEntropy = 15;
} // namespace lxslsort

// Typed access to the fields of the key-words settings block.
namespace lxsal {
float GetFloat(const TLX_salienta_settings_type32 &s, int offset);
void PutFloat(TLX_salienta_settings_type32 &s, int offset, float v);
std::int32_t GetInt32(const TLX_salienta_settings_type32 &s, int offset);
void PutInt32(TLX_salienta_settings_type32 &s, int offset, std::int32_t v);
std::int64_t GetInt64(const TLX_salienta_settings_type32 &s, int offset);
void PutInt64(TLX_salienta_settings_type32 &s, int offset, std::int64_t v);
std::int16_t GetInt16(const TLX_salienta_settings_type32 &s, int offset);
void PutInt16(TLX_salienta_settings_type32 &s, int offset, std::int16_t v);
bool GetFlag(const TLX_salienta_settings_type32 &s, int offset);
void PutFlag(TLX_salienta_settings_type32 &s, int offset, bool v);
// A UTF-16 text field of chars characters (the last one always ends the text).
QString GetText(const TLX_salienta_settings_type32 &s, int offset, int chars);
// Puts at most chars - 1 characters; a longer text is cut.
void PutText(TLX_salienta_settings_type32 &s, int offset, int chars, const QString &text);
inline constexpr int NameChars = 261;
inline constexpr int StudyNameChars = 223;
} // namespace lxsal

// One key word.
class TSalientaEntry : public TLXBaseListObject
{
public:
    TSalientaEntry(TLXBaseDataClass *list, TLXBaseHolder *holder);

    TSalienta_entry_rec data{};
    QStringList lemma_forms;
    QString word;
    QString prefix;
    QString suffix;

    void ZeroTheDataRec() override;
    void ConvertEntryToUnicode(int codePage) override;
    TNumberDisplayAndSinglesRec GetAValueAsSingle(int row, int column) const override;
    QString MainWordOnly() const override { return word; }
    QString MainWordPrefix() const override { return prefix; }
    QString MainWordSuffix() const override { return suffix; }
    // Column 1 the word; 2, 4 and 5 the study frequency, texts and reference frequency;
    // 12 the category; others the base's text.
    QString GetAWordAsString(int row, int column) const override;
    void SetAWordAsString(int row, int column, const QString &text) override;
    QString GetAPrefixAsString(int column) const override;
    void SetAPrefixAsString(int row, int column, const QString &text) override;
    QString GetASuffixAsString(int column) const override;
    void SetASuffixAsString(int row, int column, const QString &text) override;
    // By the owning list's version (lxslversion); never throws.
    [[nodiscard]] bool ReadFromStream(QIODevice &s) override;
    [[nodiscard]] bool SaveToStream(QIODevice &s) const override;
    QStringView MainWordAsPointer() const override { return word; }
    std::int32_t MainNTexts() const override { return data.n_texts; }
    std::int32_t MainWordFrequency() const override { return data.freq; }
    int MainWordLength() const override { return int(prefix.size() + word.size() + suffix.size()); }

private:
    TSalientaList *List() const;
};

class TSalientaList : public TLXEldestSister
{
public:
    explicit TSalientaList(TLXBaseHolder *holder);
    ~TSalientaList() override;

    TSalientaEntry *At(int i) const { return static_cast<TSalientaEntry *>(Get(i)); }
    // Appends a key word with the record and strings; gives its index.
    int AddSalientaEntry(const TSalienta_entry_rec &rec, const QString &word,
                         const QString &prefix = {}, const QString &suffix = {});

    bool has_BIC_Scores = true;
    bool has_LOGR_scores = true;
    // Key words found before the lemma, stop-list and size trims.
    std::int32_t n_actually_obtained = 0;
    // Words looked up in the first and in the second pass.
    std::array<std::int32_t, 2> wds_considered_for_Dice{};
    float DiceCoefficient = 0;
    TLX_salienta_settings_type32 SLSettings{};
    // The smallest and largest study frequency read.
    std::int32_t smallest_freq = 0;
    std::int32_t largest_freq = 0;

    // One text-statistics row per source text.
    TLXStatsList *SLStats() const { return fSLStats.get(); }

    // The key words' values by column (lxslcol); the sentinel lxcell::NotApplicable when not
    // shown.
    TNumberDisplayAndSinglesRec NumericalData(int column, int row) const override;
    // The same and the row's negative flag.
    TNumberDisplayAndSinglesRec NumericalDataAndNegative(int column, int row, bool &negative) const;
    bool LimitReached() const;
    bool SavedToFileByVocabler() const { return true; }
    // The lowest BIC score (2147483648.0 when empty).
    double LowestBIC() const;
    QString WordOfRow(int i) const;
    QStringList WordsAsStringList() const;
    // Side 0 the study list, 1 the reference list: its numbers of texts and running words
    // from the holder's statistics list (and main list when the total stands at the maximum).
    void GetRunningWordsIntoSettings(const TLXStatsList &stats, std::int64_t mainListTokens,
                                     int side);
    // Sets a sort level by kind (lxslsort) directly.
    void SetSortKind(TSortLevel level, std::uint8_t kind, bool ascending);
    // The source and reference corpus names: the whole names given, else the settings' fields
    // (which keep at most 260 characters).
    QString SourceName() const;
    QString ReferenceName() const;
    void SetSourceName(const QString &name);
    void SetReferenceName(const QString &name);
    // The holder's statistics rows move here (entries keep their data; the other list is left
    // empty).
    void TakeStatsRowsFrom(TLXStatsList &other);

    // Virtual operations of the list bases.
    void CheckedPPMFormatHeading(int column, std::uint8_t kind, TGrid_data_rec &rec,
                                 TGrid_head32 &heading) override;
    void AddJoinedWordDataToStringlist(int i, QStringList &out) const override;
    bool BasedOnOneTextFile() const override;
    int DefaultMainSortColumn() const override { return lxslcol::DefaultMain; }
    TGrid_data_rec DrawgridDataRec(int column, int &row, TGrid_alternatives alt) override;
    void GetNextCloudDatum(TCloudDatum &datum) override;
    std::uint8_t HeaderColumnToSortNeeded(TSortLevel level, int column) const override;
    QStringList LemmaListFromThisList() const override;
    int LemmaWordColumn() const override { return lxslcol::Lemmas; }
    // A reserved byte, the list base with its entries, then the statistics list.
    [[nodiscard]] bool ReadFromStream(QIODevice &s) override;
    [[nodiscard]] bool SaveToStream(QIODevice &s) override;
    void Remove(int i) override;
    bool Set1Sort(TSortLevel level, int column, TToggle toggle) override;
    void SetSortAlphAscending() override;
    void SetSortSettingsToDefault(bool clearAll) override;
    int CompareWordsReverse(const TLXBaseListObject &entry, int level) const override;
    QStringList DetailsOfCurrentSettings() const override;
    int CompareWithBase(const TLXBaseListObject &entry, int level) const override;
    int CompareMainWords(const QString &a, const QString &b) const override;
    void Clear() override;

    // The word order of the list's locale.
    int CompareWords(QStringView a, QStringView b) const;
    // Word, then prefix and suffix: the order of two key words.
    int CompareWordAndAffixes(const TSalientaEntry &a, const TSalientaEntry &b) const;

    // While one lives, the list's cells read the display settings they depend on (per million,
    // head-word frequency only) as they stood when it began, instead of asking the settings
    // store for each cell, and colour no percentage when that was off: for drawing a whole
    // list at once.
    class CellSettingsHeld
    {
    public:
        explicit CellSettingsHeld(const TSalientaList &list);
        ~CellSettingsHeld();
        CellSettingsHeld(const CellSettingsHeld &) = delete;
        CellSettingsHeld &operator=(const CellSettingsHeld &) = delete;

    private:
        const TSalientaList &m_list;
    };

private:
    double sortValue(const TSalientaEntry &e, std::uint8_t kind) const;
    TNumberDisplayAndSinglesRec percentOf(double part, double whole, const QString &label) const;

    std::unique_ptr<TLXStatsList> fSLStats;
    QString m_sourceName;
    QString m_referenceName;
    mutable TLocaleCollator m_collator;
    int m_cloudCursor = 0;
    // The settings a CellSettingsHeld took, while one lives.
    struct HeldCellSettings
    {
        bool perMillion = false;
        bool headWordFrequencyOnly = false;
        bool colourPercentages = false;
    };
    mutable int m_cellSettingsHolds = 0;
    mutable HeldCellSettings m_heldCellSettings;
    bool displayWordsPerMillion() const;
};
