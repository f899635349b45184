// Phrase frames: the gapped forms of a cluster in their order, and which merged frames are
// reported.

#include "lexis/phrase_frames.h"
#include "tests/support/text_literals.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>
#include <vector>

namespace {

// Words are single letters: type number = letter - 'a'.
TTypeRecArray pfSeq(const QString &words)
{
    TTypeRecArray out;
    for (const QString &w : words.split(u' ', Qt::SkipEmptyParts))
        out.push_back(w == u"*" ? WildcardTypeNumber : std::int32_t(w.at(0).unicode() - 'a'));
    return out;
}

QString pfText(const TTypeRecArray &s)
{
    QStringList words;
    for (const std::int32_t t : s)
        words << (t == WildcardTypeNumber ? QStringLiteral("*")
                                          : QString(QChar(char16_t('a' + t))));
    return words.join(u' ');
}

} // namespace

TEST(PhraseFrames, GappedFormsComeLongestFirstThenByGapThenByStart)
{
    const struct
    {
        const char *cluster;
        std::vector<const char *> frames;
    } cases[] = {
        {"a b", {}},
        {"a b c", {"a * c", "a b *"}},
        {"a b c d", {"a * c d", "a b * d", "a b c *", "a * c", "b * d", "a b *", "b c *"}},
    };
    for (const auto &c : cases) {
        TGappedComb comb;
        comb.Generate(pfSeq(QString::fromLatin1(c.cluster)));
        QStringList got;
        for (const TTypeRecArray &f : comb.Combinations())
            got << pfText(f);
        QStringList want;
        for (const char *f : c.frames)
            want << QString::fromUtf8(f);
        EXPECT_EQ(got, want) << c.cluster;
    }
}

TEST(PhraseFrames, AFrameIsReportedWhenSharedAndFrequentEnough)
{
    // "i t e o" and "i t m o": in the end of (3), in the middle of (4).
    const int endOf = 1;
    const int middleOf = 2;
    const int once = 3;
    TNeighbourRec a;
    a.frequency = 3;
    a.words = pfSeq(QStringLiteral("i t e o"));
    TNeighbourRec b;
    b.frequency = 4;
    b.words = pfSeq(QStringLiteral("i t m o"));
    TNeighbourRec c; // shares nothing with the others, whatever its frequency
    c.frequency = 100;
    c.words = pfSeq(QStringLiteral("x y z"));

    for (const int minimum : {7, 8}) {
        TPhraseFramesList list;
        list.min_frequency = minimum;
        list.AddANeighbourRec(&endOf, a);
        list.AddANeighbourRec(&middleOf, b);
        list.AddANeighbourRec(&once, c);
        EXPECT_EQ(list.smallest_length, 3);
        EXPECT_EQ(list.largest_length, 4);
        QStringList reported;
        auto tree = list.PhraseFrames([&](const TPhraseFrameRec &f) {
            reported << pfText(f.sequence) +
                            QStringLiteral(" %1 %2").arg(f.frequency).arg(f.sources.size());
        });
        tree->Traverse();
        if (minimum == 7)
            EXPECT_EQ(reported, lxtest::Texts({"i t * 7 2", "t * o 7 2", "i t * o 7 2"}));
        else
            EXPECT_TRUE(reported.isEmpty()) << reported.join(u'|').toStdString();
    }
}

TEST(PhraseFrames, AClusterYieldingTheSameFrameTwiceCountsTwice)
{
    const int source = 0;
    TNeighbourRec r;
    r.frequency = 2;
    r.words = pfSeq(QStringLiteral("a a a a"));
    TPhraseFramesList list;
    list.min_frequency = 4;
    list.AddANeighbourRec(&source, r);
    QStringList reported;
    auto tree = list.PhraseFrames([&](const TPhraseFrameRec &f) {
        reported << pfText(f.sequence) + QStringLiteral(" %1").arg(f.frequency);
    });
    tree->Traverse();
    // "a a *" and "a * a" come from two starts each (tree order); the four-word frames once.
    EXPECT_EQ(reported, (lxtest::Texts({"a a * 4", "a * a 4"})));
}
