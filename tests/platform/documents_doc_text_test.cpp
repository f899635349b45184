#include "platform/documents/doc_text.h"
#include "platform/documents/docx_text.h"
#include "platform/documents/rtf_reader.h"
#include "platform/system/globals.h"
#include "tests/platform/documents_fixtures.h"

#include <algorithm>
#include <functional>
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

// A piece of a hand-made document: its characters, 8-bit (Windows-1252) or UTF-16, and
// whether they are a tracked deletion.
struct TestPiece
{
    QByteArray chars;
    bool eightBit;
    bool deleted = false;
};

// The streams of a hand-made document, and where its character page and that page's bin
// table are (-1: none).
struct DocStreams
{
    QByteArray word;
    QByteArray table;
    qsizetype chpxPage = -1; // in word
    qsizetype chpxBin = -1;  // in table
};

// A minimal Word 97 document: a file information block (base, 14 words, 22 longs, 93 offset
// pairs), the pieces' characters after it, and a table stream with the piece table, where
// each piece is named `repeat` times over (its bytes stored once). When a piece is deleted,
// one character page gives each piece's bytes a run, the deleted ones with the deletion mark,
// and the table stream ends with its bin table.
DocStreams MakeDocStreams(const QList<TestPiece> &pieces, quint16 nFib = 0x00C1, quint16 flags = 0,
                          int repeat = 1)
{
    DocStreams d;
    QByteArray &word = d.word;
    word = QByteArray(1024, '\0');
    Put16(word, 0, 0xA5EC);
    Put16(word, 2, nFib);
    Put16(word, 10, flags);
    Put16(word, 32, 14);
    Put16(word, 62, 22);
    Put16(word, 152, 93);
    QByteArray cps;
    QByteArray pcds;
    QList<quint32> runStarts;
    quint32 cp = 0;
    for (const TestPiece &p : pieces) {
        const auto at = static_cast<quint32>(word.size());
        runStarts.append(at);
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
    const auto textEnd = static_cast<quint32>(word.size());
    QByteArray last(4, '\0');
    Put32(last, 0, cp);
    cps += last;
    Put32(word, 64 + 4 * 3, cp); // ccpText
    QByteArray &table = d.table;
    table = QByteArray(5, '\0');
    table[0] = 0x02;
    Put32(table, 1, static_cast<quint32>(cps.size() + pcds.size()));
    table += cps + pcds;
    Put32(word, 154 + 8 * 33, 0);                                      // fcClx
    Put32(word, 154 + 8 * 33 + 4, static_cast<quint32>(table.size())); // lcbClx
    if (std::none_of(pieces.begin(), pieces.end(), [](const TestPiece &p) { return p.deleted; }))
        return d;
    // The character page: run offsets (one more than runs), a byte per run giving the word
    // offset of its properties (0: none), the run count in the last byte. The deleted runs
    // share one property group at byte 500: its size, then sprmCFRMarkDel (0x0800) on.
    word.resize((word.size() + 511) / 512 * 512, '\0');
    d.chpxPage = word.size();
    QByteArray page(512, '\0');
    const auto runs = static_cast<int>(pieces.size());
    for (int i = 0; i < runs; ++i) {
        Put32(page, 4 * i, runStarts[i]);
        page[4 * (runs + 1) + i] = pieces[i].deleted ? char(250) : char(0);
    }
    Put32(page, 4 * runs, textEnd);
    page[500] = 3;
    Put16(page, 501, 0x0800);
    page[503] = 0x01;
    page[511] = static_cast<char>(runs);
    word += page;
    // The bin table: the offsets the page covers, then its page number.
    d.chpxBin = table.size();
    QByteArray bin(12, '\0');
    Put32(bin, 0, runStarts.first());
    Put32(bin, 4, textEnd);
    Put32(bin, 8, static_cast<quint32>(d.chpxPage / 512));
    table += bin;
    Put32(word, 154 + 8 * 12, static_cast<quint32>(d.chpxBin)); // fcPlcfBteChpx
    Put32(word, 154 + 8 * 12 + 4, 12);                          // lcbPlcfBteChpx
    return d;
}

QByteArray DocOfStreams(const DocStreams &d)
{
    return CompoundFile({{"WordDocument", d.word}, {"0Table", d.table}});
}

QByteArray MakeDoc(const QList<TestPiece> &pieces, quint16 nFib = 0x00C1, quint16 flags = 0,
                   int repeat = 1)
{
    return DocOfStreams(MakeDocStreams(pieces, nFib, flags, repeat));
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
        {"deleted_runs_left_out",
         {{"kept ", true},
          {"gone\r", true, true},
          {"text ", true},
          {Utf16(QStringLiteral("Ωmega ")), false, true},
          {Utf16(QStringLiteral("end")), false}},
         QStringLiteral("kept text end")},
        {"deleted_field_left_out",
         {{"a", true},
          {"\x13 PAGE \x14"
           "3\x15",
           true, true},
          {"b", true}},
         QStringLiteral("ab")},
    };
    for (const Case &c : cases) {
        QString text;
        QString error;
        EXPECT_TRUE(DocText(MakeDoc(c.pieces), text, error)) << c.name << error.toStdString();
        EXPECT_EQ(text, c.text) << c.name;
    }
}

// Damaged character pages and bin tables: every offset is checked against its stream and
// page, and a run whose properties cannot be found is no deletion.
TEST(DocText, DamagedCharacterPagesAreReadSafely)
{
    const DocStreams whole =
        MakeDocStreams({{"kept ", true}, {"gone ", true, true}, {"text", true}});
    const qsizetype page = whole.chpxPage;
    const qsizetype bin = whole.chpxBin;
    const quint32 goneAt = 1024 + 5;
    const QString all = QStringLiteral("kept gone text");
    const QString kept = QStringLiteral("kept text");
    struct Case
    {
        const char *name;
        std::function<void(DocStreams &)> damage;
        QString text;
    };
    const Case cases[] = {
        {"whole", [](DocStreams &) {}, kept},
        {"bin_table_outside_its_stream",
         [](DocStreams &d) { Put32(d.word, 154 + 8 * 12, 0x7FFFFF00u); }, all},
        {"page_outside_the_stream", [&](DocStreams &d) { Put32(d.table, bin + 8, 0x3FFFFFu); },
         all},
        {"bin_offsets_reversed",
         [&](DocStreams &d) {
             Put32(d.table, bin, goneAt + 100);
             Put32(d.table, bin + 4, 1024);
         },
         all},
        {"deleted_run_beyond_the_bin_table",
         [&](DocStreams &d) { Put32(d.table, bin + 4, goneAt); }, all},
        {"no_runs", [&](DocStreams &d) { d.word[page + 511] = 0; }, all},
        {"more_runs_than_a_page_holds", [&](DocStreams &d) { d.word[page + 511] = char(120); },
         all},
        {"run_offsets_reversed", [&](DocStreams &d) { Put32(d.word, page + 4, 0xFFFFFF00u); }, all},
        {"properties_at_the_page_end", [&](DocStreams &d) { d.word[page + 16 + 1] = char(255); },
         all},
        {"property_count_past_the_page", [&](DocStreams &d) { d.word[page + 500] = char(200); },
         kept},
        {"operand_past_the_page",
         [&](DocStreams &d) {
             Put16(d.word, page + 501, 0xCA71); // a modifier with a counted operand
             d.word[page + 503] = char(255);
         },
         all},
        {"deletion_off", [&](DocStreams &d) { d.word[page + 503] = char(0x80); }, all},
        {"deletion_opposite_of_style", [&](DocStreams &d) { d.word[page + 503] = char(0x81); },
         kept},
    };
    for (const Case &c : cases) {
        DocStreams d = whole;
        c.damage(d);
        QString text;
        QString error;
        EXPECT_TRUE(DocText(DocOfStreams(d), text, error)) << c.name << error.toStdString();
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

// One document written in each word-processor format gives the same text: tracked deletions
// are left out (runs, a paragraph with its mark, a field), only the outermost field's result
// is text, and a non-breaking hyphen is "-".
TEST(WordReaders, SameTextInEveryFormat)
{
    struct Case
    {
        const char *name;
        QList<TestPiece> doc;
        QByteArray docx; // the body of the main part
        QByteArray rtf;  // the body of the rich text
        QString text;
    };
    const Case cases[] = {
        {"deleted_run",
         {{"Kept ", true}, {"gone ", true, true}, {"text.\r", true}},
         "<w:p><w:r><w:t xml:space=\"preserve\">Kept </w:t></w:r><w:del w:id=\"1\" "
         "w:author=\"a\"><w:r><w:delText xml:space=\"preserve\">gone </w:delText></w:r></w:del>"
         "<w:r><w:t>text.</w:t></w:r></w:p>",
         "Kept {\\deleted gone }text.\\par ",
         QStringLiteral("Kept text.\r\n")},
        {"deleted_paragraph",
         {{"First.\r", true}, {"Struck paragraph.\r", true, true}, {"Last.\r", true}},
         "<w:p><w:r><w:t>First.</w:t></w:r></w:p><w:p><w:pPr><w:rPr><w:del w:id=\"2\" "
         "w:author=\"a\"/></w:rPr></w:pPr><w:del w:id=\"3\" w:author=\"a\"><w:r><w:delText>"
         "Struck paragraph.</w:delText></w:r></w:del></w:p><w:p><w:r><w:t>Last.</w:t></w:r>"
         "</w:p>",
         "First.\\par {\\deleted Struck paragraph.\\par }Last.\\par ",
         QStringLiteral("First.\r\nLast.\r\n")},
        {"deleted_field",
         {{"See ", true},
          {"\x13 PAGE \x14"
           "3\x15",
           true, true},
          {"here.\r", true}},
         "<w:p><w:r><w:t xml:space=\"preserve\">See </w:t></w:r><w:del w:id=\"4\" "
         "w:author=\"a\"><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:delInstrText>"
         " PAGE </w:delInstrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r>"
         "<w:delText>3</w:delText></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:del>"
         "<w:r><w:t>here.</w:t></w:r></w:p>",
         "See {\\deleted{\\field{\\*\\fldinst PAGE }{\\fldrslt 3}}}here.\\par ",
         QStringLiteral("See here.\r\n")},
        {"nested_field",
         {{"Nested \x13 IF \x13 MERGEFIELD name \x14INNERRES\x15 = \"x\" \"yes\" \"no\" "
           "\x14OUTERRES\x15 tail.\r",
           true}},
         "<w:p><w:r><w:t xml:space=\"preserve\">Nested </w:t></w:r><w:r><w:fldChar "
         "w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> IF "
         "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>"
         "MERGEFIELD name</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"
         "<w:r><w:t>INNERRES</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:r>"
         "<w:instrText xml:space=\"preserve\"> = \"x\" \"yes\" \"no\" </w:instrText></w:r><w:r>"
         "<w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>OUTERRES</w:t></w:r><w:r>"
         "<w:fldChar w:fldCharType=\"end\"/></w:r><w:r><w:t xml:space=\"preserve\"> tail.</w:t>"
         "</w:r></w:p>",
         "Nested {\\field{\\*\\fldinst { IF }{\\field{\\*\\fldinst { MERGEFIELD name }}"
         "{\\fldrslt {INNERRES}}}{ = \"x\" \"yes\" \"no\" }}{\\fldrslt {OUTERRES}}} tail.\\par ",
         QStringLiteral("Nested OUTERRES tail.\r\n")},
        {"non_breaking_hyphen",
         {{"non\x1E"
           "breaking\r",
           true}},
         "<w:p><w:r><w:t>non</w:t><w:noBreakHyphen/><w:t>breaking</w:t></w:r></w:p>",
         "non\\_breaking\\par ",
         QStringLiteral("non-breaking\r\n")},
    };
    for (const Case &c : cases) {
        QString text;
        QString error;
        EXPECT_TRUE(DocText(MakeDoc(c.doc), text, error)) << c.name << error.toStdString();
        EXPECT_EQ(text, c.text) << c.name << " .doc";
        for (const bool drop : {true, false}) {
            EXPECT_TRUE(lx::documents::DOCXDocumentXmlText(DocxMainPart(c.docx), text, error, drop))
                << c.name << error.toStdString();
            EXPECT_EQ(text, c.text) << c.name << " .docx, dropping properties " << drop;
        }
        EXPECT_TRUE(lx::documents::RtfText("{\\rtf1\\ansi " + c.rtf + "}", text, error))
            << c.name << error.toStdString();
        EXPECT_EQ(text, c.text) << c.name << " .rtf";
    }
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
