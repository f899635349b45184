// The bytes of a whole saved key-words file of three key words with their plots, links and
// link clusters, pinned on a fixed clock, and that reading it back saves the same bytes.

#include "lexis/salienta_holder.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "runtime/run_notes.h"
#include "tests/support/file_bytes.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QCryptographicHash>

#include <algorithm>
#include <gtest/gtest.h>

namespace {

TSalienta_entry_rec goldenRecord(std::int32_t freq, std::int32_t ref, float keyness, float bic,
                                 float logRatio, bool negative)
{
    TSalienta_entry_rec r{};
    r.freq = freq;
    r.ref_freq = ref;
    r.keyness = keyness;
    r.BIC = bic;
    r.log_ratio = logRatio;
    r.negative = negative ? 1 : 0;
    r.n_texts = negative ? 0 : 1;
    r.other_n_texts = 1;
    return r;
}

class SalientaGolden : public ::testing::Test
{
protected:
    void SetUp() override
    {
        current_tool_var = 2;
        Global_run_without_error_messages = false;
        Global_run_clock = [] { return QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9)); };
        // Links between hits 1 to 12 words apart, seen at least twice.
        TLX_salienta_settings_type32 s{};
        GetSalientaSettings(2, &s);
        lxsal::PutInt32(s, 1060, 2);
        lxsal::PutInt32(s, 1064, 1);
        lxsal::PutInt32(s, 1068, 1000);
        lxsal::PutInt32(s, 1072, 2);
        lxsal::PutInt32(s, 1076, 1);
        lxsal::PutInt32(s, 1080, 12);
        SetSalientaSettings(2, s);
    }
    void TearDown() override
    {
        current_tool_var = 0;
        Global_run_clock = {};
    }

    // Three key words of a study text of 60 running words (two of them in it), with their
    // plots, links and clusters; every name in the file is a fixed one.
    void fill(T_WholeSalientaHolder &h)
    {
        QByteArray words;
        for (int i = 0; i < 12; ++i)
            words += "alpha filler delta, beta gamma. ";
        const QString text = home.file(QStringLiteral("study.txt"));
        ASSERT_TRUE(lxtest::WriteFileBytes(text, words));
        TSalientaList &SLs = *h.SLs();
        SLs.AddSalientaEntry(goldenRecord(12, 1, 40.5f, 36.25f, 5.5f, false),
                             QStringLiteral("alpha"));
        SLs.AddSalientaEntry(goldenRecord(12, 3, 30.25f, 26.0f, 4.0f, false),
                             QStringLiteral("delta"));
        SLs.AddSalientaEntry(goldenRecord(0, 90, -20.0f, 15.5f, -6.5f, true),
                             QStringLiteral("omega"));
        SLs.SetSourceName(text);
        lxsal::PutInt32(SLs.SLSettings, lxsalsett::StudyTokens, 60);
        ASSERT_TRUE(h.ComputePlots());
        ASSERT_TRUE(h.ComputeAllLinks());
        SLs.SetSourceName(QStringLiteral("/golden/study.txt"));
        SLs.SetReferenceName(QStringLiteral("/golden/reference.lst"));
        TOne_text_stats_rec rec;
        rec.file_name = QStringLiteral("/golden/study.txt");
        rec.SetInt(lxstats::Tokens, 60);
        rec.SetInt(lxstats::Basis, 1000);
        SLs.SLStats()->AddText(rec);
        SLs.SLStats()->Overall_stats.SetInt(lxstats::Basis, 1000);
        h.MainNotes() << QStringLiteral("three key words");
    }

    QByteArray saved(T_WholeSalientaHolder &h, const QString &name)
    {
        const QString path = home.file(name);
        EXPECT_TRUE(h.SaveToFile(path, 400, 600, 96));
        return lxtest::FileBytes(path);
    }

    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
};

// The first offset at which two byte arrays differ; -1 when they are equal.
qsizetype firstDifference(const QByteArray &a, const QByteArray &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i)
        if (a[i] != b[i])
            return i;
    return a.size() == b.size() ? -1 : n;
}

const QString kGoldenFile =
    QStringLiteral(LX_SOURCE_DIR "/tests/data/keywords/three_key_words.sla");

TEST_F(SalientaGolden, ThreeKeyWordsWithPlotsLinksAndClusters)
{
    const QByteArray golden = lxtest::FileBytes(kGoldenFile);
    ASSERT_EQ(
        QCryptographicHash::hash(golden, QCryptographicHash::Sha256).toHex(),
        QByteArrayLiteral("5aea1fd01091611cf396c532343be0826692c4b50351e961dc67cb3264b95719"));

    T_WholeSalientaHolder h;
    fill(h);
    ASSERT_EQ(h.SLPlots()->Count(), 2);
    ASSERT_GT(h.SLLinks()->Count(), 0);
    ASSERT_GT(h.ClusterList()->Count(), 0);
    const QByteArray bytes = saved(h, QStringLiteral("golden.sla"));
    EXPECT_EQ(firstDifference(bytes, golden), -1)
        << bytes.size() << " bytes against " << golden.size();

    // The golden file reads back whole and saves its own bytes again, but for one flag: a list
    // read is no longer marked as sorted by word (the links and clusters are sorted otherwise,
    // so nothing looks them up by halves). Once read, the file saves the same bytes however
    // often it goes round.
    T_WholeSalientaHolder back;
    ASSERT_TRUE(back.ReadWholeFromFile(kGoldenFile, 2).ok);
    EXPECT_EQ(
        back.SLs()->WordsAsStringList(),
        (QStringList{QStringLiteral("alpha"), QStringLiteral("delta"), QStringLiteral("omega")}));
    EXPECT_TRUE(back.SLs()->At(2)->data.negative);
    EXPECT_EQ(back.SLs()->At(0)->data.BIC, 36.25f);
    EXPECT_EQ(back.SLs()->SourceName(), QStringLiteral("/golden/study.txt"));
    EXPECT_EQ(back.SLs()->ReferenceName(), QStringLiteral("/golden/reference.lst"));
    EXPECT_EQ(back.SLPlots()->Count(), 2);
    EXPECT_EQ(back.SLLinks()->Count(), h.SLLinks()->Count());
    EXPECT_EQ(back.ClusterList()->Count(), h.ClusterList()->Count());
    for (int i = 0; i < h.ClusterList()->Count(); ++i)
        EXPECT_EQ(back.ClusterList()->Get(i)->GetAWordAsString(i, 1),
                  h.ClusterList()->Get(i)->GetAWordAsString(i, 1));
    EXPECT_EQ(back.MainNotes(), QStringList{QStringLiteral("three key words")});
    const QByteArray again = saved(back, QStringLiteral("again.sla"));
    ASSERT_EQ(again.size(), golden.size());
    QList<qsizetype> differences;
    for (qsizetype i = 0; i < golden.size(); ++i)
        if (again[i] != golden[i])
            differences << i;
    EXPECT_EQ(differences.size(), 2);
    for (const qsizetype at : differences)
        EXPECT_TRUE(golden[at] == 1 && again[at] == 0) << at;
    T_WholeSalientaHolder third;
    ASSERT_TRUE(third.ReadWholeFromFile(home.file(QStringLiteral("again.sla")), 2).ok);
    EXPECT_EQ(firstDifference(saved(third, QStringLiteral("third.sla")), again), -1);
}

} // namespace
