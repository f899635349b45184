// The key-words holder's plots, links and clusters made from a study text and carried whole
// through its saved file, also after the plots were re-sorted.

#include "lexis/salienta_holder.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "runtime/streams.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

TSalienta_entry_rec shlKeyRecord(float keyness)
{
    TSalienta_entry_rec r{};
    r.freq = 12;
    r.ref_freq = 1;
    r.keyness = keyness;
    r.BIC = keyness / 2;
    r.log_ratio = 2.0f;
    r.n_texts = 1;
    return r;
}

// Each link entry as "word:linked words", and each cluster as "text=freq".
QStringList shlLinks(const T_WholeSalientaHolder &h)
{
    QStringList out;
    const TSLLinkList &links = *h.SLLinks();
    for (int i = 0; i < links.Count(); ++i)
        out << links.Entry(i)->data.w + u':' + links.LinkedWordsText(links.Entry(i)->data);
    return out;
}

QStringList shlClusters(const T_WholeSalientaHolder &h)
{
    QStringList out;
    const TSLClusterList &clusters = *h.ClusterList();
    for (int i = 0; i < clusters.Count(); ++i)
        out << QStringLiteral("%1=%2")
                   .arg(clusters.Entry(i)->data.cluster)
                   .arg(clusters.Entry(i)->data.freq);
    return out;
}

class SalientaHolderLinks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        current_tool_var = 2;
        GetSalientaSettings(2, &m_library);
        TLX_salienta_settings_type32 links = m_library;
        // Clusters seen at least twice, one linked key word, 100 hits at most, one
        // co-occurrence, spans 1 to 3.
        const std::int32_t values[] = {2, 1, 100, 1, 1, 3};
        for (int k = 0; k < 6; ++k)
            lx::putInt32(links.bytes, lxslink::MinClusterFreq + 4 * k, values[k]);
        SetSalientaSettings(2, links);
    }
    void TearDown() override
    {
        SetSalientaSettings(2, m_library);
        current_tool_var = 0;
    }

    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
    TLX_salienta_settings_type32 m_library{};
};

} // namespace

TEST_F(SalientaHolderLinks, LinksAndClustersGoRoundTheSavedFile)
{
    QByteArray words;
    for (int i = 0; i < 6; ++i)
        words += "alpha filler delta, beta gamma. ";
    const QString text = home.file(QStringLiteral("study.txt"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(words);
    }
    T_WholeSalientaHolder h;
    TSalientaList &SLs = *h.SLs();
    SLs.AddSalientaEntry(shlKeyRecord(40.5f), QStringLiteral("alpha"));
    SLs.AddSalientaEntry(shlKeyRecord(30.25f), QStringLiteral("delta"));
    SLs.AddSalientaEntry(shlKeyRecord(20.0f), QStringLiteral("gamma"));
    SLs.SetSourceName(text);
    ASSERT_TRUE(h.ComputePlots());
    ASSERT_EQ(h.SLPlots()->Count(), 3);
    ASSERT_TRUE(h.ComputeAllLinks());
    EXPECT_EQ(lx::getInt32(SLs.SLSettings.bytes, lxslink::MaxSpan), 3);

    // alpha, delta and gamma stand at 5i, 5i + 2 and 5i + 4: alpha-delta and delta-gamma at
    // 2 six times; into the next sentence gamma-alpha at 1, delta-alpha and gamma-delta at 3
    // five times; alpha-gamma at 4 is beyond the span.
    QStringList clusters = shlClusters(h);
    clusters.sort();
    EXPECT_EQ(
        clusters,
        (QStringList{QStringLiteral("alpha [.] delta=6"), QStringLiteral("delta [..] alpha=5"),
                     QStringLiteral("delta [.] gamma=6"), QStringLiteral("gamma [..] delta=5"),
                     QStringLiteral("gamma alpha=5")}));
    // Most often first; delta's two links are seen 11 times each.
    EXPECT_EQ(shlLinks(h),
              (QStringList{QStringLiteral("alpha:delta,gamma"), QStringLiteral("delta:alpha,gamma"),
                           QStringLiteral("gamma:delta,alpha")}));
    EXPECT_EQ(h.SLPlots()->Entry(0)->data.fixed.link_tokens, 16);
    EXPECT_TRUE(lxsal::GetFlag(SLs.SLSettings, lxslplot::LinksPresent));

    // The plots re-sorted (by word, descending) before saving keep their numbers, so the links read
    // back name the same key words.
    h.SLPlots()->Set1Sort(0, lxslplot::Word, false);
    h.SLPlots()->Set1Sort(0, lxslplot::Word, true);
    h.SLPlots()->DoASort(-1, 0, h.SLPlots()->Count() - 1);
    ASSERT_EQ(h.SLPlots()->Entry(0)->data.w, QStringLiteral("gamma"));
    const QString file = home.file(QStringLiteral("linked.sla"));
    ASSERT_TRUE(h.SaveToFile(file, 400, 600, 96));

    T_WholeSalientaHolder back;
    ASSERT_TRUE(back.ReadWholeFromFile(file, 2).ok);
    EXPECT_TRUE(back.SLPlots()->reliable_Sllink_numbers);
    EXPECT_EQ(back.SLPlots()->Entry(0)->data.w, QStringLiteral("gamma"));
    EXPECT_EQ(back.SLPlots()->Entry(0)->data.fixed.wd_entry_number, 3);
    EXPECT_EQ(shlLinks(back), shlLinks(h));
    EXPECT_EQ(shlClusters(back), shlClusters(h));
    EXPECT_TRUE(lxsal::GetFlag(back.SLs()->SLSettings, lxslplot::LinksPresent));
}
