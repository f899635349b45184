#include "platform/documents/doc_text.h"
#include "platform/documents/docx_text.h"
#include "platform/documents/rtf_reader.h"
#include "platform/runtime/globals.h"
#include "tests/platform/documents_fixtures.h"

#include <gtest/gtest.h>

namespace {

using lx::documents::DocFileText;
using lx::documents::DocText;
using namespace lx_test_documents;

void Put16(QByteArray &b, qsizetype at, quint16 v)
{
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}
void Put32(QByteArray &b, qsizetype at, quint32 v)
{
    Put16(b, at, static_cast<quint16>(v & 0xFFFF));
    Put16(b, at + 2, static_cast<quint16>(v >> 16));
}

// A piece of a hand-made document: its characters, 8-bit (Windows-1252) or UTF-16.
struct TestPiece
{
    QByteArray chars;
    bool eightBit;
};

// A minimal Word 97 document: a file information block (base, 14 words, 22 longs, 93 offset
// pairs), the pieces' characters after it, and a table stream with the piece table, where
// each piece is named `repeat` times over (its bytes stored once).
QByteArray MakeDoc(const QList<TestPiece> &pieces, quint16 nFib = 0x00C1, quint16 flags = 0,
                   int repeat = 1)
{
    QByteArray word(1024, '\0');
    Put16(word, 0, 0xA5EC);
    Put16(word, 2, nFib);
    Put16(word, 10, flags);
    Put16(word, 32, 14);
    Put16(word, 62, 22);
    Put16(word, 152, 93);
    QByteArray cps;
    QByteArray pcds;
    quint32 cp = 0;
    for (const TestPiece &p : pieces) {
        const auto at = static_cast<quint32>(word.size());
        word += p.chars;
        for (int r = 0; r < repeat; ++r) {
            QByteArray cpBytes(4, '\0');
            Put32(cpBytes, 0, cp);
            cps += cpBytes;
            QByteArray pcd(8, '\0');
            Put32(pcd, 2, p.eightBit ? (at * 2) | 0x40000000u : at);
            pcds += pcd;
            cp += static_cast<quint32>(p.eightBit ? p.chars.size() : p.chars.size() / 2);
        }
    }
    QByteArray last(4, '\0');
    Put32(last, 0, cp);
    cps += last;
    Put32(word, 64 + 4 * 3, cp); // ccpText
    QByteArray table(5, '\0');
    table[0] = 0x02;
    Put32(table, 1, static_cast<quint32>(cps.size() + pcds.size()));
    table += cps + pcds;
    Put32(word, 154 + 8 * 33, 0);                                      // fcClx
    Put32(word, 154 + 8 * 33 + 4, static_cast<quint32>(table.size())); // lcbClx
    return CompoundFile({{"WordDocument", word}, {"0Table", table}});
}

QByteArray Utf16(const QString &s)
{
    return QByteArray(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
}

TEST(DocText, SampleGivesTheSourceText)
{
    QString text;
    QString error;
    ASSERT_TRUE(DocFileText(FixturePath("sample.doc"), text, error)) << error.toStdString();
    EXPECT_EQ(text, SampleText());
}

// Hand-made documents: 8-bit and UTF-16 pieces in one text, marks, and fields.
TEST(DocText, PiecesMarksAndFields)
{
    struct Case
    {
        const char *name;
        QList<TestPiece> pieces;
        QString text;
    };
    const Case cases[] = {
        {"eight_bit_then_utf16",
         {{"caf\xE9 \x93q\x94 \x80\x85\r", true}, {Utf16(QStringLiteral("Καλημέρα\r")), false}},
         QStringLiteral("café “q” €…\r\nΚαλημέρα\r\n")},
        {"line_page_tab_hyphens",
         {{"a\x0B"
           "b\x0C"
           "c\td\x1E"
           "e\x1F"
           "f\x01g\r",
           true}},
         QStringLiteral("a\r\nb\r\nc\td-efg\r\n")},
        {"field_code_dropped_result_kept",
         {{"See \x13 HYPERLINK \"x\" \x14the site\x15 now\r", true}},
         QStringLiteral("See the site now\r\n")},
        {"nested_fields_and_field_without_result",
         {{"a\x13 IF \x13 PAGE \x14"
           "3\x15 \x14outer\x15 b\x13 TOC \x15 c",
           true}},
         QStringLiteral("aouter b c")},
        {"unbalanced_field_marks", {{"a\x15\x14 b\x13 code", true}}, QStringLiteral("a b")},
        {"cells_without_row_marks_are_tabs", {{"x\x07y\x07", true}}, QStringLiteral("x\ty\t")},
    };
    for (const Case &c : cases) {
        QString text;
        QString error;
        EXPECT_TRUE(DocText(MakeDoc(c.pieces), text, error)) << c.name << error.toStdString();
        EXPECT_EQ(text, c.text) << c.name;
    }
}

TEST(DocText, BadInputFailsWithAReason)
{
    const QByteArray sample = FixtureBytes("sample.doc");
    // The file information block starts a sector with its identifier.
    qsizetype fib = -1;
    for (qsizetype at = 512; at + 2 <= sample.size() && fib < 0; at += 512) {
        if (sample.mid(at, 2) == "\xEC\xA5")
            fib = at;
    }
    ASSERT_GT(fib, 0);
    QByteArray word95 = sample;
    Put16(word95, fib + 2, 0x0068);
    QByteArray protectedDoc = sample;
    protectedDoc[fib + 11] = static_cast<char>(protectedDoc[fib + 11] | 0x01);
    QByteArray clxOutside = sample;
    Put32(clxOutside, fib + 154 + 8 * 33, 0x7FFFFF00u);
    QByteArray textTooLong = sample;
    Put32(textTooLong, fib + 64 + 12, 0x00000FFFu);
    QByteArray textLongerThanStream = sample;
    Put32(textLongerThanStream, fib + 64 + 12, 0x00FFFFFFu);
    QByteArray noTable = sample; // names the other table stream, which is not there
    noTable[fib + 11] = static_cast<char>(noTable[fib + 11] ^ 0x02);

    struct Case
    {
        const char *name;
        QByteArray bytes;
        const char *reason;
    };
    const Case cases[] = {
        {"word95", word95, "Word 95 or older"},
        // The same bytes named 2,000 times over would make 2 MB of text from 1 KB.
        {"pieces_repeating_their_bytes", MakeDoc({{QByteArray(1000, 'a'), true}}, 0x00C1, 0, 2000),
         "longer than its stream"},
        {"word95_made", MakeDoc({{"old\r", true}}, 0x0065), "not supported"},
        {"word2", QByteArray("\xDB\xA5\x2D\x00", 4) + QByteArray(600, '\0'), "not supported"},
        {"word_for_dos", QByteArray("\x31\xBE\x00\x00", 4) + QByteArray(600, '\0'),
         "not supported"},
        {"protected", protectedDoc, "password-protected"},
        {"protected_made", MakeDoc({{"secret\r", true}}, 0x00C1, 0x0100), "password-protected"},
        {"encrypted_package", CompoundFile({{"EncryptedPackage", QByteArray(64, 'x')}}),
         "password-protected"},
        {"piece_table_outside", clxOutside, "outside"},
        {"text_longer_than_pieces", textTooLong, "end before"},
        {"text_longer_than_its_stream", textLongerThanStream, "longer than its stream"},
        {"table_stream_missing", noTable, "table stream"},
        {"workbook", FixtureBytes("sheets.xls"), "not a Word document"},
        {"zip", FixtureBytes("sample.docx"), "not a Word document"},
        {"plain_text", "just text", "not a Word document"},
        {"empty", QByteArray(), "not a Word document"},
    };
    for (const Case &c : cases) {
        QString text = QStringLiteral("old");
        QString error;
        EXPECT_FALSE(DocText(c.bytes, text, error)) << c.name;
        EXPECT_TRUE(error.contains(QLatin1String(c.reason)))
            << c.name << ": " << error.toStdString();
        EXPECT_TRUE(text.isEmpty()) << c.name;
    }
    QString text;
    QString error;
    EXPECT_FALSE(DocFileText(QStringLiteral("/nonexistent/a.doc"), text, error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(DocText, DamagedCopiesFailCleanly)
{
    ExpectCleanOnDamage(
        FixtureBytes("sample.doc"), SampleText(),
        [](const QByteArray &b, QString &t, QString &e) { return DocText(b, t, e); });
}

// A stop request ends each word-processor reader with a failure, never a part of the text.
TEST(WordReaders, StopRequestEndsTheRead)
{
    using Reader = bool (*)(const QString &, QString &, QString &);
    const std::pair<const char *, Reader> readers[] = {
        {"sample.doc", DocFileText},
        {"sample.docx", lx::documents::DOCXFileText},
        {"sample.rtf", lx::documents::RtfFileText},
    };
    for (const auto &[file, read] : readers) {
        global_panic_state = 1;
        QString text;
        QString error;
        const bool ok = read(FixturePath(file), text, error);
        global_panic_state = 0;
        EXPECT_FALSE(ok) << file;
        EXPECT_TRUE(error.startsWith(QLatin1String("stopped"))) << file << error.toStdString();
        EXPECT_TRUE(text.isEmpty()) << file;
        EXPECT_TRUE(read(FixturePath(file), text, error)) << file;
    }
}

} // namespace
