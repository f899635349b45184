#include "platform/documents/document_writers_install.h"
#include "platform/documents/rtf_reader.h"
#include "platform/documents/rtf_writer.h"
#include "platform/text/rich_text.h"
#include "platform/workbook/document_writers.h"
#include "tests/support/file_bytes.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/suite_home.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <cstdio>
#include <gtest/gtest.h>

namespace {

constexpr std::int32_t kBlue = 0x00FF0000; // 0x00BBGGRR
constexpr std::int32_t kRed = 0x000000FF;

// What an export writes: three heading lines in size 12, then rows of cells ending in tabs.
lx::RichText sampleText()
{
    lx::RichText rt;
    rt.setSize(12);
    rt.insert(QStringLiteral("Lantrovex Controller\r\nWord list\r\n/data/list.lst\r\n"));
    rt.setColour(kBlue);
    rt.insert(QStringLiteral("the"));
    rt.setSize(10);
    rt.setColour(kRed);
    rt.insert(QString::fromUtf16(u"\t{1}\\\t😀é\t"));
    rt.lineBreak();
    return rt;
}

struct LineCase
{
    const char *name;
    const char16_t *inserted;
    qsizetype lines;
};

const LineCase kLineCases[] = {
    {"empty", u"", 0},
    {"one_line", u"a", 1},
    {"ending_in_a_break", u"a\r\n", 1},
    {"two_lines", u"a\nb", 2},
    {"cr_alone_ends_a_line", u"a\rb\r", 2},
    {"only_breaks", u"\n\n", 2},
};

class RichTextLines : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(RichTextLines, AreCountedAsARichEditCountsThem)
{
    lx::RichText rt;
    rt.insert(QString::fromUtf16(GetParam().inserted));
    EXPECT_EQ(rt.lineCount(), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(RichText, RichTextLines, ::testing::ValuesIn(kLineCases),
                         [](const auto &param_info) { return std::string(param_info.param.name); });

TEST(RichText, RunsKeepTheSelectionsLookAndJoinWhenItStays)
{
    const lx::RichText rt = sampleText();
    ASSERT_EQ(rt.runs().size(), 3);
    EXPECT_EQ(rt.runs()[0].size, 12);
    EXPECT_EQ(rt.runs()[1].colour, kBlue);
    EXPECT_EQ(rt.runs()[2].text, QString::fromUtf16(u"\t{1}\\\t😀é\t\n"));
    EXPECT_EQ(rt.lineCount(), 4);
}

TEST(RichTextRtf, SizesColoursTabsAndPairsAreWrittenAndReadBack)
{
    const QByteArray rtf = lx::documents::RichTextToRtf(sampleText());
    EXPECT_TRUE(rtf.contains("{\\colortbl ;\\red0\\green0\\blue0;\\red0\\green0\\blue255;"
                             "\\red255\\green0\\blue0;}"))
        << rtf.constData();
    EXPECT_TRUE(rtf.contains("{\\fs24\\cf1 Lantrovex Controller\\par\n"));
    EXPECT_TRUE(rtf.contains("{\\fs24\\cf2 the}"));
    EXPECT_TRUE(rtf.contains("{\\fs20\\cf3 \\tab \\{1\\}\\\\\\tab \\u-10179?\\u-8704?\\u233?\\tab "
                             "\\par\n}"));

    QTextDocument doc;
    lx::documents::ReadRtfIntoDocument(rtf, &doc);
    EXPECT_EQ(doc.toPlainText(),
              QString::fromUtf16(u"Lantrovex Controller\nWord list\n/data/list.lst\nthe\t{1}\\\t"
                                 u"😀é\t\n"));
    // The colours of the search word and of the cells after it.
    const QTextBlock row = doc.findBlockByNumber(3);
    QStringList looks;
    for (auto it = row.begin(); !it.atEnd(); ++it)
        looks << QStringLiteral("%1 %2")
                     .arg(it.fragment().charFormat().foreground().color().name())
                     .arg(it.fragment().charFormat().fontPointSize());
    EXPECT_EQ(looks, (QStringList{QStringLiteral("#0000ff 12"), QStringLiteral("#ff0000 10")}));
}

TEST(RichTextRtf, LongTextsGoOutWholeInPieces)
{
    // Plain stretches longer than a piece of output, with escapes between and after them.
    lx::RichText rt;
    rt.setSize(10);
    rt.setColour(0);
    rt.insert(QString(150000, u'x') + u'{' + QString(65530, u'y') + QStringLiteral("\\\t}z"));
    const QByteArray expected = "{\\fs20\\cf1 " + QByteArray(150000, 'x') + "\\{" +
                                QByteArray(65530, 'y') + "\\\\\\tab \\}z}";
    QByteArray pieces;
    qsizetype count = 0;
    ASSERT_TRUE(lx::documents::WriteRichTextAsRtf(rt, {}, [&](QByteArrayView piece) {
        pieces += piece;
        ++count;
        return true;
    }));
    EXPECT_GT(count, 3);
    const qsizetype at = pieces.indexOf("{\\fs20");
    ASSERT_GE(at, 0);
    EXPECT_TRUE(pieces.sliced(at).startsWith(expected));
    EXPECT_EQ(pieces, lx::documents::RichTextToRtf(rt));
}

TEST(RichTextRtf, PlainTextModeWritesTheTextAlone)
{
    lx::RichText rt = sampleText();
    rt.setPlainText(true);
    EXPECT_EQ(lx::documents::RichTextToRtf(rt),
              QString::fromUtf16(u"Lantrovex Controller\r\nWord list\r\n/data/list.lst\r\nthe\t"
                                 u"{1}\\\t😀é\t\r\n")
                  .toUtf8());
}

TEST(RichTextRtf, SavedThroughTheSeamKeepingTheOldFileOnFailure)
{
    lxtest::SuiteHome home;
    lx::documents::InstallDocumentWriters();
    const auto &write = lx::InstalledDocumentWriters().writeRichText;
    ASSERT_TRUE(write);
    const QString target = home.file(QStringLiteral("list.rtf"));
    QString error;
    ASSERT_TRUE(write(sampleText(), target, &error)) << error.toStdString();
    EXPECT_EQ(lxtest::FileBytes(target), lx::documents::RichTextToRtf(sampleText()));

    lx::RichText big;
    big.insert(QString(100000, u'x'));
    {
        lxtest::FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.Set());
        EXPECT_FALSE(write(big, target, &error));
    }
    EXPECT_EQ(lxtest::FileBytes(target), lx::documents::RichTextToRtf(sampleText()));
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("list.rtf")});
    QDir(home.path()).mkdir(QStringLiteral("folder"));
    EXPECT_FALSE(write(big, home.file(QStringLiteral("folder")), &error));
    lx::InstalledDocumentWriters() = {};

    // The outside readers, each optional.
    bool checked = false;
    const QString pandoc = QStandardPaths::findExecutable(QStringLiteral("pandoc"));
    if (!pandoc.isEmpty()) {
        checked = true;
        QProcess p;
        p.start(pandoc, {QStringLiteral("-f"), QStringLiteral("rtf"), QStringLiteral("-t"),
                         QStringLiteral("plain"), target});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_TRUE(out.contains(QStringLiteral("Word list"))) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("{1}\\"))) << out.toStdString();
    } else {
        std::printf("pandoc is not installed: its check is skipped\n");
    }
    const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
    if (!unrtf.isEmpty()) {
        checked = true;
        QProcess p;
        p.start(unrtf, {QStringLiteral("--html"), target});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput()).toLower();
        EXPECT_TRUE(out.contains(QStringLiteral("#0000ff"))) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("#ff0000"))) << out.toStdString();
        // unrtf gives 12 points as HTML size 3 and 10 points as size 2.
        EXPECT_TRUE(out.contains(QStringLiteral("<font size=\"3\"><font color=\"#0000ff\">the")))
            << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("<font size=\"2\"><font color=\"#ff0000\">")));
    } else {
        std::printf("unrtf is not installed: its check is skipped\n");
    }
    if (!checked)
        GTEST_SKIP() << "no outside RTF reader is installed";
}

} // namespace
