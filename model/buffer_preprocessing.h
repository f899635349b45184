#pragma once

// The steps that prepare one chunk of a source text before a tool scans it for words: the
// text-selection check, keeping chosen parts, header cutting, text segments, multi-word units
// marked by the cluster tag, the user's tag settings through the text tag handler, characters
// allowed inside words and numbers, and punctuation inside words; and the case operations of
// the word-list tool's scanner.
//
// The steps are plain functions over TPreProcessingContext: the buffer processor keeps its
// pre-processing fields in one (under the same names) and its methods call these functions.
// Every step works in place on the working text (8-bit in the settings' 8-bit code page, or
// UTF-16) and its kind array, and never reads or writes past ValidBufferCharacters.

#include "platform/settings_library/records.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>

class TTextTagHandler;
class TLantrovexholder;

// What is done with ignored tags.
enum TBlankOrMarkIgnores : std::uint8_t { ign_blank_them, ign_mark_them };

// The text-selection criteria: 15, numbered 1 to 15.
inline constexpr int kTextSelectCriteria = 15;
// The longest header-end setting; a longer one is cut.
inline constexpr int kEndOfHeaderMax = 80;

struct TPreProcessingContext
{
    // The working text: ValidBufferCharacters characters at StartOfText, 8-bit or UTF-16 as the
    // tag handler's CharSize says (CharSize below when there is no tag handler), and one kind
    // per character at fwchar_kinds (followed by two zero kinds).
    void *StartOfText = nullptr;
    std::int32_t ValidBufferCharacters = 0;
    std::uint16_t *fwchar_kinds = nullptr;
    int CharSize = 1;

    // Not owned. The holder gives the text settings (language, word-middle flags), the
    // change record (its selection outcome, byte 34) and the capitalising; the tag handler
    // does the tag steps.
    TTextTagHandler *fTagHandler = nullptr;
    TLantrovexholder *WH = nullptr;

    // Which steps run (set up per text).
    bool fCheckingBetween = false;
    bool fHandlingOnlyPartsOfTexts = false;
    bool fMarking_Text_Elements = false;
    bool Cutting_Header = false;
    bool Removing_unwanted_TagFile_Tags = false;
    bool Retaining_TagFileTags = false;
    bool Retaining_Section_Starts = false;
    bool Translating_Tags = false;
    bool Has_ignoreTags = false;
    bool Removing_Punctuation = false;
    TBlankOrMarkIgnores Blank_or_Mark_Ignores = ign_blank_them;

    // The longest tag, in characters, that the tag routines look across.
    std::int32_t ftag_clearing_max = 0;
    // Characters blanked by header cutting in the current chunk.
    std::int32_t fHeaderLengthInChars = 0;
    // Characters allowed inside words (MiddleCharsOf of the language's characters).
    QString wide_allowables;
    // Header-end markers separated by ";" (at most kEndOfHeaderMax characters are used).
    QString End_Of_Header;
    // The 15 criteria (index 0 is criterion 1), in UTF-16 and in 8-bit form.
    std::array<Ttext_select_W_WITHIN, kTextSelectCriteria> ftext_select_atall_W{};
    std::array<Ttext_select_A_WITHIN, kTextSelectCriteria> ftext_select_atall_A{};

    // What the tag steps found (the processor's BufferDetailsRec); set when the steps end well.
    bool HasMediaTags = false;
    bool HasSectionTags = false;

    // The processor's TagsHandledOK; empty answers true.
    std::function<bool()> TagsHandledOK;

    bool Unicode() const;
};

// The group of a criterion: 1 to 3 group 1, 4 to 6 group 2, 7 to 9 group 3, 10 to 12 group
// 4, 13 to 15 group 5, anything else 0.
int CriterionGroup(int criterion);
// Twelve 16-bit rows: bit j of row i - 1 is set when criteria i and j (1 to 12) share a group.
using TSameGroupCriteriaTable = std::array<std::uint16_t, 12>;
TSameGroupCriteriaTable BuildSameGroupCriteriaTable();
// Stores criterion i (1 to 15) in both forms (the 8-bit one through the 8-bit code page).
void SetTextSelectCriterion(TPreProcessingContext &ctx, int i,
                            const Ttext_select_W_WITHIN &criterion);

// The whole preparation of one chunk (c from 0); false stops the text. Throws
// std::runtime_error with the bug-report text when a step fails.
bool PreProcessing(TPreProcessingContext &ctx, std::int32_t c);
// The steps before the tag steps.
bool DoPreTagPreProcessing(TPreProcessingContext &ctx, std::int32_t c);
// Sets the selection outcome (change record byte 34: 1 met, 2 not met, 0 taken because a
// criterion from 13 to 15 occurs). Always true.
bool TextMeetsCriteria(TPreProcessingContext &ctx);
// Blanks the text up to the first header-end marker found (its last character stays); true
// when a header was cut.
bool CutHeader(TPreProcessingContext &ctx);
// Gives the characters between the cluster tag and its closing form kind 0x302, so that the
// enclosed words read as one word.
void MarkClusterTags(TPreProcessingContext &ctx, const QString &clusterTag);
// The number-middle and word-middle routines over the working text.
void HandleAllowables(TPreProcessingContext &ctx);
// One tag-handler call per ignored-tag pair, up to the first pair without opening character.
void BlankIgnoredTags(TPreProcessingContext &ctx);
void MarkIgnoredTags(TPreProcessingContext &ctx);

// The word-list tool's case operations.
// Words that begin with a lower-case letter get kind 8 (space) for all their lower-case
// letters; the text is unchanged.
void CutLowerCaseWords(TPreProcessingContext &ctx);
void CutUpperCaseWords(TPreProcessingContext &ctx);
// Capitalises the working text in place under the holder's language; its length stays.
void Capitalise(TPreProcessingContext &ctx);
