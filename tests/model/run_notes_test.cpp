/*
 * Checks the text notes a list holder collects about a run: how long it took, what was processed
 * with which settings, and what was added later. What goes into the notes comes largely from
 * globals, namely the current tool, batch mode, the run clock and the settings library, so each
 * test sets these first and then compares MainNotes() line by line. The RunNotes fixture supplies
 * a clock that stands still until a test moves it, and puts back the globals it saved.
 */
#include "model/work_derived.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "runtime/run_notes.h"
#include "tests/model/test_lists.h"
#include "tests/support/suite_home.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

struct TimingCase
{
    const char *name;
    std::int64_t ms;
    const char *text; // empty: no note
};

// The unit grows with the time: no note at 150 ms, then milliseconds, seconds, and minutes with
// seconds. Minutes are not carried into hours, so 2 h 3 min 4 s gives 2 * 60 + 3 = 123 and
// "123:04". The odd 500 ms after one hour are dropped.
const TimingCase kTimings[] = {
    {"ms150", 150, ""},
    {"ms250", 250, "took 250 ms"},
    {"s5", 5000, "took 5 seconds"},
    {"m1s5", 65000, "took 01:05"},
    {"h2m3s4", (2 * 3600 + 3 * 60 + 4) * 1000LL, "took 123:04"},
    {"h1ms500", 3600 * 1000LL + 500, "took 60:00"},
    // Whole days count in the hours.
    {"h25", 25 * 3600 * 1000LL, "took 1500:00"},
};

class Timing : public ::testing::TestWithParam<TimingCase>
{
};

TEST_P(Timing, NoteText)
{
    EXPECT_EQ(TimingText(GetParam().ms), QString::fromUtf8(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(RunNotes, Timing, ::testing::ValuesIn(kTimings),
                         [](const auto &p) { return std::string(p.param.name); });

// Keeps the tool, batch mode, clock and locale of a test.
class RunNotes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_tool = current_tool_var;
        m_batch = Global_batch_mode;
        m_locale = QLocale();
        // The expected notes write 4 March as 04/03/2026, day first, so the tests cannot depend on
        // the locale of the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        // The clock reads the member at each call, so a test moves time by assigning to now. It
        // holds this, so TearDown must clear it before the fixture is destroyed.
        Global_run_clock = [this] { return now; };
    }
    void TearDown() override
    {
        current_tool_var = m_tool;
        Global_batch_mode = m_batch;
        QLocale::setDefault(m_locale);
        Global_run_clock = {};
    }
    QDateTime now{QDate(2026, 3, 4), QTime(5, 6, 7)};
    lxtest::SuiteHome home;

private:
    tool_type m_tool{};
    bool m_batch = false;
    QLocale m_locale;
};

TEST_F(RunNotes, TimingNoteOfAListType)
{
    lxtest::TestHolder h;
    StartTiming(lxlist::Concordance);
    now = now.addMSecs(65000);
    h.AddATimingNote(lxlist::Concordance);
    ASSERT_EQ(h.MainNotes().size(), 1);
    EXPECT_EQ(h.MainNotes()[0], QLatin1Char('\t') + ListTypeAsString(lxlist::Concordance) +
                                    QStringLiteral(" (took 01:05)"));
    // Sets the clock to 150 ms after StartTiming, too short for a note, so the number of notes
    // stays at 1.
    now = now.addMSecs(-65000 + 150);
    h.AddATimingNote(lxlist::Concordance);
    EXPECT_EQ(h.MainNotes().size(), 1);
}

TEST_F(RunNotes, StandardNotesWithSettings)
{
    current_tool_var = 1;
    for (const bool batch : {false, true}) {
        Global_batch_mode = batch;
        lxtest::TestHolder h;
        h.SetListType(lxlist::Concordance);
        SetVersionInfo(QStringLiteral("9.1"));
        for (int kind = 0; kind <= 3; ++kind)
            SetLemmaMatchStopRelFilename(current_tool_var, kind,
                                         QStringLiteral("/lists/%1.txt").arg(kind));
        h.TotalFilesToProcess = 3;
        // Index 4 is reported under the name of text format 4, index 11 as zipped texts.
        h.AllFilesHandledInfo[4] = 2;
        h.AllFilesHandledInfo[11] = 1;
        SetEndOfDocHeader(QStringLiteral("</head>"));
        SetTimesEndOfTextHeaderCut(2);
        SetTextSelectingWithin(true);
        Ttext_select_W_WITHIN ctx{};
        // Contexts are numbered from 1. The text is copied without a terminator, so text_length
        // says where it ends. Both texts have four characters, so the second fully overwrites the
        // first in the reused record.
        for (int n = 1; n <= 2; ++n) {
            const QString text = QStringLiteral("<p%1>").arg(n);
            std::copy_n(text.utf16(), text.size(), ctx.text);
            ctx.text_length = std::int32_t(text.size());
            ctx.kind = 0;
            SetTextSelectWithinContext(n, ctx);
        }
        for (int kind = 0; kind <= 3; ++kind) {
            TLMSRLoadedRec rec{};
            rec.in_use = 1;
            SetLemmaMatchStopRelLoaded(current_tool_var, kind, rec);
        }
        h.StartStandardNotes(7, lxlist::Concordance, QStringLiteral("compute"), QString());

        QStringList want = {QStringLiteral("COMPUTE"), ListTypeAsString(lxlist::Concordance)};
        if (batch)
            want << QStringLiteral("# 7");
        want << QStringLiteral("Made 04/03/2026 05:06 with version 9.1")
             << QStringLiteral("\t3 files to process")
             << QLatin1Char('\t') + QStringLiteral("2 ") + TextFormatAsString(4)
             << QStringLiteral("\t1 zipped texts")
             << QStringLiteral("\tDocument header end =</head> (cut in 2 texts)")
             << QStringLiteral("\tSelecting within") << QStringLiteral("\t\tKeeping <p1>")
             << QStringLiteral("\t\tKeeping <p2>") << QStringLiteral("\tLemma list: /lists/0.txt")
             << QStringLiteral("\tMatch list: /lists/1.txt")
             << QStringLiteral("\tStop list: /lists/2.txt")
             << QStringLiteral("\tRelation list: /lists/3.txt");
        // The text settings lines are taken from a second holder under the same settings. This
        // checks that they come last, not how they are worded.
        lxtest::TestHolder plain;
        plain.AddTextSettingsNotes();
        want << plain.MainNotes();
        EXPECT_EQ(QStringList(h.MainNotes()), want) << "batch " << batch;
    }
}

TEST_F(RunNotes, SelectionOnOneLineAndLaterNote)
{
    lxtest::TestHolder h;
    // StandardNotesWithSettings turns the within setting on and does not turn it off itself, so
    // both are switched off here rather than assumed off.
    SetTextSelectingBetween(false);
    SetTextSelectingWithin(false);
    EXPECT_EQ(h.SelectingOrCuttingTextFiles(), QStringLiteral(" "));
    // The arguments are text, then heading, but the heading is written first, below the line with
    // the date.
    h.AddOneLaterNote(QStringLiteral("sorted"), QStringLiteral("Sort"));
    EXPECT_EQ(QStringList(h.MainNotes()),
              QStringList({QStringLiteral("Added 04/03/2026 05:06"), QStringLiteral("\tSort"),
                           QStringLiteral("\tsorted")}));
    TIgnore_tag tags{};
    tags.opening[0] = u'<';
    tags.closing[0] = u'>';
    tags.opening[1] = u'[';
    tags.closing[1] = u']';
    EXPECT_EQ(IgnoreTagToString(tags), QStringLiteral("<>, []"));
    // The list kinds run from 0 to 3; any name given with kind 4 is dropped.
    EXPECT_EQ(LemmaMatchStopRelFileTypeStr(4, QStringLiteral("x")), QString());
}

} // namespace
