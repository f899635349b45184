#include "platform/documents/rtf_reader.h"
#include "tests/platform/documents_fixtures.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

namespace {

using lx::documents::FindAndSelectMailtos;
using lx::documents::ReadRtfIntoDocument;

// The document's text as stored (no-break spaces and line separators kept), blocks on lines.
QString plain(const QTextDocument &doc)
{
    QStringList blocks;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        blocks.append(b.text());
    return blocks.join(QLatin1Char('\n'));
}

// The character format at a position of the document's plain text (the character after it).
QTextCharFormat formatAt(QTextDocument &doc, const QString &text)
{
    const int at = static_cast<int>(plain(doc).indexOf(text));
    EXPECT_GE(at, 0) << text.toStdString();
    QTextCursor c(&doc);
    c.setPosition(at + 1);
    return c.charFormat();
}

// Every anchor in the document: its text and target.
QList<QPair<QString, QString>> anchors(const QTextDocument &doc)
{
    QList<QPair<QString, QString>> out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.charFormat().isAnchor())
                out.append({f.text(), f.charFormat().anchorHref()});
        }
    }
    return out;
}

TEST(RtfReader, TextFormattingFontsAndColours)
{
    QTextDocument doc;
    const auto r = ReadRtfIntoDocument(
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New "
        "Roman;}}{\\colortbl;\\red255\\green0\\blue0;}"
        "\\pard Plain {\\b bold} {\\i italic} {\\ul under\\ulnone  not} {\\f1\\fs40 big} "
        "{\\cf1 red}\\par Next\\line line\\tab tab}",
        &doc);
    ASSERT_TRUE(r.ok) << r.problem.toStdString();
    EXPECT_EQ(plain(doc),
              QStringLiteral("Plain bold italic under not big red\nNext\u2028line\ttab"));
    EXPECT_EQ(formatAt(doc, QStringLiteral("bold")).fontWeight(), QFont::Bold);
    EXPECT_FALSE(formatAt(doc, QStringLiteral("Plain")).fontWeight() == QFont::Bold);
    EXPECT_TRUE(formatAt(doc, QStringLiteral("italic")).fontItalic());
    EXPECT_TRUE(formatAt(doc, QStringLiteral("under")).fontUnderline());
    EXPECT_FALSE(formatAt(doc, QStringLiteral("not")).fontUnderline());
    const QTextCharFormat big = formatAt(doc, QStringLiteral("big"));
    EXPECT_EQ(big.fontFamilies().toStringList(), QStringList{QStringLiteral("Times New Roman")});
    EXPECT_DOUBLE_EQ(big.fontPointSize(), 20.0);
    EXPECT_EQ(formatAt(doc, QStringLiteral("Plain")).fontFamilies().toStringList(),
              QStringList{QStringLiteral("Arial")});
    EXPECT_EQ(formatAt(doc, QStringLiteral("red")).foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(doc.blockCount(), 2);
}

TEST(RtfReader, CharactersByCodePageAndUnicode)
{
    struct Case
    {
        const char *rtf;
        QString text;
    };
    const Case cases[] = {
        // \'hh in the document's code page (1252, then 1251, 1250).
        {"{\\rtf1\\ansi\\ansicpg1252 caf\\'e9}", QStringLiteral("caf\u00e9")},
        {"{\\rtf1\\ansi\\ansicpg1251 \\'cc\\'e8\\'f0}", QStringLiteral("\u041c\u0438\u0440")},
        {"{\\rtf1\\ansi\\ansicpg1250 \\'9a}", QStringLiteral("\u0161")},
        // A multi-byte code page: two \'hh make one character.
        {"{\\rtf1\\ansi\\ansicpg932 \\'82\\'a0}", QStringLiteral("\u3042")},
        // A font's character set chooses the code page of its \'hh.
        {"{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f1\\fcharset204 X;}}\\f1 \\'e0}",
         QStringLiteral("\u0430")},
        // \uN with its fallback skipped; \uc0 skips none, \uc2 two; negative N; a pair.
        {"{\\rtf1 a\\u233?b}", QStringLiteral("a\u00e9b")},
        {"{\\rtf1\\uc2 a\\u233\\'65\\'65b}", QStringLiteral("a\u00e9b")},
        {"{\\rtf1\\uc0 a\\u233 b}", QStringLiteral("a\u00e9b")},
        {"{\\rtf1 \\u-3913?}", QStringLiteral("\uf0b7")},
        {"{\\rtf1 \\u-10179?\\u-8704?}", QString::fromUcs4(U"\U0001F600")},
        // The fallback ends at a group boundary.
        {"{\\rtf1 \\uc3\\u233{x}y}", QStringLiteral("\u00e9xy")},
        // Escapes and symbols.
        {"{\\rtf1 \\{a\\}\\\\b\\~c\\emdash\\lquote q\\rquote}",
         QStringLiteral("{a}\\b\u00a0c\u2014\u2018q\u2019")},
        // A non-breaking hyphen stays one in rich text; tracked deletions are left out.
        {"{\\rtf1 a\\_b{\\deleted gone\\par}c}", QStringLiteral("a\u2011bc")},
        // Skipped destinations, marked or known, with nested groups and \bin.
        {"{\\rtf1 a{\\*\\foo {b}{\\bin3 }}}c}d}", QStringLiteral("a")},
        {"{\\rtf1 a{\\*\\foo {b}\\bin2 }}}c}", QStringLiteral("ac")},
        {"{\\rtf1 {\\info{\\title T}}{\\stylesheet{\\s0 Normal;}}{\\pict\\bin4 }{}}}x}",
         QStringLiteral("x")},
    };
    for (const Case &c : cases) {
        QTextDocument doc;
        const auto r = ReadRtfIntoDocument(QByteArray(c.rtf), &doc);
        EXPECT_EQ(plain(doc), c.text) << c.rtf;
        Q_UNUSED(r);
    }
}

TEST(RtfReader, HyperlinkFieldsBecomeAnchors)
{
    QTextDocument doc;
    const auto r = ReadRtfIntoDocument(
        "{\\rtf1 See {\\field{\\*\\fldinst{HYPERLINK \"https://example.org/a\"}}"
        "{\\fldrslt{\\ul the site}}} and "
        "{\\field{\\*\\fldinst HYPERLINK \\\\l \"part2\" }{\\fldrslt part two}}, "
        "{\\field{\\*\\fldinst PAGE }{\\fldrslt 3}} end, "
        "{\\field{\\*\\fldinst HYPERLINK {\\field{\\*\\fldinst REF a}{\\fldrslt "
        "\"https://x.org\"}}}"
        "{\\fldrslt nested}}.}",
        &doc);
    ASSERT_TRUE(r.ok) << r.problem.toStdString();
    EXPECT_EQ(plain(doc), QStringLiteral("See the site and part two, 3 end, nested."));
    const auto links = anchors(doc);
    ASSERT_EQ(links.size(), 3);
    EXPECT_EQ(links[0],
              qMakePair(QStringLiteral("the site"), QStringLiteral("https://example.org/a")));
    EXPECT_EQ(links[1], qMakePair(QStringLiteral("part two"), QStringLiteral("#part2")));
    // A field nested in the instruction gives it its result, not its code.
    EXPECT_EQ(links[2], qMakePair(QStringLiteral("nested"), QStringLiteral("https://x.org")));
}

// Damaged files: the text up to the damage, an answer that says so, quickly.
TEST(RtfReader, DamagedFilesKeepTheTextBeforeTheDamage)
{
    const QByteArray deep =
        "{\\rtf1 ok" + QByteArray(100000, '{') + "x" + QByteArray(100000, '}') + "}";
    const QByteArray justDeepEnough =
        "{\\rtf1 ok" + QByteArray(255, '{') + "x" + QByteArray(255, '}') + "}";
    struct Case
    {
        QByteArray rtf;
        bool ok;
        QString text;
    };
    const Case cases[] = {
        {"{\\rtf1 complete}", true, QStringLiteral("complete")},
        {"{\\rtf1 truncated {\\b in a gr", false, QStringLiteral("truncated in a gr")},
        {"{\\rtf1 missing close", false, QStringLiteral("missing close")},
        {"{\\rtf1 closed early} after", true, QStringLiteral("closed early")},
        {"{\\rtf1 a}}}}}", true, QStringLiteral("a")},
        {"{\\rtf1 ends in a word\\", false, QStringLiteral("ends in a word")},
        {"{\\rtf1 ends in hex\\'4", false, QStringLiteral("ends in hex")},
        {"{\\rtf1 bad hex\\'zzx}", true, QStringLiteral("bad hexx")},
        {"{\\rtf1 huge \\u99999999999999999999 n\\fs99999999999 b}", true,
         QStringLiteral("huge b")},
        {"{\\rtf1 a\\bin99999999999999999999", false, QStringLiteral("a")},
        {"{\\rtf1 a\\bin-5 b}", true, QStringLiteral("ab")},
        {"{\\rtf1 a\\uc999999999\\u65 bcd}", true, QStringLiteral("aA")},
        {"{\\rtf1 a\\cf999\\f999 b}", true, QStringLiteral("ab")},
        {deep, false, QStringLiteral("ok")},
        {justDeepEnough, true, QStringLiteral("okx")},
        {"not rtf at all", false, QString()},
        {"", false, QString()},
    };
    for (const Case &c : cases) {
        QTextDocument doc;
        QElapsedTimer t;
        t.start();
        const auto r = ReadRtfIntoDocument(c.rtf, &doc);
        EXPECT_LT(t.elapsed(), 2000) << c.rtf.left(40).toStdString();
        EXPECT_EQ(r.ok, c.ok) << c.rtf.left(40).toStdString();
        EXPECT_EQ(r.ok, r.problem.isEmpty());
        EXPECT_EQ(plain(doc), c.text) << c.rtf.left(40).toStdString();
    }
}

TEST(RtfReader, MailAddressesBecomeLinksOnce)
{
    QTextDocument doc;
    ReadRtfIntoDocument("{\\rtf1 Write to ann.lee@example.co.uk or {\\field{\\*\\fldinst HYPERLINK "
                        "\"mailto:bob@example.org\"}{\\fldrslt bob@example.org}}.\\par "
                        "Not one: a@b, @example.org.}",
                        &doc);
    EXPECT_EQ(FindAndSelectMailtos(&doc), 1);
    const auto links = anchors(doc);
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links[0], qMakePair(QStringLiteral("ann.lee@example.co.uk"),
                                  QStringLiteral("ann.lee@example.co.uk")));
    EXPECT_EQ(links[1].second, QStringLiteral("mailto:bob@example.org"));
    EXPECT_EQ(FindAndSelectMailtos(&doc), 0);
}

// A document layout that lays out nothing and counts how often the document turns to it: each
// time, a real layout lays out the changed paragraph again.
class CountingLayout final : public QAbstractTextDocumentLayout
{
public:
    explicit CountingLayout(QTextDocument *doc) : QAbstractTextDocumentLayout(doc) {}

    mutable int requests = 0;

    void draw(QPainter *, const PaintContext &) override {}
    int hitTest(const QPointF &, Qt::HitTestAccuracy) const override { return -1; }
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override { return {}; }
    QRectF frameBoundingRect(QTextFrame *) const override { return {}; }
    QRectF blockBoundingRect(const QTextBlock &) const override
    {
        ++requests;
        return {};
    }

protected:
    void documentChanged(int, int, int) override { ++requests; }
};

// A paragraph of many runs is read, and its many addresses marked, with the layout updated a
// few times in all, not once per run or address (which made both quadratic in the paragraph).
TEST(RtfReader, LayoutIsUpdatedOncePerReadAndMarking)
{
    constexpr int kCount = 500;
    QByteArray rtf = "{\\rtf1 ";
    QString text;
    for (int i = 0; i < kCount; ++i) {
        rtf += "\\b a\\b0  user" + QByteArray::number(i) + "@example.org ";
        text += QStringLiteral("a user%1@example.org ").arg(i);
    }
    rtf += "}";
    QTextDocument doc;
    auto *layout = new CountingLayout(&doc);
    doc.setDocumentLayout(layout);
    layout->requests = 0;
    ASSERT_TRUE(ReadRtfIntoDocument(rtf, &doc).ok);
    EXPECT_LE(layout->requests, 3);
    EXPECT_EQ(plain(doc), text);
    int boldRuns = 0;
    for (auto it = doc.begin().begin(); !it.atEnd(); ++it)
        boldRuns += it.fragment().charFormat().fontWeight() == QFont::Bold ? 1 : 0;
    EXPECT_EQ(boldRuns, kCount);

    layout->requests = 0;
    EXPECT_EQ(FindAndSelectMailtos(&doc), kCount);
    EXPECT_LE(layout->requests, 2);
    const auto links = anchors(doc);
    ASSERT_EQ(links.size(), kCount);
    EXPECT_EQ(links[7],
              qMakePair(QStringLiteral("user7@example.org"), QStringLiteral("user7@example.org")));
    EXPECT_EQ(plain(doc), text);
}

TEST(RtfReader, MissingFileLeavesTheDocumentEmpty)
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("old"));
    const auto r = lx::documents::LoadRtfFile(QStringLiteral("/nonexistent/teacher.rtf"), &doc);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(doc.isEmpty());
}

// Damaged copies of a real notes file (cut anywhere, bytes changed to RTF's special
// characters) are read without a crash or a hang; a cut copy keeps a prefix of the text.
TEST(RtfReader, MutatedNotesNeverCrashOrHang)
{
    QFile f(QStringLiteral(LX_SOURCE_DIR "/programs/teacher/teacher.rtf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray notes = f.readAll();
    QTextDocument whole;
    ASSERT_TRUE(ReadRtfIntoDocument(notes, &whole).ok);
    const QString wholeText = plain(whole);
    std::mt19937 random(17);
    const char special[] = {'{', '}', '\\', '\'', '9', '-', ' ', '\0', '*', 'u'};
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 300; ++i) {
        QByteArray damaged = notes;
        if (i % 3 == 0) {
            damaged.truncate(static_cast<qsizetype>(random() % notes.size()));
            QTextDocument doc;
            const auto r = ReadRtfIntoDocument(damaged, &doc);
            EXPECT_FALSE(r.ok && damaged.size() < notes.size() - 2);
            EXPECT_TRUE(wholeText.startsWith(
                plain(doc).chopped(std::min<qsizetype>(plain(doc).size(), 8))));
            continue;
        }
        for (int k = 0; k < 1 + i % 7; ++k)
            damaged[static_cast<qsizetype>(random() % damaged.size())] =
                special[random() % sizeof special];
        QTextDocument doc;
        ReadRtfIntoDocument(damaged, &doc);
        FindAndSelectMailtos(&doc);
    }
    EXPECT_LT(t.elapsed(), 20000);
}

// Plain-text output: what each construct gives, and what fails.
TEST(RtfText, PlainTextOfConstructs)
{
    struct Case
    {
        const char *name;
        QByteArray rtf;
        bool ok;
        QString text;
    };
    const Case cases[] = {
        {"marks", "{\\rtf1 a\\par b\\line c\\tab d\\page e\\sect f}", true,
         QStringLiteral("a\r\nb\r\nc\td\r\ne\r\nf")},
        {"table_rows_cells",
         "{\\rtf1\\trowd\\cellx1\\cellx2\\pard\\intbl a\\cell b\\cell\\row\\trowd\\pard\\intbl "
         "c\\cell\\cell\\row\\pard after\\par}",
         true, QStringLiteral("a\tb\r\nc\t\r\nafter\r\n")},
        {"nested_table_cells",
         "{\\rtf1\\intbl a\\cell\\itap2 b\\nestcell c\\nestcell{\\*\\nesttableprops\\trowd "
         "x}\\nestrow d\\cell\\row}",
         true, QStringLiteral("a\tb\tc\r\nd\r\n")},
        {"font_charset_before_ansicpg",
         "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 A;}{\\f1\\fcharset161 G;}}\\f0 \\'e0 \\f1 "
         "\\'e1}",
         true, QStringLiteral("\u0430 \u03b1")},
        {"field_result_kept",
         "{\\rtf1 {\\field{\\*\\fldinst{ HYPERLINK \"https://x.org\" }}{\\fldrslt link}} "
         "{\\field{\\*\\fldinst PAGE}{\\fldrslt 7}}}",
         true, QStringLiteral("link 7")},
        {"skipped_destinations_and_bin",
         "{\\rtf1{\\info{\\author A}}{\\*\\generator G;}{\\pict\\bin3 {}}}x{\\header h}y}", true,
         QStringLiteral("xy")},
        {"unicode_with_fallback", "{\\rtf1\\uc1 \\u20320?\\u22909?}", true,
         QStringLiteral("\u4f60\u597d")},
        {"non_breaking_hyphen", "{\\rtf1 non\\_breaking}", true, QStringLiteral("non-breaking")},
        {"deleted_text_left_out",
         "{\\rtf1 kept {\\deleted gone\\par\\tab\\u937?}{\\deleted\\i x\\deleted0 back}"
         "{\\deleted1 y\\plain  z}\\par}",
         true, QStringLiteral("kept back z\r\n")},
        {"deleted_cells_and_row_left_out",
         "{\\rtf1\\intbl a\\cell b\\cell\\row{\\deleted\\intbl c\\cell d\\cell\\row}e}", true,
         QStringLiteral("a\tb\r\ne")},
        {"deleted_field_left_out",
         "{\\rtf1 a{\\deleted{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}}b}", true,
         QStringLiteral("ab")},
        // IF { MERGEFIELD name } = "x" "yes" "no": only the outer field's result is text.
        {"nested_field_result_in_code_left_out",
         "{\\rtf1 Nested {\\field{\\*\\fldinst { IF }{\\field{\\*\\fldinst { MERGEFIELD name }}"
         "{\\fldrslt {INNERRES}}}{ = \"x\" \"yes\" \"no\" }}{\\fldrslt {OUTERRES}}} tail.}",
         true, QStringLiteral("Nested OUTERRES tail.")},
        {"field_in_a_result_kept",
         "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt see {\\field{\\*\\fldinst "
         "PAGEREF a}{\\fldrslt 4}}.}}}",
         true, QStringLiteral("see 4.")},
        {"still_rich_text", "{\\rtf1 \\{\\\\rtf1 inner\\}}", false, QString()},
        {"not_rich_text", "plain words", false, QString()},
        {"truncated", "{\\rtf1 abc{\\b de", false, QString()},
        {"nested_too_deep", "{\\rtf1 " + QByteArray(300, '{') + "x" + QByteArray(300, '}') + "}",
         false, QString()},
    };
    for (const Case &c : cases) {
        QString text;
        QString error;
        EXPECT_EQ(lx::documents::RtfText(c.rtf, text, error), c.ok)
            << c.name << " " << error.toStdString();
        EXPECT_EQ(text, c.text) << c.name;
        EXPECT_EQ(error.isEmpty(), c.ok) << c.name;
    }
}

TEST(RtfText, SampleGivesTheSourceText)
{
    QString text;
    QString error;
    ASSERT_TRUE(
        lx::documents::RtfFileText(lx_test_documents::FixturePath("sample.rtf"), text, error))
        << error.toStdString();
    EXPECT_EQ(text, lx_test_documents::SampleText());
    EXPECT_FALSE(lx::documents::RtfFileText(QStringLiteral("/nonexistent/a.rtf"), text, error));
}

TEST(RtfText, DamagedCopiesFailCleanly)
{
    const QByteArray sample = lx_test_documents::FixtureBytes("sample.rtf");
    QString whole;
    QString error;
    ASSERT_TRUE(lx::documents::RtfText(sample, whole, error));
    lx_test_documents::ExpectCleanOnDamage(
        sample, whole,
        [](const QByteArray &b, QString &t, QString &e) { return lx::documents::RtfText(b, t, e); },
        1000);
}

} // namespace
