// Links and link clusters between key words: the counting from plot positions, the cluster
// texts, and the saved entries of both lists.

#include "lexis/salienta_links.h"
#include "platform/settings_library/pivotlib.h"
#include "runtime/signatures.h"
#include "runtime/streams.h"

#include <QBuffer>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

QByteArray sllI32(std::int32_t v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<std::int32_t>(v, b.data());
    return b;
}

QByteArray sllWide(const QString &s)
{
    QByteArray b = sllI32(std::int32_t(s.size()));
    for (QChar c : s) {
        b += char(c.unicode() & 0xFF);
        b += char(c.unicode() >> 8);
    }
    return b;
}

template <typename F> QByteArray sllWritten(F write)
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    EXPECT_TRUE(write(buf));
    return buf.data();
}

template <typename F> bool sllRead(const QByteArray &bytes, F read, qint64 *left = nullptr)
{
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    const bool ok = read(in);
    if (left)
        *left = in.bytesAvailable();
    return ok;
}

class SLLinks : public ::testing::Test
{
protected:
    SLLinks() { eldest.SetTextFormat(lxformat::Unicode); }

    // A plot row numbered wd with hits at the positions.
    void plot(const char *word, std::int32_t wd, QList<std::int32_t> positions)
    {
        TSLPlot_entry_rec r;
        r.fixed.hits = std::int32_t(positions.size());
        r.fixed.words_in_file = 1000;
        r.fixed.divisions = 8;
        r.fixed.wd_entry_number = wd;
        r.w = QString::fromUtf8(word);
        r.plot_positions = std::make_shared<TGeneralPlotDataList>(1000, 8);
        for (std::int32_t p : positions)
            r.plot_positions->Add(TV2GeneralPlotDataRec{p, {}});
        plots.Add(std::make_unique<TSLPlotEntry>(&plots, nullptr, std::move(r)));
    }
    void compute(bool plotsPresent = true)
    {
        ASSERT_TRUE(ComputeSLLinks(plots, links, clusters, settings, plotsPresent));
    }
    QStringList clusterTexts() const
    {
        QStringList out;
        for (int i = 0; i < clusters.Count(); ++i)
            out << QStringLiteral("%1=%2")
                       .arg(clusters.Entry(i)->data.cluster)
                       .arg(clusters.Entry(i)->data.freq);
        return out;
    }
    const TSLLinkEntry *linkOf(const QString &word) const
    {
        for (int i = 0; i < links.Count(); ++i)
            if (links.Entry(i)->data.w == word)
                return links.Entry(i);
        return nullptr;
    }

    static TLXEntryClass noEntries()
    {
        return [](TLXBaseDataClass *list, TLXBaseHolder *h) {
            return std::make_unique<TLXBaseListObject>(list, h);
        };
    }
    TLXEldestSister eldest{nullptr, noEntries(), CurrentSignature(2), lxlist::KeyWords, 0};
    TSLPlotList plots{nullptr, &eldest, CurrentSignature(2)};
    TSLLinkList links{nullptr, &eldest, CurrentSignature(2), &plots};
    TSLClusterList clusters{nullptr, &eldest, CurrentSignature(2)};
    TSLLinkSettings settings{1, 1, 100, 1, 1, 5};
};

} // namespace

TEST(SLLinkClusters, TextsByDistanceAndAsSearchWords)
{
    const struct
    {
        std::int32_t distance;
        const char *cluster;
        const char *searchWord;
    } cases[] = {{1, "alpha beta", "alpha beta"},
                 {2, "alpha [.] beta", "alpha * beta"},
                 {3, "alpha [..] beta", "alpha * * beta"}};
    for (const auto &c : cases) {
        const QString cluster = TSLClusterList::ClusterFormattedByDistance(
            QStringLiteral("alpha"), QStringLiteral("beta"), c.distance);
        EXPECT_EQ(cluster, QString::fromUtf8(c.cluster));
        EXPECT_EQ(TSLClusterList::ClusterAsConcordanceSW(cluster), QString::fromUtf8(c.searchWord));
    }
    EXPECT_EQ(TSLClusterList::ClusterAsConcordanceSW(QStringLiteral("a [x")),
              QStringLiteral("a [x"));
}

// Hits at 10 and 12 with spans 1 to 5 co-occur once: one cluster, one link each way and one
// link token per row; with the minimum span 3 they do not.
TEST_F(SLLinks, HitsAtTenAndTwelveByTheSpans)
{
    const struct
    {
        std::int32_t minSpan;
        std::int32_t maxSpan;
        int pairs;
    } cases[] = {{1, 5, 1}, {3, 5, 0}, {1, 1, 0}, {2, 2, 1}};
    plot("alpha", 1, {10});
    plot("beta", 2, {12});
    for (const auto &c : cases) {
        settings.min_span = c.minSpan;
        settings.max_span = c.maxSpan;
        compute();
        SCOPED_TRACE(c.minSpan * 10 + c.maxSpan);
        EXPECT_EQ(plots.Entry(0)->data.fixed.link_tokens, c.pairs);
        EXPECT_EQ(plots.Entry(1)->data.fixed.link_tokens, c.pairs);
        if (c.pairs == 0) {
            EXPECT_EQ(clusters.Count(), 0);
            EXPECT_EQ(links.Count(), 0); // below one linked key word
            continue;
        }
        EXPECT_EQ(clusterTexts(), QStringList{QStringLiteral("alpha [.] beta=1")});
        ASSERT_EQ(links.Count(), 2);
        const TSLLinkEntry *alpha = linkOf(QStringLiteral("alpha"));
        ASSERT_TRUE(alpha);
        ASSERT_EQ(alpha->data.linked_words_info.size(), 1);
        EXPECT_EQ(alpha->data.linked_words_info[0].link_wordtype_nums_1based, 2);
        EXPECT_EQ(alpha->data.linked_words_info[0].freq, 1);
        EXPECT_EQ(links.LinkedWordsText(linkOf(QStringLiteral("beta"))->data),
                  QStringLiteral("alpha"));
    }
}

// Links, counts and filters: the word at the smaller position comes first in a cluster; a
// key word with too many hits is left out (the limit flag set); one with too few linked key
// words leaves the link list while its clusters stay; the links are by count, most first.
TEST_F(SLLinks, CountsFiltersAndLimits)
{
    plot("alpha", 1, {10, 30, 50});
    plot("beta", 2, {8, 32, 52});
    plot("gamma", 3, {12});
    plot("noisy", 4, {11, 31, 51, 71});
    settings.max_hits = 3;
    settings.min_links = 2;
    compute();
    EXPECT_TRUE(links.links_limit_reached);
    EXPECT_EQ(plots.Entry(3)->data.fixed.link_tokens, 0);
    // alpha-beta at 8/10, 30/32, 50/52; alpha-gamma 10/12; beta-gamma 8/12.
    EXPECT_EQ(
        clusterTexts(),
        (QStringList{QStringLiteral("alpha [.] beta=2"), QStringLiteral("alpha [.] gamma=1"),
                     QStringLiteral("beta [...] gamma=1"), QStringLiteral("beta [.] alpha=1")}));
    EXPECT_EQ(plots.Entry(0)->data.fixed.link_tokens, 4);
    EXPECT_EQ(plots.Entry(2)->data.fixed.link_tokens, 2);
    ASSERT_EQ(links.Count(), 3);
    const TSLLinkEntry *alpha = linkOf(QStringLiteral("alpha"));
    ASSERT_EQ(alpha->data.linked_words_info.size(), 2);
    EXPECT_EQ(alpha->data.linked_words_info[0].link_wordtype_nums_1based, 2);
    EXPECT_EQ(alpha->data.linked_words_info[0].freq, 3);
    EXPECT_EQ(links.LinkedWordsText(alpha->data), QStringLiteral("beta,gamma"));

    // Links seen fewer than twice are dropped, and with them gamma's only links.
    settings.min_cooccurrences = 2;
    compute();
    EXPECT_EQ(clusters.Count(), 4);
    EXPECT_EQ(links.Count(), 0);
    settings.min_links = 1;
    settings.min_cluster_freq = 2;
    compute();
    EXPECT_EQ(clusterTexts(), QStringList{QStringLiteral("alpha [.] beta=2")});
    ASSERT_EQ(links.Count(), 2);
    EXPECT_EQ(linkOf(QStringLiteral("gamma")), nullptr);
}

// A re-sorted plot list keeps its rows' numbers: the links name the right key words.
TEST_F(SLLinks, ResortedPlotsLinkByRowNumbers)
{
    plot("alpha", 1, {10});
    plot("beta", 2, {500});
    plot("gamma", 3, {12});
    plots.Set1Sort(0, lxslplot::Word, false);
    plots.Set1Sort(0, lxslplot::Word, true); // descending: gamma, beta, alpha
    plots.DoASort(-1, 0, plots.Count() - 1);
    ASSERT_EQ(plots.Entry(0)->data.w, QStringLiteral("gamma"));
    compute();
    const TSLLinkEntry *alpha = linkOf(QStringLiteral("alpha"));
    ASSERT_TRUE(alpha);
    ASSERT_EQ(alpha->data.linked_words_info.size(), 1);
    EXPECT_EQ(alpha->data.linked_words_info[0].link_wordtype_nums_1based, 3);
    EXPECT_EQ(links.LinkedWordsText(alpha->data), QStringLiteral("gamma"));
    EXPECT_EQ(links.LinkedWordsText(linkOf(QStringLiteral("gamma"))->data),
              QStringLiteral("alpha"));
}

TEST_F(SLLinks, BusyListsStayAndAbsentPlotsEmptyThem)
{
    plot("alpha", 1, {10});
    plot("beta", 2, {12});
    compute();
    ASSERT_EQ(links.Count(), 2);
    links.SetListBusy(16);
    compute(false);
    EXPECT_EQ(links.Count(), 2);
    EXPECT_EQ(clusters.Count(), 1);
    links.SetListBusy(0);
    compute(false);
    EXPECT_EQ(links.Count(), 0);
    EXPECT_EQ(clusters.Count(), 0);
}

// A link entry: hits stored negative (the entry keeps its own), the word, the count and the
// 8-byte items; a cluster: its text and frequency. Lists round-trip; every cut fails.
TEST_F(SLLinks, GoldenEntriesAndListsRoundTrip)
{
    plot("alpha", 1, {10, 30});
    plot("beta", 2, {12, 32});
    compute();
    plots.reliable_Sllink_numbers = true;
    const TSLLinkEntry *alpha = linkOf(QStringLiteral("alpha"));
    ASSERT_TRUE(alpha);
    EXPECT_EQ(sllWritten([&](QIODevice &s) { return alpha->SaveToStream(s); }).toHex(),
              (sllI32(-2) + sllWide(QStringLiteral("alpha")) + sllI32(1) + sllI32(2) + sllI32(2))
                  .toHex());
    EXPECT_EQ(alpha->data.hits, 2);
    EXPECT_EQ(sllWritten([&](QIODevice &s) { return clusters.Entry(0)->SaveToStream(s); }).toHex(),
              (sllWide(QStringLiteral("alpha [.] beta")) + sllI32(2)).toHex());

    const QByteArray savedLinks = sllWritten([&](QIODevice &s) { return links.SaveToStream(s); });
    const QByteArray savedClusters =
        sllWritten([&](QIODevice &s) { return clusters.SaveToStream(s); });
    TSLLinkList backLinks(nullptr, &eldest, CurrentSignature(2), &plots);
    TSLClusterList backClusters(nullptr, &eldest, CurrentSignature(2));
    qint64 left = -1;
    ASSERT_TRUE(sllRead(
        savedLinks, [&](QIODevice &s) { return backLinks.ReadFromStream(s); }, &left));
    EXPECT_EQ(left, 0);
    ASSERT_EQ(backLinks.Count(), 2);
    EXPECT_EQ(backLinks.Entry(0)->data.hits, 2);
    EXPECT_EQ(backLinks.Entry(0)->data.linked_words_info.size(), 1);
    ASSERT_TRUE(sllRead(
        savedClusters, [&](QIODevice &s) { return backClusters.ReadFromStream(s); }, &left));
    EXPECT_EQ(left, 0);
    ASSERT_EQ(backClusters.Count(), 1);
    EXPECT_EQ(backClusters.Entry(0)->data.freq, 2);

    for (qsizetype cut = 0; cut < savedLinks.size(); ++cut) {
        TSLLinkList damaged(nullptr, &eldest, CurrentSignature(2), &plots);
        EXPECT_FALSE(sllRead(savedLinks.left(cut), [&](QIODevice &s) {
            return damaged.ReadFromStream(s);
        })) << cut;
    }

    // Beside plots of the older layout the links are read past and dropped.
    plots.reliable_Sllink_numbers = false;
    TSLLinkList old(nullptr, &eldest, CurrentSignature(2), &plots);
    ASSERT_TRUE(sllRead(
        savedLinks, [&](QIODevice &s) { return old.ReadFromStream(s); }, &left));
    EXPECT_EQ(left, 0); // negative hits: two arrays of 4 bytes, as many bytes as one of 8
    ASSERT_EQ(old.Count(), 2);
    EXPECT_EQ(old.Entry(0)->data.hits, 2);
    EXPECT_TRUE(old.Entry(0)->data.linked_words_info.isEmpty());
    // An older entry with positive hits has the numbers only.
    TSLLinkEntry entry(&old, nullptr);
    const QByteArray oldEntry =
        sllI32(3) + sllWide(QStringLiteral("w")) + sllI32(2) + sllI32(5) + sllI32(6);
    ASSERT_TRUE(sllRead(
        oldEntry, [&](QIODevice &s) { return entry.ReadFromStream(s); }, &left));
    EXPECT_EQ(left, 0);
    EXPECT_EQ(entry.data.hits, 3);
    EXPECT_EQ(entry.data.linked_words_info.size(), 2);
}

// The link settings come from the settings library's record of the tool; the plots-present flag
// decides whether links are counted and the links-present flag follows the lists.
TEST_F(SLLinks, SettingsFromTheLibraryAndTheFlags)
{
    TLX_salienta_settings_type32 library{};
    GetSalientaSettings(2, &library);
    const TLX_salienta_settings_type32 kept = library;
    const std::int32_t values[] = {1, 1, 100, 1, 3, 5}; // minimum span 3
    for (int k = 0; k < 6; ++k)
        lx::putInt32(library.bytes, lxslink::MinClusterFreq + 4 * k, values[k]);
    SetSalientaSettings(2, library);
    plot("alpha", 1, {10});
    plot("beta", 2, {12});
    plot("gamma", 3, {15});

    TLX_salienta_settings_type32 own{};
    own.bytes[lxslplot::PlotsPresent] = 1;
    ASSERT_TRUE(ComputeSLLinksOfSettings(plots, links, clusters, own, 2));
    EXPECT_EQ(lx::getInt32(own.bytes, lxslink::MinSpan), 3);
    // alpha-gamma at distance 5 and beta-gamma at 3; alpha-beta at 2 is below the span.
    EXPECT_EQ(clusters.Count(), 2);
    EXPECT_EQ(own.bytes[lxslplot::LinksPresent], 1);

    own.bytes[lxslplot::PlotsPresent] = 0;
    ASSERT_TRUE(ComputeSLLinksOfSettings(plots, links, clusters, own, 2));
    EXPECT_EQ(links.Count(), 0);
    EXPECT_EQ(own.bytes[lxslplot::LinksPresent], 0);
    SetSalientaSettings(2, kept);
}
