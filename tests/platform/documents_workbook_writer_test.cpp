/*
 * These tests drive the workbook writer through its free functions and then read the saved xlsx
 * back to compare it with the cells that went in. The fixture installs the writers and starts a
 * one-sheet workbook, the tests set cells and formats on the current sheet, and saving writes the
 * whole workbook to a path in the test's home. Results are checked as tab-joined text lines from
 * the project's own reader, as raw XML members pulled from the zip, and by outside programs when
 * they are installed. The workbook is shared state behind those functions, so the order of calls
 * matters: a cell goes to whichever sheet is active.
 */
#include "platform/documents/document_writers_install.h"
#include "platform/documents/workbook_text.h"
#include "platform/documents/workbook_writer.h"
#include "platform/workbook/document_writers.h"
#include "platform/workbook/excel_calls.h"
#include "platform/zip/zip_archive.h"
#include "tests/support/file_bytes.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/outside_tools.h"
#include "tests/support/suite_home.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>
#include <gtest/gtest.h>

namespace {

// The text of one member of the file (empty when it is missing).
QByteArray memberText(const QString &fileName, const QString &member)
{
    lx::zip::ZipArchive zip;
    if (!zip.open(fileName))
        return {};
    // Member names are compared exactly, with case and full path inside the archive. A member that
    // fails to extract also ends as an empty result, so callers see a failed contains() check and
    // not a separate error.
    for (qint64 i = 0; i < zip.entryCount(); ++i) {
        QByteArray bytes;
        if (zip.entryName(i) == member && zip.extract(i, bytes))
            return bytes;
    }
    return {};
}

// Reads one sheet as text, one string per row with a tab between columns. The sheet index starts
// at 0 here, while the writer's sheet numbers start at 1. A read failure is recorded with EXPECT
// because ASSERT cannot return from a function that yields a value; the caller then compares
// whatever lines came back.
QStringList sheetLines(const QString &fileName, int sheet)
{
    QStringList lines;
    QString error;
    EXPECT_TRUE(lx::documents::SheetText(fileName, sheet, lines, error)) << error.toStdString();
    return lines;
}

// Gives each test a fresh workbook and its own home object, since the framework builds a new
// fixture for every test. The writers must be installed before the workbook is started, and the
// installed set is emptied afterwards because it outlives the fixture and would otherwise carry
// over into later tests.
class WorkbookWriter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        lx::documents::InstallDocumentWriters();
        StartAnExcelFile(1);
    }
    void TearDown() override
    {
        CloseAnExcelFile();
        lx::InstalledDocumentWriters() = {};
    }
    lxtest::SuiteHome home;
};

TEST_F(WorkbookWriter, CellsSheetsMergesAndFormatsReadBack)
{
    // Each call returns a number that the cell calls take later as their format. Between them the
    // two formats supply the values looked up in styles.xml below: the 300 here, and the number
    // pattern and both colours in the next one.
    const int title = DefinedFormatNum0Based(0, QStringLiteral("@"), 1, 1, 0x00FFFFFF, 0x00000000,
                                             536870911, 300, 1, 0);
    const int twoPlaces = DefinedFormatNum0Based(0, QStringLiteral("#,##0.00"), 2, 1, 0x0000FFFF,
                                                 0x000000FF, 536870911, -1, 0, 1);
    // The colon, slash and brackets are not allowed in Excel sheet names, so each is expected back
    // as an underscore: "list: words/[1]" becomes "list_ words__1_".
    SetAnActiveSheetname(1, QStringLiteral("Lantrovex list: words/[1]"));
    // Arguments run row, column, row, column, so 1, 1, 3, 4 must come out as A1:D3.
    MergeCells(1, 1, 3, 4, -1);
    SetACellStringWithFormat(1, 1, QStringLiteral("Lantrovex Tools 8.0 Word list"), title);
    SetAColumnWidthInChars(2, 30);
    // Written out of order, and one address twice: the file has rows ascending, the last write.
    SetACellDoubleWithFormat(5, 3, 1234.5, twoPlaces);
    SetACellString(4, 1, QStringLiteral("N"));
    SetACellHTMLString(5, 2, QStringLiteral("<font color = \"#FF0000\">the</font>"));
    // Two runs in one cell must read back joined as a single text, with the entity decoded to a
    // plain ampersand. The emoji needs a surrogate pair in UTF-16, so it also checks the
    // conversion to UTF-8.
    SetACellHTMLString(
        6, 2,
        QStringLiteral("<font color = \"red\">a&amp;b</font><font color = \"#0000FF\">😀é</font>"));
    SetACellInt(5, 1, 1);
    SetACellInt(5, 1, 2);
    // The tab is part of the cell's text. In the line read back it looks just like a column
    // separator, which is why row 6 ends in "tab", a tab and "here" although that is one cell in
    // column 4.
    SetACellStringWithFormat(6, 4, QString::fromUtf16(u"tab\there"), WrappingFormatOf(-1));
    AddASheet();
    SetAnActiveSheet(2);
    // After cleaning, this name differs from the first sheet's only in case. Excel treats such
    // names as equal, so the second one is expected with " (2)" added.
    SetAnActiveSheetname(2, QStringLiteral("LANTROVEX LIST_ WORDS__1_"));
    SetACellString(2, 2, QStringLiteral("second sheet"));

    const QString target = home.file(QStringLiteral("list.xlsx"));
    ASSERT_TRUE(SaveAnExcelFile(target)) << LastExcelError().toStdString();
    QString error;
    EXPECT_EQ(lx::documents::SheetCount(target, error), 2);
    // The reader gives the rows the file holds; the merge's rows 2 and 3 hold no cells.
    EXPECT_EQ(sheetLines(target, 0),
              (QStringList{QStringLiteral("Lantrovex Tools 8.0 Word list"), QStringLiteral("N"),
                           QStringLiteral("2\tthe\t1234.5"),
                           QString::fromUtf16(u"\ta&b😀é\t\ttab\there")}));
    EXPECT_EQ(sheetLines(target, 1), QStringList{QStringLiteral("\tsecond sheet")});

    const QByteArray books = memberText(target, QStringLiteral("xl/workbook.xml"));
    EXPECT_TRUE(books.contains("name=\"Lantrovex list_ words__1_\"")) << books.constData();
    EXPECT_TRUE(books.contains("name=\"LANTROVEX LIST_ WORDS__1_ (2)\""));
    const QByteArray sheet1 = memberText(target, QStringLiteral("xl/worksheets/sheet1.xml"));
    EXPECT_TRUE(sheet1.contains("<mergeCell ref=\"A1:D3\"/>")) << sheet1.constData();
    // Matching stops at the decimal point, so the fraction the writer adds to the requested 30
    // characters is left open.
    EXPECT_TRUE(sheet1.contains("width=\"30.")) << sheet1.constData();
    const QByteArray styles = memberText(target, QStringLiteral("xl/styles.xml"));
    EXPECT_TRUE(styles.contains("formatCode=\"#,##0.00\"")) << styles.constData();
    EXPECT_TRUE(styles.contains("rgb=\"FFFF0000\"")); // 0x000000FF is red
    EXPECT_TRUE(styles.contains("rgb=\"FFFFFF00\"")); // 0x0000FFFF is yellow
    EXPECT_TRUE(styles.contains("<sz val=\"15\"/>")); // 300 twentieths of a point
    EXPECT_TRUE(styles.contains("wrapText=\"1\""));
}

TEST_F(WorkbookWriter, ControlCharactersLeaveTheSheetWellFormed)
{
    // The literal is split because a hex escape takes every hex digit after it: "\x01b" in one
    // piece would be the single character 0x1B. XML 1.0 forbids these control characters even as
    // references, so the file has to hold them in escaped form, and the reader must turn them
    // back.
    const QString hostile = QString::fromUtf16(u"a\x01"
                                               u"b\x18"
                                               u"c\x19"
                                               u"d<&>");
    SetACellString(1, 1, hostile);
    SetACellHTMLString(2, 1, QStringLiteral("<font color = \"#FF0000\">x\x02</font><b>&lt;y</b>"));
    // The format's own escape for characters, written as text, stays text.
    SetACellString(3, 1, QStringLiteral("_x0041_ _x00_ _x005F_"));
    // "_x0042_" has the shape of an escape for B but must survive as typed, even inside a tag;
    // "_xZZZZ_" has no hex digits and must pass unchanged too.
    SetACellHTMLString(4, 1, QStringLiteral("<b>_x0042_</b>_xZZZZ_"));
    const QString target = home.file(QStringLiteral("controls.xlsx"));
    ASSERT_TRUE(SaveAnExcelFile(target));
    EXPECT_EQ(sheetLines(target, 0), (QStringList{hostile, QString::fromUtf16(u"x\x02<y"),
                                                  QStringLiteral("_x0041_ _x00_ _x005F_"),
                                                  QStringLiteral("_x0042__xZZZZ_")}));
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    // The read-back comparison has already run by now, so a skip here gives up just the outside
    // check.
    if (xmllint.isEmpty())
        GTEST_SKIP() << "xmllint is not installed: the well-formedness check is skipped";
    const QString sheetFile = home.file(QStringLiteral("sheet1.xml"));
    ASSERT_TRUE(lxtest::WriteFileBytes(
        sheetFile, memberText(target, QStringLiteral("xl/worksheets/sheet1.xml"))));
    QProcess p;
    p.start(xmllint, {QStringLiteral("--noout"), sheetFile});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
}

TEST_F(WorkbookWriter, XlsTargetIsWrittenAsXlsx)
{
    SetACellString(1, 1, QStringLiteral("x"));
    // The upper-case extension shows that it is matched without regard to case. An x is appended
    // and the rest kept, giving "old.XLSx", and nothing may be left under the requested name.
    const QString target = home.file(QStringLiteral("old.XLS"));
    ASSERT_TRUE(SaveAnExcelFile(target));
    EXPECT_EQ(LastSavedExcelFileName(), target + u'x');
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_EQ(sheetLines(target + u'x', 0), QStringList{QStringLiteral("x")});
}

TEST_F(WorkbookWriter, FailuresKeepTheOldFile)
{
    // Enough content that the saved file cannot fit in the 4096 bytes allowed further down. Rows 2
    // to 1999 plus this one make the 1999 lines expected at the end.
    SetACellString(1, 1, QString(4000, u'w'));
    for (int r = 2; r < 2000; ++r)
        SetACellDouble(r, 1, r * 1.5);

    // Two targets that cannot be written: a path already taken by a folder, and a file in a folder
    // that does not exist.
    QDir(home.path()).mkdir(QStringLiteral("folder"));
    EXPECT_FALSE(SaveAnExcelFile(home.file(QStringLiteral("folder"))));
    EXPECT_FALSE(SaveAnExcelFile(home.file(QStringLiteral("missing/list.xlsx"))));
    EXPECT_FALSE(LastExcelError().isEmpty());

    const QString target = home.file(QStringLiteral("kept.xlsx"));
    const QByteArray old = "the old file";
    ASSERT_TRUE(lxtest::WriteFileBytes(target, old));
    {
        // The inner block ends the limit's lifetime before the old bytes are checked and the final
        // save needs more room.
        lxtest::FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.Set());
        EXPECT_FALSE(SaveAnExcelFile(target));
    }
    EXPECT_EQ(lxtest::FileBytes(target), old);
    // Hidden files are listed as well, so a temporary file left by any of the three failed saves
    // would show up here.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("kept.xlsx")});
    // The same cells save once the limit is gone, so a failed save must not have cleared the
    // workbook.
    ASSERT_TRUE(SaveAnExcelFile(target));
    EXPECT_EQ(sheetLines(target, 0).size(), 1999);
}

// A workbook of many sheets: each keeps every row, its last one too, whatever the widest
// column; an empty sheet stays empty; a second save of the same cells reads back the same.
TEST_F(WorkbookWriter, ManySheetsKeepTheirLastRows)
{
    constexpr int kSheets = 40;
    while (ExcelSheetCount() < kSheets)
        AddASheet();
    QList<QStringList> expected(kSheets);
    for (int s = 1; s <= kSheets; ++s) {
        // Sheet 7 gets no cells, and its entry in expected stays an empty list.
        if (s == 7)
            continue;
        SetAnActiveSheet(s);
        // Sheet 20 puts its last cell in column 300 while the others stop at column 3. Its third
        // line is therefore 299 tabs followed by 5, from 20 / 4.0.
        const int last = s == 20 ? 300 : 3;
        SetACellInt(1, 1, s);
        SetACellString(2, 2, QStringLiteral("w%1").arg(s));
        SetACellDouble(3, last, s / 4.0);
        expected[s - 1] = {QString::number(s), QStringLiteral("\tw%1").arg(s),
                           QString(last - 1, u'\t') + QString::number(s / 4.0, 'g', 15)};
    }
    for (const QString &name : {QStringLiteral("many.xlsx"), QStringLiteral("again.xlsx")}) {
        const QString target = home.file(name);
        ASSERT_TRUE(SaveAnExcelFile(target)) << LastExcelError().toStdString();
        QString error;
        ASSERT_EQ(lx::documents::SheetCount(target, error), kSheets) << error.toStdString();
        for (int s = 0; s < kSheets; ++s)
            EXPECT_EQ(sheetLines(target, s), expected[s]) << "sheet " << s + 1;
    }
}

// A list-shaped sheet of 20,000 rows: rank, a coloured word (1% of them in two runs), a
// frequency, a percentage with two places. Our reader gives back every cell; the outside
// readers, when installed, agree.
TEST_F(WorkbookWriter, LargeListReadsBackEqual)
{
    const int pct = DefinedFormatNum0Based(0, QStringLiteral("#,##0.00"), 2, 1, 0x00FFFFFF, 0,
                                           536870911, -1, 0, 0);
    QStringList expected;
    for (int r = 1; r <= 20000; ++r) {
        const QString word = QStringLiteral("w%1ö").arg(r);
        SetACellInt(r, 1, r);
        // Row 100 is the first with two runs; its expected line is 100, "w100ö+", 99900 and 12.5,
        // joined by tabs.
        if (r % 100 == 0)
            SetACellHTMLString(r, 2,
                               QStringLiteral("<font color = \"#FF0000\">%1</font><font color = "
                                              "\"#00FF00\">+</font>")
                                   .arg(word));
        else
            SetACellHTMLString(r, 2,
                               QStringLiteral("<font color = \"#FF0000\">%1</font>").arg(word));
        SetACellInt(r, 3, 100000 - r);
        // Eighths are exact in binary, so the value reads back without rounding. The two-place
        // format must change just the display: row 1 is still 0.125.
        SetACellDoubleWithFormat(r, 4, r / 8.0, pct);
        expected << QStringLiteral("%1\t%2%3\t%4\t%5")
                        .arg(r)
                        .arg(word, r % 100 == 0 ? QStringLiteral("+") : QString())
                        .arg(100000 - r)
                        .arg(QString::number(r / 8.0, 'g', 15));
    }
    const QString target = home.file(QStringLiteral("large.xlsx"));
    ASSERT_TRUE(SaveAnExcelFile(target));
    EXPECT_EQ(sheetLines(target, 0), expected);

    // The outside readers, each optional: its check is skipped with a message when missing.
    bool checked = false;
    const QString xlsx2csv = QStandardPaths::findExecutable(QStringLiteral("xlsx2csv"));
    if (!xlsx2csv.isEmpty()) {
        checked = true;
        const lxtest::OutsideRun run = lxtest::RunOutsideTool(
            xlsx2csv, {QStringLiteral("-d"), QStringLiteral("tab"), target}, 120000);
        ASSERT_TRUE(run.finished && run.exitCode == 0) << run.err.toStdString();
        const QStringList csv = QString::fromUtf8(run.out).split(u'\n', Qt::SkipEmptyParts);
        // Equal line counts are asserted first because the loop indexes both lists together.
        ASSERT_EQ(csv.size(), expected.size());
        // The plain string cells: xlsx2csv reads only the first run of an inline rich string.
        for (qsizetype i = 0; i < csv.size(); ++i) {
            // The index starts at 0, so i + 1 is the row number, and this passes over the two-run
            // rows.
            if ((i + 1) % 100 != 0) {
                ASSERT_EQ(csv[i].section(u'\t', 1, 1).trimmed(), expected[i].section(u'\t', 1, 1));
            }
        }
    } else {
        std::printf("xlsx2csv is not installed: its read-back check is skipped\n");
    }
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (!soffice.isEmpty()) {
        checked = true;
        // Tab-separated UTF-8, cell values rather than as shown.
        const lxtest::OutsideRun run = lxtest::ConvertWithSoffice(
            soffice, target,
            QStringLiteral("csv:Text - txt - csv (StarCalc):9,34,76,1,,0,false,true,false,false"),
            home.path(), home.file(QStringLiteral("soffice-profile")));
        ASSERT_TRUE(run.finished && run.exitCode == 0) << run.err.toStdString();
        const QStringList csv =
            QString::fromUtf8(lxtest::FileBytes(home.file(QStringLiteral("large.csv"))))
                .split(u'\n', Qt::SkipEmptyParts);
        ASSERT_EQ(csv.size(), expected.size());
        // Here the whole line is compared, two-run rows included. ASSERT stops at the first
        // difference, where EXPECT could report up to 20,000.
        for (qsizetype i = 0; i < csv.size(); ++i)
            ASSERT_EQ(csv[i].trimmed(), expected[i]);
    } else {
        std::printf("soffice is not installed: its read-back check is skipped\n");
    }
    // Skipping ends the test at once, so it waits until both tools have been looked for; a single
    // missing tool just prints its message above.
    if (!checked)
        GTEST_SKIP() << "no outside workbook reader is installed";
}

} // namespace
