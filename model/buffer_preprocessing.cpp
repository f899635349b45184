/*
 * Prepares a chunk of text in place before its words are used, changing the characters, their
 * kinds, or both. The text and fwchar_kinds run in parallel, one kind for each character position,
 * so steps overwrite and do not insert or remove. PreProcessing first runs DoPreTagPreProcessing,
 * which applies the selection criteria, the header cut and the cluster tags, and then handles the
 * other tags, the middle characters and punctuation. Both stop early when the outcome kept in the
 * holder says that the text is not wanted. Text is 8-bit or UTF-16 as Unicode() tells, and the
 * void pointer must be read accordingly.
 */
#include "model/buffer_preprocessing.h"

#include "framework/lantro_minimal.h"
#include "framework/tag_handling_general.h"
#include "model/work_derived.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/text/char_types.h"
#include "platform/text/codepages.h"
#include "platform/text/word_chars.h"
#include "runtime/search/char_classes.h"
#include "runtime/search/fast_str_pos.h"
#include "runtime/text/markup.h"

#include <QByteArray>
#include <QStringList>

#include <algorithm>
#include <stdexcept>

namespace {

// These are values of selection_outcome in the holder. The steps below test only for
// kOutcomeNotMet, so any other value lets the text through.
constexpr std::uint8_t kOutcomeMet = 1;
constexpr std::uint8_t kOutcomeNotMet = 2;
constexpr std::uint16_t kClusterKind = 0x302; // defined, alphabetic, lower case

const QString kPreTagRoutine = QStringLiteral("DoPreTagPreProcessing");
const QString kPreRoutine = QStringLiteral("PreProcessing");

// Gives a reference into the holder, so a verdict written for one chunk is still there for the
// next. A context without a holder cannot be processed and throws.
std::uint8_t &selectionOutcome(TPreProcessingContext &ctx)
{
    if (!ctx.WH)
        throw std::logic_error("pre-processing without a holder");
    return ctx.WH->filechanges.selection_outcome;
}

// Valid only when Unicode() is true; byteText is its counterpart for 8-bit text.
const char16_t *wideText(const TPreProcessingContext &ctx)
{
    return static_cast<const char16_t *>(ctx.StartOfText);
}

const char *byteText(const TPreProcessingContext &ctx)
{
    return static_cast<const char *>(ctx.StartOfText);
}

// Text in the 8-bit working form; lossy: some character is not in the code page.
QByteArray toWorkingBytes(QStringView text, bool *lossy)
{
    return lx::text::EncodeCodePage(text, GetSystemAnsiCodePage(), lossy);
}

// Runs a step; any exception becomes one that carries the bug-report text.
template <typename Step> auto reportingBugs(Step step)
{
    // The step's own result is passed through. The message of the exception caught is dropped and
    // only the report text goes on to the caller.
    try {
        return step();
    } catch (...) {
        throw std::runtime_error(BugReportText().toStdString());
    }
}

// Criteria are numbered from 1 but stored from 0, so criterion 13 is at index 12. An empty first
// character means that the criterion is not set.
bool criterionSet(const TPreProcessingContext &ctx, int i, bool unicode)
{
    return unicode ? ctx.ftext_select_atall_W[i - 1].text[0] != 0
                   : ctx.ftext_select_atall_A[i - 1].text[0] != 0;
}

// Searches the whole chunk. A hit at position 0 counts, hence the test for >= 0.
bool criterionOccurs(const TPreProcessingContext &ctx, int i, bool unicode)
{
    const qsizetype n = ctx.ValidBufferCharacters;
    if (unicode)
        return FindNextTextMarkerW(ctx.ftext_select_atall_W[i - 1], 0, wideText(ctx),
                                   ctx.fwchar_kinds, n, false) >= 0;
    return FindNextTextMarkerA(ctx.ftext_select_atall_A[i - 1], 0, byteText(ctx), ctx.fwchar_kinds,
                               n, false) >= 0;
}

} // namespace

// The tag handler's character size wins over the context's own, which serves only when there is no
// handler. Two bytes mean UTF-16.
bool TPreProcessingContext::Unicode() const
{
    return (fTagHandler ? fTagHandler->CharSize : CharSize) == 2;
}

// Three criteria make a group: 1 to 3 give 1, 4 gives 2 and 12 gives 4. A number out of range
// gives 0, which is no group.
int CriterionGroup(int criterion)
{
    if (criterion >= 1 && criterion <= kTextSelectCriteria)
        return (criterion - 1) / 3 + 1;
    return 0;
}

// Entry i - 1 has bit j set when criteria i and j share a group. Criterion 5 shares with 4 and 6,
// so its entry is 0x70. Bit 0 stays unused because j counts from 1.
TSameGroupCriteriaTable BuildSameGroupCriteriaTable()
{
    TSameGroupCriteriaTable table{};
    for (int i = 1; i <= 12; ++i)
        for (int j = 1; j <= 12; ++j)
            if (CriterionGroup(i) == CriterionGroup(j))
                table[i - 1] |= std::uint16_t(1u << j);
    return table;
}

// Stores the criterion in both widths, so that the checks find it whichever kind of text comes
// next. An index out of range changes nothing.
void SetTextSelectCriterion(TPreProcessingContext &ctx, int i,
                            const Ttext_select_W_WITHIN &criterion)
{
    if (i < 1 || i > kTextSelectCriteria)
        return;
    ctx.ftext_select_atall_W[i - 1] = criterion;
    Ttext_select_W_WITHIN copy{};
    TextMarkerRecToAnsi(criterion, ctx.ftext_select_atall_A[i - 1], copy, GetSystemAnsiCodePage());
}

// Every path returns true; the verdict is in the holder's selection_outcome, which callers must
// look at as well.
bool TextMeetsCriteria(TPreProcessingContext &ctx)
{
    const bool unicode = ctx.Unicode();
    std::uint8_t &outcome = selectionOutcome(ctx);
    // One hit among these three settles the matter: criteria 1 to 12 are not looked at and the
    // outcome stays as it was.
    for (int i = 13; i <= 15; ++i)
        if (criterionSet(ctx, i, unicode) && criterionOccurs(ctx, i, unicode))
            return true;
    // There are 13 places so that the criterion numbers serve as indexes; place 0 is unused.
    bool used[13] = {};
    bool occurs[13] = {};
    bool anyUsed = false;
    for (int i = 1; i <= 12; ++i) {
        used[i] = criterionSet(ctx, i, unicode);
        occurs[i] = used[i] && criterionOccurs(ctx, i, unicode);
        anyUsed = anyUsed || used[i];
    }
    if (!anyUsed) {
        outcome = kOutcomeNotMet;
        return true;
    }
    // Groups are joined with "and", the criteria of one group with "or": a used criterion
    // fails when no used criterion of its group occurs. So used criteria none of which occurs
    // reject the text.
    static const TSameGroupCriteriaTable sameGroup = BuildSameGroupCriteriaTable();
    // Say 1, 2 and 4 are used, and 2 and 4 occur. Criterion 1 is absent but 2 stands in for it,
    // and 4 meets its own group, so the text is taken. If 4 were absent too, nothing in its group
    // could stand in and the text would be rejected.
    bool allGroupsMet = true;
    for (int i = 1; i <= 12 && allGroupsMet; ++i) {
        if (!used[i])
            continue;
        bool met = occurs[i];
        // occurs[j] is true only for a used criterion, so used[j] needs no test here.
        for (int j = 1; j <= 12 && !met; ++j)
            met = j != i && (sameGroup[i - 1] >> j & 1u) && occurs[j];
        allGroupsMet = met;
    }
    outcome = allGroupsMet ? kOutcomeMet : kOutcomeNotMet;
    return true;
}

// Blanks the start of the chunk up to an end-of-header marker, ignoring case. The markers are
// tried in the order listed and the first one found decides, even if a later one stands earlier in
// the text. Returns true only when something was found.
bool CutHeader(TPreProcessingContext &ctx)
{
    // Characters of the list beyond kEndOfHeaderMax are ignored.
    const QString markers = ctx.End_Of_Header.left(kEndOfHeaderMax);
    if (markers.isEmpty())
        return false;
    MyYieldProcess();
    const qsizetype n = ctx.ValidBufferCharacters;
    const bool unicode = ctx.Unicode();
    // The table of capitals is needed only for 8-bit text, so it stays zero for UTF-16.
    std::array<unsigned char, 256> upperOf{};
    if (!unicode)
        upperOf = lxsearch::UpperBytesOfCodePage(GetSystemAnsiCodePage());
    for (const QString &marker : markers.split(u';', Qt::SkipEmptyParts)) {
        qsizetype at = -1;
        qsizetype length = marker.size();
        if (unicode) {
            at = FastStrIPosW(wideText(ctx), n, 0, marker, lxsearch::UpperKeepingPositions(marker));
        } else {
            bool lossy = false;
            const QByteArray m = toWorkingBytes(marker, &lossy);
            if (lossy)
                continue; // a character the text cannot hold
            QByteArray upper = m;
            for (char &b : upper)
                b = static_cast<char>(upperOf[static_cast<unsigned char>(b)]);
            // Positions in 8-bit text count bytes, so the marker's length must do so too; in a
            // double-byte code page it can exceed the number of characters.
            length = m.size();
            at = FastStrIPos(byteText(ctx), n, 0, m, upper, upperOf);
        }
        if (at < 0)
            continue;
        // A marker of 7 characters found at 100 gives 106: positions 0 to 105 are blanked and the
        // marker's last character stays. The text and the kinds are overwritten over the same
        // length, so that they still agree.
        const qsizetype header = at + length - 1; // index of the marker's last character
        if (unicode)
            std::fill_n(static_cast<char16_t *>(ctx.StartOfText), header, u' ');
        else
            std::fill_n(static_cast<char *>(ctx.StartOfText), header, ' ');
        std::fill_n(ctx.fwchar_kinds, header, std::uint16_t(0));
        ctx.fHeaderLengthInChars = std::int32_t(header);
        return true;
    }
    return false;
}

// Gives spaces and other non-letters between an opening and a closing cluster tag the kind of a
// letter, so that code going by the kinds sees one unbroken word there. The characters themselves
// are not changed.
void MarkClusterTags(TPreProcessingContext &ctx, const QString &clusterTag)
{
    const QString closing = lx::markup::SameTagButSwitchedOff(clusterTag);
    // Without a closing form no pair can be found.
    if (clusterTag.isEmpty() || closing.isEmpty())
        return;
    const bool unicode = ctx.Unicode();
    const qsizetype valid = ctx.ValidBufferCharacters;
    const qsizetype maxSpan = std::max<qsizetype>(0, ctx.ftag_clearing_max);
    std::uint16_t *kinds = ctx.fwchar_kinds;

    // One loop for both widths: find(pattern, from, limit) looks in [from, limit).
    const auto markBetween = [&](qsizetype n, auto find, auto isLetter, qsizetype tagLength,
                                 qsizetype closingLength) {
        qsizetype p = 0;
        while (p < n) {
            const qsizetype open = find(false, p, n);
            if (open < 0)
                return;
            p = open + tagLength;
            // The closing tag counts only when it starts fewer than maxSpan characters after
            // the opening one: looking further would cost a pass over the rest of the chunk
            // for every unclosed tag.
            const qsizetype limit = std::min(n, p + maxSpan - 1 + closingLength);
            // With p at 10, maxSpan 100 and a closing tag of 4 characters, limit is 113. The tag
            // must fit before that, so it can start at 109 at the latest, 99 characters after p.
            const qsizetype close = maxSpan > 0 ? find(true, p, limit) : -1;
            // p already stands behind the opening tag, so the search goes on from there and an
            // unclosed tag cannot hold up the loop.
            if (close < 0)
                continue;
            for (qsizetype k = p; k < close; ++k)
                if (!isLetter(k))
                    kinds[k] = kClusterKind;
            p = close + closingLength;
        }
    };

    if (unicode) {
        const char16_t *text = wideText(ctx);
        // The text counts only up to its first null, even if the buffer is said to hold more.
        const qsizetype n = std::find(text, text + valid, u'\0') - text;
        markBetween(
            n,
            [&](bool closingTag, qsizetype from, qsizetype limit) {
                return FastStrPosW(text, limit, from, closingTag ? closing : clusterTag);
            },
            [&](qsizetype k) { return lx::text::IsUnicodeLetter(text[k]); }, clusterTag.size(),
            closing.size());
    } else {
        bool lossyOpen = false, lossyClose = false;
        const QByteArray openA = toWorkingBytes(clusterTag, &lossyOpen);
        const QByteArray closeA = toWorkingBytes(closing, &lossyClose);
        // A tag with a character outside the code page cannot occur in this text, so there is
        // nothing to mark.
        if (lossyOpen || lossyClose)
            return;
        const char *text = byteText(ctx);
        const qsizetype n = std::find(text, text + valid, '\0') - text;
        const auto &types = lx::text::CharTypesOfCodePage(GetSystemAnsiCodePage());
        markBetween(
            n,
            [&](bool closingTag, qsizetype from, qsizetype limit) {
                return FastStrPos(text, limit, from, closingTag ? closeA : openA);
            },
            [&](qsizetype k) {
                return (types[static_cast<unsigned char>(text[k])] & lx::text::C1_ALPHA) != 0;
            },
            openA.size(), closeA.size());
    }
}

// Adjusts the kinds of characters that may stand inside numbers and words, numbers first. The rule
// for numbers comes from the current text settings, while the rules for the start and end of a
// word come from the holder and are off without one.
void HandleAllowables(TPreProcessingContext &ctx)
{
    MyYieldProcess();
    TTextsett_rec32 current{};
    GetTextSettings(&current);
    const bool inNumbers = current.number_middle_chars != 0;
    const bool atEnd = ctx.WH && ctx.WH->TextSettings().lang.allow_at_end != 0;
    const bool atStart = ctx.WH && ctx.WH->TextSettings().lang.allow_at_start != 0;
    const qsizetype n = ctx.ValidBufferCharacters;
    if (n <= 0)
        return;
    if (ctx.Unicode()) {
        const QStringView text(wideText(ctx), n);
        lx::text::HandleMiddleCharsInNumbers(inNumbers, text, ctx.fwchar_kinds);
        lx::text::HandleMiddleChars(text, ctx.fwchar_kinds, ctx.wide_allowables, atEnd, atStart);
        return;
    }
    const int codePage = GetSystemAnsiCodePage();
    const QByteArrayView text(byteText(ctx), n);
    lx::text::HandleMiddleCharsInNumbers(inNumbers, text, ctx.fwchar_kinds, codePage);
    // The middle characters the code page has.
    QByteArray middle;
    // The 8-bit text is compared by single bytes, so a character that is not in the code page, or
    // takes two bytes there, is left out.
    for (const QChar c : ctx.wide_allowables) {
        bool lossy = false;
        const QByteArray b = lx::text::EncodeCodePage(QStringView(&c, 1), codePage, &lossy);
        if (!lossy && b.size() == 1)
            middle += b;
    }
    lx::text::HandleMiddleChars(text, ctx.fwchar_kinds, middle, atEnd, atStart);
}

namespace {

// Calls back for each pair of ignored tag characters. There are at most six, and the first opening
// character of 0 ends the list. Without a tag handler nothing is called.
template <typename Call> void forEachIgnoredTagPair(TPreProcessingContext &ctx, Call call)
{
    if (!ctx.fTagHandler)
        return;
    const TIgnore_tag pairs = ctx.fTagHandler->UnwantedTags();
    for (int i = 0; i < 6 && pairs.opening[i] != 0; ++i) {
        MyYieldProcess();
        call(pairs.opening[i], pairs.closing[i]);
    }
}

} // namespace

void BlankIgnoredTags(TPreProcessingContext &ctx)
{
    // The handler can be used here without a test because forEachIgnoredTagPair returns early when
    // there is none.
    forEachIgnoredTagPair(ctx, [&ctx](char16_t open, char16_t close) {
        ctx.fTagHandler->BlankUnwantedTags(open, close, ctx.StartOfText, ctx.fwchar_kinds,
                                           ctx.ValidBufferCharacters, ctx.Unicode(),
                                           ctx.ftag_clearing_max);
    });
}

void MarkIgnoredTags(TPreProcessingContext &ctx)
{
    forEachIgnoredTagPair(ctx, [&ctx](char16_t open, char16_t close) {
        ctx.fTagHandler->MarkUnwantedTags(open, close, ctx.StartOfText, ctx.fwchar_kinds,
                                          ctx.ValidBufferCharacters, ctx.Unicode(),
                                          ctx.ftag_clearing_max);
    });
}

// Runs the steps that come before general tag handling. The criteria and the header are dealt with
// only when c is 0, as they concern the start of a text. True with an outcome of kOutcomeNotMet
// means that no error occurred but the text is to be passed over.
bool DoPreTagPreProcessing(TPreProcessingContext &ctx, std::int32_t c)
{
    return reportingBugs([&] {
        const auto note = [](const char *caption) {
            NoteCurrentActivity(QString::fromLatin1(caption), kPreTagRoutine);
        };
        // Reset for every chunk, so that a length left from an earlier header cut is not taken for
        // this one.
        ctx.fHeaderLengthInChars = 0;
        note("pre-processing");
        MyYieldProcess();
        bool ok = true;
        if (c == 0 && ctx.fCheckingBetween) {
            note("ensuring text file meets your criteria");
            ok = TextMeetsCriteria(ctx);
        }
        // The outcome is read from the holder even when no check ran just now, so a text rejected
        // at c == 0 stays rejected for its later chunks.
        if (!ok || selectionOutcome(ctx) == kOutcomeNotMet)
            return ok;
        TTextTagHandler *th = ctx.fTagHandler;
        if (ctx.fHandlingOnlyPartsOfTexts && th) {
            note("checking within text");
            MyYieldProcess();
            th->HandleOnlyPartsOfText(ctx.StartOfText, ctx.fwchar_kinds, ctx.ValidBufferCharacters);
        }
        if (ctx.Cutting_Header && c == 0) {
            note("cutting header");
            if (CutHeader(ctx))
                IncTimesEndOfTextHeaderCut();
        }
        if (ctx.fMarking_Text_Elements && th) {
            note("text segments");
            MyYieldProcess();
            th->CheckBufferForTextMarkerTags(ctx.StartOfText, ctx.fwchar_kinds,
                                             ctx.ftag_clearing_max, ctx.ValidBufferCharacters);
        }
        // This follows the header cut, so cluster tags inside a blanked header are no longer
        // found.
        const QString cluster = GetVocablerClusterTag();
        if (!cluster.isEmpty()) {
            note("mwu clusters");
            MyYieldProcess();
            MarkClusterTags(ctx, cluster);
        }
        return ok;
    });
}

// Callers must look at the holder's outcome as well as the result, since a rejected text also
// returns true here, with the tag steps left undone.
bool PreProcessing(TPreProcessingContext &ctx, std::int32_t c)
{
    const bool ok = DoPreTagPreProcessing(ctx, c);
    if (!ok || selectionOutcome(ctx) == kOutcomeNotMet)
        return ok;
    return reportingBugs([&] {
        const auto note = [](const char *caption) {
            NoteCurrentActivity(QString::fromLatin1(caption), kPreRoutine);
        };
        TTextTagHandler *th = ctx.fTagHandler;
        void *text = ctx.StartOfText;
        std::uint16_t *kinds = ctx.fwchar_kinds;
        const qsizetype count = ctx.ValidBufferCharacters;
        // Uses th without a test, so both places that call it check th first. Their conditions
        // exclude each other, so it runs at most once for a chunk.
        const auto keepTags = [&] {
            th->CheckBufferForTagFileMarkup(ttho_keep, ctx.Retaining_Section_Starts, 1, text, kinds,
                                            ctx.ftag_clearing_max, 0, count);
        };
        if (th && ctx.Removing_unwanted_TagFile_Tags) {
            note("removing unwanted tagfile tags");
            MyYieldProcess();
            th->CheckBufferForTagFileMarkup(ttho_exclude, false, 1, text, kinds,
                                            ctx.ftag_clearing_max, 0, count);
        }
        // Tool 0 keeps its tags before the ignored tags are handled; other tools that retain
        // section starts do it after them.
        if (th && ((current_tool_var == 0 && ctx.Retaining_Section_Starts) ||
                   (ctx.Retaining_TagFileTags && !ctx.Retaining_Section_Starts))) {
            note("tags to retain file");
            MyYieldProcess();
            keepTags();
        }
        if (th && ctx.Translating_Tags) {
            note("translation tags");
            MyYieldProcess();
            th->CheckBufferForTranslationTags(text, kinds, count);
        }
        // Either way the same pairs are visited; the setting decides only which of the handler's
        // two methods gets them.
        if (ctx.Has_ignoreTags) {
            MyYieldProcess();
            if (ctx.Blank_or_Mark_Ignores == ign_blank_them) {
                note("blanking out <*>");
                BlankIgnoredTags(ctx);
            } else {
                note("marking unwanted tags");
                MarkIgnoredTags(ctx);
            }
        }
        if (th && current_tool_var != 0 && ctx.Retaining_Section_Starts) {
            note("tags to retain with sections file");
            MyYieldProcess();
            keepTags();
        }
        // Runs whether or not there is a tag handler, and after the tag steps, so it works on the
        // kinds as they left them.
        HandleAllowables(ctx);
        if (ctx.Removing_Punctuation) {
            note("filtering punctuation");
            MyYieldProcess();
            TTextTagHandler::BlankOutMidWordPunctuation(text, kinds, 0x10, 0x104, count,
                                                        ctx.Unicode());
        }
        // An unset callback counts as success. The media and section flags are copied from the
        // handler only on success, so after a failure the context keeps its old ones.
        const bool r = ctx.TagsHandledOK ? ctx.TagsHandledOK() : true;
        if (r && th) {
            ctx.HasMediaTags = th->HasMediaTags;
            ctx.HasSectionTags = th->HasSectionTags;
        }
        return r;
    });
}

// Turns words that begin with a small letter into space by changing their kinds only; the
// characters stay as they were. In "the Cat" the kinds of "the" become spaces, while "at" stays
// because the letter before it is no gap.
void CutLowerCaseWords(TPreProcessingContext &ctx)
{
    constexpr std::uint16_t lowerLetter = lx::text::C1_LOWER | lx::text::C1_ALPHA;
    constexpr std::uint16_t gap =
        lx::text::C1_BLANK | lx::text::C1_SPACE | lx::text::C1_CNTRL | lx::text::C1_PUNCT;
    std::uint16_t *kinds = ctx.fwchar_kinds;
    const std::int32_t n = ctx.ValidBufferCharacters;
    std::int32_t i = 0;
    while (i < n) {
        // Both bits must be set, so the mask is compared as a whole. A run counts only at the
        // start of the chunk or after a gap; a digit is no gap, so the "rd" of "3rd" stays.
        if ((kinds[i] & lowerLetter) == lowerLetter && (i == 0 || (kinds[i - 1] & gap) != 0)) {
            while (i < n && (kinds[i] & lowerLetter) == lowerLetter)
                kinds[i++] = lx::text::C1_SPACE;
            continue;
        }
        ++i;
    }
}

void CutUpperCaseWords(TPreProcessingContext &) {}

// Capitalises the chunk in place. The result must fill exactly n units, because the buffer has a
// fixed size and the kinds go by position.
void Capitalise(TPreProcessingContext &ctx)
{
    const qsizetype n = ctx.ValidBufferCharacters;
    if (!ctx.WH || n <= 0)
        return;
    if (ctx.Unicode()) {
        auto *text = static_cast<char16_t *>(ctx.StartOfText);
        QString s(reinterpret_cast<const QChar *>(text), n);
        ctx.WH->Capitalised(s, true);
        if (s.size() != n) {
            // A character whose capital takes more room (German sharp s) would move every
            // position after it: capitalise character by character instead.
            s = QString(reinterpret_cast<const QChar *>(text), n);
            ctx.WH->Capitalised(s, false);
        }
        std::copy_n(reinterpret_cast<const char16_t *>(s.utf16()), n, text);
        return;
    }
    const int codePage = GetSystemAnsiCodePage();
    auto *text = static_cast<char *>(ctx.StartOfText);
    QString s = lx::text::DecodeCodePage(QByteArrayView(text, n), codePage);
    // If the bytes do not decode to one character each, as in a double-byte code page, positions
    // in s would not match those in the buffer, so the text is left alone.
    if (s.size() != n)
        return;
    ctx.WH->Capitalised(s, false);
    bool lossy = false;
    // The whole text is tried first; it can be copied back in one go if every capital exists in
    // the code page and the length is unchanged.
    const QByteArray whole = lx::text::EncodeCodePage(s, codePage, &lossy);
    if (!lossy && whole.size() == n) {
        std::copy_n(whole.constData(), n, text);
        return;
    }
    // Each character goes back by itself: one the code page has no capital for stays.
    for (qsizetype i = 0; i < n; ++i) {
        bool lost = false;
        const QByteArray b = lx::text::EncodeCodePage(QStringView(s).mid(i, 1), codePage, &lost);
        // The byte is replaced only by a capital of exactly one byte. In code page 1252 the micro
        // sign has a Greek capital that the page lacks, so the original byte would stay.
        if (!lost && b.size() == 1)
            text[i] = b[0];
    }
}
