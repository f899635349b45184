// A timeline exported as a workbook: its periods' labels, words and hits and each row's hits on
// a second worksheet, written by the documents library and read back from the file, and a
// timeline of more periods than a sheet has columns.

#include "model/timeline_list.h"
#include "platform/documents/document_writers_install.h"
#include "platform/documents/workbook_text.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/system/logging.h"
#include "platform/workbook/excel_calls.h"
#include "runtime/signatures.h"
#include "runtime/text/text_conversions.h"
#include "tests/support/capturing_writers.h"
#include "tests/support/file_bytes.h"
#include "tests/support/suite_home.h"

#include <QDate>
#include <QFile>

#include <gtest/gtest.h>

#include "dated_source.h"

namespace timeline_workbook_test {

using lxtest::DatedSource;
using lxtest::jd;

// Gives each test a timeline by years, two dated sources and a log file in the suite's own folder.
// The log settings are global, so they are kept in SetUp and put back in TearDown for the tests
// that follow.
class TimelineWorkbook : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetCurrentTool(0);
        TTimelineSettings settings{};
        GetTimeLineSettings(&settings);
        settings.period_unit = tlYears;
        settings.min_periods = 0;
        settings.min_rate = 0;
        SetTimeLineSettings(settings);
        timeline.SetTimeLineSettings(settings);
        timeline.GridHeadings() =
            CopyOfBaseHeadings(lxtimeline::ConcordanceTimelineKind, GetTimelineChoice());
        // Has to be read before the two calls below replace it.
        m_savedLog = GetLogFilename();
        m_savedKeeping = global_keeping_log;
        SetLogFilename(home.file(QStringLiteral("run.log")));
        global_keeping_log = true;
    }
    void TearDown() override
    {
        // Closes a workbook that a test left open, as the one with the capturing writers does.
        CloseAnExcelFile();
        global_keeping_log = m_savedKeeping;
        SetLogFilename(m_savedLog);
    }

    // Two texts (2020: 1,000 words, 2022: 500 words); "a" twice in 2020 and once in 2022, "b"
    // once in 2022.
    void computeTwoWords()
    {
        texts.AddDated(QStringLiteral("t1"), jd(2020, 5, 1), 1000);
        texts.AddDated(QStringLiteral("t2"), jd(2022, 8, 1), 500);
        lines.AddDated(QStringLiteral("a"), jd(2020, 5, 1));
        lines.AddDated(QStringLiteral("a"), jd(2020, 5, 1));
        lines.AddDated(QStringLiteral("b"), jd(2022, 8, 1));
        lines.AddDated(QStringLiteral("a"), jd(2022, 8, 1));
        timeline.ClearButNotGridHeadings();
        // A failed ASSERT leaves this method but not the test that called it, so further failures
        // may follow from this one.
        ASSERT_TRUE(timeline.ComputingTimeline_1_SetupDates(lines));
        timeline.ComputingTimeline_2_InitEntries({QStringLiteral("a"), QStringLiteral("b")});
        timeline.ComputingTimeline_3_AddWordCounts(texts);
        timeline.ComputingTimeline_4_InsertTimeData(lines);
        timeline.FinalCompute();
    }
    // Sheets count from 0 here, so 1 is the second sheet; the workbook's own sheet and cellAt
    // count from 1.
    QStringList sheetLines(const QString &file, int sheet)
    {
        QStringList out;
        QString error;
        EXPECT_TRUE(lx::documents::SheetText(file, sheet, out, error)) << error.toStdString();
        return out;
    }
    QString log() const
    {
        QFile f(GetLogFilename());
        // A file that can't be opened reads as empty text, so a round that logged nothing simply
        // counts 0 messages.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Declared first and so destroyed last, after the holder and the lists.
    lxtest::SuiteHome home;
    lxtest::TestHolder holder;
    DatedSource lines{&holder};
    DatedSource texts{&holder};
    TLXTimelineList timeline{&holder, &holder.main, TimeLineEntryClass(), CurrentSignature(0),
                             lxtimeline::ConcordanceTimelineKind};

private:
    QString m_savedLog;
    bool m_savedKeeping = false;
};

TEST_F(TimelineWorkbook, SecondSheetHoldsPeriodsWordsHitsAndEachRowsHits)
{
    computeTwoWords();
    // This test reads the file back, so it needs the real writers; the next one looks at the
    // workbook in memory.
    lx::documents::InstallDocumentWriters();
    const QString file = home.file(QStringLiteral("timeline.xlsx"));
    // Twice: the second export starts its second sheet afresh.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(holder.SaveListAsExcel(&timeline, file));
        QString error;
        // Still two after the second round: exporting again must not add a third sheet.
        ASSERT_EQ(lx::documents::SheetCount(file, error), 2) << error.toStdString();
        const QStringList second = sheetLines(file, 1);
        // Three cells, for number, word and label, come before the periods, so the figures for
        // 2020 are in the fourth. Cells without content still hold their place between tabs.
        const QString tab = QStringLiteral("\t");
        // The reader gives the rows that hold cells: rows 2, 3, 4 and 6 to 8.
        const QStringList expected{
            lx::Res(u"_LXN") + tab + lx::Res(u"_LXSearchWord") + tab +
                QStringLiteral(" \t2020\t2021\t2022"),
            QStringLiteral("\t\t") + lx::Res(u"_LXWords") + QStringLiteral("\t1000\t0\t500"),
            QStringLiteral("\t\t") + lx::Res(u"_LXHits") + QStringLiteral("\t2\t0\t2"),
            QStringLiteral("1\t") + lx::Res(u"_LXOverall") + QStringLiteral("\t\t2\t0\t2"),
            QStringLiteral("2\ta\t\t2\t0\t1"),
            QStringLiteral("3\tb\t\t0\t0\t1"),
        };
        EXPECT_EQ(second, expected);
        // Sheet 1 points to the second sheet once, in column 7 of the first row.
        const QStringList first = sheetLines(file, 0);
        const QString details = lx::FormatRes(u"_LXPlotDetails", {lx::Res(u"_LXNextWorksheet")});
        // Counted over the whole sheet: three rows carry a timeline, but the pointer to the second
        // sheet appears once.
        EXPECT_EQ(first.join(u'\n').count(details), 1);
    }
    // The flag is still set when the export is over, which is why the last test clears it by hand.
    EXPECT_TRUE(holder.export_settings.timeline_sheet_started);
}

TEST_F(TimelineWorkbook, SheetIsNamedAfterTheTimelineAndRowZeroAddsItsWords)
{
    computeTwoWords();
    lxtest::CapturingWriters writers;
    StartAnExcelFile(1);
    // Comes after the workbook is started and before the first cell is written.
    timeline.DefineExcelFormats();
    int row = 0;
    TGrid_data_rec rec = timeline.DrawgridDataRec(timeline.GetPlotOrTimelineColumnNumber(), row, 0);
    // Kind 4 is the one that carries a timeline; the last test builds such a record by hand.
    ASSERT_EQ(rec.data_kind, 4);
    TColRowAndSheet cell{8, 6, 1};
    timeline.DoExportaCellToExcel(cell, rec, 0, 7);
    const lx::workbook::Workbook &book = *CurrentExcelWorkbook();
    ASSERT_EQ(book.sheetCount(), 2);
    EXPECT_EQ(book.sheet(2).name, TitleCasedString(ListTypeAsString(20), false));
    // Row 0's hits go into row 4, its words into row 5.
    EXPECT_EQ(book.cellAt(2, 4, 4).number, 2);
    // Column 4 is 2020 and column 6 is 2022: period k stands in column k + 4, counting k from 0.
    EXPECT_EQ(book.cellAt(2, 5, 4).number, 1000);
    EXPECT_EQ(book.cellAt(2, 5, 6).number, 500);
    // Writing to the second sheet must leave sheet 1 current, or the cells that follow would land
    // on the wrong sheet.
    EXPECT_EQ(CurrentExcelSheet(), 1);
}

// Period k goes to column k + 4: a sheet's 16,384 columns take 16,381 periods.
TEST_F(TimelineWorkbook, PeriodsStopAtTheSheetsLastColumn)
{
    lx::documents::InstallDocumentWriters();
    constexpr int kFit = 16381;
    // The sizes lie on both sides of the limit. 16383 is below the 16,384 columns but still too
    // many, because three columns are taken before the first period.
    for (const int periods : {3, kFit - 1, kFit, kFit + 1, 16383, 16400}) {
        SCOPED_TRACE(periods);
        // Each round starts without a log, so the messages counted below are its own.
        QFile::remove(GetLogFilename());
        timeline.truedatearr.clear();
        TGrid_data_rec rec;
        rec.data_kind = 4;
        rec.timeline.word = QStringLiteral("w");
        for (int k = 0; k < periods; ++k) {
            timeline.truedatearr.push_back({k + 1, 1, 1});
            // Hits are k + 1 and words twice that, so the value in a row's last cell tells which
            // period was written there.
            rec.timeline.periods.push_back({std::uint32_t(k + 1), std::uint32_t(2 * (k + 1))});
        }
        // Each round starts a new workbook without going through SaveListAsExcel, so the flag left
        // by the round before is cleared here.
        holder.export_settings.timeline_sheet_started = false;
        StartAnExcelFile(1);
        timeline.DefineExcelFormats();
        TColRowAndSheet cell{8, 6, 1};
        timeline.DoExportaCellToExcel(cell, rec, 1, 7);
        const QString file = home.file(QStringLiteral("wide.xlsx"));
        ASSERT_TRUE(SaveAnExcelFile(file));
        CloseAnExcelFile();

        const QStringList second = sheetLines(file, 1);
        // Rows 2 (labels), 3 (words), 4 (hits) and 6 (the row's hits); each ends in its last
        // period's value.
        ASSERT_EQ(second.size(), 4);
        const int written = std::min(periods, kFit);
        for (int r = 0; r < 4; ++r) {
            const QStringList cells = second[r].split(u'\t');
            ASSERT_EQ(cells.size(), 3 + written) << r;
            // With 16,382 periods the last one is dropped: labels and hits end in 16381 and the
            // words, at index 1, in 32762.
            EXPECT_EQ(cells.back(), QString::number(r == 1 ? 2 * written : written)) << r;
        }
        const QString logged = log();
        // One message for the whole export, although four rows are cut short.
        EXPECT_EQ(logged.count(QStringLiteral("fit in a worksheet's columns")),
                  periods > kFit ? 1 : 0);
        // The rows must stop at the limit by themselves, not by trying a cell beyond it and being
        // turned away.
        EXPECT_FALSE(logged.contains(QStringLiteral("past the last column")));
    }
}

} // namespace timeline_workbook_test
