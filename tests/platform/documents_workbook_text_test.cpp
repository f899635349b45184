#include "platform/documents/workbook_text.h"
#include "platform/system/globals.h"
#include "platform/zip/zip_archive.h"
#include "tests/platform/documents_fixtures.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTime>

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <random>

namespace workbook_text_test {

using lx::documents::SheetCount;
using lx::documents::SheetText;
using lx::documents::WorkbookText;
using lx_test_documents::FileBytes;
using lx_test_documents::FixturePath;
using lx_test_documents::WriteFileBytes;

// The fixtures' sheets, row by row (checked once against xlsx2csv and xls2csv). In the .xls
// the office suite keeps 0 as the formula's result, not its text.
const QStringList kSheets[] = {
    {QStringLiteral("word\tfreq\tnote"), QStringLiteral("café\t12\t“quoted”"),
     QStringLiteral("κόσμε\t\tempty middle"), QStringLiteral("мир\t2.5\t1")},
    {QStringLiteral("when\twhat"), QStringLiteral("2024-03-15\t你好"), QStringLiteral("sum\twhen")},
    {QStringLiteral("third sheet only"), QStringLiteral("\tafter an empty cell")},
};

QStringList expectedSheet(int index, bool xls)
{
    QStringList lines = kSheets[index];
    if (xls && index == 1)
        lines[2] = QStringLiteral("sum\t0");
    return lines;
}

class FixtureBook : public ::testing::TestWithParam<const char *>
{
protected:
    bool isXls() const { return QByteArray(GetParam()).endsWith(".xls"); }
    QString name() const { return FixturePath(GetParam()); }
};

// Pass i gives sheet i, each sheet once and in order; the whole text trims and drops empty
// lines, each line ending in CR LF.
TEST_P(FixtureBook, EachSheetOnceInOrder)
{
    QString error;
    ASSERT_EQ(SheetCount(name(), error), 3) << error.toStdString();
    QString whole;
    for (int i = 0; i < 3; ++i) {
        QStringList lines;
        ASSERT_TRUE(SheetText(name(), i, lines, error)) << error.toStdString();
        EXPECT_EQ(lines, expectedSheet(i, isXls())) << "sheet " << i;
        for (const QString &line : lines)
            whole += line.trimmed() + QStringLiteral("\r\n");
    }
    QStringList none{QStringLiteral("stale")};
    EXPECT_FALSE(SheetText(name(), 3, none, error));
    EXPECT_TRUE(none.isEmpty());
    EXPECT_FALSE(SheetText(name(), -1, none, error));
    QString text;
    ASSERT_TRUE(WorkbookText(name(), text, error)) << error.toStdString();
    EXPECT_EQ(text, whole);
}

INSTANTIATE_TEST_SUITE_P(Workbook, FixtureBook, ::testing::Values("sheets.xlsx", "sheets.xls"),
                         [](const auto &p) {
                             return QByteArray(p.param).endsWith(".xls") ? std::string("xls")
                                                                         : std::string("xlsx");
                         });

// The result a formula record holds, whatever its kind, fills the formula's cell.
TEST(XlsWorkbook, FormulaResults)
{
    struct Result
    {
        QByteArray bytes; // the record's 8 result bytes
        const char16_t *text;
    };
    const Result results[] = {
        {QByteArray::fromHex("0000000000000440"), u"2.5"},
        {QByteArray::fromHex("010001000000FFFF"), u"TRUE"},
        {QByteArray::fromHex("010000000000FFFF"), u"FALSE"},
        {QByteArray::fromHex("020007000000FFFF"), u"#DIV/0!"},
    };
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("formula.xls"));
    const QByteArray good = FileBytes(FixturePath("sheets.xls"));
    // The formula of B3 on the second sheet: its header, row 2 and column 1.
    const qsizetype formula = good.indexOf(QByteArray::fromHex("06001B0002000100"));
    ASSERT_GT(formula, 0);
    for (const Result &r : results) {
        QByteArray b = good;
        b.replace(formula + 10, 8, r.bytes);
        WriteFileBytes(file, b);
        QStringList lines;
        QString error;
        ASSERT_TRUE(SheetText(file, 1, lines, error)) << error.toStdString();
        ASSERT_EQ(lines.size(), 3);
        EXPECT_EQ(lines[2], QStringLiteral("sum\t") + QString::fromUtf16(r.text));
    }
}

// A workbook package built from its parts: the workbook, its relationships, shared strings,
// styles and one part per sheet.
struct Package
{
    QList<QByteArray> sheets;
    QByteArray shared;
    QByteArray styles;
    QByteArray workbookPr;
    // The part each sheet of the workbook names (0-based); empty: sheet i names part i.
    QList<int> sheetParts;

    QByteArray bytes(const QString &file) const
    {
        lx::zip::ZipArchive z;
        EXPECT_TRUE(z.open(file, lx::zip::ZipArchive::Mode::Create));
        const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
        const QByteArray rel =
            "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
        EXPECT_TRUE(
            z.addBuffer(QStringLiteral("_rels/.rels"),
                        "<Relationships><Relationship Id=\"rId1\" Type=\"" + rel +
                            "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"));
        QByteArray book =
            "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel + "\">" + workbookPr + "<sheets>";
        QByteArray rels = "<Relationships>";
        for (int k = 0; k < (sheetParts.isEmpty() ? sheets.size() : sheetParts.size()); ++k) {
            const QByteArray n = QByteArray::number(k + 1);
            const QByteArray part =
                QByteArray::number(sheetParts.isEmpty() ? k + 1 : sheetParts[k] + 1);
            book += "<sheet name=\"S" + n + "\" sheetId=\"" + n + "\" r:id=\"rs" + part + "\"/>";
        }
        for (int i = 0; i < sheets.size(); ++i) {
            const QByteArray n = QByteArray::number(i + 1);
            // Targets are relative to the workbook's folder; "." and ".." are resolved.
            rels += "<Relationship Id=\"rs" + n + "\" Type=\"" + rel + "/worksheet\" Target=\"" +
                    (i % 2 ? "./../xl/worksheets/sheet" : "worksheets/sheet") + n + ".xml\"/>";
            EXPECT_TRUE(z.addBuffer(QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1),
                                    "<worksheet xmlns=\"" + main + "\"><sheetData>" + sheets[i] +
                                        "</sheetData></worksheet>"));
        }
        if (!shared.isEmpty()) {
            rels += "<Relationship Id=\"rx1\" Type=\"" + rel +
                    "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
            EXPECT_TRUE(z.addBuffer(QStringLiteral("xl/sharedStrings.xml"),
                                    "<sst xmlns=\"" + main + "\">" + shared + "</sst>"));
        }
        if (!styles.isEmpty()) {
            rels +=
                "<Relationship Id=\"rx2\" Type=\"" + rel + "/styles\" Target=\"/xl/styles.xml\"/>";
            EXPECT_TRUE(
                z.addBuffer(QStringLiteral("xl/styles.xml"),
                            "<styleSheet xmlns=\"" + main + "\">" + styles + "</styleSheet>"));
        }
        EXPECT_TRUE(z.addBuffer(QStringLiteral("xl/workbook.xml"), book + "</sheets></workbook>"));
        EXPECT_TRUE(
            z.addBuffer(QStringLiteral("xl/_rels/workbook.xml.rels"), rels + "</Relationships>"));
        EXPECT_TRUE(z.close());
        return FileBytes(file);
    }
};

const QByteArray kStyles =
    "<numFmts><numFmt numFmtId=\"164\" formatCode=\"d/m/yyyy\\ h:mm\"/>"
    "<numFmt numFmtId=\"165\" formatCode=\"0.00&quot;days&quot;\"/>"
    "<numFmt numFmtId=\"166\" formatCode=\"[h]:mm:ss\"/></numFmts>"
    "<cellStyleXfs><xf numFmtId=\"14\"/></cellStyleXfs>"
    "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/>"
    "<xf numFmtId=\"165\"/><xf numFmtId=\"21\"/><xf numFmtId=\"166\"/></cellXfs>";

const QByteArray kShared = "<si><t>plain</t></si>"
                           "<si><r><t>rich</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\"> "
                           "runs</t></r><rPh><t>PHONETIC</t></rPh></si>"
                           "<si><t/></si>";

struct CellRow
{
    const char *name;
    QByteArray cells; // the cells of row 1
    const char16_t *line;
};

const CellRow kCellRows[] = {
    {"shared_strings_and_rich_runs_joined",
     "<c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>", u"plain\trich runs"},
    {"inline_string_and_formula_string",
     "<c r=\"A1\" t=\"inlineStr\"><is><r><t>in</t></r><r><t>line</t></r></is></c>"
     "<c r=\"B1\" t=\"str\"><f>A1&amp;\"\"</f><v>formula</v></c>",
     u"inline\tformula"},
    {"numbers_shortest_form",
     "<c r=\"A1\"><v>12</v></c><c r=\"B1\"><v>0.1</v></c>"
     "<c r=\"C1\"><v>-2.5E-3</v></c>",
     u"12\t0.1\t-0.0025"},
    {"booleans_and_errors",
     "<c r=\"A1\" t=\"b\"><v>1</v></c><c r=\"B1\" t=\"b\"><v>0</v></c>"
     "<c r=\"C1\" t=\"e\"><v>#DIV/0!</v></c>",
     u"TRUE\tFALSE\t#DIV/0!"},
    {"dates_by_number_format",
     "<c r=\"A1\" s=\"1\"><v>45366</v></c><c r=\"B1\" s=\"2\"><v>45366.75</v></c>"
     "<c r=\"C1\" s=\"4\"><v>0.5</v></c><c r=\"D1\" s=\"3\"><v>45366</v></c>"
     "<c r=\"E1\" s=\"5\"><v>0.25</v></c>",
     u"2024-03-15\t2024-03-15 18:00:00\t12:00:00\t45366\t06:00:00"},
    {"leap_day_that_never_was_and_before",
     "<c r=\"A1\" s=\"1\"><v>59</v></c>"
     "<c r=\"B1\" s=\"1\"><v>61</v></c>",
     u"1900-02-28\t1900-03-01"},
    {"empty_cells_keep_their_places",
     "<c r=\"B1\" t=\"s\"><v>0</v></c><c r=\"D1\"><v>4</v></c><c r=\"F1\" t=\"s\"><v>2</v></c>",
     u"\tplain\t\t4"},
    {"cells_without_references_follow_on",
     "<c t=\"s\"><v>0</v></c><c><v>2</v></c><c r=\"AA1\"><v>27</v></c>",
     u"plain\t2\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t27"},
};

class XlsxCells : public ::testing::TestWithParam<CellRow>
{
protected:
    QTemporaryDir dir;
};

TEST_P(XlsxCells, RowText)
{
    const QString file = dir.filePath(QStringLiteral("cells.xlsx"));
    Package p;
    p.sheets = {"<row r=\"1\">" + GetParam().cells + "</row>"};
    p.shared = kShared;
    p.styles = kStyles;
    p.bytes(file);
    QStringList lines;
    QString error;
    ASSERT_TRUE(SheetText(file, 0, lines, error)) << error.toStdString();
    EXPECT_EQ(lines, QStringList{QString::fromUtf16(GetParam().line)});
}

INSTANTIATE_TEST_SUITE_P(Workbook, XlsxCells, ::testing::ValuesIn(kCellRows),
                         [](const auto &p) { return std::string(p.param.name); });

TEST(XlsxWorkbook, Date1904System)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("d.xlsx"));
    Package p;
    p.sheets = {"<row><c s=\"1\"><v>0</v></c></row>"};
    p.styles = kStyles;
    p.workbookPr = "<workbookPr date1904=\"1\"/>";
    p.bytes(file);
    QStringList lines;
    QString error;
    ASSERT_TRUE(SheetText(file, 0, lines, error)) << error.toStdString();
    EXPECT_EQ(lines, QStringList{QStringLiteral("1904-01-01")});
}

// A workbook whose cells are all blank gives an empty text, and no failure.
TEST(XlsxWorkbook, AllBlankCellsGiveAnEmptyText)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("blank.xlsx"));
    Package p;
    p.sheets = {"<row r=\"1\"><c r=\"A1\" s=\"0\"/></row>", "<row r=\"3\"><c r=\"B3\"/></row>"};
    p.bytes(file);
    QString text = QStringLiteral("stale");
    QString error;
    ASSERT_TRUE(WorkbookText(file, text, error)) << error.toStdString();
    EXPECT_TRUE(text.isEmpty());
}

// ---- .xls workbooks made record by record ----

QByteArray le16(quint16 v)
{
    return QByteArray(1, char(v & 0xFF)) + char(v >> 8);
}

QByteArray le32(quint32 v)
{
    return le16(quint16(v & 0xFFFF)) + le16(quint16(v >> 16));
}

QByteArray leDouble(double v)
{
    quint64 bits = 0;
    std::memcpy(&bits, &v, sizeof v);
    return le32(quint32(bits & 0xFFFFFFFF)) + le32(quint32(bits >> 32));
}

QByteArray record(quint16 type, const QByteArray &body)
{
    return le16(type) + le16(quint16(body.size())) + body;
}

// A string as cells and formula results hold it: its count, its flags (1: UTF-16), its
// characters.
QByteArray cellString(const QString &s, bool wide = false)
{
    QByteArray b = le16(quint16(s.size())) + char(wide ? 1 : 0);
    for (const QChar c : s)
        b += wide ? le16(c.unicode()) : QByteArray(1, char(c.unicode()));
    return b;
}

// A cell record's start: its row, column and cell format.
QByteArray at(quint16 row, quint16 column, quint16 format = 0)
{
    return le16(row) + le16(column) + le16(format);
}

QByteArray labelSst(quint16 row, quint16 column, quint32 index)
{
    return record(0x00FD, at(row, column) + le32(index));
}

QByteArray number(quint16 row, quint16 column, double value, quint16 format = 0)
{
    return record(0x0203, at(row, column, format) + leDouble(value));
}

QByteArray rk(quint16 row, quint16 column, quint32 value)
{
    return record(0x027E, at(row, column) + le32(value));
}

// A formula cell and its 8 result bytes (a number, or a kind with 0xFFFF at its end).
QByteArray formula(quint16 row, quint16 column, const QByteArray &result)
{
    return record(0x0006, at(row, column) + result + le16(0) + le32(0) + le16(0));
}

QByteArray bof(quint16 kind, quint16 version = 0x0600)
{
    return record(0x0809, le16(version) + le16(kind) + QByteArray(12, '\0'));
}

const QByteArray kEof = record(0x000A, {});

// The cell formats the .xls cases use: 0 General, 1 a date (built-in 14), 2 a date and time
// (164), 3 a time (built-in 21), 4 a number with text in quotes (165), 5 elapsed hours (166).
QByteArray xlsFormats()
{
    QByteArray b = record(0x041E, le16(164) + cellString(QStringLiteral("d/m/yyyy\\ h:mm"))) +
                   record(0x041E, le16(165) + cellString(QStringLiteral("0.00\"days\""))) +
                   record(0x041E, le16(166) + cellString(QStringLiteral("[h]:mm:ss")));
    for (const quint16 id : {0, 14, 164, 21, 165, 166})
        b += record(0x00E0, le16(0) + le16(id) + QByteArray(16, '\0'));
    return b;
}

// The workbook stream: the globals (their start, the given records, a sheet record for each
// sheet, their end), then each sheet's records between its start and end. sheetStarts, when
// given, names the sheet whose records each sheet record points at.
QByteArray xlsStream(const QByteArray &globals, const QList<QByteArray> &sheets,
                     QList<int> sheetStarts = {}, quint16 version = 0x0600)
{
    if (sheetStarts.isEmpty())
        for (int i = 0; i < sheets.size(); ++i)
            sheetStarts.append(i);
    const auto boundSheet = [](quint32 start) {
        return record(0x0085, le32(start) + QByteArray(2, '\0') + char(2) + char(0) + "S1");
    };
    qsizetype offset = bof(5, version).size() + globals.size() +
                       sheetStarts.size() * boundSheet(0).size() + kEof.size();
    QList<quint32> starts;
    QByteArray body;
    for (const QByteArray &sheet : sheets) {
        starts.append(quint32(offset + body.size()));
        body += bof(0x10, version) + sheet + kEof;
    }
    QByteArray stream = bof(5, version) + globals;
    for (const int s : sheetStarts)
        stream += boundSheet(starts[s]);
    return stream + kEof + body;
}

// A shared string table holding strings (8-bit where they fit), in one record.
QByteArray sst(const QStringList &strings)
{
    QByteArray body = le32(quint32(strings.size())) + le32(quint32(strings.size()));
    for (const QString &s : strings) {
        const bool wide =
            std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() > 0xFF; });
        body += cellString(s, wide);
    }
    return record(0x00FC, body);
}

QByteArray xlsFile(const QByteArray &stream, const char *name = "Workbook")
{
    return lx_test_documents::CompoundFile({{name, stream}});
}

QStringList xlsLines(const QByteArray &globals, const QByteArray &sheet, QString &error)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("made.xls"));
    WriteFileBytes(file, xlsFile(xlsStream(globals, {sheet})));
    QStringList lines;
    EXPECT_TRUE(SheetText(file, 0, lines, error)) << error.toStdString();
    return lines;
}

struct BadBook
{
    const char *name;
    const char *suffix;
    QByteArray (*bytes)(const QString &file);
    const char *reason; // a part of the reason given
};

QByteArray packageWith(const QString &file, QList<QByteArray> sheets, QByteArray shared = {})
{
    Package p;
    p.sheets = std::move(sheets);
    p.shared = std::move(shared);
    return p.bytes(file);
}

const BadBook kBadBooks[] = {
    {"xls_protected_by_a_password", ".xls",
     [](const QString &) {
         // The record after the workbook's opening record becomes a password record.
         QByteArray b = FileBytes(FixturePath("sheets.xls"));
         const qsizetype bof = b.indexOf(QByteArray::fromHex("0908100000060500"));
         b[bof + 20] = char(0x2F);
         b[bof + 21] = 0;
         return b;
     },
     "protected by a password"},
    {"xlsx_protected_is_a_compound_file", ".xlsx",
     [](const QString &) {
         // A compound file's header whose table names no sector the file holds.
         QByteArray b = QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(504, '\0');
         b[0x1E] = 9;  // 512-byte sectors
         b[0x20] = 6;  // 64-byte mini sectors
         b[0x2C] = 1;  // one FAT sector,
         b[0x4C] = 40; // sector 40
         b += QByteArray(1024, '\xFF');
         return b;
     },
     "cut short"},
    {"compound_file_header_damaged", ".xls",
     [](const QString &) {
         return QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(504, '\0') +
                QByteArray(1024, '\xFF');
     },
     "damaged workbook: its header is damaged"},
    {"xlsx_protected_by_a_password", ".xlsx",
     [](const QString &) {
         // The form a protected package takes: a compound file, its streams encrypted.
         return lx_test_documents::CompoundFile(
             {{"EncryptionInfo", QByteArray(32, 'i')}, {"EncryptedPackage", QByteArray(64, 'x')}});
     },
     "protected by a password"},
    {"text_named_xlsx", ".xlsx", [](const QString &) { return QByteArray("word\tfreq\r\n"); },
     "not a workbook"},
    {"pdf_named_xls", ".xls", [](const QString &) { return FileBytes(FixturePath("sample.pdf")); },
     "not a workbook"},
    {"empty_file", ".xlsx", [](const QString &) { return QByteArray(); }, "not a workbook"},
    {"xlsx_cut_short", ".xlsx",
     [](const QString &) { return FileBytes(FixturePath("sheets.xlsx")).left(3000); },
     "not a readable workbook"},
    {"xls_cut_short", ".xls",
     [](const QString &) { return FileBytes(FixturePath("sheets.xls")).left(3000); }, "cut short"},
    {"xls_protected_made", ".xls",
     [](const QString &) {
         return xlsFile(xlsStream(record(0x002F, QByteArray(6, '\0')), {labelSst(0, 0, 0)}));
     },
     "protected by a password"},
    {"xls_excel95_workbook", ".xls",
     [](const QString &) { return xlsFile(xlsStream({}, {number(0, 0, 1)}, {}, 0x0500)); },
     "an Excel 95 or older workbook, which is not supported"},
    {"xls_excel95_book_stream", ".xls",
     [](const QString &) { return xlsFile(xlsStream({}, {number(0, 0, 1)}), "Book"); },
     "Excel 95 or older"},
    {"xls_excel4_bare_stream", ".xls",
     [](const QString &) { return record(0x0409, le16(0) + le16(0x10) + le16(0)) + kEof; },
     "Excel 95 or older"},
    {"xls_no_workbook_stream", ".xls",
     [](const QString &) { return xlsFile(QByteArray(5000, 'x'), "Other"); }, "holds no workbook"},
    {"xls_stream_not_a_workbook", ".xls",
     [](const QString &) { return xlsFile(QByteArray(5000, 'x')); }, "does not start a workbook"},
    {"xls_shared_string_missing", ".xls",
     [](const QString &) {
         return xlsFile(xlsStream(sst({QStringLiteral("one")}), {labelSst(0, 0, 9)}));
     },
     "no shared string 9"},
    {"xls_shared_string_cut_short", ".xls",
     [](const QString &) {
         // The table names 50 characters and holds 10.
         const QByteArray table =
             record(0x00FC, le32(1) + le32(1) + le16(50) + char(0) + QByteArray("0123456789"));
         return xlsFile(xlsStream(table, {labelSst(0, 0, 0)}));
     },
     "shared string 0 is cut short"},
    {"xls_cell_record_cut_short", ".xls",
     [](const QString &) { return xlsFile(xlsStream({}, {record(0x0203, at(0, 0) + "1234")})); },
     "a cell record is cut short"},
    {"xls_cell_text_cut_short", ".xls",
     [](const QString &) {
         return xlsFile(xlsStream({}, {record(0x0204, at(0, 0) + le16(40) + char(0) + "abc")}));
     },
     "a cell's text is cut short"},
    {"xls_cell_past_the_last_column", ".xls",
     [](const QString &) { return xlsFile(xlsStream({}, {number(0, 16384, 1)})); },
     "past the last column"},
    {"xls_multiple_numbers_do_not_add_up", ".xls",
     [](const QString &) {
         // Two numbers for columns 1 to 5.
         const QByteArray run = le16(0) + le32(2 << 2) + le16(0) + le32(3 << 2);
         return xlsFile(xlsStream({}, {record(0x00BD, le16(0) + le16(1) + run + le16(5))}));
     },
     "does not add up"},
    {"xls_sheet_outside_its_stream", ".xls",
     [](const QString &) {
         QByteArray stream = xlsStream({}, {number(0, 0, 1)});
         stream.truncate(stream.indexOf(bof(0x10)));
         return xlsFile(stream);
     },
     "outside its stream"},
    {"xls_sheet_without_its_end", ".xls",
     [](const QString &) {
         QByteArray stream = xlsStream({}, {number(0, 0, 1)});
         stream.chop(kEof.size());
         return xlsFile(stream);
     },
     "its stream is cut short"},
    {"xls_sheets_overlap", ".xls",
     [](const QString &) {
         // The first sheet's end record is gone: its records run into the second sheet's.
         QByteArray stream = xlsStream({}, {number(0, 0, 1), number(0, 0, 2)});
         stream.remove(stream.indexOf(kEof + bof(0x10), stream.indexOf(bof(0x10)) + 1),
                       kEof.size());
         return xlsFile(stream);
     },
     "sheets overlap"},
    {"xls_sheet_record_cut_short", ".xls",
     [](const QString &) {
         return xlsFile(xlsStream(record(0x0085, le32(40)), {number(0, 0, 1)}));
     },
     "a record of its globals is cut short"},
    {"xls_globals_without_their_end", ".xls",
     [](const QString &) { return xlsFile(bof(5) + xlsFormats()); }, "its stream is cut short"},
    {"broken_sheet_xml", ".xlsx",
     [](const QString &file) { return packageWith(file, {"<row><c><v>1</v></row>"}); },
     "sheet1.xml: invalid XML"},
    {"broken_shared_strings", ".xlsx",
     [](const QString &file) {
         return packageWith(file, {"<row><c t=\"s\"><v>0</v></c></row>"}, "<si><t>a</si>");
     },
     "sharedStrings.xml: invalid XML"},
    {"shared_string_out_of_range", ".xlsx",
     [](const QString &file) {
         return packageWith(file, {"<row><c t=\"s\"><v>7</v></c></row>"}, "<si><t>a</t></si>");
     },
     "no shared string 7"},
    {"cell_reference_past_the_last_column", ".xlsx",
     [](const QString &file) {
         return packageWith(file, {"<row><c r=\"ZZZZ1\"><v>1</v></c></row>"});
     },
     "cell reference ZZZZ1"},
    {"entity_expansion", ".xlsx",
     [](const QString &file) {
         QByteArray lol = "<!DOCTYPE s [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">";
         QByteArray prev = "a";
         for (char e = 'b'; e <= 'k'; ++e) {
             lol += QByteArray("<!ENTITY ") + e + " \"" + ("&" + prev + ";").repeated(10) + "\">";
             prev = QByteArray(1, e);
         }
         lol += "]>";
         Package p;
         p.sheets = {"<row><c t=\"s\"><v>0</v></c></row>"};
         p.shared = "<si><t>&k;</t></si>";
         p.bytes(file);
         // The document type has to stand before the root element of the part.
         lx::zip::ZipArchive z;
         EXPECT_TRUE(z.open(file, lx::zip::ZipArchive::Mode::Update));
         EXPECT_TRUE(z.addBuffer(QStringLiteral("xl/sharedStrings.xml"),
                                 lol + "<sst><si><t>&k;</t></si></sst>"));
         EXPECT_TRUE(z.close());
         return FileBytes(file);
     },
     "document types are not read"},
    {"no_sheets", ".xlsx", [](const QString &file) { return packageWith(file, {}); },
     "has no sheets"},
};

class BadWorkbook : public ::testing::TestWithParam<BadBook>
{
protected:
    QTemporaryDir dir;
};

TEST_P(BadWorkbook, FailsWithAReason)
{
    const QString file = dir.filePath(QStringLiteral("bad") + QLatin1String(GetParam().suffix));
    WriteFileBytes(file, GetParam().bytes(file));
    QString text = QStringLiteral("stale");
    QString error;
    EXPECT_FALSE(WorkbookText(file, text, error));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_TRUE(error.contains(QLatin1String(GetParam().reason))) << error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Workbook, BadWorkbook, ::testing::ValuesIn(kBadBooks),
                         [](const auto &p) { return std::string(p.param.name); });

TEST(Workbook, MissingFileAndStopRequestFail)
{
    QTemporaryDir dir;
    QString text;
    QString error;
    EXPECT_EQ(SheetCount(dir.filePath(QStringLiteral("none.xlsx")), error), -1);
    EXPECT_FALSE(error.isEmpty());
    for (const char *name : {"sheets.xlsx", "sheets.xls"}) {
        global_panic_state = 1;
        const bool read = WorkbookText(FixturePath(name), text, error);
        global_panic_state = 0;
        EXPECT_FALSE(read) << name;
        EXPECT_TRUE(text.isEmpty());
    }
}

// Every cut of each fixture fails or reads whole, and seeded byte flips either fail or give
// text; none faults (this runs under the sanitizers).
TEST_P(FixtureBook, TruncationsAndByteFlipsEndCleanly)
{
    const QByteArray good = FileBytes(name());
    QString intact;
    QString error;
    ASSERT_TRUE(WorkbookText(name(), intact, error));
    QTemporaryDir dir;
    const QString file =
        dir.filePath(QStringLiteral("cut") + QLatin1String(isXls() ? ".xls" : ".xlsx"));
    WriteFileBytes(file, good);
    QFile cut(file);
    QString text;
    for (qsizetype size = good.size() - 1; size >= 0; --size) {
        ASSERT_TRUE(cut.resize(size));
        // A compound file's last sector may end in unused directory entries: a cut there loses
        // nothing and may read whole.
        if (WorkbookText(file, text, error))
            ASSERT_EQ(text, intact) << "cut at " << size;
        else
            ASSERT_TRUE(text.isEmpty());
    }
    std::mt19937 random(isXls() ? 97 : 79);
    for (int round = 0; round < 1000; ++round) {
        QByteArray spoilt = good;
        for (int flips = 1 + int(random() % 4); flips > 0; --flips)
            spoilt[qsizetype(random() % quint32(good.size()))] ^= char(1 + random() % 255);
        WriteFileBytes(file, spoilt);
        if (!WorkbookText(file, text, error)) {
            EXPECT_TRUE(text.isEmpty());
            EXPECT_FALSE(error.isEmpty());
        }
    }
}

struct XlsCase
{
    const char *name;
    QByteArray records; // of one sheet
    QStringList lines;
};

const QStringList kXlsStrings = {QStringLiteral("plain"), QStringLiteral("Ωmega wide"), QString()};

const XlsCase kXlsCases[] = {
    {"shared_strings_and_labels",
     labelSst(0, 0, 0) + labelSst(0, 1, 1) + labelSst(0, 2, 2) +
         record(0x0204, at(0, 3) + cellString(QStringLiteral("label"))) +
         record(0x0204, at(0, 4) + cellString(QStringLiteral("ΩΩ"), true)) +
         // A rich label: its text, then formatting runs.
         record(0x00D6, at(0, 5) + cellString(QStringLiteral("rich")) + le16(1) + le32(0)),
     {QStringLiteral("plain\tΩmega wide\t\tlabel\tΩΩ\trich")}},
    {"numbers_in_every_form",
     number(0, 0, 2.5) + rk(0, 1, (12u << 2) | 2) + rk(0, 2, (1234u << 2) | 3) +
         rk(0, 3, 0x3FE00000) + rk(0, 4, quint32(-7 * 4) | 2) +
         // Numbers for columns 5 to 7 in one record: format, value; the last column.
         record(0x00BD, le16(0) + le16(5) + le16(0) + le32((1u << 2) | 2) + le16(0) +
                            le32((2u << 2) | 2) + le16(0) + le32((3u << 2) | 2) + le16(7)),
     {QStringLiteral("2.5\t12\t12.34\t0.5\t-7\t1\t2\t3")}},
    {"formula_results",
     formula(0, 0, leDouble(7)) + formula(0, 1, QByteArray::fromHex("000000000000FFFF")) +
         record(0x04BC, QByteArray(8, '\0')) + // a shared formula between result and text
         record(0x0207, cellString(QStringLiteral("text"))) +
         formula(0, 2, QByteArray::fromHex("010001000000FFFF")) +
         formula(0, 3, QByteArray::fromHex("02002A000000FFFF")) +
         formula(0, 4, QByteArray::fromHex("030000000000FFFF")) + formula(0, 5, leDouble(0.5)),
     {QStringLiteral("7\ttext\tTRUE\t#N/A\t\t0.5")}},
    {"text_result_continued_wide",
     formula(0, 0, QByteArray::fromHex("000000000000FFFF")) +
         record(0x0207, le16(6) + char(0) + "abc") +
         record(0x003C, char(1) + le16(0x3A9) + le16(u'd') + le16(u'e')),
     {QStringLiteral("abcΩde")}},
    {"string_record_without_a_formula_is_passed",
     record(0x0207, cellString(QStringLiteral("stray"))) + number(0, 0, 1),
     {QStringLiteral("1")}},
    {"booleans_and_errors",
     record(0x0205, at(0, 0) + char(1) + char(0)) + record(0x0205, at(0, 1) + char(0) + char(0)) +
         record(0x0205, at(0, 2) + char(0x07) + char(1)) +
         record(0x0205, at(0, 3) + char(0x55) + char(1)),
     {QStringLiteral("TRUE\tFALSE\t#DIV/0!")}},
    {"dates_by_cell_format",
     number(0, 0, 45366, 1) + number(0, 1, 45366.75, 2) + number(0, 2, 0.5, 3) +
         number(0, 3, 45366, 4) + number(0, 4, 0.25, 5) + number(0, 5, 59, 1) +
         number(0, 6, 61, 1) + number(0, 7, -1, 1) + number(0, 8, 45366, 99),
     {QStringLiteral("2024-03-15\t2024-03-15 18:00:00\t12:00:00\t45366\t06:00:00\t1900-02-28\t"
                     "1900-03-01\t-1\t45366")}},
    {"rows_by_number_cells_by_column_last_record_wins",
     number(2, 3, 4) + number(0, 1, 1) + number(2, 0, 2) + number(2, 3, 5) +
         record(0x0201, at(1, 0)) + record(0x00BE, le16(1) + le16(0) + le16(0) + le16(0) + le16(1)),
     {QStringLiteral("\t1"), QString(), QStringLiteral("2\t\t\t5")}},
    {"embedded_chart_records_are_passed",
     number(0, 0, 1) + bof(0x20) + number(0, 1, 2) + bof(0x20) + kEof + number(0, 2, 3) + kEof +
         number(0, 3, 4),
     {QStringLiteral("1\t\t\t4")}},
};

class XlsCells : public ::testing::TestWithParam<XlsCase>
{
};

TEST_P(XlsCells, SheetLines)
{
    QString error;
    EXPECT_EQ(xlsLines(xlsFormats() + sst(kXlsStrings), GetParam().records, error),
              GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Workbook, XlsCells, ::testing::ValuesIn(kXlsCases),
                         [](const auto &p) { return std::string(p.param.name); });

TEST(XlsWorkbook, Date1904SystemAndSheetKinds)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("d.xls"));
    // A chart sheet's records hold no cells; its place in the sheet order stays.
    const QByteArray globals = xlsFormats() + record(0x0022, le16(1));
    QByteArray stream = xlsStream(globals, {number(0, 0, 0, 1), number(0, 0, 5)});
    // The second sheet record (of 14 bytes) follows the globals' start and records; its kind
    // is the sixth byte of its body.
    const qsizetype second = bof(5).size() + globals.size() + 14;
    ASSERT_EQ(stream.mid(second, 2), le16(0x0085));
    stream[second + 4 + 5] = 2;
    WriteFileBytes(file, xlsFile(stream));
    QString error;
    ASSERT_EQ(SheetCount(file, error), 2) << error.toStdString();
    QString text;
    ASSERT_TRUE(WorkbookText(file, text, error)) << error.toStdString();
    EXPECT_EQ(text, QStringLiteral("1904-01-01\r\n"));
}

// A shared string table split into continuation records anywhere gives the same strings: a
// split inside a string's characters starts the next record with their width (here the rest
// goes on in UTF-16), a split elsewhere does not; rich-text runs and phonetic data are passed
// across records.
TEST(XlsWorkbook, SharedStringsAcrossContinuations)
{
    struct Item
    {
        QByteArray head; // count, flags, run count, phonetic size
        QString text;
        QByteArray tail; // runs and phonetic data
    };
    const QList<Item> items = {
        {le16(5) + char(0), QStringLiteral("plain"), {}},
        {le16(4) + char(1), QStringLiteral("Ωide"), {}},
        {le16(4) + char(0x08) + le16(2), QStringLiteral("rich"), QByteArray(8, 'r')},
        {le16(3) + char(0x04) + le32(6), QStringLiteral("ext"), QByteArray(6, 'p')},
        {le16(0) + char(0), QString(), {}},
        {le16(4) + char(0x0C) + le16(1) + le32(3), QStringLiteral("both"), QByteArray(7, 'b')},
    };
    const QString expected = QStringLiteral("plain\tΩide\trich\text\t\tboth");
    QByteArray cells;
    for (quint32 i = 0; i < quint32(items.size()); ++i)
        cells += labelSst(0, quint16(i), i);
    // The table's bytes after its two counts as units: single bytes, and whole characters,
    // where a split is made; a split before a character of a string goes on in UTF-16.
    struct Unit
    {
        QByteArray bytes;
        int string = -1; // the string a character belongs to
        char16_t character = 0;
    };
    QList<Unit> units;
    for (int k = 0; k < items.size(); ++k) {
        const Item &item = items[k];
        for (const char b : item.head)
            units.append({QByteArray(1, b)});
        const bool wide = item.head[2] & 1;
        for (const QChar c : item.text)
            units.append(
                {wide ? le16(c.unicode()) : QByteArray(1, char(c.unicode())), k, c.unicode()});
        for (const char b : item.tail)
            units.append({QByteArray(1, b)});
    }
    for (qsizetype split = 0; split <= units.size(); ++split) {
        QByteArray first = le32(quint32(items.size())) + le32(quint32(items.size()));
        QByteArray rest;
        for (qsizetype u = 0; u < split; ++u)
            first += units[u].bytes;
        const int widened = split < units.size() ? units[split].string : -1;
        if (widened >= 0)
            rest += char(1);
        for (qsizetype u = split; u < units.size(); ++u)
            rest += units[u].string == widened && widened >= 0 ? le16(units[u].character)
                                                               : units[u].bytes;
        QByteArray table = record(0x00FC, first);
        if (!rest.isEmpty())
            table += record(0x003C, rest);
        QString error;
        const QStringList lines = xlsLines(table, cells, error);
        ASSERT_EQ(lines, QStringList{expected}) << "split at " << split << error.toStdString();
    }
}

// Numbers as the General format shows them, in both kinds of workbook.
TEST(Workbook, NumbersAsGeneralShowsThem)
{
    struct Number
    {
        double value;
        const char *text;
    };
    const Number numbers[] = {
        {100000, "100000"},
        {1000000, "1000000"},
        {120000000, "120000000"},
        {0.0001, "0.0001"},
        {123456789012345, "123456789012345"},
        {-999999999999999, "-999999999999999"},
        {1e15, "1E+15"},
        {-2.5, "-2.5"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {123456.789, "123456.789"},
        {1234567890.12345678, "1234567890.12346"},
        {0.000123456789012345678, "0.000123456789012346"},
        {1e-15, "0.000000000000001"},
        {1.5e-16, "1.5E-16"},
        {1.23456789012345678e20, "1.23456789012346E+20"},
        {9007199254740993.0, "9.00719925474099E+15"},
        {1e300, "1E+300"},
        {-0.0, "0"},
        {0.5, "0.5"},
    };
    QByteArray cells;
    QByteArray xlsxCells;
    QStringList expected;
    for (quint16 i = 0; i < std::size(numbers); ++i) {
        cells += number(i, 0, numbers[i].value);
        xlsxCells +=
            "<row><c><v>" + QByteArray::number(numbers[i].value, 'g', 17) + "</v></c></row>";
        expected.append(QString::fromLatin1(numbers[i].text));
    }
    QString error;
    EXPECT_EQ(xlsLines({}, cells, error), expected);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("n.xlsx"));
    Package p;
    p.sheets = {xlsxCells};
    p.bytes(file);
    QStringList lines;
    ASSERT_TRUE(SheetText(file, 0, lines, error)) << error.toStdString();
    EXPECT_EQ(lines, expected);
}

// The date text is written by hand for speed: it agrees with the calendar's own on dates and
// times across the whole range a workbook can hold.
TEST(Workbook, DatesAgreeWithTheCalendar)
{
    const auto reference = [](double serial, bool date1904, bool date, bool time) {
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
            if (days < 60)
                days += 1;
            day = QDate(1899, 12, 30).addDays(qint64(days));
        }
        const QString dayText = day.toString(QStringLiteral("yyyy-MM-dd"));
        const QString timeText =
            QTime(0, 0).addSecs(int(seconds)).toString(QStringLiteral("HH:mm:ss"));
        return date && time ? dayText + u' ' + timeText : time ? timeText : dayText;
    };
    std::mt19937 random(1900);
    std::uniform_real_distribution<double> serials(0, 2958465.99999);
    for (const bool date1904 : {false, true}) {
        QByteArray cells;
        QStringList expected;
        for (quint16 row = 0; row < 600; ++row) {
            QString line;
            for (quint16 format = 1; format <= 3; ++format) {
                double serial = row < 100 ? row + (row % 7) / 7.0 : serials(random);
                if (date1904)
                    serial = std::min(serial, 2957000.0);
                cells += number(row, format - 1, serial, format);
                line += (format > 1 ? QStringLiteral("\t") : QString()) +
                        reference(serial, date1904, format != 3, format != 1);
            }
            expected.append(line);
        }
        QString error;
        EXPECT_EQ(xlsLines(xlsFormats() + (date1904 ? record(0x0022, le16(1)) : QByteArray()),
                           cells, error),
                  expected)
            << date1904;
    }
}

// The escapes of characters that XML cannot hold are decoded in shared and inline strings.
TEST(XlsxWorkbook, EscapedCharactersAreDecoded)
{
    struct Escape
    {
        const char *stored;
        const char16_t *text;
    };
    const Escape escapes[] = {
        {"first_x000D_", u"first\r"},
        {"a_x005F_x0041_b", u"a_x0041_b"},
        {"_x0041__x0042_", u"AB"},
        {"_x00e9_t_x00C9_", u"étÉ"},
        {"__x0041_", u"_A"},
        {"_xD83D__xDE00_", u"😀"},
        {"_x12G4_ and _x0041 stay", u"_x12G4_ and _x0041 stay"},
        {"_x_x0041_", u"_xA"},
    };
    QByteArray shared;
    QByteArray row;
    QString line;
    for (int i = 0; i < int(std::size(escapes)); ++i) {
        shared += QByteArray("<si><t>") + escapes[i].stored + "</t></si>";
        row += "<c t=\"s\"><v>" + QByteArray::number(i) + "</v></c>";
        line += (i ? QStringLiteral("\t") : QString()) + QString::fromUtf16(escapes[i].text);
    }
    row += "<c t=\"inlineStr\"><is><t>in_x000A_line</t></is></c>";
    line += QStringLiteral("\tin\nline");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("e.xlsx"));
    Package p;
    p.sheets = {"<row>" + row + "</row>"};
    p.shared = shared;
    p.bytes(file);
    QStringList lines;
    QString error;
    ASSERT_TRUE(SheetText(file, 0, lines, error)) << error.toStdString();
    EXPECT_EQ(lines, QStringList{line});
}

// One row of 600 cells that all name one shared string of a million characters, in a file of
// a few kilobytes: the characters are counted as the cells are placed, so the read fails as
// too much text before the row is built.
TEST(XlsxWorkbook, OneLongStringNamedOverAndOverIsTooMuchText)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("long.xlsx"));
    Package p;
    p.shared = "<si><t>" + QByteArray(1000000, 'a') + "</t></si>";
    p.sheets = {"<row>" + QByteArray("<c t=\"s\"><v>0</v></c>").repeated(600) + "</row>"};
    p.bytes(file);
    ASSERT_LT(QFileInfo(file).size(), 10000);
    QString text;
    QString error;
    EXPECT_FALSE(WorkbookText(file, text, error));
    EXPECT_TRUE(error.contains(QLatin1String("too much text"))) << error.toStdString();
    EXPECT_TRUE(text.isEmpty());
}

// Every sheet of a read draws on one count of characters, also sheets that name one part (or
// one sheet's records) again: three sheets of 45 characters each (four cells of ten, three
// tabs, a line end) fit in 135 and not in 134; one sheet alone fits in 45 and not in 44.
TEST(Workbook, CharactersAreCountedOverTheWholeWorkbook)
{
    QTemporaryDir dir;
    const QString xlsx = dir.filePath(QStringLiteral("c.xlsx"));
    const QString repeated = dir.filePath(QStringLiteral("r.xlsx"));
    const QString xls = dir.filePath(QStringLiteral("c.xls"));
    const QString xlsRepeated = dir.filePath(QStringLiteral("r.xls"));
    QByteArray row;
    QByteArray records;
    for (quint16 c = 0; c < 4; ++c) {
        row += "<c t=\"inlineStr\"><is><t>0123456789</t></is></c>";
        records += record(0x0204, at(0, c) + cellString(QStringLiteral("0123456789")));
    }
    Package p;
    p.sheets = {"<row>" + row + "</row>", "<row>" + row + "</row>", "<row>" + row + "</row>"};
    p.bytes(xlsx);
    p.sheets = {"<row>" + row + "</row>"};
    p.sheetParts = {0, 0, 0};
    p.bytes(repeated);
    WriteFileBytes(xls, xlsFile(xlsStream({}, {records, records, records})));
    WriteFileBytes(xlsRepeated, xlsFile(xlsStream({}, {records}, {0, 0, 0})));
    const QString line = QStringLiteral("0123456789\t0123456789\t0123456789\t0123456789\r\n");
    for (const QString &file : {xlsx, repeated, xls, xlsRepeated}) {
        QString text;
        QString error;
        EXPECT_TRUE(WorkbookText(file, text, error, 135)) << error.toStdString();
        EXPECT_EQ(text, line.repeated(3)) << file.toStdString();
        EXPECT_FALSE(WorkbookText(file, text, error, 134)) << file.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String("too much text"))) << error.toStdString();
        EXPECT_TRUE(text.isEmpty());
        QStringList lines;
        EXPECT_TRUE(SheetText(file, 2, lines, error, 45)) << error.toStdString();
        EXPECT_FALSE(SheetText(file, 2, lines, error, 44));
        EXPECT_TRUE(error.contains(QLatin1String("too much text"))) << error.toStdString();
    }
}

} // namespace workbook_text_test
