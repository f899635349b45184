#include "platform/documents/workbook_text.h"
#include "platform/runtime/globals.h"
#include "platform/zip/zip_archive.h"
#include "tests/platform/documents_fixtures.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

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
         // A compound file's header whose tables name no sector the file holds.
         QByteArray b = QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(504, '\0');
         b += QByteArray(1024, '\xFF');
         return b;
     },
     "cut short"},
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
    // A .xls is read in a child process, which costs far more under the sanitizers.
    for (int round = 0; round < (isXls() ? 60 : 1000); ++round) {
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

// Numbers as the General format shows them.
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
    QByteArray xlsxCells;
    QStringList expected;
    for (quint16 i = 0; i < std::size(numbers); ++i) {
        xlsxCells +=
            "<row><c><v>" + QByteArray::number(numbers[i].value, 'g', 17) + "</v></c></row>";
        expected.append(QString::fromLatin1(numbers[i].text));
    }
    QString error;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("n.xlsx"));
    Package p;
    p.sheets = {xlsxCells};
    p.bytes(file);
    QStringList lines;
    ASSERT_TRUE(SheetText(file, 0, lines, error)) << error.toStdString();
    EXPECT_EQ(lines, expected);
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

// Every sheet of a read draws on one count of characters, also sheets that name one part
// again: three sheets of 45 characters each (four cells of ten, three
// tabs, a line end) fit in 135 and not in 134; one sheet alone fits in 45 and not in 44.
TEST(Workbook, CharactersAreCountedOverTheWholeWorkbook)
{
    QTemporaryDir dir;
    const QString xlsx = dir.filePath(QStringLiteral("c.xlsx"));
    const QString repeated = dir.filePath(QStringLiteral("r.xlsx"));
    QByteArray row;
    for (quint16 c = 0; c < 4; ++c) {
        row += "<c t=\"inlineStr\"><is><t>0123456789</t></is></c>";
    }
    Package p;
    p.sheets = {"<row>" + row + "</row>", "<row>" + row + "</row>", "<row>" + row + "</row>"};
    p.bytes(xlsx);
    p.sheets = {"<row>" + row + "</row>"};
    p.sheetParts = {0, 0, 0};
    p.bytes(repeated);
    const QString line = QStringLiteral("0123456789\t0123456789\t0123456789\t0123456789\r\n");
    for (const QString &file : {xlsx, repeated}) {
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
