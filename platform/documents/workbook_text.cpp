#include "platform/documents/workbook_text.h"

#include "platform/documents/compound_file.h"
#include "platform/documents/reader_support.h"
#include "platform/documents/xml_scanner.h"
#include "platform/system/globals.h"
#include "platform/system/native_names.h"
#include "platform/zip/zip_archive.h"

#include <QHash>
#include <QList>
#include <QXmlStreamReader>
#include <QtEndian>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <vector>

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

// What a date format shows.
struct DateParts
{
    bool date = false;
    bool time = false;
};

// Writes value with at least width digits, zeros in front; returns the end.
char *putDigits(char *at, int value, int width)
{
    char digits[12];
    const char *end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    at = std::fill_n(at, std::max<qsizetype>(0, width - (end - digits)), '0');
    return std::copy(static_cast<const char *>(digits), end, at);
}

// Appends a serial date (days since the workbook's epoch, the fraction the time of day) as
// "yyyy-mm-dd", "hh:mm:ss" or both. False, with nothing appended, when the serial is out of
// range.
bool appendSerialDate(QString &out, double serial, bool date1904, DateParts parts)
{
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466.0)
        return false;
    auto days = qint64(std::floor(serial));
    qint64 seconds = std::llround((serial - double(days)) * 86400.0);
    if (seconds >= 86400) {
        days += 1;
        seconds -= 86400;
    }
    // Day 60 is 29 February 1900, which the 1900 system counts though it never was.
    if (!date1904 && days < 60)
        days += 1;
    // Days from 1970-01-01: the epochs are 1899-12-30 and 1904-01-01.
    const qint64 z = days + (date1904 ? -24107 : -25569) + 719468;
    // The civil date of a day count (proleptic Gregorian).
    const qint64 era = z / 146097;
    const qint64 dayOfEra = z - era * 146097;
    const qint64 yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 mp = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    const int year = int(yearOfEra + era * 400 + (month <= 2));
    char text[32];
    char *end = text;
    if (parts.date || !parts.time) {
        end = putDigits(end, year, 4);
        *end++ = '-';
        end = putDigits(end, month, 2);
        *end++ = '-';
        end = putDigits(end, day, 2);
        if (parts.time)
            *end++ = ' ';
    }
    if (parts.time) {
        const int s = int(seconds);
        end = putDigits(end, s / 3600, 2);
        *end++ = ':';
        end = putDigits(end, s / 60 % 60, 2);
        *end++ = ':';
        end = putDigits(end, s % 60, 2);
    }
    out.append(QLatin1StringView(text, end));
    return true;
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
            if (!ok)
                text = value;
            else if (!(parts.date || parts.time) ||
                     !appendSerialDate(text, number, m_date1904, parts))
                appendNumber(text, number);
        }
        if (!text.isEmpty() && !placeCell(row, column, std::move(text), budget, error))
            return false;
    }
}

// ---- .xls: the BIFF8 records of a compound file's workbook stream ----

constexpr quint16 kBof = 0x0809;
constexpr quint16 kEof = 0x000A;
constexpr quint16 kContinue = 0x003C;
constexpr quint16 kFilePass = 0x002F;
constexpr quint16 kDateMode = 0x0022;
constexpr quint16 kFormat = 0x041E;
constexpr quint16 kXf = 0x00E0;
constexpr quint16 kBoundSheet = 0x0085;
constexpr quint16 kSst = 0x00FC;
constexpr quint16 kLabelSst = 0x00FD;
constexpr quint16 kLabel = 0x0204;
constexpr quint16 kRichLabel = 0x00D6;
constexpr quint16 kNumber = 0x0203;
constexpr quint16 kRk = 0x027E;
constexpr quint16 kMulRk = 0x00BD;
constexpr quint16 kFormula = 0x0006;
constexpr quint16 kString = 0x0207;
constexpr quint16 kBoolErr = 0x0205;
constexpr quint16 kBiff8 = 0x0600;

QString unsupportedWorkbook()
{
    return QStringLiteral("an Excel 95 or older workbook, which is not supported");
}

QString damagedWorkbook(const QString &what)
{
    return QStringLiteral("damaged workbook: ") + what;
}

quint16 le16(QByteArrayView bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.data() + at);
}

quint32 le32(QByteArrayView bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.data() + at);
}

double le64Double(QByteArrayView bytes, qsizetype at)
{
    const quint64 bits = qFromLittleEndian<quint64>(bytes.data() + at);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// An RK number: a 30-bit integer or the high bits of a double, perhaps to be divided by 100.
double rkValue(quint32 rk)
{
    double value = 0;
    if (rk & 2) {
        value = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 1) ? value / 100 : value;
}

QString errorText(quint8 code)
{
    switch (code) {
    case 0x00:
        return QStringLiteral("#NULL!");
    case 0x07:
        return QStringLiteral("#DIV/0!");
    case 0x0F:
        return QStringLiteral("#VALUE!");
    case 0x17:
        return QStringLiteral("#REF!");
    case 0x1D:
        return QStringLiteral("#NAME?");
    case 0x24:
        return QStringLiteral("#NUM!");
    case 0x2A:
        return QStringLiteral("#N/A");
    default:
        return {};
    }
}

// The records of a workbook stream one after another, from a position up to a limit.
class BiffRecords
{
public:
    BiffRecords(QByteArrayView stream, qsizetype from, qsizetype limit)
        : m_stream(stream), m_at(from), m_limit(limit)
    {
    }

    enum class Step { Record, End, CutShort };

    // Moves to the next record: End at the limit, CutShort when a record runs past it.
    Step next()
    {
        if (m_at == m_limit)
            return Step::End;
        if (m_limit - m_at < 4)
            return Step::CutShort;
        m_type = le16(m_stream, m_at);
        const qsizetype size = le16(m_stream, m_at + 2);
        if (size > m_limit - m_at - 4)
            return Step::CutShort;
        m_body = m_stream.sliced(m_at + 4, size);
        m_at += 4 + size;
        return Step::Record;
    }

    quint16 type() const { return m_type; }
    QByteArrayView body() const { return m_body; }

    // The current record's body and those of the CONTINUE records after it, which are passed.
    void withContinuations(std::vector<QByteArrayView> &parts)
    {
        parts.assign(1, m_body);
        while (m_limit - m_at >= 4 && le16(m_stream, m_at) == kContinue) {
            const qsizetype size = le16(m_stream, m_at + 2);
            if (size > m_limit - m_at - 4)
                break;
            parts.push_back(m_stream.sliced(m_at + 4, size));
            m_at += 4 + size;
        }
    }

private:
    QByteArrayView m_stream;
    qsizetype m_at;
    qsizetype m_limit;
    quint16 m_type = 0;
    QByteArrayView m_body;
};

// Reads across a record's body and its CONTINUE records; every read is checked against them.
class BiffPieces
{
public:
    explicit BiffPieces(const std::vector<QByteArrayView> &parts) : m_parts(parts) {}

    bool atEnd() { return !ready(); }
    bool u8(quint8 &value)
    {
        if (!ready())
            return false;
        value = quint8(m_parts[m_part][m_at++]);
        return true;
    }
    bool u16(quint16 &value)
    {
        quint8 low = 0;
        quint8 high = 0;
        if (!u8(low) || !u8(high))
            return false;
        value = quint16(low | (high << 8));
        return true;
    }
    bool u32(quint32 &value)
    {
        quint16 low = 0;
        quint16 high = 0;
        if (!u16(low) || !u16(high))
            return false;
        value = low | (quint32(high) << 16);
        return true;
    }
    bool skip(qint64 count)
    {
        while (count > 0) {
            if (!ready())
                return false;
            const qint64 step = std::min<qint64>(count, m_parts[m_part].size() - m_at);
            m_at += step;
            count -= step;
        }
        return true;
    }
    // Appends count characters, 8-bit (Latin-1) or UTF-16 as wide says. Where they go on in
    // the next piece, that piece starts with a flags byte giving their width from there on.
    bool chars(qsizetype count, bool wide, QString &out)
    {
        while (count > 0) {
            if (m_at == m_parts[m_part].size()) {
                if (m_part + 1 == m_parts.size() || m_parts[m_part + 1].isEmpty())
                    return false;
                ++m_part;
                wide = m_parts[m_part][0] & 1;
                m_at = 1;
                continue;
            }
            const QByteArrayView part = m_parts[m_part];
            const qsizetype width = wide ? 2 : 1;
            const qsizetype take = std::min(count, (part.size() - m_at) / width);
            if (take == 0) // half a character at the piece's end
                return false;
            if (wide) {
                const qsizetype old = out.size();
                out.resize(old + take);
                qFromLittleEndian<quint16>(part.data() + m_at, take, out.data() + old);
            } else {
                out.append(QLatin1StringView(part.data() + m_at, take));
            }
            m_at += take * width;
            count -= take;
        }
        return true;
    }

private:
    // Stands on a byte, moving on to the next piece at a piece's end.
    bool ready()
    {
        while (m_at == m_parts[m_part].size()) {
            if (m_part + 1 == m_parts.size())
                return false;
            ++m_part;
            m_at = 0;
        }
        return true;
    }

    const std::vector<QByteArrayView> &m_parts;
    std::size_t m_part = 0;
    qsizetype m_at = 0;
};

// Appends a string of a cell, a formula's result or a number format: a 16-bit count, a flags
// byte, the characters. False when it runs past its records.
bool readCellString(BiffPieces &pieces, QString &out)
{
    quint16 count = 0;
    quint8 flags = 0;
    return pieces.u16(count) && pieces.u8(flags) && pieces.chars(count, flags & 1, out);
}

// Appends a shared string: as a cell string, with rich-text runs and phonetic data to pass.
bool readSharedString(BiffPieces &pieces, QString &out)
{
    quint16 count = 0;
    quint8 flags = 0;
    quint16 runs = 0;
    quint32 phonetic = 0;
    return pieces.u16(count) && pieces.u8(flags) && (!(flags & 0x08) || pieces.u16(runs)) &&
           (!(flags & 0x04) || pieces.u32(phonetic)) && pieces.chars(count, flags & 1, out) &&
           pieces.skip(4 * qint64(runs)) && pieces.skip(phonetic);
}

// The cells of one .xls sheet as they come, their texts one after another in one buffer; then
// the sheet's lines: rows by their numbers (a row without cells is an empty line), cells in
// column order, a later record for a cell replacing an earlier one.
class XlsCells
{
public:
    // Room for the cells of recordBytes of records: a cell's text takes fewer characters than
    // its record takes bytes (but for shared strings), most records ten bytes or more.
    explicit XlsCells(qsizetype recordBytes)
    {
        m_text.reserve(recordBytes);
        m_cells.reserve(std::size_t(recordBytes / 10));
    }

    // The buffer a cell's text is appended to before add() takes it.
    QString &text() { return m_text; }

    // Takes what was appended to text() from position from on as the text of a cell and spends
    // it; an empty text makes no cell.
    bool add(quint16 row, quint16 column, qsizetype from, TextBudget &budget, QString &error)
    {
        const qsizetype length = m_text.size() - from;
        if (length == 0)
            return true;
        if (!budget.spend(length, error))
            return false;
        const Cell cell{row, column, quint32(from), quint32(length)};
        if (!m_cells.empty() && key(cell) <= key(m_cells.back()))
            m_ordered = false;
        m_cells.push_back(cell);
        return true;
    }

    // Gives the sheet's lines to sink.
    bool lines(const LineSink &sink, TextBudget &budget, QString &error)
    {
        if (!m_ordered)
            std::stable_sort(m_cells.begin(), m_cells.end(),
                             [](const Cell &a, const Cell &b) { return key(a) < key(b); });
        ThrottledYield yield;
        QString line;
        qsizetype lines = 0;
        for (std::size_t i = 0; i < m_cells.size();) {
            const quint16 row = m_cells[i].row;
            std::size_t end = i;
            while (end < m_cells.size() && m_cells[end].row == row)
                ++end;
            // Of several records for one cell the last counts.
            const auto counts = [&](std::size_t k) {
                return k + 1 == end || m_cells[k + 1].column != m_cells[k].column;
            };
            qsizetype length = m_cells[end - 1].column;
            for (std::size_t k = i; k < end; ++k)
                if (counts(k))
                    length += m_cells[k].length;
            // The line's tabs and its end, and an end for each row without cells before it.
            if (!budget.spend(m_cells[end - 1].column + 2 + 2 * (row - lines), error) ||
                StopAsked(yield, error))
                return false;
            for (; lines < row; ++lines)
                sink(QString());
            line.resize(length);
            QChar *out = line.data();
            int column = 0;
            for (std::size_t k = i; k < end; ++k) {
                if (!counts(k))
                    continue;
                for (; column < m_cells[k].column; ++column)
                    *out++ = u'\t';
                std::copy_n(m_text.constData() + m_cells[k].start, m_cells[k].length, out);
                out += m_cells[k].length;
            }
            sink(line);
            ++lines;
            i = end;
        }
        return true;
    }

private:
    struct Cell
    {
        quint16 row;
        quint16 column;
        quint32 start;
        quint32 length;
    };
    static quint32 key(const Cell &cell) { return (quint32(cell.row) << 16) | cell.column; }

    QString m_text;
    std::vector<Cell> m_cells;
    bool m_ordered = true;
};

class XlsWorkbook final : public Workbook
{
public:
    // countOnly: only the sheets are listed, the shared strings and formats left unread.
    bool open(const QString &fileName, QString &error, bool countOnly);
    int sheetCount() const override { return int(m_sheets.size()); }

protected:
    QString sourceOf(int index) const override { return QString::number(m_sheets[index].start); }
    bool readSheet(int index, const LineSink &sink, TextBudget &budget, QString &error) override;

private:
    struct Sheet
    {
        quint32 start; // of its records in the stream
        qsizetype end; // where the next sheet starts, or the stream ends
        bool cells;    // a worksheet or macro sheet (charts and modules hold no cells)
    };

    bool readGlobals(bool countOnly, QString &error);
    bool readSharedStrings(const std::vector<QByteArrayView> &parts, QString &error);
    // Appends a number cell's text: a date when its format shows one.
    void appendNumberCell(QString &out, double value, quint16 format) const;

    CompoundFile m_file;
    QByteArray m_streamCopy; // the stream, where it is not one run of the file's sectors
    QByteArrayView m_stream; // into the file or m_streamCopy
    QList<Sheet> m_sheets;
    QString m_strings;                    // the shared strings, one after another
    std::vector<quint32> m_stringStarts;  // where each starts in m_strings, and the end
    std::vector<DateParts> m_formatDates; // by cell format (XF) index
    bool m_date1904 = false;
};

bool XlsWorkbook::open(const QString &fileName, QString &error, bool countOnly)
{
    QByteArray bytes;
    if (!lx::files::ReadFileBytes(fileName, bytes, qint64(1) << 31)) {
        error = QStringLiteral("the file cannot be read (or is over 2 GiB)");
        return false;
    }
    CompoundFile file;
    QString problem;
    if (!file.open(bytes, problem)) {
        error = damagedWorkbook(problem);
        return false;
    }
    // A password-protected .xlsx is saved as a compound file too, with no workbook in it.
    if (file.hasStream(u"EncryptedPackage")) {
        error = QStringLiteral("the workbook is protected by a password");
        return false;
    }
    if (!file.hasStream(u"Workbook")) {
        error = file.hasStream(u"Book") ? unsupportedWorkbook()
                                        : QStringLiteral("the file holds no workbook");
        return false;
    }
    if (!file.streamView(u"Workbook", m_stream, m_streamCopy, (qint64(1) << 30) - 1, problem)) {
        error = damagedWorkbook(problem);
        return false;
    }
    m_file = std::move(file);
    return readGlobals(countOnly, error);
}

bool XlsWorkbook::readGlobals(bool countOnly, QString &error)
{
    BiffRecords records(m_stream, 0, m_stream.size());
    if (records.next() != BiffRecords::Step::Record || records.type() != kBof ||
        records.body().size() < 4) {
        error = damagedWorkbook(QStringLiteral("its stream does not start a workbook"));
        return false;
    }
    if (le16(records.body(), 0) != kBiff8) {
        error = unsupportedWorkbook();
        return false;
    }
    QHash<quint16, DateParts> formats;
    std::vector<quint16> cellFormats;
    std::vector<QByteArrayView> parts;
    for (;;) {
        if (records.next() != BiffRecords::Step::Record) {
            error = damagedWorkbook(QStringLiteral("its stream is cut short"));
            return false;
        }
        const QByteArrayView body = records.body();
        const quint16 type = records.type();
        if (type == kEof)
            break;
        if (type == kFilePass) {
            error = QStringLiteral("the workbook is protected by a password");
            return false;
        }
        // The least each record of the globals that is read takes.
        const qsizetype least = type == kBoundSheet                    ? 6
                                : type == kXf                          ? 4
                                : type == kDateMode || type == kFormat ? 2
                                                                       : 0;
        if (body.size() < least) {
            error = damagedWorkbook(QStringLiteral("a record of its globals is cut short"));
            return false;
        }
        if (type == kDateMode) {
            m_date1904 = le16(body, 0) == 1;
        } else if (type == kBoundSheet) {
            if (m_sheets.size() < kMaxSheets) {
                // Kinds: 0 a worksheet, 1 a macro sheet, 2 a chart, 6 a module.
                m_sheets.append({le32(body, 0), 0, body[5] == 0 || body[5] == 1});
            }
        } else if (countOnly) {
            continue;
        } else if (type == kXf) {
            cellFormats.push_back(le16(body, 2));
        } else if (type == kFormat) {
            records.withContinuations(parts);
            BiffPieces pieces(parts);
            QString code;
            if (!pieces.skip(2) || !readCellString(pieces, code)) {
                error = damagedWorkbook(QStringLiteral("a number format is cut short"));
                return false;
            }
            formats.insert(le16(body, 0), datePartsOfCode(code));
        } else if (type == kSst) {
            records.withContinuations(parts);
            if (!readSharedStrings(parts, error))
                return false;
        }
    }
    m_formatDates.reserve(cellFormats.size());
    for (const quint16 id : cellFormats) {
        const auto own = formats.constFind(id);
        m_formatDates.push_back(own != formats.cend() ? own.value() : datePartsOfBuiltIn(id));
    }
    // A sheet's records end where the next sheet's begin: sheets cannot overlap.
    std::vector<quint32> starts;
    for (const Sheet &sheet : std::as_const(m_sheets))
        starts.push_back(sheet.start);
    std::sort(starts.begin(), starts.end());
    for (Sheet &sheet : m_sheets) {
        const auto next = std::upper_bound(starts.begin(), starts.end(), sheet.start);
        sheet.end = next == starts.end() ? m_stream.size() : qsizetype(*next);
    }
    return true;
}

bool XlsWorkbook::readSharedStrings(const std::vector<QByteArrayView> &parts, QString &error)
{
    BiffPieces pieces(parts);
    quint32 total = 0;
    quint32 unique = 0;
    if (!pieces.u32(total) || !pieces.u32(unique)) {
        error = damagedWorkbook(QStringLiteral("its shared strings are cut short"));
        return false;
    }
    // Each string takes at least three bytes: a damaged count reserves no more than that.
    m_stringStarts.reserve(std::min<std::size_t>(unique, std::size_t(m_stream.size() / 3)) + 1);
    ThrottledYield yield;
    // Fewer strings than counted end the table; a cell that names a missing one fails.
    for (quint32 i = 0; i < unique && !pieces.atEnd(); ++i) {
        m_stringStarts.push_back(quint32(m_strings.size()));
        if (!readSharedString(pieces, m_strings)) {
            error = damagedWorkbook(QStringLiteral("shared string %1 is cut short").arg(i));
            return false;
        }
        if ((i & 0xFFF) == 0 && StopAsked(yield, error))
            return false;
    }
    m_stringStarts.push_back(quint32(m_strings.size()));
    return true;
}

void XlsWorkbook::appendNumberCell(QString &out, double value, quint16 format) const
{
    const DateParts parts = format < m_formatDates.size() ? m_formatDates[format] : DateParts();
    if (!(parts.date || parts.time) || !appendSerialDate(out, value, m_date1904, parts))
        appendNumber(out, value);
}

bool XlsWorkbook::readSheet(int index, const LineSink &sink, TextBudget &budget, QString &error)
{
    const Sheet &sheet = m_sheets[index];
    if (!sheet.cells)
        return true;
    const auto damaged = [&error](const QString &what) {
        error = damagedWorkbook(what);
        return false;
    };
    if (qsizetype(sheet.start) >= sheet.end)
        return damaged(QStringLiteral("a sheet lies outside its stream"));
    BiffRecords records(m_stream, sheet.start, sheet.end);
    if (records.next() != BiffRecords::Step::Record || records.type() != kBof)
        return damaged(QStringLiteral("a sheet does not start where the workbook says"));
    XlsCells cells(std::min(sheet.end - qsizetype(sheet.start), budget.left()));
    QString &text = cells.text();
    std::vector<QByteArrayView> parts;
    // A formula whose text result follows in a string record: its cell.
    bool awaitingString = false;
    quint16 stringRow = 0;
    quint16 stringColumn = 0;
    int depth = 1; // embedded charts nest their own records
    ThrottledYield yield;
    for (quint32 counter = 1;; ++counter) {
        const BiffRecords::Step step = records.next();
        if (step != BiffRecords::Step::Record)
            return damaged(sheet.end == m_stream.size() ? QStringLiteral("its stream is cut short")
                                                        : QStringLiteral("its sheets overlap"));
        if ((counter & 0xFFF) == 0 && StopAsked(yield, error))
            return false;
        const quint16 type = records.type();
        if (type == kBof) {
            ++depth;
            continue;
        }
        if (type == kEof) {
            if (--depth == 0)
                break;
            continue;
        }
        if (depth != 1)
            continue;
        const QByteArrayView body = records.body();
        // Every cell record starts with its row, column and cell format.
        qsizetype least = 0;
        switch (type) {
        case kLabelSst:
            least = 10;
            break;
        case kLabel:
        case kRichLabel:
            least = 6;
            break;
        case kNumber:
        case kFormula:
            least = 14;
            break;
        case kRk:
            least = 10;
            break;
        case kMulRk:
            least = 12;
            break;
        case kBoolErr:
            least = 8;
            break;
        case kString:
            if (awaitingString) {
                awaitingString = false;
                records.withContinuations(parts);
                BiffPieces pieces(parts);
                const qsizetype from = text.size();
                if (!readCellString(pieces, text))
                    return damaged(QStringLiteral("a formula's text is cut short"));
                if (!cells.add(stringRow, stringColumn, from, budget, error))
                    return false;
            }
            continue;
        default:
            continue;
        }
        if (body.size() < least)
            return damaged(QStringLiteral("a cell record is cut short"));
        const quint16 row = le16(body, 0);
        const quint16 column = le16(body, 2);
        const quint16 format = le16(body, 4);
        const auto columnOk = [](qsizetype c) { return c < kMaxColumns; };
        if (!columnOk(column))
            return damaged(QStringLiteral("a cell lies past the last column"));
        const qsizetype from = text.size();
        switch (type) {
        case kLabelSst: {
            const quint32 string = le32(body, 6);
            if (qsizetype(string) + 1 >= qsizetype(m_stringStarts.size()))
                return damaged(QStringLiteral("no shared string %1").arg(string));
            const quint32 start = m_stringStarts[string];
            text.append(QStringView(m_strings).sliced(start, m_stringStarts[string + 1] - start));
            break;
        }
        case kLabel:
        case kRichLabel: {
            records.withContinuations(parts);
            BiffPieces pieces(parts);
            if (!pieces.skip(6) || !readCellString(pieces, text))
                return damaged(QStringLiteral("a cell's text is cut short"));
            break;
        }
        case kNumber:
            appendNumberCell(text, le64Double(body, 6), format);
            break;
        case kRk:
            appendNumberCell(text, rkValue(le32(body, 6)), format);
            break;
        case kMulRk: {
            // Format and number pairs for the columns from the first on, then the last column.
            const qsizetype count = (body.size() - 6) / 6;
            const qsizetype last = le16(body, body.size() - 2);
            if ((body.size() - 6) % 6 != 0 || last != column + count - 1 || !columnOk(last))
                return damaged(QStringLiteral("a cell record does not add up"));
            for (qsizetype k = 0; k < count; ++k) {
                const qsizetype at = 4 + 6 * k;
                const qsizetype start = text.size();
                appendNumberCell(text, rkValue(le32(body, at + 2)), le16(body, at));
                if (!cells.add(row, quint16(column + k), start, budget, error))
                    return false;
            }
            continue;
        }
        case kFormula:
            awaitingString = false;
            if (le16(body, 12) != 0xFFFF) {
                appendNumberCell(text, le64Double(body, 6), format);
            } else if (body[6] == 0) { // the text follows in a string record
                awaitingString = true;
                stringRow = row;
                stringColumn = column;
            } else if (body[6] == 1) {
                text += body[8] ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else if (body[6] == 2) {
                text += errorText(quint8(body[8]));
            }
            break;
        case kBoolErr:
            if (body[7])
                text += errorText(quint8(body[6]));
            else
                text += body[6] ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            break;
        default:
            break;
        }
        if (!cells.add(row, column, from, budget, error))
            return false;
    }
    return cells.lines(sink, budget, error);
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
    // Excel 2, 3 and 4 files are a bare stream of records that opens with its start record.
    const bool older = magic[0] == 0x09 &&
                       (magic[1] == 0x00 || magic[1] == 0x02 || magic[1] == 0x04) &&
                       magic[3] == 0 && magic[2] >= 4 && magic[2] <= 16;
    if (std::memcmp(magic, kZip, sizeof kZip) == 0) {
        auto book = std::make_unique<XlsxWorkbook>();
        if (book->open(fileName, error, countOnly))
            return book;
    } else if (CompoundFile::hasSignature(QByteArrayView(magic, sizeof magic))) {
        auto book = std::make_unique<XlsWorkbook>();
        if (book->open(fileName, error, countOnly))
            return book;
    } else {
        error = older ? unsupportedWorkbook() : QStringLiteral("not a workbook");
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
