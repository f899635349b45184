// The conversion file and the rule engine: parsing rule lines and applying rules to texts.

#include "programs/recaster/file_conversion.h"

#include <deque>
#include <gtest/gtest.h>
#include <string_view>

namespace {
using namespace std::literals;

// Builds a converter whose rules come from a conversion file's text.
struct RuleRun
{
    explicit RuleRun(const QString &rules, TFileConvertType mode = TC_multiple_changes)
        : conv(0x0809, [this](const QString &context, const QString &rule) {
              contexts.append(context);
              asked.append(rule);
              const int a = answers.empty() ? 5 : answers.front();
              if (!answers.empty())
                  answers.pop_front();
              return a;
          })
    {
        conv.conversionlist.mode = mode;
        loaded = conv.conversionlist.LoadFromStream(rules.toUtf8());
        prepared = conv.PreparedForConversion();
    }

    QString apply(const QString &text)
    {
        conv.plain.SetText(text);
        conv.ApplyTheRules();
        return conv.plain.Text();
    }

    TTextConverter conv;
    std::deque<int> answers;
    QStringList contexts;
    QStringList asked;
    bool loaded = false;
    bool prepared = false;
};

struct ApplyCase
{
    const char *name;
    std::u16string_view rules; // lines of a conversion file
    std::u16string_view text;
    std::u16string_view expected;
    int alterations;
};

QString qs(std::u16string_view s)
{
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

class RuleApplication : public testing::TestWithParam<ApplyCase>
{
};

TEST_P(RuleApplication, GivesTheExpectedText)
{
    const ApplyCase &c = GetParam();
    RuleRun run(qs(c.rules));
    ASSERT_TRUE(run.prepared);
    EXPECT_EQ(run.apply(qs(c.text)), qs(c.expected));
    EXPECT_EQ(run.conv.alterations_made, c.alterations);
}

const ApplyCase kApplyCases[] = {
    {"shortening_fills_nothing", u"/U \"abc\" -> \"xy\"", u"abcd", u"xyd", 1},
    {"lengthening_twice", u"/U \"ab\" -> \"xyz\"", u"abab", u"xyzxyz", 2},
    {"lengthening_keeps_last_character", u"/U \"ab\" -> \"xyz\"", u"cabd", u"cxyzd", 1},
    {"whole_word_by_default", u"\"cat\" -> \"dog\"", u"cat concatenate Cat", u"dog concatenate dog",
     2},
    {"flag_group_makes_case_count", u"/ \"cat\" -> \"dog\"", u"cat Cat", u"dog Cat", 1},
    {"I_ignores_case", u"/I \"cat\" -> \"dog\"", u"cat CAT", u"dog dog", 2},
    {"end_asterisk_lifts_the_boundary", u"\"colour*\" -> \"color\"", u"colours colour",
     u"colors color", 2},
    {"start_asterisk", u"\"*ing\" -> \"ed\"", u"walking ing", u"walked ed", 2},
    {"inner_wildcard_shortest_match", u"\"<b*>\" -> \"[\"", u"<b>x</b> <br/>", u"[x</b> [", 2},
    {"wildcard_span_limit", u"\"<*(3)>\" -> \"\"", u"<ab> <abcd>", u" <abcd>", 1},
    {"equal_length_refill_keeps_breaks", u"\"a*z\" -> \"123\"", u"a\r\nbcz end", u"123\r   end", 1},
    {"equal_length_exact", u"\"cat\" -> \"dog\"", u"a cat", u"a dog", 1},
    {"wildcard_match_lengthened", u"\"a*z\" -> \"12345\"", u"abz", u"12345", 1},
    {"number_code", u"\"page #\" -> \"p\"", u"page 12 and page 3 page x", u"p and p page x", 2},
    {"any_character", u"\"c?t\" -> \"X\"", u"cat cut coat", u"X X coat", 2},
    {"span_first_only", u"\"<note~</note>\" -> \"\"", u"a <note>x</note> b <note>y</note>",
     u"a  b <note>y</note>", 1},
    {"span_longer_replacement_fits", u"\"[~]\" -> \"LONGER\"", u"x[]y", u"xLONGERy", 1},
    {"enter_and_tab", u"\"<Enter>\" -> \"<Tab>\"", u"a\r\nb", u"a\tb", 1},
    {"chr_placeholder_is_literal", u"\"{CHR(42)}\" -> \"star\"", u"a*b", u"astarb", 1},
    {"chr_question_mark", u"\"{CHR(63)}\" -> \"!\"", u"why? x", u"why! x", 1},
    {"literal_flag", u"/L \"a*\" -> \"b\"", u"a* ab", u"b ab", 1},
    {"users_private_filler_kept", u"/U \"x\" -> \"\"", u"\uF8FFx\uF8FF", u"\uF8FF\uF8FF", 1},
    {"text_after_nul_kept", u"/U \"a\" -> \"bb\"", u"a\u0000a"sv, u"bb\u0000bb"sv, 2},
    {"upper_case_keeps_positions", u"\"cat\" -> \"dog\"", u"Stra\u00DFe cat", u"Stra\u00DFe dog",
     1},
    {"sharp_s_matches_itself", u"\"stra\u00DFe\" -> \"road\"", u"STRA\u00DFE", u"road", 1},
    {"rules_run_in_order", u"\"a\" -> \"b\"\n\"b\" -> \"c\"", u"a b", u"c c", 3},
    {"later_rule_sees_earlier_output", u"\"cat\" -> \"dog house\"\n\"dog\" -> \"x\"", u"cat dog",
     u"x house x", 3},
    {"all_tags_line", u"\"<*>\" -> \"\"", u"<p class=\"a\">Hi</p> 1 < 2", u"Hi 1 < 2", 0},
    {"addition_rule_changes_nothing", u"/A \"add\" -> \"x\"", u"add", u"add", 0},
    {"bad_lines_dropped", u" \"a\" -> \"b\"\n\"a\" -> \"c\"\nnonsense\n\"q -> \"z\"", u"a q",
     u"c q", 1},
};

INSTANTIATE_TEST_SUITE_P(Rules, RuleApplication, testing::ValuesIn(kApplyCases),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(RuleEngine, ConfirmationAnswersDecideEachReplacement)
{
    RuleRun run(QStringLiteral("/C \"a\" -> \"b\""));
    run.answers = {6, 5, 10};
    EXPECT_EQ(run.apply(QStringLiteral("a a a a")), QStringLiteral("b a b b"));
    EXPECT_EQ(run.asked.size(), 3);
    EXPECT_EQ(run.asked.front(), QStringLiteral("/C \"a\" -> \"b\""));
    EXPECT_EQ(run.contexts.front(), QStringLiteral("a a a a"));
    EXPECT_EQ(run.conv.alterations_made, 4);
    EXPECT_EQ(run.conv.confirm_status, 10);
}

TEST(RuleEngine, NoToAllFromAnEarlierFileAsksNothing)
{
    RuleRun run(QStringLiteral("/C \"a\" -> \"b\""));
    run.conv.confirm_status = 9;
    EXPECT_EQ(run.apply(QStringLiteral("a a")), QStringLiteral("a a"));
    EXPECT_TRUE(run.asked.isEmpty());
}

TEST(RuleEngine, AllTagsLineSwitchesTheOptionOnAndRemovesLongTags)
{
    RuleRun run(QStringLiteral("\"<*>\" -> \"\""));
    EXPECT_TRUE(run.conv.fcut_all_tags);
    const QString longTag = u'<' + QString(998, u'a') + u'>'; // 1,000 characters
    const QString tooLong = u'<' + QString(999, u'a') + u'>'; // 1,001 characters
    EXPECT_EQ(run.apply(longTag + u'x'), QStringLiteral("x"));
    EXPECT_EQ(run.apply(tooLong), tooLong);
}

struct ParseCase
{
    const char *name;
    const char16_t *line;
    bool made;
    TMySearchFlags flags;
    const char16_t *from;
    const char16_t *to;
    int span;
};

class RuleParsing : public testing::TestWithParam<ParseCase>
{
};

TEST_P(RuleParsing, GivesTheRecord)
{
    const ParseCase &c = GetParam();
    TTextConverterTranslationList list;
    list.mode = TC_multiple_changes;
    const auto rule = list.ParseConversionRule(QString::fromUtf16(c.line));
    ASSERT_EQ(rule != nullptr, c.made);
    if (!rule)
        return;
    EXPECT_EQ(rule->data.flags, c.flags);
    EXPECT_EQ(rule->data.convert_from, QString::fromUtf16(c.from));
    EXPECT_EQ(rule->data.convert_to, QString::fromUtf16(c.to));
    EXPECT_EQ(rule->data.asterisk_search, c.span);
}

const ParseCase kParseCases[] = {
    {"plain", u"\"a\" -> \"b\"", true, 0, u"a", u"b", 1000},
    {"group_case_and_confirm", u"/C \"a\" -> \"b\"", true, 6, u"a", u"b", 1000},
    {"group_ignore_case", u"/IC \"a\" -> \"b\"", true, 2, u"a", u"b", 1000},
    {"wildcard_codes", u"\"a*b?c#\" -> \"x*\"", true, 0, u"a\u001Db\u001Cc\u001B", u"x*", 1000},
    {"span_count", u"\"<*(200)>\" -> \"\"", true, 0, u"<\u001D>", u"", 200},
    {"huge_span_clamped", u"\"<*(99999999999999999999)>\" -> \"\"", true, 0, u"<\u001D>", u"",
     1000000},
    {"unbounded_letter", u"/U \"ab\" -> \"c\"", true, 4, u"\u001Dab\u001D", u"c", 1000},
    {"text_after_closing_quote_ignored", u"\"a\" -> \"b\" trailing", true, 0, u"a", u"b", 1000},
    {"quotes_inside", u"\"say \"hi\"\" -> \"x\"", true, 0, u"say \"hi\"", u"x", 1000},
    {"unclosed_quotes_taken_whole", u"\"a\" -> \"b", true, 0, u"a", u"\"b", 1000},
    {"unclosed_from_taken_whole", u"a\" -> \"b\"", true, 0, u"a\"", u"b", 1000},
    {"empty_from", u"\"\" -> \"b\"", false, 0, u"", u"", 0},
    {"no_separator", u"\"a\" to \"b\"", false, 0, u"", u"", 0},
    {"group_without_rule", u"/C", false, 0, u"", u"", 0},
};

INSTANTIATE_TEST_SUITE_P(Lines, RuleParsing, testing::ValuesIn(kParseCases),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(ConversionFile, BigEndianReadsLikeLittleEndian)
{
    const QString text = QStringLiteral("\"\u00E9t\u00E9\" -> \"summer\"\r\n/C \"b\" -> \"c\"");
    QByteArray le("\xFF\xFE", 2);
    QByteArray be("\xFE\xFF", 2);
    for (const QChar c : text) {
        le.append(static_cast<char>(c.unicode() & 0xFF))
            .append(static_cast<char>(c.unicode() >> 8));
        be.append(static_cast<char>(c.unicode() >> 8))
            .append(static_cast<char>(c.unicode() & 0xFF));
    }
    TTextConverterTranslationList a;
    TTextConverterTranslationList b;
    ASSERT_TRUE(a.LoadFromStream(le));
    ASSERT_TRUE(b.LoadFromStream(be));
    EXPECT_TRUE(a.fInUnicode);
    ASSERT_EQ(a.Count(), 2);
    ASSERT_EQ(b.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(a.Items(i).data.convert_from, b.Items(i).data.convert_from);
        EXPECT_EQ(a.Items(i).data.flags, b.Items(i).data.flags);
    }
    EXPECT_EQ(a.Items(0).data.convert_from, QStringLiteral("\u00E9t\u00E9"));
}

TEST(ConversionFile, ShortOrMissingFilesGiveNoRules)
{
    TTextConverter conv(0x0409);
    EXPECT_FALSE(conv.TranslationFileProcessed(QStringLiteral("/nonexistent/rules.txt"),
                                               TC_multiple_changes));
    TTextConverterTranslationList list;
    EXPECT_FALSE(list.LoadFromStream(QByteArray("\"")));
    EXPECT_EQ(list.Count(), 0);
}

TEST(ConversionFile, EightBitFileReadInTheCodePage)
{
    TTextConverterTranslationList list;
    list.SetEightBitCodePage(1252);
    ASSERT_TRUE(list.LoadFromStream(QByteArray("\"caf\xE9\" -> \"x\"")));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Items(0).data.convert_from, QStringLiteral("caf\u00E9"));
}

TEST(ConversionFile, AsterisksAtEndsClearTheWarning)
{
    TTextConverter conv(0x0409);
    conv.conversionlist.mode = TC_multiple_changes;
    ASSERT_TRUE(conv.conversionlist.LoadFromStream(QByteArray("\"a\" -> \"b\"\n\"c\" -> \"d\"")));
    EXPECT_TRUE(conv.TranslationFileForgotAsterisks());
    ASSERT_TRUE(conv.conversionlist.LoadFromStream(QByteArray("\"a\" -> \"b\"\n\"c*\" -> \"d\"")));
    EXPECT_FALSE(conv.TranslationFileForgotAsterisks());
}

TEST(ConversionFile, OptionLettersSetTheListOptions)
{
    TTextConverterTranslationList list;
    ASSERT_TRUE(list.LoadFromStream(QByteArray("/E \"a\" -> \"b\"\n/S \"c\" -> \"d\"")));
    EXPECT_TRUE(list.cut_double_crlf());
    EXPECT_TRUE(list.cut_spaces());
    ASSERT_TRUE(list.LoadFromStream(QByteArray("/S \"a\" -> \"b\"\n\"c\" -> \"d\"")));
    EXPECT_FALSE(list.cut_spaces()); // the S of the last line counts
}

TEST(OneChange, BuildsTheFlagGroupFromTheOptions)
{
    TTextConverter conv(0x0409);
    ASSERT_TRUE(conv.TranslationOneOffStringsProcessed(QStringLiteral("a"), QStringLiteral("b"),
                                                       false, false, true, false, false, false));
    ASSERT_EQ(conv.conversionlist.Count(), 1);
    const TConverterParametersRec &r = conv.conversionlist.Items(0).data;
    EXPECT_EQ(r.original_string, QStringLiteral("/IC \"a\" -> \"b\""));
    EXPECT_EQ(r.flags, lxsearch::sfConfirm);
    EXPECT_FALSE(conv.TranslationOneOffStringsProcessed(QString(), QStringLiteral("b"), true, false,
                                                        false, false, false, false));
}

} // namespace
