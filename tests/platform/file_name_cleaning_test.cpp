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
