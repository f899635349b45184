// The concordance list's exports in columns: a line's words by context position, the search
// words copied to the set column, and the text shown for a line exported as text only.

#include "concordance/concordance_list.h"
#include "platform/dialogs/dialogs.h"
#include "platform/resources/resources.h"
#include "platform/system/globals.h"
#include "platform/text/utf16_text.h"

#include <QDateTime>

#include <algorithm>

QString TConcordanceList::ALineAsTextOnly(const QString &line) const
{
    return line.left(std::max(0, ConcCharactersToExport(false, int(line.size()))));
}

void TConcordanceList::CopySearchWordHitsToSetColumn()
{
    const TGrid_alternatives alt = GridAlternative();
    ThrottledYield yield;
    for (int i = 0; i < Count(); ++i) {
        yield();
        int row = i;
        const TGrid_data_rec cell = DrawgridDataRec(1, row, alt);
        if (TConcordanceEntry *line = Line(i))
            line->SetAWordAsString(i, 2, ConcLinein3Sections(cell).search_word);
    }
}

bool TConcordanceList::ExportedInColumnsTo(const QString &aFname)
{
    const int left = MinSpan(m_horizons);
    const int right = MaxSpan(m_horizons);
    QStringList lines;
    lines.append(lx::Format(QStringLiteral("%s: %s (%s)"),
                            {LantrovexControllerCaption(), ListTypeAsString(ListType()),
                             QDateTime::currentDateTime().toString(Qt::ISODate)}));
    lines.append(lx::Res(u"_LXSearchWord") +
                 lx::Format(QStringLiteral(": %s"), {SearchWordsAsStringlist().value(0).left(80)}));
    lines.append(QString(60, u'*'));
    const TGrid_alternatives alt = GridAlternative();
    ThrottledYield yield;
    for (int i = 0; i < Count(); ++i) {
        yield();
        int row = i;
        const TGrid_data_rec cell = DrawgridDataRec(1, row, alt);
        const std::array<QString, 102> words = ConcLineinAllSections(cell, left, right);
        QStringList cells;
        for (int p = left; p <= right; ++p)
            cells.append(TabDelimitedSafe(words[std::size_t(p)]));
        lines.append(lx::Format(QStringLiteral("%.0n\t%s"), {i + 1, cells.join(u'\t')}));
    }
    if (!lx::SaveLinesAsUtf16(aFname, lines)) {
        lx::FailedToSave(nullptr, aFname);
        return false;
    }
    return true;
}
