#pragma once

// The index handler: makes, extends, opens and saves one word-list index (the four files of
// lexis/index_files.h) and answers look-ups on it: the type number of a word, the word of a
// type number, the chain of a type's tokens.
//
// Modes: 0 makes a new index (an existing valid one is extended instead), 1 adds texts to an
// existing index, 2 uses an existing index. While an index is made every token is kept in
// memory, its type's chain linked there, and each record is written once at saving. An opened
// index reads its tokens through a memory map of ".tokens".
//
// Saving never touches the old files until the new ones are complete: each of the four is
// written to a temporary file beside it, and they take their names in a fixed order, ".stats",
// ".markup", ".tokens", then ".types". A crash between two renames leaves a new ".tokens" with
// the old ".types"; their counts disagree (the types' frequencies no longer sum to the token
// count), so the pair is refused rather than misread.

#include "lexis/index_files.h"
#include "platform/settings_library/records.h"
#include "runtime/section_starts.h"
#include "runtime/string_lists.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class T_WholeVocablerHolder;
class TRelationshipsList;
class TLXStatsList;
class TLXVocabler;

class TIndexHandler
{
public:
    TIndexHandler(T_WholeVocablerHolder *holder, std::uint8_t mode, const QString &fileName,
                  TLXStatsList *stats, TLXVocabler *indexWords);
    ~TIndexHandler();
    TIndexHandler(const TIndexHandler &) = delete;
    TIndexHandler &operator=(const TIndexHandler &) = delete;

    // File names: the base name with ".tokens", ".types", ".stats" and ".markup".
    void SetIndexFileNames(const QString &fileName);
    const QString &BaseFileName() const { return m_baseName; }
    bool BaseNameChanged() const { return m_baseNameChanged; }
    const QString &TokensFileName() const { return m_tokensName; }
    const QString &TypesFileName() const { return m_typesName; }
    const QString &StatsFileName() const { return m_statsName; }
    const QString &MarkupFileName() const { return m_markupName; }
    std::uint8_t Mode() const { return m_mode; }
    bool IndexAvailable() const { return m_available; }
    // Why the last load or save failed (empty when it did not).
    const QString &LastError() const { return m_lastError; }

    // Opens or creates the files for the mode; true on success. Only one of ".types" and
    // ".tokens" valid: a message, false. Mode 2 without an index: false, no message. A damaged
    // index: false, the index unavailable, LastError names the file.
    bool LoadedTheFiles();

    // Making an index through the word-list run.
    bool ReadyToStartComputing();
    void SetRunningWordsAtFileStart(std::int32_t n);
    // Files one token: its word, marker nibble (lxindex::PunctuationEnd ...), running-word
    // number in the run, position in its text and text number in the run (from 1). Adds 1 to
    // newTypes for a word not met before. False when the index is unavailable or full.
    bool HandleAWord(std::int32_t &newTypes, const QString &word, std::uint8_t marker,
                     std::int32_t runningWord, std::int32_t position, std::int32_t textNumber);
    // Marks the last token filed as the last of its text.
    bool MakeLastEntryEOT();
    // Moves every section start of a text into the index's list.
    bool UpdatedMarkupSections(TSectionStartsList &list);
    // Notes what was done in the types file's strings and saves.
    bool ProcessAfterWordHandling(const QString &note);
    // Modes 0 and 1: writes all four files; mode 2: the statistics, the markup and the types
    // file's headings and strings. False, with LastError, when any of it failed; the old files
    // are then as they were.
    bool Save(const TMyStreamableStringlist *strings = nullptr,
              const TGridHeaderList *headings = nullptr);

    // Look-ups.
    // The type number of a word; -1 when the index has no such type (loaded).
    std::int32_t WordNumberFromWord(const QString &word) const;
    // The word of type n; null for a type not loaded.
    const QString *WordFromWordType(std::int32_t n) const;
    const TIndexTypeRec *PointerFromWordType(std::int32_t n) const;
    QString WidestringFromPointer(const TIndexTypeRec *p) const { return p ? p->word : QString(); }
    // Token n; false outside 0..TotalTokensInIndex-1.
    bool IndexTokenRecFromN(std::int64_t n, TIndexTokenRec &rec) const;
    // Token n, which must be in range.
    TIndexTokenRec TokenAt(std::int64_t n) const;
    // The words of the records joined by blanks, "*" for type number 0x0FFFFFFF; ok is false
    // when a type has no word.
    QString TypeRecArrayToString(const TIndexTokenRec *recs, int count, bool *ok = nullptr) const;
    // Calls f(token number, record) for every token of the type, in text order; f returns
    // false to stop.
    void ForEachTokenOf(std::int32_t type,
                        const std::function<bool(std::int32_t, const TIndexTokenRec &)> &f) const;
    // The token numbers of a type in text order.
    std::vector<std::int32_t> TokensOfType(std::int32_t type) const;
    std::int32_t CurrentTokenIndexSize() const { return m_totalTokens; }
    std::int32_t TotalTokensInIndex() const { return m_totalTokens; }
    void SetTotalTokensInIndex(std::int32_t n) { m_totalTokens = n; }
    // Type numbers given out (some may not be loaded in mode 2).
    std::int32_t NumberOfTypes() const { return std::int32_t(m_types.size()); }
    // Texts of the index (the statistics rows).
    std::int32_t NumberOfTexts() const;
    std::int32_t LowestFrequency() const { return m_lowestFrequency; }
    std::int32_t FirstOccurrences() const { return m_firstOccurrences; }
    std::int32_t DroppedItems() const { return m_dropped; }

    // The word-sorted list of the loaded types, and the words by type number.
    void SetupSortedWords();
    TIndexTypeList *SortedWords() const { return m_sorted.get(); }
    const QStringList &WordOrder() const { return m_wordOrder; }
    // A lemma's variant: its place in the word-sorted list; its head: its type number; -1 when
    // absent. Nothing is stored.
    int AddVariantToExtras(bool is8bit, const QString &word);
    std::int32_t AddHeadWordToExtras(bool is8bit, const QString &word);
    // Loads every type, whatever its frequency.
    void SetGetAllTypes();

    // Unicode: the words are held as UTF-16 in memory; on disk as UTF-16 or 8-bit by this flag.
    void ConvertTokenTreeToUnicode();
    void SetIndexHandlerUnicode(bool unicode);
    bool IndexHandlerUnicode() const;

    // The settings block.
    TVocablerIndexSettings &Settings() { return m_settings; }
    const TVocablerIndexSettings &Settings() const { return m_settings; }
    std::int32_t SettingInt(int offset) const;
    void SetSettingInt(int offset, std::int32_t v);
    std::uint8_t SettingByte(int offset) const { return m_settings.bytes[offset]; }
    float SettingFloat(int offset) const;
    void ResetTheSettingsFromTextbuf();
    // Whether the types are to be read again: the minimum frequency for loading that the
    // settings gave last is below the lowest frequency loaded, so rarer types are missing.
    bool TypesMarkedForReloading() const { return m_reloadTypes; }
    // Reads the types again in read mode with the minimum frequency for loading in force, when
    // they are marked for it. False when they could not be read.
    bool ReloadTypesIfMarked();
    QStringList DetailsOfCurrentSettings(bool full) const;
    QString WordChoiceCaption(int kind) const;
    // The running-word number that precedes the index's first added token.
    std::int32_t RunningWordOffset() const { return m_runningWordOffset; }

    T_WholeVocablerHolder *Holder() const { return m_holder; }
    TLXStatsList *StatsList() const { return m_stats; }
    TLXVocabler *IndexWords() const { return m_indexWords; }
    TSectionStartsList &SectionStarts() { return m_sections; }
    // The relationships list (list kind 28) computed on the index.
    TRelationshipsList *RelationshipsList() const { return m_relationships.get(); }
    const TMyStreamableStringlist &TypesStrings() const { return m_typesStrings; }
    const TGridHeaderList &TypesHeadings() const { return m_typesHeadings; }

    // Words chosen by the user for computations on the index.
    bool chosen_words_flag = false;
    TMyStreamableStringlist chosen_words;

private:
    struct Mapped;
    bool loadExisting();
    bool createNew();
    bool readTypes(std::int32_t tokenCount);
    bool checkTokens();
    bool failRead(const QString &fileName);
    void recountLowest();
    TIndexTokenRec oldToken(std::int64_t n) const;

    T_WholeVocablerHolder *m_holder = nullptr;
    TLXStatsList *m_stats = nullptr;
    TLXVocabler *m_indexWords = nullptr;
    std::uint8_t m_mode = 0;
    bool m_available = false;
    bool m_baseNameChanged = false;
    bool m_unicodeSet = false;
    QString m_baseName, m_tokensName, m_typesName, m_statsName, m_markupName;
    QString m_lastError;
    TVocablerIndexSettings m_settings{};
    TSectionStartsList m_sections;
    std::unique_ptr<TRelationshipsList> m_relationships;
    TMyStreamableStringlist m_typesStrings;
    TGridHeaderList m_typesHeadings;

    // The types by type number; a type not loaded has type_number -1.
    std::vector<TIndexTypeRec> m_types;
    QHash<QString, std::int32_t> m_wordToType;
    std::unique_ptr<TIndexTypeList> m_sorted;
    QStringList m_wordOrder;

    // Tokens of the opened index (mapped) and tokens added by this run (in memory); next links
    // of old tokens to new ones.
    std::unique_ptr<Mapped> m_map;
    std::int32_t m_oldTokens = 0;
    std::vector<TIndexTokenRec> m_newTokens;
    QHash<std::int32_t, std::int32_t> m_oldNextPatches;

    std::int32_t m_totalTokens = 0;
    std::int32_t m_textOffset = 0;
    std::int32_t m_runningWordOffset = 0;
    std::int32_t m_lastRunningWord = 0;
    std::int32_t m_textStartRunningWord = 0;
    std::int32_t m_textStartWithOffset = 0;
    std::int32_t m_firstOccurrences = 0;
    std::int32_t m_secondCounter = 0;
    std::int32_t m_dropped = 0;
    std::int32_t m_lowestFrequency = 0;
    std::int32_t m_minLoadFrequency = 1;
    // The width of the words in the ".types" file, and whether they are to be read again.
    bool m_typesFileUnicode = false;
    bool m_reloadTypes = false;
};
