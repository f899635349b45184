#include "platform/files/file_and_dir_iterator.h"
#include "programs/dossierkit/file_splitter.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <string>

using dossierkit::TFileSplitter;
using dossierkit::TSplitSeparator;

namespace {

struct SeparatorRow
{
    const char *name;
    const char16_t *typed;
    const char16_t *literalStart;
    const char16_t *literalRest;
    const char16_t *matching;     // "|"-separated
    const char16_t *not_matching; // "|"-separated
};

const SeparatorRow kSeparatorRows[] = {
    {"literal", u"END", u"END", u"", u"END|END of text", u"THE END|end|EN"},
    {"number", u"TEXT#", u"TEXT", u"", u"TEXT123|TEXT1x", u"TEXTX|TEXT x"},
    {"rest_of_line", u"<doc*", u"<doc", u"", u"<doc id=1>|<doc", u"<do"},
    {"letters", u"END^^", u"END", u"", u"ENDab|ENDéü", u"END1a|ENDa1"},
    {"any_one_then_literal_rest", u"A?B", u"A", u"B", u"A.B|AxB|A7B", u"A B|AxC"},
    {"literal_rest_anywhere", u"x#y", u"x", u"y", u"x12y|x1 and y", u"x12|xy12"},
    {"chr_is_literal", u"{CHR(35)}END", u"#END", u"", u"#END", u"1END|END"},
    {"tilde_is_literal", u"~END", u"~END", u"", u"~END 1", u"END|x~END"},
};

QStringList parts(const char16_t *s)
{
    const QString text = QString::fromUtf16(s);
    return text.isEmpty() ? QStringList() : text.split(u'|');
}

class SeparatorRows : public ::testing::TestWithParam<SeparatorRow>
{
};

TEST_P(SeparatorRows, PreparesAndMatches)
{
    const SeparatorRow &row = GetParam();
    const TSplitSeparator s = TSplitSeparator::Prepare(QString::fromUtf16(row.typed));
    EXPECT_EQ(s.literalStart, QString::fromUtf16(row.literalStart));
    EXPECT_EQ(s.literalRest, QString::fromUtf16(row.literalRest));
    for (const QString &line : parts(row.matching))
        EXPECT_TRUE(s.Matches(line)) << line.toStdString();
    for (const QString &line : parts(row.not_matching))
        EXPECT_FALSE(s.Matches(line)) << line.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Separators, SeparatorRows, ::testing::ValuesIn(kSeparatorRows),
                         [](const ::testing::TestParamInfo<SeparatorRow> &row) {
                             return std::string(row.param.name);
                         });

// Lines in a small notation: texts joined by "|"; the result is each piece's file name with
// its lines, "name: a/b/c".
struct SplitRow
{
    const char *name;
    const char16_t *separator;
    bool splitAfter;
    int minLines;
    int titleLines;
    const char16_t *lines;
    const char16_t *pieces;
};

const SplitRow kSplitRows[] = {
    {"end_split_after", u"END", true, 3, 0, u"a|b|c|END|d|e|f|END 2|g|h|i|END",
     u"0001.txt: <a>/b/c/END|0002.txt: <d>/e/f/END 2|0003.txt: <g>/h/i/END"},
    {"start_split_before", u"START", false, 3, 0, u"START|a|b|START|c|d|START|e|f",
     u"0000.txt: <START>/a/b|0001.txt: <START>/c/d|0002.txt: <START>/e/f"},
    {"separator_on_first_line_closes_nothing", u"END", true, 1, 0, u"END|a|b|END",
     u"0001.txt: <END>/a/b/END"},
    {"short_piece_joins_the_next", u"END", true, 4, 0, u"a|END|b|c|d|END",
     u"0001.txt: <a>/END/b/c/d/END"},
    {"remainder_needs_an_earlier_piece", u"END", true, 1, 0, u"a|b|c", u""},
    {"remainder_after_a_piece", u"END", true, 1, 0, u"a|END|b|c",
     u"0001.txt: <a>/END|0002.txt: <b>/c"},
    {"empty_lines_before_a_piece_skipped", u"END", true, 1, 0, u"a|END|||b|END",
     u"0001.txt: <a>/END|0002.txt: <b>/END"},
    {"title_lines_2", u"END", true, 1, 2, u"First title|x|END|Second|y|END",
     u"First title 0001.txt: <First title>/x/END|Second 0002.txt: <Second>/y/END"},
    {"title_lines_3_counts_empty_lines", u"END", true, 1, 3, u"a|T1|END||b|END",
     u"T1 0001.txt: <a>/T1/END|b 0002.txt: <b>/END"},
    {"empty_title_line_gives_no_title", u"END", true, 1, 2, u"a|END||b|END",
     u"0002.txt: <b>/END|a 0001.txt: <a>/END"},
    {"title_from_outside_text_is_cleaned", u"END", true, 1, 2, u"../../x\ty|END",
     u"xy 0001.txt: <../../x\ty>/END"},
    {"above_the_maximum_not_written", u"END", true, 1, 0, u"a|b|c|END|d|END",
     u"0001.txt: <a>/b/c/END/d/END"},
};

class SplitRows : public ::testing::TestWithParam<SplitRow>
{
};

TEST_P(SplitRows, WritesThePieces)
{
    const SplitRow &row = GetParam();
    QTemporaryDir dir;
    TFileSplitter splitter;
    splitter.separator = TSplitSeparator::Prepare(QString::fromUtf16(row.separator));
    splitter.options.splitAfter = row.splitAfter;
    splitter.options.minLines = row.minLines;
    splitter.options.maxLines =
        QStringLiteral("above_the_maximum_not_written") == QLatin1String(row.name) ? 3 : 1000;
    splitter.options.titleLines = row.titleLines;
    splitter.sourceFolder = dir.filePath(QStringLiteral("src"));
    splitter.destination = dir.filePath(QStringLiteral("dst"));
    dossierkit::TStringAndIntegerRec result;
    splitter.SplitLines(splitter.sourceFolder + QStringLiteral("/texts.txt"),
                        QString::fromUtf16(row.lines).split(u'|'), false, result);
    EXPECT_EQ(result.folder, splitter.destination + QStringLiteral("/textstxt"));
    QStringList pieces;
    QDirIterator it(splitter.destination, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(QFileInfo(f).absolutePath(), result.folder);
        QString text = QString::fromLatin1(f.readAll());
        text.chop(2);
        pieces.append(QFileInfo(f).fileName() + QStringLiteral(": ") +
                      text.replace(QStringLiteral("\r\n"), QStringLiteral("/")));
    }
    pieces.sort();
    EXPECT_EQ(pieces.join(u'|').toStdString(), QString::fromUtf16(row.pieces).toStdString());
    EXPECT_EQ(result.pieces, pieces.size());
}

INSTANTIATE_TEST_SUITE_P(Texts, SplitRows, ::testing::ValuesIn(kSplitRows),
                         [](const ::testing::TestParamInfo<SplitRow> &row) {
                             return std::string(row.param.name);
                         });

class SplitterFiles : public ::testing::Test
{
protected:
    void put(const QString &name, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(name).absolutePath());
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read(const QString &name)
    {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    TFileSplitter splitter()
    {
        TFileSplitter s;
        s.separator = TSplitSeparator::Prepare(QStringLiteral("END"));
        s.options.minLines = 1;
        s.options.bracketFirstLine = false;
        s.sourceFolder = dir.filePath(QStringLiteral("src"));
        s.destination = dir.filePath(QStringLiteral("dst"));
        return s;
    }
    QTemporaryDir dir;
};

// Pieces of a multi-byte source are UTF-16; pieces of an 8-bit source keep its bytes.
TEST_F(SplitterFiles, PiecesKeepTheSourcesEncoding)
{
    put(dir.filePath(QStringLiteral("src/u.txt")), "caf\xC3\xA9\nEND\n");
    put(dir.filePath(QStringLiteral("src/sub/b.txt")), "caf\xE9\r\nEND\r\n");
    TFileSplitter s = splitter();
    TFileAndDirIterator walker;
    QStringList folders;
    const int total =
        dossierkit::RunSplitter(walker, s, QStringLiteral("*.txt"), true,
                                [&](int i, int n, const QString &d) {
                                    folders.append(QStringLiteral("%1/%2 ").arg(i).arg(n) + d);
                                },
                                {});
    EXPECT_EQ(total, 2);
    EXPECT_EQ(read(dir.filePath(QStringLiteral("dst/utxt/0001.txt"))),
              QByteArray("\xFF\xFE"
                         "c\0a\0f\0\xE9\0\r\0\n\0E\0N\0D\0\r\0\n\0",
                         24));
    EXPECT_EQ(read(dir.filePath(QStringLiteral("dst/sub/btxt/0001.txt"))),
              QByteArray("caf\xE9\r\nEND\r\n"));
    ASSERT_EQ(folders.size(), 2);
    EXPECT_TRUE(folders[1].startsWith(QStringLiteral("2/2 ")));
}

TEST_F(SplitterFiles, AnUnwritableDestinationStopsWithTheFailedPiece)
{
    put(dir.filePath(QStringLiteral("src/a.txt")), "x\nEND\ny\nEND\n");
    put(dir.filePath(QStringLiteral("dst/atxt")), "a file where the folder would go");
    TFileSplitter s = splitter();
    TFileAndDirIterator walker;
    const int total = dossierkit::RunSplitter(walker, s, QStringLiteral("*.*"), false, {}, {});
    EXPECT_EQ(total, 0);
    EXPECT_EQ(s.failedToSave, dir.filePath(QStringLiteral("dst/atxt/0001.txt")));
}

TEST_F(SplitterFiles, ASourceWithoutSeparatorsIsReported)
{
    put(dir.filePath(QStringLiteral("src/a.txt")), "x\ny\n");
    TFileSplitter s = splitter();
    dossierkit::TStringAndIntegerRec result;
    s.SplitOneFile(dir.filePath(QStringLiteral("src/a.txt")), result);
    EXPECT_EQ(s.SplitResults, (QStringList{QStringLiteral("a.txt: 2 lines"),
                                           QStringLiteral("a.txt: 2 lines (END not found)")}));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("dst"))));
}

} // namespace
