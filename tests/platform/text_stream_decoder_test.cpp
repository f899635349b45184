/*
 * Checks decoding and UTF-8 validation of bytes that arrive in pieces. StreamDecoder and
 * Utf8Checker both carry an unfinished sequence from one call to the next, so the tests cut the
 * same bytes in different places and demand the same answer. Fixed tables pin the decoded text,
 * and random mixtures compare the decoder and the checker with whole-buffer functions, with Qt and
 * with each other. The decoder has to be told which piece is the last, as only then does an open
 * sequence become a fault.
 */
#include "platform/text/codepages.h"
#include "platform/text/stream_decoder.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

using namespace lx::text;
using Kind = StreamDecoder::Kind;

namespace {

// Runs one decoder over the bytes and gathers the text in one string, to which the calls append. A
// piece size at or above the length gives the undivided decoding that others are compared with.
QString decodeInPieces(Kind kind, int codePage, const QByteArray &bytes, qsizetype piece)
{
    StreamDecoder decoder(kind, codePage);
    QString out;
    // The loop below does not run for empty input, so the decoder gets its final call here.
    if (bytes.isEmpty())
        decoder.decode({}, true, out);
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        const qsizetype n = std::min(piece, bytes.size() - at);
        // Only the piece that reaches the end is marked as last: 5 bytes in pieces of 2 go as 2, 2
        // and 1, with the flag on the third.
        decoder.decode(QByteArrayView(bytes).sliced(at, n), at + n >= bytes.size(), out);
    }
    return out;
}

struct DecodeRow
{
    const char *name;
    Kind kind;
    int codePage;
    QByteArray bytes;
    // Held as UTF-16 units with a length, so that zero units and lone surrogates can be expected.
    std::u16string expected;
};

// An ill-formed part gives one U+FFFD for each maximal piece of a possible sequence: E2 82 could
// have been completed and gives one, while in ED A0 80 the A0 may not follow ED, so the three
// bytes give three.
const DecodeRow kDecodeRows[] = {
    {"utf8_mixed", Kind::Utf8, 0, QByteArray("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z"),
     u"a\u00E9\u20AC\U0001F600z"},
    {"utf8_mark_is_kept", Kind::Utf8, 0, QByteArray("\xEF\xBB\xBFx"), u"\uFEFFx"},
    {"utf8_open_sequence_at_end", Kind::Utf8, 0, QByteArray("ab\xE2\x82"), u"ab\uFFFD"},
    {"utf8_ill_formed_byte", Kind::Utf8, 0,
     QByteArray("a\xFF"
                "b"),
     u"a\uFFFDb"},
    {"utf8_cut_sequence_then_ascii", Kind::Utf8, 0, QByteArray("\xE2\x82x"), u"\uFFFDx"},
    {"utf8_surrogate_encoding_rejected", Kind::Utf8, 0, QByteArray("\xED\xA0\x80"),
     u"\uFFFD\uFFFD\uFFFD"},
    {"utf8_long_ascii_run", Kind::Utf8, 0,
     QByteArray("0123456789abcdefghijklmnopqrstuvwxyz\xC3\xA9"),
     u"0123456789abcdefghijklmnopqrstuvwxyz\u00E9"},
    {"utf8_zero_byte_is_text", Kind::Utf8, 0, QByteArray("a\0b", 3), std::u16string(u"a\0b", 3)},
    {"utf16le_odd_byte_dropped", Kind::Utf16LE, 0, QByteArray("A\0B\0C", 5), u"AB"},
    {"utf16le_lone_surrogate_kept", Kind::Utf16LE, 0,
     QByteArray("\x00\xD8"
                "A\0",
                4),
     std::u16string{char16_t(0xD800), u'A'}},
    {"utf16be", Kind::Utf16BE, 0, QByteArray("\0A\x20\xAC", 4), u"A\u20AC"},
    {"cp1252", Kind::CodePage, 1252, QByteArray("caf\xE9 \x80"), u"caf\u00E9 \u20AC"},
    {"cp932_double_bytes", Kind::CodePage, 932, QByteArray("a\x82\xA0\x93\xFA"), u"a\u3042\u65E5"},
    {"cp1251", Kind::CodePage, 1251, QByteArray("\xC0\xE1"), u"\u0410\u0431"},
    // Nothing at all (a text that is only its byte-order mark): no bytes are touched.
    {"utf8_empty", Kind::Utf8, 0, QByteArray(), u""},
    {"utf16le_empty", Kind::Utf16LE, 0, QByteArray(), u""},
    {"utf16be_empty", Kind::Utf16BE, 0, QByteArray(), u""},
    {"cp1252_empty", Kind::CodePage, 1252, QByteArray(), u""},
};

class StreamDecode : public testing::TestWithParam<DecodeRow>
{
};

// The result is the same whatever the pieces.
TEST_P(StreamDecode, AnyCutGivesTheSameText)
{
    const DecodeRow &row = GetParam();
    // Not fromUtf16, which would drop a leading byte-order mark.
    const QString expected(reinterpret_cast<const QChar *>(row.expected.data()),
                           qsizetype(row.expected.size()));
    // Pieces of 1 cut every sequence at each of its bytes, and 1000 is longer than any row, so it
    // decodes the row in one call.
    for (qsizetype piece :
         {qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(5), qsizetype(1000)})
        EXPECT_EQ(decodeInPieces(row.kind, row.codePage, row.bytes, piece), expected)
            << "pieces of " << piece;
}

INSTANTIATE_TEST_SUITE_P(Table, StreamDecode, testing::ValuesIn(kDecodeRows),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace

// The streaming check agrees with the whole-buffer check on random bytes, cut anywhere.
TEST(Utf8Checker, AgreesWithTheWholeBufferCheck)
{
    // The fixed seed makes the same inputs on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    const char *pieces[] = {"a",
                            "\xC3\xA9",
                            "\xE2\x82\xAC",
                            "\xF0\x9F\x98\x80",
                            "\xC0\xAF",
                            "\xED\xA0\x80",
                            "\xF4\x90\x80\x80",
                            "\x80",
                            "\xE2\x82",
                            "\xFF",
                            "z"};
    for (int round = 0; round < 2000; ++round) {
        QByteArray bytes;
        const int n = int(rng() % 6);
        // Two rounds in three draw from the first four pieces, which are well-formed; otherwise
        // almost all texts would be ill-formed and the valid answer hardly tested.
        for (int i = 0; i < n; ++i)
            bytes += pieces[rng() % (round % 3 == 0 ? std::size(pieces) : 4)];
        Utf8Checker checker;
        qsizetype at = 0;
        while (at < bytes.size()) {
            // Feeds of 1 to 4 bytes can cut any sequence, or hold the longest one whole.
            const qsizetype len = std::min<qsizetype>(1 + rng() % 4, bytes.size() - at);
            checker.feed(QByteArrayView(bytes).sliced(at, len));
            at += len;
        }
        ASSERT_EQ(checker.valid(), IsValidUtf8(bytes)) << bytes.toHex().constData();
        ASSERT_EQ(checker.plainAscii(), IsPlainAscii(bytes));
    }
}

TEST(Utf8Checker, LongAsciiRunsAndAnOpenSequence)
{
    Utf8Checker checker;
    // A long run of ASCII with two bytes of a three-byte sequence after it, so the open state must
    // survive the end of the run.
    checker.feed(QByteArray(100, 'x') + "\xE2\x82");
    // The two answers differ here: valid() asks whether the text could end now, wellFormedSoFar()
    // only whether a fault has been met.
    EXPECT_FALSE(checker.valid());
    EXPECT_TRUE(checker.wellFormedSoFar());
    // The third byte completes U+20AC, and the same checker becomes valid without starting again.
    checker.feed("\xAC");
    EXPECT_TRUE(checker.valid());
    EXPECT_FALSE(checker.plainAscii());
}

// Random UTF-8, well-formed or not, decodes the same wherever it is cut; well-formed text
// decodes as Qt decodes it.
TEST(StreamDecoder, RandomUtf8AnyCut)
{
    std::mt19937 rng(11);
    // Long runs of ASCII and two-byte characters take the block-wise path where there is one.
    const char *pieces[] = {"a",
                            "bc",
                            "\xC3\xA9",
                            "\xD0\x96",
                            "0123456789abcdefghij",
                            "\xE2\x82\xAC",
                            "\xF0\x9F\x98\x80",
                            "\xC0\xAF",
                            "\xE2\x82",
                            "\xFF",
                            "\x80",
                            "\xC2"};
    for (int round = 0; round < 1000; ++round) {
        QByteArray bytes;
        const int n = int(rng() % (round % 4 == 0 ? 12 : 80));
        // Even rounds are well-formed. Of these, two in three use only the first five pieces,
        // ASCII and two-byte characters, and the rest add longer sequences; odd rounds draw from
        // all twelve.
        const bool wellFormed = round % 2 == 0;
        for (int i = 0; i < n; ++i)
            bytes += pieces[rng() % (wellFormed ? (round % 3 ? 5 : 7) : std::size(pieces))];
        // At most 79 pieces of 20 bytes make 1580 bytes, far below 1 << 20, so this decodes in one
        // call.
        const QString whole = decodeInPieces(Kind::Utf8, 0, bytes, 1 << 20);
        // Qt is asked only about well-formed text, so the test does not depend on how it replaces
        // faults.
        if (wellFormed) {
            ASSERT_EQ(whole, QString::fromUtf8(bytes));
        }
        for (qsizetype piece = 1; piece <= 5; ++piece)
            ASSERT_EQ(decodeInPieces(Kind::Utf8, 0, bytes, piece), whole)
                << bytes.toHex().constData();
    }
}

// Long inputs take the block-wise check where the processor has one: it must agree with the
// byte-wise check on every kind of fault, at every place, cut anywhere.
TEST(Utf8Checker, LongInputsAgreeWithTheWholeBufferCheck)
{
    std::mt19937 rng(99);
    // Includes the edges of what is allowed: ED 9F BF is U+D7FF, just below the surrogates, and F4
    // 8F BF BF is U+10FFFF, the last code point.
    const char *good[] = {"a",
                          "0123456789",
                          "\xC3\xA9",
                          "\xE2\x82\xAC",
                          "\xF0\x9F\x98\x80",
                          "\xED\x9F\xBF",
                          "\xEF\xBF\xBD",
                          "\xF4\x8F\xBF\xBF"};
    // The kinds of fault: overlong forms such as C0 AF and E0 9F BF, an encoded surrogate, values
    // above U+10FFFF, stray bytes and sequences cut short.
    const char *bad[] = {"\xC0\xAF",         "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80",
                         "\xE2\x82",         "\xFF",         "\xF5\x80\x80\x80", "\xE0\x9F\xBF",
                         "\xF0\x8F\xBF\xBF", "\xC2",         "\xF0\x9F\x98"};
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes;
        // 60 to 259 pieces, so the bytes are never empty and the remainders by their size below
        // are defined.
        const int n = 60 + int(rng() % 200);
        for (int i = 0; i < n; ++i)
            bytes += good[rng() % std::size(good)];
        // The place is any byte, so the bad part may also split a good sequence in two.
        if (round % 2 == 0)
            bytes.insert(qsizetype(rng() % bytes.size()), bad[rng() % std::size(bad)]);
        // Dropping 0 to 2 bytes can leave the last sequence open, which must count as invalid.
        if (round % 5 == 0)
            bytes.chop(qsizetype(rng() % 3));
        Utf8Checker whole;
        whole.feed(bytes);
        ASSERT_EQ(whole.valid(), IsValidUtf8(bytes)) << bytes.toHex().constData();
        if (whole.valid()) {
            ASSERT_EQ(whole.plainAscii(), IsPlainAscii(bytes));
        }
        Utf8Checker cut;
        // The cut may be 0, which makes the first feed empty; the second always has at least one
        // byte.
        const qsizetype at = qsizetype(rng() % bytes.size());
        cut.feed(QByteArrayView(bytes).first(at));
        cut.feed(QByteArrayView(bytes).sliced(at));
        ASSERT_EQ(cut.valid(), whole.valid()) << bytes.toHex().constData() << " cut at " << at;
    }
}

// The UTF-8 decoder's own verdict (an ill-formed part met, a byte beyond ASCII met) is the
// checker's, however the bytes are cut, on the block-wise and the byte-wise paths alike.
TEST(StreamDecoder, Utf8VerdictAgreesWithTheChecker)
{
    std::mt19937 rng(5);
    const char *good[] = {"a",
                          "0123456789abcdef",
                          "\xC3\xA9",
                          "\xD0\x96\xD0\x96",
                          "\xE2\x82\xAC",
                          "\xF0\x9F\x98\x80",
                          "\xEF\xBF\xBD",
                          "\xF4\x8F\xBF\xBF"};
    const char *bad[] = {"\xC0\xAF",         "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80",
                         "\xE2\x82",         "\xFF",         "\xF5\x80\x80\x80", "\xE0\x9F\xBF",
                         "\xF0\x8F\xBF\xBF", "\xC2",         "\xF0\x9F\x98"};
    for (int round = 0; round < 2000; ++round) {
        QByteArray bytes;
        const int n = int(rng() % (round % 3 == 0 ? 8 : 120));
        // The first two kinds are both ASCII, so a quarter of the rounds start from text without a
        // byte beyond it.
        const std::size_t kinds = round % 4 == 0 ? 2 : std::size(good); // some plain ASCII
        for (int i = 0; i < n; ++i)
            bytes += good[rng() % kinds];
        // Adding 1 to the size allows a place at the very end and avoids a remainder by zero when
        // no piece was drawn.
        if (round % 2 == 0)
            bytes.insert(qsizetype(rng() % std::size_t(bytes.size() + 1)),
                         bad[rng() % std::size(bad)]);
        if (round % 5 == 0)
            bytes.chop(qsizetype(rng() % 3));
        Utf8Checker checker;
        checker.feed(bytes);
        StreamDecoder decoder(Kind::Utf8);
        QString out;
        // Pieces of 1 to 40 bytes lie on both sides of the usual block sizes, so short and long
        // runs are met.
        const qsizetype piece = 1 + qsizetype(rng() % 40);
        if (bytes.isEmpty())
            decoder.decode({}, true, out);
        for (qsizetype at = 0; at < bytes.size(); at += piece) {
            const qsizetype k = std::min(piece, bytes.size() - at);
            decoder.decode(QByteArrayView(bytes).sliced(at, k), at + k >= bytes.size(), out);
        }
        // The last piece is flagged, so a sequence still open there is ill-formed to the decoder,
        // just as valid() is false for the checker.
        ASSERT_EQ(!decoder.utf8IllFormed(), checker.valid())
            << bytes.toHex().constData() << " in pieces of " << piece;
        // The ASCII answer is compared only for well-formed text.
        if (checker.valid()) {
            ASSERT_EQ(!decoder.utf8BeyondAscii(), checker.plainAscii())
                << bytes.toHex().constData();
        }
    }
}

// Whether a UTF-8 sequence is left open after a piece: its continuation bytes still to come.
TEST(StreamDecoder, Utf8SequenceOpenAfterAPiece)
{
    struct Case
    {
        const char *bytes;
        bool last;
        bool open;
    };
    // A sequence is open only while its next byte could still come: in C3 x the letter has ended
    // it, FF can never start one, and the last flag closes "ab\xC3" although nothing followed.
    const Case cases[] = {
        {"abc", false, false},          {"ab\xC3", false, true},       {"\xE2\x82", false, true},
        {"\xE2\x82\xAC", false, false}, {"\xF0\x9F\x98", false, true}, {"ab\xC3", true, false},
        {"\xC3x", false, false},        {"\xFF", false, false},
    };
    for (const Case &c : cases) {
        // A new decoder for each case, because an open sequence would carry over into the next.
        StreamDecoder decoder(Kind::Utf8);
        QString out;
        // The view's length runs to the terminating zero, so a case cannot hold a zero byte.
        decoder.decode(QByteArrayView(c.bytes), c.last, out);
        EXPECT_EQ(decoder.utf8SequenceOpen(), c.open)
            << QByteArray(c.bytes).toHex().constData() << (c.last ? " (last)" : "");
    }
}
