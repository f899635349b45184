#pragma once

// The text tag handler: applies the user's tag settings to a text buffer (8-bit or UTF-16) and
// its parallel array of character kinds, in place. It blanks excluded sections, marks the
// characters of kept tags (recording where section and media tags start), translates character
// entities, and marks or blanks unwanted tags. The handler is itself the list of tags to keep.
//
// Kind values it adds to the C1 flags: 0x800 filler (takes no part in words), 0x800 + i + 1 a
// character of kept tag i (i below 2,047, so the value stays within 0xFFF), 0x8800 + s the first
// character of a text marker of segment s, 0x8800 its further characters, 0x880F a sentence end.
// In the buffer, 25 and 24 stand for the opening and closing character of a marked unwanted tag.
//
// Every routine stays within the count it is given: a tag, entity or section that would run
// past it is not found.

#include "framework/my_tag_swap_lists.h"
#include "platform/settings_library/records.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TSectionStartsList;

// Kept tags get kinds 0x800 + i + 1; past 2,047 tags they would reach the filler and structure
// bits, so no more are loaded.
inline constexpr int kMaxKeepTags = 2047;

inline constexpr std::uint16_t kFillerKind = 0x800;
inline constexpr std::uint16_t kSentenceEndKind = 0x880F;
inline constexpr std::uint16_t kMarkerKind = 0x8800;
inline constexpr char16_t kUnwantedOpenCode = 25;
inline constexpr char16_t kUnwantedCloseCode = 24;

// One loaded keep or exclude tag, prepared for searching.
struct TextTagRec
{
    TStoredTagRec FromSwapFile;
    QByteArray compare_stringA;
    QString copy_of_tag;
    QString compare_stringW;         // the tag up to its first wildcard, or the whole tag
    QByteArray compare_string_restA; // exclude tags: the closing part
    QString compare_string_restW;
    bool delete_all_middle = false;
    QString wildcard_widestring_section;
    char16_t switch_off_wchar = 0; // the character that ends a kept tag
    std::int32_t tag_comparison_length = 0;
    bool has_tag_wildcards = false;
    bool is_section_tag = false;
};

// The display record of a kept tag: its length, colours and text. In 8-bit form the text is in
// textA (the 8-bit code page).
struct TTagDisplayItem
{
    std::int32_t len = 0;
    std::int32_t background_colour = 0;
    std::int32_t foreground_colour = 0;
    QString text;
    QByteArray textA;
};

// Called for each kept tag found: gives the length to use; below 1 leaves the occurrence.
using TOnTagFoundHandler =
    std::function<int(std::uint16_t *wchars, void *start, qsizetype where, int length_of_tag,
                      bool using_unicode, const TextTagRec &tag_pointer)>;

// One text marker of the text settings, prepared for searching.
struct TextMarkerTagrec
{
    QString tag;           // the marker text, wildcards converted
    QString tag_wildcards; // from its first to its last wildcard
    QString tag_end;       // what follows the last wildcard
    std::int32_t tag_wildcard_pos = 0;
    std::int32_t tag_comparison_length = 0; // the literal part before the first wildcard
    bool auto_process = false;
};
// The markers of the text segments 14 to 21 (15 is the sentence).
using TTextMarkerTagArray = std::array<TextMarkerTagrec, 8>;
inline constexpr int kFirstMarkerSegment = 14;

struct TPartsOfTextFileCountsRec
{
    std::int32_t keep_count = 0;
    std::int32_t cut_count = 0;
};

class TTextTagHandler : public TTagsToKeepList
{
public:
    TTextTagHandler(std::uint32_t lcid, std::uint16_t codepage);
    ~TTextTagHandler() override;

    // Loads the keep tags from "tags_to_keep.dat" (at most kMaxKeepTags) and prepares them.
    bool LoadFromSwapFile();
    bool LoadExcludeTagListFromSwapFile();
    // Reads the entity list from "entity_tags.dat" and takes its records.
    bool LoadTranslationTagsFromSwapFile(TTagsToTranslateList *entities);
    // Prepares the tags of the keep list (the handler) and of the exclude list as they stand.
    void PrepareKeepTags();
    void PrepareExcludeTags();
    // Takes the entities of a list as they stand.
    void TakeTranslationTags(const TTagsToTranslateList &entities);
    // Empties the keep tags (list and prepared), the exclude tags, or the entities.
    void ClearKeepTags();
    void ClearExcludeTags();
    void ClearTranslationTags();
    // Takes the unwanted-tag pairs again from the text settings.
    void LoadUnwantedTags();

    // Loads the text markers, the select-within contexts and the unwanted-tag pairs.
    void LoadCurrentTextMarkers();
    // Zeroes the eight marker counters; the part counts; the text selection.
    void ClearArrayOfTagsPresent();
    void ClearBeforeMulti_fileProcessing();
    void ClearTextSelectingWithin();
    const TTextMarkerTagArray &TextMarkers() const { return ArrayOfTextMarkers; }
    const std::array<Ttext_select_W_WITHIN, kSelectWithinContexts> &ContextsW() const
    {
        return ftext_select_within_contextsW;
    }

    // Marks the text markers of segments 14 to 21 (kinds 0x8800 + s, then 0x8800) and counts
    // them in ArrayOfTextMarkersFoundPtr; segment 15 marked "auto" marks sentence ends.
    void CheckBufferForTextMarkerTags(void *buffer, std::uint16_t *kinds, int maxTagLength,
                                      qsizetype count);
    // Marks sentence ends with kind 0x880F; gives their number.
    int AutoMarkSentenceEnds(void *buffer, std::uint16_t *kinds, bool unicode, int maxTagLength,
                             qsizetype count);
    // Keeps only the chosen parts of the text (while HandlingOnlyPartsOfText), blanking the
    // rest; true when anything was blanked.
    bool HandleOnlyPartsOfText(void *buffer, std::uint16_t *kinds, qsizetype count);

    // Kind routines (see the definitions).
    static void BlankOutMidWordPunctuation(void *buffer, const std::uint16_t *kinds,
                                           std::uint16_t punctuationMask,
                                           std::uint16_t neighbourMask, qsizetype count,
                                           bool unicode);
    static void BlankOutUnwantedsTest(void *buffer, const std::uint16_t *kinds, std::uint16_t mask,
                                      qsizetype count, bool unicode);
    static qsizetype ShrinkOutUnwanteds(void *buffer, const std::uint16_t *kinds,
                                        std::uint16_t value, qsizetype count, bool unicode);
    static int RemoveNumbers(std::uint16_t *kinds, qsizetype count);

    // Handles the exclude or keep tags of one buffer (8-bit or UTF-16 by CharSize).
    void CheckBufferForTagFileMarkup(TTagHandleOperation op, bool retainSectionStarts, int flag,
                                     void *buffer, std::uint16_t *kinds, int maxTagLength,
                                     qsizetype startOffset, qsizetype count);
    // Replaces entities in place; gives the number of replacements.
    int CheckBufferForTranslationTags(void *buffer, std::uint16_t *kinds, qsizetype count);
    void MarkUnwantedTags(char16_t opening, char16_t closing, void *buffer, std::uint16_t *kinds,
                          qsizetype count, bool unicode, int maxTagLength);
    void BlankUnwantedTags(char16_t opening, char16_t closing, void *buffer, std::uint16_t *kinds,
                           qsizetype count, bool unicode, int maxTagLength);

    // A stretch of the buffer as text, without characters below 32 except 24 and 25, which
    // become ">" and "<". 8-bit: each byte becomes the character of that code.
    static QString Above32PointerToWide(const void *text, qsizetype count, bool unicode);
    QList<TStoredTagRec> TagfileTagsAsStoredArray() const;
    // The display record of a stored tag (see TagToDisplay); fallback when the tag has fewer
    // than two blank-separated parts.
    void StoredTagAsSearchItem(const TTagDisplayStrings &rec, const QString &fallback, bool unicode,
                               TTagDisplayItem &item, bool descriptionsWanted) const;
    // The display record of kept tag index, in the form of CharSize; zeroed when out of range.
    void TagToDisplay(int index, bool descriptionsWanted, TTagDisplayItem &item) const;

    const TTagsToDeleteList &ExcludeTagList() const { return *FExcludeTagList; }
    const TPartsOfTextFileCountsRec &Parts_of_text_counts() const { return fparts_of_text_counts; }
    const TOnTagFoundHandler &PreProcessTagFoundHandler() const { return fTagFoundHandler; }
    void SetPreProcessTagFoundHandler(TOnTagFoundHandler h) { fTagFoundHandler = std::move(h); }
    const TIgnore_tag &UnwantedTags() const { return fUnwantedTags; }

    const QList<TextTagRec> &TagfileTags() const { return ArrayOfTagfileTags; }
    const QList<TextTagRec> &TagfileExcludeTags() const { return ArrayOfTagFileExcludeTags; }
    const QList<TTranslateTagRec> &TranslationTags() const { return ArrayOfTranslationTagfileTags; }
    const QString &StarterChars(TTagHandleOperation op) const { return ftag_starter_chars[op]; }
    const QString &EnderChars(TTagHandleOperation op) const { return ftag_ender_chars[op]; }
    const QList<int> &FirstTags(TTagHandleOperation op) const { return FirstArrayOfTags[op]; }

    TSectionStartsList *BufsSectionStarts = nullptr; // set and owned by the user
    int CharSize = 1;                                // 2 for UTF-16 text
    std::int64_t FileBytePos = 0;
    bool ANSI_Language_Known = false;
    bool HandlingOnlyPartsOfText = false;
    bool HasMediaTags = false;
    bool HasSectionTags = false;
    std::int32_t *ArrayOfTextMarkersFoundPtr = nullptr; // eight counters, owned by the user

protected:
    // The tag's prepared form; false when the tag is empty (not searched).
    bool PrepareTag(TTagHandleOperation op, const TStoredTagRec &rec, int index, TextTagRec &t);

    TPartsOfTextFileCountsRec fparts_of_text_counts;
    TOnTagFoundHandler fTagFoundHandler;
    TIgnore_tag fUnwantedTags{};
    std::unique_ptr<TTagsToDeleteList> FExcludeTagList;
    std::array<QString, 2> ftag_ender_chars;
    std::array<QString, 2> ftag_starter_chars;
    std::array<QList<int>, 2> FirstArrayOfTags;
    QList<TextTagRec> ArrayOfTagFileExcludeTags;
    QList<TextTagRec> ArrayOfTagfileTags;
    QList<TTranslateTagRec> ArrayOfTranslationTagfileTags;
    TTextMarkerTagArray ArrayOfTextMarkers;
    std::array<Ttext_select_W_WITHIN, kSelectWithinContexts> ftext_select_within_contextsW{};
    std::array<Ttext_select_A_WITHIN, kSelectWithinContexts> ftext_select_within_contextsA{};
    // The longest tag the sentence-end search of text selection skips.
    int fSelectionTagLength = 1000;
    // The entities' long forms in the 8-bit code page, and their characters' bytes there (-1:
    // the code page has no such character, the entity stays).
    QList<QByteArray> m_translationLongA;
    QList<int> m_translationShortA;

private:
    // Where one character stands in the buffer being handled: built in one pass the first time
    // a pattern starting with it is searched, so that many patterns cost one pass, not one
    // each. added holds positions written with the character since (merged before use).
    struct CharPositions
    {
        char16_t c = 0;
        std::vector<qsizetype> pos;
        std::vector<qsizetype> added;
    };
    template <typename Ch> CharPositions &positionsFor(Ch c, const Ch *buf, qsizetype count);
    void notePositionWritten(char16_t c, qsizetype at);
    std::vector<CharPositions> m_positions;
    int m_positionsUsed = 0;

    // Adds the section or media tag at buf[at, at + length) to BufsSectionStarts, with its
    // byte position in the file (startOffset: the buffer's first character in the chunk).
    template <typename Ch>
    void addSectionStart(const Ch *buf, qsizetype at, qsizetype length, qsizetype startOffset);
    template <typename Ch>
    void markupImpl(TTagHandleOperation op, bool retainSectionStarts, Ch *buf, std::uint16_t *kinds,
                    int maxTagLength, qsizetype startOffset, qsizetype count);
    // A keep tag waiting to be searched with the others of its first character.
    template <typename Ch> struct KeepSearch
    {
        int tagIndex;
        const Ch *pat;
        qsizetype len;
        Ch ender;
        bool sectionOrMedia;
    };
    template <typename Ch>
    void flushKeepBatch(std::vector<KeepSearch<Ch>> &batch, Ch *buf, std::uint16_t *kinds,
                        int maxTagLength, qsizetype startOffset, qsizetype count,
                        bool retainSectionStarts);
    template <typename Ch> int translateImpl(Ch *buf, std::uint16_t *kinds, qsizetype count);
};

// The concordance's variant: kept tags are searched in text whose tags were marked with 25 and
// 24.
class TKwickerTextTagHandler : public TTextTagHandler
{
public:
    using TTextTagHandler::TTextTagHandler;
    void ConvertToTag_on_in_sw_symbols();
};

// The tag lists a handler and its entity list take from the settings library: its text
// markers, and the tags to exclude, keep and translate that the settings say changed (loaded
// from their exchange files when wanted, emptied when not).
void ReloadTagListsFromSettings(TTextTagHandler *handler, TTagsToTranslateList *entities);
// Brings a handler and its entity list up to date with the settings library: logging (through
// SetUpLoggingFromSettings), the text markers and unwanted tags, and the tag lists the settings
// say changed.
void RefreshTagHandlerFromSettings(TTextTagHandler *handler, TTagsToTranslateList *entities);

// The position a select-within context finds from pos in text[0, n) with its kinds, or -1:
// kind 0 its first text (then its wildcard codes tested on the kinds when flagged), kind 1 the
// next automatic sentence end, kind 2 (as an end only) count characters on, not past n.
qsizetype FindNextTextMarkerW(const Ttext_select_W_WITHIN &context, qsizetype pos,
                              const char16_t *text, const std::uint16_t *kinds, qsizetype n,
                              bool asEnd, int maxTagLength = 1000);
qsizetype FindNextTextMarkerA(const Ttext_select_A_WITHIN &context, qsizetype pos, const char *text,
                              const std::uint16_t *kinds, qsizetype n, bool asEnd,
                              int maxTagLength = 1000);
// A copy of a context and its 8-bit form (all zero when its first text is empty; else the
// three texts through the code page, cut to 80, 80 and 10 characters, and its numbers).
void TextMarkerRecToAnsi(const Ttext_select_W_WITHIN &context, Ttext_select_A_WITHIN &ansi,
                         Ttext_select_W_WITHIN &copy, int codePage);
