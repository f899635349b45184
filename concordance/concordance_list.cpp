/*
 * Holds concordance lines, supplies the numbers for their grid columns, loads, saves and merges
 * them, and sorts them on up to three levels. Set1Sort and its relatives choose a numbered sort
 * system for each level; DoASort then has prepareSortKeys fill the sort_key of each line, and
 * SetBase and CompareWithBase work from those keys alone. Locale keys lie in the shared m_keyBytes
 * buffers, which are filled for one sort and released after it, and m_keysReady tells whether they
 * or kept texts are compared. File names come from fileNames, which may be null, and lines number
 * their files from 1.
 */
#include "concordance/concordance_list.h"

#include "concordance/concordance_word_lists.h"
#include "concordance/kwicker_filenamelist.h"
#include "framework/my_tag_swap_lists.h"
#include "runtime/lists/lxbaseholderunit.h"
#include "runtime/streams.h"

#include <QFileInfo>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

// Float keys: a NaN sorts lowest, before minus infinity.
int compareFloats(double a, double b)
{
    // Every comparison with NaN is false, so without this test NaN would count as equal to all
    // numbers and the order would contradict itself. A NaN against 3 gives 0 - 1 = -1, and two
    // NaNs give 0.
    const bool na = std::isnan(a);
    const bool nb = std::isnan(b);
    if (na || nb)
        return int(nb) - int(na);
    return a < b ? -1 : a > b ? 1 : 0;
}

int compareInts(std::int64_t a, std::int64_t b)
{
    // Compared rather than subtracted, since the difference of two 64-bit numbers can overflow.
    return a < b ? -1 : a > b ? 1 : 0;
}

// The kinds of key a sort system compares.
enum class KeyKind { Locale, Text, Integer, Float, None };

// Has to agree with what makeKey stores for the same system. A percentage is stored as the bits of
// a double, for instance, and would sort wrongly if read back as an integer.
KeyKind keyKindOf(int system)
{
    if (system <= 10 || system == 15 || system == 29)
        return KeyKind::Locale;
    switch (system) {
    case 11:
    case 12:
        return KeyKind::Text;
    case 13: // the file names' ranks
        return KeyKind::Integer;
    case 14:
    case 17:
    case 20:
    case 22:
    case 24:
    case 26:
        return KeyKind::Float;
    case 16:
    case 18:
    case 19:
    case 21:
    case 23:
    case 25:
    case 27:
    case 28:
    case 30:
        return KeyKind::Integer;
    default:
        return KeyKind::None;
    }
}

// The word at a context position as SortWordAt gives it, without a copy.
QStringView sortWordView(const TKwickerEntryRec &d, TConcordance_span span)
{
    // Positions are relative to the midpoint of the line: midpoint 40, start position -6 and
    // length 5 give characters 34 to 38. The view points into conc_line, so it is valid only while
    // that text is unchanged.
    const TSortInfoRec w = SortInfoAtSpan(d, span);
    const int start = d.base.midpoint + w.start_position;
    if (w.coll_length <= 0 || start < 0 || start >= d.conc_line.size())
        return {};
    return QStringView(d.conc_line).mid(start, w.coll_length);
}

// The first 8 bytes of a key as a number that orders as they do; zeros past its end.
std::uint64_t keyHead(const std::uint8_t *key, size_t length)
{
    // The first byte ends up highest, so comparing two numbers compares the bytes from left to
    // right. A key of the two bytes 0x41 0x42 becomes 0x4142000000000000.
    std::uint64_t head = 0;
    for (size_t i = 0; i < 8; ++i)
        head = head << 8 | (i < length ? key[i] : 0u);
    return head;
}

// The hit's place in its unit of text-statistics kind k (1 to 4), in percent.
double unitPercent(const TKwickerEntryRec &rec, int k)
{
    return StatsCellAsPercent(rec.base.extras, true, k).value;
}

} // namespace

// The function passed to the base class makes the entries, and makes them as TConcordanceEntry.
// Line depends on that type, because it casts without a check.
TConcordanceList::TConcordanceList(TLXBaseHolder *holder, std::int32_t toolSignature,
                                   TLantrovexList listKind, TGrid_alternatives gridAlternative)
    : TLXEldestSister(
          holder,
          [](TLXBaseDataClass *list, TLXBaseHolder *h) {
              return std::make_unique<TConcordanceEntry>(list, h);
          },
          toolSignature, listKind, gridAlternative)
{
    SetVersionNumber(lxversion::ConcordanceList);
}

TConcordanceList::~TConcordanceList() = default;

void TConcordanceList::SetUnicode(bool unicode)
{
    // Switching Unicode off resets the format only if it was the Unicode one; another format
    // already set is kept.
    TLXEldestSister::SetUnicode(unicode);
    if (unicode)
        SetTextFormat(lxformat::Unicode);
    else if (GetTextFormat() == lxformat::Unicode)
        SetTextFormat(lxformat::NotKnown);
}

TConcordanceEntry *TConcordanceList::Line(int i) const
{
    // A null from Get passes through the cast as null, which is why loops over the lines test the
    // result.
    return static_cast<TConcordanceEntry *>(Get(i));
}

int TConcordanceList::Add(std::unique_ptr<TLXBaseListObject> entry)
{
    // The widest hit is noted before the entry is moved into the base class, since the pointer is
    // empty afterwards. Adding can only raise it.
    if (const auto *line = dynamic_cast<const TConcordanceEntry *>(entry.get()))
        fFattest_hit = std::max(fFattest_hit, line->data().base.hit_characters);
    return TLXEldestSister::Add(std::move(entry));
}

QString TConcordanceList::fileNameOf(const TConcordanceEntry &line) const
{
    // Without a file list each line gets the empty name. prepareSortKeys ranks that name too, so
    // such lines still sort.
    return fileNames ? fileNames->FilenameAt(line.data().base.filenum_1_based_original - 1, true)
                     : QString();
}

// Gives the number shown in a cell. A missing line, and a column with no case here, gives the
// record's default value.
TNumberDisplayAndSinglesRec TConcordanceList::NumericalData(int column, int row) const
{
    TNumberDisplayAndSinglesRec rec;
    const TConcordanceEntry *line = Line(row);
    if (!line)
        return rec;
    const TKwickerEntryRec &d = line->data();
    const bool stats = d.base.ExtraKwickerEntryDatNum != 0;
    if (column == 0) {
        rec.value = float(row + 1);
    } else if (column == 4) {
        rec.value = float(d.base.word_num);
    } else if (column >= 5 && column <= 12) {
        // Columns 5 to 12 are four pairs, each a count followed by its percentage: column 5 is the
        // count for k = 1, column 6 its percentage, and column 12 the percentage for k = 4. Lines
        // without the extra data show as not applicable.
        const int k = (column - 5) / 2 + 1;
        if (!stats)
            rec.value = lxcell::NotApplicable;
        else if ((column - 5) % 2 == 0)
            rec.value = float(d.base.extras.values[k]);
        else {
            rec.value = float(unitPercent(d, k));
            rec.display_kind = lxcell::Percent;
        }
    } else if (column == 14) {
        rec.value = float(d.base.textfile_date);
    } else if (column == 15) {
        rec.value = d.base.percent_of_file;
        rec.display_kind = lxcell::Percent;
    } else if (column > 15) {
        return GetParsedValue(column - StandardNOfHeaders(), row);
    }
    // The whole number is the value with its fraction cut off, so 12.7 gives 12. Parsed columns
    // return earlier and keep the number they came with.
    rec.number = std::int32_t(rec.value);
    return rec;
}

int TConcordanceList::TimelineWordCount(int i) const
{
    const TConcordanceEntry *line = Line(i);
    return line && fileNames
               ? fileNames->TimelineWordCount(line->data().base.filenum_1_based_original - 1)
               : 0;
}

double TConcordanceList::TextualDateAndTime(int i) const
{
    const TConcordanceEntry *line = Line(i);
    // File numbers start at 1, so a line without a file gives 0 here instead of asking for place
    // -1.
    if (!line || !fileNames || line->data().base.filenum_1_based_original < 1)
        return 0;
    return fileNames->TextualDateAndTime(line->data().base.filenum_1_based_original - 1);
}

// Writes the inherited list data and then the spare colours; ReadFromStream must take them in the
// same order. The version number is raised to this list's if it is lower, and is not reduced if
// higher.
bool TConcordanceList::SaveToStream(QIODevice &s)
{
    SetVersionNumber(std::max(lxversion::ConcordanceList, GetVersionNumber()));
    // A line makes several small writes: a file gets them in large blocks.
    lx::BlockWriter block(s);
    QIODevice &out = block.open() ? static_cast<QIODevice &>(block) : s;
    const bool ok = TLXEldestSister::SaveToStream(out) &&
                    lx::writeBytes(out, fSpare_colours.data(), qint64(fSpare_colours.size()));
    // flush stands first so that it runs even after a failed write. A failure in either makes the
    // save fail.
    return block.isOpen() ? block.flush() && ok : ok;
}

// Reads what SaveToStream wrote and then completes it: percentages are worked out if the lines
// lack them, and the file numbers are rebuilt from the lines. A failed read or an empty list
// returns before both steps.
bool TConcordanceList::ReadFromStream(QIODevice &s)
{
    // A line makes several small reads: a file is read in large blocks.
    lx::BlockReader block(s);
    QIODevice &in = block.open() ? static_cast<QIODevice &>(block) : s;
    bool ok = TLXEldestSister::ReadFromStream(in);
    // Data marked fLX4data holds no spare colours, so reading them would run past its end or into
    // other data.
    if (ok && !fLX4data)
        ok = lx::readBytes(in, fSpare_colours.data(), qint64(fSpare_colours.size()));
    if (!ok || Count() == 0)
        return ok;
    // The first line decides for the whole list whether percentages have to be worked out.
    if (Line(0) && !Line(0)->data().base.has_percent) {
        for (int i = 0; i < Count(); ++i) {
            TConcordanceEntry *line = Line(i);
            if (!line)
                continue;
            TKwickerEntryRecBase &b = line->mutableData().base;
            const int words =
                fileNames ? fileNames->FilenameRecordAt(b.filenum_1_based_original - 1, false)
                                .words_in_source_file
                          : 0;
            // Word 250 of a text of 1000 words gives 25. Where the text's length is unknown or 0,
            // a fixed 0.01 avoids dividing by zero.
            b.percent_of_file = words < 1 ? 0.01f : float(double(b.word_num) * 100.0 / words);
            b.has_percent = 1;
        }
    }
    if (fileNames) {
        RebuildFilenameFilenumbersFromConcLines(*fileNames);
        fileNames->EnsureOrderTableAllocated();
    }
    return ok;
}

// Adds a large offset to the other list's file and search-word numbers, so that they cannot be
// confused with the small numbers used here: file 3 becomes 536870914.
// TConcordanceHolder::MergeWith replaces them later through the merge numbers. The other list's
// lines are changed even if the base merge fails.
bool TConcordanceList::MergeWith(TLXSister &other)
{
    attributes |= 16u;
    for (int i = 0; i < other.Count(); ++i)
        if (auto *line = dynamic_cast<TConcordanceEntry *>(other.Get(i))) {
            TKwickerEntryRecBase &b = line->mutableData().base;
            b.filenum_1_based_original += 0x1FFFFFFF;
            b.sw_number += 0x1FFFFFFF;
        }
    return TLXEldestSister::MergeWith(other);
}

// A count of -1 means not yet counted. HighlightedCollocateCount returns a stored count of 0 or
// more as it is, so counts must be wiped here whenever they could be out of date.
void TConcordanceList::ClearHighlightCollocFreqs()
{
    for (int i = 0; i < Count(); ++i)
        if (TConcordanceEntry *line = Line(i)) {
            line->fhighlightnumAndPos.Highlight_number = -1;
            line->fhighlightnumAndPos.clearPositions();
        }
}

void TConcordanceList::ChangeTagColours(const QList<TStoredTagRec> &tags)
{
    if (Holder())
        Holder()->tag_colours_changed = 1;
    for (int i = 0; i < Count(); ++i)
        if (TConcordanceEntry *line = Line(i))
            line->mutableData().tag_positions_in_line.ChangeColoursTo(tags);
}

void TConcordanceList::RebuildFilenameFilenumbersFromConcLines(TKwickerFilenamelist &names)
{
    // Numbers already known are left alone; TConcordanceHolder::MergeWith sets this flag to
    // protect the ones it has just given.
    if (names.OriginalFilenumbersKnown)
        return;
    for (int i = 0; i < Count(); ++i)
        if (const TConcordanceEntry *line = Line(i)) {
            // A number outside the list is passed on as -1: with 5 names, a line naming file 6
            // gives n = 5, which is not below 5.
            const int n = line->data().base.filenum_1_based_original - 1;
            names.SetOriginalFilenumber(n >= 0 && n < names.Count() ? n : -1);
        }
}

// True once there are n lines for each planned search: 3 searches with n = 100 need 300 lines.
// With no searches planned, no lines are needed.
bool TConcordanceList::EnoughLines(int n) const
{
    const float product = float(fsearch_words_to_seek) * float(n);
    return double(Count()) >= std::nearbyint(double(product));
}

// Finds the bare word at a position as a start and an end just past it, with no markup around a
// centre word and no punctuation after it. Nothing is returned if there is no word, if it does not
// end before the limit, or if trimming leaves it empty.
std::optional<TWordAtSpan> TConcordanceList::WordAtSpan(const TKwickerEntryRec &rec,
                                                        TConcordance_span span, int limit) const
{
    const TSortInfoRec w = SortInfoAtSpan(rec, span);
    if (w.coll_length <= 0)
        return std::nullopt;
    const QString &text = rec.conc_line;
    limit = std::min<int>(limit, int(text.size()));
    int start = rec.base.midpoint + w.start_position;
    int end = start + w.coll_length;
    if (start < 0 || end >= limit)
        return std::nullopt;
    // Only the centre word may carry markup. A '<' directly before it is taken in first, so that
    // the loop below can see the whole tag.
    if (span == lxspan::Centre) {
        if (start > 0 && text[start - 1] == u'<')
            --start;
        if (rec.base.sw_contains_a_tag) {
            // Strips whole tags from both ends, however many there are: in <b>cat</b> the start
            // moves from 0 to 3 and the end from 10 to 6, leaving cat. A tag that is not complete
            // within the word stops the loop.
            while (start < end && text[start] == u'<') {
                const qsizetype close = text.indexOf(u'>', start);
                if (close < 0 || close >= end)
                    break;
                start = int(close) + 1;
            }
            while (end > start && text[end - 1] == u'>') {
                const qsizetype open = text.lastIndexOf(u'<', end - 1);
                if (open < start)
                    break;
                end = int(open);
            }
        }
    }
    // Trims only at the end: "cat," loses its comma, while a leading sign stays.
    while (end > start && !text[end - 1].isLetterOrNumber())
        --end;
    if (end <= start)
        return std::nullopt;
    TWordAtSpan out{start, end, 0};
    if (span >= lxspan::L5 && span <= lxspan::R5) {
        // Tag records are kept for L5 to R5 alone, so the position is turned into an index from 0.
        // The stored number counts from 1, and 0 means no tag.
        const int tagRecord =
            rec.tag_positions_in_line.extrainfo.tag_sort_numbers_1Based[span - lxspan::L5];
        if (tagRecord > 0)
            out.tagNumber = rec.tag_positions_in_line.TagNumberAt(tagRecord - 1);
    }
    return out;
}

// --- sorting ---

std::uint8_t TConcordanceList::HeaderColumnToSortNeeded(TSortLevel level, int column) const
{
    // The counterpart of HeaderColumnFromConcSort. The word column has no system of its own and
    // takes the one set for the level, so it depends on concSettings being up to date.
    switch (column) {
    case -9:
        return 30;
    case -8:
        return 29;
    case -7:
        return 28;
    case -6:
        return 27;
    case -5:
        return 6;
    case 1:
        return level >= 0 && level < 3 ? concSettings.sort_systems[level] : 0;
    case 2:
        return 12;
    case 3:
        return 15;
    case 4:
        return 18;
    case 13:
        return 13;
    case 14:
        return 14;
    case 15:
        return 17;
    default:
        // Columns 5 to 12 map straight to systems 19 to 26.
        if (column >= 5 && column <= 12)
            return std::uint8_t(19 + column - 5);
        return kNoConcordanceSort;
    }
}

int TConcordanceList::HeaderColumnFromConcSort(int system)
{
    // Indexed by system. Systems 0 to 11 share column 1, so the column alone does not identify
    // them; 15 and 16 share column 3. An unknown system falls back to column 1.
    static const int columns[kConcordanceSortSystems] = {1, 1, 1,  1,  1,  1,  1,  1,  1, 1, 1,
                                                         1, 2, 13, 14, 3,  3,  15, 4,  5, 6, 7,
                                                         8, 9, 10, 11, 12, -6, -7, -8, -9};
    return system >= 0 && system < kConcordanceSortSystems ? columns[system] : 1;
}

bool TConcordanceList::Set1Sort(TSortLevel level, int column, TToggle toggle)
{
    const bool ok = TLXEldestSister::Set1Sort(level, column, toggle);
    if (!ok)
        return ok;
    // Read back after the base class has accepted the column, because the column may stand for
    // different systems.
    const int system = SortSystem(level);
    if (level == 0)
        SortBlock().main_sort_by_word = system <= 10 ? 1 : 0;
    // These systems depend on the case setting. System 28 is among them because counting
    // highlighted collocates compares words through the same collator.
    if (system <= 10 || system == 12 || system == 28)
        TryToSetCaseSensitive();
    return ok;
}

void TConcordanceList::SetSortSettingsToDefault(bool clearAll)
{
    TLXEldestSister::SetSortSettingsToDefault(clearAll);
    Set1Sort(0, 1, false);
}

void TConcordanceList::SetSortAlphAscending()
{
    // Puts lines in order of file name, and within a file in order of word number.
    Set1Sort(0, HeaderColumnFromConcSort(13), false);
    Set1Sort(1, HeaderColumnFromConcSort(18), false);
}

void TConcordanceList::Set2ConcSorts(int one, int two, int maxSort)
{
    // The limit of 1 keeps the third level from being set, so the 0 passed for it has no effect.
    Set3ConcSorts(one, two, 0, std::min(maxSort, 1));
}

void TConcordanceList::Set3ConcSorts(int one, int two, int three, int maxSort)
{
    // A sort by the word column takes its system from the settings: set it there first.
    const auto set = [&](int level, int system) {
        const int column = HeaderColumnFromConcSort(system);
        if (column == 1)
            concSettings.sort_systems[level] = std::uint8_t(system);
        Set1Sort(level, column, false);
    };
    set(0, one);
    if (maxSort >= 1)
        set(1, two);
    if (maxSort >= 2)
        set(2, three);
    // The first level is set whatever maxSort says; a limit below 0 counts as 0 and one above 2 as
    // 2.
    SetSortLevelsAvailable(std::clamp(maxSort, 0, 2));
}

void TConcordanceList::TryToSetCaseSensitive()
{
    // Read as a yes or no when the collator is configured: 0 keeps case apart, and any other value
    // ignores it.
    my_default_sort = concSettings.case_sensitive ? 0 : 16;
}

void TConcordanceList::CompleteResort(int column)
{
    ClearHighlightCollocFreqs();
    TLXEldestSister::DoASort(column, 0, Count() - 1);
}

void TConcordanceList::CompleteResort(std::int32_t newLCID, int column)
{
    SetLCID(newLCID);
    if (Holder())
        Holder()->SetLCID(newLCID);
    CompleteResort(column);
}

QString TConcordanceList::SortWordAt(const TConcordanceEntry &line, TConcordance_span span) const
{
    return sortWordView(line.data(), span).toString();
}

// Counts how often the highlighted collocate stands around this hit, noting the positions. The
// result is stored in the line, so repeated calls cost nothing until ClearHighlightCollocFreqs
// resets it.
int TConcordanceList::HighlightedCollocateCount(TConcordanceEntry &line) const
{
    THighlightNumAndPos &h = line.fhighlightnumAndPos;
    if (h.Highlight_number >= 0)
        return h.Highlight_number;
    const TKwickerEntryRec &d = line.data();
    const int stop = concSettings.collocates_stop_at;
    const int left = CollocateSpanLimit(false, MinSpan(m_horizons), stop, d);
    const int right = CollocateSpanLimit(true, MaxSpan(m_horizons), stop, d);
    const QString wanted =
        IsUnicode() ? HighlightRec.colloc_w : line.InListWidth(HighlightRec.colloc_w);
    // The method is const but the collator has to be set up first. When called while sort keys are
    // being made, this repeats the language and case setting of prepareSortKeys, so the keys are
    // not affected.
    const_cast<TLocaleCollator &>(m_collator).Configure(GetLCID(), my_default_sort != 0);
    int count = 0;
    h.clearPositions();
    const auto test = [&](int p) {
        const TSortInfoRec w = SortInfoAtSpan(d, TConcordance_span(p));
        if (w.coll_length <= 0 ||
            m_collator.Compare(SortWordAt(line, TConcordance_span(p)), wanted) != 0)
            return;
        h.addPosition(TConcordance_span(p));
        ++count;
    };
    // With any position allowed, the centre is tested first, then the left side outwards from 49
    // and the right side outwards from 51, each up to its limit. A single chosen position outside
    // the limits counts as 0.
    if (HighlightRec.span_pos == lxspan::Any) {
        test(lxspan::Centre);
        if (!HighlightRec.only_right)
            for (int p = 49; p >= left; --p)
                test(p);
        if (!HighlightRec.only_left)
            for (int p = 51; p <= right; ++p)
                test(p);
    } else if (HighlightRec.span_pos >= left && HighlightRec.span_pos <= right) {
        test(HighlightRec.span_pos);
    }
    h.Highlight_number = count;
    return count;
}

// Fills one level of a line's sort key according to that level's system. Numbers go into value as
// raw bits, plain texts into text, and locale keys into the shared buffer of the level.
void TConcordanceList::makeKey(TConcordanceEntry &line, int level)
{
    const int system = SortSystem(level);
    const size_t l = size_t(level);
    TLineSortKeys &k = line.sort_key;
    // Cleared first, so nothing from an earlier sort by another system remains where a case below
    // stores nothing.
    k.value[l] = 0;
    k.at[l] = k.length[l] = 0;
    k.text[l] = QString();
    const TKwickerEntryRec &d = line.data();
    // A locale key is made into the list's key bytes; while the collator compares texts
    // instead (no keys could be made), the text is kept.
    const auto locale = [&](QStringView text, const QString *whole) {
        if (!m_keysReady) {
            // When the key is a complete QString it is assigned as such, which shares its data
            // instead of copying the characters.
            k.text[l] = whole ? *whole : text.toString();
            return;
        }
        std::vector<std::uint8_t> &bytes = m_keyBytes[l];
        const size_t at = bytes.size();
        // Beyond 4 GiB of keys the places no longer fit: compare through the collator.
        if (at > 0xFFFFFFF0u || !m_collator.AppendSortKey(text, bytes)) {
            m_keysReady = false;
            return;
        }
        // The place is stored as an offset, not a pointer, because the buffer may move in memory
        // as later keys are appended.
        k.at[l] = std::uint32_t(at);
        k.length[l] = std::uint32_t(bytes.size() - at);
        k.value[l] = keyHead(bytes.data() + at, k.length[l]);
    };
    // A negative number looks like a huge unsigned one here. CompareWithBase turns the bits back
    // into the signed type before comparing.
    const auto integer = [&](std::int64_t v) { k.value[l] = std::bit_cast<std::uint64_t>(v); };
    const auto real = [&](double v) { k.value[l] = std::bit_cast<std::uint64_t>(v); };
    switch (system) {
    case 11: {
        const TSortInfoRec w = d.other_context_words.SortInfoRecordAt(0);
        const int start = d.base.midpoint + w.start_position;
        if (d.other_context_words.Count() > 0 && w.coll_length > 0 && start >= 0)
            k.text[l] = d.conc_line.mid(start, w.coll_length);
        break;
    }
    case 12:
        k.text[l] = line.GetCategory();
        break;
    case 13:
        // A name that was not ranked gets -1 and so sorts before the ranked ones.
        integer(m_fileRank.value(fileNameOf(line), -1));
        break;
    case 14:
        real(d.base.textfile_date);
        break;
    case 15: {
        // A starting point past the end of the text is drawn back to the end, giving an empty key.
        const int from =
            std::min<int>(d.base.tag_context_sort_Ptrpos, int(d.tagfile_tag_context.size()));
        locale(QStringView(d.tagfile_tag_context).mid(from), nullptr);
        break;
    }
    case 16:
        integer(d.base.tag_context_distance_from_SW);
        break;
    case 17:
        real(d.base.percent_of_file);
        break;
    case 18:
        integer(d.base.word_num);
        break;
    case 19:
    case 21:
    case 23:
    case 25:
        // Systems 19, 21, 23 and 25 give k = 1, 2, 3 and 4; the percentages below do the same from
        // 20 to 26.
        integer(d.base.extras.values[(system - 19) / 2 + 1]);
        break;
    case 20:
    case 22:
    case 24:
    case 26:
        real(unitPercent(d, (system - 20) / 2 + 1));
        break;
    case 27:
        integer(LineMeanWordRank(line));
        break;
    case 28:
        integer(HighlightedCollocateCount(line));
        break;
    case 29:
        locale(d.conc_line, &d.conc_line);
        break;
    case 30:
        integer(d.base.byte_position);
        break;
    default:
        if (system <= 10)
            locale(sortWordView(d, SortSpanFromSort(TConcordance_sort_system(system))), nullptr);
        break;
    }
}

// Makes the keys of the lines from first to last for each level in use. If a single locale key
// fails, all are made again as texts, because CompareWithBase uses one way of comparing for the
// whole list.
void TConcordanceList::prepareSortKeys(int from, int to)
{
    m_collator.Configure(GetLCID(), my_default_sort != 0);
    for (auto &bytes : m_keyBytes)
        bytes.clear();
    // Set before the keys are made, since makeKey looks at it for each one and clears it on
    // failure.
    m_keysReady = true;
    const int levels = SortLevelsInUse();
    // File names are ranked once, so that lines compare their ranks.
    m_fileRank.clear();
    for (int l = 0; l < levels; ++l)
        if (SortSystem(l) == 13) {
            // The empty name is ranked along with the others for lines without a known file. Names
            // that compare as equal share a rank: four sorted names whose middle two are equal get
            // 0, 1, 1, 2.
            QStringList names{QString()};
            for (int n = 0; fileNames && n < fileNames->Count(); ++n)
                names.append(fileNames->FilenameAt(n, false));
            std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
                return Compare2Strings(a, b) < 0;
            });
            int rank = 0;
            for (qsizetype n = 0; n < names.size(); ++n) {
                if (n > 0 && Compare2Strings(names[n - 1], names[n]) != 0)
                    ++rank;
                m_fileRank.insert(names[n], rank);
            }
            // One ranking serves all levels.
            break;
        }
    const auto makeKeys = [&] {
        for (int i = from; i <= to; ++i)
            if (TConcordanceEntry *line = Line(i))
                for (int l = 0; l < levels; ++l)
                    makeKey(*line, l);
    };
    try {
        makeKeys();
    } catch (const std::bad_alloc &) {
        m_keysReady = false;
    }
    if (!m_keysReady) {
        // Some key could not be made: every line keeps its texts for the collator instead.
        for (auto &bytes : m_keyBytes)
            std::vector<std::uint8_t>().swap(bytes);
        try {
            makeKeys();
        } catch (const std::bad_alloc &) {
            // The lines without texts sort as empty texts.
        }
    }
}

// Sorts a range of lines. Highlight counts are wiped first because a key may be made from them,
// and the range is cut to the list, so an empty list makes no keys. The buffers are freed
// afterwards, which leaves the offsets in the lines without meaning until the next sort.
void TConcordanceList::DoASort(int column, int from, int to)
{
    ClearHighlightCollocFreqs();
    from = std::max(from, 0);
    to = std::min(to, Count() - 1);
    prepareSortKeys(from, to);
    TLXEldestSister::DoASort(column, from, to);
    for (auto &bytes : m_keyBytes)
        std::vector<std::uint8_t>().swap(bytes);
    m_keysReady = false;
}

void TConcordanceList::SetBase(const TLXBaseListObject &entry, int level)
{
    TLXEldestSister::SetBase(entry, level);
    // Only a pointer is kept, so the line must stay alive while others are compared with it.
    if (level >= 0 && level < 3)
        m_pivot[size_t(level)] = static_cast<const TConcordanceEntry *>(&entry);
}

// Negative means that the entry belongs before the base line. With no base set, or a level out of
// range, everything counts as equal.
int TConcordanceList::CompareWithBase(const TLXBaseListObject &entry, int level) const
{
    if (level < 0 || level >= 3 || !m_pivot[size_t(level)])
        return 0;
    const size_t l = size_t(level);
    const TLineSortKeys &a = static_cast<const TConcordanceEntry &>(entry).sort_key;
    const TLineSortKeys &b = m_pivot[l]->sort_key;
    switch (keyKindOf(SortSystem(level))) {
    case KeyKind::Locale: {
        if (!m_keysReady)
            return m_collator.Compare(a.text[l], b.text[l]);
        // Most of the work can end here: differing first 8 bytes settle the order without a look
        // at the buffers.
        if (a.value[l] != b.value[l])
            return a.value[l] < b.value[l] ? -1 : 1;
        // The keys end with their only 0 byte: comparing up to the shorter end orders them as
        // whole strings.
        const std::uint32_t n = std::min(a.length[l], b.length[l]);
        // The heads are equal and the shorter key lies wholly within them, so only the lengths are
        // left to compare.
        if (n <= 8)
            return compareInts(a.length[l], b.length[l]);
        const std::uint8_t *bytes = m_keyBytes[l].data();
        // The first 8 bytes are known to be equal and are skipped. Keys of 12 and 20 bytes compare
        // 4 more bytes, and if those match too, the shorter key comes first.
        const int c = std::memcmp(bytes + a.at[l] + 8, bytes + b.at[l] + 8, n - 8);
        return c != 0 ? (c < 0 ? -1 : 1) : compareInts(a.length[l], b.length[l]);
    }
    case KeyKind::Text:
        return Compare2Strings(a.text[l], b.text[l]);
    case KeyKind::Integer:
        return compareInts(std::bit_cast<std::int64_t>(a.value[l]),
                           std::bit_cast<std::int64_t>(b.value[l]));
    case KeyKind::Float:
        return compareFloats(std::bit_cast<double>(a.value[l]), std::bit_cast<double>(b.value[l]));
    case KeyKind::None:
        break;
    }
    return 0;
}
