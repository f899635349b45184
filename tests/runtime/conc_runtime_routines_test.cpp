/*
 * Checks small runtime helpers against fixed expected values: text pointer steps, record and text
 * ordering, percentages, headings, captions and option-to-command numbers. Most tests call a pure
 * function and compare its result, so they share nothing. The date reference tests differ: they
 * replace the process-wide run clock, log file name and log switch, so their fixture saves the
 * last two before the test body and puts them back afterwards. The log test reads the file from
 * disk only after the call that writes the line.
 */
#include "platform/system/globals.h"
#include "platform/system/logging.h"
#include "runtime/conc_menu_options.h"
#include "runtime/conc_spans.h"
#include "runtime/date_references.h"
#include "runtime/lists/percent_cells.h"
#include "runtime/run_notes.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct AdvanceCase
{
    const char *name;
    bool wide;
    int n;
    // Signed distance in bytes, not characters: 3 wide characters of 2 bytes give 6, and a count
    // of -2 narrow characters gives -2.
    std::ptrdiff_t bytes;
};

class AdvanceTextPointerCases : public ::testing::TestWithParam<AdvanceCase>
{
};

} // namespace

TEST_P(AdvanceTextPointerCases, MovesByCharactersOfItsWidth)
{
    const AdvanceCase &c = GetParam();
    const char text[16] = {};
    // The result is an untyped pointer, so it is cast to char before the subtraction; otherwise
    // the difference would not be in bytes.
    EXPECT_EQ(static_cast<const char *>(AdvanceTextPointer(text, c.wide, c.n)) - text, c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Table, AdvanceTextPointerCases,
                         ::testing::Values(AdvanceCase{"narrow_3", false, 3, 3},
                                           AdvanceCase{"wide_3", true, 3, 6},
                                           AdvanceCase{"wide_0", true, 0, 0},
                                           AdvanceCase{"narrow_back_2", false, -2, -2}),
                         [](const ::testing::TestParamInfo<AdvanceCase> &i) {
                             return std::string(i.param.name);
                         });

// Ranked records: the larger count first, on the second or the third value alone.
TEST(RankedRecords, LargerCountFirst)
{
    // The two orders disagree on this pair: 5 against 2 puts a first by the second value, while 1
    // against 7 puts b first by the third. A comparer that read the wrong field would fail.
    const std::int32_t a[3] = {0, 5, 1}, b[3] = {9, 2, 7};
    EXPECT_LT(CompareBySecondDesc(a, b), 0);
    EXPECT_GT(CompareBySecondDesc(b, a), 0);
    EXPECT_EQ(CompareBySecondDesc(a, a), 0);
    EXPECT_GT(CompareByThirdDesc(a, b), 0);
    EXPECT_LT(CompareByThirdDesc(b, a), 0);
}

// Texts compare code unit by code unit, unsigned, a null text as the empty one.
TEST(RankedRecords, TextsByCodeUnit)
{
    // The comparers take the address of an array element, as a sort callback does, so each
    // argument is a pointer to the text pointer and the null lies one level down.
    const char16_t *w[] = {u"", u"a", u"ab", u"b", u"\u00e9", nullptr};
    EXPECT_LT(ComparePCharW(&w[1], &w[2]), 0);
    EXPECT_LT(ComparePCharW(&w[2], &w[3]), 0);
    EXPECT_LT(ComparePCharW(&w[3], &w[4]), 0);
    EXPECT_EQ(ComparePCharW(&w[0], &w[5]), 0);
    EXPECT_GT(ComparePCharW(&w[1], &w[5]), 0);
    const char *n[] = {"Z", "\xe9", nullptr};
    EXPECT_LT(ComparePCharA(&n[0], &n[1]), 0); // 0xE9 is above "Z", not negative
    EXPECT_GT(ComparePCharA(&n[0], &n[2]), 0);
}

// A null pointer is the empty text in either width, whatever the count.
TEST(AdvanceTextPointer, NullIsTheEmptyText)
{
    for (const bool wide : {false, true}) {
        const void *p = AdvanceTextPointer(nullptr, wide, 5);
        ASSERT_NE(p, nullptr);
        // The shared empty text must hold a whole zero char16_t, since a wide reader takes two
        // bytes before it sees the end.
        EXPECT_EQ(*static_cast<const char16_t *>(p), 0);
        EXPECT_EQ(*static_cast<const char *>(p), 0);
        EXPECT_EQ(AdvanceTextPointer(nullptr, !wide, 0), p);
    }
}

TEST(IntegerAsPercent, PercentOrCountWithItsCaption)
{
    // The percentage is 3 x 100 / 12 = 25, and the count and its basis stay in the record beside
    // it.
    const TNumberDisplayAndSinglesRec half = IntegerAsPercent(true, 3, 12, QStringLiteral("x"));
    EXPECT_FLOAT_EQ(half.value, 25.0f);
    EXPECT_EQ(half.display_kind, lxdisplay::Percent);
    EXPECT_EQ(half.number, 3);
    EXPECT_EQ(half.total, 12);
    EXPECT_EQ(half.label, QStringLiteral("x"));
    // A basis of 0 or below gives 0, never a division by it.
    EXPECT_EQ(IntegerAsPercent(true, 3, 0, {}).value, 0.0f);
    EXPECT_EQ(IntegerAsPercent(true, 3, -4, {}).value, 0.0f);
    const TNumberDisplayAndSinglesRec raw = IntegerAsPercent(false, 3, 12, {});
    // Without the percentage the value is the count itself and the basis of 12 plays no part in
    // it.
    EXPECT_EQ(raw.value, 3.0f);
    EXPECT_EQ(raw.display_kind, lxdisplay::Integer);
}

TEST(ConvertedHeading, ShareHeadingsFollowTheDisplayKind)
{
    // Only the unit inside the heading changes, so "Freq. %" keeps its first word. A heading that
    // already has the right unit stays as it is, and an integer display leaves "%" alone.
    EXPECT_EQ(ConvertedHeading(QStringLiteral("%"), lxdisplay::PerMillion), QStringLiteral("PPM"));
    EXPECT_EQ(ConvertedHeading(QStringLiteral("Freq. %"), lxdisplay::PerMillion),
              QStringLiteral("Freq. PPM"));
    EXPECT_EQ(ConvertedHeading(QStringLiteral("PPM"), lxdisplay::PerMillion),
              QStringLiteral("PPM"));
    EXPECT_EQ(ConvertedHeading(QStringLiteral("PPM"), lxdisplay::Percent), QStringLiteral("%"));
    EXPECT_EQ(ConvertedHeading(QStringLiteral("%"), lxdisplay::Percent), QStringLiteral("%"));
    EXPECT_EQ(ConvertedHeading(QStringLiteral("%"), lxdisplay::Integer), QStringLiteral("%"));
}

TEST(TextStatsStrings, OneCaptionPerTextUnitKind)
{
    QStringList captions;
    for (int k = 0; k <= 4; ++k) {
        EXPECT_FALSE(TextStatsStrings(k).isEmpty()) << k;
        captions.append(TextStatsStrings(k));
    }
    // Five captions must be left after duplicates go, so two kinds sharing one caption would fail
    // here even though neither is empty.
    captions.removeDuplicates();
    EXPECT_EQ(captions.size(), 5);
    EXPECT_TRUE(TextStatsStrings(-1).isEmpty());
    EXPECT_TRUE(TextStatsStrings(5).isEmpty());
}

TEST(ConcMenuOptions, OptionsNameTheirToggleCommands)
{
    // The index is the option and the value its command number; -1 marks an option without a
    // command, so callers must test for it before using the number.
    const int colouring[] = {138, -1, -1};
    const int display[] = {100, -1, -1, 101, 112};
    for (int o = 0; o < 3; ++o)
        EXPECT_EQ(ConcColouring_OptionsToTagnumber(o), colouring[o]) << o;
    for (int o = 0; o < 5; ++o) {
        EXPECT_EQ(Conc_display_optionsToTagnumber(o), display[o]) << o;
        // These five options map to consecutive numbers, 117 for option 0 up to 121 for option 4;
        // the next option is out of range and gives -1.
        EXPECT_EQ(Conc_TagHide_optionsToTagnumber(o), 117 + o) << o;
    }
    EXPECT_EQ(Conc_TagHide_optionsToTagnumber(5), -1);
}

// Gives each test a log file in its own temporary directory and a clock that stands still. The
// directory is a member, so it outlives TearDown, and the log name points elsewhere before the
// directory is removed.
class DateReferences : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_savedLog = GetLogFilename();
        m_savedKeeping = global_keeping_log;
        SetLogFilename(m_dir.filePath(QStringLiteral("run.log")));
        global_keeping_log = true;
        // The 59 seconds show that the reference cuts to the minute and does not round: 05:06:59
        // gives 0506, not 0507.
        Global_run_clock = [] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 59)); };
    }
    void TearDown() override
    {
        // Clearing the clock keeps the fixed time from reaching tests that run later in the same
        // process.
        Global_run_clock = {};
        global_keeping_log = m_savedKeeping;
        SetLogFilename(m_savedLog);
    }
    QTemporaryDir m_dir;
    QString m_savedLog;
    bool m_savedKeeping = false;
};

// The reference is the run clock's minute; the marker carries it and the log says what it is.
TEST_F(DateReferences, NumberMarkerAndLogLine)
{
    // Year, month, day, hour and minute are packed as decimal digits. The result is above 2^32, so
    // it needs a 64-bit integer.
    EXPECT_EQ(NowAsInteger(), 202603040506);
    EXPECT_EQ(WithStartAndCloseMarkers(QStringLiteral("AB3")), QStringLiteral("<AB3>"));
    EXPECT_EQ(LogDateReference(NowAsInteger()), QStringLiteral("<202603040506>"));
    QFile log(GetLogFilename());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("202603040506"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("2026-03-04 05:06"))) << text.toStdString();
}
