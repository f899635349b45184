// Converting Word, RTF, PDF and workbook files to text: each reader's text written under a
// ".txt" name, and a file its reader cannot read made FAILED with the reason in the log.

#include "platform/system/globals.h"
#include "platform/system/logging.h"
#include "programs/recaster/file_conversion.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray fixture(const char *name)
{
    QFile f(QStringLiteral(LX_SOURCE_DIR "/tests/data/documents/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

class ReadingDocuments : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath(QStringLiteral("S"));
        QDir(m_dir.path()).mkpath(QStringLiteral("D"));
        m_savedLog = GetLogFilename();
        m_savedKeeping = global_keeping_log;
        SetLogFilename(path(QStringLiteral("run.log")));
        global_keeping_log = true;
    }
    void TearDown() override
    {
        global_keeping_log = m_savedKeeping;
        SetLogFilename(m_savedLog);
    }
    QString path(const QString &rel) const { return m_dir.filePath(rel); }
    static QByteArray read(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    TTextConversionResult convert(const char *name, const QByteArray &bytes)
    {
        const QString source = path(QStringLiteral("S/") + QLatin1String(name));
        QFile f(source);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        m_conv.conversion_actions = {TC_from_Word_Excel_PDF_RTF};
        m_conv.resultsfilenames.clear();
        return m_conv.ConvertedAFile(source, path(QStringLiteral("S")), path(QStringLiteral("D")),
                                     1000, 0x0409, true, true);
    }

    QTemporaryDir m_dir;
    TTextConverter m_conv{0x0409};
    QString m_savedLog;
    bool m_savedKeeping = false;
};

TEST_F(ReadingDocuments, EachReaderWritesTheSourceText)
{
    struct Case
    {
        const char *source;
        const char *fixture;
        const char *output;
        bool unicode; // the reader asks for UTF-16
    };
    const Case cases[] = {
        {"sample.doc", "sample.doc", "D/sample.txt", false},
        {"Report.DOCX", "sample.docx", "D/Report.txt", false},
        {"notes.rtf", "sample.rtf", "D/notes.txt", true},
    };
    for (const Case &c : cases) {
        m_conv.SaveInUnicode = false;
        EXPECT_EQ(convert(c.source, fixture(c.fixture)), tcr_looksOK) << c.source;
        EXPECT_EQ(m_conv.SaveInUnicode, c.unicode) << c.source;
        const QString output = path(QString::fromUtf8(c.output));
        EXPECT_EQ(m_conv.resultsfilenames, QStringList{output});
        const QByteArray written = read(output);
        // Greek, Cyrillic and Chinese do not fit an 8-bit page: every output is UTF-16.
        ASSERT_TRUE(written.startsWith("\xFF\xFE")) << c.source;
        const QString text = QString::fromUtf16(
            reinterpret_cast<const char16_t *>(written.constData() + 2), (written.size() - 2) / 2);
        EXPECT_TRUE(text.startsWith(QStringLiteral("The first page opens"))) << c.source;
        EXPECT_TRUE(text.contains(QStringLiteral("house\t12\tEnglish\r\nmaison"))) << c.source;
        EXPECT_TRUE(text.endsWith(QStringLiteral("до свидания, 再见."))) << c.source;
    }
}

// PDF and workbooks: the PDF's pages between their wrapper lines, each sheet's rows with tabs
// between cells; both written as UTF-16.
TEST_F(ReadingDocuments, PdfAndWorkbooksWriteTheirText)
{
    struct Case
    {
        const char *source;
        const char *fixture;
        const char *output;
        const char16_t *holds;
    };
    const Case cases[] = {
        {"sample.pdf", "sample.pdf", "D/sample.txt", u"<page 1>\r\nThe first page opens"},
        {"sheets.xlsx", "sheets.xlsx", "D/sheets.txt", u"caf\u00E9\t12\t\u201Cquoted\u201D"},
        {"book.xls", "sheets.xls", "D/book.txt", u"\u043C\u0438\u0440\t2.5\t1"},
    };
    for (const Case &c : cases) {
        m_conv.SaveInUnicode = false;
        EXPECT_EQ(convert(c.source, fixture(c.fixture)), tcr_looksOK) << c.source;
        EXPECT_TRUE(m_conv.SaveInUnicode) << c.source;
        const QByteArray written = read(path(QString::fromUtf8(c.output)));
        ASSERT_TRUE(written.startsWith("\xFF\xFE")) << c.source;
        const QString text = QString::fromUtf16(
            reinterpret_cast<const char16_t *>(written.constData() + 2), (written.size() - 2) / 2);
        EXPECT_TRUE(text.contains(QString::fromUtf16(c.holds))) << c.source << text.toStdString();
    }
    // A second source with the same output name in one run ("sheets.xls" after "sheets.xlsx")
    // is FAILED: the first output keeps its text.
    const QByteArray first = read(path(QStringLiteral("D/sheets.txt")));
    EXPECT_EQ(convert("sheets.xls", fixture("sheets.xls")), tcr_failed);
    EXPECT_EQ(read(path(QStringLiteral("D/sheets.txt"))), first);
    EXPECT_TRUE(QString::fromUtf8(read(path(QStringLiteral("run.log"))))
                    .contains(QStringLiteral("written already in this run")));
}

TEST_F(ReadingDocuments, UnreadableFilesFailWithTheReasonLogged)
{
    QByteArray word95 = fixture("sample.doc");
    const qsizetype fib = word95.indexOf("\xEC\xA5");
    ASSERT_GT(fib, 0);
    word95[fib + 2] = 0x68;
    word95[fib + 3] = 0x00;
    struct Case
    {
        const char *source;
        QByteArray bytes;
        const char *reason; // a part of the reason logged
    };
    const Case cases[] = {
        {"old.doc", word95, "Word 95 or older"},
        {"fake.docx", "not a zip at all", "not a zip"},
        {"cut.rtf", fixture("sample.rtf").left(3000), "ends inside a group"},
        {"cut.doc", fixture("sample.doc").left(6000), ""}, // any reason
        {"scan.pdf", "%PDF-1.4", ""},
        {"book.xlsx", "PK", ""},
        {"book.xls", "\xD0\xCF\x11\xE0", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(convert(c.source, c.bytes), tcr_failed) << c.source;
        EXPECT_TRUE(m_conv.resultsfilenames.isEmpty()) << c.source;
        const QString log = QString::fromUtf8(read(path(QStringLiteral("run.log"))));
        const QString source = path(QStringLiteral("S/") + QLatin1String(c.source));
        const qsizetype line = log.indexOf(source + QStringLiteral(": "));
        ASSERT_GE(line, 0) << c.source;
        EXPECT_TRUE(
            log.mid(line, log.indexOf(u'\n', line) - line).contains(QLatin1String(c.reason)))
            << c.source << "\n"
            << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("FAILED ") + source)) << c.source;
    }
    // Nothing was written, and the run went on to the next file each time.
    EXPECT_TRUE(QDir(path(QStringLiteral("D"))).isEmpty());
    EXPECT_EQ(convert("after.rtf", fixture("sample.rtf")), tcr_looksOK);
}

} // namespace
