// The edge cases of decoding, cutting, classifying and counting, one table.

#include "tests/programs/glyphcensus/census_support.h"

#include <gtest/gtest.h>

using namespace censustest;

namespace {

struct CaseRow
{
    const char *name;
    QByteArray bytes;
    const char *expected;
    const char16_t *middle = u"";
    const char16_t *header = u"";
    bool caseInsensitive = false;
    int gramLength = 0; // 0: characters mode
    bool spaces = false;
};

QByteArray u16(const char16_t *text)
{
    return utf16le(QString::fromUtf16(text));
}

const CaseRow kCases[] = {
    // Decoding.
    {"two_byte_file_is_skipped", QByteArray("ab"), ""},
    {"utf8_signature_only_gives_one_FEFF", QByteArray("\xEF\xBB\xBF"), "U+FEFF=1 | 8:1"},
    {"utf8_signature_text_ends_at_zero_byte",
     QByteArray("\xEF\xBB\xBF"
                "ab\0cd",
                8),
     "a=1 b=1 U+FEFF=1 | a@1 b@2 | 8:1"},
    {"utf16_big_endian_counted_in_its_values", QByteArray("\xFE\xFF\0A\0b", 6),
     "A=1 b=1 | A@1 b@2 | U1 R1"},
    {"utf16_odd_length_drops_last_byte",
     QByteArray("\xFF\xFE"
                "A\0b",
                5),
     "A=1 | A@1 | U1"},
    {"utf16_lone_surrogate_counted", u16(u"a\xD800"), "a=1 U+D800=1 | a@1 | U1"},
    {"utf8_without_signature", QByteArray("caf\xC3\xA9"),
     "a=1 c=1 f=1 U+00E9=1 | a@2 c@1 f@3 U+00E9@4 | 8:1"},
    {"plain_ascii_reads_as_code_page", QByteArray("cafe"), "a=1 c=1 e=1 f=1 | a@2 c@1 e@4 f@3"},
    {"ill_formed_utf8_reads_as_code_page", QByteArray("caf\xE9"),
     "a=1 c=1 f=1 U+00E9=1 | a@2 c@1 f@3 U+00E9@4"},
    {"binary_bytes_read_as_code_page", QByteArray("\x01\0\x81\xFF", 4),
     "U+0000=1 U+0001=1 U+0081=1 U+00FF=1 | U+00FF@1"},
    // Header cut: the text resumes at the marker's second character.
    {"header_abc_on_xxabcDEF", QByteArray("xxabcDEF"), "D=1 E=1 F=1 b=1 c=1 | D@3 E@4 F@5 b@1 c@2",
     u"", u"abc"},
    {"header_not_found_keeps_all", QByteArray("xyz"), "x=1 y=1 z=1 | x@1 y@2 z@3", u"", u"abc"},
    {"merge_case", QByteArray("aBc"), "A=1 B=1 C=1 | A@1 B@2 C@3", u"", u"", true},
    {"merge_case_of_sharp_s", QByteArray("\xC3\x9Fx"), "S=2 X=1 | S@1 S@2 X@3 | 8:1", u"", u"",
     true},
    // Word positions.
    {"dont_apostrophe_joins_the_word", QByteArray("don't"),
     "'=1 d=1 n=1 o=1 t=1 | '@4 d@1 n@3 o@2 t@5", u"'"},
    {"dont_without_middle_characters", QByteArray("don't"),
     "'=1 d=1 n=1 o=1 t=1 | d@1 n@3 o@2 t@1"},
    {"eleventh_letter_counts_outside_the_rows", QByteArray("abcdefghijk"),
     "a=1 b=1 c=1 d=1 e=1 f=1 g=1 h=1 i=1 j=1 k=1 | a@1 b@2 c@3 d@4 e@5 f@6 g@7 h@8 i@9 j@10"},
    {"middle_character_above_FFDC", u16(u"a\uFFE8b"), "a=1 b=1 U+FFE8=1 | a@1 b@3 U+FFE8@2 | U1",
     u"\uFFE8"},
    {"control_character", QByteArray("a\x07 b"), "U+0007=1 U+0020=1 a=1 b=1 | a@1 b@1"},
    {"hyphen_joins_when_it_does_not_break", QByteArray("x-y"), "-=1 x=1 y=1 | -@2 x@1 y@3", u"-"},
    // Chargrams.
    {"cat_is_one_initial", QByteArray("cat"), "cat/I=1", u"", u"", false, 3},
    {"two_letter_word_gives_none", QByteArray("ab cd"), "", u"", u"", false, 3},
    {"a_cat_without_spaces", QByteArray("a cat"), "cat/I=1", u"", u"", false, 3},
    {"a_cat_with_spaces", QByteArray("a cat"), "_ca/I=1 a_c/I=1 cat/F=1", u"", u"", false, 3, true},
    {"words_initial_medial_final", QByteArray("words"), "ord/M=1 rds/F=1 wor/I=1", u"", u"", false,
     3},
    {"same_chargram_at_start_and_end", QByteArray("abab"), "ab/I=1 ab/F=1 ba/M=1", u"", u"", false,
     2},
    {"chargram_at_text_end_is_final", QByteArray("xcats"), "ats/F=1 cat/M=1 xca/I=1", u"", u"",
     false, 3},
    {"repeated_chargrams_counted", QByteArray("cat cat, cat"), "cat/I=3", u"", u"", false, 3},
    {"apostrophe_inside_chargrams", QByteArray("don't"), "'t/F=1 do/I=1 n'/M=1 on/M=1", u"'", u"",
     false, 2},
    {"length_1000_on_a_short_text", QByteArray("a cat sat"), "", u"", u"", false, 1000, true},
};

class CensusCases : public testing::TestWithParam<CaseRow>
{
};

TEST_P(CensusCases, CountAsExpected)
{
    const CaseRow &row = GetParam();
    CharCensus census;
    census.li.middle_chars = QString::fromUtf16(row.middle);
    census.header_to_cut = QString::fromUtf16(row.header);
    census.case_insensitive = row.caseInsensitive;
    if (row.gramLength > 0) {
        census.analysis = TMyAnalysis::chargrams;
        census.chargram_length = row.gramLength;
        census.allow_spaces_in_chargrams = row.spaces;
    }
    census.PrepareRun();
    EXPECT_TRUE(census.AnalyseBuffer(row.bytes));
    if (row.gramLength > 0) {
        EXPECT_EQ(dumpChargrams(census), row.expected);
        EXPECT_EQ(dumpCharacters(census).find('='), std::string::npos) << "no characters counted";
    } else {
        EXPECT_EQ(dumpCharacters(census), row.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CensusCases, testing::ValuesIn(kCases),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace
