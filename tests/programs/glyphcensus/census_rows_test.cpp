// The character rows after a run, their texts, sorting and the encoding summary.

#include "platform/resources/resources.h"
#include "tests/programs/glyphcensus/census_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace censustest;

namespace {

const TCharDataRec *rowOf(const CharCensus &census, int unit)
{
    for (int i = 0; i < census.CharDataList.Count(); ++i)
        if (census.CharDataList.Row(i).code_number == unit)
            return &census.CharDataList.Row(i);
    return nullptr;
}

class CensusRows : public testing::Test
{
protected:
    void analyse(const QByteArray &bytes, const QString &middle = {})
    {
        census.li.middle_chars = middle;
        census.PrepareRun();
        ASSERT_TRUE(census.AnalyseBuffer(bytes));
        census.files_processed = 1;
        census.FillCharacterRows();
    }
    CharCensus census;
};

} // namespace

TEST_F(CensusRows, TabAndCarriageReturnRowsAlwaysLineFeedOnlyWhenCounted)
{
    analyse("ab c");
    const TCharDataRec *tab = rowOf(census, 9);
    const TCharDataRec *cr = rowOf(census, 13);
    ASSERT_TRUE(tab && cr);
    EXPECT_EQ(tab->freq, 0);
    EXPECT_EQ(tab->code_name, lx::Res(u"_LXTab"));
    EXPECT_EQ(tab->replacement, tab->code_name);
    EXPECT_EQ(cr->code_name, lx::Res(u"_LXCarriageReturn"));
    EXPECT_EQ(rowOf(census, 10), nullptr);
    EXPECT_EQ(rowOf(census, 32)->code_name, lx::Res(u"_LXSpace"));
    analyse("a\nb");
    EXPECT_EQ(rowOf(census, 10)->code_name, lx::Res(u"_LXLineFeed"));
}

TEST_F(CensusRows, KindsReplacementsAndTotal)
{
    // U+0007, a letter, a digit, punctuation, a symbol, a combining mark, a lone surrogate.
    analyse(utf16le(QString::fromUtf16(u"\u0007a1,$e\u0301") + QChar(0xDC00)));
    const TCharDataRec *bell = rowOf(census, 7);
    ASSERT_TRUE(bell);
    EXPECT_EQ(bell->replacement, QStringLiteral(" "));
    EXPECT_EQ(bell->charkind, c_other);
    EXPECT_EQ(bell->wd_class, QStringLiteral("Control"));
    EXPECT_EQ(rowOf(census, 'a')->charkind, c_letter);
    EXPECT_EQ(rowOf(census, '1')->charkind, c_digit);
    EXPECT_EQ(rowOf(census, ',')->charkind, c_punct);
    EXPECT_EQ(rowOf(census, '$')->charkind, c_other);
    EXPECT_EQ(rowOf(census, '$')->wd_class, QStringLiteral("CurrencySymbol"));
    EXPECT_EQ(rowOf(census, 0x301)->charkind, c_letter);
    EXPECT_EQ(rowOf(census, 0x301)->word_positions[1], 1);
    const TCharDataRec *lone = rowOf(census, 0xDC00);
    ASSERT_TRUE(lone);
    EXPECT_EQ(lone->code_name, QString(QChar(0xFFFD)));
    EXPECT_EQ(lone->wd_class, QStringLiteral("Surrogate"));
    // Units below 32 are not in the total.
    EXPECT_EQ(census.CharDataList.total_characters, 7);
    EXPECT_EQ(census.CharDataList.total_all_units, 8);
}

// A unit below 32 is no part of the total shown, so its percentage is its share of every unit
// counted: a text of mostly zero bytes never shows a NUL row above 100 %.
TEST_F(CensusRows, PercentagesOfUnitsBelow32)
{
    analyse(QByteArray("ab") + QByteArray(6, '\0'));
    const TCharDataList &rows = census.CharDataList;
    EXPECT_EQ(rows.total_characters, 2);
    const TCharDataRec *nul = rowOf(census, 0);
    ASSERT_TRUE(nul);
    EXPECT_EQ(nul->freq, 6);
    EXPECT_EQ(rows.PercentTotalOf(*nul), 8);
    // NUL: 6 of the 8 units, 75 %; "a": 1 of the 2 units from 32 up, 50 %.
    EXPECT_EQ(CharDataRowText(*nul, rows.PercentTotalOf(*nul), false).section(u'\t', 2, 2),
              CharPercentText(6, 8));
    EXPECT_EQ(rows.PercentTotalOf(*rowOf(census, 'a')), 2);
    EXPECT_EQ(rows.PercentTotalOf(*rowOf(census, 9)), 8);
}

// An apostrophe that joins a word counts at its position in the tables, but its row is a
// punctuation row and shows no positions; the letters after it go on counting.
TEST_F(CensusRows, PositionsOnLetterRowsOnly)
{
    analyse("don't", QStringLiteral("'"));
    EXPECT_EQ(census.PositionCount(4, u'\''), 1);
    const TCharDataRec *apostrophe = rowOf(census, '\'');
    EXPECT_EQ(apostrophe->charkind, c_punct);
    EXPECT_EQ(apostrophe->word_positions, TWordPositions{});
    EXPECT_EQ(rowOf(census, 't')->word_positions[4], 1);
}

TEST(CharRowTexts, QuotedAndPlainForms)
{
    TCharDataRec letter;
    letter.charkind = c_letter;
    letter.code_number = 'a';
    letter.code_name = letter.replacement = QStringLiteral("a");
    letter.freq = 3;
    letter.word_positions = {1, 2, 0, 0, 0, 0, 0, 0, 0, 9};
    const QString pct = CharPercentText(3, 12);
    EXPECT_EQ(CharDataRowText(letter, 12, true),
              QStringLiteral("97\t' a '\t") + pct + u'\t' + lx::Res(u"_LXLetter") +
                  QStringLiteral("\t3\t\t1\t2\t0\t0\t0\t0\t0\t0"));
    EXPECT_EQ(CharDataRowText(letter, 12, false).section(u'\t', 1, 1), QStringLiteral("a"));

    TCharDataRec quote;
    quote.charkind = c_punct;
    quote.code_number = '\'';
    quote.code_name = QStringLiteral("'");
    quote.freq = 1;
    EXPECT_EQ(CharDataRowText(quote, 0, true).section(u'\t', 1, 1), QStringLiteral("' '' '"));
    EXPECT_TRUE(CharDataRowText(quote, 0, true).endsWith(QStringLiteral("\t1\t")));

    TCharDataRec space = quote;
    space.code_number = 32;
    space.code_name = QStringLiteral("Space");
    EXPECT_EQ(CharDataRowText(space, 0, true).section(u'\t', 1, 1), QStringLiteral("Space"));

    EXPECT_DOUBLE_EQ(CharPercentValue(3, 12), 25.0);
    EXPECT_DOUBLE_EQ(CharPercentValue(3, 0), 300.0);
    EXPECT_EQ(CharPercentText(3, 0), lx::Format(QStringLiteral("%.2n %%"), {300.0}));
}

TEST(CharRowTexts, SavedToTextWritesUtf16Rows)
{
    QTemporaryDir dir;
    TCharDataList list;
    TCharDataRec rec;
    rec.charkind = c_digit;
    rec.code_number = '7';
    rec.code_name = QStringLiteral("7");
    rec.freq = 2;
    list.AddRow(rec);
    list.AddRow(rec);
    const QString name = dir.filePath(QStringLiteral("rows.txt"));
    EXPECT_TRUE(list.SavedToText(name));
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    const QString text(reinterpret_cast<const QChar *>(bytes.constData() + 2),
                       (bytes.size() - 2) / 2);
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 2);
    EXPECT_TRUE(text.startsWith(QStringLiteral("55\t7\t")));
    EXPECT_THROW(list.SavedToText(dir.filePath(QStringLiteral("no/such/folder/x.txt"))),
                 std::exception);
}

namespace {

TCharDataRec rowWith(int code, TCharKind kind, std::int64_t freq, std::int64_t pos1)
{
    TCharDataRec r;
    r.code_number = code;
    r.code_name = QString(QChar(char16_t(code)));
    r.charkind = kind;
    r.freq = freq;
    r.word_positions[0] = pos1;
    return r;
}

struct SortRow
{
    const char *name;
    int column;
    const char *order; // the code_name column after the sort
};

const SortRow kSortRows[] = {
    {"code", 0, ",1Xabz"},
    {"character", 1, ",1Xabz"},
    {"replacement_kind_descending", 2, ",1Xabz"},
    {"type_frequency_descending", 3, "zab,1X"},
    {"percentage_like_type", 4, "zab,1X"},
    {"frequency_within_kind", 5, "zabX1,"},
    {"position1_within_kind", 6, "bazX1,"},
};

class CharSorting : public testing::TestWithParam<SortRow>
{
};

TEST_P(CharSorting, ByHeaderColumn)
{
    TCharDataList list;
    list.AddRow(rowWith('b', c_letter, 5, 9));
    list.AddRow(rowWith('a', c_letter, 5, 3));
    list.AddRow(rowWith('z', c_letter, 8, 1));
    list.AddRow(rowWith('X', c_letter, 1, 0));
    list.AddRow(rowWith('1', c_digit, 1, 0));
    list.AddRow(rowWith(',', c_punct, 1, 0));
    list.SortForHeaderColumn(GetParam().column);
    std::string order;
    for (int i = 0; i < list.Count(); ++i)
        order += list.Row(i).code_name.toStdString();
    EXPECT_EQ(order, GetParam().order);
}

INSTANTIATE_TEST_SUITE_P(Table, CharSorting, testing::ValuesIn(kSortRows),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace

TEST(EncodingSummary, OneFileAndSeveral)
{
    CharCensus c;
    c.files_processed = 1;
    EXPECT_EQ(c.EncodingSummaryText(), lx::Res(u"_LXAnsi"));
    EXPECT_EQ(c.ResultsLabelText(QStringLiteral("a.txt")), QStringLiteral("a.txt"));
    c.unicode_texts = 1;
    c.unicode_reversed_texts = 1;
    EXPECT_EQ(c.EncodingSummaryText(), lx::Res(u"_LXUnicodeBigEndian"));

    c.files_processed = 7;
    c.unicode_texts = 3;
    c.unicode_reversed_texts = 1;
    c.UTF8_Texts = 2;
    EXPECT_EQ(c.EncodingSummaryText(),
              QStringLiteral("%1: 2; %2: 2; %3: 1; %4: 2")
                  .arg(lx::Res(u"_LXAnsi"), lx::Res(u"_LXUnicode"), lx::Res(u"_LXUnicodeBigEndian"),
                       lx::Res(u"_LXUTF8")));
    EXPECT_EQ(c.ResultsLabelText(QStringLiteral("a.txt")),
              lx::FormatRes(u"_LXBasedOnNmanyFiles", {std::int64_t(7)}));
}
