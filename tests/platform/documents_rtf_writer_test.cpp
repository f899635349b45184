#include "platform/documents/rtf_reader.h"
#include "platform/documents/rtf_writer.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <gtest/gtest.h>
#include <random>

using namespace lx::documents;

namespace {

// The body after the header (font and colour tables and the paragraph settings).
QByteArray rtfBodyOf(const QByteArray &rtf)
{
    const qsizetype at = rtf.indexOf("\\cf1\n");
    return at < 0 ? QByteArray() : rtf.mid(at + 5);
}

TEST(RtfWriter, HeaderHasFontAndColourTables)
{
    RtfLook look;
    look.fontName = QStringLiteral("Noto Sans");
    look.fontSizePt = 11;
    look.highlight = QColor(200, 10, 20);
    const QByteArray rtf = TextWithBoldRunsToRtf(u"x", {}, look);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi"));
    EXPECT_TRUE(rtf.contains("{\\fonttbl{\\f0\\fnil Noto Sans;}}"));
    EXPECT_TRUE(rtf.contains("{\\colortbl ;\\red0\\green0\\blue0;\\red200\\green10\\blue20;}"));
    EXPECT_TRUE(rtf.contains("\\fs22"));
    EXPECT_TRUE(rtf.endsWith("}\n"));
}

struct RtfCase
{
    const char *name;
    const char16_t *text;
    QList<RtfBoldRun> runs;
    QByteArray expected;
};

const RtfCase kRtfWriterCases[] = {
    {"plain_escapes", u"a{b}\\c\td", {}, "a\\{b\\}\\\\c\\tab d\n}\n"},
    {"line_breaks", u"one\r\ntwo\nthree", {}, "one\\par\ntwo\\par\nthree\n}\n"},
    {"unicode_escapes", u"é€😀", {}, "\\u233?\\u8364?\\u-10179?\\u-8704?\n}\n"},
    {"bold_runs",
     u"the cat and dog",
     {{4, 3}, {12, 3}},
     "the {\\b\\cf2 cat} and {\\b\\cf2 dog}\n}\n"},
    {"overlapping_runs_make_one", u"abcdef", {{1, 3}, {2, 3}}, "a{\\b\\cf2 bcde}f\n}\n"},
    {"run_past_the_end_clipped", u"abc", {{2, 5}}, "ab{\\b\\cf2 c}\n}\n"},
};

class RtfBody : public ::testing::TestWithParam<RtfCase>
{
};

TEST_P(RtfBody, IsWrittenAsExpected)
{
    const RtfCase &c = GetParam();
    EXPECT_EQ(rtfBodyOf(TextWithBoldRunsToRtf(QString::fromUtf16(c.text), c.runs, RtfLook{})),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, RtfBody, ::testing::ValuesIn(kRtfWriterCases),
                         [](const auto &param_info) { return std::string(param_info.param.name); });

TEST(RtfWriter, HeadLinesComeFirst)
{
    const QByteArray rtf =
        TextWithBoldRunsToRtf(u"t", {}, RtfLook{}, {QStringLiteral("A"), QStringLiteral("<b>")});
    EXPECT_EQ(rtfBodyOf(rtf), QByteArray("A\\par\n<b>\\par\nt\n}\n"));
}

// Generated texts with bold runs read back through the RTF reader to the same text (line breaks
// as paragraph breaks) and the same bold stretches.
TEST(RtfWriter, ReadsBackToTheSameTextAndBoldRuns)
{
    const QStringList pieces = {
        QStringLiteral("word"),       QStringLiteral("caf\u00E9"),   QStringLiteral("\u20AC5"),
        QStringLiteral("\U0001F600"), QStringLiteral("{x}"),         QStringLiteral("a\\b"),
        QStringLiteral(" "),          QStringLiteral("\t"),          QStringLiteral("\n"),
        QStringLiteral("\r\n"),       QStringLiteral("\u0416\u0436")};
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        QString text;
        QList<RtfBoldRun> runs;
        for (int k = 0; k < 60; ++k) {
            const QString &p = pieces[random() % pieces.size()];
            if (random() % 4 == 0 && !p.contains(u'\n'))
                runs.append({text.size(), p.size()});
            text += p;
        }
        SCOPED_TRACE(text.toStdString());
        QTextDocument doc;
        ASSERT_TRUE(ReadRtfIntoDocument(TextWithBoldRunsToRtf(text, runs, RtfLook{}), &doc).ok);
        QString expected = text;
        expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QString read;
        QList<RtfBoldRun> bold;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
            if (b != doc.begin())
                read += u'\n';
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment f = it.fragment();
                if (f.charFormat().fontWeight() >= QFont::Bold) {
                    if (!bold.isEmpty() && bold.back().start + bold.back().length == read.size())
                        bold.back().length += f.length();
                    else
                        bold.append({read.size(), f.length()});
                }
                read += f.text();
            }
        }
        EXPECT_EQ(read, expected);
        // The runs as written: adjacent ones join, positions follow the CR LF folding.
        QList<RtfBoldRun> want;
        for (const RtfBoldRun &r : runs) {
            const qsizetype crlfs = text.left(r.start).count(QStringLiteral("\r\n"));
            const RtfBoldRun m{r.start - crlfs, r.length};
            if (!want.isEmpty() && want.back().start + want.back().length == m.start)
                want.back().length += m.length;
            else
                want.append(m);
        }
        ASSERT_EQ(bold.size(), want.size());
        for (qsizetype i = 0; i < want.size(); ++i) {
            EXPECT_EQ(bold[i].start, want[i].start) << i;
            EXPECT_EQ(bold[i].length, want[i].length) << i;
        }
    }
}

// The document's text with its blocks on lines, bold letters in upper case.
QString textWithBoldUpper(const QTextDocument &doc)
{
    QString out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (b != doc.begin())
            out += u'\n';
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            out += f.charFormat().fontWeight() >= QFont::Bold ? f.text().toUpper() : f.text();
        }
    }
    return out;
}

// Every line break (CR LF, LF, CR) reads back as one paragraph break and every letter keeps its
// bold state, for a run at every position and of every length: also one that begins or ends
// between a CR and its LF.
TEST(RtfWriter, LineBreaksReadBackOnceWhereverARunBeginsOrEnds)
{
    const QString text = QStringLiteral("a\r\nb\nc\rd\r\r\ne\n\rf\r\n\r\ng\r\n");
    for (qsizetype start = 0; start < text.size(); ++start) {
        for (qsizetype length = 1; start + length <= text.size(); ++length) {
            QString expected;
            for (qsizetype i = 0; i < text.size(); ++i) {
                const QChar c = text[i];
                if (c == u'\n' && i > 0 && text[i - 1] == u'\r')
                    continue;
                if (c == u'\r' || c == u'\n')
                    expected += u'\n';
                else
                    expected += i >= start && i < start + length ? c.toUpper() : c;
            }
            QTextDocument doc;
            ASSERT_TRUE(
                ReadRtfIntoDocument(TextWithBoldRunsToRtf(text, {{start, length}}, RtfLook{}), &doc)
                    .ok);
            EXPECT_EQ(textWithBoldUpper(doc).toStdString(), expected.toStdString())
                << "run " << start << "+" << length;
        }
    }
}

// Written piece by piece, the RTF is the same; a sink that answers false ends the writing.
TEST(RtfWriter, PiecesMakeTheSameRtfAndTheSinkCanStop)
{
    QString text;
    QList<RtfBoldRun> runs;
    for (int i = 0; i < 20000; ++i) {
        runs.append({text.size(), 3});
        text += QStringLiteral("cat \u00E9t\u00E9\n");
    }
    const QByteArray whole = TextWithBoldRunsToRtf(text, runs, RtfLook{});
    QByteArray joined;
    int pieces = 0;
    const auto runAt = [&runs](qsizetype i) { return runs[i]; };
    EXPECT_TRUE(WriteTextWithBoldRunsAsRtf(text, runs.size(), runAt, RtfLook{}, {},
                                           [&](QByteArrayView piece) {
                                               ++pieces;
                                               joined += piece;
                                               return true;
                                           }));
    EXPECT_EQ(joined, whole);
    EXPECT_GT(pieces, 2);
    pieces = 0;
    EXPECT_FALSE(
        WriteTextWithBoldRunsAsRtf(text, runs.size(), runAt, RtfLook{}, {}, [&](QByteArrayView) {
            ++pieces;
            return false;
        }));
    EXPECT_EQ(pieces, 1);
}

} // namespace
