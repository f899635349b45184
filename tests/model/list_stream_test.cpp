/*
 * Checks the byte form in which a list is saved and read back. The tests fill a small TestEldest,
 * turn it into bytes with saved(), and then look at fixed offsets, walk the records with a second
 * buffer, or change some bytes before readInto() loads them into a new list. Damaged or shortened
 * data must make the read return false. The panic state and the model hooks are globals, so a test
 * that sets them has to put them back before it ends.
 */
#include "model/model_hooks.h"
#include "tests/model/test_lists.h"

#include <QBuffer>

#include <gtest/gtest.h>

using lxtest::TestEldest;

namespace {

// Offsets in a saved list: the base data (42 bytes: mark, kind, grid alternative, string kind,
// spare, locale, 32-byte stored-list information), the 104-byte block, two flag bytes.
constexpr int kEntriesAt = 10;
constexpr int kBlockAt = 42;
// The base data starts with 2 + 1 + 1 + 1 + 1 + 4 = 10 bytes, after which the entry count stands.
// The first entry begins at 42 + 104 + 2 = 148, which is also the whole size of an empty list.
constexpr int kEntriesStartAt = kBlockAt + 104 + 2;

QByteArray saved(TLXBaseLemmaMatchCapableList &list)
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    EXPECT_TRUE(list.SaveToStream(buf));
    return buf.data();
}

// The array is taken by value because QBuffer works on a pointer to a non-const array that has to
// outlive it. The result is handed back unchecked, since some tests need the read to fail.
bool readInto(TLXBaseLemmaMatchCapableList &list, QByteArray bytes)
{
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    return list.ReadFromStream(buf);
}

// Holds the global panic state for one scope, also when an ASSERT returns early. The destructor
// writes 0 rather than the earlier value, so an inner guard would end an outer one's state as
// well.
class PanicGuard
{
public:
    explicit PanicGuard(std::uint8_t state) { global_panic_state = state; }
    ~PanicGuard() { global_panic_state = 0; }
};

TEST(ListStream, EmptyListIsBaseDataBlockAndTwoFlags)
{
    TestEldest list(nullptr);
    EXPECT_EQ(list.GetVersionNumber(), 0); // new lists start at version 0
    const QByteArray bytes = saved(list);
    ASSERT_EQ(bytes.size(), kEntriesStartAt);
    EXPECT_EQ(lx::getInt32(bytes.constData(), kEntriesAt), 0);
    // Three sort levels of 4 bytes fill the first 12 bytes of the block, so the version is the
    // 32-bit number at 12 and the format flag the byte at 17.
    EXPECT_EQ(lx::getInt32(bytes.constData(), kBlockAt + 12), 1); // version 0 saved as 1
    EXPECT_EQ(bytes[kBlockAt + 17], 1);                           // saved by this format
    EXPECT_EQ(bytes[kEntriesStartAt - 2], 0);                     // not UTF-16
    EXPECT_EQ(bytes[kEntriesStartAt - 1], 0);                     // reserved

    TestEldest back(nullptr);
    ASSERT_TRUE(readInto(back, bytes));
    EXPECT_EQ(back.Count(), 0);
    EXPECT_EQ(back.GetVersionNumber(), 1);
}

TEST(ListStream, RoundTripKeepsEntriesJoinsCategoriesAndSortState)
{
    TestEldest list(nullptr);
    list.SetTextFormat(lxformat::Unicode);
    list.SetVersionNumber(24);
    list.AddWord(QStringLiteral("go"), 10);
    list.AddWord(QStringLiteral("went"), 3);
    list.AddWord(QStringLiteral("gone"), 2);
    list.AddWord(QStringLiteral("goes"), 1);
    list.AddWord(QStringLiteral("\u0436\u0443\u043a"), 7);
    // Index 4 is right only before Pack: once the three joined forms have gone from the list, this
    // entry is number 1.
    list.Get(4)->SetCategoryString(QStringLiteral("beetle"));
    ASSERT_TRUE(list.Join(0, 1, uNotUndoable));
    ASSERT_TRUE(list.Join(0, 2, uNotUndoable));
    ASSERT_TRUE(list.Join(0, 3, uNotUndoable));
    list.Pack();
    list.Set1Sort(0, 2, false);
    list.SetSortAscending(0, false);
    list.AddModification(lxmod::Edited);

    const QByteArray bytes = saved(list);
    EXPECT_EQ(list.Modifications(), 0);
    // The first entry record: its data, no private object, joined flag, count 3, three forms.
    QBuffer probe;
    probe.setData(bytes);
    probe.open(QIODevice::ReadOnly);
    probe.seek(kEntriesStartAt);
    // An entry reads just its own word and frequency, so it needs no list. The flags, category and
    // joined forms that follow have to be read separately.
    lxtest::WordEntry first(nullptr, nullptr);
    ASSERT_TRUE(first.ReadFromStream(probe));
    std::uint8_t privateFlag = 9, joinedFlag = 9;
    std::int32_t joined = 0;
    ASSERT_TRUE(lx::readLE(probe, privateFlag) && lx::readLE(probe, joinedFlag) &&
                lx::readLE(probe, joined));
    EXPECT_EQ(privateFlag, 1); // joining made the private object
    EXPECT_EQ(joinedFlag, 0);

    TestEldest back(nullptr);
    ASSERT_TRUE(readInto(back, bytes));
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.At(0)->word, QStringLiteral("go"));
    EXPECT_EQ(back.At(1)->word, QStringLiteral("\u0436\u0443\u043a"));
    EXPECT_EQ(back.At(1)->freq, 7);
    EXPECT_EQ(back.Get(1)->GetCategory(), QStringLiteral("beetle"));
    ASSERT_EQ(back.GetJoinListAndDetails(0).size(), 3u);
    EXPECT_EQ(back.GetJoinListAndDetails(0)[2]->MainWordOnly(), QStringLiteral("goes"));
    EXPECT_EQ(back.StringKind(), 4);
    EXPECT_EQ(back.GetVersionNumber(), 24);
    EXPECT_EQ(back.SortBlock().levels[0].column, 2);
    EXPECT_FALSE(back.GetSortAscending(0));
    EXPECT_EQ(back.SortSystem(0), 2);
    EXPECT_EQ(back.Modifications(), 0);
}

// Attaches the forms directly to the head instead of using Join and Pack, then walks the stream to
// its end: head, private flag, category, spare byte, joined flag, count, forms.
TEST(ListStream, JoinedFormsFollowTheirHeadWithACount)
{
    TestEldest list(nullptr);
    list.AddWord(QStringLiteral("be"), 1);
    auto head = list.Get(0);
    for (const char *w : {"am", "is", "are"}) {
        auto form = std::make_unique<lxtest::WordEntry>(&list, nullptr);
        form->word = QString::fromLatin1(w);
        head->AddPrivateJoinInstance(std::move(form));
    }
    const QByteArray bytes = saved(list);
    QBuffer probe;
    probe.setData(bytes);
    probe.open(QIODevice::ReadOnly);
    probe.seek(kEntriesStartAt);
    lxtest::WordEntry e(nullptr, nullptr);
    ASSERT_TRUE(e.ReadFromStream(probe));
    std::uint8_t privateFlag = 0, joinedFlag = 0;
    std::int32_t joined = 0;
    QString category;
    std::uint8_t spare = 0;
    // The category and its spare byte are there only when the private flag is 1, so the flag must
    // be checked before reading on.
    ASSERT_TRUE(lx::readLE(probe, privateFlag));
    ASSERT_EQ(privateFlag, 1);
    ASSERT_TRUE(ReadAString(probe, category) && lx::readLE(probe, spare));
    ASSERT_TRUE(lx::readLE(probe, joinedFlag) && lx::readLE(probe, joined));
    EXPECT_EQ(joinedFlag, 1);
    EXPECT_EQ(joined, 3);
    for (const char *w : {"am", "is", "are"}) {
        ASSERT_TRUE(e.ReadFromStream(probe));
        EXPECT_EQ(e.word, QString::fromLatin1(w));
    }
    EXPECT_TRUE(probe.atEnd());

    TestEldest back(nullptr);
    ASSERT_TRUE(readInto(back, bytes));
    EXPECT_EQ(back.Count(), 1);
    EXPECT_EQ(back.Get(0)->JoinCount(), 3);
}

TEST(ListStream, EntriesNotForSavingLeaveNoTraceAndTheCountIsCorrected)
{
    TestEldest list(nullptr);
    for (int i = 0; i < 5; ++i)
        list.AddWord(QString::number(i), i);
    list.SetNotForSaving(1, true);
    list.SetNotForSaving(3, true);
    const QByteArray bytes = saved(list);
    // The count stands before the entries, so it has to leave out the two skipped ones: 5 - 2 = 3.
    // A count of 5 would send the reader past the end.
    EXPECT_EQ(lx::getInt32(bytes.constData(), kEntriesAt), 3);

    TestEldest reference(nullptr);
    for (int i : {0, 2, 4})
        reference.AddWord(QString::number(i), i);
    EXPECT_EQ(bytes.size(), saved(reference).size());

    TestEldest back(nullptr);
    ASSERT_TRUE(readInto(back, bytes));
    EXPECT_EQ(back.Words(),
              (QStringList{QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("4")}));
}

struct KindRow
{
    const char *name;
    TLantrovexList kind;
    bool sortedAfterReading;
};

class OldFormatOrder : public ::testing::TestWithParam<KindRow>
{
};

// The words go in as c, a, b, which is neither rising nor falling order, so an unsorted result
// cannot be mistaken for a sort in either direction.
TEST_P(OldFormatOrder, ListsSavedWithoutFlag17AreSortedUnlessKind2Or19)
{
    TestEldest list(nullptr, GetParam().kind);
    for (const char *w : {"c", "a", "b"})
        list.AddWord(QString::fromLatin1(w), 0);
    QByteArray bytes = saved(list);
    bytes[kBlockAt + 17] = 0;
    TestEldest back(nullptr, GetParam().kind);
    ASSERT_TRUE(readInto(back, bytes));
    EXPECT_EQ(back.Words(),
              GetParam().sortedAfterReading
                  ? (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
                  : (QStringList{QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")}));
}

const KindRow kKinds[] = {
    {"kind5", 5, true},
    {"statistics19", lxlist::TextStatistics, false},
    {"database2", lxlist::KeyWordDatabase, false},
};

INSTANTIATE_TEST_SUITE_P(ListStream, OldFormatOrder, ::testing::ValuesIn(kKinds),
                         [](const auto &p) { return std::string(p.param.name); });

TEST(ListStream, BlockOfVersion0ResetsTheSortSettings)
{
    TestEldest list(nullptr);
    list.AddWord(QStringLiteral("a"), 1);
    list.Set1Sort(0, 2, false);
    list.SetSortAscending(0, false);
    QByteArray bytes = saved(list);
    // Saving writes version 0 as 1, so a 0 has to be patched in. The block still holds column 2
    // and the falling order, and the reader must ignore both.
    lx::putInt32(bytes.data(), kBlockAt + 12, 0);
    TestEldest back(nullptr);
    ASSERT_TRUE(readInto(back, bytes));
    EXPECT_EQ(back.SortBlock().levels[0].column, back.MainWordColumn());
    EXPECT_TRUE(back.GetSortAscending(0));
    EXPECT_EQ(back.SortSystem(0), 0);
}

TEST(ListStream, PanicState2StopsReadingAnd1DoesNot)
{
    TestEldest list(nullptr);
    for (int i = 0; i < 10; ++i)
        list.AddWord(QString::number(i), i);
    const QByteArray bytes = saved(list);
    {
        PanicGuard panic(1);
        TestEldest back(nullptr);
        EXPECT_TRUE(readInto(back, bytes));
        EXPECT_EQ(back.Count(), 10);
    }
    {
        PanicGuard panic(2);
        TestEldest back(nullptr);
        EXPECT_FALSE(readInto(back, bytes));
        EXPECT_EQ(back.Count(), 0);
    }
}

TEST(ListStream, ProgressEvery1024Entries)
{
    QList<int> percents;
    lx::modelHooks().thisPercent = [&](int p) { percents.append(p); };
    lx::modelHooks().progressHidden = [] { return false; };
    TestEldest list(nullptr);
    for (int i = 0; i < 3000; ++i)
        list.AddWord(QString::number(i), i);
    const QByteArray bytes = saved(list);
    // Reports come at entries 0, 1024 and 2048: 1024 * 100 / 3000 gives 34 and 2048 * 100 / 3000
    // gives 68, both rounded down. Saving ends with a further 0, reading does not.
    EXPECT_EQ(percents, (QList<int>{0, 34, 68, 0}));
    percents.clear();
    TestEldest back(nullptr);
    EXPECT_TRUE(readInto(back, bytes));
    EXPECT_EQ(percents, (QList<int>{0, 34, 68}));

    // At the controller only for lists above the kind's threshold, when the tool shows
    // progress itself and the main form gives a centre.
    int shownAtShell = 0;
    lx::modelHooks().progressInTool = [] { return true; };
    lx::modelHooks().showProgressAtShell = [&](QPoint centre) {
        ++shownAtShell;
        EXPECT_EQ(centre, QPoint(3, 4));
    };
    TestEldest big(nullptr);
    big.SetOnGetCentreOfMainForm([] { return QPoint(3, 4); });
    EXPECT_TRUE(readInto(big, bytes));
    EXPECT_EQ(shownAtShell, 0);
    // Added to the 3000 entries already there, this puts the list 3000 above the threshold.
    for (int i = 0; i < progress_show_in_Shell_thresholds(5); ++i)
        list.AddWord(QString(), 0);
    TestEldest bigger(nullptr);
    bigger.SetOnGetCentreOfMainForm([] { return QPoint(3, 4); });
    EXPECT_TRUE(readInto(bigger, saved(list)));
    EXPECT_EQ(shownAtShell, 1);
    // Must run before percents and shownAtShell go out of scope, because the hooks hold references
    // to them. An ASSERT further up would return past this line, so the checks in this test have
    // to stay EXPECTs.
    lx::modelHooks() = lx::ModelHooks{};
}

struct DamageRow
{
    const char *name;
    std::function<void(QByteArray &)> damage;
};

class DamagedListStream : public ::testing::TestWithParam<DamageRow>
{
};

// After Pack the list has two entries: "be", with "is" joined to it, and "was". The offsets in
// kListDamage rely on "be" coming first and having a private object with an empty category.
QByteArray sampleList()
{
    TestEldest list(nullptr);
    list.AddWord(QStringLiteral("be"), 5);
    list.AddWord(QStringLiteral("is"), 2);
    list.AddWord(QStringLiteral("was"), 1);
    list.Join(0, 1, uNotUndoable);
    list.Pack();
    return saved(list);
}

TEST_P(DamagedListStream, FailsCleanly)
{
    QByteArray bytes = sampleList();
    GetParam().damage(bytes);
    TestEldest back(nullptr);
    EXPECT_FALSE(readInto(back, bytes));
    EXPECT_EQ(back.Modifications(), 0);
}

// Each row spoils one field of sampleList(). The list has two entries, so a count of 3 makes the
// reader run out of data. In the first entry the private flag is at 148 + 12 = 160 and the joined
// count at 148 + 12 + 1 + 5 + 1 = 167.
const DamageRow kListDamage[] = {
    {"wrong_mark", [](QByteArray &b) { b[0] = 'X'; }},
    {"list_kind_out_of_range", [](QByteArray &b) { b[2] = char(200); }},
    {"negative_entry_count", [](QByteArray &b) { lx::putInt32(b.data(), kEntriesAt, -1); }},
    {"huge_entry_count", [](QByteArray &b) { lx::putInt32(b.data(), kEntriesAt, 0x7FFFFFFF); }},
    {"entry_count_one_too_many", [](QByteArray &b) { lx::putInt32(b.data(), kEntriesAt, 3); }},
    {"huge_word_length",
     [](QByteArray &b) { lx::putInt32(b.data(), kEntriesStartAt, 0x40000000); }},
    // "be" (4 + 4 bytes), its frequency (4): then the private flag.
    {"private_flag_not_0_or_1", [](QByteArray &b) { b[kEntriesStartAt + 12] = 7; }},
    {"huge_joined_count",
     [](QByteArray &b) {
         // private flag 1, category "" (4) and its spare byte, joined flag, count.
         lx::putInt32(b.data(), kEntriesStartAt + 12 + 1 + 5 + 1, 0x7FFFFFFF);
     }},
    {"negative_joined_count",
     [](QByteArray &b) { lx::putInt32(b.data(), kEntriesStartAt + 12 + 1 + 5 + 1, -5); }},
};

INSTANTIATE_TEST_SUITE_P(ListStream, DamagedListStream, ::testing::ValuesIn(kListDamage),
                         [](const auto &p) { return std::string(p.param.name); });

TEST(ListStream, EveryTruncationFails)
{
    const QByteArray bytes = sampleList();
    // Stops one byte short of the full size. This holds only while the format has no optional data
    // at its end: a part that may be missing would let some cut succeed.
    for (int n = 0; n < bytes.size(); ++n) {
        TestEldest back(nullptr);
        EXPECT_FALSE(readInto(back, bytes.left(n))) << "cut at " << n;
    }
}

} // namespace
