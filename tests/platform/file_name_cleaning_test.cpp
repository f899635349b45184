/*
 * Checks the routines that turn free text into file names and relative folders. Two tables and a
 * few direct cases compare input with the exact expected text, from plain cleaning up to the full
 * routine that also applies a fallback name and a length limit in bytes.
 */
#include "platform/files/file_name_cleaning.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct CleanRow
{
    const char *name;
    const char16_t *text;
    const char16_t *cleaned;
};

// Slashes go before leading dots are stripped: "../../etc/passwd" first becomes "....etcpasswd"
// and then "etcpasswd". In the other order the dots after the first slash would survive.
const CleanRow kCleanRows[] = {
    {"plain", u"Chapter One", u"Chapter One"},
    {"slashes_and_leading_dots_removed", u"../../etc/passwd", u"etcpasswd"},
    {"backslash_removed", u"a\\b", u"ab"},
    {"controls_removed", u"a\tb\u0001c\u007Fd\u0085e", u"abcde"},
    {"trimmed", u"  title  ", u"title"},
    {"dot_alone_is_empty", u" . ", u""},
    {"two_dots_alone_are_empty", u"..", u""},
    {"leading_dots_removed", u" ...x", u"x"},
    {"inner_and_end_dots_stay", u"a.b.", u"a.b."},
    {"letters_kept", u"Ærø – ŝ", u"Ærø – ŝ"},
};

class CleanedForFileNameRows : public ::testing::TestWithParam<CleanRow>
{
};

TEST_P(CleanedForFileNameRows, Cleans)
{
    EXPECT_EQ(lx::CleanedForFileName(QString::fromUtf16(GetParam().text)),
              QString::fromUtf16(GetParam().cleaned));
}

INSTANTIATE_TEST_SUITE_P(Texts, CleanedForFileNameRows, ::testing::ValuesIn(kCleanRows),
                         [](const ::testing::TestParamInfo<CleanRow> &row) {
                             return std::string(row.param.name);
                         });

TEST(WithoutDots, RemovesEveryDot)
{
    EXPECT_EQ(lx::WithoutDots(QStringLiteral("bible.kjv.txt")), QStringLiteral("biblekjvtxt"));
    EXPECT_EQ(lx::WithoutDots(QStringLiteral("plain")), QStringLiteral("plain"));
}

// A typed folder stays inside the folder it is appended to.
TEST(SafeRelativeFolder, DropsEmptyDotAndDotDotSteps)
{
    const struct
    {
        const char *typed;
        const char *kept;
    } rows[] = {{"converted", "converted"},
                {"../a//./b/", "a/b"},
                {"/abs/x", "abs/x"},
                {"..", ""},
                {"...", "..."},
                {"", ""}};
    for (const auto &row : rows)
        EXPECT_EQ(lx::SafeRelativeFolder(QString::fromLatin1(row.typed)),
                  QString::fromLatin1(row.kept))
            << row.typed;
}

} // namespace

TEST(AcceptableFilename, CleanedCutAtACharacterBoundaryAndNeverEmpty)
{
    EXPECT_EQ(lx::AcceptableFilename(QStringLiteral("texts_lord/god, ../x")),
              QStringLiteral("texts_lordgod, ..x"));
    // Nothing is left of this text after cleaning, so the default name is used; the call below
    // passes its own fallback instead.
    EXPECT_EQ(lx::AcceptableFilename(QStringLiteral(" ./\\ \t")), QStringLiteral("untitled"));
    EXPECT_EQ(lx::AcceptableFilename(QString(), QStringLiteral("concordance")),
              QStringLiteral("concordance"));
    // 300 search-word letters of two bytes each: 127 of them fit in 255 bytes.
    const QString cut = lx::AcceptableFilename(QString(300, QChar(0x00E9)));
    // 127 letters take 254 bytes and a 128th would make 256, so one byte of the limit stays
    // unused.
    EXPECT_EQ(cut, QString(127, QChar(0x00E9)));
    // A pair of four bytes is never split; a held raw byte counts one.
    const QString pairs = QString(252, u'a') + QString::fromUcs4(U"\U0001F600\U0001F600");
    // 252 letters and one pair need 256 bytes, so the whole pair is dropped. A size of 253 would
    // mean that half of it was left behind.
    EXPECT_EQ(lx::AcceptableFilename(pairs).size(), 252);
    const QString raw = QString(254, u'a') + QChar(0xDC80) + QStringLiteral("bc");
    // The raw byte is the 255th and fits. Counted as three bytes, like other characters in its
    // range, it would have been cut along with "bc".
    EXPECT_EQ(lx::AcceptableFilename(raw), QString(254, u'a') + QChar(0xDC80));
    EXPECT_LE(lx::AcceptableFilename(QString(400, u'x')).toUtf8().size(), 255);
}
