#pragma once

// The concordance buffer scanner: one per source text. The buffer processor base loads the text
// chunk by chunk; for each chunk the scanner runs the search engine once per search word and
// turns each accepted hit into a concordance line (its text cut around the hit, its kinds,
// word positions, tag positions and statistics) in the holder's concordance list. The same
// class rebuilds the text of one known line when the list re-reads it from its source text.

#include "concordance/concordance_entry.h"
#include "model/conc_assembly.h"
#include "model/file_buf_handler.h"
#include "runtime/search/search_engine.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TConcordanceHolder;
class TConcordanceList;

// The most characters a line keeps: the line's positions (midpoint, word starts, the hit's
// extent) are 16-bit signed counts from its start or its midpoint.
inline constexpr int kMaxLineCharacters = 32767;

// Per-text progress: the lines so far and a sample of the latest hit.
using TKwickerShowIndividualProgress = std::function<void(std::int32_t count, const QString &)>;

// The random numbers of sampling: a number from 0 to range - 1. Empty: a generator seeded from
// the clock. Tests set their own.
using TConcordanceRandomSource = std::function<std::uint32_t(std::uint32_t range)>;
void SetConcordanceRandomSource(TConcordanceRandomSource source);

// What one concordance run shares between its scanners (one run at a time): the list being
// filled, the unit ends still to be recorded (index 1 sentence, 2 paragraph, 3 heading, 4
// section) with the line count at each kind's last end, the tag handler of the line being built
// with whether a tag with its own style was met, and the exclusion horizons.
struct TKwickerRunState
{
    TConcordanceList *list = nullptr;
    std::array<bool, 5> unitEndPending{};
    std::array<int, 5> savedLineCount{};
    TTextTagHandler *lineTagHandler = nullptr;
    bool tagWithOwnStyleMet = false;
    TConcordance_span exclusionLeft = 50;
    TConcordance_span exclusionRight = 50;
};
TKwickerRunState &KwickerRunState();

// Turns an 8-bit line into UTF-16 (once), its byte position doubled as for a text converted in
// memory, so that reading it again finds it.
void ConvertLineToUnicode(TConcordanceEntry &line);

class TKwickerBufferProcessor : public TBufferProcessor
{
public:
    TKwickerBufferProcessor(TConcordanceHolder *holder, bool isFirstFile,
                            TKwickerShowIndividualProgress progress, TSearchWordItems *searchWords,
                            TContextWordItems *contextWords, TExclusionWordItems *exclusionWords,
                            TTagContextWordItems *tagContextWords, TSearchAndDoEngine *engine,
                            TLantrovexList listType, bool requiringPrecomposedCharacters,
                            bool doingSWsOneAtATime, bool encrypted, T1LongintList *jumpList,
                            const QString &fullFilename, std::int32_t zipnum,
                            double textualDateAndTime, const QDateTime &fileDate,
                            TTextTagHandler *tagHandler);
    ~TKwickerBufferProcessor() override;

    std::int32_t SetupTheBuffer() override;
    bool ProcessAChunkOfFile(std::int32_t filenum, std::int32_t chunk,
                             std::int32_t chunks) override;
    void HandleTextStatsAtEndOfBuffer(std::int32_t thisChunk, std::int32_t chunks) override;
    void UnicodeMatchTo(TLXFileFormat newFormat);

    // The handlers of the engines.
    bool DoSearchFound(const TSearchFound &found);
    bool DoContextWordFound(TSearchAndDoEngine &engine, const TSearchFound &found);
    bool DoExclusionWordFound(TSearchAndDoEngine &engine, const TSearchFound &found);
    bool DoTagContextWordFound(TSearchAndDoEngine &engine, const TSearchFound &found);
    void DoWordCount(const TSearchStatsRec &stats);

    int CharactersToSaveOnDisk() const { return fCharactersToSaveonDisk; }
    // Cut to 1 .. kMaxLineCharacters.
    void SetCharactersToSaveOnDisk(int n);
    bool SkipPunctuation() const { return fSkipPunctuation; }
    const QString &CurrentTagFileTagContext() const { return fCurrent_tagfile_tag_Context; }

    // The line to rebuild (ReadAndProcess(-1) in window mode); null otherwise.
    TKwickerEntryRec *fKnownKwickerEntryPtr = nullptr;
    // The user's line filter of the run, given the line, its text's full name and whether the
    // line is UTF-16: false drops the line. Empty: no filter.
    using TLineFilter = std::function<bool(const TKwickerEntryRec &, const QString &, bool)>;
    TLineFilter LineFilter;

    // The line steps, on the line being built.
    void BuildConcLineText(int spacesInSW, const TSearchFound &found, int &midpoint,
                           int &extraWhitespace, QString &line);
    void StoreSortPositions(TKwickerEntryRec &rec, int midpoint, int extraWhitespace, int lineChars,
                            int hitLength, bool swContainsTag);
    bool PassesContextTests(TKwickerEntryRec &rec, int swIndex);
    void CollectTagPositions(TTagPositionsList &list) const;
    int FindTagContext(const TTagPositionsList &list, int midpoint, qint64 bytePosition);
    static void SetTagSortNumbers(TKwickerEntryRec &rec);
    // The position in the text, in bytes, of the working text's character index of this chunk;
    // for a text converted to UTF-16 in memory the value is doubled (as re-reading halves it).
    qint64 BytePositionOf(qsizetype charIndex);
    // The kinds of the line being built (index for index with its text).
    const std::vector<std::uint16_t> &LineKinds() const { return ftemp_wchar_kinds; }
    const std::array<TSortInfoRec, 102> &SortPositions() const { return fTempSortPositionsArray; }

private:
    void FillSortPositions(int midpoint, int extraWhitespace, int left, int right, int hitLength,
                           int lineChars, bool swContainsTag);
    void SetContextWindow(int left, int right, int midpoint);
    void RestoreContextWindow();
    void StoreContextWordPositions(TKwickerEntryRec &rec, int hitLength, int extraWhitespace);
    int WordsBetween(int from, int to) const;
    bool AcceptHit(TKwickerEntryRec &rec, int swIndex);
    bool AddConcordanceLine(TKwickerEntryRec &rec, int swIndex);
    void DropHitsNearEarlierSearchWords(int first, int mid, int last);
    void RebuildKnownLine();
    void RecordUnitEnd(int kind, int number, int value);
    std::int32_t &HitsOfSearchWord(int i);
    bool Unicode8() const;

    TConcordanceHolder *m_holder;
    TConcordanceList *m_list;
    TKwickerShowIndividualProgress fKwickerShowIndividualProgress;
    TSearchWordItems *fSearchWordItems;
    TContextWordItems *fContextWordItems;
    TExclusionWordItems *fExclusionWordItems;
    TTagContextWordItems *fTagContextWordItems;
    TSearchAndDoEngine *fSearchAndDoEngine;
    std::unique_ptr<TAdditionalSearchAndDoEngine> fContextEngine;
    std::unique_ptr<TAdditionalSearchAndDoEngine> fExclusionEngine;
    TSearchFoundList fContextWordDetails{true};
    TConcAssembly m_asm;

    bool Checking_avoid_hits_within_X_chars = false;
    bool DoingSWsOneAtATime = false;
    std::int32_t allowed_last_word_gap = -1;
    std::int32_t last_hit_word_num = -1000;
    std::int32_t fCurrent_filenum = 1;
    std::uint8_t context_spans[2] = {50, 50};
    std::uint8_t colloc_spans[2] = {50, 50};
    bool fRequiring_all_context_words = false;
    bool fRequiringExactPosition = false;
    bool fRandomising = false;
    bool fExclusionWordFound = false;
    bool fTagContextWordFound = false;
    bool fAContextWordFound = false;
    bool fEnoughContextWordsFound = false;
    bool fSkipPunctuation = false;
    std::int32_t fRandomRange = 1;
    std::int32_t fCharactersToSaveonDisk = 80;
    std::int32_t fCurrent_tag_context_sw_nearness = 0;
    std::int32_t fCurrent_tag_context_Ptrpos = 0;
    QString fCurrent_tagfile_tag_Context;

    // The line being built: its text (n + 3 units), its kinds and its positions.
    std::vector<char16_t> m_line;
    std::vector<std::uint16_t> ftemp_wchar_kinds;
    int m_lineLength = 0;
    std::array<TSortInfoRec, 102> fTempSortPositionsArray{};
    // The context window cut into the line: its start, the hit's offset in it, and the two
    // characters saved at its end.
    int m_windowStart = 0;
    int m_windowHitOffset = 0;
    int m_windowEnd = -1;
    char16_t m_windowSaved[2] = {0, 0};
    // The window as searched for context and exclusion words that hold a tag.
    std::u16string m_tagWindow;
    // Where the last byte position was found: a character index of the chunk and its byte.
    qsizetype m_byteCursorChar = 0;
    qint64 m_byteCursorByte = 0;
    int m_currentSW = 0;
};
