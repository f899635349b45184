/*
 * Pins down the saved-file header: its 57 bytes, the tables of signatures and list names behind
 * it, and the check of a whole file on disk. A header is filled field by field, turned into bytes
 * and read back, so writer and reader are held to one layout. The last test writes a file with
 * such a header and lets the check fill a record from the file name. The list text and the
 * container marker share one 40-byte field, which is why the tests set both and look at each.
 */
#include "runtime/signatures.h"
#include "runtime/streams.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <cstring>
#include <gtest/gtest.h>

namespace {

TEST(Signatures, HeaderGoldenBytes)
{
    TCheckSignature h{};
    h.signature = CurrentSignature(0);
    // A negative number fails if the field loses its sign, and a width of four different bytes
    // fails if the byte order is swapped.
    h.pixels_per_inch = -96;
    h.height = 600;
    h.width = 0x01020304;
    SetListSignature(h, lxlist::WordList);
    SetContainerMarker(h, lxheader::ExtraStuffMarker);
    const auto b = CheckSignatureToBytes(h);

    // The numbers take bytes 0 to 15, the text length byte 16, the text 17 to 35 and the zeros 36
    // to 55. The unused part of the text field is compared too, so it must be zero.
    const std::uint8_t expected[57] = {
        'L',  'X',  0,    0x1A,                               // tool 0's signature
        0xA0, 0xFF, 0xFF, 0xFF,                               // -96 pixels per inch
        0x58, 0x02, 0,    0,                                  // height 600
        0x04, 0x03, 0x02, 0x01,                               // width
        19,                                                   // length of the signature text
        'L',  'A',  'N',  'T',  'R', 'O', 'V', 'E', 'X', ' ', // text, 19 characters
        'W',  'O',  'R',  'D',  ' ', 'L', 'I', 'S', 'T',      //
        0,    0,    0,    0,    0,   0,   0,   0,   0,   0,   // 20 zero bytes
        0,    0,    0,    0,    0,   0,   0,   0,   0,   0,   //
        9,                                                    // byte 56: the container marker
    };
    EXPECT_EQ(std::memcmp(b.data(), expected, 57), 0);

    const TCheckSignature back = CheckSignatureFromBytes(b.data());
    EXPECT_EQ(back.signature, h.signature);
    EXPECT_EQ(back.pixels_per_inch, -96);
    EXPECT_EQ(back.height, 600);
    EXPECT_EQ(back.width, 0x01020304);
    EXPECT_EQ(DiskFileType(back), lxlist::WordList);
    EXPECT_EQ(ContainerMarker(back), 9);
}

TEST(Signatures, TablesAreDistinctAndFitTheHeader)
{
    QSet<std::int32_t> tools;
    for (int t = 0; t < lxtool::count; ++t)
        tools.insert(CurrentSignature(tool_type(t)));
    // A set drops duplicates, so its size equals the count only if no two tools share a signature.
    EXPECT_EQ(tools.size(), lxtool::count);
    EXPECT_EQ(CurrentSignature(lxtool::count), 0);

    QSet<QByteArray> texts;
    for (int kind = 0; kind < lxlist::count; ++kind) {
        const QByteArray text = list_signature32(TLantrovexList(kind));
        // The text starts at byte 17 and the marker sits at byte 56, so 39 characters fit; the
        // marker would overwrite a 40th.
        EXPECT_LE(text.size(), 39) << kind;
        // The empty text names no kind, so it is left out of the duplicate check and the round
        // trip.
        if (kind == lxlist::NoList) {
            EXPECT_TRUE(text.isEmpty());
            continue;
        }
        EXPECT_FALSE(texts.contains(text)) << kind;
        texts.insert(text);
        TCheckSignature h{};
        SetListSignature(h, TLantrovexList(kind));
        SetContainerMarker(h, 9);
        EXPECT_EQ(DiskFileType(h), kind) << "marker must not touch the text of kind " << kind;
        EXPECT_FALSE(ListTypeAsString(TLantrovexList(kind)).isEmpty());
    }
    TCheckSignature unknown{};
    std::memcpy(unknown.list_signature, "SOMETHING ELSE", 14);
    unknown.list_signature_len = 14;
    EXPECT_EQ(DiskFileType(unknown), lxlist::NoList);
    unknown.list_signature_len = 200; // a damaged length reads as 40 characters
    EXPECT_EQ(DiskFileType(unknown), lxlist::NoList);

    EXPECT_EQ(DefaultExtFromListType(lxlist::WordList), QStringLiteral(".lst"));
    EXPECT_EQ(DotlessDefaultExtFromListType(lxlist::KeyWords), QStringLiteral("sla"));
    EXPECT_EQ(DefaultExtFromListType(lxlist::Concordance), QStringLiteral(".cnc"));
    EXPECT_EQ(ListTypeAsString(lxlist::Clusters), QStringLiteral("clusters"));
    EXPECT_EQ(list_signature32(lxlist::Clusters), QByteArray("LANTROVEX CLUSTERS"));
    EXPECT_EQ(ListTypeAsString(lxlist::Patterns), QStringLiteral("patterns"));
    EXPECT_EQ(list_signature32(lxlist::Patterns), QByteArray("LANTROVEX PATTERNS"));
    EXPECT_EQ(ToolTypeFromListType(lxlist::KeyWords), 2);
    EXPECT_EQ(TextFormatAsString(lxformat::Unicode), QStringLiteral("Unicode"));
}

TEST(Signatures, SavedResultFilesAreRecognisedByTool)
{
    QTemporaryDir dir;
    TCheckSignature h{};
    h.signature = CurrentSignature(1);
    SetListSignature(h, lxlist::Concordance);
    SetContainerMarker(h, 9);
    const QString path = dir.filePath(QStringLiteral("a.cnc"));
    {
        // The inner block closes the file before it is checked by name, so no bytes are still
        // waiting in QFile's buffer.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(WriteCheckSignature(f, h));
        QByteArray extra(464, '\0');
        // The entry count is a 32-bit number at offset 56 of the 464 bytes behind the header, so
        // at 57 + 56 = 113 in the file.
        lx::putInt32(extra.data(), 56, 1234); // main_list_count
        f.write(extra);
    }
    TLX_MainFile_rec rec;
    rec.filename = path;
    EXPECT_TRUE(IsALantrovex32BitFile(rec));
    EXPECT_EQ(rec.list_type, lxlist::Concordance);
    EXPECT_EQ(rec.entries, 1234);
    // The file carries tool 1's signature, so the same record passes for tool 1 and fails for tool
    // 0.
    EXPECT_TRUE(IsALantrovex32BitFileForTool(rec, 1));
    EXPECT_FALSE(IsALantrovex32BitFileForTool(rec, 0));

    rec.filename = dir.filePath(QStringLiteral("missing.cnc"));
    EXPECT_FALSE(IsALantrovex32BitFile(rec));
    const QString shortFile = dir.filePath(QStringLiteral("short.cnc"));
    {
        // Two bytes cannot hold the 57-byte header, so the file is refused although it begins with
        // the right letters.
        QFile f(shortFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("LX", 2);
    }
    rec.filename = shortFile;
    EXPECT_FALSE(IsALantrovex32BitFile(rec));
}

} // namespace
