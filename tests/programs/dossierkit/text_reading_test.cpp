#include "platform/files/file_and_dir_iterator.h"
#include "platform/zip/zip_archive.h"
#include "programs/dossierkit/text_reading.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <random>

namespace {

// The lines of text, each ended with CR LF, made the plain way.
QString joinedByLines(const QString &text)
{
    QString out;
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n') {
            line += c;
            continue;
        }
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        out += line + QStringLiteral("\r\n");
        line.clear();
    }
    if (!line.isEmpty())
        out += line + QStringLiteral("\r\n");
    return out;
}

TEST(TextReading, JoinedLinesAgreeWithAPlainJoinOnRandomLineEnds)
{
    std::mt19937 rng(5);
    const char16_t pieces[] = {u'a', u'b', u'\r', u'\n'};
    for (int round = 0; round < 3000; ++round) {
        QString text;
        const int n = int(rng() % (round < 2000 ? 12 : 40));
        for (int i = 0; i < n; ++i)
            text += QChar(pieces[rng() % 4]);
        ASSERT_EQ(dossierkit::JoinLinesWithCRLF(text), joinedByLines(text))
            << text.toUtf8().toPercentEncoding().constData();
    }
    // Read from files whose two-byte characters leave room: joined where the text lies.
    QTemporaryDir dir;
    TFileAndDirSearchRec rec;
    rec.FullName = dir.filePath(QStringLiteral("t.txt"));
    for (int round = 0; round < 300; ++round) {
        QString text(int(rng() % 50), QChar(0xE9));
        const int n = int(rng() % 40);
        for (int i = 0; i < n; ++i)
            text += QChar(pieces[rng() % 4]);
        QFile f(rec.FullName);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(text.toUtf8()), text.toUtf8().size());
        f.close();
        QString read;
        ASSERT_TRUE(dossierkit::ReadTextWithCRLF(rec, read));
        ASSERT_EQ(read, joinedByLines(text)) << text.toUtf8().toPercentEncoding().constData();
    }
}

// A file is decoded in its own buffer where it can be, else from a copy of its bytes; with
// enough two-byte characters the lines are joined where the text lies, with fewer into a new
// text. Every way gives the text that decoding the bytes and joining the lines gives.
TEST(TextReading, FilesReadAsTheirBytesDecodedAndJoined)
{
    QTemporaryDir dir;
    QList<QByteArray> files;
    for (int accents : {0, 3, 6, 40}) {
        QByteArray bytes;
        for (int i = 0; i < accents; ++i)
            bytes += "\xC3\xA9";
        files.append(bytes + "a\nb\rc\r\n\nd");
    }
    files.append(QByteArray("\xEF\xBB\xBF"
                            "a\xFF\nb")); // ill-formed after a mark: replaced, from a copy
    files.append(QByteArray(64, 'x') + "\n\xE9\r"); // UTF-8 broken late: the code page
    files.append(QByteArray("\xFF\xFE"
                            "a\0\n\0b",
                            7)); // UTF-16 LE of odd length
    files.append(QByteArray());
    for (int k = 0; k < files.size(); ++k) {
        TFileAndDirSearchRec rec;
        rec.FullName = dir.filePath(QStringLiteral("t%1.txt").arg(k));
        QFile f(rec.FullName);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(files[k]), files[k].size());
        f.close();
        QString text;
        ASSERT_TRUE(dossierkit::ReadTextWithCRLF(rec, text)) << k;
        EXPECT_EQ(text, joinedByLines(dossierkit::DecodeTextBytes(files[k]))) << k;
    }
    TFileAndDirSearchRec missing;
    missing.FullName = dir.filePath(QStringLiteral("none.txt"));
    QString text = QStringLiteral("old");
    EXPECT_FALSE(dossierkit::ReadTextWithCRLF(missing, text));
    EXPECT_TRUE(text.isEmpty());
}

// Members of one archive read in a row, as the walker hands them over; a damaged member fails.
TEST(TextReading, ZipMembersAreDecodedAndJoined)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("texts.zip"));
    {
        lx::zip::ZipArchive z;
        ASSERT_TRUE(z.open(name, lx::zip::ZipArchive::Mode::Create));
        ASSERT_TRUE(z.addBuffer(QStringLiteral("a.txt"), QByteArray("one\ntwo")));
        ASSERT_TRUE(z.addBuffer(QStringLiteral("b.txt"), QByteArray("\xFF\xFEx\0\r\0y\0", 8)));
        ASSERT_TRUE(z.addBuffer(QStringLiteral("c.txt"), QByteArray("caf\xE9\r\n")));
        ASSERT_TRUE(z.close());
    }
    TFileAndDirIterator w;
    w.HeadDir = dir.path();
    w.ReadZips = true;
    ASSERT_EQ(w.IterateFindingFiles(), 3);
    QStringList texts;
    w.OnProcessingAFile = [&](const TFileAndDirSearchRec &r) {
        QString text;
        texts.append(dossierkit::ReadTextWithCRLF(r, text) ? text : QStringLiteral("failed"));
    };
    ASSERT_TRUE(w.ProcessAllFilesFound());
    EXPECT_EQ(texts, QStringList({QStringLiteral("one\r\ntwo\r\n"), QStringLiteral("x\r\ny\r\n"),
                                  QString::fromUtf16(u"caf\u00E9\r\n")}));

    // The first member's compressed size set to 0 in both of its records.
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    const qsizetype central = bytes.indexOf("PK\x01\x02");
    for (qsizetype at : {qsizetype(18), central + 20})
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = 0;
    ASSERT_TRUE(f.seek(0));
    ASSERT_EQ(f.write(bytes), bytes.size());
    f.close();
    texts.clear();
    ASSERT_EQ(w.IterateFindingFiles(), 3);
    ASSERT_TRUE(w.ProcessAllFilesFound());
    ASSERT_EQ(texts.size(), 3);
    EXPECT_EQ(texts[0], QStringLiteral("failed"));
    EXPECT_EQ(texts[1], QStringLiteral("x\r\ny\r\n"));
}

} // namespace
