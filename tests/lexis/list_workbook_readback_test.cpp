// A 20,000-row word list exported as a workbook through the holder and the documents library,
// read back by our reader and, when installed, by LibreOffice and xlsx2csv: every row equals the
// list's own tab-delimited export of the same list, texts exactly and numbers to the decimals
// the list shows.

#include "lexis/vocabler_holder.h"
#include "platform/documents/document_writers_install.h"
#include "platform/documents/workbook_text.h"
#include "platform/system/globals.h"
#include "platform/workbook/excel_calls.h"
#include "tests/support/file_bytes.h"
#include "tests/support/outside_tools.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// Whether a cell read back agrees with the value the text export shows: the same text, or a
// number within half a unit of the shown value's last decimal.
bool agrees(const QString &shown, const QString &read)
{
    if (shown == read)
        return true;
    bool okShown = false;
    bool okRead = false;
    const double a = shown.toDouble(&okShown);
    const double b = read.toDouble(&okRead);
    if (!okShown || !okRead)
        return false;
    const qsizetype dot = shown.indexOf(u'.');
    const int decimals = dot < 0 ? 0 : int(shown.size() - dot - 1);
    return std::fabs(a - b) <= 0.5 * std::pow(10.0, -decimals) + 1e-12;
}

// The rows of sheet lines, after the title row, compared cell by cell with the text export's
// lines; the first difference, or empty.
QString firstDifference(const QStringList &text, const QStringList &sheet)
{
    if (sheet.size() != text.size() + 1)
        return QStringLiteral("%1 sheet rows for %2 lines").arg(sheet.size()).arg(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Empty cells at a row's end are not kept by the readers.
        const auto cells = [](const QString &line) {
            QStringList out = line.split(u'\t');
            while (!out.isEmpty() && out.last().trimmed().isEmpty())
                out.removeLast();
            return out;
        };
        const QStringList shown = cells(text[i]);
        const QStringList read = cells(sheet[i + 1]);
        if (read.size() != shown.size())
            return QStringLiteral("row %1: %2 cells for %3")
                .arg(i)
                .arg(read.size())
                .arg(shown.size());
        for (qsizetype c = 0; c < shown.size(); ++c) {
            if (!agrees(shown[c], read[c].trimmed()))
                return QStringLiteral("row %1 column %2: %3 read as %4")
                    .arg(i)
                    .arg(c)
                    .arg(shown[c], read[c]);
        }
    }
    return {};
}

TEST(WorkbookReadBack, LargeWordListEqualsItsTextExport)
{
    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
    SetCurrentTool(0);
    lx::documents::InstallDocumentWriters();
    T_WholeVocablerHolder holder;
    TLXVocabler &list = *holder.MainListOfKind(lxlist::WordList);
    constexpr int kRows = 20000;
    for (int r = 1; r <= kRows; ++r) {
        // Words with non-ASCII letters, characters XML escapes, and a second coloured run.
        QString word = QStringLiteral("w%1ö").arg(r);
        if (r % 7 == 0)
            word += QStringLiteral("&<x>");
        list.AddEntry({r % 50 + 1,
                       kRows + 1 - r,
                       0,
                       word,
                       {},
                       r % 100 == 0 ? QStringLiteral("+") : QString()});
    }
    const QString txt = home.file(QStringLiteral("words.txt"));
    ASSERT_TRUE(holder.SaveListAsTXT(&list, txt));
    const QByteArray bytes = lxtest::FileBytes(txt).mid(2);
    QStringList text =
        QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2)
            .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(text.size(), kRows + 1); // the headings and a line per word

    const QString book = home.file(QStringLiteral("words.xlsx"));
    ASSERT_TRUE(holder.SaveListAsExcel(&list, book));
    CloseAnExcelFile();
    QStringList sheet;
    QString error;
    ASSERT_TRUE(lx::documents::SheetText(book, 0, sheet, error)) << error.toStdString();
    EXPECT_EQ(firstDifference(text, sheet).toStdString(), "");

    // LibreOffice, its CSV holding the cells' values rather than as they are shown.
    const QString soffice = lxtest::OutsideTool(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        std::printf("soffice is not installed: its read-back check is skipped\n");
    } else {
        const lxtest::OutsideRun run = lxtest::ConvertWithSoffice(
            soffice, book,
            QStringLiteral("csv:Text - txt - csv (StarCalc):9,34,76,1,,0,false,true,false,false"),
            home.path(), home.file(QStringLiteral("soffice-profile")));
        ASSERT_TRUE(run.finished && run.exitCode == 0) << run.err.toStdString();
        QStringList csv;
        for (const QString &line :
             QString::fromUtf8(lxtest::FileBytes(home.file(QStringLiteral("words.csv"))))
                 .split(u'\n')) {
            if (!line.trimmed().isEmpty())
                csv.append(line.trimmed());
        }
        // Quoted cells are those holding the text delimiter; none here does.
        EXPECT_EQ(firstDifference(text, csv).toStdString(), "");
    }
    // xlsx2csv reads only the first run of a rich string: the words of one run (no "+" affix,
    // no tag) are compared.
    const QString xlsx2csv = lxtest::OutsideTool(QStringLiteral("xlsx2csv"));
    if (xlsx2csv.isEmpty()) {
        std::printf("xlsx2csv is not installed: its read-back check is skipped\n");
    } else {
        const lxtest::OutsideRun run = lxtest::RunOutsideTool(
            xlsx2csv, {QStringLiteral("-d"), QStringLiteral("tab"), book}, 120000);
        ASSERT_TRUE(run.finished && run.exitCode == 0) << run.err.toStdString();
        const QStringList csv = QString::fromUtf8(run.out).split(u'\n', Qt::SkipEmptyParts);
        ASSERT_GE(csv.size(), kRows + 1);
        const qsizetype first = csv.size() - (kRows + 1); // the heading row
        for (int r = 1; r <= kRows; ++r) {
            if (r % 100 != 0 && r % 7 != 0) {
                ASSERT_EQ(csv[first + r].section(u'\t', 1, 1), text[r].section(u'\t', 1, 1)) << r;
            }
        }
    }
}

} // namespace
