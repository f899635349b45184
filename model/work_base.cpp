/*
 * Saves and loads word lists, sorts them, works out user-column formulas, and runs lemma, match
 * and stop lists and pattern searches over the entries. CheckLemmas, CheckMatches and CheckStops
 * first sort the list by main word, because whole-word look-ups rely on that order. The sort can
 * hand back a flat copy of the words, which the lemma and stop passes read instead of visiting the
 * entries. These passes note entries by their place, so places must hold still until the closing
 * Pack or Zap. Long loops yield to other work and watch global_panic_state for a stop request.
 */
#include "model/work_base.h"

#include "framework/lantro_minimal.h"
#include "model/model_hooks.h"
#include "platform/dialogs/dialogs.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/styles/styles.h"
#include "platform/system/globals.h"
#include "platform/system/logging.h"
#include "platform/zip/zip_archive.h"
#include "runtime/lists/lxbaseholderunit.h"
#include "runtime/search/search_pattern.h"
#include "runtime/search/search_syntax.h"
#include "runtime/streams.h"

#include <QColor>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <iterator>
#include <limits>
#include <new>
#include <string_view>
#include <vector>

TLXBaseLemmaMatchCapableList::TLXBaseLemmaMatchCapableList(TLXBaseHolder *holder,
                                                           TLXEntryClass entryClass,
                                                           TGrid_alternatives gridAlternative,
                                                           TLantrovexList listKind,
                                                           std::int32_t toolSignature)
    : TLXSister(holder, std::move(entryClass), gridAlternative, listKind, toolSignature)
{
}

TLXBaseLemmaMatchCapableList::~TLXBaseLemmaMatchCapableList() = default;

// Answers true whatever happens, so the result says nothing about a stop request; the loops below
// look at global_panic_state for that.
bool TLXBaseLemmaMatchCapableList::ReportProgressPercent(int percent)
{
    lx::modelThisPercent(percent);
    return true;
}

void TLXBaseLemmaMatchCapableList::ReportProgressShortMessage(const QString &message)
{
    TLXSister::ReportProgressShortMessage(message);
    lx::modelShortMessage(message);
}

// The three steps depend on their order: StartSort fills in the sort block, SortThem moves the
// entries, and FinishSort publishes the block and the column's state. The places from and to are
// both included.
void TLXBaseLemmaMatchCapableList::DoASort(int column, int from, int to)
{
    StartSort(column, from, to);
    SortThem(from, to);
    FinishSort(column);
}

// A negative column means a sort that belongs to no grid column: the current sort column is then
// left as it was, and FinishSort skips the column state.
void TLXBaseLemmaMatchCapableList::StartSort(int column, int from, int to)
{
    ReportProgressPercent(0);
    if (column >= 0)
        current_sort_column = column;
    TListSortBlock &block = SortBlock();
    // Worked out before the entries move. With 10 entries an ascending word sort of 0 to 9 sets
    // the flag, while 0 to 8 clears it, since the last entry may then be out of order.
    block.whole_list_ascending =
        (block.main_sort_by_word && from <= 0 && to >= Count() - 1 && GetSortAscending(0)) ? 1 : 0;
}

void TLXBaseLemmaMatchCapableList::FinishSort(int column)
{
    SetLastSortBlock(SortBlock());
    if (column >= 0) {
        TtriBool state = tbUnknown;
        // The number of levels is the highest level index, so level 0 is included. The search runs
        // downwards: a column used at levels 0 and 2 takes its direction from level 2, and one
        // used at no level is shown as unknown.
        for (int level = GetSortLevelsAvailable(); level >= 0; --level) {
            if (SortBlock().levels[level].column == column) {
                state = BooleanToTriBool(GetSortAscending(level));
                break;
            }
        }
        SetColumnSortStateAscending(column, state);
    }
    DoAnyFreqSorting();
}

// After the base part come the sort block, a Unicode byte and a zero byte. Then each saved entry
// follows as its own data, a flag byte with optional private data, and a flag byte with optional
// joined forms. ReadFromStream takes the same order, so a change here needs its match there.
// Running out of memory counts as a failed save.
bool TLXBaseLemmaMatchCapableList::SaveToStream(QIODevice &s)
{
    bool ok = TLXSister::SaveToStream(s);
    try {
        TListSortBlock &block = SortBlock();
        // Has to be set before the block is turned into bytes, because the reader sorts a list
        // afresh when it finds this mark at 0.
        block.saved_by_this_format = 1;
        SetVersionNumber(std::max(GetVersionNumber(), lxversion::CommonListPart));
        const auto bytes = SortBlockToBytes(block);
        const std::uint8_t unicode = GetTextFormat() == lxformat::Unicode ? 1 : 0;
        ok = ok && lx::writeBytes(s, bytes.data(), qint64(bytes.size())) &&
             lx::writeLE(s, unicode) && lx::writeLE<std::uint8_t>(s, 0);

        ThrottledYield yield;
        std::int32_t stored = 0;
        const int n = Count();
        for (int i = 0; i < n && ok; ++i) {
            yield();
            // This is the place in the list, not the number of records written, so it runs ahead
            // of stored as soon as an entry is skipped.
            index_being_saved = i;
            if (GetNotForSaving(i))
                continue;
            if (i % 1024 == 0)
                ReportProgressPercent(int(qint64(i) * 100 / n));
            const TLXBaseListObject *e = Get(i);
            ok = e->SaveToStream(s);
            ++stored;
            // The flag tells the reader whether private data follows, so it is written for entries
            // without such data too.
            const bool hasPrivate = e->PrivateObjExists();
            ok = ok && lx::writeLE<std::uint8_t>(s, hasPrivate ? 1 : 0);
            if (ok && hasPrivate)
                ok = e->SavePrivateToStream(*this, s, StoredListInfo().Info());
            const auto &joins = e->Joins();
            const bool hasJoined = !joins.empty();
            ok = ok && lx::writeLE<std::uint8_t>(s, hasJoined ? 1 : 0);
            if (ok && hasJoined) {
                ok = lx::writeLE<std::int32_t>(s, std::int32_t(joins.size()));
                // A joined form is written with its own record alone, without flags, private data
                // or further joins, and the reader expects exactly that.
                for (size_t j = 0; j < joins.size() && ok; ++j)
                    ok = joins[j]->SaveToStream(s);
            }
        }
        index_being_saved = -1;
        // The reader loops over Entries(), so entries left out of the file must not count. With 10
        // entries of which 3 are not for saving, stored ends at 7 and that number replaces the 10.
        if (ok && StoredListInfo().Entries() != stored) {
            StoredListInfo().SetEntries(stored);
            ok = StoredListInfo().ResaveEntries(s);
        }
        ReportProgressPercent(0);
        // Done after a complete save only, so that a list whose save failed still counts as
        // changed.
        if (ok)
            ClearModifications();
    } catch (const std::bad_alloc &) {
        ok = false;
    }
    return ok;
}

// Takes back what SaveToStream wrote. On a failure or a stop the entries read so far remain in the
// list, so a caller has to go by the result and not by the number of entries.
bool TLXBaseLemmaMatchCapableList::ReadFromStream(QIODevice &s)
{
    bool ok = TLXSister::ReadFromStream(s);
    if (!ok) {
        ClearModifications();
        return false;
    }
    try {
        std::array<std::uint8_t, 104> bytes{};
        std::uint8_t unicode = 0;
        std::uint8_t reserved = 0;
        ok = lx::readBytes(s, bytes.data(), qint64(bytes.size()));
        if (ok) {
            SortBlock() = SortBlockFromBytes(bytes.data());
            // FinishSort uses this number as an index into the levels, so a value from the file is
            // forced into range first: 7 becomes 2 and -1 becomes 0.
            SortBlock().levels_available = std::clamp(SortBlock().levels_available, 0, 2);
            // A list of version 0 does not keep the sort settings just read; the defaults replace
            // them. The bytes still had to be read to bring the stream to the entries.
            if (GetVersionNumber() == 0)
                SetSortSettingsToDefault(false);
            ok = lx::readLE(s, unicode) && lx::readLE(s, reserved);
        }
        if (ok)
            SetUnicode(unicode != 0);

        // Checked before the loop so that a damaged count is refused at once. The product is taken
        // in 64 bits: a count of 1,500,000,000 doubled would overflow 32 bits.
        const std::int32_t n = StoredListInfo().Entries();
        // Every entry record holds at least its two flag bytes.
        ok = ok && n >= 0 && qint64(n) * 2 <= lx::bytesRemaining(s);

        const lx::ModelHooks &hooks = lx::modelHooks();
        const bool hidden = lx::modelProgressHidden();
        // Hooks may be unset, so each is tested before it is called. The progress display is asked
        // for only when the count reaches the threshold of this list kind.
        if (ok && !hidden && hooks.progressInTool && hooks.progressInTool() &&
            OnGetCentreOfMainForm() && hooks.showProgressAtShell &&
            n >= progress_show_in_Shell_thresholds(ListType()))
            hooks.showProgressAtShell(OnGetCentreOfMainForm()());

        ThrottledYield yield;
        for (std::int32_t i = 0; ok && i < n; ++i) {
            // Loading gives up at level 2 only. At level 1 it reads to the end, but the sort after
            // the loop is then left out.
            if (global_panic_state >= 2) {
                ok = false;
                break;
            }
            if (i % 1024 == 0 && n > 1023 && !hidden)
                ReportProgressPercent(int(qint64(i) * 100 / n));
            // A yield reads the clock: once every 256 entries is often enough.
            if (i % 256 == 0)
                yield();
            index_being_read = i;
            std::unique_ptr<TLXBaseListObject> e = NewEntry();
            ok = e->ReadFromStream(s);
            std::uint8_t flag = 0;
            // A flag other than 0 or 1 means the stream is out of step with the records, and the
            // load fails here instead of misreading what follows.
            if (ok)
                ok = lx::readLE(s, flag) && flag <= 1;
            if (ok && flag == 1) {
                e->EnsurePrivateObjExists();
                ok = e->ReadPrivateFromStream(*this, s, StoredListInfo().Info());
            }
            if (ok)
                ok = lx::readLE(s, flag) && flag <= 1;
            if (ok && flag == 1) {
                // Repeated because the two flags are independent: an entry may have joined forms
                // although no private data was announced.
                e->EnsurePrivateObjExists();
                std::int32_t joined = 0;
                // A form is taken to need at least one byte, so a count above the bytes that
                // remain is refused before the loop starts.
                ok = lx::readLE(s, joined) && joined >= 0 && joined <= lx::bytesRemaining(s);
                for (std::int32_t j = 0; ok && j < joined; ++j) {
                    std::unique_ptr<TLXBaseListObject> form = NewEntry();
                    ok = form->ReadFromStream(s);
                    e->AddPrivateJoinInstance(std::move(form));
                }
            }
            Add(std::move(e));
        }
        index_being_read = -1;
        // Lists without the mark set by SaveToStream are put in word order here, since the passes
        // below rely on it. Two list kinds, and lists whose rows are ranks, keep the order of the
        // file, because sorting would change what a row stands for.
        if (global_panic_state == 0 && SortBlock().saved_by_this_format == 0 &&
            ListType() != lxlist::KeyWordDatabase && ListType() != lxlist::TextStatistics &&
            !rows_are_ranks)
            DoAlphabeticalAscendingSort();
    } catch (const std::bad_alloc &) {
        ok = false;
    }
    // Filling a list from a stream, and sorting it on the way, does not count as a change that
    // needs saving.
    ClearModifications();
    return ok;
}

TLXEldestSister::TLXEldestSister(TLXBaseHolder *holder, TLXEntryClass entryClass,
                                 std::int32_t toolSignature, TLantrovexList listKind,
                                 TGrid_alternatives gridAlternative)
    : TLXBaseLemmaMatchCapableList(holder, std::move(entryClass), gridAlternative, listKind,
                                   toolSignature)
{
}

// Whether there is an elder list is settled here once. GetTextFormat then reads through the
// pointer on the strength of that flag, so the elder list must live as long as this one.
TLXYoungerSister::TLXYoungerSister(TLXBaseHolder *holder, TLXEldestSister *elderSister,
                                   TLXEntryClass entryClass, std::int32_t toolSignature,
                                   TLantrovexList listKind, TGrid_alternatives gridAlternative)
    : TLXBaseLemmaMatchCapableList(holder, std::move(entryClass), gridAlternative, listKind,
                                   toolSignature),
      fElderSister(elderSister), fHasElderSister(elderSister != nullptr)
{
}

// The format is the elder list's, not one of this list's own. Without an elder the fault is
// reported and the answer is NotKnown, which SaveToStream would write as not Unicode.
TLXFileFormat TLXYoungerSister::GetTextFormat() const
{
    if (!fHasElderSister) {
        ReportAssertionFailure(QString(), "work_base", 1511);
        return lxformat::NotKnown;
    }
    return fElderSister->GetTextFormat();
}

// An overall row makes sense above several entries only, so a list with one entry or none leaves
// the answer to the base.
int TLXYoungerSister_W_Overall::OverallCount(TGrid_alternatives alt) const
{
    return Count() > 1 ? 1 : TLXYoungerSister::OverallCount(alt);
}

// Takes the overall row out of a row count: 12 rows with an overall row give 11 entries, and 0
// gives 0 instead of -1.
int TLXYoungerSister_W_Overall::Converted_Freq_Overall(int frequency, TGrid_alternatives alt) const
{
    return std::max(0, frequency - OverallCount(alt));
}

// An archive that cannot be opened and an empty one both give 0, so the result cannot tell them
// apart. Counts beyond the range of int are cut to its maximum.
int ZipMemberCount(const QString &fileName)
{
    lx::zip::ZipArchive archive;
    const bool opened = archive.open(fileName);
    MyYieldProcess();
    if (!opened)
        return 0;
    const qint64 n = archive.entryCount();
    return n > 0 ? int(std::min<qint64>(n, std::numeric_limits<int>::max())) : 0;
}

// The log is written before the message box is shown, so the text is on record while the box
// waits. The function returns normally, so a caller must go on with a fallback value of its own,
// as GetTextFormat does.
void ReportAssertionFailure(const QString &message, const char *unit, int line)
{
    const QString text = QStringLiteral("Assertion failure%1 (%2, line %3)")
                             .arg(message.isEmpty() ? QString() : QStringLiteral(": ") + message,
                                  QString::fromLatin1(unit), QString::number(line));
    AddToLogFile(text);
    lx::ErrorMessage(nullptr, text);
}

// ---------------------------------------------------------------------------------------------
// User columns and cell display.

namespace {

// Recursive descent over a user column's formula. Any fault leaves ok false.
class FormulaParser
{
public:
    // The text is held as a view, so the string behind it must outlive the parser. The column
    // function reports a value it cannot give by setting its ok argument to false.
    FormulaParser(QStringView text, std::function<double(int column, bool &ok)> column)
        : m_text(text), m_column(std::move(column))
    {
    }

    // Success needs three things: no fault on the way, the whole text used up, and a finite
    // result. "2 3" fails because the 3 is left over. The position is not reset, so a parser
    // serves for one call.
    double parse(bool &ok)
    {
        m_ok = true;
        const double v = expression();
        skipSpaces();
        ok = m_ok && m_pos == m_text.size() && std::isfinite(v);
        return v;
    }

private:
    void skipSpaces()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
    }
    // Consumes the character only when it is the next one after blanks. Otherwise the position
    // stays in front of it, so a caller can try several characters in turn.
    bool take(char16_t c)
    {
        skipSpaces();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    // Works from left to right, so 10-4-3 gives 3. The first character that is neither + nor - is
    // left for the caller, which expects a closing bracket or the end.
    double expression()
    {
        double v = term();
        while (m_ok) {
            if (take(u'+'))
                v += term();
            else if (take(u'-'))
                v -= term();
            else
                break;
        }
        return v;
    }
    // Sits below expression, which makes * and / bind tighter: 2+3*4 gives 14. It also runs from
    // left to right, so 12/4/3 gives 1.
    double term()
    {
        double v = factor();
        while (m_ok) {
            if (take(u'*')) {
                v *= factor();
            } else if (take(u'/')) {
                const double d = factor();
                // Dividing by zero makes the whole formula fail, so the cell shows no value
                // instead of an infinite one.
                if (d == 0)
                    m_ok = false;
                else
                    v /= d;
            } else {
                break;
            }
        }
        return v;
    }
    double factor()
    {
        // Brackets and signs call factor again, so a text of thousands of opening brackets would
        // use up the stack. At the 65th level the formula fails instead.
        if (++m_depth > 64) {
            m_ok = false;
            return 0;
        }
        double v = 0;
        skipSpaces();
        // The sign applies to the next factor alone: -2*3 is (-2)*3, and --2 gives 2.
        if (take(u'-')) {
            v = -factor();
        } else if (take(u'+')) {
            v = factor();
        } else if (take(u'(')) {
            v = expression();
            if (!take(u')'))
                m_ok = false;
        } else if (m_pos < m_text.size() && (m_text[m_pos] == u'C' || m_text[m_pos] == u'c')) {
            // A column reference such as C12. At most six digits are taken, which keeps the number
            // within int; a seventh stays unread and makes parse fail.
            ++m_pos;
            const qsizetype start = m_pos;
            while (m_pos < m_text.size() && m_text[m_pos].isDigit() && m_pos - start < 6)
                ++m_pos;
            bool ok = m_pos > start;
            const int column = ok ? m_text.mid(start, m_pos - start).toInt(&ok) : 0;
            if (ok)
                v = m_column(column, ok);
            m_ok = m_ok && ok;
        } else {
            const qsizetype start = m_pos;
            while (m_pos < m_text.size() && (m_text[m_pos].isDigit() || m_text[m_pos] == u'.'))
                ++m_pos;
            bool ok = m_pos > start;
            if (ok)
                v = m_text.mid(start, m_pos - start).toDouble(&ok);
            m_ok = m_ok && ok;
        }
        --m_depth;
        return v;
    }

    QStringView m_text;
    std::function<double(int, bool &)> m_column;
    qsizetype m_pos = 0;
    int m_depth = 0;
    bool m_ok = true;
};

// Nesting of user columns that refer to user columns; deeper means a column refers back to
// itself.
constexpr int kMaxParseDepth = 8;

// Blanks around the affix do not matter, so " <w> " is a tag. Two characters are the minimum,
// since a lone "<" could otherwise not be told from a pair.
bool isTagAffix(const QString &affix)
{
    const QString t = affix.trimmed();
    return t.size() >= 2 && t.front() == u'<' && t.back() == u'>';
}

} // namespace

// The list kind is kept beside the count, so a list whose kind changes gets a new count at the
// next call.
int TLXBaseLemmaMatchCapableList::StandardNOfHeaders() const
{
    // Asked for every cell of a user column: the count is kept for the list kind.
    if (m_standardHeaders.first != ListType())
        m_standardHeaders = {ListType(), OfficialStandardNOfHeaders(ListType())};
    return m_standardHeaders.second;
}

// Column references in the formula are answered with the cells of the same row. Such a cell may
// belong to another user column, which brings the call back to ParsedValueOf; the depth count
// there ends a circle.
TNumberDisplayAndSinglesRec TLXBaseLemmaMatchCapableList::GetParsedValue(int addedColumn,
                                                                         int row) const
{
    return ParsedValueOf(addedColumn, [&](int column) { return NumericalData(column, row).value; });
}

// User columns stand behind the standard ones: with 20 standard headers, addedColumn 2 is heading
// 22. Whatever goes wrong, the result is NotApplicable, so callers need no separate error check.
TNumberDisplayAndSinglesRec
TLXBaseLemmaMatchCapableList::ParsedValueOf(int addedColumn,
                                            const std::function<float(int column)> &valueOf) const
{
    TNumberDisplayAndSinglesRec r;
    r.value = lxcell::NotApplicable;
    const int column = StandardNOfHeaders() + addedColumn;
    if (addedColumn < 0 || column >= GridHeadings().Count() || m_parseDepth >= kMaxParseDepth)
        return r;
    const QString text = GridHeadings().GetDatum(column).text;
    // The formula is what follows the last "=" of the heading, so "Ratio = C3/C4" is read as
    // C3/C4, and a heading without "=" is a formula as a whole. The view points into text, which
    // therefore has to stay in place until parsing is over.
    const qsizetype eq = text.lastIndexOf(u'=');
    const QStringView formula = eq >= 0 ? QStringView(text).mid(eq + 1) : QStringView(text);
    // Raised just for the time of parsing, so that nested calls on this list see how deep they
    // are. Without the matching decrease the user columns would go blank after eight cells.
    ++m_parseDepth;
    FormulaParser parser(formula, [&](int c, bool &ok) {
        // C numbers are grid columns counted from 0. A direct reference to the column itself is
        // refused here at once; a detour through other columns is caught by the depth limit.
        if (c == column || c >= GridHeadings().Count()) {
            ok = false;
            return 0.0;
        }
        const float v = valueOf(c);
        // An empty cell makes the whole formula not applicable. Otherwise the number that stands
        // for "no value" would be reckoned with like a real one.
        ok = v != lxcell::NotApplicable;
        return double(v);
    });
    bool ok = false;
    const double v = parser.parse(ok);
    --m_parseDepth;
    // The cell holds a float, so a result such as 1e39, fine as a double, is turned down before
    // the conversion.
    if (ok && std::abs(v) <= double(std::numeric_limits<float>::max())) {
        r.value = float(v);
        r.display_kind = lxcell::Decimal;
    }
    return r;
}

// Treats affixes that are tags apart from plain ones. With prefix "<b>", word "cat" and suffix
// "s", treatment 1 gives "<b>cats", 2 gives "cats<b>", 3 gives "<b>" alone and other values give
// "cats". Treatment 3 falls back to the plain text when neither affix is a tag.
QString FormatDrawGridDataRecPrefixEtcForTagTreatment(const QString &prefix, const QString &word,
                                                      const QString &suffix, std::uint8_t treatment)
{
    if (prefix.isEmpty() && suffix.isEmpty())
        return word;
    const bool prefixTag = isTagAffix(prefix);
    const bool suffixTag = isTagAffix(suffix);
    const QString plainPrefix = prefixTag ? QString() : prefix;
    const QString plainSuffix = suffixTag ? QString() : suffix;
    const QString tags = (prefixTag ? prefix : QString()) + (suffixTag ? suffix : QString());
    switch (treatment) {
    case 1:
        return tags + plainPrefix + word + plainSuffix;
    case 2:
        return plainPrefix + word + plainSuffix + tags;
    case 3:
        return tags.isEmpty() ? plainPrefix + word + plainSuffix : tags;
    default:
        return plainPrefix + word + plainSuffix;
    }
}

// The comparison is exact: the constant is a float widened to double, so it recognises values that
// have themselves been held as a float. Integer cells ignore the decimals set in the heading.
void CheckForDontShowConstAndDecimals(TGrid_data_rec &rec, const TGrid_head32 &heading)
{
    rec.no_value = rec.value == double(lxcell::NotApplicable) || !std::isfinite(rec.value);
    rec.decimals = rec.display_kind == lxcell::Integer ? 0 : heading.decimals;
}

// Relies on no_value, so CheckForDontShowConstAndDecimals has to be run on the record first.
void ColourPercentageCell(TGrid_data_rec &rec)
{
    if (rec.display_kind != lxcell::Percent || rec.no_value || !GetShouldColourPercentages())
        return;
    // Limited before the conversion, because turning a huge double into int is undefined. Values
    // outside the scale end one step beyond it: 250 becomes 101, -7 becomes -1, and 49.6 becomes
    // 50.
    const double rounded = std::round(std::clamp(rec.value, -1.0, 101.0));
    const QColor c = GetAPercentageColour(int(rounded));
    rec.colour = ColourAsBGR(c);
}

// ---------------------------------------------------------------------------------------------
// Lemma, match and stop lists.

std::uint8_t TagToMatchAction(int tag)
{
    // The results are the actions that CheckMatches carries out: 0 marks the matches, 1 deletes
    // them, 2 keeps nothing but them, 3 copies their words to the set column and 4 removes the
    // marks. An unknown tag therefore still marks.
    switch (tag) {
    case 156:
        return 1;
    case 157:
        return 2;
    case 154:
    case 208:
        return 3;
    case 209:
        return 4;
    default:
        return 0;
    }
}

std::int32_t TLXBaseLemmaMatchCapableList::EnsureLemmaMatchStopRelListLoaded(
    tool_type tool, TLemMatchStopRelHolder &store, int kind, bool wanted)
{
    // The leading :: is needed: without it the name would find this member again and the call
    // would never end.
    return ::EnsureLemmaMatchStopRelListLoaded(tool, store, kind, wanted);
}

std::int32_t
TLXBaseLemmaMatchCapableList::EnsureListLoadedForCurrentTool(TLemMatchStopRelHolder &store,
                                                             int kind)
{
    return EnsureLemmaMatchStopRelListLoaded(current_tool_var, store, kind,
                                             ListKindWanted(current_tool_var, std::uint8_t(kind)));
}

// More than a question: when the option is in use, the call also sees to it that the list is
// loaded. An option not in use returns early, which spares the loading.
bool IsLMSRListNeeded(TLXBaseHolder &holder, int option)
{
    if (!LemmaMatchStopRelInUse(current_tool_var, option))
        return false;
    return TLXBaseLemmaMatchCapableList::EnsureListLoadedForCurrentTool(
               holder.LemMatchStopRelLists(), option) > 0;
}

// Called for the loading that IsLMSRListNeeded does along the way, so the answers are dropped.
void CheckWhetherLMSRListNeeded(TLXBaseHolder &holder)
{
    for (int option = 0; option < kLMSRListKinds; ++option)
        (void)IsLMSRListNeeded(holder, option);
}

namespace {
// Whole-word look-ups as TLXSister::Find_Word gives them with case kept, on a list that is
// sorted by main word: the first entry still in its place whose word is the word. The wanted
// words are gathered first and then found in one pass over the list's words.
class ExactWordFinder
{
public:
    void want(const QString &word)
    {
        // A word asked for twice is stored once. The value -1 stands for wanted but not yet seen.
        if (m_first.contains(QStringView(word)))
            return;
        // A deque leaves its strings where they are when another is added at the end, so the views
        // that serve as keys stay good.
        m_words.push_back(word); // the view below reads its characters
        m_first.insert(QStringView(m_words.back()), -1);
    }
    template <class Words> void locate(const Words &words, size_t count)
    {
        // The number kept is the place in words, which equals the place in the list because the
        // sort puts empty places last. The test for a negative value keeps the first of several
        // equal words.
        for (size_t i = 0; i < count; ++i) {
            const auto it = m_first.find(words.word(i));
            if (it != m_first.end() && it.value() < 0)
                it.value() = int(i);
        }
    }
    // The entry's index; -1 when no entry had the word. When a join has emptied the first
    // place with the word since, the list's own look-up answers (Find_WordStr): another entry
    // with the word, or none.
    int find(const QString &word, const TLXSister &list) const
    {
        // A word that was not given to want also yields -1, so both calls must be made with the
        // same form of it, with affixes treated alike.
        const int first = m_first.value(QStringView(word), -1);
        if (first < 0 || list.Get(first))
            return first;
        return list.Find_WordStr(word, false);
    }

private:
    std::deque<QString> m_words;
    QHash<QStringView, int> m_first;
};

// What Find_PosWord answers for a pattern without "#", compared with case kept.
bool plainPatternMatches(QStringView word, QStringView pattern, bool lead, bool trail)
{
    // lead and trail say where a star was taken off. "*ing" arrives as "ing" with lead, so the
    // word must end in it; "un*" must start the word; "*ation*" may stand anywhere in it.
    if (!lead && !trail)
        return word == pattern;
    if (!lead)
        return word.startsWith(pattern);
    if (!trail)
        return word.endsWith(pattern);
    return word.contains(pattern);
}

bool stopRequested()
{
    // Stops at the first panic level already, where ReadFromStream carries on until level 2.
    return global_panic_state != 0;
}

// Asks the processor for entry ahead (and for the characters of the main word of entry
// ahead / 2) while the current one is handled: the entries of a large list and their words lie
// scattered in memory, and a loop that visits them in turn would otherwise wait for each.
void prefetchAhead(const TLXBaseDataClass &list, int i)
{
    // Two distances are needed because reading a main word's address touches the entry itself.
    // Entry 48 is asked for at i = 16, and its word at i = 32, when the entry has had time to
    // arrive. Near the end Get is asked for places beyond the list and must answer null.
    constexpr int ahead = 16;
#if defined(__GNUC__)
    if (const TLXBaseListObject *e = list.Get(i + 2 * ahead))
        __builtin_prefetch(e);
    if (const TLXBaseListObject *e = list.Get(i + ahead)) {
        const QStringView word = e->MainWordAsPointer();
        if (!word.isEmpty())
            __builtin_prefetch(word.data());
    }
#else
    (void)list;
    (void)i;
#endif
}

// Asks the processor, in one go, for the entries of the chunk of chunk units two chunks ahead
// and for the main words of the entries one chunk ahead, whose entries the call before asked
// for. Called at the start of each chunk of a loop whose work per entry is small, where the
// misses of a whole chunk are then waited for together rather than one entry at a time.
void prefetchChunksAhead(const TLXBaseDataClass &list, int i, int chunk)
{
#if defined(__GNUC__)
    // With a chunk of 64, the call at 0 asks for entries 128 to 191 and for the words of entries
    // 64 to 127. Both ranges are cut off at the end of the list.
    const int n = list.Count();
    for (int k = i + 2 * chunk, end = std::min(n, i + 3 * chunk); k < end; ++k)
        if (const TLXBaseListObject *e = list.Get(k))
            __builtin_prefetch(e);
    for (int k = i + chunk, end = std::min(n, i + 2 * chunk); k < end; ++k)
        if (const TLXBaseListObject *e = list.Get(k)) {
            const QStringView word = e->MainWordAsPointer();
            if (!word.isEmpty())
                __builtin_prefetch(word.data());
        }
#else
    (void)list;
    (void)i;
    (void)chunk;
#endif
}

// The loops over every entry ask ThrottledYield only every so many entries: its look at the
// clock costs more than testing a simple entry. The stop request is still seen at each entry.
constexpr int kEntriesPerYield = 64;
} // namespace

// The entries' main words copied once into one array, with their case-folded form: the passes
// then read words from it instead of visiting each entry (and its string) again.
struct TLXBaseLemmaMatchCapableList::FlatMainWords
{
    struct Span
    {
        // An offset into the arrays, not a pointer, since the arrays move when they grow. One span
        // serves both arrays because folding gives one unit for one unit.
        std::uint32_t start;
        std::uint32_t length;
    };
    std::vector<char16_t> units;
    std::vector<char16_t> folded;
    std::vector<Span> spans;
    // Whether a word holds a surrogate (folded then by code point, not by unit).
    bool surrogates = false;

    size_t size() const { return spans.size(); }
    // Surrogates are noted rather than folded as pairs, so the folded order may differ from the
    // list's for such words. The flag makes the sort check its result against CompareMainWords.
    void append(QStringView w)
    {
        const size_t at = units.size();
        units.resize(at + size_t(w.size()));
        folded.resize(units.size());
        const char16_t *from = reinterpret_cast<const char16_t *>(w.utf16());
        for (size_t k = 0; k < size_t(w.size()); ++k) {
            const char16_t u = from[k];
            units[at + k] = u;
            surrogates = surrogates || (u >= 0xD800 && u <= 0xDFFF);
            // ASCII folds by itself; any other unit as QChar folds it.
            folded[at + k] = u < 0x80 ? char16_t(u >= u'A' && u <= u'Z' ? u + 32 : u)
                                      : QChar(u).toCaseFolded().unicode();
        }
        spans.push_back(Span{std::uint32_t(at), std::uint32_t(w.size())});
    }
    // The view points into units, so it is good only until the next append.
    QStringView word(size_t i) const
    {
        return QStringView(units.data() + spans[i].start, qsizetype(spans[i].length));
    }
    std::u16string_view unitsOf(size_t i) const
    {
        return std::u16string_view(units.data() + spans[i].start, spans[i].length);
    }
    std::u16string_view foldedWord(size_t i) const
    {
        return std::u16string_view(folded.data() + spans[i].start, spans[i].length);
    }
    // The first four folded units, the first in the highest bits: orders words as their
    // folded forms do wherever it differs.
    std::uint64_t prefix(size_t i) const
    {
        // "Cat" folds to c, a, t and a zero, and "cats" has s in the last place, so the shorter
        // word comes first. Words that agree in four units get equal keys and need the full
        // comparison.
        const std::u16string_view f = foldedWord(i);
        std::uint64_t key = 0;
        for (size_t k = 0; k < 4; ++k)
            key = (key << 16) | (k < f.size() ? std::uint64_t(f[k]) : 0);
        return key;
    }
};

// GCC's bound member function extension gives the function that a virtual call on this list
// would reach; other compilers cannot tell, and the passes then always ask the list.
#if defined(__GNUC__) && !defined(__clang__)
#define LX_KNOWS_OVERRIDES 1
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
#pragma GCC diagnostic ignored "-Wpedantic"
#endif

// Both look-ups must be the base's, as the quick paths stand in for both. A false answer costs
// speed alone. The function types above repeat the parameters of Find_Word and Find_PosWord and
// have to follow them when these change.
bool TLXBaseLemmaMatchCapableList::usesBaseWordLookups() const
{
#ifdef LX_KNOWS_OVERRIDES
    using FindWord = int (*)(const TLXSister *, const QString &, bool);
    using FindPosWord = int (*)(const TLXSister *, const QString &, bool, bool, bool, bool, int);
    const TLXSister *self = this;
    return FindWord(self->*(&TLXSister::Find_Word)) == FindWord(&TLXSister::Find_Word) &&
           FindPosWord(self->*(&TLXSister::Find_PosWord)) == FindPosWord(&TLXSister::Find_PosWord);
#else
    return false;
#endif
}

// A false answer does not mean another order; it makes the sort verify the quick order before
// using it.
bool TLXBaseLemmaMatchCapableList::usesBaseMainWordOrder() const
{
#ifdef LX_KNOWS_OVERRIDES
    using Compare = int (*)(const TLXBaseDataClass *, const QString &, const QString &);
    const TLXBaseDataClass *self = this;
    return Compare(self->*(&TLXBaseDataClass::CompareMainWords)) ==
           Compare(&TLXBaseDataClass::CompareMainWords);
#else
    return false;
#endif
}

#ifdef LX_KNOWS_OVERRIDES
#pragma GCC diagnostic pop
#undef LX_KNOWS_OVERRIDES
#endif

// Sorts small keys first and moves each entry once at the end. With wordsOut the caller gets the
// words in the new order, so that word i belongs to entry i. A list that was in order already,
// with the same settings, is not marked as changed.
void TLXBaseLemmaMatchCapableList::sortAlphabeticallyAscending(FlatMainWords *wordsOut)
{
    ReportProgressPercent(0);
    // The order DoAlphabeticalAscendingSort gives: main words ascending by CompareMainWords,
    // equal words in their old order, empty places last. The words are copied once; they are
    // sorted by their folded form and then their units (Compare2Strings, the base's order).
    // A list that compares its own way has that order checked pair by pair with its
    // CompareMainWords; where they differ, the words are sorted by CompareMainWords itself.
    FlatMainWords local;
    FlatMainWords &words = wordsOut ? *wordsOut : local;
    words = FlatMainWords{};
    struct Key
    {
        std::uint64_t prefix;
        std::uint32_t word; // in words
        std::uint32_t place;
    };
    std::vector<Key> keys;
    keys.reserve(size_t(Count()));
    words.spans.reserve(size_t(Count()));
    // Room for 12 units a word is a starting size that spares repeated growing; longer words make
    // the arrays grow as usual.
    words.units.reserve(size_t(Count()) * 12);
    words.folded.reserve(size_t(Count()) * 12);
    bool gaps = false;
    for (int i = 0; i < Count(); ++i) {
        prefetchAhead(*this, i);
        const TLXBaseListObject *e = Get(i);
        if (!e) {
            // Empty places get no key, so there are fewer keys than places. The flag then forces
            // the move below, which gathers the empty places at the end.
            gaps = true;
            continue;
        }
        const QStringView view = e->MainWordAsPointer();
        // An entry may give no direct view of its word; the word is then asked for as a string, so
        // that it is not sorted as empty.
        if (view.isEmpty())
            words.append(e->MainWordOnly());
        else
            words.append(view);
        const auto w = std::uint32_t(keys.size());
        keys.push_back(Key{words.prefix(w), w, std::uint32_t(i)});
    }
    // Other work can run at a yield while the keys are sorted. The keys hold places in m_items, so
    // nothing run then may add, remove or move entries.
    ThrottledYield yield;
    unsigned comparisons = 0;
    const auto fastBefore = [&](const Key &x, const Key &y) {
        if ((++comparisons & 1023u) == 0)
            yield();
        // Comparing one number settles most pairs whose words differ near the start, without
        // reading the words.
        if (x.prefix != y.prefix)
            return x.prefix < y.prefix;
        if (const int c = words.foldedWord(x.word).compare(words.foldedWord(y.word)); c != 0)
            return c < 0;
        const std::u16string_view a = words.unitsOf(x.word);
        const std::u16string_view b = words.unitsOf(y.word);
        // Reached when the words differ in case alone: "Cat" goes before "cat", because the unit
        // of C is the lower one.
        if (const int c = a.compare(b); c != 0)
            return c < 0;
        // std::sort does not keep equal elements in order by itself; comparing the old places does
        // that.
        return x.place < y.place;
    };
    const auto listCompare = [&](const Key &x, const Key &y) {
        const QStringView a = words.word(x.word);
        const QStringView b = words.word(y.word);
        // The strings borrow the characters instead of copying them, so they are good for the
        // length of this call.
        return CompareMainWords(QString::fromRawData(a.data(), a.size()),
                                QString::fromRawData(b.data(), b.size()));
    };
    // Comparing neighbours is enough, as the order carries over from pair to pair. Equal words
    // must also stand in their old order, or the result would differ from a stable sort.
    const auto inListOrder = [&] {
        for (size_t k = 1; k < keys.size(); ++k) {
            const int c = listCompare(keys[k - 1], keys[k]);
            if (c > 0 || (c == 0 && keys[k - 1].place > keys[k].place))
                return false;
        }
        return true;
    };
    // The check reads the keys once, which is much cheaper than a sort when the list is in order
    // already.
    if (!std::is_sorted(keys.begin(), keys.end(), fastBefore))
        std::sort(keys.begin(), keys.end(), fastBefore);
    // For the base's order (Compare2Strings) the keys give that order themselves: its
    // case-insensitive step compares the folded code points, which are the folded units in
    // words without surrogates.
    const bool keysAreTheOrder = !words.surrogates && usesBaseMainWordOrder();
    if (!keysAreTheOrder && !inListOrder()) {
        std::sort(keys.begin(), keys.end(), [&](const Key &x, const Key &y) {
            if ((++comparisons & 1023u) == 0)
                yield();
            const int c = listCompare(x, y);
            return c != 0 ? c < 0 : x.place < y.place;
        });
    }
    // Key k stands for an entry that will end at place k, so a list needs no move when every key's
    // old place is its own position.
    bool moved = gaps;
    for (size_t k = 0; !moved && k < keys.size(); ++k)
        moved = keys[k].place != k;
    if (wordsOut && moved) {
        // The words by their entries' new places.
        std::vector<FlatMainWords::Span> byPlace;
        byPlace.reserve(keys.size());
        // The spans alone change their order; the characters stay where they were copied. When
        // nothing moved, the spans are in list order as they stand.
        for (const Key &k : keys)
            byPlace.push_back(words.spans[k.word]);
        words.spans.swap(byPlace);
    }
    TListSortBlock &block = SortBlock();
    // Holds when the settings are already those this sort would set. Together with unmoved entries
    // that leaves nothing to change, so no modification is recorded.
    const bool sortedBefore = block.main_sort_by_word && block.levels_available == 0 &&
                              SortSystem(0) == 0 && GetSortAscending(0) &&
                              block.levels[0].column == MainWordColumn();
    if (!moved && sortedBefore) {
        block.whole_list_ascending = 1;
        SetLastSortBlock(block);
        return;
    }
    block.levels[0] = TSortLevelRec{std::int16_t(MainWordColumn()), 1, 0};
    block.sort_system[0] = 0;
    block.levels_available = 0;
    block.main_sort_by_word = 1;
    if (moved) {
        // Between the first move and the swap m_items holds emptied pointers, so no yield may come
        // in between. The resize adds empty places at the end and keeps the count as it was.
        std::vector<std::unique_ptr<TLXBaseListObject>> sorted;
        sorted.reserve(m_items.size());
        for (const Key &k : keys)
            sorted.push_back(std::move(m_items[k.place]));
        sorted.resize(m_items.size());
        m_items.swap(sorted);
    }
    AddModification(lxmod::Resorted);
    block.whole_list_ascending = 1;
    SetLastSortBlock(block);
}

// Calls action with the place of each entry that a word of a match list stands for: one at most
// for a whole word, possibly many for a pattern with a star at either end or a leading "#". The
// action must not move entries, as the loop goes on by place.
void TLXBaseLemmaMatchCapableList::ApplyListWord(const QString &word, bool findFlag,
                                                 bool checkAffixes,
                                                 const std::function<void(int index)> &action)
{
    const bool lead = word.startsWith(QLatin1Char('*'));
    const bool trail = word.endsWith(QLatin1Char('*'));
    const bool hash = word.startsWith(QLatin1Char('#'));
    if (!lead && !trail && !hash) {
        // Affixes are treated for whole words only; a pattern is used as written.
        const int i = Find_WordStr(checkAffixes ? PalavraFromString(word) : word, findFlag);
        if (i >= 0)
            action(i);
        return;
    }
    QString pattern = word;
    if (lead)
        pattern.remove(0, 1);
    // A lone "*" counts as both leading and trailing, and the first removal has already emptied
    // it. A word of stars alone then applies to nothing, not to every entry.
    if (trail && !pattern.isEmpty())
        pattern.chop(1);
    if (pattern.isEmpty())
        return;
    ThrottledYield yield;
    for (int k = 0; k < Count(); ++k) {
        if (k % kEntriesPerYield == 0)
            yield();
        if (stopRequested())
            return;
        // The stars were taken off, so their meaning travels in the two flags: a side without a
        // star has to match up to the edge of the word.
        if (Find_PosWordStr(pattern, findFlag, !lead, !trail, hash, k) >= 0)
            action(k);
    }
}

// Joins listed forms under their headwords in two rounds. Forms whose head is in the list are
// joined at once; the others are gathered by head, and then one new entry is made for each missing
// head. Places stay valid throughout, because new entries go to the end and Pack comes after the
// last join.
void TLXBaseLemmaMatchCapableList::CheckLemmas(TLemMatchStopRelHolder &store, std::uint8_t moment,
                                               bool findFlag, bool /*spare*/)
{
    // Moment 3 runs regardless of the settings; another moment runs only when it equals the low
    // byte of the current tool's lemma settings.
    if (moment != 3 && moment != std::uint8_t(GetLemmaListSettings(current_tool_var) & 0xFF))
        return;
    ReportProgressPercent(0);
    TempLemmaAddList.Clear();
    FlatMainWords words;
    sortAlphabeticallyAscending(&words);
    lemma_forms_found = 0;
    const bool checkAffixes = store.GetLemmaMatchRelationStoplistCheckAffixes(lmsrLemma);
    // Used both for gathering the wanted words and for finding them, so that the finder is asked
    // for exactly what it was given.
    const auto compared = [&](const QString &w) { return checkAffixes ? PalavraFromString(w) : w; };
    const std::int32_t n = store.GetLemmaVariantCount();
    // Found in the copy of the words where the list's own look-up would find the same.
    const bool flat = !findFlag && usesBaseWordLookups();
    const size_t wordCount = words.size();
    ExactWordFinder finder;
    if (flat) {
        for (std::int32_t v = 0; v < n; ++v) {
            const T2_Strings pair = store.GetLemmalistVariantWithHeadword(v);
            finder.want(compared(pair.first));
            finder.want(compared(pair.second));
        }
        finder.locate(words, wordCount);
    }
    const auto find = [&](const QString &w) {
        const QString word = compared(w);
        return flat ? finder.find(word, *this) : Find_WordStr(word, findFlag);
    };
    // A form named under several heads goes to the first of them and counts once.
    std::vector<bool> claimed(size_t(Count()), false);
    ThrottledYield yield;
    for (std::int32_t v = 0; v < n; ++v) {
        yield();
        if (stopRequested())
            break;
        const T2_Strings pair = store.GetLemmalistVariantWithHeadword(v);
        const int form = find(pair.second);
        // With the pairs go/went and wend/went, went is joined to go and the second pair is passed
        // over. A form that is not in the list is passed over as well.
        if (form < 0 || claimed[size_t(form)])
            continue;
        claimed[size_t(form)] = true;
        ++lemma_forms_found;
        const int head = find(pair.first);
        if (head >= 0)
            Join(head, form, uNotUndoable);
        else
            TempLemmaAddList.Integers(TempLemmaAddList.AddOrFind(pair.first)).Add(form);
    }
    // The forms gathered are joined under their new heads even after a stop, so that no form
    // is left half done.
    for (int h = 0; h < TempLemmaAddList.Count(); ++h) {
        yield();
        // The new entry goes to the end of the list, which the merge below relies on when it
        // counts back from Count().
        const int head = AddABlankEntryWithMainWord(TempLemmaAddList.Strings(h));
        for (const std::int32_t form : TempLemmaAddList.Integers(h))
            Join(head, form, uNotUndoable);
    }
    if (lemma_forms_found > 0) {
        // Has to wait until the last join, because it closes the emptied places and so changes the
        // numbers of the entries behind them.
        Pack();
        // The entries kept are still in order: only the new heads at the end need sorting,
        // then each goes after the entries that do not sort after it (equal words keep the
        // older entry first, as a stable sort would).
        const int heads = TempLemmaAddList.Count();
        // With 100 entries kept and 3 new heads this is 100, and places 100 to 102 are sorted.
        // Without new heads the range is empty.
        const int from = Count() - heads;
        ReportProgressPercent(0);
        SortThem(from, Count() - 1);
        if (heads > 0) {
            std::vector<std::unique_ptr<TLXBaseListObject>> added(
                std::make_move_iterator(m_items.begin() + from),
                std::make_move_iterator(m_items.end()));
            m_items.resize(size_t(from));
            std::vector<std::unique_ptr<TLXBaseListObject>> merged;
            merged.reserve(m_items.size() + added.size());
            auto kept = m_items.begin();
            for (auto &head : added) {
                const QString word = head->MainWordOnly();
                // The heads are in order too, so the search can start where the last one ended.
                // That also keeps it away from entries already moved into merged, whose pointers
                // are empty by then.
                const auto at = std::upper_bound(
                    kept, m_items.end(), word,
                    [this](const QString &w, const std::unique_ptr<TLXBaseListObject> &e) {
                        return CompareMainWords(w, e->MainWordOnly()) < 0;
                    });
                std::move(kept, at, std::back_inserter(merged));
                kept = at;
                merged.push_back(std::move(head));
            }
            std::move(kept, m_items.end(), std::back_inserter(merged));
            m_items.swap(merged);
        }
        ReportProgressPercent(0);
        // The merge does not pass through StartSort and FinishSort, so the flag and the last sort
        // block are set here.
        SortBlock().whole_list_ascending = 1;
        SetLastSortBlock(SortBlock());
    }
}

// Mode 0 takes its words from the loaded match list, mode 1 from the words typed into the
// settings; another mode does nothing further. The result is the number of places matched, or of
// words copied for action 3 in mode 1.
std::int32_t TLXBaseLemmaMatchCapableList::CheckMatches(TLemMatchStopRelHolder &store,
                                                        bool findFlag, int tag,
                                                        const TMatchListSettingsRec &settings,
                                                        const std::array<bool, 6> &searchOptions)
{
    fmatch_settings = settings;
    sortAlphabeticallyAscending();
    const std::uint8_t action = TagToMatchAction(tag);
    fmatch_settings.action = action;
    ThrottledYield yield;
    // Keeping only the matches works backwards: every entry is marked deleted first, and the
    // matches found later, in either mode, are taken back.
    if (action == 2) {
        for (int i = 0; i < Count(); ++i) {
            if (i % kEntriesPerYield == 0)
                yield();
            if (stopRequested())
                break;
            SetDeleted(i, true);
        }
    }
    if (action == 4) {
        UnmatchAll();
        return 0;
    }
    if (fmatch_settings.mode == 0) {
        items_matched.clear();
        const bool checkAffixes = store.GetLemmaMatchRelationStoplistCheckAffixes(lmsrMatch);
        const std::int32_t n = store.GetWordCount(lmsrMatch);
        for (std::int32_t w = 0; w < n && !stopRequested(); ++w) {
            yield();
            ApplyListWord(store.GetMatchlistWord(w), findFlag, checkAffixes, [&](int i) {
                items_matched.Add(i);
                switch (action) {
                case 0:
                    SetMatched(i, true);
                    break;
                case 1:
                    SetDeleted(i, true);
                    break;
                case 2:
                    SetDeleted(i, false);
                    break;
                case 3:
                    if (TLXBaseListObject *e = Get(i))
                        e->MainWordCopiedToSetColumn();
                    break;
                default:
                    break;
                }
            });
        }
        // In mode 0 the changes are made entry by entry, so their places are handed to the undo
        // list afterwards. In mode 1 the range calls are told to be undoable themselves.
        AddItemsToUndoList(udMatchList, items_matched);
        return std::int32_t(items_matched.size());
    }
    if (fmatch_settings.mode != 1)
        return 0;
    // The typed-in words: up to their first zero, never past their 51 units.
    qsizetype len = 0;
    while (len < qsizetype(std::size(fmatch_settings.words)) && fmatch_settings.words[len] != 0)
        ++len;
    const QString typed(reinterpret_cast<const QChar *>(fmatch_settings.words), len);
    const std::uint32_t lcid = std::uint32_t(Holder() ? Holder()->GetLCID() : GetLCID());
    TSearchWordItems items(lcid, false);
    if (!items.AddedSearchWords(typed))
        return 0;
    for (int i = 0; i < items.Count(); ++i) {
        // rec is a copy, so the changes to it take effect only through PutSWR.
        TSearchWordRec rec = items.GetSWR(i);
        rec.second = DoMainParse_Translates(rec.first, true);
        rec.flags = searchOptions[0] ? lxsearch::sfCaseSensitive : TMySearchFlags(0);
        items.PutSWR(i, rec);
    }
    // Deleted entries are included because action 2 has just marked every entry deleted; without
    // them it would find nothing to take back.
    const T1LongintList found = ItemsWhichMatch(items, lcid, DataMainColumn(), true);
    std::int32_t n = std::int32_t(found.size());
    if (n > 0) {
        switch (action) {
        case 0:
            MatchARange(found, uUndoable, true);
            break;
        case 1:
        case 2:
            // One call serves both actions: action 1 deletes the found entries, and action 2
            // passes false and restores them.
            DeleteARange(found, uUndoable, action == 1);
            break;
        case 3:
            // From here the count is that of the words copied, which may differ from the number
            // found.
            n = CopiedMatchesToSetColumn(found);
            break;
        default:
            break;
        }
    }
    return n;
}

// Resets the counts, marks the stop-listed entries and then removes them together. After a stop
// request the entries marked so far are still removed.
void TLXBaseLemmaMatchCapableList::CheckStops(TLemMatchStopRelHolder &store, bool findFlag)
{
    FlatMainWords words;
    sortAlphabeticallyAscending(&words);
    stop_listed_types = 0;
    stop_listed_tokens = 0;
    stop_listed_by_length.fill(0);
    handleStoplistStops(store, findFlag, &words);
    Zap(uUndoable);
}

// Marks without removing, and adds to the counts without resetting them. It does not sort either,
// so whole words are looked up correctly only if the caller has the list in word order.
void TLXBaseLemmaMatchCapableList::HandleStoplistStops(TLemMatchStopRelHolder &store, bool findFlag)
{
    handleStoplistStops(store, findFlag, nullptr);
}

void TLXBaseLemmaMatchCapableList::handleStoplistStops(TLemMatchStopRelHolder &store, bool findFlag,
                                                       const FlatMainWords *sorted)
{
    const bool checkAffixes = store.GetLemmaMatchRelationStoplistCheckAffixes(lmsrStop);
    const FlatMainWords none;
    const FlatMainWords &words = sorted ? *sorted : none;
    const size_t wordCount = words.size();
    std::vector<bool> counted(size_t(Count()), false);
    const auto stop = [&](int i) {
        const TLXBaseListObject *e = Get(i);
        // An entry hit by several stop words counts once, which keeps types and tokens right.
        if (!e || counted[size_t(i)])
            return;
        counted[size_t(i)] = true;
        ++stop_listed_types;
        AdjustStopListWordLengths(*e);
        // An entry counts as one token at least: frequency 120 adds 120, and frequency 0 adds 1.
        stop_listed_tokens += std::max(1, e->MainWordFrequency());
        SetDeleted(i, true);
    };
    // Whole words are looked up; the patterns are tried together on each entry in one pass
    // over the list, which finds what a pass per pattern finds (an entry counts once either
    // way) without walking a large list once for every pattern. Where the list's own
    // look-ups are the base's, both read the copy of the words of the sorted list.
    const bool flat = sorted && usesBaseWordLookups();
    struct Pattern
    {
        QString text;
        bool lead, trail, hash;
    };
    QList<Pattern> patterns;
    QStringList wholeWords;
    const std::int32_t n = store.GetWordCount(lmsrStop);
    for (std::int32_t w = 0; w < n; ++w) {
        const QString word = store.GetStoplistWord(w);
        const bool lead = word.startsWith(QLatin1Char('*'));
        const bool trail = word.endsWith(QLatin1Char('*'));
        const bool hash = word.startsWith(QLatin1Char('#'));
        if (!lead && !trail && !hash) {
            wholeWords.append(checkAffixes ? PalavraFromString(word) : word);
            continue;
        }
        QString pattern = word;
        if (lead)
            pattern.remove(0, 1);
        if (trail && !pattern.isEmpty())
            pattern.chop(1);
        // A word of stars alone leaves nothing here. It is dropped, since an empty pattern would
        // fit every word.
        if (!pattern.isEmpty())
            patterns.append(Pattern{pattern, lead, trail, hash});
    }
    ExactWordFinder finder;
    const bool flatWhole = flat && !findFlag;
    if (flatWhole) {
        for (const QString &w : wholeWords)
            finder.want(w);
        finder.locate(words, wordCount);
    }
    ThrottledYield yield;
    for (const QString &w : wholeWords) {
        yield();
        // Entries already marked stay marked, and the patterns are no longer tried.
        if (stopRequested())
            return;
        const int i = flatWhole ? finder.find(w, *this) : Find_WordStr(w, findFlag);
        if (i >= 0)
            stop(i);
    }
    if (patterns.isEmpty())
        return;
    const bool flatPatterns = flat && !findFlag;
    for (int k = 0; k < Count(); ++k) {
        if (k % kEntriesPerYield == 0)
            yield();
        if (stopRequested())
            return;
        if (counted[size_t(k)])
            continue;
        for (const Pattern &p : patterns) {
            // The copy of the words answers plain patterns. Patterns with "#" go to the list's own
            // look-up, and so do places beyond the copy, which are the empty ones at the end.
            const bool hit =
                flatPatterns && !p.hash && size_t(k) < wordCount
                    ? plainPatternMatches(words.word(size_t(k)), p.text, p.lead, p.trail)
                    : Find_PosWordStr(p.text, findFlag, !p.lead, !p.trail, p.hash, k) >= 0;
            if (hit) {
                stop(k);
                break;
            }
        }
    }
}

T1LongintList TLXBaseLemmaMatchCapableList::ItemsWhichMatch(TBaseSearchItems &items,
                                                            std::uint32_t locale, int column,
                                                            bool includeDeleted)
{
    return itemsWhichMatch(items, locale, column, includeDeleted, -1, nullptr);
}

// Looks only at entries whose text in breakdownColumn equals breakdownValue exactly, case
// included, and takes deleted entries in.
T1LongintList TLXBaseLemmaMatchCapableList::ItemsWhichMatchBreakdown(TBaseSearchItems &items,
                                                                     std::uint32_t locale,
                                                                     int searchColumn,
                                                                     int breakdownColumn,
                                                                     const QString &breakdownValue)
{
    return itemsWhichMatch(items, locale, searchColumn, true, breakdownColumn, &breakdownValue);
}

// Gives the places of matching entries in list order. Without a breakdownValue the breakdown
// column is not used. The cheap search for anchor units decides which entries the engine sees, and
// the engine decides which of them match.
T1LongintList TLXBaseLemmaMatchCapableList::itemsWhichMatch(TBaseSearchItems &items,
                                                            std::uint32_t locale, int searchColumn,
                                                            bool includeDeleted,
                                                            int breakdownColumn,
                                                            const QString *breakdownValue)
{
    T1LongintList result;
    TSearchAndDoEngine engine(locale);
    // Every match of an item starts with one of its anchor units (with one of its last units
    // at their offset, where it has them): the engine runs an item only on a text that has
    // such a place. Items without anchor units always run.
    struct Anchors
    {
        const std::vector<char16_t> *first = nullptr;
        const std::vector<char16_t> *last = nullptr;
        qsizetype offset = 0;
    };
    std::vector<Anchors> anchors(size_t(std::max(items.Count(), 0)));
    for (int w = 0; w < items.Count(); ++w) {
        const lxsearch::CompiledPattern &p = items.Compiled(w);
        // The pointers lead into the compiled patterns of items, so items must not be changed
        // while the search runs.
        if (!p.isEmpty() && !p.anchorUnits().empty())
            anchors[size_t(w)] = Anchors{&p.anchorUnits(), &p.lastUnits(), p.lastUnitOffset()};
    }
    // The search functions answer length when they find nothing, so a smaller result means a
    // possible match. An item with last units is tested for a pair at the given distance, which
    // turns down more texts than one unit does.
    const auto mayMatch = [&](int w, const char16_t *t, qsizetype length) {
        const Anchors &a = anchors[size_t(w)];
        if (!a.first)
            return true;
        if (a.last->empty())
            return lxsearch::FindAnyUnit(t, length, 0, a.first->data(), int(a.first->size())) <
                   length;
        return lxsearch::FindUnitPair(t, length, 0, length, a.first->data(), int(a.first->size()),
                                      a.last->data(), int(a.last->size()), a.offset) < length;
    };
    bool hit = false;
    // One match settles an entry, so the callback answers false instead of asking for further
    // matches.
    const TSearchAndDoEngine::TOnSearchFound onFound = [&hit](const TSearchFound &) {
        hit = true;
        return false;
    };
    // A single item without anchor units could match anywhere, so then each entry has to go to the
    // engine. With no items at all this is true, no entry becomes a candidate and the result is
    // empty.
    const bool allAnchored =
        std::all_of(anchors.begin(), anchors.end(), [](const Anchors &a) { return a.first; });
    // The entries are taken a block at a time: their texts (each followed by a blank) are
    // copied end to end into one buffer, and each item's anchor units are looked for over the
    // whole buffer at once. A place found there lies in an entry that may match (or straddles
    // two entries, which the entry's own test then turns down); entries without such a place
    // cannot match and are never given to the engine.
    constexpr int kBlock = 256;
    constexpr int kChunk = 64; // entries asked for ahead at a time
    std::vector<char16_t> buffer;
    std::vector<qsizetype> starts; // of each block entry's text in buffer, and the end
    std::vector<int> places;       // the list index of each block entry
    std::vector<char> candidate;
    ThrottledYield yield;
    const int n = Count();
    bool stopped = false;
    for (int from = 0; from < n && !stopped;) {
        buffer.clear();
        starts.clear();
        places.clear();
        int i = from;
        for (; i < n && places.size() < size_t(kBlock); ++i) {
            if (i % kEntriesPerYield == 0)
                yield();
            if (stopRequested()) {
                // The part of the block gathered so far is still searched before the outer loop
                // ends, so the result covers the entries up to the stop.
                stopped = true;
                break;
            }
            if (i % kChunk == 0)
                prefetchChunksAhead(*this, i, kChunk);
            const TLXBaseListObject *e = Get(i);
            // Skipped entries take no room in the block, which is why places is needed to get from
            // a block position back to the list.
            if (!e || (!includeDeleted && e->deleted))
                continue;
            if (breakdownValue && e->GetAWordAsString(i, breakdownColumn) != *breakdownValue)
                continue;
            if (i % 1024 == 0)
                ReportProgressPercent(int(qint64(i) * 100 / n));
            const QString word = e->GetAWordAsString(i, searchColumn);
            const auto *units = reinterpret_cast<const char16_t *>(word.utf16());
            starts.push_back(qsizetype(buffer.size()));
            places.push_back(i);
            buffer.insert(buffer.end(), units, units + word.size());
            // "cat" and "dog" give the buffer "cat dog " with starts 0, 4 and, once the end is
            // added, 8. The blank keeps neighbouring texts apart and belongs to the text that the
            // engine gets.
            buffer.push_back(u' ');
        }
        from = i;
        const auto count = qsizetype(places.size());
        starts.push_back(qsizetype(buffer.size()));
        const char16_t *all = buffer.data();
        const auto length = qsizetype(buffer.size());
        candidate.assign(size_t(count), allAnchored ? 0 : 1);
        for (size_t w = 0; w < anchors.size() && allAnchored; ++w) {
            const Anchors &a = anchors[w];
            qsizetype k = 0; // the block entry holding the place found
            for (qsizetype at = 0; at < length;) {
                at = a.last->empty()
                         ? lxsearch::FindAnyUnit(all, length, at, a.first->data(),
                                                 int(a.first->size()))
                         : lxsearch::FindUnitPair(all, length, at, length, a.first->data(),
                                                  int(a.first->size()), a.last->data(),
                                                  int(a.last->size()), a.offset);
                if (at >= length)
                    break;
                // With starts 0, 4 and 8, a place found at 5 moves k from 0 to 1. The loop stays
                // inside starts because the last one is the buffer's length, which lies beyond the
                // place found. k need not go back, as the places only grow.
                while (starts[size_t(k + 1)] <= at)
                    ++k;
                candidate[size_t(k)] = 1;
                // One place is enough to make an entry a candidate, so the search goes on at the
                // next entry's text.
                at = starts[size_t(k + 1)];
            }
        }
        for (qsizetype k = 0; k < count; ++k) {
            if (!candidate[size_t(k)])
                continue;
            const char16_t *chars = all + starts[size_t(k)];
            const qsizetype size = starts[size_t(k + 1)] - starts[size_t(k)];
            hit = false;
            bool prepared = false;
            // Stops at the first item that hits, so an entry goes into the result once however
            // many items match it.
            for (int w = 0; w < items.Count() && !hit; ++w) {
                if (!mayMatch(w, chars, size))
                    continue;
                // The text is prepared once for its items, and not before one of them passes the
                // test on this text alone; a place that straddled two entries is dropped there at
                // little cost.
                if (!prepared)
                    engine.PrepareFirst(chars, size, onFound);
                prepared = true;
                engine.SearchAndDo(items, w);
            }
            if (hit)
                result.Add(places[size_t(k)]);
        }
    }
    return result;
}
