#include "concordance/concordance_list.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/logging.h"
#include "runtime/conc_spans.h"

#include <algorithm>

namespace {

// A stretch of the displayed line: a word, the hit or a tag, as characters from start.
struct Stretch
{
    int start = 0;
    int length = 0;
    int tagNumber = 0; // from 1; 0: not a tag
    bool hide = false;
    bool hit = false;
    bool contextWord = false;
};

bool upperLetterFollows(const QString &text, int from)
{
    for (int i = from; i < text.size(); ++i) {
        if (text[i] == u'<') {
            const qsizetype close = text.indexOf(u'>', i);
            if (close < 0)
                return false;
            i = int(close);
            continue;
        }
        if (text[i].isLetter())
            return text[i].isUpper();
    }
    return false;
}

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

void PadHitToWidth(QString &line, int width, TKwickerEntryRec &rec)
{
    const TSortInfoRec hit = rec.base.fixed_sort_positions[5];
    const int l = std::max<int>(hit.coll_length, 0);
    const int from = std::clamp(rec.base.midpoint + hit.start_position, 0, int(line.size()));
    const int pad = width - l;
    if (pad > 0)
        for (int k = 6; k < 11; ++k)
            rec.base.fixed_sort_positions[k].start_position =
                std::int16_t(rec.base.fixed_sort_positions[k].start_position + pad);
    const int to = std::min<int>(int(line.size()), from + l);
    for (int i = from; i < to; ++i)
        line[i] = u' ';
    if (pad > 0)
        line.insert(from, QString(pad, u' '));
}

QString TConcordanceList::DisplayedLine(int row, int exportWidth)
{
    TConcordanceEntry *line = Line(row);
    if (!line)
        return {};
    TKwickerEntryRec rec = line->data();
    QString text = rec.conc_line;
    for (QChar &c : text) {
        if (c == QChar(1))
            c = u' ';
        else if (c == QChar(0x19))
            c = u'<';
        else if (c == QChar(0x18))
            c = u'>';
    }
    int midpoint = rec.base.midpoint;
    if (text.size() < midpoint) {
        // The midpoint is an int16, so this ends within a few thousand steps.
        while (text.size() <= midpoint)
            text += QStringLiteral(" (short line)");
        AddToLogFile(QStringLiteral("concordance line %1 is shorter than its midpoint").arg(row));
    }
    if (concSettings.blanking)
        PadHitToWidth(text, fFattest_hit, rec);

    // The stretches: the hit, the context words, the tags.
    std::vector<Stretch> stretches;
    const TSortInfoRec hitRec = rec.base.fixed_sort_positions[5];
    Stretch hit;
    hit.start = std::clamp(midpoint + hitRec.start_position, 0, int(text.size()));
    hit.length =
        std::clamp<int>(concSettings.blanking ? std::max(fFattest_hit, int(hitRec.coll_length))
                                              : hitRec.coll_length,
                        0, int(text.size()) - hit.start);
    hit.hit = true;
    stretches.push_back(hit);
    for (int i = 0; i < rec.other_context_words.Count(); ++i) {
        const TSortInfoRec w = rec.other_context_words.SortInfoRecordAt(i);
        Stretch s;
        s.start = midpoint + w.start_position;
        s.length = w.coll_length;
        s.contextWord = true;
        if (s.start >= 0 && s.length > 0 && s.start + s.length <= text.size())
            stretches.push_back(s);
    }
    for (int i = 0; i < rec.tag_positions_in_line.Count(); ++i) {
        const TTagPositionRec t = rec.tag_positions_in_line.TagPositionRecordAt(i);
        if (t.used_length <= 0 || t.tag_position <= 0 ||
            std::abs(t.tag_position - midpoint) > concSettings.tag_distance ||
            t.tag_position + t.used_length > text.size())
            continue;
        Stretch s;
        s.start = t.tag_position;
        s.length = t.used_length;
        s.tagNumber = t.tagnumber_1Based;
        s.hide = KindSelected(t.tagnumber_1Based, concSettings.hide_options,
                              concSettings.display_options);
        stretches.push_back(s);
    }
    std::stable_sort(stretches.begin(), stretches.end(),
                     [](const Stretch &a, const Stretch &b) { return a.start < b.start; });

    // Hidden tags are taken out, tags with a display text shown as it; later stretches and the
    // midpoint move by what changed.
    int shift = 0;
    for (Stretch &s : stretches) {
        s.start += shift;
        if (s.tagNumber == 0 || s.length <= 0)
            continue;
        QString replacement;
        if (!s.hide) {
            const QString shown = savedTagTexts.value(s.tagNumber - 1);
            if (shown.isEmpty() || shown.size() >= s.length)
                continue;
            replacement = shown;
        }
        text.replace(s.start, s.length, replacement);
        const int delta = int(replacement.size()) - s.length;
        if (s.start < midpoint + shift)
            midpoint += delta;
        shift += delta;
        s.length = int(replacement.size());
    }
    for (Stretch &s : stretches)
        if (s.hit) {
            hit = s;
            break;
        }

    // Only the hit's sentence.
    if (concSettings.display_options & 8) {
        int from = -1;
        int to = -1;
        if (!sentenceMarker.isEmpty()) {
            const qsizetype back = text.lastIndexOf(sentenceMarker, std::max(hit.start - 1, 0));
            if (back >= 0)
                from = int(back + sentenceMarker.size());
            const qsizetype fwd = text.indexOf(sentenceMarker, hit.start + hit.length);
            if (fwd >= 0)
                to = int(fwd + sentenceMarker.size());
        } else {
            for (int i = hit.start - 1; i >= 0 && from < 0; --i)
                if (isSentenceEnd(text, i))
                    from = i + 1;
            for (int i = hit.start + hit.length; i < text.size() && to < 0; ++i)
                if (isSentenceEnd(text, i))
                    to = i + 1;
        }
        line->found_both_ends_of_sentence = from >= 0 && to >= 0;
        for (int i = 0; i < std::max(from, 0); ++i)
            text[i] = u' ';
        for (int i = std::max(to, 0); to >= 0 && i < text.size(); ++i)
            text[i] = u' ';
    }

    // Only the text between the tag strings round the hit.
    if ((concSettings.display_options & 16) && !tag_string_only_on.isEmpty()) {
        const qsizetype on = text.lastIndexOf(tag_string_only_on, std::max(midpoint, 0));
        const qsizetype off =
            on < 0 ? -1 : text.indexOf(tag_string_only_off, on + tag_string_only_on.size());
        for (int i = 0; i < text.size(); ++i) {
            const bool inside =
                on >= 0 && i >= on && (off < 0 || i < off + tag_string_only_off.size());
            if (!inside && text[i] > u' ')
                text[i] = QChar(0x2026);
        }
    }

    // Markers round the hit and the other context words when only the text is shown.
    if (concordance_textOnly) {
        const QString cw = GetConcContextWordMarker();
        const QString sw = GetConcSearchWordMarker();
        for (auto it = stretches.rbegin(); it != stretches.rend(); ++it) {
            if (!it->hit && !it->contextWord)
                continue;
            const QString &m = it->hit ? sw : cw;
            const int end = std::min<int>(it->start + it->length, int(text.size()));
            text.insert(end, m);
            text.insert(std::min<int>(it->start, int(text.size())), m);
            if (it->hit)
                hit.length += int(m.size());
            else if (it->start < hit.start)
                hit.start += int(2 * m.size());
        }
    }

    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    text += u' ';

    const int w = exportWidth > 0 ? exportWidth : concSettings.characters_to_save_on_disk;
    if (w > 0) {
        const int centre = hit.start + hit.length / 2;
        int from = centre - w / 2;
        if (from < 0) {
            text.prepend(QString(-from, u' '));
            hit.start -= from;
            from = 0;
        }
        text = text.mid(from, w);
        hit.start -= from;
    }
    m_displayedHit = {hit.start, hit.length};
    return text;
}
