#include "programs/glyphcensus/char_profile.h"

#include "platform/resources/resources.h"

#include <QFile>

#include <stdexcept>

void TCharDataList::Clear()
{
    total_characters = 0;
    T3SortYieldingList::Clear();
}

void TCharDataList::AddRow(const TCharDataRec &rec)
{
    Add(std::make_unique<TCharDataHolder>(rec, this));
}

bool TCharDataList::SavedToText(const QString &fileName) const
{
    QString text;
    for (const auto &item : m_items)
        text += CharDataRowText(item->data, total_characters, false) + QStringLiteral("\r\n");
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + fileName.toStdString());
    const char16_t bom = 0xFEFF;
    const qint64 want = qint64(sizeof bom) + text.size() * 2;
    qint64 wrote = f.write(reinterpret_cast<const char *>(&bom), sizeof bom);
    wrote += f.write(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    if (wrote != want)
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
        column_value = column - 5;
        currentsort = {csKind, csColumnValue, csName};
        descending = {false, true, false};
        break;
    }
    DoSort();
}

int TCharDataList::CompareKey(int key, const TCharDataHolder &a, const TCharDataHolder &b) const
{
    const TCharDataRec &x = a.data;
    const TCharDataRec &y = b.data;
    switch (key) {
    case csCode:
        return CompareValues(x.code_number, y.code_number);
    case csName:
        return CompareValues(x.code_name, y.code_name);
    case csKind:
        return CompareValues(int(x.charkind), int(y.charkind));
    case csFreq:
    case csFreq2:
        return CompareValues(x.freq, y.freq);
    case csColumnValue:
        if (column_value == 0)
            return CompareValues(x.freq, y.freq);
        return CompareValues(x.word_positions[std::size_t(column_value - 1)],
                             y.word_positions[std::size_t(column_value - 1)]);
    default:
        return 0;
    }
}

double CharPercentValue(std::int64_t freq, std::int64_t total)
{
    return total == 0 ? double(freq) * 100.0 : double(freq) * 100.0 / double(total);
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
        name = u' ' + name + u' ';
        name.replace(u'\'', QStringLiteral("''"));
        name = u'\'' + name + u'\'';
    }
    QString out = QString::number(rec.code_number) + tab + name + tab +
                  CharPercentText(rec.freq, total) + tab + CharKindText(rec) + tab +
                  QString::number(rec.freq) + tab;
    if (rec.charkind == c_letter)
        for (int i = 0; i < 8; ++i)
            out += tab + QString::number(rec.word_positions[std::size_t(i)]);
    return out;
}
