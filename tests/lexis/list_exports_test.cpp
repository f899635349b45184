// A word list exported whole as tab-delimited text and as XML through the holder: the bytes of
// a small text export, selected columns, hostile values and headings, an empty list, and a
// write that fails.

#include "lexis/vocabler_holder.h"
#include "platform/resources/resources.h"
#include "platform/system/globals.h"
#include "tests/support/file_bytes.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// Each test fills a list inside the holder, sets which columns to export through export_settings,
// calls an export of the holder and looks at the file on disk. Message boxes are recorded in
// dialogs, where a test can count them or set the answers beforehand.
class ListExports : public ::testing::Test
{
protected:
    void SetUp() override { SetCurrentTool(0); }

    // A word list of three words, the last marked deleted.
    TLXVocabler &threeWords()
    {
        // The list belongs to the holder, so the returned reference is good as long as the
        // fixture. In an entry the second value is the frequency.
        TLXVocabler &list = *holder.MainListOfKind(lxlist::WordList);
        list.AddEntry({1, 10, 0, QStringLiteral("the"), {}, {}});
        list.AddEntry({1, 5, 0, QStringLiteral("cat"), {}, {}});
        list.AddEntry({1, 1, 0, QStringLiteral("gone"), {}, {}});
        // Positions count from 0, so this is "gone". The entry is marked and not removed: it is
        // still exported, and the list still counts 3 entries.
        list.SetDeleted(2, true);
        return list;
    }

    // Reads a file back as text without its byte-order mark: 10 bytes give (10 - 2) / 2 = 4 UTF-16
    // units. A file that lacks the mark gives a message in place of the text, which then shows up
    // in the failed comparison.
    static QString utf16File(const QString &name)
    {
        const QByteArray bytes = lxtest::FileBytes(name);
        if (bytes.size() < 2 || bytes.at(0) != '\xFF' || bytes.at(1) != '\xFE')
            return QStringLiteral("<no UTF-16 byte-order mark>");
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2),
                                  (bytes.size() - 2) / 2);
    }

    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
    T_WholeVocablerHolder holder;
};

TEST_F(ListExports, TextExportHasTheseBytes)
{
    TLXVocabler &list = threeWords();
    // Only the number, word and frequency columns.
    holder.export_settings.export_all_columns = false;
    holder.export_settings.columns_to_export = {0, 1, 2};
    const QString file = home.file(QStringLiteral("words.txt"));
    ASSERT_TRUE(holder.SaveListAsTXT(&list, file));

    // A tab follows each cell, the last one too, so headings and rows end with a tab before the CR
    // LF. The row marked deleted has one more field behind that tab.
    const QString lines = lx::Res(u"_LXN") + u'\t' + lx::Res(u"_LXWord") + u'\t' +
                          lx::Res(u"_LXFreq") + QStringLiteral("\t\r\n") +
                          QStringLiteral("1\tthe\t10\t\r\n2\tcat\t5\t\r\n3\tgone\t1\t<") +
                          lx::Res(u"_LXDeleted") + QStringLiteral(">\r\n");
    // Compared as text first, because a difference is easier to read there than in the bytes
    // compared next.
    EXPECT_EQ(utf16File(file).toStdString(), lines.toStdString());
    QByteArray expected("\xFF\xFE", 2);
    expected.append(reinterpret_cast<const char *>(lines.utf16()), lines.size() * 2);
    EXPECT_EQ(lxtest::FileBytes(file), expected);
    // The export must not leave the list in its plain text state, or later use of the list would
    // be affected.
    EXPECT_FALSE(list.plain_text_export);
}

TEST_F(ListExports, SelectedColumnsAndValuesThatWouldBreakTheLines)
{
    TLXVocabler &list = *holder.MainListOfKind(lxlist::WordList);
    // A tab would start a new cell and a line feed a new row. Each must come out as one space, so
    // that the row keeps two cells.
    list.AddEntry({1, 3, 0, QStringLiteral("tab\there\nnewline"), {}, {}});
    holder.export_settings.export_all_columns = false;
    holder.export_settings.columns_to_export = {1, 2};
    const QString file = home.file(QStringLiteral("cols.txt"));
    ASSERT_TRUE(holder.SaveListAsTXT(&list, file));
    const QStringList lines = utf16File(file).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3); // headings, one row, nothing after the last CR LF
    EXPECT_EQ(lines[1].toStdString(), "tab here newline\t3\t");
    EXPECT_TRUE(lines[2].isEmpty());
}

TEST_F(ListExports, CellsOfColumnsNotExportedAreBlankInEveryRow)
{
    TLXVocabler &list = threeWords();
    holder.export_settings.export_all_columns = false;
    holder.export_settings.columns_to_export = {1};
    // Finds a cell by its data column and not by its place in the row. If there is none, the
    // failure is recorded and the first cell returned, as a reference has to refer to something.
    const auto cellOf = [](TGridDataArrayRec &row, int column) -> TGrid_data_rec & {
        for (TGrid_data_rec &cell : row.cells)
            if (cell.data_column == column)
                return cell;
        ADD_FAILURE() << "no cell of column " << column;
        return row.cells.first();
    };
    // Blank means a null text, not merely an empty one, no number, no plot and colour -1. The
    // heading stays, so the column can still be named.
    const auto expectBlank = [&](TGridDataArrayRec &row, int column) {
        const TGrid_data_rec &cell = cellOf(row, column);
        EXPECT_FALSE(cell.exported) << column;
        EXPECT_TRUE(cell.text.isNull()) << column;
        EXPECT_FALSE(cell.numeric) << column;
        EXPECT_EQ(cell.value, 0) << column;
        EXPECT_EQ(cell.plot.segments[2], 0) << column;
        EXPECT_EQ(cell.colour, -1) << column;
        EXPECT_EQ(cell.heading, list.GridHeadings().DatumRef(column).text) << column;
    };
    TGridDataArrayRec row;
    // Rows count from 1 here, unlike the positions of SetDeleted: 1 is "the", 2 "cat" and 3
    // "gone". The same row object is used for all three calls, so values left from one call would
    // show in the next.
    ASSERT_TRUE(list.EntryDetailsAsGridDataRecs(1, false, row));
    expectBlank(row, 0);
    expectBlank(row, 2);
    // A caller that writes into cells it was not given to export gets them blank again.
    cellOf(row, 0).text = QStringLiteral("stale");
    cellOf(row, 2).numeric = true;
    cellOf(row, 3).plot.segments[2] = 7;
    cellOf(row, 4).colour = 0x123456;
    ASSERT_TRUE(list.EntryDetailsAsGridDataRecs(2, false, row));
    for (int column : {0, 2, 3, 4})
        expectBlank(row, column);
    EXPECT_TRUE(cellOf(row, 1).exported);
    EXPECT_EQ(cellOf(row, 1).text, QStringLiteral("cat"));
    // A column no longer exported is blank; one exported now has its value.
    holder.export_settings.columns_to_export = {2};
    // Column 1 held "cat" after the last call and must be cleared now, while column 2 gets the
    // frequency of "gone", 1.
    ASSERT_TRUE(list.EntryDetailsAsGridDataRecs(3, false, row));
    expectBlank(row, 1);
    EXPECT_TRUE(cellOf(row, 2).exported);
    EXPECT_TRUE(cellOf(row, 2).numeric);
    EXPECT_EQ(cellOf(row, 2).value, 1);
}

TEST_F(ListExports, EmptyListGivesNoTextAndTheFourXMLElements)
{
    TLXVocabler &list = *holder.MainListOfKind(lxlist::WordList);
    const QString text = home.file(QStringLiteral("empty.txt"));
    // An empty list gives false and no file, yet no message box: the last check of this test finds
    // none recorded.
    EXPECT_FALSE(holder.SaveListAsTXT(&list, text));
    EXPECT_FALSE(QFile::exists(text));

    const QString xml = home.file(QStringLiteral("empty.xml"));
    ASSERT_TRUE(holder.SaveListAsXML(&list, xml));
    // The UTF-8 byte-order mark comes first, and no line end follows the last tag.
    EXPECT_EQ(lxtest::FileBytes(xml),
              QByteArray("\xEF\xBB\xBF<Lantrovex_Tools>\r\n<word_list>\r\n</word_list>\r\n"
                         "</Lantrovex_Tools>"));
    EXPECT_TRUE(dialogs->boxes.isEmpty());
}

TEST_F(ListExports, XMLOfHostileHeadingsAndValuesIsWellFormed)
{
    TLXVocabler &list = *holder.MainListOfKind(lxlist::WordList);
    // Markup characters, control characters, a lone surrogate and a character outside the first
    // 65536. In the result 0x19 and 0x18 stand as escaped angle brackets, 0x07 and the lone 0xD800
    // together leave one U+FFFD, the apostrophe is kept and the last character is unharmed.
    const QString hostile = QStringLiteral("a<b>&\"c'") + QChar(0x19) + u'x' + QChar(0x18) +
                            QChar(0x07) + QChar(0xD800) + QStringLiteral("\U0001F600");
    list.AddEntry({1, 2, 0, hostile, {}, {}});
    list.AddEntry({1, 1, 0, QStringLiteral("plain"), {}, {}});
    // Becomes Col_2_1_word_form_x_y: the column number counted from 1, then the heading with each
    // run of other characters turned into one underscore. The empty heading of the next column
    // leaves just Col_3_.
    list.GridHeadings().At(1)->text = QStringLiteral("1 (word/form), x=y");
    list.GridHeadings().At(2)->text = QString();
    const QString file = home.file(QStringLiteral("hostile.xml"));
    ASSERT_TRUE(holder.SaveListAsXML(&list, file));
    // Skips the three bytes of the UTF-8 byte-order mark.
    const QString xml = QString::fromUtf8(lxtest::FileBytes(file).mid(3));

    EXPECT_TRUE(xml.contains(QStringLiteral(
        "\t\t<Col_2_1_word_form_x_y>\"a&lt;b&gt;&amp;&quot;c'&lt;x&gt;\uFFFD\U0001F600\"")))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<Col_3_>\"2\"</Col_3_>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("\t<Row_2>\r\n")));

    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    // GTEST_SKIP leaves the test, so it comes after the checks that need no outside program.
    if (xmllint.isEmpty())
        GTEST_SKIP() << "xmllint is not installed; the well-formedness check is skipped";
    QProcess p;
    p.start(xmllint, {QStringLiteral("--noout"), file});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

TEST_F(ListExports, AFailedWriteKeepsTheOldFileAndSaysSo)
{
    TLXVocabler &list = *holder.MainListOfKind(lxlist::WordList);
    // Enough rows to pass the limit of 4096 bytes in both formats: the words alone take at least 5
    // characters each, which is 10,000 bytes at one byte a character.
    for (int i = 0; i < 2000; ++i)
        list.AddEntry({1, i + 1, 0, QStringLiteral("word%1").arg(i), {}, {}});
    const QByteArray old("old contents");
    for (const char *name : {"big.txt", "big.xml"}) {
        const QString file = home.file(QString::fromLatin1(name));
        ASSERT_TRUE(lxtest::WriteFileBytes(file, old));
        // Emptied for each format, so that the one box expected below belongs to this export.
        dialogs->boxes.clear();
        bool ok = true;
        {
            lxtest::FileSizeLimit limit(4096);
            ASSERT_TRUE(limit.Set());
            ok = QByteArray(name).endsWith("txt") ? holder.SaveListAsTXT(&list, file)
                                                  : holder.SaveListAsXML(&list, file);
        }
        EXPECT_FALSE(ok) << name;
        EXPECT_EQ(lxtest::FileBytes(file), old) << name;
        EXPECT_EQ(dialogs->boxes.size(), 1) << name;
        // One file in the first round and two in the second, when big.txt is still there: name[4]
        // is 't' in "big.txt" and 'x' in "big.xml". A temporary file left by the failed write
        // would raise the number.
        EXPECT_EQ(QDir(home.file(QString())).entryList(QDir::Files).size(), 1 + (name[4] == 'x'))
            << name;
    }
    // A folder as the target is a failure too.
    EXPECT_FALSE(holder.SaveListAsXML(&list, home.file(QString())));
}

TEST_F(ListExports, SeveralListsUnderOneBaseName)
{
    TLXVocabler &list = threeWords();
    const QString base = home.file(QStringLiteral("run"));
    QStringList series;
    // Writes the list to a file named after base and the kind of list, adds that name to series
    // and returns the header lines. The total of 3 includes the entry marked deleted.
    const std::optional<QStringList> headers =
        holder.ExportedDetailsOfAList(base, series, lxlist::WordList, &list);
    ASSERT_TRUE(headers.has_value());
    EXPECT_EQ(*headers, (QStringList{QStringLiteral("<Name=\"LIST\";Value=\"word list\">"),
                                     QStringLiteral("<Name=\"TOTAL ENTRIES\";Value=\"3\">")}));
    // Given strings in place of a list, the call writes them as lines and returns a single header,
    // without a total.
    const std::optional<QStringList> notes = holder.ExportedDetailsOfAList(
        base, series, lxlist::TextStatistics, QStringList{QStringLiteral("a note")});
    ASSERT_TRUE(notes.has_value());
    EXPECT_EQ(*notes, QStringList{QStringLiteral("<Name=\"LIST\";Value=\"NOTES\">")});
    EXPECT_EQ(series, (QStringList{base + QStringLiteral("__WORD LIST.txt"),
                                   base + QStringLiteral("__STATISTICS.txt")}));
    EXPECT_TRUE(utf16File(series[1]).startsWith(QStringLiteral("a note\r\n")));

    // An empty list: no file, and its headers say 0 entries.
    TLXVocabler &empty = *holder.MainListOfKind(lxlist::IndexWordList);
    empty.Clear();
    // The result still has a value, so having nothing to export is not a failure; series keeps its
    // two names because no file was written.
    const auto none = holder.ExportedDetailsOfAList(base, series, lxlist::IndexWordList, &empty);
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(none->at(1), QStringLiteral("<Name=\"TOTAL ENTRIES\";Value=\"0\">"));
    EXPECT_EQ(series.size(), 2);
}

TEST_F(ListExports, PlainTextBaseNameAsksFirst)
{
    // The name has a dot inside, and ".lst" alone must be taken off, leaving "my.corpus".
    holder.OpenedFilename = QStringLiteral("/data/my.corpus.lst");
    dialogs->answers = {lx::mrNo};
    // Answering no gives an empty name, which tells the caller not to export.
    EXPECT_TRUE(holder.SetupPlainTextExportFilename().isEmpty());
    dialogs->answers = {lx::mrYes};
    // A fixed time makes the name predictable. Month, day, hour and minute are filled up to two
    // digits: 5 March 2024, 9:07, becomes 2024_03_05_09_07.
    const QString name =
        holder.SetupPlainTextExportFilename(QDateTime(QDate(2024, 3, 5), QTime(9, 7)));
    EXPECT_TRUE(
        name.endsWith(QStringLiteral("/Vocabler_my.corpus_LX8_(exported_2024_03_05_09_07)")))
        << name.toStdString();
}

} // namespace
