// The files of a word-list index: the bytes of ".tokens" and ".types" of three small texts,
// the stream operations on them, and damaged files failing cleanly.

#include "lexis/index_files.h"
#include "lexis/index_handler.h"
#include "lexis/vocabler_holder.h"
#include "platform/system/globals.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QBuffer>
#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

namespace index_files_test {

// A file that cannot be opened gives an empty array, the same as an empty file, so callers notice
// it only when the size or the bytes fail to match.
QByteArray readAll(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncating matters because the damage test writes ever different lengths over the same path;
// leftover bytes would undo a cut. The ASSERT macros return from this helper only, so the calling
// test runs on after a failed write.
void writeAll(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Overwrites four bytes in place without a range check, so at + 4 must not exceed the size. The
// non-const data() detaches a shared QByteArray, which is why damaging a copy leaves the array it
// was copied from unchanged.
void putInt(QByteArray &b, qsizetype at, std::int32_t v)
{
    qToLittleEndian<std::int32_t>(v, b.data() + at);
}

std::int32_t intAt(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<std::int32_t>(b.constData() + at);
}

// Each value takes four little-endian bytes whatever the host's byte order, so expected files can
// be spelled as integer lists and compared byte for byte.
QByteArray ints(std::initializer_list<std::int32_t> values)
{
    QByteArray b;
    for (const std::int32_t v : values) {
        char c[4];
        qToLittleEndian<std::int32_t>(v, c);
        b.append(c, 4);
    }
    return b;
}

// The 61-byte frame, written out by hand: signature, 0, record width 1, settings layout -1,
// the signature text of list kind 23 as a short string, a zero last byte, the count.
QByteArray frame(std::int32_t count)
{
    QByteArray b = ints({CurrentSignature(current_tool_var), 0, 1, -1});
    const QByteArray text = list_signature32(lxlist::IndexWordList);
    b.append(char(text.size()));
    b.append(text);
    // Pads the text to 40 bytes, so the count lands at 16 + 1 + 40 = 57 and the frame ends at 61.
    // This holds only for a text of at most 40 bytes. Byte 16 is the text's length and byte 17 its
    // first character, the one the damage test changes.
    b.append(QByteArray(40 - text.size(), '\0'));
    b.append(ints({count}));
    return b;
}

// Three texts: "the cat. the dog", "a cat", "the".
struct Token
{
    const char *word;
    std::uint8_t marker;
    // The running word counts from 1 on through all texts, while the position is a character
    // offset that starts again at 0 in each text: "dog" is word 4 at offset 13, and "a" is word 5
    // at offset 0.
    std::int32_t runningWord, position, text;
};
const Token kTokens[] = {
    {"the", 0, 1, 0, 1}, {"cat", 2, 2, 4, 1}, {"the", 0, 3, 9, 1}, {"dog", 0, 4, 13, 1},
    {"a", 0, 5, 0, 2},   {"cat", 0, 6, 2, 2}, {"the", 0, 7, 0, 3},
};

// Files the three texts through a handler of mode 0 and saves; the handler is kept.
std::unique_ptr<TIndexHandler> makeThreeTexts(T_WholeVocablerHolder &holder, const QString &name)
{
    auto h = std::make_unique<TIndexHandler>(&holder, 0, name, holder.StatsList(),
                                             holder.MainListOfKind(lxlist::IndexWordList));
    EXPECT_TRUE(h->LoadedTheFiles());
    EXPECT_TRUE(h->ReadyToStartComputing());
    int text = 0;
    std::int32_t newTypes = 0;
    for (const Token &t : kTokens) {
        if (t.text != text) {
            // A text is closed when the first word of the next one turns up, so the end mark falls
            // on the last token already filed. Before the first text there is no token to mark.
            if (text > 0) {
                EXPECT_TRUE(h->MakeLastEntryEOT());
            }
            text = t.text;
            // The running words before this text: 0 for text 1, 4 for text 2 and 6 for text 3.
            h->SetRunningWordsAtFileStart(t.runningWord - 1);
            TOne_text_stats_rec one;
            holder.StatsList()->AddText(one);
        }
        EXPECT_TRUE(h->HandleAWord(newTypes, QString::fromLatin1(t.word), t.marker, t.runningWord,
                                   t.position, t.text));
    }
    // No further text follows to trigger the call in the loop, so the last text is closed here,
    // before saving.
    EXPECT_TRUE(h->MakeLastEntryEOT());
    // The count adds up over all calls: seven tokens, but only "the", "cat", "dog" and "a" are new
    // when they arrive.
    EXPECT_EQ(newTypes, 4);
    EXPECT_TRUE(h->Save());
    return h;
}

class IndexFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        global_panic_state = 0;
        // The handler is given only the ".tokens" name, yet the tests find the ".types" file
        // beside it under the same base name.
        name = home.file(QStringLiteral("three.tokens"));
        tokens = home.file(QStringLiteral("three.tokens"));
        types = home.file(QStringLiteral("three.types"));
    }

    // Opening the index for use; false for a damaged one.
    bool opens()
    {
        // A fresh holder on every call keeps the entries filed in the fixture's own holder out of
        // the result. Handler and holder are gone again on return, before a test rewrites the
        // files.
        T_WholeVocablerHolder reader;
        TIndexHandler h(&reader, 2, name, reader.StatsList(),
                        reader.MainListOfKind(lxlist::IndexWordList));
        return h.LoadedTheFiles();
    }

    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
    T_WholeVocablerHolder holder;
    QString name, tokens, types;
};

} // namespace index_files_test

using namespace index_files_test;

TEST_F(IndexFiles, ThreeTextsGiveTheseBytes)
{
    makeThreeTexts(holder, name);
    // type | marker << 28, next, text, position
    const QByteArray records = ints({0,
                                     2,
                                     1,
                                     0,
                                     std::int32_t(1 | 2u << 28),
                                     5,
                                     1,
                                     4,
                                     0,
                                     6,
                                     1,
                                     9,
                                     std::int32_t(2 | 8u << 28),
                                     -1,
                                     1,
                                     13,
                                     3,
                                     -1,
                                     2,
                                     0,
                                     std::int32_t(1 | 8u << 28),
                                     -1,
                                     2,
                                     2,
                                     std::int32_t(0 | 8u << 28),
                                     -1,
                                     3,
                                     0});
    const QByteArray tok = readAll(tokens);
    ASSERT_EQ(tok.size(), 61 + 7 * 16 + 3352);
    EXPECT_EQ(tok.left(61), frame(7));
    // Types are numbered by first appearance: the 0, cat 1, dog 2, a 3. The next fields chain the
    // tokens of one type, so "the" runs 0, 2, 6 and ends with -1, and "cat" runs 1, 5, -1. Tokens
    // 3, 5 and 6 close their texts and carry marker 8, which sets the top bit, so those integers
    // are negative.
    EXPECT_EQ(tok.mid(61, 112), records);
    // The settings block: the running-word offset negated minus 1, and the index's total.
    const qsizetype block = 61 + 112;
    // Seven running words give -7 - 1 = -8. Even an offset of 0 is stored as a negative number,
    // -1.
    EXPECT_EQ(intAt(tok, block), -8);
    EXPECT_EQ(intAt(tok, block + lxindex::RunningWordsTotal), 7);
    EXPECT_GE(intAt(tok, block + lxindex::SavedAtLeastOnce), 1);

    // first, last, type, running word of the last, texts, frequency, three -1, then the word.
    QByteArray want = frame(4) + ints({77, 120, 163, 206});
    // "the" occurs as tokens 0, 2 and 6, the last being running word 7: frequency 3, but only 2
    // texts, since two of the tokens share text 1.
    want += ints({0, 6, 0, 7, 2, 3, -1, -1, -1, 3}) + "the";
    want += ints({1, 5, 1, 6, 2, 2, -1, -1, -1, 3}) + "cat";
    want += ints({3, 3, 2, 4, 1, 1, -1, -1, -1, 3}) + "dog";
    want += ints({4, 4, 3, 5, 1, 1, -1, -1, -1, 1}) + "a";
    const QByteArray typ = readAll(types);
    EXPECT_EQ(typ.left(want.size()), want);
    // The headings and the notes follow.
    EXPECT_GT(typ.size(), want.size());
}

TEST_F(IndexFiles, TheStreamsReadAndEditTheRecords)
{
    makeThreeTexts(holder, name);
    {
        TTokenFileStream s(tokens, lxindex::OpenReadShared, false);
        ASSERT_EQ(s.ReadNEntries(), 7);
        EXPECT_EQ(s.CheckSaveWidth(), -1);
        EXPECT_EQ(s.RecordWidthField(), 1);
        EXPECT_EQ(s.ReadTokenType(2), 0);
        // 3352 / 16 rounds down to 209, so record 216 would start at byte 3517 of 3525. Only 8 of
        // its 16 bytes exist, and a partial record must throw.
        EXPECT_THROW(s.ReadTokenRec(7 + 3352 / 16), std::runtime_error);
        std::array<TIndexTokenRec, lxindex::MaxSeveral> buf{};
        // Reads tokens 4 to 6 into the first three slots; token 4 is "a", type 3.
        EXPECT_TRUE(s.ReadSeveralTextOrderRecs(4, 3, buf));
        EXPECT_EQ(buf[0].Type(), 3);
        EXPECT_EQ(buf[3], TIndexTokenRec{}); // the rest stays 0xFF bytes
        // 103 records would end at byte 1709, well inside the file, so it is not the file's length
        // that makes this fail.
        EXPECT_FALSE(s.ReadSeveralTextOrderRecs(0, 103, buf));
    }
    {
        // Appending after the settings block is cut off, linking and marking the last.
        TTokenFileStream s(tokens, lxindex::OpenReadWriteShared, false);
        ASSERT_EQ(s.ReadNEntries(), 7);
        // Leaves exactly the seven counted records, so the one appended next becomes token 7, at
        // byte 173.
        ASSERT_TRUE(s.Truncate());
        EXPECT_EQ(s.File().size(), 61 + 7 * 16);
        TIndexTokenRec rec;
        // Type 3 is "a", whose only token so far is 4; hence the link from 4 to 7 below. The next
        // field keeps its default of -1, as the new token ends the chain.
        rec.type_and_marker = TypeWithMarker(3, lxindex::SentenceEnd);
        rec.text = 4;
        rec.position = 0;
        ASSERT_TRUE(s.WriteAtEnd(rec));
        ASSERT_TRUE(s.UpdateNextKnownToken(4, 7));
        ASSERT_TRUE(s.MakeLastEntryEOT());
        s.SetTokenCount(8);
        ASSERT_TRUE(s.Saved());
        ASSERT_TRUE(s.ReadTextOrderRec(7));
        // The end-of-text marker has replaced the sentence end written above; the two are not
        // combined. ReadTextOrderRec reports success and leaves the record in Scratch(), whereas
        // ReadTokenRec returns the record itself.
        EXPECT_EQ(s.Scratch().type_and_marker, TypeWithMarker(3, lxindex::TextEnd));
        EXPECT_EQ(s.ReadTokenRec(4).next, 7);
        EXPECT_TRUE(s.JumpToIndexSettings());
        // The place of the settings follows the token count, now 8, so it has moved on by one
        // record of 16 bytes.
        EXPECT_EQ(s.File().pos(), 61 + 8 * 16);
    }
    {
        TTypeFileStream s(types, lxindex::OpenReadShared, false);
        ASSERT_EQ(s.ReadNEntries(), 4);
        const auto rec = s.ReadTypeRec(1);
        ASSERT_TRUE(rec.has_value());
        EXPECT_EQ(rec->word, QStringLiteral("cat"));
        EXPECT_EQ(rec->freq, 2);
        EXPECT_FALSE(s.ReadTypeRec(4).has_value());
    }
}

TEST_F(IndexFiles, AnAbsentTypeReadsAsAbsentAndOldRecordsAsTwentyFourBytes)
{
    makeThreeTexts(holder, name);
    QByteArray typ = readAll(types);
    // Type 1 without a record: its entry 0 would read the frame's record-width field (1).
    putInt(typ, 61 + 4, 0);
    writeAll(types, typ);
    {
        TTypeFileStream s(types, lxindex::OpenReadShared, false);
        ASSERT_EQ(s.ReadNEntries(), 4);
        EXPECT_FALSE(s.ReadTypeRec(1).has_value());
        EXPECT_TRUE(s.ReadTypeRec(2).has_value());
    }
    // For the stream an absent type is an ordinary answer, but an index whose tokens use that type
    // does not open.
    EXPECT_FALSE(opens());

    // An older file: 24-byte records, the three further fields read as 0.
    QByteArray old = frame(1) + ints({65, 0, 0, 0, 9, 1, 1}) + ints({2}) + "ab";
    // Byte 8 is the record-width field: 0 selects the 24-byte layout, and the 1 that frame()
    // writes selects the longer one.
    putInt(old, 8, 0);
    writeAll(types, old);
    TTypeFileStream s(types, lxindex::OpenReadShared, false);
    ASSERT_EQ(s.ReadNEntries(), 1);
    const auto rec = s.ReadTypeRec(0);
    ASSERT_TRUE(rec.has_value());
    EXPECT_EQ(rec->word, QStringLiteral("ab"));
    EXPECT_EQ(rec->freq, 1);
    EXPECT_EQ(rec->reserved, (std::array<std::int32_t, 3>{0, 0, 0}));
}

TEST_F(IndexFiles, TheSortedTypesFindWordsAndStreamWithoutPointers)
{
    // The handler is kept here, as the sorted list is reached through it and the words are looked
    // up in it again further down.
    auto h = makeThreeTexts(holder, name);
    h->SetupSortedWords();
    TIndexTypeList &list = *h->SortedWords();
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Get(0)->rec.word, QStringLiteral("a"));
    EXPECT_EQ(list.Get(3)->rec.word, QStringLiteral("the"));
    EXPECT_EQ(list.Find(QStringLiteral("dog")), 2);
    EXPECT_EQ(list.Find(QStringLiteral("cow")), -1);
    EXPECT_EQ(TIndexTypeList().Find(QStringLiteral("a")), -1);

    QBuffer b;
    b.open(QIODevice::ReadWrite);
    ASSERT_TRUE(list.SaveToStream(b));
    // Five bytes come first, then 40 for each entry: nine integers and four zero bytes in the
    // place of the word. The words themselves are not in the stream.
    EXPECT_EQ(b.size(), 5 + 4 * 40);
    EXPECT_EQ(b.data().mid(5 + 36, 4), QByteArray(4, '\0'));
    b.seek(0);
    TIndexTypeList back;
    ASSERT_TRUE(back.ReadFromStream(b));
    // Supplies the words again after reading, by type number; a number the handler does not know
    // gives an empty string.
    back.BindWords([&](std::int32_t t) {
        const QString *w = h->WordFromWordType(t);
        return w ? *w : QString();
    });
    ASSERT_EQ(back.Count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(back.Get(i)->rec, list.Get(i)->rec);
    // One byte short of the last entry is enough to make the whole read fail.
    b.buffer().chop(1);
    b.seek(0);
    TIndexTypeList cut;
    EXPECT_FALSE(cut.ReadFromStream(b));
}

TEST_F(IndexFiles, DamagedFilesFailCleanly)
{
    makeThreeTexts(holder, name);
    const QByteArray tok = readAll(tokens);
    const QByteArray typ = readAll(types);
    // Shows that the undamaged pair opens, so a refusal below comes from the damage.
    ASSERT_TRUE(opens());
    // Within a 16-byte token record, type and marker are at +0, next at +4, text at +8 and
    // position at +12.
    const qsizetype tokenAt = 61;
    // In a type record the first token is at +0, the last at +4, the type number at +8, the
    // frequency at +20 and the word length at +36.
    const qsizetype typeAt = 77; // type 0's record
    struct Damage
    {
        const char *what;
        bool inTokens;
        std::function<void(QByteArray &)> damage;
    };
    // Many cases keep each number in range and break only the agreement between records. Setting
    // token 2's next to 0 makes the loop 0, 2, 0; linking token 0 to 1 joins "the" to "cat";
    // lowering the frequency of "the" to 2 makes the sum 6 for seven tokens.
    const std::vector<Damage> cases = {
        {"token count past the file", true, [](QByteArray &b) { putInt(b, 57, 1 << 30); }},
        {"negative token count", true, [](QByteArray &b) { putInt(b, 57, -1); }},
        {"next link backwards (a cycle)", true,
         [&](QByteArray &b) { putInt(b, tokenAt + 16 * 2 + 4, 0); }},
        {"next link past the end", true,
         [&](QByteArray &b) { putInt(b, tokenAt + 16 * 2 + 4, 1000); }},
        {"next link to another type", true,
         [&](QByteArray &b) { putInt(b, tokenAt + 16 * 0 + 4, 1); }},
        {"type number beyond the types", true,
         [&](QByteArray &b) { putInt(b, tokenAt + 16 * 4, 9); }},
        {"text number beyond the statistics", true,
         [&](QByteArray &b) { putInt(b, tokenAt + 16 * 4 + 8, 4); }},
        {"another list kind", true, [](QByteArray &b) { b[17] = 'X'; }},
        {"another tool", true, [](QByteArray &b) { putInt(b, 0, 12345); }},
        {"type count past the file", false, [](QByteArray &b) { putInt(b, 57, 1 << 27); }},
        {"type count of zero", false, [](QByteArray &b) { putInt(b, 57, 0); }},
        {"offset past the end", false, [](QByteArray &b) { putInt(b, 61, 1 << 30); }},
        {"offset into the table", false, [](QByteArray &b) { putInt(b, 61 + 8, 65); }},
        {"word length past the end", false,
         [&](QByteArray &b) { putInt(b, typeAt + 36, 1 << 30); }},
        {"negative word length", false, [&](QByteArray &b) { putInt(b, typeAt + 36, -3); }},
        {"frequencies that miss a token", false, [&](QByteArray &b) { putInt(b, typeAt + 20, 2); }},
        {"first token past the end", false, [&](QByteArray &b) { putInt(b, typeAt, 70); }},
        {"last token of another type", false, [&](QByteArray &b) { putInt(b, typeAt + 4, 5); }},
        {"type number of another record", false, [&](QByteArray &b) { putInt(b, typeAt + 8, 1); }},
    };
    for (const Damage &c : cases) {
        QByteArray bytes = c.inTokens ? tok : typ;
        c.damage(bytes);
        writeAll(c.inTokens ? tokens : types, bytes);
        EXPECT_FALSE(opens()) << c.what;
        // Puts the good bytes back, so each case meets exactly one damaged file.
        writeAll(c.inTokens ? tokens : types, c.inTokens ? tok : typ);
    }
    // Cut at every record boundary and in the middle of the frame.
    for (qsizetype cut : {qsizetype(0), qsizetype(30), qsizetype(61), qsizetype(61 + 16),
                          qsizetype(61 + 7 * 16), tok.size() - 1}) {
        // The cuts leave nothing, half a frame, a frame without records, one record of seven, all
        // records without the settings block, and all but the last byte.
        writeAll(tokens, tok.left(cut));
        EXPECT_FALSE(opens()) << "tokens cut at " << cut;
    }
    // The tokens must be whole again first, or the cuts of the types below would fail for the
    // wrong reason.
    writeAll(tokens, tok);
    for (qsizetype cut : {qsizetype(0), qsizetype(61), qsizetype(77), qsizetype(120),
                          qsizetype(206), qsizetype(247)}) {
        // At 77 the table is whole but no record follows; at 247 all four records are there and
        // only the headings and notes are lacking, which still counts as damage.
        writeAll(types, typ.left(cut));
        EXPECT_FALSE(opens()) << "types cut at " << cut;
    }
    writeAll(types, typ);
    EXPECT_TRUE(opens());
}

TEST_F(IndexFiles, OnlyOneOfTheTwoFilesIsSaidAndNotLoaded)
{
    makeThreeTexts(holder, name);
    ASSERT_TRUE(QFile::remove(types));
    EXPECT_FALSE(opens());
    // Asserted rather than expected, since at(0) below needs an entry. Exactly one box also means
    // that filing and saving the texts raised none.
    ASSERT_EQ(dialogs->boxes.size(), 1);
    EXPECT_TRUE(dialogs->boxes.at(0).text.contains(QStringLiteral("not found or faulty")));
    ASSERT_TRUE(QFile::remove(tokens));
    // No index at all in mode 2: false without a message.
    EXPECT_FALSE(opens());
    // The recorded boxes add up over the test, so a count still at 1 shows that the second attempt
    // was silent.
    EXPECT_EQ(dialogs->boxes.size(), 1);
}
