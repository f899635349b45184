/*
 * Checks the tag checker from files on disk to the saved report. TagMismatchRun walks a folder,
 * decodes each text, has it checked for spans that are too long and, if asked, for uppercase tags
 * that do not match, and collects the findings in tag_mismatches. Each finding takes two lines,
 * the file name and an indented description, while an unreadable file takes one. Further tests
 * cover stopping a long check, the bytes of the report file and the decoding of texts.
 */
#include "platform/files/file_and_dir_iterator.h"
#include "platform/resources/resources.h"
#include "platform/system/globals.h"
#include "platform/system/native_names.h"
#include "platform/text/utf16_text.h"
#include "platform/zip/zip_archive.h"
#include "programs/dossierkit/tag_mismatch_run.h"
#include "programs/dossierkit/text_reading.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using dossierkit::TagMismatchRun;

// Readable failure output for QString values.
void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Writes by length, so zero bytes inside the contents are kept. A failed ASSERT leaves just this
// helper, not the calling test.
void writeFile(const QString &name, const std::string &bytes)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes.data(), qint64(bytes.size()));
}

QString u16(const std::u16string &s)
{
    return QString::fromStdU16String(s);
}

// The page's inputs of one run.
struct Inputs
{
    // The marks that enclose a span. Many rows use {{ and }}, which do not occur in their texts,
    // so that the uppercase check alone can report something.
    std::u16string start = u"<";
    std::u16string end = u">";
    int span = 200;
    bool uppercase = false;
    std::u16string comment;
};

struct TagRow
{
    const char *name;
    std::vector<std::pair<std::string, std::string>> files; // name, bytes
    Inputs in;
    // Expected report lines; "@name" stands for the full name of that file.
    std::vector<std::u16string> lines;
};

// Built while the program starts, so it has to stand above kTagRows: objects of one source file
// are initialised in the order of their definition. The context is empty and the place 0% because
// the <DIV> opens the text.
const std::u16string kUnmatchedDivB = u"\t*** unmatched tag(s): " +
                                      lx::Res(u"_LXContextColonOpenQuotes").toStdU16String() +
                                      u"<DIV></DIV>\" (<B>) (context ) from about 0% ***";

// A span's length includes its marks and is too long once it reaches the limit: with 200, a < and
// > around 197 characters pass at 199, but around 198 they are reported at 200. Positions and
// contexts refer to the markup without the words between tags, hence 7 and 4 in the <Q> row. A
// count finding without such a pair has nothing after "and", which leaves two blanks. The binary
// row gives its length because its contents hold zero bytes.
const TagRow kTagRows[] = {
    {"span_2_every_tag_two_findings_four_lines",
     {{"a.txt", "x <b> y <cd>\r\n"}},
     {u"<", u">", 2},
     {u"@a.txt", u"\t*** too long: <b> ***", u"@a.txt", u"\t*** too long: <cd> ***"}},
    {"span_200_only_spans_of_200_or_more",
     {{"a.txt", "<b> <" + std::string(197, 'x') + "> <" + std::string(198, 'y') + ">"}},
     {u"<", u">", 200},
     {u"@a.txt", u"\t*** too long: <" + std::u16string(198, u'y') + u"> ***"}},
    {"three_P_two_closes_one_code_300",
     {{"a.txt", "<P>a</P>\r\n<P>b</P>\r\n<P>c\r\n"}},
     {u"{{", u"}}", 2, true},
     {u"@a.txt", u"\t*** different counts of <P> (3) </P> (2) and  ***"}},
    {"opening_before_previous_closing_named_with_context",
     {{"a.txt", "<Q>a<Q>b</Q>c</Q>d<Q>"}},
     {u"{{", u"}}", 200, true},
     {u"@a.txt",
      u"\t*** different counts of <Q> (3) </Q> (2) and Off: 7 before On: 4 context: <Q> ***",
      u"@a.txt",
      u"\t*** unmatched tag(s): " + lx::Res(u"_LXContextColonOpenQuotes").toStdU16String() +
          u"<Q></Q>\" (<Q>) (context ) from about 0% ***"}},
    {"lower_case_and_percent_tags_not_collected",
     {{"a.txt", "<p>a<p>b</p><P%>c<P%>d</P%>"}},
     {u"{{", u"}}", 2, true},
     {}},
    {"unclosed_tag_inside_pair_code_200",
     {{"a.txt", "<DIV><B>bold</DIV>"}},
     {u"{{", u"}}", 200, true},
     {u"@a.txt", kUnmatchedDivB}},
    {"open_comment_hides_unclosed_tag",
     {{"a.txt", "<DIV><!-- x><B> --></DIV>"}},
     {u"{{", u"}}", 200, true, u"<!--"},
     {}},
    {"without_comment_the_tag_is_reported",
     {{"a.txt", "<DIV><!-- x><B> --></DIV>"}},
     {u"{{", u"}}", 200, true},
     {u"@a.txt", kUnmatchedDivB}},
    {"uppercase_off_checks_only_spans", {{"a.txt", "<P>a</P><P>b"}}, {u"{{", u"}}", 2, false}, {}},
    {"one_huge_tag",
     {{"a.txt", "<" + std::string(1'000'000, 'A') + ">"}},
     {u"<", u">", 200, true},
     {u"@a.txt", u"\t*** too long: <" + std::u16string(1'000'000, u'A') + u"> ***"}},
    {"unterminated_tags", {{"a.txt", "<A <B <C"}}, {u"<", u">", 2, true}, {}},
    {"binary_bytes_stay_on_one_line",
     {{"a.bin", std::string("\x00\xFF<\x01\n\x02>\x00", 8)}},
     {u"<", u">", 2, true},
     {u"@a.bin", u"\t*** too long: <    > ***"}},
    {"files_in_name_order_each_named",
     {{"b.txt", "<bb>"}, {"a.txt", "<a>"}},
     {u"<", u">", 3},
     {u"@a.txt", u"\t*** too long: <a> ***", u"@b.txt", u"\t*** too long: <bb> ***"}},
};

class TagCheckTable : public ::testing::TestWithParam<TagRow>
{
};

TEST_P(TagCheckTable, ReportLines)
{
    const TagRow &row = GetParam();
    QTemporaryDir dir;
    for (const auto &[name, bytes] : row.files)
        writeFile(dir.filePath(QString::fromStdString(name)), bytes);

    TagMismatchRun run;
    run.tag_mismatch_on = u16(row.in.start);
    run.tag_mismatch_off = u16(row.in.end);
    run.tag_allowed_span = row.in.span;
    run.check_uppercase_tags = row.in.uppercase;
    run.comment_tag = u16(row.in.comment);
    TFileAndDirIterator walker;
    // The result is the number of files checked, not of findings, so it also holds for rows that
    // expect an empty report.
    EXPECT_EQ(run.FindMismatches(walker, dir.path(), QStringLiteral("*.*")), int(row.files.size()));

    QStringList expected;
    // The folder's name is known only at run time, so the full file names are put in here.
    for (const std::u16string &l : row.lines)
        expected.append(l.starts_with(u'@') ? dir.filePath(u16(l.substr(1))) : u16(l));
    EXPECT_EQ(run.tag_mismatches, expected);
}

INSTANTIATE_TEST_SUITE_P(Tags, TagCheckTable, ::testing::ValuesIn(kTagRows),
                         [](const auto &p) { return std::string(p.param.name); });

TEST(TagCheck, SecondRunReportsOnlyItsOwnFolder)
{
    QTemporaryDir one, two;
    writeFile(one.filePath(QStringLiteral("a.txt")), "<aa>");
    writeFile(two.filePath(QStringLiteral("b.txt")), "<bb>");
    // The allowed span keeps its default here, which is small enough for the four characters of
    // <aa> to be reported.
    TagMismatchRun run;
    run.tag_mismatch_on = QStringLiteral("<");
    run.tag_mismatch_off = QStringLiteral(">");
    TFileAndDirIterator walker;
    run.FindMismatches(walker, one.path(), QStringLiteral("*.txt"));
    ASSERT_EQ(run.tag_mismatches.size(), 2);
    // The same run and walker are used again. Lines or files left over from the first folder would
    // show up in the exact comparison below.
    run.FindMismatches(walker, two.path(), QStringLiteral("*.txt"));
    EXPECT_EQ(run.tag_mismatches, QStringList({two.filePath(QStringLiteral("b.txt")),
                                               QStringLiteral("\t*** too long: <bb> ***")}));
}

TEST(TagCheck, UnreadableTextGetsALineAndTheRunGoesOn)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("a.zip"));
    lx::zip::ZipArchive z;
    ASSERT_TRUE(z.open(archive, lx::zip::ZipArchive::Mode::Create));
    ASSERT_TRUE(z.addBuffer(QStringLiteral("bad.txt"), QByteArray("<tag> text")));
    ASSERT_TRUE(z.close());
    QFile f(archive);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // A zip local header has 30 fixed bytes followed by the name, so the entry's data begins at
    // byte 37.
    const int data = 30 + 7; // local header and the name "bad.txt"
    // Changes just the first four bytes of the data. The headers and the directory stay whole, so
    // the archive still opens and lists bad.txt, but its contents can no longer be read.
    for (int i = data; i < data + 4; ++i)
        bytes[i] = char(bytes[i] ^ 0x5A);
    // Reading has left the position at the end, where the changed bytes would be appended instead
    // of replacing the old ones.
    f.seek(0);
    f.write(bytes);
    f.close();
    writeFile(dir.filePath(QStringLiteral("good.txt")), "<g>");

    TagMismatchRun run;
    run.tag_mismatch_on = QStringLiteral("<");
    run.tag_mismatch_off = QStringLiteral(">");
    TFileAndDirIterator walker;
    // Makes the walker look inside archives. The file pattern is then applied to the entry, as
    // a.zip itself does not match *.txt.
    walker.ReadZips = true;
    // The unreadable entry is counted as well.
    ASSERT_EQ(run.FindMismatches(walker, dir.path(), QStringLiteral("*.txt")), 2);
    // One line for the failure, then the usual two for good.txt.
    ASSERT_EQ(run.tag_mismatches.size(), 3);
    EXPECT_EQ(run.tag_mismatches[0],
              lx::FormatRes(u"_LXFailedToReadX", {archive + QStringLiteral("/bad.txt")}));
    EXPECT_EQ(run.tag_mismatches[2], QStringLiteral("\t*** too long: <g> ***"));
}

TEST(TagCheck, StopEndsALongCheck)
{
    QString text;
    for (int i = 0; i < 100000; ++i)
        text += QStringLiteral("<b>");
    // Stop (the panic state) is raised at the tenth finding: a counter, not the yield routine,
    // whose calls come by the clock.
    int findings = 0;
    // A limit of 2 makes each <b> a finding. The callback returns false throughout, so nothing but
    // the panic state can end the check.
    TTagChecker checker(QString(), 2, [&](const T2StringsAnd2IntegersRec &) {
        if (++findings == 10)
            global_panic_state = 1;
        return false;
    });
    checker.CheckWholeText(text, u"<", u">");
    // The state is global and would stop checks in later tests of the same process, so it is reset
    // before the result is judged.
    global_panic_state = 0;
    EXPECT_EQ(findings, 10); // no span after the Stop
}

TEST(TagReport, GoldenBytes)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("report.txt"));
    writeFile(name, std::string(100, 'o')); // an older, longer report is replaced whole
    ASSERT_TRUE(
        lx::SaveLinesAsUtf16(name, {QStringLiteral("a\u00E9"), QStringLiteral("\t\u20AC")}));
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The length is given because the text is full of zero bytes: 2 for the mark and 8 for each of
    // the two lines make 18. The mark is a literal of its own, as the a after it would otherwise
    // be read as another hex digit of \xFE.
    const QByteArray expected("\xFF\xFE"                    // byte-order mark, UTF-16 LE
                              "a\x00\xE9\x00\r\x00\n\x00"   // "a", "é", CR LF
                              "\t\x00\xAC\x20\r\x00\n\x00", // tab, "€", CR LF
                              18);
    EXPECT_EQ(f.readAll(), expected);
}

TEST(TagReport, ReportOfARunIsOneFindingPerTwoLines)
{
    QTemporaryDir dir;
    // Two openings and one closing give a single count finding. No closing follows the last <P>,
    // so there is no second pair to look into.
    writeFile(dir.filePath(QStringLiteral("t.txt")), "<P></P>\r\n<P>");
    TagMismatchRun run;
    run.tag_mismatch_on = QStringLiteral("{");
    run.tag_mismatch_off = QStringLiteral("}");
    run.check_uppercase_tags = true;
    TFileAndDirIterator walker;
    run.FindMismatches(walker, dir.path(), QStringLiteral("*.txt"));
    const QString report = dir.filePath(QStringLiteral("r.txt"));
    ASSERT_TRUE(lx::SaveLinesAsUtf16(report, run.tag_mismatches));
    QFile f(report);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Skips the two bytes of the byte-order mark and reads the rest as 16-bit units, hence half
    // the number of bytes.
    const QString text = QString::fromUtf16(
        reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    EXPECT_EQ(text, dir.filePath(QStringLiteral("t.txt")) + QStringLiteral("\r\n") +
                        QStringLiteral("\t*** different counts of <P> (2) </P> (1) and  ***\r\n"));
}

TEST(TagReport, UnwritableFileFails)
{
    // The folder does not exist. Saving does not create it and reports the failure through its
    // result.
    EXPECT_FALSE(
        lx::SaveLinesAsUtf16(QStringLiteral("/nonexistent/folder/r.txt"), {QStringLiteral("x")}));
}

// The bytes are a std::string so that a row can hold zero bytes; rows that do give their length.
struct DecodeRow
{
    const char *name;
    std::string bytes;
    std::u16string text;
};

// A byte-order mark decides the encoding. Without one the bytes are tried as UTF-8, and what is
// not valid there is read as code page 1252: a lone 80 cannot start a UTF-8 character and becomes
// the euro sign. Each line gets CR LF, even a last one that had no line end, but no extra line is
// made after a final line end: two line feeds give two blank lines, and an empty text stays empty.
const DecodeRow kDecodeRows[] = {
    {"utf8_bom",
     "\xEF\xBB\xBF"
     "a\xC3\xA9",
     u"a\u00E9\r\n"},
    {"utf16le_bom",
     std::string("\xFF\xFE"
                 "a\x00\xE9\x00",
                 6),
     u"a\u00E9\r\n"},
    {"utf16be_bom",
     std::string("\xFE\xFF\x00"
                 "a\x00\xE9",
                 6),
     u"a\u00E9\r\n"},
    {"utf16le_odd_last_byte_dropped",
     std::string("\xFF\xFE"
                 "a\x00\xE9",
                 5),
     u"a\r\n"},
    {"utf8_without_bom", "caf\xC3\xA9", u"caf\u00E9\r\n"},
    {"code_page_1252", "\x80 caf\xE9", u"\u20AC caf\u00E9\r\n"},
    {"every_line_end", "a\rb\nc\r\nd", u"a\r\nb\r\nc\r\nd\r\n"},
    {"blank_lines", "\n\n", u"\r\n\r\n"},
    {"empty", "", u""},
};

class DecodeText : public ::testing::TestWithParam<DecodeRow>
{
};

TEST_P(DecodeText, OneTextWithCRLF)
{
    const DecodeRow &r = GetParam();
    // Passing the size keeps the zero bytes of the UTF-16 rows, where a plain C string would end
    // at the first one.
    EXPECT_EQ(dossierkit::JoinLinesWithCRLF(dossierkit::DecodeTextBytes(
                  QByteArrayView(r.bytes.data(), qsizetype(r.bytes.size())))),
              u16(r.text));
}

INSTANTIATE_TEST_SUITE_P(Tags, DecodeText, ::testing::ValuesIn(kDecodeRows),
                         [](const auto &p) { return std::string(p.param.name); });

} // namespace
