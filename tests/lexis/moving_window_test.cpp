// The moving window: windows, overlaps and runs over a small text worked by hand, the near and
// far windows around section starts, the ".plotdata" bytes and the report, and damaged plot
// data.

#include "lexis/moving_window.h"
#include "platform/system/globals.h"
#include "runtime/stats/maths_routines.h"
#include "runtime/streams.h"
#include "tests/support/file_bytes.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"
#include "tests/support/text_literals.h"

#include <QBuffer>
#include <QtEndian>

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>

namespace {

// Type n is the word "Wn".
QString mwWordOf(std::uint32_t type)
{
    return QStringLiteral("W%1").arg(type);
}

TMovingWindowSource mwSourceOf(std::vector<std::uint32_t> types)
{
    TMovingWindowSource s;
    s.token_count = std::int64_t(types.size());
    s.type_of = [types](std::int64_t t) { return types[size_t(t)]; };
    s.position_of = [](std::int64_t t) { return t; };
    return s;
}

std::vector<std::int32_t> mwStartsOf(const TMovingWindow &mw, int run)
{
    std::vector<std::int32_t> out;
    for (const TMovingWindowRec &w : mw.PlotData().windows[size_t(run)])
        out.push_back(w.start_token);
    return out;
}

// Ten tokens in windows of 4: {1 2 3} closes at token 3; {1 2 4 5} at 7; {1 2 6} is the last,
// closed at the second-to-last token.
const std::vector<std::uint32_t> kMwTen = {1, 2, 3, 1, 2, 4, 5, 1, 2, 6};

} // namespace

TEST(MovingWindow, WindowOrRunsOfZeroAreRefused)
{
    for (const auto &[size, runs] : {std::pair{0, 1}, std::pair{4, 0}, std::pair{-3, 2}}) {
        QString message;
        EXPECT_EQ(ComputeMovingWindowOver(mwSourceOf(kMwTen), size, runs, mwWordOf, &message),
                  nullptr);
        EXPECT_FALSE(message.isEmpty());
    }
}

TEST(MovingWindow, WindowsAndOverlapsOfASmallText)
{
    auto mw = ComputeMovingWindowOver(mwSourceOf(kMwTen), 4, 1, mwWordOf);
    ASSERT_NE(mw, nullptr);
    const TMovingWindowPlotDataHolder &p = mw->PlotData();
    ASSERT_EQ(p.windows.size(), 1u);
    const auto &ws = p.windows[0];
    ASSERT_EQ(ws.size(), 3u);
    EXPECT_EQ(mwStartsOf(*mw, 0), (std::vector<std::int32_t>{0, 4, 8}));
    EXPECT_EQ(ws[0].end_token, 3);
    EXPECT_EQ(ws[1].end_token, 7);
    EXPECT_EQ(ws[2].end_token, 8);
    EXPECT_EQ(ws[0].words.Count(), 3);
    EXPECT_EQ(ws[1].words.Count(), 4);
    EXPECT_EQ(std::vector<std::uint32_t>(ws[1].overlap_words.begin(), ws[1].overlap_words.end()),
              (std::vector<std::uint32_t>{1, 2}));
    EXPECT_TRUE(mw->IsOverlapWord(0, 2, 2));
    EXPECT_FALSE(mw->IsOverlapWord(0, 2, 6));
    // 2 x 2 / (4 + 3) twice; the slot after the last window is dropped.
    ASSERT_EQ(p.overlaps[0].size(), 2u);
    EXPECT_FLOAT_EQ(p.overlaps[0][0], 4.0f / 7.0f);
    EXPECT_FLOAT_EQ(p.overlaps[0][1], 4.0f / 7.0f);
    EXPECT_FLOAT_EQ(p.mean[0], 4.0f / 7.0f);
    EXPECT_FLOAT_EQ(p.sd[0], 0.0f);
    EXPECT_EQ(ws[2].first_words, u"w2");
    EXPECT_EQ(ws[1].last_words, u"w1 w2 w3 w1 w2 w4 w5 w1");
    EXPECT_EQ(p.total_tokens, 10);

    // Rare and grammar words leave the windows: with a minimum of 2 every word here goes.
    TMovingWindowSource filtered = mwSourceOf(kMwTen);
    filtered.grammar_types = {1};
    filtered.low_freq_limit = 2;
    auto empty = ComputeMovingWindowOver(filtered, 4, 1, mwWordOf);
    for (const TMovingWindowRec &w : empty->PlotData().windows[0])
        EXPECT_EQ(w.words.Count(), 0);
}

TEST(MovingWindow, RunsStartAQuarterWindowApartAndAZeroLastWindowTakesThePreviousValue)
{
    std::vector<std::uint32_t> types(2600);
    for (size_t t = 0; t < types.size(); ++t)
        types[t] = std::uint32_t(t % 50);
    // The last stretch shares no word with what comes before it.
    for (size_t t = 2499; t < types.size(); ++t)
        types[t] = std::uint32_t(1000 + t);
    auto mw = ComputeMovingWindowOver(mwSourceOf(types), 1000, 4, mwWordOf);
    ASSERT_EQ(mw->NumberOfWindows(), 4);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(mw->PlotData().windows[size_t(r)].front().start_token, 250 * r);
    // Run 0: windows from 0, 1000 and 2000; the last (tokens 1999 to 2599) overlaps the one
    // before by 50 of its 151 words.
    const auto &o = mw->PlotData().overlaps[0];
    ASSERT_EQ(o.size(), 2u);
    EXPECT_FLOAT_EQ(o[0], 1.0f);
    EXPECT_FLOAT_EQ(o[1], 2.0f * 50 / (151 + 50));
    // Run 3 starts at 750: its last window (1750 onwards) is partial too.
    EXPECT_EQ(mwStartsOf(*mw, 3), (std::vector<std::int32_t>{750, 1750}));

    // With windows of 500 the last window (2500 onwards) shares nothing: it takes the value
    // before it.
    auto small = ComputeMovingWindowOver(mwSourceOf(types), 500, 1, mwWordOf);
    const auto &s = small->PlotData().overlaps[0];
    ASSERT_EQ(s.size(), 5u);
    EXPECT_FLOAT_EQ(s[4], s[3]);
    EXPECT_GT(s[3], 0.0f);
}

namespace {

// The windows of one run worked out plainly: token t closes the window before it when it is the
// window size'th token since the last close, and then goes into the next window; a window left
// open at the end is closed at the second-to-last token when it holds more than that token.
struct MwPlainRun
{
    std::vector<TMovingWindowRec> windows;
    std::vector<float> overlaps;
};

MwPlainRun mwPlainRun(const std::vector<std::uint32_t> &types, std::int32_t size, int runs, int run,
                      std::int32_t lowFreq, const std::set<std::uint32_t> &grammar)
{
    const auto n = std::int32_t(types.size());
    MwPlainRun out;
    const auto fill = [&](TMovingWindowRec &w, std::int32_t from, std::int32_t to, bool closed) {
        std::map<std::uint32_t, std::int32_t> counts;
        for (std::int32_t t = from; t < to; ++t)
            ++counts[types[size_t(t)]];
        for (const auto &[type, freq] : counts)
            if (!closed || (freq >= lowFreq && !grammar.count(type)))
                w.words.AddOne(type, freq);
    };
    const auto overlap = [&](size_t k, bool final) {
        TMovingWindowRec &w = out.windows[k];
        const auto &a = w.words.Items();
        for (const TCardinalAndFreq &x : a)
            if (out.windows[k - 1].words.Contains(x.cardinal))
                w.overlap_words.push_back(x.cardinal);
        float v = Dice_Coefficient(std::int64_t(w.overlap_words.size()), w.words.Count(),
                                   out.windows[k - 1].words.Count());
        if (final && v == 0.0f && k >= 2)
            v = out.overlaps[k - 2];
        out.overlaps[k - 1] = v;
    };
    const std::int32_t start = size / runs * run;
    std::int32_t from = start;
    out.windows.emplace_back().start_token = start;
    bool closedOnce = false;
    for (std::int64_t t = std::int64_t(start) + size - 1; t < n; t += size) {
        fill(out.windows.back(), from, std::int32_t(t), true);
        out.windows.back().end_token = std::int32_t(t);
        if (out.windows.size() > 1)
            overlap(out.windows.size() - 1, false);
        from = std::int32_t(t);
        out.windows.emplace_back().start_token = std::int32_t(t) + 1;
        out.overlaps.push_back(0.0f);
        closedOnce = true;
    }
    const bool closeLast = closedOnce ? n - from - 1 > 0 : n - start > 0;
    fill(out.windows.back(), from, std::max(n, from), closeLast);
    if (closeLast) {
        out.windows.back().end_token = std::max(n - 2, 0);
        if (out.windows.size() > 1)
            overlap(out.windows.size() - 1, true);
    }
    return out;
}

} // namespace

TEST(MovingWindow, WindowsEqualAPlainCountOfEachWindow)
{
    struct Case
    {
        std::int32_t tokens;
        std::int32_t size;
        int runs;
        std::uint32_t vocabulary;
        std::uint32_t firstType; // the lowest type number (1 << 30: far above the token count)
        std::int32_t lowFreq;
        bool grammar;
        bool typesGiven; // the types as a list rather than through type_of
    };
    const Case cases[] = {
        {6000, 1000, 4, 400, 0, 0, false, true},
        {6000, 999, 4, 3000, 0, 2, true, false},
        {4000, 2500, 3, 60, 0, 1, true, true},
        {3000, 7, 2, 60000, 0, 0, false, true},
        {3000, 50, 5, 500, 1u << 30, 2, true, false},
        {2100, 1025, 1, 30, 0, 0, false, true},
        {10, 4, 3, 6, 0, 0, true, false},
        {1, 1, 1, 5, 0, 0, false, true},
        {200, 1, 1, 9, 7, 0, true, true},
        {20000, 5, 3, 1u << 20, 0, 1, true, true},
        // Windows of more than 2 MiB of words in all.
        {150000, 20000, 2, 400000, 0, 0, false, true},
        {5, 20, 2, 3, 0, 0, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.tokens << " tokens, windows of " << c.size << " in "
                                        << c.runs << " runs");
        // Frequent low types and a long tail, the same on every machine.
        std::mt19937 random(c.tokens + c.size);
        std::vector<std::uint32_t> types(size_t(c.tokens));
        for (std::uint32_t &t : types) {
            const std::uint32_t r = random() % c.vocabulary;
            t = c.firstType + (random() % 2 ? r % (c.vocabulary / 3 + 1) : r);
        }
        std::set<std::uint32_t> grammar;
        TMovingWindowSource source = mwSourceOf(types);
        if (c.typesGiven) {
            source.types = types;
            source.type_of = nullptr;
        }
        if (c.grammar) {
            grammar = {c.firstType, c.firstType + 2, c.firstType + c.vocabulary + 5};
            source.grammar_types.assign(grammar.rbegin(), grammar.rend());
        }
        source.low_freq_limit = c.lowFreq;
        const auto mw = ComputeMovingWindowOver(source, c.size, c.runs, mwWordOf);
        ASSERT_NE(mw, nullptr);
        for (int r = 0; r < c.runs; ++r) {
            SCOPED_TRACE(r);
            const MwPlainRun want = mwPlainRun(types, c.size, c.runs, r, c.lowFreq, grammar);
            const auto &got = mw->PlotData().windows[size_t(r)];
            ASSERT_EQ(got.size(), want.windows.size());
            for (size_t w = 0; w < got.size(); ++w) {
                SCOPED_TRACE(w);
                EXPECT_EQ(got[w].start_token, want.windows[w].start_token);
                EXPECT_EQ(got[w].end_token, want.windows[w].end_token);
                ASSERT_EQ(got[w].words.Count(), want.windows[w].words.Count());
                for (int i = 0; i < got[w].words.Count(); ++i) {
                    EXPECT_EQ(got[w].words.Cardinal(i), want.windows[w].words.Cardinal(i));
                    EXPECT_EQ(got[w].words.Freq(i), want.windows[w].words.Freq(i));
                }
                EXPECT_EQ(got[w].overlap_words, want.windows[w].overlap_words);
            }
            EXPECT_EQ(mw->PlotData().overlaps[size_t(r)], want.overlaps);
        }
    }
}

TEST(MovingWindow, WindowsNearASectionStartAreComparedWithTheOthers)
{
    for (const int before : {99, 101}) {
        TMovingWindow mw(1000, mwWordOf, 1);
        const std::pair<std::int32_t, std::vector<std::uint32_t>> windows[] = {
            {0, {1, 2}}, {5000, {1, 3}}, {10000, {1, 3}}};
        for (const auto &[start, words] : windows) {
            mw.AddANewWindow(start, 0);
            for (const std::uint32_t w : words)
                mw.AddANumber(w, 0);
            mw.ComputeOverlapCoefficientWithPrevious(0, false);
            mw.DeclareWindowEndInfo(0, start + 999, {}, {}, {});
        }
        mw.TryToAddSection(QStringLiteral("CHAPTER"), 5000 - before);
        mw.TryToAddSection(QStringLiteral("CHAPTER"), 7777); // the label is there already
        mw.ComputeMeanAndSD(0);
        mw.ComputeTTest();
        const TMovingWindowPlotDataHolder &p = mw.PlotData();
        ASSERT_EQ(p.sections.size(), 1);
        // Window 1's overlap (1.0, with window 2) is near a start 99 tokens before it.
        if (before == 99) {
            EXPECT_FLOAT_EQ(p.near_mean, 1.0f);
            EXPECT_FLOAT_EQ(p.far_mean, 0.5f);
        } else {
            EXPECT_FLOAT_EQ(p.near_mean, 0.0f);
            EXPECT_FLOAT_EQ(p.far_mean, 0.75f);
        }
    }
}

TEST(MovingWindow, PlotDataAndReportFiles)
{
    lxtest::SuiteHome home;
    TMovingWindowSource src = mwSourceOf(kMwTen);
    src.section_starts = {4};
    src.section_labels = {QStringLiteral("<h>")};
    auto mw = ComputeMovingWindowOver(src, 4, 2, mwWordOf);
    ASSERT_NE(mw, nullptr);
    const QString report = home.file(QStringLiteral("kjv_moving_window.txt"));
    const QString plot = home.file(QStringLiteral("kjv_moving_window.plotdata"));
    ASSERT_TRUE(mw->SaveToFiles(report, plot));

    // Runs 0 (from 0) and 1 (from 2: windows 2-5 and 6-8); the section is met at token 4.
    const TMovingWindowPlotDataHolder &p = mw->PlotData();
    QByteArray want;
    const auto i32 = [&want](std::int32_t v) {
        char b[4];
        qToLittleEndian(v, b);
        want.append(b, 4);
    };
    const auto f32 = [&want](float v) {
        char b[4];
        qToLittleEndian(v, b);
        want.append(b, 4);
    };
    const auto array = [&](const std::vector<float> &v) {
        i32(std::int32_t(v.size()));
        for (const float x : v)
            f32(x);
    };
    i32(2);
    i32(4);
    i32(10);
    f32(p.near_mean);
    f32(p.far_mean);
    f32(p.near_sd);
    f32(p.far_sd);
    array(p.sd);
    array(p.mean);
    array(p.max);
    array(p.min);
    array(p.overlaps[0]);
    array(p.overlaps[1]);
    i32(1);
    i32(3);
    want.append(QByteArray("<\0h\0>\0", 6));
    i32(4);
    EXPECT_EQ(lxtest::FileBytes(plot).toHex(), want.toHex());
    // Run 1: {3 1 2} closed at 5, {4 5 1 2} at 9 (2 x 2 / 7); the last token opened a window
    // that is never closed, so the overlap after {4 5 1 2} stays 0.
    EXPECT_EQ(p.overlaps[1], (std::vector<float>{4.0f / 7.0f, 0.0f}));
    EXPECT_EQ(p.sections.front().second, 4);

    const QString text = QString::fromUtf16(
        reinterpret_cast<const char16_t *>(lxtest::FileBytes(report).constData() + 2),
        (lxtest::FileBytes(report).size() - 2) / 2);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    // With windows of 4 only a window starting or ending at token 4 is near the section.
    const QStringList head = lines.mid(0, 13);
    EXPECT_EQ(head, (lxtest::Texts({"FOR EXCEL", "1\t0.571\t0.571", "2\t0.571\t0.000", "",
                                    "SECTION\tWord #\tWindow #", "<h>\t4\t2", "",
                                    "Mean near overlaps 0.571 (sd 0.000)",
                                    "Mean far overlaps 0.381 (sd 0.330)", "", "", "DETAILS",
                                    "********** Run 1 *****************"})))
        << text.toStdString();
    EXPECT_TRUE(
        text.contains(QStringLiteral("run 1, window 2, words 5-8\r\n\t(2 matches, this: 4, "
                                     "last: 3)\r\n\tDice coefficient of overlap: 0.571\r\n"
                                     "\t<h>\t...w2 w4 w5 w1......w1 w2 w3 w1 w2 w4 w5 w1...")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("OVERLAPS: w1(1),w2(1)\r\nOTHER: w4(1),w5(1)")));
    EXPECT_TRUE(text.contains(QStringLiteral("********** END OF Run 2 *****************")));

    // Read back, the plot data is the same.
    QFile in(plot);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    TMovingWindowPlotDataHolder back;
    ASSERT_TRUE(back.ReadPlotDataFromStream(in));
    EXPECT_EQ(back.overlaps, p.overlaps);
    EXPECT_EQ(back.min, p.min);
    EXPECT_EQ(back.sections, p.sections);

    // No report when the plot data cannot be written.
    const QString missing = home.file(QStringLiteral("no/such/folder/x.plotdata"));
    const QString report2 = home.file(QStringLiteral("second.txt"));
    EXPECT_FALSE(mw->SaveToFiles(report2, missing));
    EXPECT_FALSE(QFile::exists(report2));
}

TEST(MovingWindow, DamagedPlotDataFailsCleanly)
{
    auto mw = ComputeMovingWindowOver(mwSourceOf(kMwTen), 4, 2, mwWordOf);
    mw->TryToAddSection(QStringLiteral("s"), 1);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(mw->PlotData().SavePlotDataToStream(out));
    const QByteArray bytes = out.data();
    for (qsizetype cut = 0; cut < bytes.size(); ++cut) {
        QByteArray part = bytes.left(cut);
        QBuffer in(&part);
        in.open(QIODevice::ReadOnly);
        TMovingWindowPlotDataHolder back;
        EXPECT_FALSE(back.ReadPlotDataFromStream(in)) << cut;
    }
    // Counts far beyond the bytes: runs, the first array, the sections.
    for (const int at : {0, 28, int(bytes.size()) - 4 - 4 - 2 - 4}) {
        QByteArray bad = bytes;
        qToLittleEndian<std::int32_t>(0x7FFFFFFF, bad.data() + at);
        QBuffer in(&bad);
        in.open(QIODevice::ReadOnly);
        TMovingWindowPlotDataHolder back;
        EXPECT_FALSE(back.ReadPlotDataFromStream(in)) << at;
    }
}

TEST(MovingWindow, LongListsAreCutAtCommas)
{
    EXPECT_EQ(ChunkedAtCommas(QStringLiteral("ab,cd,ef"), 5), QStringLiteral("ab,cd\tef"));
    EXPECT_EQ(ChunkedAtCommas(QStringLiteral("abcdefg,h"), 5), QStringLiteral("abcdefg\th"));
    EXPECT_EQ(ChunkedAtCommas(QStringLiteral("ab,cd"), 5), QStringLiteral("ab,cd"));
}
