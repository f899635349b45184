// The relationships list: its entries' saved bytes, its own stream with the older starts it
// still reads, damaged streams, and the cells and sort keys of its columns.

#include "lexis/relationships_list.h"
#include "lexis/vocabler_base.h"
#include "lexis/vocabler_holder.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "runtime/streams.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"
#include "tests/support/text_literals.h"

#include <QBuffer>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// Builds a record whose fields all follow from seed, so a test can work out the expected bytes,
// cells and text. Seed 1 gives texts 2, freq1 11, freq2 9, joint 4, gap 2, type1 6 and type2 10.
// The tests below have such numbers written out, so changing a formula here means changing them
// too.
TRelationshipStatsRec relRecord(const QString &w1, const QString &w2, int seed)
{
    TRelationshipStatsRec r;
    r.texts = seed + 1;
    r.freq1 = 10 + seed;
    r.freq2 = 7 + 2 * seed;
    r.joint = 3 + seed;
    r.gap = 1 + seed % 2;
    // The measures are whole numbers plus quarters, which a float holds exactly, so the tests can
    // compare them for equality. For seed 1 and k = 4 the value is 6 % 5 + 1.0 = 2.0.
    for (int k = 0; k < RelationshipStatsCount; ++k)
        r.measures[size_t(k)] = float((seed * (k + 2)) % 5) + 0.25f * float(k);
    r.type1 = 5 + seed;
    r.type2 = 9 + seed;
    r.word1 = w1;
    r.word2 = w2;
    return r;
}

QByteArray relSaved(TRelationshipsList &list)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    // EXPECT rather than ASSERT, because a fatal assertion can only stand in a function returning
    // void. After a failed save the caller still gets whatever bytes were written.
    EXPECT_TRUE(list.SaveToStream(b));
    return b.data();
}

void relExpectSameEntries(const TRelationshipsList &a, const TRelationshipsList &b)
{
    // Stops this helper before the loop can index past the end of the shorter list; the calling
    // test still goes on.
    ASSERT_EQ(a.Count(), b.Count());
    for (int i = 0; i < a.Count(); ++i) {
        const TRelationshipStatsRec x = a.MIData(i);
        const TRelationshipStatsRec y = b.MIData(i);
        EXPECT_EQ(RelationshipImage(x), RelationshipImage(y)) << i;
        EXPECT_EQ(x.word1, y.word1);
        EXPECT_EQ(x.word2, y.word2);
        EXPECT_EQ(x.type1, y.type1);
        EXPECT_EQ(x.type2, y.type2);
    }
}

class RelationshipsListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        main = holder.MainListOfKind(lxlist::WordList);
        ASSERT_NE(main, nullptr);
        main->SetTextFormat(lxformat::Unicode);
    }
    // The panic state is a global, so it is reset here to keep one test's failure from reaching
    // the next test in the same process.
    void TearDown() override { global_panic_state = 0; }

    // The settings are zeroed apart from the span, and the settings text checked in the last test
    // depends on that. The caller owns the list, which as a local of the test body is destroyed
    // before the fixture's holder.
    std::unique_ptr<TRelationshipsList> newList(const QString &name = QStringLiteral("idx"))
    {
        TRelation_settings32 s{};
        s.span = 4;
        return std::make_unique<TRelationshipsList>(&holder, main, 0, s, name);
    }

    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
    T_WholeVocablerHolder holder;
    // Points into holder, which owns the list; SetUp fills it in.
    TLXVocabler *main = nullptr;
};

} // namespace

TEST_F(RelationshipsListTest, EntryBytesAreTheRecordThenBothWordsThenBothTypes)
{
    for (const bool wide : {true, false}) {
        // The format is set on the main word list before the relationships list is made, as it
        // decides whether the words are saved with two bytes a character or one.
        main->SetTextFormat(wide ? lxformat::Unicode : lxformat::NotKnown);
        auto list = newList();
        list->AddRelationship(relRecord(QStringLiteral("ab"), QStringLiteral("c"), 1));
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        ASSERT_TRUE(list->At(0)->SaveToStream(b));

        // Five integers take bytes 0 to 19 and eleven floats bytes 20 to 63. The last 20 of the 84
        // bytes are expected to stay zero.
        QByteArray want(84, '\0');
        const std::int32_t head[5] = {2, 11, 9, 4, 2};
        for (int i = 0; i < 5; ++i)
            qToLittleEndian(head[i], want.data() + 4 * i);
        for (int k = 0; k < 11; ++k)
            qToLittleEndian(float((k + 2) % 5) + 0.25f * float(k), want.data() + 20 + 4 * k);
        const auto addInt = [&want](std::int32_t v) {
            char bytes[4];
            qToLittleEndian(v, bytes);
            want.append(bytes, 4);
        };
        // The length counts characters, not bytes: it is 2 for "ab" in both passes, though the
        // wide text takes four bytes.
        addInt(2);
        want.append(wide ? QByteArray("a\0b\0", 4) : QByteArray("ab"));
        addInt(1);
        want.append(wide ? QByteArray("c\0", 2) : QByteArray("c"));
        addInt(6);
        addInt(10);
        EXPECT_EQ(b.data().toHex(), want.toHex()) << wide;
    }
}

TEST_F(RelationshipsListTest, ListRoundTripsAndReadsTheOlderStarts)
{
    auto list = newList(QStringLiteral("C:\\idx\\bible.tokens"));
    list->AddRelationship(relRecord(QStringLiteral("lord"), QStringLiteral("god"), 0));
    list->AddRelationship(relRecord(QString::fromUtf16(u"\u00e9t\u00e9"), QStringLiteral("x"), 2));
    const QByteArray bytes = relSaved(*list);
    ASSERT_EQ(qFromLittleEndian<std::uint32_t>(bytes.constData()), lxrelat::StreamMark);
    EXPECT_EQ(list->GetVersionNumber(), lxrelat::Current);

    QBuffer current(const_cast<QByteArray *>(&bytes));
    current.open(QIODevice::ReadOnly);
    auto back = newList(QString());
    ASSERT_TRUE(back->ReadFromStream(current));
    EXPECT_EQ(back->Name(), list->Name());
    relExpectSameEntries(*list, *back);

    // The older files began with the name: as a short string ("C:\..."), or as a string.
    QBuffer nameOnly;
    nameOnly.open(QIODevice::WriteOnly);
    ASSERT_TRUE(WriteAString(nameOnly, list->Name()));
    // A current stream is the 4-byte mark, the name, then the body. Cutting off the first two
    // leaves the part that the older forms share, so each old stream is a different start with the
    // same body.
    const QByteArray body = bytes.mid(4 + nameOnly.data().size());
    QBuffer shortName;
    shortName.open(QIODevice::WriteOnly);
    ASSERT_TRUE(WriteShortString(shortName, list->Name().toLatin1()));
    for (const QByteArray &start : {shortName.data(), nameOnly.data()}) {
        // QBuffer works on the caller's array without copying it, so the joined bytes need a
        // variable that outlives the reading.
        QByteArray old = start + body;
        QBuffer in(&old);
        in.open(QIODevice::ReadOnly);
        auto oldList = newList(QString());
        ASSERT_TRUE(oldList->ReadFromStream(in));
        EXPECT_EQ(oldList->Name(), list->Name());
        relExpectSameEntries(*list, *oldList);
    }
}

TEST_F(RelationshipsListTest, DamagedStreamsFailCleanly)
{
    auto list = newList();
    for (int i = 0; i < 3; ++i)
        list->AddRelationship(relRecord(QStringLiteral("w%1").arg(i), QStringLiteral("v"), i));
    const QByteArray bytes = relSaved(*list);
    // Tries each proper prefix, from no bytes up to all but the last one, so a cut inside any
    // field must be noticed.
    for (qsizetype cut = 0; cut < bytes.size(); ++cut) {
        QByteArray part = bytes.left(cut);
        QBuffer in(&part);
        in.open(QIODevice::ReadOnly);
        auto back = newList();
        EXPECT_FALSE(back->ReadFromStream(in)) << cut;
    }
    // A foreign start, and a word whose length runs past the end.
    QByteArray foreign = bytes;
    foreign[0] = 'X';
    foreign[2] = 'Y';
    QByteArray longWord = bytes;
    // Finds the UTF-16 text of "w0" and steps back over the 4-byte length before it. The literal
    // is in two pieces because "\0" followed directly by "0" would be read as one octal escape.
    const qsizetype firstWord = bytes.indexOf(QByteArray("w\0"
                                                         "0\0",
                                                         4)) -
                                4;
    ASSERT_GT(firstWord, 0);
    // The length stays positive as a 32-bit integer, so a test for negative values would not catch
    // it. Doubled for two-byte characters it is 4294967264, more than such an integer can hold.
    qToLittleEndian<std::int32_t>(0x7FFFFFF0, longWord.data() + firstWord);
    for (QByteArray *bad : {&foreign, &longWord}) {
        QBuffer in(bad);
        in.open(QIODevice::ReadOnly);
        auto back = newList();
        EXPECT_FALSE(back->ReadFromStream(in));
    }
}

TEST_F(RelationshipsListTest, ColumnsShowAndSortByTheirValues)
{
    auto list = newList();
    // Word 1 runs from w4 down to w0 as the seed rises, so the order of adding is the reverse of
    // the word order checked further down.
    for (int i = 0; i < 5; ++i)
        list->AddRelationship(
            relRecord(QStringLiteral("w%1").arg(4 - i), QStringLiteral("v%1").arg(i % 3), i));
    // Each measure column shows its measure and sorts by it.
    const int measureOfColumn[] = {rs_MI,        rs_Z,       rs_MI3,      rs_LogLikelihood,
                                   rs_T,         rs_Dice,    rs_LogRatio, rs_CondProbA,
                                   rs_CondProbB, rs_DeltaPA, rs_DeltaPB};
    for (int column = 2; column <= 18; ++column) {
        if (column == lxrelat::Word2)
            continue;
        // Back to the defaults on each pass, so that no sort level from the previous column has a
        // say in this one.
        list->SetSortSettingsToDefault(true);
        list->Set1Sort(0, column, false);
        list->SetSortLevelsAvailable(0);
        list->DoASort(column, 0, list->Count() - 1);
        // Neighbours may be equal: for k = 3 the measure is 0.75 with every seed. Only a falling
        // value is an error.
        for (int i = 0; i + 1 < list->Count(); ++i)
            EXPECT_LE(list->NumericalData(column, i).value,
                      list->NumericalData(column, i + 1).value)
                << column;
        if (column >= lxrelat::FirstMeasureColumn) {
            const TRelationshipStatsRec d = list->MIData(0);
            EXPECT_EQ(list->NumericalData(column, 0).value,
                      d.measures[size_t(measureOfColumn[column - lxrelat::FirstMeasureColumn])]);
        }
    }
    EXPECT_EQ(list->HeaderColumnToSortNeeded(0, lxrelat::Category), RelatSort_by_category);
    EXPECT_EQ(list->HeaderColumnToSortNeeded(0, 0), RelatSort_by_word1);

    // The default order: word 1, then MI, then texts.
    list->SetSortSettingsToDefault(true);
    // Each word 1 occurs once here, so the first key settles the order and the later keys are not
    // reached.
    list->DoASort(-1, 0, list->Count() - 1);
    QStringList words;
    for (int i = 0; i < list->Count(); ++i)
        words << list->At(i)->GetAWordAsString(i, lxrelat::Word1);
    EXPECT_EQ(words, (lxtest::Texts({"w0", "w1", "w2", "w3", "w4"})));

    // Searching by word 2 once asked to.
    EXPECT_EQ(list->Find_Word(QStringLiteral("w3"), false), 3);
    // From here the search compares word 2. "V2" finds "v2" despite its case, in the one record
    // that has it, while "w3", found at 3 just before, now gives -1.
    list->SetCompareFunct(2);
    EXPECT_EQ(list->MIData(list->Find_Word(QStringLiteral("V2"), true)).word2, u"v2");
    EXPECT_EQ(list->Find_Word(QStringLiteral("w3"), false), -1);
}

TEST_F(RelationshipsListTest, StatusBarAndSettingsText)
{
    auto list = newList();
    list->AddRelationship(relRecord(QStringLiteral("lord"), QStringLiteral("god"), 1));
    // The numbers are those of seed 1. The list has one entry, so index 1 is past its end and must
    // give an empty text.
    EXPECT_EQ(list->GetStatusbarDataAsString(0), u"lord (11), god, (9), Joint = 4. (2 Texts)");
    EXPECT_TRUE(list->GetStatusbarDataAsString(1).isEmpty());
    const QStringList lines = list->DetailsOfCurrentSettings();
    EXPECT_TRUE(lines.contains(u"Only to the right"));
    EXPECT_TRUE(lines.contains(u"Stop at: none"));
    EXPECT_FALSE(lines.contains(u"Show pairs both ways"));
}
