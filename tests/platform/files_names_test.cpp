#include "platform/files/file_masks.h"
#include "platform/files/native_names.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct NameRow
{
    const char *name;
    std::string native;
    const char16_t *expected; // the suite name
};

const NameRow kNameRows[] = {
    {"ascii", "plain.txt", u"plain.txt"},
    {"utf8", "caf\xC3\xA9", u"caf\u00E9"},
    {"four_byte_utf8", "\xF0\x9F\x98\x80", u"\U0001F600"},
    {"latin1_byte", "caf\xE9", u"caf\xDCE9"},
    {"truncated_sequence", "a\xE2\x82", u"a\xDCE2\xDC82"},
    {"overlong_slash", "\xC0\xAF", u"\xDCC0\xDCAF"},
    {"encoded_surrogate", "\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},
};

class NativeNames : public ::testing::TestWithParam<NameRow>
{
};

TEST_P(NativeNames, DecodeAndRoundTrip)
{
    const NameRow &row = GetParam();
    const QByteArray native(row.native.data(), qsizetype(row.native.size()));
    const QString name = lx::files::NameFromNative(native);
    EXPECT_EQ(name, QString::fromUtf16(row.expected));
    EXPECT_EQ(lx::files::NativeFromName(name), native);
    EXPECT_EQ(lx::files::PathFromName(name).native(), row.native);
}

INSTANTIATE_TEST_SUITE_P(Files, NativeNames, ::testing::ValuesIn(kNameRows),
                         [](const auto &p) { return std::string(p.param.name); });

struct MaskRow
{
    const char *name;
    const char16_t *masks;
    const char16_t *file;
    bool matches;
};

const MaskRow kMaskRows[] = {
    {"star_dot_star_no_dot", u"*.*", u"README", true},
    {"star_alone", u"*", u"a.b.c", true},
    {"upper_mask_lower_name", u"*.TXT", u"a.txt", true},
    {"other_extension", u"*.txt", u"a.txt.bak", false},
    {"question_marks_two", u"baby??.doll", u"baby12.doll", true},
    {"question_marks_one_short", u"baby??.doll", u"baby1.doll", false},
    {"question_marks_one_long", u"baby??.doll", u"baby123.doll", false},
    {"list_second", u"*.txt;*.xml", u"b.XML", true},
    {"list_none", u"*.txt;*.xml", u"c.htm", false},
    {"blanks_and_empty_parts", u" ; *.htm ;", u"x.HTM", true},
    {"empty_list_matches_all", u"", u"anything", true},
    {"two_stars_backtrack", u"*a*b", u"xaxxab", true},
    {"two_stars_no_match", u"*a*b", u"xaxxa", false},
    {"non_ascii_case", u"\u00C9T\u00C9.*", u"\u00E9t\u00E9.txt", true},
};

class Masks : public ::testing::TestWithParam<MaskRow>
{
};

TEST_P(Masks, Match)
{
    const MaskRow &row = GetParam();
    EXPECT_EQ(lx::files::FileMaskList(QString::fromUtf16(row.masks))
                  .matches(QString::fromUtf16(row.file)),
              row.matches);
}

INSTANTIATE_TEST_SUITE_P(Files, Masks, ::testing::ValuesIn(kMaskRows),
                         [](const auto &p) { return std::string(p.param.name); });

} // namespace
