// The one whole-text loader: decoding by the format detector's answer, from a copy and in place.

#include "platform/system/large_buffers.h"
#include "platform/text/file_format.h"
#include "platform/text/text_loader.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

namespace {

using namespace lx::text;

// Decodes bytes the in-place way: the bytes at the second half of the text's own buffer.
bool decodedInPlace(const QByteArray &bytes, QString &text, TextDecoding &how)
{
    const qsizetype n = bytes.size();
    text = lx::LargeUninitializedString(n);
    std::memcpy(reinterpret_cast<char *>(text.data()) + n, bytes.constData(), size_t(n));
    return DecodeWholeTextInPlace(text, n, 1252, how);
}

struct LoaderRow
{
    const char *name;
    QByteArray bytes;
    std::u16string text;
    TextFileEncoding encoding;
    int undecodable;
    bool oddByte;
    bool inPlace; // false: the in-place decoding hands the text back to be decoded from a copy
};

const LoaderRow kRows[] = {
    {"empty", QByteArray(), u"", TextFileEncoding::Utf8, 0, false, true},
    {"ascii", QByteArray("a\r\nb"), u"a\r\nb", TextFileEncoding::Utf8, 0, false, true},
    {"utf8", QByteArray("caf\xC3\xA9"), u"caf\u00E9", TextFileEncoding::Utf8, 0, false, true},
    {"utf8_mark", QByteArray("\xEF\xBB\xBF\xC3\xA9"), u"\u00E9", TextFileEncoding::Utf8Bom, 0,
     false, true},
    // One replacement for each maximal ill-formed part, counted.
    {"utf8_mark_ill_formed",
     QByteArray("\xEF\xBB\xBF"
                "a\xE2\x82(\xFF"),
     u"a\uFFFD(\uFFFD", TextFileEncoding::Utf8Bom, 2, false, false},
    {"code_page", QByteArray("\x80 caf\xE9"), u"\u20AC caf\u00E9", TextFileEncoding::EightBit, 0,
     false, true},
    {"utf8_cut_at_the_end", QByteArray("caf\xC3"), u"caf\u00C3", TextFileEncoding::EightBit, 0,
     false, true},
    // UTF-16 code unit by code unit: lone surrogates stay, distinct from U+FFFD.
    {"utf16le_lone_surrogate",
     QByteArray("\xFF\xFE"
                "a\0\x00\xD8",
                6),
     u"a\xD800", TextFileEncoding::Utf16LE, 0, false, true},
    {"utf16be_lone_surrogate", QByteArray("\xFE\xFF\xDC\x00\0b", 6),
     u"\xDC00"
     "b",
     TextFileEncoding::Utf16BE, 0, false, true},
    {"utf16le_odd_byte",
     QByteArray("\xFF\xFE"
                "a\0b",
                5),
     u"a", TextFileEncoding::Utf16LE, 0, true, true},
    {"utf16be_odd_byte", QByteArray("\xFE\xFF\0ab", 5), u"a", TextFileEncoding::Utf16BE, 0, true,
     true},
};

class WholeTextLoader : public ::testing::TestWithParam<LoaderRow>
{
};

TEST_P(WholeTextLoader, CopyAndInPlaceAgree)
{
    const LoaderRow &r = GetParam();
    const QString expected = QString::fromStdU16String(r.text);
    TextDecoding how;
    EXPECT_EQ(DecodeWholeText(r.bytes, 1252, &how), expected);
    EXPECT_EQ(how.encoding, r.encoding);
    EXPECT_EQ(how.undecodable, r.undecodable);
    EXPECT_EQ(how.oddByte, r.oddByte);
    EXPECT_EQ(how.codePage, r.encoding == TextFileEncoding::EightBit ? 1252 : 0);

    // Room asked for beyond the text changes nothing of it; every reading but the converter's
    // (ill-formed UTF-8 after a mark) leaves that much capacity.
    TextDecoding roomy;
    const QString withRoom = DecodeWholeText(r.bytes, 1252, &roomy, 100);
    EXPECT_EQ(withRoom, expected);
    EXPECT_EQ(roomy.encoding, r.encoding);
    EXPECT_EQ(roomy.undecodable, r.undecodable);
    if (!r.bytes.isEmpty() && r.undecodable == 0) {
        EXPECT_GE(withRoom.capacity(), withRoom.size() + 100);
    }

    QString text;
    TextDecoding inPlace;
    ASSERT_EQ(decodedInPlace(r.bytes, text, inPlace), r.inPlace);
    if (r.inPlace) {
        EXPECT_EQ(text, expected);
        EXPECT_EQ(inPlace.encoding, r.encoding);
        EXPECT_EQ(inPlace.undecodable, r.undecodable);
        EXPECT_EQ(inPlace.oddByte, r.oddByte);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, WholeTextLoader, ::testing::ValuesIn(kRows),
                         [](const auto &p) { return std::string(p.param.name); });

// The detector judges the first chunk; the loader confirms a UTF-8 answer on the whole text.
TEST(WholeTextLoaderChunks, LongTextsFollowTheDetectorAndNeverLoseALosslessReading)
{
    const qsizetype chunk = kFirstChunkBytes;
    QByteArray cutUtf8(chunk - 1, 'a');
    cutUtf8 += "\xC3\xA9z"; // a sequence cut open by the chunk's end
    QByteArray lateLatin1(chunk + 1000, 'a');
    lateLatin1[10] = '\xC3';
    lateLatin1[11] = '\xA9';          // UTF-8 in the first chunk ...
    lateLatin1[chunk + 500] = '\xE9'; // ... and not after it
    QByteArray earlyLatin1(chunk + 1000, 'a');
    earlyLatin1[5] = '\xE9';
    earlyLatin1[chunk + 500] = '\xC3'; // no UTF-8 after it either

    struct
    {
        QByteArray bytes;
        TLXFileFormat detected;
        TextFileEncoding encoding;
        qsizetype at;  // a character of the text ...
        char16_t unit; // ... and what it decodes to
    } const cases[] = {
        {cutUtf8, detected::Utf8, TextFileEncoding::Utf8, chunk - 1, u'\u00E9'},
        {lateLatin1, detected::Utf8, TextFileEncoding::EightBit, chunk + 500, u'\u00E9'},
        {earlyLatin1, detected::EightBit, TextFileEncoding::EightBit, chunk + 500, u'\u00C3'},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(FileBufferType(c.bytes.first(chunk), true), c.detected);
        TextDecoding how;
        const QString copied = DecodeWholeText(c.bytes, 1252, &how);
        EXPECT_EQ(how.encoding, c.encoding);
        ASSERT_GT(copied.size(), c.at);
        EXPECT_EQ(copied[c.at].unicode(), c.unit);
        QString text;
        TextDecoding inPlace;
        if (decodedInPlace(c.bytes, text, inPlace)) {
            EXPECT_EQ(text, copied);
            EXPECT_EQ(inPlace.encoding, c.encoding);
        }
    }
}

// Decoding by pieces gives what the whole decoding gives, with the progress rising to the end.
TEST(WholeTextLoaderPieces, AgreeWithTheWholeDecodingAndStop)
{
    const qsizetype piece = kDecodePieceBytes;
    QByteArray lines;
    while (lines.size() < 2 * piece + 1000)
        lines += "caf\xC3\xA9 line of text\n"; // UTF-8 sequences on both sides of every cut
    QByteArray lateLatin1 = lines;
    lateLatin1[2 * piece] = '\xE9'; // not UTF-8 after two pieces: the code page throughout
    QByteArray latin1(2 * piece + 1000, 'a');
    latin1[0] = '\x81'; // unmapped in 1252
    latin1[piece + 5] = '\n';
    latin1[piece + 10] = '\xE9';
    QByteArray noFeed(piece + 1000, 'b'); // one piece however long
    QByteArray utf16("\xFF\xFE", 2);
    utf16 += QByteArray(piece + 1000, 'c');

    for (const QByteArray &bytes : {lines, lateLatin1, latin1, noFeed, utf16}) {
        SCOPED_TRACE(bytes.size());
        TextDecoding whole;
        const QString expected = DecodeWholeText(bytes, 1252, &whole);
        QList<qsizetype> seen;
        TextDecoding how;
        bool stopped = true;
        const QString text = DecodeWholeText(
            bytes, 1252, &how,
            [&](qsizetype done) {
                seen.append(done);
                return true;
            },
            &stopped);
        EXPECT_FALSE(stopped);
        EXPECT_EQ(text, expected);
        EXPECT_EQ(how.encoding, whole.encoding);
        EXPECT_EQ(how.codePage, whole.codePage);
        EXPECT_EQ(how.undecodable, whole.undecodable);
        ASSERT_FALSE(seen.isEmpty());
        EXPECT_EQ(seen.last(), bytes.size());

        // Stopped at the first call: nothing comes back.
        int calls = 0;
        EXPECT_TRUE(DecodeWholeText(
                        bytes, 1252, &how, [&](qsizetype) { return ++calls > 1; }, &stopped)
                        .isNull());
        EXPECT_TRUE(stopped);
        EXPECT_EQ(calls, 1);
    }
    // Texts of several pieces report progress piece by piece.
    QList<qsizetype> seen;
    bool stopped = false;
    (void)DecodeWholeText(
        lines, 1252, nullptr,
        [&](qsizetype done) {
            seen.append(done);
            return true;
        },
        &stopped);
    EXPECT_GE(seen.size(), 3);
    EXPECT_TRUE(std::is_sorted(seen.cbegin(), seen.cend()));
}

} // namespace
