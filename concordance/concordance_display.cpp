/*
 * Turns a stored concordance line into the text that a grid cell or an export shows, together with
 * the coloured stretches that belong to it. DisplayedLine works on a copy of the text and first
 * gathers the stretches of the hit, the context words and the tags in SortAndTagPosList. From then
 * on an edit that moves characters is paired with a call that shifts the list, so text and
 * stretches must change together. The result is cut to a window centred on the hit, and
 * words_and_tags is built from what is left. DrawgridDataRec runs this for column 1 and then asks
 * where the hit was put.
 */
#include "concordance/concordance_list.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/logging.h"
#include "platform/text/dates.h"
#include "runtime/conc_spans.h"

#include <algorithm>
#include <array>
#include <tuple>
#include <vector>

namespace {

// The first letter outside a tag decides; digits, blanks and quotes are passed over. In "</s> 12
// The" the T is reached and gives true. An unclosed "<" or a text without further letters gives
// false.
bool upperLetterFollows(const QString &text, int from)
{
    for (int i = from; i < text.size(); ++i) {
        if (text[i] == u'<') {
            const qsizetype close = text.indexOf(u'>', i);
            if (close < 0)
                return false;
            // This lands on the ">", and the loop's own step moves past it.
            i = int(close);
            continue;
        }
        if (text[i].isLetter())
            return text[i].isUpper();
    }
    return false;
}

// The stop in "3.14" fails on the digit after it and the one in "etc. and" on the small letter. A
// stop at the very end of the text fails too, since no letter follows it.
bool isSentenceEnd(const QString &text, int i)
{
    const QChar c = text[i];
    if (c != u'.' && c != u'!' && c != u'?')
        return false;
    if (i + 1 < text.size() && text[i + 1].isDigit())
        return false;
    return upperLetterFollows(text, i + 1);
}

} // namespace

// Blanks the hit and widens it to width. With width 10 and a hit of 4, pad is 6: four characters
// turn to spaces and six more go in before them. A hit as wide as width or wider is blanked
// without an insertion. Positions in rec are changed, so a caller that must keep its record passes
// a copy.
void PadHitToWidth(QString &line, int width, TKwickerEntryRec &rec)
{
    const TSortInfoRec hit = rec.base.fixed_sort_positions[5];
    const int l = std::max<int>(hit.coll_length, 0);
    const int from = std::clamp(rec.base.midpoint + hit.start_position, 0, int(line.size()));
    const int pad = width - l;
    // Slots 6 to 10 are the words right of the hit. Start positions count from the midpoint, so
    // those on the left stay valid.
    if (pad > 0)
        for (int k = 6; k < 11; ++k)
            rec.base.fixed_sort_positions[k].start_position =
                std::int16_t(rec.base.fixed_sort_positions[k].start_position + pad);
    // The stored length may run past the end of the text, so the blanking stops there.
    const int to = std::min<int>(int(line.size()), from + l);
    for (int i = from; i < to; ++i)
        line[i] = u' ';
    if (pad > 0)
        line.insert(from, QString(pad, u' '));
}

// The lists and the hit are reset before the row is looked up, so a row without a line leaves
// nothing behind from the row drawn before it.
QString TConcordanceList::DisplayedLine(int row, int exportWidth)
{
    words_and_tags.Clear();
    SortAndTagPosList.Clear();
    m_displayedHit = {0, 0};
    TConcordanceEntry *line = Line(row);
    if (!line)
        return {};
    const TKwickerEntryRec &rec = line->data();
    QString text = rec.conc_line;
    // Each replacement is one character for one, so stored positions stay valid. It has to come
    // first, as the tag steps below look for real angle brackets.
    for (QChar &c : text) {
        if (c == QChar(1))
            c = u' ';
        else if (c == QChar(0x19))
            c = u'<';
        else if (c == QChar(0x18))
            c = u'>';
    }
    int midpoint = rec.base.midpoint;
    // The filler has 13 characters: a text of 20 with its midpoint at 40 grows to 33, then 46.
    // Afterwards the midpoint is a valid index.
    if (text.size() < midpoint) {
        // The midpoint is an int16, so this ends within a few thousand steps.
        while (text.size() <= midpoint)
            text += QStringLiteral(" (short line)");
        AddToLogFile(QStringLiteral("concordance line %1 is shorter than its midpoint").arg(row));
    }

    // The hit, blanked and widened when asked; characters after it then stand pad further on.
    const TSortInfoRec hitRec = rec.base.fixed_sort_positions[5];
    // Taken before padding and clamped as PadHitToWidth does it, so both mean the same place.
    const int hitFrom = std::clamp(midpoint + hitRec.start_position, 0, int(text.size()));
    const int hitWord = std::max<int>(hitRec.coll_length, 0);
    int pad = 0;
    if (concSettings.blanking) {
        // PadHitToWidth moves positions in the record it is given, and the stored line must keep
        // its own.
        TKwickerEntryRec padded = rec;
        PadHitToWidth(text, fFattest_hit, padded);
        pad = std::max(fFattest_hit - hitWord, 0);
    }
    // With the hit at 100, 4 characters long and a pad of 6, a word at 105 goes to 111 and one at
    // 90 stays.
    const auto placed = [&](int at) { return at >= hitFrom + hitWord ? at + pad : at; };

    // The stretches, in the line as padded: the words at their context positions, the other
    // context words, the tags. The sort words are what each level in use sorts by (the
    // settings' word sort when the level sorts on the line column), so a level that sorts on
    // another column colours no word.
    std::array<int, 3> sortSpans{lxspan::Any, lxspan::Any, lxspan::Any};
    for (int level = 0; level < std::min(SortLevelsInUse(), 3); ++level) {
        const std::uint8_t system = SortSystem(level);
        // Up to 10 the span follows from the sort number without looking at the line. System 11
        // takes it from the line itself, so the coloured word can differ from row to row.
        if (system <= 10)
            sortSpans[size_t(level)] = SortSpanFromSort(system);
        else if (system == 11 && rec.other_context_words.Count() > 0)
            sortSpans[size_t(level)] = rec.base.context_word_span;
    }
    const THighlightNumAndPos &lit = line->fhighlightnumAndPos;
    // The hit counts as highlighted only when it is the one highlighted position.
    const bool centreAloneLit = lit.Highlight_span_pos_set[0] == 1ull << lxspan::Centre &&
                                lit.Highlight_span_pos_set[1] == 0;
    // Context positions run from 0 to 100, however many further collocates a damaged line
    // claims.
    const int leftmost = std::max<int>(OuterSpan(rec, true), lxspan::FurthestLeft);
    // OuterSpan doesn't clamp: 60 further collocates on the right would give 115, which is cut to
    // 100 here.
    const int rightmost = std::min<int>(OuterSpan(rec, false), lxspan::FurthestRight);
    for (int p = leftmost; p <= rightmost; ++p) {
        const TConcordance_span span = TConcordance_span(p);
        const TSortInfoRec w = SortInfoAtSpan(rec, span);
        TSortAndTagRec s;
        s.span = span;
        if (span == lxspan::Centre) {
            s.start = hitFrom;
            s.length = concSettings.blanking ? hitWord + pad : hitWord;
            if (!concSettings.blanking) {
                // For "<b>cat</b>" at 10, the start moves to 13 and the end from 20 to 16, which
                // leaves the 3 characters of "cat". A blanked hit is all spaces and needs no such
                // trimming.
                int end = std::min<int>(s.start + s.length, int(text.size()));
                // A tag that opens the hit is left out of it.
                while (s.start < end && text[s.start] == u'<') {
                    const qsizetype close = text.indexOf(u'>', s.start);
                    if (close < 0 || close >= end)
                        break;
                    s.start = int(close) + 1;
                }
                // A tag that closes the hit is left out of it, unless the search word
                // carries tags of its own.
                while (!rec.base.sw_contains_a_tag && end > s.start && text[end - 1] == u'>') {
                    const qsizetype open = text.lastIndexOf(u'<', end - 1);
                    // Stripping a tag that begins at the start would leave an empty hit, so the
                    // hit keeps it. A missing "<" gives -1 and ends here as well.
                    if (open <= s.start)
                        break;
                    end = int(open);
                }
                s.length = end - s.start;
            }
        } else {
            // No length means no word at this position. The centre isn't skipped this way, so an
            // empty hit still gets its stretch.
            if (w.coll_length <= 0)
                continue;
            s.start = placed(midpoint + w.start_position);
            s.length = w.coll_length;
        }
        // One position can be added several times under different kinds: highlighted, search word
        // and sort word. ResolveOverlaps settles them later.
        if (HighlightRec.active &&
            (span == lxspan::Centre ? centreAloneLit : lit.hasPosition(span))) {
            s.kind = lxstretch::Highlighted;
            SortAndTagPosList.Add(s);
        }
        if (span == lxspan::Centre) {
            s.kind = lxstretch::SearchWord;
            SortAndTagPosList.Add(s);
        }
        for (size_t level = 0; level < sortSpans.size(); ++level)
            if (sortSpans[level] == span) {
                // Relies on the kinds for the sort levels being numbered consecutively from
                // FirstSort.
                s.kind = std::uint8_t(lxstretch::FirstSort + level);
                SortAndTagPosList.Add(s);
            }
    }
    for (int i = 0; i < rec.other_context_words.Count(); ++i) {
        const TSortInfoRec w = rec.other_context_words.SortInfoRecordAt(i);
        TSortAndTagRec s;
        s.start = placed(midpoint + w.start_position);
        s.length = w.coll_length;
        s.kind = lxstretch::ContextWord;
        SortAndTagPosList.Add(s);
    }
    for (int i = 0; i < rec.tag_positions_in_line.Count(); ++i) {
        const TTagPositionRec t = rec.tag_positions_in_line.TagPositionRecordAt(i);
        // Unlike word positions, tag_position counts from the start of the line, hence the
        // subtraction. The distance is measured before padding. A used_length of 0 is how
        // SetToZeroLength switches a tag off.
        if (t.used_length <= 0 || t.tag_position <= 0 ||
            std::abs(t.tag_position - midpoint) > concSettings.tag_distance)
            continue;
        TSortAndTagRec s;
        s.start = placed(t.tag_position);
        s.length = t.used_length;
        s.kind = lxstretch::Tag;
        s.tag_number = t.tagnumber_1Based;
        s.colours[0] = t.tag_colours[0];
        s.colours[1] = t.tag_colours[1];
        // Hiding is just noted here; the text is cut further down, once the overlaps are settled.
        s.hide = KindSelected(t.tagnumber_1Based, concSettings.hide_options,
                              concSettings.display_options);
        SortAndTagPosList.Add(s);
    }
    // Must run before the tags are shortened, while the offsets still fit the text whose length is
    // passed.
    SortAndTagPosList.ResolveOverlaps(int(text.size()));

    // Hidden tags are taken out, tags with a shorter display text shown as it; later stretches
    // and the midpoint move by what changed. A stretch that starts with "<" reaches its ">".
    for (int i = 0; i < SortAndTagPosList.Count(); ++i) {
        // Fetched anew on each turn, because shortening an earlier tag has moved the stretches
        // after it.
        const TSortAndTagRec s = SortAndTagPosList.GetADataRec(i);
        if (s.length <= 0)
            continue;
        if (s.kind == lxstretch::Tag) {
            // Tag numbers count from 1 and savedTagTexts from 0. A tag with no saved text is shown
            // as it stands.
            const QString shown = s.hide ? QString() : savedTagTexts.value(s.tag_number - 1);
            if (s.hide || (!shown.isEmpty() && shown.size() < s.length)) {
                text.replace(s.start, s.length, shown);
                const int delta = int(shown.size()) - s.length;
                // Say a tag of 8 at 20 is shown as 3 characters. A midpoint at 50 moves to 45, and
                // one inside the tag at 25 is pulled back to 23.
                if (midpoint >= s.start + s.length)
                    midpoint += delta;
                else if (midpoint > s.start)
                    midpoint = std::min<int>(midpoint, s.start + int(shown.size()));
                SortAndTagPosList.ChangeLength(i, int(shown.size()));
                // The place of a removed tag now holds what followed it. If that is another "<",
                // the widening below would give the empty stretch the next tag's text.
                if (shown.isEmpty())
                    continue;
            }
        }
        if (s.start < text.size() && text[s.start] == u'<') {
            const qsizetype close = text.indexOf(u'>', s.start);
            if (close >= 0)
                SortAndTagPosList.Widen(i, int(close) + 1 - s.start);
        }
    }

    // The hit as arranged: its stretches, or its place when it has none.
    const auto hitRange = [&](int fallback) {
        // The hit may have been split, so this runs from the first centre stretch to the end of
        // the last, which needs the list in text order. Tags are passed over because their span is
        // not set above.
        int from = -1;
        int to = -1;
        for (const TSortAndTagRec &s : SortAndTagPosList.Items())
            if (s.kind != lxstretch::Tag && s.span == lxspan::Centre) {
                if (from < 0)
                    from = s.start;
                to = s.start + s.length;
            }
        return from < 0 ? std::pair(fallback, fallback) : std::pair(from, to);
    };
    auto [hitStart, hitEnd] = hitRange(std::clamp(midpoint, 0, int(text.size())));

    // Only the hit's sentence.
    if (concSettings.display_options & 8) {
        int from = -1;
        int to = -1;
        if (!sentenceMarker.isEmpty()) {
            // The kept part starts after the marker before the hit and includes the marker that
            // closes it. A side where no marker is found is left whole.
            const qsizetype back = text.lastIndexOf(sentenceMarker, std::max(hitStart - 1, 0));
            if (back >= 0)
                from = int(back + sentenceMarker.size());
            const qsizetype fwd = text.indexOf(sentenceMarker, hitEnd);
            if (fwd >= 0)
                to = int(fwd + sentenceMarker.size());
        } else {
            // Both loops go outwards from the hit and stop at the nearest end. In "One. Two hit
            // here. Three" they give 4 and 18, which keeps " Two hit here.".
            for (int i = hitStart - 1; i >= 0 && from < 0; --i)
                if (isSentenceEnd(text, i))
                    from = i + 1;
            for (int i = hitEnd; i < text.size() && to < 0; ++i)
                if (isSentenceEnd(text, i))
                    to = i + 1;
        }
        // Written to the stored line, so drawing a row also updates this flag.
        line->found_both_ends_of_sentence = from >= 0 && to >= 0;
        // Overwritten with blanks and not cut, so that the stretches keep their places.
        for (int i = 0; i < std::max(from, 0); ++i)
            text[i] = u' ';
        for (int i = std::max(to, 0); to >= 0 && i < text.size(); ++i)
            text[i] = u' ';
    }

    // Only the text between the tag strings round the hit.
    if ((concSettings.display_options & 16) && !tag_string_only_on.isEmpty()) {
        // The last opening string that starts at or before the midpoint counts. If there is none,
        // nothing is inside and the whole text is masked.
        const qsizetype on = text.lastIndexOf(tag_string_only_on, std::max(midpoint, 0));
        const qsizetype off =
            on < 0 ? -1 : text.indexOf(tag_string_only_off, on + tag_string_only_on.size());
        for (int i = 0; i < text.size(); ++i) {
            const bool inside =
                on >= 0 && i >= on && (off < 0 || i < off + tag_string_only_off.size());
            // Blanks stay, so the word shapes and all offsets are kept.
            if (!inside && text[i] > u' ')
                text[i] = QChar(0x2026);
        }
    }

    // Markers round the hit and the other context words when only the text is shown, from the
    // right so that the places still to mark stay where they are.
    if (concordance_textOnly) {
        const QString cw = GetConcContextWordMarker();
        const QString sw = GetConcSearchWordMarker();
        struct Marked
        {
            int from;
            int to;
            const QString *marker;
        };
        std::vector<Marked> marked;
        if (hitEnd > hitStart)
            marked.push_back({hitStart, hitEnd, &sw});
        for (const TSortAndTagRec &s : SortAndTagPosList.Items())
            if (s.kind == lxstretch::ContextWord)
                marked.push_back({s.start, s.start + s.length, &cw});
        std::sort(marked.begin(), marked.end(),
                  [](const Marked &a, const Marked &b) { return a.from > b.from; });
        for (const Marked &m : marked) {
            const int n = int(m.marker->size());
            // The right end goes in first, since inserting at m.from would move m.to.
            text.insert(m.to, *m.marker);
            SortAndTagPosList.InsertCharacters(m.to, n);
            text.insert(m.from, *m.marker);
            SortAndTagPosList.InsertCharacters(m.from, n);
            // A stretch that ends at or before the midpoint pushes it by both markers, one that
            // contains it by the left marker alone.
            if (m.to <= midpoint)
                midpoint += 2 * n;
            else if (m.from <= midpoint)
                midpoint += n;
        }
        std::tie(hitStart, hitEnd) = hitRange(std::clamp(midpoint, 0, int(text.size())));
    }

    // Leaves one blank at the end, also for an empty text, whatever the blanking above left there.
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    text += u' ';

    const int w = exportWidth > 0 ? exportWidth : concSettings.characters_to_save_on_disk;
    int from = 0;
    if (w > 0) {
        // With a hit at 100 to 106 and a width of 80, the window starts at 63 and the hit shows at
        // 37. A hit at 20 to 26 gives -17, so 17 blanks go in front and it shows at 37 too. This
        // lines the hits up in a column.
        from = hitStart + (hitEnd - hitStart) / 2 - w / 2;
        if (from < 0)
            text.prepend(QString(-from, u' '));
        text = text.mid(std::max(from, 0), w);
    }
    SortAndTagPosList.Window(from, int(text.size()));
    // Subtracting from covers both cases, as a negative value adds the blanks put in front.
    m_displayedHit = {hitStart - from, hitEnd - hitStart};
    words_and_tags.Build(int(text.size()), SortAndTagPosList);
    return text;
}

// The base class fills the record first and the cases then replace parts of it. Row goes to it by
// reference, so the line is looked up after that call.
TGrid_data_rec TConcordanceList::DrawgridDataRec(int column, int &row, TGrid_alternatives alt)
{
    TGrid_data_rec rec = TLXEldestSister::DrawgridDataRec(column, row, alt);
    const TConcordanceEntry *line = Line(row);
    if (!line) {
        rec.no_value = true;
        return rec;
    }
    switch (column) {
    case 1:
        rec.text = DisplayedLine(row);
        rec.is_main_word_column = true;
        rec.data_type = kConcLineDataType;
        // Valid after DisplayedLine has run for this same row. The grid's position counts from 1.
        rec.search_word_position = DisplayedHitStart() + 1;
        rec.search_word_length = DisplayedHitLength();
        return rec;
    case 2:
    case 3:
        return rec;
    case 13:
        // This column is the file name, which is withheld while the hits are blanked.
        if (concSettings.blanking)
            rec.text.clear();
        return rec;
    case 14: {
        const double date = line->data().base.textfile_date;
        rec.value = date;
        // A date of 0 or less means none and shows as empty, while the value still carries the
        // number.
        rec.text =
            date > 0 ? lx::DaysToDateTime(date).toString(QStringLiteral("yyyy.MM.dd")) : QString();
        return rec;
    }
    default:
        break;
    }
    const TNumberDisplayAndSinglesRec n = NumericalData(column, row);
    rec.text.clear();
    rec.value = n.value;
    rec.display_kind = n.display_kind;
    CheckForDontShowConstAndDecimals(rec, OneGridHeading(column, alt));
    ColourPercentageCell(rec);
    // Set last, because the number formatting above would otherwise decide what this column shows.
    if (column == 0)
        rec.text = QString::number(row + 1);
    return rec;
}
