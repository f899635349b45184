// The list store's file formats and what bad files give.

#include "runtime/lists/lem_match_stop_rel_lists.h"
#include "tests/platform/settings_fixture.h"

#include <QFile>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Writes list files as raw bytes, so that encodings and line ends reach the loader exactly as
// given, and loads them into one store per test. Loads within a test therefore act on the same
// store, which some tests rely on.
class ListFiles : public ::testing::Test
{
protected:
    // Each file gets a name of its own.
    QString write(const QByteArray &bytes)
    {
        const QString name = home.file(QStringLiteral("list%1.txt").arg(++m_files));
        QFile f(name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return name;
    }
    // Writes each pair as "headword>form" in list order, so that one comparison covers the pairs,
    // their order and their number.
    static QStringList variants(const TLemMatchStopRelHolder &store)
    {
        QStringList out;
        for (int i = 0; i < store.GetLemmaVariantCount(); ++i) {
            const T2_Strings v = store.GetLemmalistVariantWithHeadword(i);
            out.append(v.first + u'>' + v.second);
        }
        return out;
    }

    lxtest::SuiteHome home;
    TLemMatchStopRelHolder store;

private:
    int m_files = 0;
};

TEST_F(ListFiles, LemmaLinesGiveAPairPerForm)
{
    // The first line gives three pairs with "go", blanks around the forms being trimmed. Blank
    // lines, a line without an arrow, one without a headword and one without a form give nothing,
    // and neither does "run->ran", whose arrow has no blanks around it.
    const QString name = write("go -> went,gone, goes \r\n\r\n  be -> is\n"
                               "no arrow here\n -> orphan\nsee ->\nrun->ran\n");
    ASSERT_TRUE(store.StartUpAndLoadList(name, lmsrLemma));
    EXPECT_EQ(variants(store), (QStringList{QStringLiteral("go>went"), QStringLiteral("go>gone"),
                                            QStringLiteral("go>goes"), QStringLiteral("be>is")}));
    // The count is of pairs, not of lines: two usable lines give four.
    EXPECT_EQ(store.GetWordCount(lmsrLemma), 4);
    EXPECT_EQ(store.LoadedFilename(lmsrLemma), name);
    // An index past the end gives an empty pair.
    EXPECT_TRUE(store.GetLemmalistVariantWithHeadword(9).first.isEmpty());
}

TEST_F(ListFiles, WordListsKeepOneEntryALineInAnyTextForm)
{
    // The byte order mark says low byte first, so the loop appends each unit's low byte before its
    // high one.
    QByteArray utf16("\xFF\xFE", 2);
    // A range loop over a literal also visits its closing zero, which the test for c leaves out.
    for (const char16_t c : u" the\r\n*ing\r\n\r\n")
        if (c)
            utf16.append(char(c & 0xFF)).append(char(c >> 8));
    // All rows hold the same two entries. The odd-length one has half a code unit at its end,
    // which must not add a word.
    const struct
    {
        const char *name;
        QByteArray bytes;
        int kind;
    } rows[] = {
        {"utf8", QByteArray("the\n\n  *ing  \n"), lmsrStop},
        {"utf16", utf16, lmsrMatch},
        {"utf16_odd_length", utf16 + 'x', lmsrRelation},
        {"eight_bit", QByteArray("the\n*ing\n"), lmsrStop},
    };
    for (const auto &r : rows) {
        ASSERT_TRUE(store.StartUpAndLoadList(write(r.bytes), r.kind)) << r.name;
        // The stop list is loaded twice in this loop and still has 2 words, so a load replaces the
        // earlier list and does not add to it.
        EXPECT_EQ(store.GetWordCount(r.kind), 2) << r.name;
        const QString first = r.kind == lmsrStop    ? store.GetStoplistWord(0)
                              : r.kind == lmsrMatch ? store.GetMatchlistWord(0)
                                                    : store.GetRelationlistWord(0);
        EXPECT_EQ(first, QStringLiteral("the")) << r.name;
    }
    // Positions count from 0 and the comparison minds case, so "The" is not found.
    EXPECT_EQ(store.StoplistPosition(QStringLiteral("*ing")), 1);
    EXPECT_EQ(store.StoplistPosition(QStringLiteral("The")), -1);
}

TEST_F(ListFiles, BadFilesGiveNoWords)
{
    // Fills the stop list first, so the check after the loop can show that a failed load leaves no
    // old words behind.
    ASSERT_TRUE(store.StartUpAndLoadList(write("keep\n"), lmsrStop));
    const QString fifo = home.file(QStringLiteral("fifo"));
    // Opening a pipe for reading normally waits for a writer, and there is none here; a loader
    // that opened it that way would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString huge = home.file(QStringLiteral("huge"));
    {
        // The block closes the file before the loader opens it. Its size is one byte above the
        // limit, and extending it without writing should take hardly any disk space.
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(TLemMatchStopRelHolder::kMaxListFileBytes + 1)); // sparse
    }
    lxtest::ScopedLogCapture log(home.file(QStringLiteral("log.txt")));
    const struct
    {
        const char *name;
        QString file;
        int kind;
    } rows[] = {
        {"missing", home.file(QStringLiteral("none")), lmsrStop},
        {"no_name", QString(), lmsrStop},
        {"empty", write(QByteArray()), lmsrStop},
        {"blank_lines", write("\n  \n\t\n"), lmsrStop},
        {"one_megabyte_line", write(QByteArray(1 << 20, 'a') + "\n"), lmsrStop},
        {"lemma_without_arrow", write("go went gone\n"), lmsrLemma},
        {"fifo", fifo, lmsrStop},
        {"above_64_MiB", huge, lmsrStop},
        {"unknown_kind", write("a\n"), 4},
    };
    for (const auto &r : rows) {
        EXPECT_FALSE(store.StartUpAndLoadList(r.file, r.kind)) << r.name;
        // A refused load leaves that kind empty, and a kind the store does not know also counts 0.
        EXPECT_EQ(store.GetWordCount(r.kind), 0) << r.name;
    }
    EXPECT_EQ(store.StoplistPosition(QStringLiteral("keep")), -1);
    // The refusal of the oversized file has to name it in the log, so that a user can find out why
    // the list is empty.
    EXPECT_TRUE(log.text().contains(huge));
}

TEST(ListWords, PalavraFromStringTakesOffWhatIsNoLetterOrDigit)
{
    // Only the two ends are trimmed: the apostrophe in "don't" and the inner stop of "e.g." stay.
    // A text with no letter or digit at all, such as "--", is returned whole and not emptied.
    const std::pair<const char *, const char *> rows[] = {
        {"\"cat\",", "cat"},
        {"(don't)", "don't"},
        {"e.g.", "e.g"},
        {"--", "--"},
        {"#", "#"},
        {"1999.", "1999"},
        {"", ""},
        {"café!", "café"},
        {"'quoted'", "quoted"},
    };
    for (const auto &[word, form] : rows)
        EXPECT_EQ(PalavraFromString(QString::fromUtf8(word)), QString::fromUtf8(form)) << word;
}

} // namespace
