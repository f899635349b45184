// The column and row picker: the lines it shows, the block it highlights, how it closes, and
// what it says when it has nothing to show.

#include "platform/resources/resources.h"
#include "programs/duomatch/text_format_checkerU.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

class PickerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        picker.create();
        picker.filename = home.file(QStringLiteral("list.txt"));
    }

    void writeText(const QByteArray &bytes)
    {
        QFile f(picker.filename);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    QString cell(int row, int column) const
    {
        const QTableWidgetItem *item = picker.ui.StringGrid1->item(row, column);
        return item ? item->text() : QString();
    }

    // Shows the picker modally; act runs once it is up. A picker still up after 5 s is
    // closed, so a fault fails the test instead of hanging it.
    int showModalAnd(const std::function<void()> &act)
    {
        QTimer::singleShot(0, &picker, act);
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &picker, [this] {
            ADD_FAILURE() << "the picker did not close";
            picker.close();
        });
        guard.start(5000);
        return picker.ShowModal();
    }

    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
    TFormChooseColsAndRows picker;
};

QByteArray numberedLines(int n)
{
    QByteArray out;
    for (int i = 1; i <= n; ++i)
        out += "w" + QByteArray::number(i) + "\t" + QByteArray::number(i) + "\n";
    return out;
}

struct GridRow
{
    const char *name;
    QByteArray text;
    int rows, columns;
    const char16_t *cells; // the cells of the first rows, "|" between cells, "/" between rows
};

const GridRow kGrids[] = {
    {"thirty_lines_show_twenty_one", numberedLines(30), 21, 2, u"w1|1/w2|2"},
    {"five_lines_show_five", numberedLines(5), 5, 2, u"w1|1/w2|2"},
    {"widest_line_sets_the_columns", "a\tb\tc\nd\ne\tf\n", 3, 3, u"a|b|c/d||/e|f|"},
    {"lines_trimmed_fields_kept", "  a \t b\t\n", 1, 2, u"a | b"},
    {"utf16_with_mark",
     QByteArray("\xFF\xFE"
                "a\0\t\0"
                "1\0",
                8),
     1, 2, u"a|1"},
    {"empty_file", "", 0, 1, u""},
};

class GridFilling : public PickerFixture, public ::testing::WithParamInterface<GridRow>
{
};

TEST_P(GridFilling, ShowsTheFirstLinesFieldByField)
{
    const GridRow &row = GetParam();
    writeText(row.text);
    ASSERT_TRUE(picker.LoadedTheText());
    EXPECT_EQ(picker.ui.StringGrid1->rowCount(), row.rows);
    EXPECT_EQ(picker.ui.StringGrid1->columnCount(), row.columns);
    const QString expected = QString::fromUtf16(row.cells);
    if (expected.isEmpty())
        return;
    const QStringList lines = expected.split(u'/');
    for (int r = 0; r < lines.size(); ++r) {
        const QStringList cells = lines[r].split(u'|');
        for (int c = 0; c < cells.size(); ++c)
            EXPECT_EQ(cell(r, c), cells[c]) << "row " << r << " column " << c;
    }
}

INSTANTIATE_TEST_SUITE_P(Picker, GridFilling, ::testing::ValuesIn(kGrids),
                         [](const auto &row) { return std::string(row.param.name); });

TEST_F(PickerFixture, HighlightsTheWordAndFrequencyColumnsFromTheFirstRow)
{
    writeText("a\tb\tc\td\te\n"
              "a\tb\tc\td\te\n"
              "a\tb\tc\td\te\n"
              "a\tb\tc\td\te\n"
              "a\tb\tc\td\te\n");
    ASSERT_TRUE(picker.LoadedTheText());
    picker.ui.ElSpinEditColumnStart->setValue(3);
    picker.ui.ElSpinEditRowStart->setValue(4);
    EXPECT_EQ(picker.ui.Label4->text(), (lx::Res(u"_LXAnd") + QStringLiteral("4")).trimmed());
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) {
            const bool inside = (c == 2 || c == 3) && r >= 3;
            EXPECT_EQ(picker.ui.StringGrid1->item(r, c)->background().color(),
                      inside ? QColor(Qt::white) : QColor(128, 128, 128))
                << "row " << r << " column " << c;
        }
}

TEST_F(PickerFixture, EscConfirmsAndClosingTheWindowCancels)
{
    writeText(numberedLines(3));
    picker.SetColumnRangeAllowed(2);
    EXPECT_EQ(showModalAnd([this] { QTest::keyClick(&picker, Qt::Key_Escape); }), 1);
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(showModalAnd([this] { picker.close(); }), 0);
    EXPECT_EQ(showModalAnd([this] { QTest::mouseClick(picker.ui.Button1, Qt::LeftButton); }), 1);
    EXPECT_TRUE(dialogs->boxes.isEmpty());
}

TEST_F(PickerFixture, SaysWhatIsMissingAndCanStillBeConfirmed)
{
    writeText(numberedLines(3));
    const auto ok = [this] { QTest::mouseClick(picker.ui.Button1, Qt::LeftButton); };
    EXPECT_EQ(showModalAnd(ok), 1);
    picker.SetColumnRangeAllowed(2);
    picker.filename += QStringLiteral(".gone");
    EXPECT_EQ(showModalAnd(ok), 1);
    ASSERT_EQ(dialogs->boxes.size(), 2);
    EXPECT_EQ(dialogs->boxes[0].text, QStringLiteral("Must set column range"));
    EXPECT_EQ(dialogs->boxes[1].text, u'"' + picker.filename + QStringLiteral("\" not found"));
    EXPECT_EQ(dialogs->boxes[1].icon, lx::BoxIcon::Error);
    // The grid is not filled.
    EXPECT_EQ(picker.ui.StringGrid1->rowCount(), 20);
    EXPECT_EQ(picker.ui.StringGrid1->item(0, 0), nullptr);
}

} // namespace
