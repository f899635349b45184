#include "platform/documents/workbook_text.h"

#include "platform/documents/doc_text.h"
#include "platform/documents/reader_support.h"
#include "platform/documents/xml_scanner.h"
#include "platform/files/native_names.h"
#include "platform/runtime/globals.h"
#include "platform/zip/zip_archive.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QTime>
#include <QXmlStreamReader>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <freexl.h>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lx::documents {

namespace {

// Excel's limits: no real workbook goes past them, and a damaged one is held to them.
constexpr int kMaxColumns = 16384;
constexpr int kMaxSheets = 65535;
// The characters a read may still place. Every sheet of one read draws on one budget, and
// characters are counted as cells are placed, before any line is built: a small damaged file
// (cells naming one long string over and over, far columns) fails before it takes the memory.
class TextBudget
{
public:
    explicit TextBudget(qsizetype limit) : m_left(limit), m_limit(limit) {}

    // False, with error set, once more than the limit has been asked for.
    bool spend(qsizetype characters, QString &error)
    {
        m_left -= characters;
        if (m_left >= 0)
            return true;
        error =
            QStringLiteral("the workbook holds too much text (over %1 characters)").arg(m_limit);
        return false;
    }
    qsizetype left() const { return m_left; }

private:
    qsizetype m_left;
    qsizetype m_limit;
};

// Appends a number as the General format shows it: whole numbers below 10^15 with all their
// digits, others rounded to 15 significant digits, written plainly from 10^-15 up to 10^15 and
// with an exponent ("1.5E+20", "1E-16") beyond.
void appendNumber(QString &out, double value)
{
    if (!std::isfinite(value)) {
        out += QString::number(value);
        return;
    }
    char text[48];
    char *end = text;
    if (std::fabs(value) < 1e15 && value == std::trunc(value)) {
        end = std::to_chars(text, text + sizeof text, qint64(value)).ptr;
        out.append(QLatin1StringView(text, end));
        return;
    }
    // "d.dddddddddddddde±x": 15 significant digits and the exponent.
    char scientific[32];
    const auto r = std::to_chars(scientific, scientific + sizeof scientific, value,
                                 std::chars_format::scientific, 14);
    const char *p = scientific;
    if (*p == '-')
        *end++ = *p++;
    char digits[15];
    int count = 0;
    for (; p < r.ptr && *p != 'e'; ++p)
        if (*p != '.')
            digits[count++] = *p;
    int exponent = 0;
    std::from_chars(p + 1 + (p[1] == '+'), r.ptr, exponent);
    while (count > 1 && digits[count - 1] == '0')
        --count;
    if (exponent < -15 || exponent > 14) {
        *end++ = digits[0];
        if (count > 1) {
            *end++ = '.';
            end = std::copy(digits + 1, digits + count, end);
        }
        *end++ = 'E';
        *end++ = exponent < 0 ? '-' : '+';
        if (std::abs(exponent) < 10)
            *end++ = '0';
        end = std::to_chars(end, text + sizeof text, std::abs(exponent)).ptr;
    } else if (exponent < 0) {
        *end++ = '0';
        *end++ = '.';
        end = std::fill_n(end, -exponent - 1, '0');
        end = std::copy(digits, digits + count, end);
    } else {
        for (int i = 0; i <= exponent; ++i)
            *end++ = i < count ? digits[i] : '0';
        if (count > exponent + 1) {
            *end++ = '.';
            end = std::copy(digits + exponent + 1, digits + count, end);
        }
    }
    out.append(QLatin1StringView(text, end));
}

QString numberText(double value)
{
    QString text;
    appendNumber(text, value);
    return text;
}

// What a date format shows.
struct DateParts
{
    bool date = false;
    bool time = false;
};

// A serial date (days since the workbook's epoch, the fraction the time of day) as
// "yyyy-mm-dd", "hh:mm:ss" or both. Empty when the serial is out of range.
QString serialDateText(double serial, bool date1904, DateParts parts)
{
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466.0)
        return {};
    double days = std::floor(serial);
    qint64 seconds = std::llround((serial - days) * 86400.0);
    if (seconds >= 86400) {
        days += 1;
        seconds -= 86400;
    }
    QDate day;
    if (date1904) {
        day = QDate(1904, 1, 1).addDays(qint64(days));
    } else {
        // Day 60 is 29 February 1900, which the 1900 system counts though it never was.
        if (days < 60)
            days += 1;
        day = QDate(1899, 12, 30).addDays(qint64(days));
    }
    const QString dayText = day.toString(QStringLiteral("yyyy-MM-dd"));
    const QString timeText = QTime(0, 0).addSecs(int(seconds)).toString(QStringLiteral("HH:mm:ss"));
    if (parts.date && parts.time)
        return dayText + u' ' + timeText;
    return parts.time ? timeText : dayText;
}

// What a number format code shows of a date: the letters outside quotes, escapes and
// brackets ("[Red]", "[$-409]"; "[h]" counts as time).
DateParts datePartsOfCode(const QString &code)
{
    DateParts parts;
    bool quoted = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i].toLower();
        if (quoted) {
            quoted = c != u'"';
            continue;
        }
        if (c == u'"') {
            quoted = true;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'[') {
            const qsizetype end = code.indexOf(u']', i);
            const QString inner = code.mid(i + 1, end < 0 ? -1 : end - i - 1).toLower();
            if (!inner.isEmpty() &&
                (inner.count(u'h') == inner.size() || inner.count(u'm') == inner.size() ||
                 inner.count(u's') == inner.size()))
                parts.time = true;
            if (end < 0)
                break;
            i = end;
        } else if (c == u'y' || c == u'd') {
            parts.date = true;
        } else if (c == u'h' || c == u's') {
            parts.time = true;
        } else if (c == u'm') {
            // "m" is a month unless hours or seconds stand around it; a month alone still
            // makes a date.
            parts.date = parts.date || !parts.time;
        } else if (c == u'g' && code.mid(i, 7).compare(u"general", Qt::CaseInsensitive) == 0) {
            i += 6;
        }
    }
    return parts;
}

// The built-in number formats that show dates or times.
DateParts datePartsOfBuiltIn(int id)
{
    if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) ||
        (id >= 50 && id <= 58))
        return {true, id == 22};
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47) || id == 32 || id == 33)
        return {false, true};
    return {};
}

// A1-style reference to a 0-based column; -1 when the reference has no valid column.
int columnOfReference(QByteArrayView ref)
{
    int column = 0;
    qsizetype i = 0;
    for (; i < ref.size(); ++i) {
        const char c = ref[i];
        if (c >= 'A' && c <= 'Z')
            column = column * 26 + (c - 'A' + 1);
        else if (c >= 'a' && c <= 'z')
            column = column * 26 + (c - 'a' + 1);
        else
            break;
        if (column > kMaxColumns)
            return -1;
    }
    return i == 0 ? -1 : column - 1;
}

// Puts a cell's text at its column of a row, empty cells before it kept as empty fields, and
// spends its characters and the tabs it adds. False with error set when the budget runs out.
bool placeCell(QStringList &row, int column, QString text, TextBudget &budget, QString &error)
{
    const qsizetype tabs = std::max<qsizetype>(0, column + 1 - std::max<qsizetype>(row.size(), 1));
    if (!budget.spend(text.size() + tabs, error))
        return false;
    while (row.size() <= column)
        row.append(QString());
    row[column] = std::move(text);
    return true;
}

QString joinedRow(QStringList &row)
{
    while (!row.isEmpty() && row.last().isEmpty())
        row.removeLast();
    QString line = row.join(u'\t');
    row.clear();
    return line;
}

// Takes a sheet's lines one by one. A line may be a buffer that the next line reuses: a sink
// that keeps it copies it (QString shares, and the buffer then moves to new memory).
using LineSink = std::function<void(const QString &line)>;

// One open workbook, read sheet by sheet.
class Workbook
{
public:
    virtual ~Workbook() = default;
    virtual int sheetCount() const = 0;

    // Gives the lines of sheet index (0-based, below sheetCount()) to sink, their characters
    // spent from budget; false with error set when the sheet cannot be read or the budget runs
    // out. What several sheets name (one part, one sheet's records) is read once, and its lines
    // are kept for the others.
    bool sheetLines(int index, const LineSink &sink, TextBudget &budget, QString &error)
    {
        if (m_sourceUses.isEmpty())
            for (int i = 0; i < sheetCount(); ++i)
                ++m_sourceUses[sourceOf(i)];
        const QString source = sourceOf(index);
        if (m_sourceUses.value(source) < 2)
            return readSheet(index, sink, budget, error);
        const auto kept = m_kept.constFind(source);
        if (kept != m_kept.cend()) {
            if (!budget.spend(kept->characters, error))
                return false;
            for (const QString &line : kept->lines)
                sink(line);
            return true;
        }
        const qsizetype before = budget.left();
        QStringList lines;
        const bool read = readSheet(
            index,
            [&](const QString &line) {
                lines.append(line);
                sink(line);
            },
            budget, error);
        if (read)
            m_kept.insert(source, {lines, before - budget.left()});
        return read;
    }

protected:
    // What sheet index is read from: sheets with one source have the same lines.
    virtual QString sourceOf(int index) const = 0;
    virtual bool readSheet(int index, const LineSink &sink, TextBudget &budget, QString &error) = 0;

private:
    struct Kept
    {
        QStringList lines;
        qsizetype characters = 0;
    };
    QHash<QString, int> m_sourceUses;
    QHash<QString, Kept> m_kept;
};

// ---- .xlsx: a zip of XML parts ----

class XlsxWorkbook final : public Workbook
{
public:
    // countOnly: only the sheets are listed, their contents left unread.
    bool open(const QString &fileName, QString &error, bool countOnly);
    int sheetCount() const override { return int(m_sheets.size()); }

protected:
    QString sourceOf(int index) const override { return m_sheets[index]; }
    bool readSheet(int index, const LineSink &sink, TextBudget &budget, QString &error) override;

private:
    // The part's bytes; false with error set when it is missing or damaged.
    bool part(const QString &name, QByteArray &bytes, QString &error) const;
    bool readRelationships(const QString &partName, QHash<QString, QString> &targets,
                           QHash<QString, QString> *byType, QString &error) const;
    bool readSharedStrings(const QString &name, QString &error);
    bool readStyles(const QString &name, QString &error);

    lx::zip::ZipArchive m_zip;
    QHash<QString, qint64> m_entries;
    QStringList m_sheets; // part names in workbook order
    QStringList m_shared;
    QList<DateParts> m_cellFormats; // by style index
    bool m_date1904 = false;
};

// The reason given for a damaged part.
QString partProblem(const QString &part, const QString &what)
{
    return QStringLiteral("damaged workbook part %1: %2").arg(part, what);
}

QString xmlProblem(const QXmlStreamReader &xml, const QString &part)
{
    return partProblem(part, xml.errorString());
}

// A relationship's target as a part name: relative to the folder of the part that names it,
// or from the package's root when it starts with "/".
QString resolvedTarget(const QString &sourcePart, const QString &target)
{
    const QString path = target.startsWith(u'/')
                             ? target
                             : sourcePart.left(sourcePart.lastIndexOf(u'/') + 1) + target;
    QStringList kept;
    for (const QString &segment : path.split(u'/', Qt::SkipEmptyParts)) {
        if (segment == u"..") {
            if (!kept.isEmpty())
                kept.removeLast();
        } else if (segment != u".") {
            kept.append(segment);
        }
    }
    return kept.join(u'/');
}

bool XlsxWorkbook::part(const QString &name, QByteArray &bytes, QString &error) const
{
    const auto found = m_entries.constFind(name);
    if (found == m_entries.cend()) {
        error = QStringLiteral("the workbook has no part %1").arg(name);
        return false;
    }
    if (!m_zip.extract(found.value(), bytes)) {
        error = partProblem(name, m_zip.errorString());
        return false;
    }
    return true;
}

bool XlsxWorkbook::readRelationships(const QString &partName, QHash<QString, QString> &targets,
                                     QHash<QString, QString> *byType, QString &error) const
{
    const qsizetype slash = partName.lastIndexOf(u'/');
    const QString relsName = partName.left(slash + 1) + QStringLiteral("_rels/") +
                             partName.mid(slash + 1) + QStringLiteral(".rels");
    QByteArray bytes;
    if (!part(relsName, bytes, error))
        return false;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"Relationship") {
            const auto attributes = xml.attributes();
            if (attributes.value(QLatin1String("TargetMode")) == u"External")
                continue;
            const QString target =
                resolvedTarget(partName, attributes.value(QLatin1String("Target")).toString());
            targets.insert(attributes.value(QLatin1String("Id")).toString(), target);
            if (byType) {
                const QStringView type = attributes.value(QLatin1String("Type"));
                byType->insert(type.mid(type.lastIndexOf(u'/') + 1).toString(), target);
            }
        }
    }
    if (xml.hasError()) {
        error = xmlProblem(xml, relsName);
        return false;
    }
    return true;
}

// Decodes the escapes "_xHHHH_" (a UTF-16 code unit in hex; "_x005F_" is "_" itself) from
// position from of text on.
void decodeEscapes(QString &text, qsizetype from)
{
    qsizetype read = text.indexOf(QLatin1StringView("_x"), from);
    if (read < 0)
        return;
    const auto hex = [](QChar c) {
        const char16_t u = c.unicode();
        return u >= u'0' && u <= u'9'   ? int(u - u'0')
               : u >= u'a' && u <= u'f' ? int(u - u'a' + 10)
               : u >= u'A' && u <= u'F' ? int(u - u'A' + 10)
                                        : -1;
    };
    QChar *data = text.data();
    const qsizetype size = text.size();
    qsizetype write = read;
    while (read < size) {
        if (data[read] == u'_' && read + 6 < size && data[read + 1] == u'x' &&
            data[read + 6] == u'_') {
            int value = 0;
            int i = 2;
            for (; i < 6; ++i) {
                const int digit = hex(data[read + i]);
                if (digit < 0)
                    break;
                value = value * 16 + digit;
            }
            if (i == 6) {
                data[write++] = QChar(char16_t(value));
                read += 7;
                continue;
            }
        }
        data[write++] = data[read++];
    }
    text.truncate(write);
}

// The text of a string item (<si> or <is>), the scanner on its start: its <t> elements joined,
// escapes decoded, phonetic runs (<rPh>) left out. False when the part is invalid.
bool stringItem(XmlScanner &xml, QString &text)
{
    const int outer = xml.depth() - 1;
    for (;;) {
        const XmlScanner::Token token = xml.next();
        if (token == XmlScanner::Token::Invalid || token == XmlScanner::Token::End)
            return false;
        if (token == XmlScanner::Token::EndElement && xml.depth() == outer)
            return true;
        if (token != XmlScanner::Token::StartElement)
            continue;
        if (xml.name() == "t") {
            const qsizetype from = text.size();
            if (!xml.appendElementText(text))
                return false;
            decodeEscapes(text, from);
        } else if (xml.name() == "rPh") {
            if (!xml.skipElement())
                return false;
        }
    }
}

QString scannerProblem(const XmlScanner &xml, const QString &part)
{
    return partProblem(part, xml.problem());
}

bool XlsxWorkbook::readSharedStrings(const QString &name, QString &error)
{
    QByteArray bytes;
    if (!part(name, bytes, error))
        return false;
    XmlScanner xml(bytes);
    ThrottledYield yield;
    for (;;) {
        const XmlScanner::Token token = xml.next();
        if (token == XmlScanner::Token::End)
            return true;
        if (token == XmlScanner::Token::Invalid) {
            error = scannerProblem(xml, name);
            return false;
        }
        if (token == XmlScanner::Token::StartElement && xml.name() == "si") {
            QString text;
            if (!stringItem(xml, text)) {
                error = scannerProblem(xml, name);
                return false;
            }
            m_shared.append(std::move(text));
            yield();
        }
    }
}

bool XlsxWorkbook::readStyles(const QString &name, QString &error)
{
    QByteArray bytes;
    if (!part(name, bytes, error))
        return false;
    QHash<int, DateParts> custom;
    QXmlStreamReader xml(bytes);
    bool inCellFormats = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == u"numFmt") {
                const auto attributes = xml.attributes();
                custom.insert(
                    attributes.value(QLatin1String("numFmtId")).toInt(),
                    datePartsOfCode(attributes.value(QLatin1String("formatCode")).toString()));
            } else if (xml.name() == u"cellXfs") {
                inCellFormats = true;
            } else if (inCellFormats && xml.name() == u"xf") {
                const int id = xml.attributes().value(QLatin1String("numFmtId")).toInt();
                const auto own = custom.constFind(id);
                m_cellFormats.append(own != custom.cend() ? own.value() : datePartsOfBuiltIn(id));
            }
        } else if (token == QXmlStreamReader::EndElement && xml.name() == u"cellXfs") {
            inCellFormats = false;
        }
    }
    if (xml.hasError()) {
        error = xmlProblem(xml, name);
        return false;
    }
    return true;
}

bool XlsxWorkbook::open(const QString &fileName, QString &error, bool countOnly)
{
    if (!m_zip.open(fileName)) {
        error = QStringLiteral("not a readable workbook: ") + m_zip.errorString();
        return false;
    }
    const qint64 count = m_zip.entryCount();
    for (qint64 i = 0; i < count; ++i)
        m_entries.insert(m_zip.entryName(i), i);

    QHash<QString, QString> ids;
    QHash<QString, QString> packageParts;
    QString workbookName = QStringLiteral("xl/workbook.xml");
    if (m_entries.contains(QStringLiteral("_rels/.rels"))) {
        if (!readRelationships(QString(), ids, &packageParts, error))
            return false;
        workbookName = packageParts.value(QStringLiteral("officeDocument"), workbookName);
    }
    QByteArray bytes;
    if (!part(workbookName, bytes, error))
        return false;
    QStringList sheetIds;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"sheet") {
            if (sheetIds.size() >= kMaxSheets)
                break;
            const auto attributes = xml.attributes();
            for (const auto &a : attributes)
                if (a.name() == u"id" && a.namespaceUri().endsWith(u"/relationships"))
                    sheetIds.append(a.value().toString());
        } else if (xml.name() == u"workbookPr") {
            const QStringView d = xml.attributes().value(QLatin1String("date1904"));
            m_date1904 = d == u"1" || d == u"true";
        }
    }
    if (xml.hasError()) {
        error = xmlProblem(xml, workbookName);
        return false;
    }
    QHash<QString, QString> targets;
    QHash<QString, QString> byType;
    if (!readRelationships(workbookName, targets, &byType, error))
        return false;
    for (const QString &id : sheetIds) {
        const QString target = targets.value(id);
        if (target.isEmpty()) {
            error = QStringLiteral("the workbook names a sheet it does not hold");
            return false;
        }
        m_sheets.append(target);
    }
    if (countOnly)
        return true;
    const QString shared = byType.value(QStringLiteral("sharedStrings"));
    if (!shared.isEmpty() && !readSharedStrings(shared, error))
        return false;
    const QString styles = byType.value(QStringLiteral("styles"));
    if (!styles.isEmpty() && !readStyles(styles, error))
        return false;
    return true;
}

bool XlsxWorkbook::readSheet(int index, const LineSink &sink, TextBudget &budget, QString &error)
{
    const QString &name = m_sheets[index];
    QByteArray bytes;
    if (!part(name, bytes, error))
        return false;
    XmlScanner xml(bytes);
    QStringList row;
    int nextColumn = 0;
    ThrottledYield yield;
    const auto invalid = [&] {
        error = scannerProblem(xml, name);
        return false;
    };
    for (;;) {
        const XmlScanner::Token token = xml.next();
        if (token == XmlScanner::Token::End)
            return true;
        if (token == XmlScanner::Token::Invalid)
            return invalid();
        if (token == XmlScanner::Token::EndElement && xml.name() == "row") {
            // The line's end.
            if (!budget.spend(2, error))
                return false;
            sink(joinedRow(row));
            if (StopAsked(yield, error))
                return false;
            continue;
        }
        if (token != XmlScanner::Token::StartElement)
            continue;
        if (xml.name() == "row") {
            row.clear();
            nextColumn = 0;
            continue;
        }
        if (xml.name() != "c")
            continue;
        const QByteArrayView ref = xml.attribute("r");
        const int column = ref.isNull() ? nextColumn : columnOfReference(ref);
        if (column < 0 || column >= kMaxColumns) {
            error = partProblem(name, QStringLiteral("cell reference ") + QString::fromUtf8(ref));
            return false;
        }
        nextColumn = column + 1;
        const QByteArrayView type = xml.attribute("t");
        const int style = xml.attribute("s").toByteArray().toInt();
        // The cell's own elements: <v> its value, <is> an inline string, <f> its formula.
        QString value;
        QString inlineText;
        const int outer = xml.depth() - 1;
        for (;;) {
            const XmlScanner::Token inner = xml.next();
            if (inner == XmlScanner::Token::Invalid || inner == XmlScanner::Token::End)
                return invalid();
            if (inner == XmlScanner::Token::EndElement && xml.depth() == outer)
                break;
            if (inner != XmlScanner::Token::StartElement)
                continue;
            bool ok = true;
            if (xml.name() == "v")
                ok = xml.appendElementText(value);
            else if (xml.name() == "is")
                ok = stringItem(xml, inlineText);
            else
                ok = xml.skipElement();
            if (!ok)
                return invalid();
        }
        QString text;
        if (type == "s") {
            bool ok = false;
            const qsizetype at = value.toLongLong(&ok);
            if (!ok || at < 0 || at >= m_shared.size()) {
                error = partProblem(name, QStringLiteral("no shared string ") + value);
                return false;
            }
            text = m_shared[at];
        } else if (type == "inlineStr") {
            text = inlineText;
        } else if (type == "b") {
            text = value.isEmpty()                         ? QString()
                   : value.trimmed() == QLatin1String("0") ? QStringLiteral("FALSE")
                                                           : QStringLiteral("TRUE");
        } else if (type == "str" || type == "e") {
            text = value;
        } else if (!value.isEmpty()) {
            // A number, or a date when its style's format shows one.
            const DateParts parts = m_cellFormats.value(style);
            bool ok = false;
            const double number = value.toDouble(&ok);
            if (ok && (parts.date || parts.time))
                text = serialDateText(number, m_date1904, parts);
            if (text.isEmpty())
                text = ok ? numberText(number) : value;
        }
        if (!text.isEmpty() && !placeCell(row, column, std::move(text), budget, error))
            return false;
    }
}

// ---- .xls: a compound file of BIFF records, through freexl ----

// freexl trusts the lengths recorded in the file and can read far outside its buffers on a
// damaged one, so it runs in a child process: the child reads every sheet and sends the
// lines through a pipe; a child that faults or is stopped makes the workbook fail.
class XlsWorkbook final : public Workbook
{
public:
    // countOnly: the child sends the number of sheets and no rows.
    bool open(const QString &fileName, QString &error, bool countOnly);
    int sheetCount() const override { return int(m_sheets.size()); }

protected:
    QString sourceOf(int index) const override { return QString::number(index); }
    bool readSheet(int index, const LineSink &sink, TextBudget &budget, QString &error) override
    {
        for (const QString &line : std::as_const(m_sheets[index])) {
            if (!budget.spend(line.size() + 2, error))
                return false;
            sink(line);
        }
        return true;
    }

private:
    QList<QStringList> m_sheets;
};

QString freexlProblem(int code)
{
    switch (code) {
    case FREEXL_INSUFFICIENT_MEMORY:
        return QStringLiteral("not enough memory for the workbook");
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return QStringLiteral("the file holds no workbook (it may be protected by a password)");
    case FREEXL_UNSUPPORTED_CHARSET:
        return QStringLiteral("the workbook's character set is not supported");
    default:
        return QStringLiteral("damaged workbook (error %1)").arg(code);
    }
}

// The child's answer: a status (0 read, 1 protected, else a freexl error code), then per sheet
// its line count and each line as a length and UTF-8 bytes.
void appendInt(QByteArray &out, qint32 value)
{
    out.append(reinterpret_cast<const char *>(&value), sizeof value);
}

// A formula cell's key among the results below.
quint64 cellKey(int sheet, unsigned int row, unsigned int column)
{
    return (quint64(sheet) << 48) | (quint64(row) << 16) | column;
}

// The results that formula cells hold, by cell, read from the workbook stream of the compound
// file held in file: freexl leaves formula cells empty. Empty when the stream cannot be read or
// its sheets do not match the sheetCount freexl found.
QHash<quint64, QString> formulaResults(const QByteArray &file, int sheetCount)
{
    QHash<quint64, QString> results;
    QByteArray bytes;
    if (!CompoundFileStream(file, "Workbook", bytes, (qint64(1) << 30) - 1))
        return results;

    const auto u16 = [&](qsizetype at) {
        return quint16(quint8(bytes[at]) | (quint8(bytes[at + 1]) << 8));
    };
    QList<quint32> sheetStarts;
    int sheet = -1;
    quint64 awaitingString = 0;
    bool awaiting = false;
    for (qsizetype at = 0; at + 4 <= bytes.size();) {
        const quint16 type = u16(at);
        const qsizetype size = u16(at + 2);
        const qsizetype body = at + 4;
        if (body + size > bytes.size())
            break;
        if (type == 0x0085 && size >= 4) { // a sheet and where its records start
            quint32 start = 0;
            std::memcpy(&start, bytes.constData() + body, 4);
            sheetStarts.append(start);
        } else if (type == 0x0809) { // the start of the globals or of a sheet
            sheet = int(sheetStarts.indexOf(quint32(at)));
        } else if (type == 0x0006 && sheet >= 0 && size >= 14) { // a formula and its result
            const quint64 key = cellKey(sheet, u16(body), u16(body + 2));
            const qsizetype result = body + 6;
            awaiting = false;
            if (u16(result + 6) != 0xFFFF) {
                double number = 0;
                std::memcpy(&number, bytes.constData() + result, 8);
                results.insert(key, numberText(number));
            } else if (bytes[result] == 0) {
                awaiting = true; // the text follows in a string record
                awaitingString = key;
            } else if (bytes[result] == 1) {
                results.insert(key, bytes[result + 2] ? QStringLiteral("TRUE")
                                                      : QStringLiteral("FALSE"));
            } else if (bytes[result] == 2) {
                static const QHash<int, QString> kErrors = {
                    {0x00, QStringLiteral("#NULL!")},  {0x07, QStringLiteral("#DIV/0!")},
                    {0x0F, QStringLiteral("#VALUE!")}, {0x17, QStringLiteral("#REF!")},
                    {0x1D, QStringLiteral("#NAME?")},  {0x24, QStringLiteral("#NUM!")},
                    {0x2A, QStringLiteral("#N/A")}};
                results.insert(key, kErrors.value(quint8(bytes[result + 2])));
            }
        } else if (type == 0x0207 && awaiting && size >= 3) { // a formula's text result
            awaiting = false;
            const qsizetype count = u16(body);
            const bool wide = quint8(bytes[body + 2]) & 1;
            const qsizetype chars = std::min(count, (size - 3) / (wide ? 2 : 1));
            const char *text = bytes.constData() + body + 3;
            results.insert(awaitingString,
                           wide
                               ? QString::fromUtf16(reinterpret_cast<const char16_t *>(text), chars)
                               : QString::fromLatin1(text, chars));
        }
        at = body + size;
    }
    if (sheetStarts.size() != sheetCount)
        results.clear();
    return results;
}

QByteArray readAllSheets(const char *path, const QByteArray &file, bool countOnly)
{
    QByteArray out;
    const void *handle = nullptr;
    int code = freexl_open(path, &handle);
    unsigned int info = 0;
    if (code == FREEXL_OK && freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
        info == FREEXL_BIFF_OBFUSCATED) {
        appendInt(out, 1);
        freexl_close(handle);
        return out;
    }
    if (code == FREEXL_OK)
        code = freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &info);
    appendInt(out, code == FREEXL_OK ? 0 : code);
    if (code != FREEXL_OK) {
        freexl_close(handle);
        return out;
    }
    const int sheets = int(std::min<unsigned int>(info, kMaxSheets));
    appendInt(out, sheets);
    const QHash<quint64, QString> formulas =
        countOnly ? QHash<quint64, QString>() : formulaResults(file, sheets);
    QStringList row;
    for (int s = 0; s < sheets; ++s) {
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (countOnly ||
            freexl_select_active_worksheet(handle, static_cast<unsigned short>(s)) != FREEXL_OK ||
            freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK)
            rows = 0;
        appendInt(out, qint32(rows));
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue cell;
                if (freexl_get_cell_value(handle, r, c, &cell) != FREEXL_OK)
                    continue;
                QString text;
                switch (cell.type) {
                case FREEXL_CELL_INT:
                    text = QString::number(cell.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    text = numberText(cell.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    if (cell.value.text_value)
                        text = QString::fromUtf8(cell.value.text_value);
                    break;
                default:
                    text = formulas.value(cellKey(s, r, c));
                    break;
                }
                // The parent counts the characters of the lines it is sent.
                TextBudget unlimited(std::numeric_limits<qsizetype>::max());
                QString ignored;
                if (!text.isEmpty())
                    placeCell(row, c, std::move(text), unlimited, ignored);
            }
            const QByteArray line = joinedRow(row).toUtf8();
            appendInt(out, qint32(line.size()));
            out.append(line);
        }
    }
    freexl_close(handle);
    return out;
}

// Reads the child's answer; false when it is cut short or does not add up.
bool parseSheets(const QByteArray &bytes, QList<QStringList> &sheets, QString &error)
{
    qsizetype at = 0;
    const auto take = [&](qint32 &value) {
        if (bytes.size() - at < qsizetype(sizeof value))
            return false;
        std::memcpy(&value, bytes.constData() + at, sizeof value);
        at += sizeof value;
        return true;
    };
    qint32 status = 0;
    qint32 count = 0;
    if (!take(status))
        return false;
    if (status != 0) {
        error = status == 1 ? QStringLiteral("the workbook is protected by a password")
                            : freexlProblem(status);
        return true;
    }
    if (!take(count) || count < 0)
        return false;
    for (qint32 s = 0; s < count; ++s) {
        qint32 rows = 0;
        if (!take(rows) || rows < 0)
            return false;
        QStringList lines;
        for (qint32 r = 0; r < rows; ++r) {
            qint32 size = 0;
            if (!take(size) || size < 0 || bytes.size() - at < size)
                return false;
            lines.append(QString::fromUtf8(bytes.constData() + at, size));
            at += size;
        }
        sheets.append(std::move(lines));
    }
    return at == bytes.size();
}

// True when every sector a compound file allocates lies wholly inside it: a file cut short
// fails here, before any reader trusts its tables.
bool compoundFileIsWhole(const QByteArray &bytes)
{
    if (bytes.size() < 512)
        return false;
    const auto u32 = [&](qsizetype at) -> quint32 {
        quint32 v = 0;
        if (at >= 0 && at + 4 <= bytes.size())
            std::memcpy(&v, bytes.constData() + at, 4);
        return v;
    };
    const quint16 shift = quint16(quint8(bytes[30]) | (quint8(bytes[31]) << 8));
    if (shift != 9 && shift != 12)
        return false;
    const qsizetype sector = qsizetype(1) << shift;
    const qsizetype sectors = bytes.size() / sector - 1; // whole sectors after the header
    const auto inside = [&](quint32 n) { return qsizetype(n) < sectors; };
    // The FAT's own sectors: 109 in the header, the rest along the DIFAT chain.
    QList<quint32> fat;
    const quint32 fatCount = u32(0x2C);
    for (int i = 0; i < 109 && quint32(fat.size()) < fatCount; ++i)
        fat.append(u32(0x4C + 4 * i));
    quint32 difat = u32(0x44);
    for (quint32 hops = 0; quint32(fat.size()) < fatCount; ++hops) {
        if (!inside(difat) || hops > quint32(sectors))
            return false;
        const qsizetype at = (qsizetype(difat) + 1) * sector;
        for (qsizetype i = 0; i < sector / 4 - 1 && quint32(fat.size()) < fatCount; ++i)
            fat.append(u32(at + 4 * i));
        difat = u32(at + sector - 4);
    }
    constexpr quint32 kFree = 0xFFFFFFFF;
    for (qsizetype f = 0; f < fat.size(); ++f) {
        if (!inside(fat[f]))
            return false;
        const qsizetype at = (qsizetype(fat[f]) + 1) * sector;
        for (qsizetype i = 0; i < sector / 4; ++i)
            if (u32(at + 4 * i) != kFree && f * (sector / 4) + i >= sectors)
                return false;
    }
    return true;
}

bool XlsWorkbook::open(const QString &fileName, QString &error, bool countOnly)
{
    // The child reads the formula results from these bytes; freexl reads the file itself.
    QByteArray bytes;
    if (!lx::files::ReadFileBytes(fileName, bytes, qint64(1) << 31) ||
        !compoundFileIsWhole(bytes)) {
        error = QStringLiteral("damaged workbook: the file is cut short");
        return false;
    }
    // A password-protected .xlsx is saved as a compound file too, with no workbook in it.
    if (IsEncryptedOfficePackage(bytes)) {
        error = QStringLiteral("the workbook is protected by a password");
        return false;
    }
    const QByteArray native = lx::files::NativeFromName(fileName);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        error = QStringLiteral("cannot start the workbook reader");
        return false;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        error = QStringLiteral("cannot start the workbook reader");
        return false;
    }
    if (child == 0) {
        // A fault's report would only repeat what the parent says.
        const int quiet = ::open("/dev/null", O_WRONLY);
        if (quiet >= 0)
            ::dup2(quiet, STDERR_FILENO);
        ::close(fds[0]);
        const QByteArray answer = readAllSheets(native.constData(), bytes, countOnly);
        qsizetype sent = 0;
        while (sent < answer.size()) {
            const ssize_t n =
                ::write(fds[1], answer.constData() + sent, size_t(answer.size() - sent));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                ::_exit(3);
            sent += n;
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    bytes.clear();
    QByteArray answer;
    bool stopped = false;
    ThrottledYield yield;
    char buffer[65536];
    // The wait yields and heeds a stop request, so that a child that hangs can be stopped.
    for (;;) {
        pollfd ready{fds[0], POLLIN, 0};
        const int polled = ::poll(&ready, 1, 50);
        if (polled < 0 && errno != EINTR)
            break;
        if (polled > 0) {
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n == 0 || (n < 0 && errno != EINTR))
                break;
            if (n > 0)
                answer.append(buffer, n);
        }
        if (StopAsked(yield, error)) {
            stopped = true;
            ::kill(child, SIGKILL);
            break;
        }
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (stopped)
        return false;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = QStringLiteral("damaged workbook (the reader could not read it)");
        return false;
    }
    error.clear();
    if (!parseSheets(answer, m_sheets, error)) {
        error = QStringLiteral("damaged workbook (the reader's answer was cut short)");
        return false;
    }
    return error.isEmpty();
}

// Opens the workbook by its content: a zip is read as .xlsx, a compound file as .xls.
std::unique_ptr<Workbook> openWorkbook(const QString &fileName, QString &error,
                                       bool countOnly = false)
{
    char magic[8] = {};
    {
        std::ifstream in(lx::files::PathFromName(fileName), std::ios::binary);
        if (!in) {
            error = lx::files::FileExists(fileName) ? QStringLiteral("the file cannot be read")
                                                    : QStringLiteral("the file does not exist");
            return nullptr;
        }
        in.read(magic, sizeof magic);
    }
    static constexpr char kZip[] = {'P', 'K', 3, 4};
    static constexpr unsigned char kCompound[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (std::memcmp(magic, kZip, sizeof kZip) == 0) {
        auto book = std::make_unique<XlsxWorkbook>();
        if (book->open(fileName, error, countOnly))
            return book;
    } else if (std::memcmp(magic, kCompound, sizeof kCompound) == 0) {
        auto book = std::make_unique<XlsWorkbook>();
        if (book->open(fileName, error, countOnly))
            return book;
    } else {
        error = QStringLiteral("not a workbook");
    }
    return nullptr;
}

bool sheetOf(Workbook &book, int index, const LineSink &sink, TextBudget &budget, QString &error)
{
    if (index < 0 || index >= book.sheetCount()) {
        error = QStringLiteral("the workbook has no sheet %1").arg(index + 1);
        return false;
    }
    return book.sheetLines(index, sink, budget, error);
}

} // namespace

int SheetCount(const QString &fileName, QString &error)
{
    error.clear();
    try {
        const std::unique_ptr<Workbook> book = openWorkbook(fileName, error, true);
        return book ? book->sheetCount() : -1;
    } catch (const std::bad_alloc &) {
        error = QStringLiteral("not enough memory for the workbook");
        return -1;
    }
}

bool SheetText(const QString &fileName, int sheetIndex, QStringList &lines, QString &error)
{
    return SheetText(fileName, sheetIndex, lines, error, kMaxWorkbookCharacters);
}

bool SheetText(const QString &fileName, int sheetIndex, QStringList &lines, QString &error,
               qsizetype maxCharacters)
{
    lines.clear();
    error.clear();
    try {
        const std::unique_ptr<Workbook> book = openWorkbook(fileName, error);
        TextBudget budget(maxCharacters);
        const auto sink = [&lines](const QString &line) { lines.append(line); };
        if (book && sheetOf(*book, sheetIndex, sink, budget, error))
            return true;
        lines.clear();
        return false;
    } catch (const std::bad_alloc &) {
        lines.clear();
        error = QStringLiteral("not enough memory for the workbook");
        return false;
    }
}

bool WorkbookText(const QString &fileName, QString &text, QString &error)
{
    return WorkbookText(fileName, text, error, kMaxWorkbookCharacters);
}

bool WorkbookText(const QString &fileName, QString &text, QString &error, qsizetype maxCharacters)
{
    text.clear();
    error.clear();
    try {
        const std::unique_ptr<Workbook> book = openWorkbook(fileName, error);
        if (!book)
            return false;
        if (book->sheetCount() == 0) {
            error = QStringLiteral("the workbook has no sheets");
            return false;
        }
        // Every sheet draws on one budget, so the text never grows past it.
        TextBudget budget(maxCharacters);
        const auto sink = [&text](const QString &line) {
            const QStringView kept = QStringView(line).trimmed();
            if (!kept.isEmpty()) {
                text += kept;
                text += QLatin1StringView("\r\n");
            }
        };
        ThrottledYield yield;
        for (int i = 0; i < book->sheetCount(); ++i) {
            if (StopAsked(yield, error) || !sheetOf(*book, i, sink, budget, error)) {
                text.clear();
                return false;
            }
        }
        return true;
    } catch (const std::bad_alloc &) {
        text.clear();
        error = QStringLiteral("not enough memory for the workbook");
        return false;
    }
}

} // namespace lx::documents
