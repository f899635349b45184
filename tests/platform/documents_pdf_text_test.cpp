#include "platform/documents/pdf_text.h"
#include "platform/system/globals.h"
#include "platform/system/logging.h"
#include "tests/platform/documents_fixtures.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <random>

namespace pdf_text_test {

using lx::documents::ExtractPdfText;
using lx::documents::PdfText;
using lx_test_documents::FileBytes;
using lx_test_documents::FixturePath;
using lx_test_documents::WriteFileBytes;

QStringList words(const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return text.split(blanks, Qt::SkipEmptyParts);
}

// A small PDF with one page per entry of pages, each showing its entry's text in Helvetica
// (an empty entry gives a page without text). encrypted adds a standard security handler whose
// user password is not empty, so the file opens locked.
QByteArray makePdf(const QList<QByteArray> &pages, bool encrypted = false)
{
    QList<QByteArray> objects;
    QByteArray kids;
    const int firstPage = 3;
    for (int i = 0; i < pages.size(); ++i)
        kids += QByteArray::number(firstPage + 2 * i) + " 0 R ";
    objects.append("<< /Type /Catalog /Pages 2 0 R >>");
    objects.append("<< /Type /Pages /Kids [" + kids + "] /Count " +
                   QByteArray::number(pages.size()) + " >>");
    const int font = firstPage + 2 * int(pages.size());
    for (int i = 0; i < pages.size(); ++i) {
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font "
                       "<< /F1 " +
                       QByteArray::number(font) + " 0 R >> >> /Contents " +
                       QByteArray::number(firstPage + 2 * i + 1) + " 0 R >>");
        const QByteArray content =
            pages[i].isEmpty() ? QByteArray() : "BT /F1 12 Tf 72 700 Td (" + pages[i] + ") Tj ET";
        objects.append("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" +
                       content + "\nendstream");
    }
    objects.append("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    if (encrypted)
        objects.append("<< /Filter /Standard /V 1 /R 2 /Length 40 /P -4 /O <" +
                       QByteArray(64, '7') + "> /U <" + QByteArray(64, '3') + "> >>");
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype at : offsets)
        pdf += QByteArray::number(at).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R";
    if (encrypted)
        pdf += " /Encrypt " + QByteArray::number(objects.size()) + " 0 R /ID [<" +
               QByteArray(32, 'a') + "> <" + QByteArray(32, 'a') + ">]";
    pdf += " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

class PdfText_ : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString write(const char *name, const QByteArray &bytes)
    {
        const QString file = dir.filePath(QString::fromLatin1(name));
        WriteFileBytes(file, bytes);
        return file;
    }
    QTemporaryDir dir;
};

// The office-made sample: three pages, the second blank. Its words, in order, are those of the
// source document (checked once against pdftotext); the blank page keeps its place and the
// third page follows it.
TEST_F(PdfText_, SampleKeepsEveryPageAroundTheBlankOne)
{
    const QString name = FixturePath("sample.pdf");
    QStringList lines;
    QString error;
    ASSERT_TRUE(ExtractPdfText(name, lines, error)) << error.toStdString();
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines[0], QStringLiteral("<DOCUMENT: ") + name + QStringLiteral(": 3 pages>"));
    EXPECT_EQ(lines[1], QStringLiteral("<page 1>"));
    EXPECT_EQ(lines[3], QStringLiteral("</page 1>"));
    EXPECT_EQ(lines[4], QStringLiteral("<page 2>"));
    EXPECT_EQ(lines[5], QString());
    EXPECT_EQ(lines[6], QStringLiteral("</page 2>"));
    EXPECT_EQ(lines[7], QStringLiteral("<page 3>"));
    EXPECT_EQ(lines[9], QStringLiteral("</page 3>"));
    EXPECT_EQ(lines[10], QStringLiteral("</DOCUMENT>"));

    const QString page1 = QStringLiteral(
        "The first page opens with plain English text and some accents: café, naïve, Ångström, "
        "señor, Łódź. “Curly quotes” and ‘single ones’ sit beside an em dash — and an en dash – "
        "in one line. Greek: Καλημέρα κόσμε. Cyrillic: Добрый день, мир. Chinese: 你好世界。 "
        "A link to the corpus page ends this paragraph. Word Count Language house 12 English "
        "maison 7 French");
    const QString page3 = QStringLiteral(
        "The third page follows a blank page and still holds text: zebra yonder xylophone. Its "
        "last line says goodbye: αντίο, до свидания, 再见.");
    EXPECT_EQ(words(lines[2]), words(page1));
    EXPECT_EQ(words(lines[8]), words(page3));
    EXPECT_TRUE(lines[2].contains(QStringLiteral("ends this paragraph.\r\n")));
    EXPECT_FALSE(lines[2].contains(QRegularExpression(QStringLiteral("[^\\r]\\n"))));

    QString text;
    ASSERT_TRUE(PdfText(name, text, error)) << error.toStdString();
    EXPECT_EQ(text, lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

struct PagesRow
{
    const char *name;
    QList<QByteArray> pages;
    // The lines expected; "" for a page line means that page's text is empty.
    QStringList lines;
};

const PagesRow kPagesRows[] = {
    {"text_on_every_page",
     {"alpha", "beta", "gamma"},
     {QStringLiteral("<page 1>"), QStringLiteral("alpha"), QStringLiteral("</page 1>"),
      QStringLiteral("<page 2>"), QStringLiteral("beta"), QStringLiteral("</page 2>"),
      QStringLiteral("<page 3>"), QStringLiteral("gamma"), QStringLiteral("</page 3>")}},
    {"blank_first_page_keeps_the_rest",
     {"", "second", ""},
     {QStringLiteral("<page 1>"), QString(), QStringLiteral("</page 1>"),
      QStringLiteral("<page 2>"), QStringLiteral("second"), QStringLiteral("</page 2>"),
      QStringLiteral("<page 3>"), QString(), QStringLiteral("</page 3>")}},
    {"no_text_at_all_gives_nothing", {"", "", ""}, {}},
};

class PdfPages : public PdfText_, public ::testing::WithParamInterface<PagesRow>
{
};

TEST_P(PdfPages, WrapperLines)
{
    const PagesRow &row = GetParam();
    const QString name = write("made.pdf", makePdf(row.pages));
    QStringList lines;
    QString error;
    ASSERT_TRUE(ExtractPdfText(name, lines, error)) << error.toStdString();
    QStringList expected;
    if (!row.lines.isEmpty())
        expected =
            QStringList{QStringLiteral("<DOCUMENT: ") + name + QStringLiteral(": 3 pages>")} +
            row.lines + QStringList{QStringLiteral("</DOCUMENT>")};
    EXPECT_EQ(lines, expected);
    QString text;
    ASSERT_TRUE(PdfText(name, text, error));
    EXPECT_EQ(text.isEmpty(), expected.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Pdf, PdfPages, ::testing::ValuesIn(kPagesRows),
                         [](const auto &p) { return std::string(p.param.name); });

struct BadRow
{
    const char *name;
    QByteArray (*bytes)();
    // A word of the reason given.
    const char *reason;
};

const BadRow kBadRows[] = {
    {"locked_by_a_password", [] { return makePdf({"secret"}, true); }, "password"},
    {"not_a_pdf", [] { return QByteArray("PK\x03\x04 a zip named .pdf"); }, "PDF"},
    {"empty_file", [] { return QByteArray(); }, "PDF"},
    {"cut_before_the_end",
     [] {
         return makePdf({"alpha", "beta"}).chopped(8);
     },
     "PDF"},
    {"cut_sample", [] { return FileBytes(FixturePath("sample.pdf")).left(20000); }, "PDF"},
    {"end_marker_without_a_document", [] { return QByteArray("%PDF-1.4\n%%EOF\n"); }, "PDF"},
};

class BadPdf : public PdfText_, public ::testing::WithParamInterface<BadRow>
{
};

TEST_P(BadPdf, FailsWithAReason)
{
    const QString name = write("bad.pdf", GetParam().bytes());
    QStringList lines{QStringLiteral("stale")};
    QString error;
    EXPECT_FALSE(ExtractPdfText(name, lines, error));
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_TRUE(error.contains(QString::fromLatin1(GetParam().reason))) << error.toStdString();
    QString text = QStringLiteral("stale");
    EXPECT_FALSE(PdfText(name, text, error));
    EXPECT_TRUE(text.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Pdf, BadPdf, ::testing::ValuesIn(kBadRows),
                         [](const auto &p) { return std::string(p.param.name); });

TEST_F(PdfText_, MissingFileFails)
{
    QStringList lines;
    QString error;
    EXPECT_FALSE(ExtractPdfText(dir.filePath(QStringLiteral("none.pdf")), lines, error));
    EXPECT_FALSE(error.isEmpty());
}

// The engine's complaints about a damaged file it repairs go to the suite's log.
TEST_F(PdfText_, EngineMessagesGoToTheLog)
{
    // A trailer without its size entry.
    const QByteArray pdf = makePdf({"repaired"}).replace("/Size", "/Sise");
    const QString name = write("repaired.pdf", pdf);
    const QString log = dir.filePath(QStringLiteral("run.log"));
    const QString before = GetLogFilename();
    SetLogFilename(log);
    global_keeping_log = true;
    QStringList lines;
    QString error;
    const bool read = ExtractPdfText(name, lines, error);
    global_keeping_log = false;
    SetLogFilename(before);
    ASSERT_TRUE(read) << error.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("repaired")));
    EXPECT_TRUE(QString::fromUtf8(FileBytes(log)).contains(QStringLiteral("PDF reader: ")));
}

// A stop request ends the page loop with a failure instead of a partial text.
TEST_F(PdfText_, StopRequestFails)
{
    const QString name = write("three.pdf", makePdf({"a", "b", "c"}));
    QStringList lines;
    QString error;
    global_panic_state = 1;
    const bool read = ExtractPdfText(name, lines, error);
    global_panic_state = 0;
    EXPECT_FALSE(read);
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

// Every cut of the sample short of its end marker fails; seeded byte flips of the sample and
// of a small made PDF either fail or give the wrapper lines, and never fault (this runs under
// the sanitizers).
TEST_F(PdfText_, TruncationsAndByteFlipsEndCleanly)
{
    const QByteArray good = FileBytes(FixturePath("sample.pdf"));
    ASSERT_TRUE(good.endsWith("%%EOF\n"));
    const QString name = write("cut.pdf", good);
    QStringList lines;
    QString error;
    QFile cut(name);
    for (qsizetype size = good.size() - 2; size >= 0; --size) {
        ASSERT_TRUE(cut.resize(size));
        ASSERT_FALSE(ExtractPdfText(name, lines, error)) << "cut at " << size;
        ASSERT_TRUE(lines.isEmpty());
    }
    std::mt19937 random(15);
    const QByteArray small = makePdf({"alpha", "", "gamma (delta)"});
    for (int round = 0; round < 1500; ++round) {
        QByteArray spoilt = round % 10 == 0 ? good : small;
        for (int flips = 1 + int(random() % 4); flips > 0; --flips)
            spoilt[qsizetype(random() % quint32(spoilt.size()))] ^= char(1 + random() % 255);
        WriteFileBytes(name, spoilt);
        if (ExtractPdfText(name, lines, error)) {
            if (!lines.isEmpty()) {
                EXPECT_EQ(lines.last(), QStringLiteral("</DOCUMENT>"));
            }
        } else {
            EXPECT_TRUE(lines.isEmpty());
            EXPECT_FALSE(error.isEmpty());
        }
    }
}

} // namespace pdf_text_test
