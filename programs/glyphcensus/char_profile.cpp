/*
 * Sorts the character rows for clicks on the grid's header and turns them into tab-separated text.
 * SortForHeaderColumn sets the keys, directions and column_value before it calls SortItems;
 * SetBase and CompareWithBase read that same state, so it must not change while a sort runs.
 * CharDataRowText builds both the plain and the quoted form of a row and takes the percentage's
 * total from its caller, because units below 32 are measured against another total than the rest.
 */
#include "programs/glyphcensus/char_profile.h"

#include "platform/resources/resources.h"
#include "platform/text/utf16_text.h"
#include "runtime/stats/maths_routines.h"

#include <QFile>

#include <stdexcept>

void TCharDataList::Clear()
{
    // PercentTotalOf reads these two, so they go to zero together with the rows they describe.
    total_characters = 0;
    total_all_units = 0;
    T3SortYieldingList::Clear();
}

void TCharDataList::AddRow(const TCharDataRec &rec)
{
    AddItem(std::make_unique<TCharDataHolder>(rec, this));
}

bool TCharDataList::SavedToText(const QString &fileName) const
{
    QStringList lines;
    for (const auto &item : m_items)
        if (item)
            lines.append(CharDataRowText(item->data, PercentTotalOf(item->data), false));
    // A failed write throws, so a call that returns has succeeded.
    if (!lx::SaveLinesAsUtf16(fileName, lines))
        throw std::runtime_error("cannot write " + fileName.toStdString());
    return true;
}

void TCharDataList::SortForHeaderColumn(int column)
{
    switch (column) {
    case 0:
        currentsort = {csCode, csCode, -1};
        descending = {false, false, false};
        break;
    case 1:
        currentsort = {csName, csName, -1};
        descending = {false, false, false};
        break;
    case 2:
        currentsort = {csKind, csName, -1};
        descending = {true, false, false};
        break;
    case 3:
    case 4:
        currentsort = {csFreq, csName, -1};
        descending = {true, false, false};
        break;
    default:
        if (column < 5 || column > 13)
            return;
        // Column 5 gives 0, the frequency; column 6 gives 1, which keyValue reads from
        // word_positions[0]; column 13 gives 8, read from word_positions[7].
        column_value = column - 5;
        // Kind leads in ascending order, so letters come first and the largest counts head each
        // kind; names settle equal counts.
        currentsort = {csKind, csColumnValue, csName};
        descending = {false, true, false};
        break;
    }
    SortItems(0, Count() - 1);
}

int TCharDataList::SortLevelsInUse() const
{
    int levels = 0;
    while (levels < 3 && currentsort[std::size_t(levels)] >= 0)
        ++levels;
    // With -1 at level 0 the loop counts no level, yet one is reported; keyValue then yields 0 for
    // each row and all compare equal.
    return std::max(levels, 1);
}

bool TCharDataList::SortLevelAscending(int level) const
{
    return !descending[std::size_t(level)];
}

namespace {
// The number a key compares for a row (the name key compares its text instead).
std::int64_t keyValue(const TCharDataRec &r, int key, int columnValue)
{
    switch (key) {
    case csCode:
        return r.code_number;
    case csKind:
        return r.charkind;
    case csFreq:
    case csFreq2:
        return r.freq;
    case csColumnValue:
        return columnValue == 0 ? r.freq : r.word_positions[std::size_t(columnValue - 1)];
    default:
        return 0;
    }
}
} // namespace

void TCharDataList::SetBase(const TCharDataHolder &item, int level)
{
    // The key decides whether the base is kept as text or as a number; CompareWithBase makes the
    // same choice.
    const int key = currentsort[std::size_t(level)];
    if (key == csName)
        base_str[std::size_t(level)] = item.data.code_name;
    else
        base_int[std::size_t(level)] = keyValue(item.data, key, column_value);
}

int TCharDataList::CompareWithBase(const TCharDataHolder &item, int level) const
{
    const int key = currentsort[std::size_t(level)];
    if (key == csName)
        return CompareValues(item.data.code_name, base_str[std::size_t(level)]);
    return CompareValues(keyValue(item.data, key, column_value), base_int[std::size_t(level)]);
}

double CharPercentValue(std::int64_t freq, std::int64_t total)
{
    // A zero total skips the division: a freq of 3 then gives 300.
    return total == 0 ? double(freq) * 100.0 : PercentageOfTotal(double(freq), double(total));
}

QString CharPercentText(std::int64_t freq, std::int64_t total)
{
    return lx::Format(QStringLiteral("%.2n %%"), {CharPercentValue(freq, total)});
}

QString CharKindText(const TCharDataRec &rec)
{
    switch (rec.charkind) {
    case c_letter:
        return lx::Res(u"_LXLetter");
    case c_digit:
        return lx::Res(u"_LXDigit");
    case c_punct:
        return lx::Res(u"_LXPunctuation");
    case c_other:
        return rec.wd_class;
    case c_control:
        break;
    }
    return {};
}

QString CharDataRowText(const TCharDataRec &rec, std::int64_t total, bool quoted)
{
    const QChar tab(u'\t');
    QString name = rec.code_name;
    if (quoted && rec.code_number > 32) {
        // The blanks go in first and the outer quotes last, so that only quotes within the name
        // are doubled: a lone ' ends as ' '' '.
        name = u' ' + name + u' ';
        name.replace(u'\'', QStringLiteral("''"));
        name = u'\'' + name + u'\'';
    }
    QString out = QString::number(rec.code_number) + tab + name + tab +
                  CharPercentText(rec.freq, total) + tab + CharKindText(rec) + tab +
                  QString::number(rec.freq) + tab;
    // Only letters carry position fields, and only the first eight of the ten counts are written.
    if (rec.charkind == c_letter)
        for (int i = 0; i < 8; ++i)
            out += tab + QString::number(rec.word_positions[std::size_t(i)]);
    return out;
}
