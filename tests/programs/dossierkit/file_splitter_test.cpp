#include "platform/files/file_and_dir_iterator.h"
#include "programs/dossierkit/file_splitter.h"
#include "programs/dossierkit/text_reading.h"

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

// The pieces a split leaves in a folder, and the report, sorted: "/folder/name=bytes".
QStringList piecesIn(const QString &folder, QStringList report)
{
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString piece = it.next();
        QFile f(piece);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        report.append(piece.mid(folder.size()) + u'=' +
                      QString::fromLatin1(f.readAll().toPercentEncoding()));
    }
    report.sort();
    return report;
}

// A plain-ASCII file is split as bytes read by blocks: its pieces, names and report are those
// of the same lines split as text, whatever its line ends (CR LF, LF, a lone CR, CR CR LF,
// none at the end) and wherever the reads cut the lines.
TEST_F(SplitterFiles, AsciiBytesSplitAsTheirText)
{
    const QByteArray source = "  T one  \r\nx\ny\rEND 1\r\n\r\n\nTitle two\r\r\nEND\nz\rEND 3\n"
                              "tail\r\nlast";
    const QString name = dir.filePath(QStringLiteral("src/a.txt"));
    put(name, source);
    for (const bool bracket : {true, false}) {
        for (const bool after : {true, false}) {
            const auto pieces = [&](qsizetype block) {
                QTemporaryDir out;
                TFileSplitter s = splitter();
                s.options.bracketFirstLine = bracket;
                s.options.splitAfter = after;
                s.options.titleLines = 2;
                s.destination = out.path();
                s.readBlockBytes = block;
                dossierkit::TStringAndIntegerRec result;
                if (block == 0)
                    s.SplitLines(name, dossierkit::SplitIntoLines(QString::fromLatin1(source)),
                                 false, result);
                else
                    s.SplitOneFile(name, result);
                return piecesIn(out.path(), s.SplitResults);
            };
            const QStringList asText = pieces(0);
            EXPECT_GT(asText.size(), 3);
            for (qsizetype block = 1; block <= source.size() + 1; ++block)
                ASSERT_EQ(pieces(block), asText) << bracket << after << " block " << block;
        }
    }
}

// A byte that is not ASCII after pieces were written by blocks: the file is split whole as
// its encoding asks, and the pieces already written are written again (UTF-16 for UTF-8).
TEST_F(SplitterFiles, ALateNonAsciiByteSplitsTheFileWhole)
{
    QByteArray ascii;
    for (int i = 0; i < 40; ++i)
        ascii += "line " + QByteArray::number(i) + (i % 4 == 3 ? "\r\nEND\r\n" : "\r\n");
    const struct
    {
        const char *tail;
        bool multiByte;
    } rows[] = {{"caf\xC3\xA9\r\nEND\r\n", true}, {"caf\xE9\r\nEND\r\n", false}};
    for (const auto &row : rows) {
        const QByteArray source = ascii + row.tail;
        const QString name = dir.filePath(QStringLiteral("src/late.txt"));
        put(name, source);
        QTemporaryDir byBlocks, whole;
        TFileSplitter s = splitter();
        s.destination = byBlocks.path();
        s.readBlockBytes = 64;
        dossierkit::TStringAndIntegerRec result;
        s.SplitOneFile(name, result);
        TFileSplitter t = splitter();
        t.destination = whole.path();
        dossierkit::TStringAndIntegerRec expected;
        t.SplitLines(name, dossierkit::SplitIntoLines(dossierkit::DecodeTextBytes(source, 1252)),
                     row.multiByte, expected);
        EXPECT_EQ(result.pieces, expected.pieces);
        EXPECT_EQ(piecesIn(byBlocks.path(), s.SplitResults), piecesIn(whole.path(), t.SplitResults))
            << row.tail;
    }
}

// Every 10,000 lines the status shows the line and the file's line count.
TEST_F(SplitterFiles, ProgressShowsTheLineCount)
{
    QByteArray source;
    for (int i = 0; i < 25000; ++i)
        source += i % 100 == 99 ? "END\n" : "x\n";
    const QString name = dir.filePath(QStringLiteral("src/long.txt"));
    put(name, source);
    for (const qsizetype block : {qsizetype(1) << 20, qsizetype(4096)}) {
        QTemporaryDir out;
        TFileSplitter s = splitter();
        s.destination = out.path();
        s.readBlockBytes = block;
        QStringList shown;
        s.status = [&](const QString &text) { shown.append(text); };
        dossierkit::TStringAndIntegerRec result;
        s.SplitOneFile(name, result);
        EXPECT_EQ(result.pieces, 250);
        EXPECT_EQ(s.SplitResults.value(0), QStringLiteral("long.txt: 25,000 lines"));
        // Read in one block, the count is known at once; else it is shown once counted.
        if (block > source.size()) {
            EXPECT_EQ(shown, (QStringList{QStringLiteral("10,000/25,000"),
                                          QStringLiteral("20,000/25,000")}));
        }
        for (const QString &text : shown)
            EXPECT_TRUE(text.endsWith(QStringLiteral("/25,000"))) << text.toStdString();
    }
}

} // namespace
