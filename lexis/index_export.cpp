// The plain export of an index: the number of words of every text and sentence, and the
// positions of one word in each text.

#include "lexis/index_contexts.h"
#include "model/stats_unit.h"
#include "platform/resources/resources.h"
#include "platform/system/globals.h"
#include "platform/text/utf16_text.h"

namespace {

// Numbers gathered as comma-separated lines; a line is continued until it holds more than 200
// characters.
class TNumberLines
{
public:
    // Each call adds one number to the last line, or to a new line when that one is full.
    // Appending 5 and then 12 to an empty object gives the single line "5,12".
    void Append(std::int64_t n)
    {
        // The length is tested before the number is added, so a line of exactly 200 characters
        // still takes one more number and no number is ever split over two lines.
        if (lines.isEmpty() || lines.last().size() > 200)
            lines.append(QString());
        QString &last = lines.last();
        // A line just started is empty and gets no comma, so no line begins with a separator.
        if (!last.isEmpty() && last.back().isDigit())
            last += QLatin1Char(',');
        last += QString::number(n);
        ++count;
    }
    // A heading line; the numbers after it start a line of their own.
    void AddHeading(const QString &heading)
    {
        lines.append(heading);
        lines.append(QString());
    }

    QStringList lines;
    // Counts the numbers alone; headings and line breaks leave it unchanged, so it can be reported
    // as the number of entries.
    std::int64_t count = 0;
};

} // namespace

bool ExportData(const TIndexHandler &index, const QString &fileName, bool withSentences,
                const QString &word)
{
    TNumberLines positions;
    if (!word.isEmpty()) {
        std::int32_t found = -1;
        // The search goes through the types one by one, ignoring case, and stops at the first
        // match; types without a loaded record are passed over.
        for (std::int32_t t = 0; t < index.NumberOfTypes() && found < 0; ++t) {
            const TIndexTypeRec *p = index.PointerFromWordType(t);
            if (p && p->word.compare(word, Qt::CaseInsensitive) == 0)
                found = t;
        }
        std::int32_t previousText = -1;
        const TLXStatsList *stats = index.StatsList();
        index.ForEachTokenOf(found, [&](std::int32_t, const TIndexTokenRec &r) {
            // A heading is written whenever the text number changes, so one heading per text
            // depends on the tokens arriving grouped by text.
            if (r.text != previousText) {
                previousText = r.text;
                positions.AddHeading((stats ? stats->StatsRowFullFilename(r.text - 1) : QString()) +
                                     QStringLiteral("\r\n") + lx::Res(u"_LXBytePositions"));
            }
            positions.Append(r.position);
            return true;
        });
    }

    TNumberLines texts;
    TNumberLines sentences;
    std::int64_t inText = 0;
    std::int64_t inSentence = 0;
    const std::int64_t total = index.TotalTokensInIndex();
    ThrottledYield yield;
    for (std::int64_t t = 0; t < total; ++t) {
        if ((t & 0xFFFF) == 0)
            yield();
        // The token is counted before its marker is tested, so a closing token belongs to the text
        // or sentence it ends. With text ends on the 3rd and 5th of 7 tokens, the loop appends 3
        // and 2, and the leftover 2 is added afterwards.
        const std::uint8_t marker = index.TokenAt(t).Marker();
        ++inText;
        ++inSentence;
        if (marker & lxindex::TextEnd) {
            texts.Append(inText);
            inText = 0;
        }
        if (withSentences && (marker & lxindex::SentenceEnd)) {
            sentences.Append(inSentence);
            inSentence = 0;
        }
    }
    if (withSentences && inSentence > 0)
        sentences.Append(inSentence);
    if (inText > 0)
        texts.Append(inText);

    const QString lengths = lx::Res(u"_LXWordLengths") + QLatin1Char(':');
    QStringList out;
    out << lx::FormatRes(u"_LXNmanyTexts", {double(index.NumberOfTexts())}) +
               QStringLiteral("\r\n") + lengths;
    out << texts.lines;
    if (positions.count > 0) {
        out << word.toUpper() + QStringLiteral(": ") +
                   lx::FormatRes(u"_LXNmanyEntriesFound", {double(positions.count)});
        out << positions.lines;
    }
    if (withSentences) {
        out << lx::FormatRes(u"_LXNManyX", {double(sentences.count), lx::Res(u"_LXSentences")}) +
                   QStringLiteral("\r\n") + lengths;
        out << sentences.lines;
    }
    return lx::SaveLinesAsUtf16(fileName, out);
}
