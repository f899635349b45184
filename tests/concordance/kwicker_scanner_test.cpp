// The concordance buffer scanner against a plain reference: whole-word, case-insensitive hits
// found by simple loops over the decoded text, their lines cut and compacted by hand, and the
// words around them counted by hand; over generated texts in every encoding, several chunks.

#include "concordance/concordance_holder.h"
#include "concordance/kwicker_buffer_processor.h"
#include "framework/chosenfilesbase_types.h"
#include "framework/tag_handling_general.h"
#include "model/file_buf_handler.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/settings_library/settings_file.h"
#include "platform/system/globals.h"
#include "platform/text/codepages.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtEndian>

#include <array>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The ASSERT macros return only from this helper, so a failed write is recorded but the calling
// test runs on. Truncate matters because small.txt and bad.txt are written again and again: a
// shorter text must not keep the tail of a longer one.
void writeScannedText(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Gives the units' bytes in the asked order without a byte order mark; encode() puts the mark in
// front.
QByteArray utf16Of(const QString &s, bool bigEndian)
{
    // May start uninitialized, since the conversion below fills all s.size() * 2 bytes.
    QByteArray b(s.size() * 2, Qt::Uninitialized);
    if (bigEndian)
        qToBigEndian<char16_t>(s.utf16(), s.size(), b.data());
    else
        qToLittleEndian<char16_t>(s.utf16(), s.size(), b.data());
    return b;
}

// Words between blanks, line ends and punctuation, with "lord" in three cases among them and
// words that hold it without being it.
QString generatedText(qsizetype units, quint32 seed, bool latin1Only)
{
    // The Latin-1 set keeps to characters that code page 1252 holds in one byte, so reference()
    // can take a unit index as a byte offset there. The other set brings in letters of two and
    // three UTF-8 bytes and, at its end, one surrogate pair of four.
    const QString letters = latin1Only
                                ? QStringLiteral("abcdefghijklmnopqrstuvwxyzéüßABC0123456789")
                                : QStringLiteral("abcdefghijklmnopqrstuvwxyzéüßжя中ğ0123456789") +
                                      QString::fromUcs4(U"\U00010400");
    static const char *const specials[] = {"lord", "Lord", "LORD", "lords", "overlord", "lord7"};
    // No gap is empty and none holds a letter or digit, so a special word can't fuse with its
    // neighbours and turn a hit into a part of a longer word.
    static const char *const gaps[] = {" ",    " ",  " ",  "\n", ", ", ". ",
                                       "\r\n", "\t", " (", ") ", "  ", " \t "};
    // A fixed seed gives the same text on each run, so a mismatch can be reproduced.
    QRandomGenerator gen(seed);
    QString t;
    // The last turn can overshoot units by at most 9 letters of 2 units and a gap of 3, which is
    // 21 and within the 32 spare.
    t.reserve(units + 32);
    while (t.size() < units) {
        // About one word in twelve is a special one, and three of the six specials are true hits,
        // so roughly one word in 24 is expected to be found.
        if (gen.bounded(12) == 0) {
            t += QLatin1String(specials[gen.bounded(6)]);
        } else {
            const int len = 1 + int(gen.bounded(9));
            for (int i = 0; i < len; ++i) {
                qsizetype k = gen.bounded(letters.size());
                // The draw may land on the second half of the pair. Stepping back to the first
                // half, and adding both below, keeps lone surrogates out of the text; they would
                // not survive encoding and decoding.
                if (letters[k].isLowSurrogate())
                    --k;
                t += letters[k];
                if (letters[k].isHighSurrogate())
                    t += letters[k + 1];
            }
        }
        t += QLatin1String(gaps[gen.bounded(12)]);
    }
    return t;
}

// Tells whether the unit at i belongs to a word. Indexes outside the text give false, so the
// text's edges act as word boundaries for callers that look at i - 1 or i + 4. Both halves of a
// surrogate pair give the answer for the whole character.
bool wordAt(const QString &t, qsizetype i)
{
    if (i < 0 || i >= t.size())
        return false;
    char32_t c = t[i].unicode();
    if (t[i].isHighSurrogate() && i + 1 < t.size())
        c = QChar::surrogateToUcs4(t[i], t[i + 1]);
    else if (t[i].isLowSurrogate() && i > 0)
        c = QChar::surrogateToUcs4(t[i - 1], t[i]);
    return QChar::isLetterOrNumber(c);
}

// Knows just the marks that generatedText() puts into gaps. A new mark there has to be added here
// too, or the reference expects a barrier of 0 for it.
bool punctuation(char16_t c)
{
    return c == u',' || c == u'.' || c == u'(' || c == u')';
}

enum class Enc { Cp1252, Utf8, Utf8Bom, Utf16LE, Utf16BE };

// Gives the whole file's bytes, with a mark of 3 bytes for Utf8Bom and 2 for UTF-16. reference()
// also calls it to measure single chunks and has to leave those marks out of its sums.
QByteArray encode(const QString &t, Enc e)
{
    switch (e) {
    case Enc::Cp1252:
        return lx::text::EncodeCodePage(t, 1252);
    case Enc::Utf8:
        return t.toUtf8();
    case Enc::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF") + t.toUtf8();
    case Enc::Utf16LE:
        return QByteArray("\xFF\xFE", 2) + utf16Of(t, false);
    case Enc::Utf16BE:
        return QByteArray("\xFE\xFF", 2) + utf16Of(t, true);
    }
    return {};
}

// Expects bytes without a mark; chunksOf() has skipped it. For UTF-16 an odd last byte is dropped
// by the division.
QString decode(QByteArrayView b, Enc e)
{
    switch (e) {
    case Enc::Cp1252:
        return lx::text::DecodeCodePage(b, 1252);
    case Enc::Utf8:
    case Enc::Utf8Bom:
        return QString::fromUtf8(b);
    case Enc::Utf16LE:
    case Enc::Utf16BE: {
        QString s(b.size() / 2, Qt::Uninitialized);
        const auto *p = reinterpret_cast<const char16_t *>(b.data());
        for (qsizetype i = 0; i < s.size(); ++i)
            s[i] = QChar(e == Enc::Utf16BE ? qFromBigEndian(p[i]) : qFromLittleEndian(p[i]));
        return s;
    }
    }
    return {};
}

// The chunks as the loader cuts them: 2 MiB from each start, cut back to the last break.
std::vector<QString> chunksOf(const QByteArray &bytes, Enc e)
{
    const int unit = e == Enc::Utf16LE || e == Enc::Utf16BE ? 2 : 1;
    const qint64 bom = e == Enc::Utf8Bom ? 3 : unit == 2 ? 2 : 0;
    std::vector<QString> out;
    qint64 pos = 0;
    while (pos < bytes.size()) {
        // The last chunk is whatever remains, so the loop ends once pos reaches the file's size.
        const qint64 loaded = std::min<qint64>(TMyMemoryStream::kChunkBytes, bytes.size() - pos);
        // Only the first chunk has a mark to skip. It still counts in the loaded bytes, so the
        // first chunk holds that much less text.
        const qint64 from = pos == 0 ? bom : 0;
        qint64 to = loaded;
        const bool more = pos + loaded < bytes.size();
        if (more) {
            // The cut comes from CutBackToBreak itself, so where chunks end is taken over from the
            // program and not checked independently. The result counts units, hence the
            // multiplication: 1,000,000 UTF-16 units after a 2-byte mark give to = 2,000,002. A
            // result of 0 leaves the whole loaded part in the chunk.
            const qsizetype kept = CutBackToBreak(
                reinterpret_cast<const unsigned char *>(bytes.constData() + pos + from),
                loaded - from, unit, e == Enc::Utf16BE, e == Enc::Utf8 || e == Enc::Utf8Bom);
            if (kept > 0)
                to = from + kept * unit;
        }
        out.push_back(decode(QByteArrayView(bytes.constData() + pos + from, to - from), e));
        // The bytes behind the cut are not lost: the next chunk starts right at them. Without a
        // cut the position moves by all that was loaded, which also guarantees progress.
        pos += more && to > from ? to : loaded;
    }
    return out;
}

// What the scanner should report for one hit: file byte, running-word number counted from 1, the
// compacted line, the hit's index in it, and the words at positions 45 to 55, where 50 is the hit
// itself.
struct RefLine
{
    qint64 byte = 0;
    int wordNum = 0;
    QString line;
    int midpoint = 0;
    std::array<TSortInfoRec, 11> pos{};
};

// Cuts and compacts the line of a hit at index hit of a chunk's working text, then places the
// words around it.
RefLine referenceLine(const QString &work, qsizetype hit, int n)
{
    RefLine r;
    // The hit stands in the middle unless it is too near the chunk's start. With n = 80 and hit =
    // 10, half drops from 40 to 10, first is 0, and the 30 characters not needed before the hit go
    // behind it.
    qsizetype half = n / 2;
    if (hit - half < 0)
        half = hit;
    qsizetype first = hit - half;
    qsizetype count = std::min<qsizetype>(n, work.size() - first);
    // A window must not open with the second half of a surrogate pair. Moving the start by one
    // shortens half and count alike, so the hit and the window's end stay where they were. With
    // half 0 the window starts at the hit, and nothing is cut.
    if (half > 0 && work[first].isLowSurrogate())
        ++first, --half, --count;
    // The same at the far end: a first half whose partner lies outside the window is dropped.
    if (count > 0 && work[first + count - 1].isHighSurrogate())
        --count;
    QString out;
    int mid = -1;
    bool lastSpace = false;
    for (qsizetype j = 0; j < count; ++j) {
        // Taken before the character is added, so mid is the hit's index after compaction. With
        // three blanks between "a" and "lord", half is 4 but out holds only "a " by then, and mid
        // becomes 2.
        if (j >= half && j < half + 4 && mid < 0)
            mid = int(out.size());
        const QChar c = work[first + j];
        // Any character up to 32, so tabs, line ends and control characters too, counts as a
        // blank, and a run of them shrinks to one space. A run at the start of the window also
        // leaves one space, as lastSpace starts false.
        if (c.unicode() <= 32) {
            if (lastSpace)
                continue;
            out += u' ';
            lastSpace = true;
        } else {
            out += c;
            lastSpace = false;
        }
    }
    // If the window ends before it reaches the hit, as with n = 0, mid is still -1 and the
    // midpoint becomes 0.
    r.midpoint = std::max(mid, 0);
    // Two spaces are added and the result is cut to n. For n = 80, 70 compacted characters give a
    // line of 72, 79 give 80, and 80 stay 80.
    r.line = (out + QStringLiteral("  ")).left(n);
    const int X = r.midpoint;
    // Measured on the text without the added spaces, so the end position given to absent words
    // below leaves them out.
    const int chars = int(out.size());
    // The words of the line and the boundary after each (1 when punctuation stands in the gap).
    struct Word
    {
        // s is the index of the word's first unit and e the one behind its last, both within the
        // compacted line.
        int s, e, barrier;
    };
    std::vector<Word> words;
    // Words are collected from left to right. A word that the window cuts off at either edge
    // counts with the part that is left.
    for (int i = 0; i < chars;) {
        if (!wordAt(out, i)) {
            ++i;
            continue;
        }
        int e = i;
        while (e < chars && wordAt(out, e))
            ++e;
        int g = e;
        int barrier = 0;
        // One mark anywhere in the gap is enough: "lord, x" gives the word 0 to 4 a barrier of 1.
        // Marks before the line's first word belong to no word and are not recorded.
        while (g < chars && !wordAt(out, g))
            barrier = std::max(barrier, punctuation(out[g].unicode()) ? 1 : 0), ++g;
        words.push_back({i, e, barrier});
        i = g;
    }
    // Index of the word that begins exactly at the midpoint. If there is none, it stays -1 and all
    // eleven positions keep their defaults.
    int hw = -1;
    for (int k = 0; k < int(words.size()); ++k)
        if (words[size_t(k)].s == X)
            hw = k;
    for (int p = 45; p <= 55; ++p) {
        TSortInfoRec &s = r.pos[size_t(p - 45)];
        // Default for a position without a word: length 0, placed at the line's start for the left
        // side and at its end otherwise. Offsets count from the hit, so with X = 40 and 78
        // characters they are -40 and 38.
        s = TSortInfoRec{std::int16_t(p < 50 ? -X : chars - X), 0, 0, 0};
        // Position 50 maps to the hit, 49 to the word before it and 51 to the word after it.
        const int k = hw + (p - 50);
        if (hw < 0 || k < 0 || k >= int(words.size()))
            continue;
        const Word &w = words[size_t(k)];
        s.start_position = std::int16_t(w.s - X);
        s.coll_length = std::int16_t(w.e - w.s);
        s.barrier = std::uint8_t(w.barrier);
    }
    return r;
}

// Every whole-word "lord" of the text, any case, with its file byte and running-word number.
std::vector<RefLine> reference(const QByteArray &bytes, Enc e, bool converted, int n)
{
    std::vector<RefLine> out;
    const std::vector<QString> chunks = chunksOf(bytes, e);
    qsizetype chunkStart = 0;
    int wordsBefore = 0;
    // Positions count from the start of the file, so the mark's bytes come first: a hit that opens
    // a UTF-8 file with a mark is at byte 3.
    qint64 bytesBefore = e == Enc::Utf8Bom ? 3 : (e == Enc::Utf16LE || e == Enc::Utf16BE) ? 2 : 0;
    for (const QString &chunk : chunks) {
        // The lines are cut from the chunk with one blank behind it, so a line that reaches the
        // chunk's end closes with a space. The search itself runs over the chunk without that
        // blank.
        const QString work = chunk + u' ';
        qsizetype lastCounted = 0;
        qsizetype utf8Counted = 0;
        qint64 utf8Bytes = 0;
        // wordsBefore runs on from chunk to chunk, but this flag starts afresh, which is right as
        // long as chunks end at a break; a word split over two chunks would be counted twice.
        bool inWord = false;
        for (qsizetype i = 0; i < chunk.size(); ++i) {
            // Near the end mid() gives fewer than 4 characters, which can't match. The neighbours
            // rule out "overlord" and "lords", and also "lord7", because digits count as word
            // characters.
            if (chunk.mid(i, 4).compare(QLatin1String("lord"), Qt::CaseInsensitive) != 0 ||
                wordAt(chunk, i - 1) || wordAt(chunk, i + 4))
                continue;
            // Catches up from the previous hit to this one, counting the places where a word
            // begins. lastCounted only moves forward, so the whole chunk is walked once however
            // many hits it has.
            for (; lastCounted < i; ++lastCounted) {
                const bool w = wordAt(chunk, lastCounted) && !chunk[lastCounted].isLowSurrogate();
                if (w && !inWord)
                    ++wordsBefore;
                inWord = wordAt(chunk, lastCounted);
            }
            RefLine r = referenceLine(work, i, n);
            // The loop above stops short of the hit, so the hit's own word is not yet in the
            // count. In "a lord b" one word has been counted, and the hit gets number 2.
            r.wordNum = wordsBefore + 1;
            qint64 b = 0;
            if (e == Enc::Utf16LE || e == Enc::Utf16BE) {
                b = bytesBefore + 2 * i;
            } else if (e == Enc::Cp1252) {
                b = bytesBefore + i;
            } else {
                for (; utf8Counted < i; ++utf8Counted) {
                    const char16_t u = chunk[utf8Counted].unicode();
                    // UTF-8 takes 1 byte below 0x80, 2 below 0x800 and 3 above. A surrogate pair
                    // takes 4, so each half adds 2.
                    utf8Bytes += u < 0x80 ? 1 : u < 0x800 ? 2 : QChar::isSurrogate(u) ? 2 : 3;
                }
                b = bytesBefore + utf8Bytes;
            }
            // For a text converted in memory the expected position is counted in two-byte units of
            // the working text: byte 10 of the file is expected as 20.
            r.byte = converted ? 2 * b : b;
            out.push_back(r);
        }
        // Counts the words between the last hit and the chunk's end, so that the next chunk's
        // numbers carry on correctly.
        for (; lastCounted < chunk.size(); ++lastCounted) {
            const bool w = wordAt(chunk, lastCounted) && !chunk[lastCounted].isLowSurrogate();
            if (w && !inWord)
                ++wordsBefore;
            inWord = wordAt(chunk, lastCounted);
        }
        chunkStart += chunk.size();
        // Measures the chunk by encoding it again. No mark may be counted here: Utf8Bom is
        // measured as plain Utf8, and the 2 bytes that encode() puts before UTF-16 are taken off.
        bytesBefore += encode(chunk, e == Enc::Utf8Bom ? Enc::Utf8 : e).size() -
                       (e == Enc::Utf16LE || e == Enc::Utf16BE ? 2 : 0);
    }
    return out;
}

// Runs the scanner over one text at a time. A test changes conc, settings, the word lists or tags,
// then calls scan() or scanText() and reads the lines from holder. Each scan puts a new holder in
// place of the old one, so references to lines must not be kept from one scan to the next.
class KwickerScanner : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GoogleTest builds a new fixture for each test, but these globals live on, so what an
        // earlier test left in them has to be cleared.
        global_panic_state = 0;
        Global_OneFilesStats.fill(0);
        // Starts from the saved record and then sets the fields that would change the number or
        // shape of the lines. Ten million wanted entries keep the limit out of the way, and the
        // gap of -1 lets hits stand side by side.
        GetConcSaveRec(&conc);
        conc.entries_wanted_per_sw = 10000000;
        conc.characters_to_save_on_disk = 80;
        conc.context_horizons[0] = -5;
        conc.context_horizons[1] = 5;
        conc.collocate_horizons[0] = -5;
        conc.collocate_horizons[1] = 5;
        conc.allowed_last_word_gap = -1;
        conc.exclusion_words_in_use = 0;
        conc.context_words_in_use = 0;
        settings = lxsettings::DefaultTextSettings();
    }

    // Scans one text for the search words; the lines stay in the holder.
    std::int32_t scan(const QString &name, const QStringList &words)
    {
        // Hands conc over before anything of the run is built. Changes that a test makes to conc
        // count only from the next scan on.
        SetConcSaveRec(conc);
        holder = std::make_unique<TConcordanceHolder>(nullptr, nullptr, nullptr, nullptr);
        holder->SetTextSettings(settings);
        items = std::make_unique<TSearchWordItems>(1033);
        for (const QString &w : words)
            items->AddedSearchWords(w);
        // Depends on the items, so it comes after all search words have been added.
        holder->Concordance()->fsearch_words_to_seek = SearchesPlannedCount(*items);
        TSearchAndDoEngine engine(1033);
        // The processor works on pointers to the holder, the items and the fixture's word lists,
        // which are members and outlive it. The engine and the processor itself are gone when
        // scan() returns; what remains is in the holder.
        TKwickerBufferProcessor p(holder.get(), true, {}, items.get(), &contextWords,
                                  &exclusionWords, nullptr, &engine, 10, false, false, false,
                                  nullptr, name, 0, 0.0, QDateTime(), &tags);
        TChosenFileDetailsFullRec details{};
        details.folder = QFileInfo(name).absolutePath();
        details.base.name = QFileInfo(name).fileName();
        // The tests expect 1 for a text that was scanned, even one without hits, and 0 for one
        // that was refused.
        return ProcessTextWithBufferProcessor(p, details, 0);
    }

    // Scans a small UTF-8 text; gives the lines' texts from the hit on.
    QStringList scanText(const QString &text, const QStringList &words)
    {
        const QString name = home.file(QStringLiteral("small.txt"));
        writeScannedText(name, text.toUtf8());
        // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value.
        EXPECT_EQ(scan(name, words), 1);
        QStringList hits;
        for (int i = 0; i < holder->Concordance()->Count(); ++i) {
            const TKwickerEntryRec &d = holder->Concordance()->Line(i)->data();
            // Cutting at the midpoint makes the result start with the hit, and trimming removes
            // the spaces that pad the line.
            hits << d.conc_line.mid(d.base.midpoint).trimmed();
        }
        return hits;
    }

    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
    TConcSettingsRec32 conc{};
    TTextsett_rec32 settings{};
    // Members rather than locals of scan(), since tests read the lines afterwards and one of them
    // builds a second processor on the same holder and items.
    std::unique_ptr<TConcordanceHolder> holder;
    std::unique_ptr<TSearchWordItems> items;
    // Context and exclusion words of the run (used when the settings switch them on).
    TContextWordItems contextWords{1033};
    TExclusionWordItems exclusionWords{1033};
    // The run's tag handler (tests add the tags to keep).
    TTextTagHandler tags{1033, 1252};
};

} // namespace

TEST_F(KwickerScanner, AgreesWithAPlainReferenceInEveryEncodingOverSeveralChunks)
{
    struct Case
    {
        const char *name;
        Enc enc;
        bool latin1;
        bool toUnicode; // the working text is UTF-16 (8-bit and UTF-8 texts converted in memory)
        qsizetype units;
    };
    // The sizes are in UTF-16 units and chosen so that each file outgrows one chunk: 1,200,000
    // units make about 2,400,000 bytes in UTF-16, while a chunk is 2,097,152. The Latin-1 texts
    // serve the cases where a character must fit the 8-bit code page or is scanned byte-wise.
    const Case cases[] = {
        {"cp1252", Enc::Cp1252, true, false, 2400000},
        {"utf8_as_8bit", Enc::Utf8, true, false, 2200000},
        {"utf8_bom_converted", Enc::Utf8Bom, false, true, 2000000},
        {"cp1252_converted", Enc::Cp1252, true, true, 2400000},
        {"utf16le", Enc::Utf16LE, false, false, 1200000},
        {"utf16be", Enc::Utf16BE, false, false, 1200000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        settings.unicode_conversion = c.toUnicode ? 1 : 0;
        const QString text = generatedText(c.units, 11, c.latin1);
        const QByteArray bytes = encode(text, c.enc);
        const QString name = home.file(QString::fromLatin1(c.name) + QStringLiteral(".txt"));
        writeScannedText(name, bytes);
        // Makes sure that a second chunk of some size really exists; without it the case would
        // pass without testing the joint between chunks.
        ASSERT_GT(bytes.size(), TMyMemoryStream::kChunkBytes + 100000);
        ASSERT_EQ(scan(name, {QStringLiteral("lord")}), 1);
        const bool converted = c.toUnicode && c.enc != Enc::Utf16LE && c.enc != Enc::Utf16BE;
        const std::vector<RefLine> ref = reference(bytes, c.enc, converted, 80);
        const TConcordanceList &list = *holder->Concordance();
        // Has to stop the test on a difference, because the loop below uses the list's indexes on
        // the reference.
        ASSERT_EQ(list.Count(), int(ref.size()));
        // Keeps the comparison from passing on an almost empty list.
        ASSERT_GT(list.Count(), 1000);
        // Ends a case after five differing lines, so one systematic error doesn't flood the
        // output.
        int mismatches = 0;
        for (int i = 0; i < list.Count() && mismatches < 5; ++i) {
            const TKwickerEntryRec &d = list.Line(i)->data();
            const RefLine &r = ref[size_t(i)];
            // The reference's byte and word number run on over the chunks, so a scanner that lost
            // count at a joint would differ in the lines that follow it, not in one alone.
            bool same = d.base.byte_position == r.byte && d.base.word_num == r.wordNum &&
                        d.conc_line == r.line && d.base.midpoint == r.midpoint &&
                        d.base.conc_line_chars == r.line.size() && d.base.hit_characters == 4 &&
                        d.base.converted_to_Unicode == (converted ? 1 : 0) &&
                        d.base.extras.values[1] == 1 && d.base.extras.values[6] == r.wordNum;
            for (int p = 0; p < 11; ++p) {
                const TSortInfoRec &a = d.base.fixed_sort_positions[p];
                const TSortInfoRec &b = r.pos[size_t(p)];
                same = same && a.start_position == b.start_position &&
                       a.coll_length == b.coll_length && a.barrier == b.barrier &&
                       a.Tag_number_1Based == 0;
            }
            if (!same) {
                ++mismatches;
                ADD_FAILURE() << "line " << i << ": byte " << d.base.byte_position << " vs "
                              << r.byte << ", word " << d.base.word_num << " vs " << r.wordNum
                              << ", mid " << d.base.midpoint << " vs " << r.midpoint << "\n["
                              << d.conc_line.toStdString() << "]\n[" << r.line.toStdString() << "]";
                // Shows all eleven positions of a differing line, with the scanner's value before
                // the slash and the reference's behind it.
                for (int p = 0; p < 11; ++p) {
                    const TSortInfoRec &a = d.base.fixed_sort_positions[p];
                    const TSortInfoRec &b = r.pos[size_t(p)];
                    ADD_FAILURE() << (45 + p) << ": " << a.start_position << "/" << b.start_position
                                  << " " << a.coll_length << "/" << b.coll_length << " "
                                  << int(a.barrier) << "/" << int(b.barrier) << " "
                                  << int(a.Tag_number_1Based);
                }
            }
        }
    }
}

TEST_F(KwickerScanner, ContextAndExclusionWordsAroundTheHit)
{
    // The first hit has beta and gamma one and two words to its right, the second has zeta and
    // eleven. Gamma lies ten words before the second hit, beyond the widest horizon of 5, so a
    // word near one hit can't affect the other.
    const QString text =
        QStringLiteral("one lord beta gamma. two three four five six seven eight "
                       "nine ten lord zeta eleven twelve thirteen fourteen fifteen");
    struct Case
    {
        const char *name;
        QStringList context;
        bool all;
        // Otherwise the signed distance from the hit: 1 is the next word, -1 the one before.
        int exactGap; // 0: anywhere
        QStringList exclusion;
        int horizon;
        QStringList expected;
    };
    // Beta with eleven finds nothing when all are required, since each hit has only one of them
    // nearby. Gamma, two words away, is out of reach with a horizon of 1: as a context word it
    // then keeps no line, as an exclusion word it removes none.
    const Case cases[] = {
        {"any",
         {QStringLiteral("beta"), QStringLiteral("zeta")},
         false,
         0,
         {},
         5,
         {QStringLiteral("lord beta gamma."), QStringLiteral("lord zeta eleven")}},
        {"all present",
         {QStringLiteral("beta"), QStringLiteral("gamma")},
         true,
         0,
         {},
         5,
         {QStringLiteral("lord beta gamma.")}},
        {"all, one missing",
         {QStringLiteral("beta"), QStringLiteral("eleven")},
         true,
         0,
         {},
         5,
         {}},
        {"outside the horizon", {QStringLiteral("gamma")}, false, 0, {}, 1, {}},
        {"exact position",
         {QStringLiteral("beta")},
         false,
         1,
         {},
         5,
         {QStringLiteral("lord beta gamma.")}},
        {"two words from the position", {QStringLiteral("gamma")}, false, -1, {}, 5, {}},
        {"exclusion inside",
         {},
         false,
         0,
         {QStringLiteral("gamma")},
         5,
         {QStringLiteral("lord zeta eleven")}},
        {"exclusion outside",
         {},
         false,
         0,
         {QStringLiteral("gamma")},
         1,
         {QStringLiteral("lord beta gamma."), QStringLiteral("lord zeta eleven")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The lists belong to the fixture and live through all cases, so the previous case's words
        // must go first.
        contextWords.Clear();
        exclusionWords.Clear();
        for (const QString &w : c.context)
            contextWords.AddedSearchWords(w);
        for (const QString &w : c.exclusion)
            exclusionWords.AddedSearchWords(w);
        contextWords.RequireAll = c.all;
        contextWords.ExactPosition = c.exactGap != 0;
        // Two different settings: context_horizon takes the single exact position,
        // context_horizons below the span to the left and right.
        conc.context_horizon = c.exactGap;
        conc.context_words_in_use = c.context.isEmpty() ? 0 : 1;
        conc.exclusion_words_in_use = c.exclusion.isEmpty() ? 0 : 1;
        conc.context_horizons[0] = std::int16_t(-c.horizon);
        conc.context_horizons[1] = std::int16_t(c.horizon);
        conc.characters_to_save_on_disk = 60;
        QStringList hits = scanText(text, {QStringLiteral("lord")});
        for (QString &h : hits)
            h = h.section(u' ', 0, 2);
        EXPECT_EQ(hits, c.expected);
        if (!c.context.isEmpty() && !c.expected.isEmpty()) {
            const TKwickerEntryRec &d = holder->Concordance()->Line(0)->data();
            ASSERT_GE(d.other_context_words.Count(), 1);
            // The span uses the scale with 50 at the hit, so beta, one word to the right, is 51.
            // Gamma would be 52.
            EXPECT_EQ(d.base.context_word_span, c.context[0] == QStringLiteral("beta") ? 51 : 52);
        }
    }
}

TEST_F(KwickerScanner, ClosenessLimitsAndCountsPerSearchWord)
{
    // Hits one word apart: the second goes; three words on, one stays.
    conc.allowed_last_word_gap = 1;
    EXPECT_EQ(scanText(QStringLiteral("lord lord x y lord"), {QStringLiteral("lord")}).size(), 2);
    // A later search word's hit next to an earlier one's goes; one further on stays.
    const QStringList two = scanText(QStringLiteral("lord god x x x god"),
                                     {QStringLiteral("lord"), QStringLiteral("god")});
    ASSERT_EQ(two.size(), 2);
    // Number 6 shows that the "god" at the far end was kept and the one at word 2, next to "lord",
    // was dropped.
    EXPECT_EQ(holder->Concordance()->Line(1)->data().base.word_num, 6);
    EXPECT_EQ(holder->Concordance()->Line(1)->GetCategory(), QStringLiteral("god"));

    // Two lines wanted per search word: the third hit of the first word is dropped and says so;
    // the second word's hit still comes.
    conc.allowed_last_word_gap = -1;
    conc.entries_wanted_per_sw = 2;
    EXPECT_EQ(scanText(QStringLiteral("lord god lord lord"),
                       {QStringLiteral("lord"), QStringLiteral("god")})
                  .size(),
              3);
    EXPECT_TRUE(holder->Concordance()->sw_limit_reached);

    // Every search word keeps its own count, however many more than the searches planned.
    conc.entries_wanted_per_sw = 1000;
    QStringList words;
    QString text;
    // Word i occurs 1 + i % 3 times, so the 15 words make five groups of 1 + 2 + 3, which is 30
    // hits. The names also test whole words: w1 must not collect the hits of w10 to w14.
    for (int i = 0; i < 15; ++i) {
        words << QStringLiteral("w%1").arg(i);
        for (int k = 0; k <= i % 3; ++k)
            text += QStringLiteral("w%1 ").arg(i);
    }
    EXPECT_EQ(scanText(text, words).size(), 5 * (1 + 2 + 3));
    const QList<std::int32_t> &counts = holder->Concordance()->sws_found_counter;
    ASSERT_GE(counts.size(), 15);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(counts[i], 1 + i % 3) << i;
}

TEST_F(KwickerScanner, SamplingKeepsOneHitInTheRange)
{
    SetRandomising(true);
    SetRandomRange(3);
    std::uint32_t next = 0;
    // Replaces chance by draws that run 0, 1, 2, 0, 1, 2. Whichever single value means "keep", ten
    // of the thirty hits get it.
    SetConcordanceRandomSource([&](std::uint32_t range) { return next++ % range; });
    QString text;
    for (int i = 0; i < 30; ++i)
        text += QStringLiteral("lord x ");
    EXPECT_EQ(scanText(text, {QStringLiteral("lord")}).size(), 10);
    // With a range of 1 there is nothing to choose between, so all thirty hits are expected.
    SetRandomRange(1);
    EXPECT_EQ(scanText(text, {QStringLiteral("lord")}).size(), 30);
    // The source refers to the local variable next and would outlive it, so it must be taken out
    // before the test ends. The checks above are EXPECTs, so a failed one still lets control reach
    // this point.
    SetConcordanceRandomSource({});
    SetRandomising(false);
}

TEST_F(KwickerScanner, LongLinesAreCutToWhatTheirPositionsCanHold)
{
    // 65,535 characters asked for: a line keeps 32,767, and its words stay after its start.
    conc.characters_to_save_on_disk = 65535;
    // 60,000 characters stand before the hit and about as many behind it, so the text fills the
    // line on both sides. Only single blanks are used, so compaction doesn't shorten it.
    QString text;
    while (text.size() < 60000)
        text += QStringLiteral("abc defg hi ");
    text += QStringLiteral("lord ");
    while (text.size() < 120000)
        text += QStringLiteral("jk lmnop q ");
    ASSERT_EQ(scanText(text, {QStringLiteral("lord")}).size(), 1);
    const TKwickerEntryRec &d = holder->Concordance()->Line(0)->data();
    EXPECT_EQ(d.base.conc_line_chars, kMaxLineCharacters);
    EXPECT_EQ(d.conc_line.size(), kMaxLineCharacters);
    // Half of 32,767 is 16,383, so a centred hit lies above 16,000.
    EXPECT_GT(d.base.midpoint, 16000);
    EXPECT_EQ(d.conc_line.mid(d.base.midpoint, 4), QStringLiteral("lord"));
    for (const TSortInfoRec &r : d.base.fixed_sort_positions) {
        EXPECT_GE(d.base.midpoint + r.start_position, 0);
        // Equality is allowed, because a position without a word may point just behind the line's
        // last character.
        EXPECT_LE(d.base.midpoint + r.start_position, d.conc_line.size());
    }
}

TEST_F(KwickerScanner, ATextPast32BitPositionsIsRefusedByName)
{
    const QString name = home.file(QStringLiteral("huge.txt"));
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Extends the file to 2,147,487,743 bytes without writing them. Where the file system
        // refuses, the test is skipped. The inner block closes the file before it is scanned.
        if (!f.resize(qint64(INT32_MAX) + 4096))
            GTEST_SKIP() << "no sparse files here";
    }
    EXPECT_EQ(scan(name, {QStringLiteral("lord")}), 0);
    // Stops here if there isn't exactly one message, since the next checks read the first one.
    ASSERT_EQ(dialogs->boxes.size(), 1);
    EXPECT_TRUE(dialogs->boxes[0].text.contains(name));
    EXPECT_TRUE(dialogs->boxes[0].text.contains(QString::number(qint64(INT32_MAX) + 4096)));
    EXPECT_EQ(holder->Concordance()->Count(), 0);
}

TEST_F(KwickerScanner, UnitEndsGiveTheLinesOfThatUnitItsValue)
{
    // Five words in one sentence and one paragraph, hence the 5 expected in both values for each
    // line.
    ASSERT_EQ(scanText(QStringLiteral("lord a lord b lord"), {QStringLiteral("lord")}).size(), 3);
    // The text's end ends its open sentence and paragraph: their lines take their sizes.
    for (int i = 0; i < 3; ++i) {
        const TSearchStatsRec &x = holder->Concordance()->Line(i)->data().base.extras;
        EXPECT_EQ(x.values[11], 5) << i;
        EXPECT_EQ(x.values[12], 5) << i;
    }
    // Told as the engine tells a sentence end: the lines of sentence 1 take its size.
    TSearchAndDoEngine engine(1033);
    TKwickerBufferProcessor p(holder.get(), false, {}, items.get(), nullptr, nullptr, nullptr,
                              &engine, 10, false, false, false, nullptr, QString(), 0, 0.0,
                              QDateTime(), nullptr);
    // Puts the shared run state by hand where the call needs it: the flags say that an end is
    // pending, and a saved count of 0 starts from the holder's first line. The size 6 differs from
    // the 5 left by the scan, so the change can be seen.
    KwickerRunState().unitEndPending.fill(true);
    KwickerRunState().savedLineCount.fill(0);
    TSearchStatsRec end{};
    end.values[1] = 1;
    end.values[11] = 6;
    p.DoWordCount(end);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(holder->Concordance()->Line(i)->data().base.extras.values[11], 6);
    // Its flag is spent: a second end changes nothing until a new line comes.
    end.values[11] = 9;
    p.DoWordCount(end);
    EXPECT_EQ(holder->Concordance()->Line(0)->data().base.extras.values[11], 6);
}

TEST_F(KwickerScanner, BadInputStaysInsideItsBuffers)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        int chars;
        int horizon;
        // -1 leaves the number of lines unchecked, as for random bytes, where only the bounds are
        // tested.
        int lines;
    };
    QByteArray binary(5000, '\0');
    QRandomGenerator gen(3);
    for (char &b : binary)
        b = char(gen.bounded(256));
    // Exchanges six bytes for six, so the size stays 5000, and places one real hit among the
    // random bytes so that a line gets built from them.
    binary.replace(2000, 6, QByteArray(" lord "));
    // The lengths 3 and 0 are below the hit's own 4 characters. A line is still expected for the
    // hit, only cut short.
    const Case cases[] = {
        {"one byte", "x", 80, 5, 0},
        {"blanks", "  \n\t \r\n ", 80, 5, 0},
        {"punctuation", ".,;!?()", 80, 5, 0},
        {"tags only", "<p><b></b></p>", 80, 5, 0},
        {"hit is the text", "lord", 80, 5, 1},
        {"hit first and last", "lord x lord", 80, 5, 2},
        {"word longer than the line", "the lord of it", 3, 5, 1},
        {"no characters per line", "a lord b", 0, 5, 1},
        {"horizons 0", "a lord b", 80, 0, 1},
        {"widest horizons", "a lord b c d e f", 80, 50, 1},
        {"binary", binary, 80, 5, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        conc.characters_to_save_on_disk = std::uint16_t(c.chars);
        conc.context_horizons[0] = std::int16_t(-c.horizon);
        conc.context_horizons[1] = std::int16_t(c.horizon);
        conc.collocate_horizons[0] = std::int16_t(-c.horizon);
        conc.collocate_horizons[1] = std::int16_t(c.horizon);
        const QString name = home.file(QStringLiteral("bad.txt"));
        writeScannedText(name, c.bytes);
        // A text without hits, or without any word at all, still counts as scanned.
        ASSERT_EQ(scan(name, {QStringLiteral("lord")}), 1);
        const TConcordanceList &list = *holder->Concordance();
        if (c.lines >= 0) {
            EXPECT_EQ(list.Count(), c.lines);
        }
        for (int i = 0; i < list.Count(); ++i) {
            const TKwickerEntryRec &d = list.Line(i)->data();
            EXPECT_LE(d.base.conc_line_chars, std::max(c.chars, 0));
            EXPECT_GE(d.base.midpoint, 0);
            // The midpoint may equal the length: with no characters per line, both are 0.
            EXPECT_LE(d.base.midpoint, d.conc_line.size());
        }
    }
}

TEST_F(KwickerScanner, TenThousandSearchWords)
{
    QStringList words;
    QString text;
    for (int i = 0; i < 10000; ++i) {
        words << QStringLiteral("w%1").arg(i);
        // Only w0, w1000 and so on up to w9000 are in the text, so ten hits come from ten thousand
        // search words.
        if (i % 1000 == 0)
            text += QStringLiteral("w%1 ").arg(i);
    }
    EXPECT_EQ(scanText(text, words).size(), 10);
    // The counters cover all search words, including the 9,990 that were not found.
    EXPECT_EQ(holder->Concordance()->sws_found_counter.size(), 10000);
}

// With tags wanted, a kept tag inside a line's window gets its tag number and so a tag position
// in the line; without, the line has none.
TEST_F(KwickerScanner, KeptTagsInTheWindowArePlacedWhenTagsAreWanted)
{
    TStoredTagRec bold;
    bold.tag = QStringLiteral("<b>");
    tags.Add(bold);
    // Comes after the tag has been added, so that it is among those prepared.
    tags.PrepareKeepTags();
    // Lines inside a tag's context are kept.
    settings.kwicker_tag_handling[0] = 1;
    for (const int wanted : {0, 1}) {
        SCOPED_TRACE(wanted);
        // Set before each scan. The loop ends with tags wanted, and the search for "<b>lord"
        // further down relies on that.
        SetTagsWanted(wanted);
        ASSERT_EQ(scanText(QStringLiteral("the <b>lord said"), {QStringLiteral("lord")}).size(), 1);
        const TKwickerEntryRec &d = holder->Concordance()->Line(0)->data();
        if (wanted == 0) {
            EXPECT_EQ(d.tag_positions_in_line.Count(), 0);
            continue;
        }
        // Must hold before the record at index 0 is read.
        ASSERT_EQ(d.tag_positions_in_line.Count(), 1);
        const TTagPositionRec t = d.tag_positions_in_line.TagPositionRecordAt(0);
        EXPECT_EQ(t.tagnumber_1Based, 1);
        // The tag's position is an index into the line's text, so cutting there by its used length
        // gives back the tag itself.
        EXPECT_EQ(d.conc_line.mid(t.tag_position, t.used_length), QStringLiteral("<b>"));
    }
    // A search word that starts with the tag: the hit's word position starts at the tag.
    ASSERT_EQ(scanText(QStringLiteral("the <b>lord said"), {QStringLiteral("<b>lord")}).size(), 1);
    const TKwickerEntryRec &d = holder->Concordance()->Line(0)->data();
    EXPECT_EQ(d.base.sw_contains_a_tag, 1);
    // Entry 5 is position 50, the hit. Its start is an offset from the midpoint, and adding the
    // two has to lead to the "<" and not to the "l".
    EXPECT_EQ(d.conc_line.mid(d.base.midpoint + d.base.fixed_sort_positions[5].start_position, 7),
              QStringLiteral("<b>lord"));
}

// Context and exclusion words holding a tag are looked for in the window with its tags.
TEST_F(KwickerScanner, ContextAndExclusionWordsWithATag)
{
    TStoredTagRec bold;
    bold.tag = QStringLiteral("<b>");
    tags.Add(bold);
    tags.PrepareKeepTags();
    settings.kwicker_tag_handling[0] = 1;
    SetTagsWanted(1);
    // The tag stands directly before the first hit. The second hit is twelve words further on,
    // outside the horizon of 5, so the tag as context keeps only the first line and as exclusion
    // removes only that one.
    const QString text = QStringLiteral("one <b>lord beta gamma. two three four five six seven "
                                        "eight nine ten lord zeta eleven twelve");
    struct Case
    {
        const char *name;
        QString context;
        QString exclusion;
        QStringList expected;
    };
    const Case cases[] = {
        {"context tag", QStringLiteral("<b>"), {}, {QStringLiteral("lord beta gamma.")}},
        {"context tag and word",
         QStringLiteral("<b>lord"),
         {},
         {QStringLiteral("lord beta gamma.")}},
        {"exclusion tag", {}, QStringLiteral("<b>"), {QStringLiteral("lord zeta eleven")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        contextWords.Clear();
        exclusionWords.Clear();
        if (!c.context.isEmpty())
            contextWords.AddedSearchWords(c.context);
        if (!c.exclusion.isEmpty())
            exclusionWords.AddedSearchWords(c.exclusion);
        conc.context_words_in_use = c.context.isEmpty() ? 0 : 1;
        conc.exclusion_words_in_use = c.exclusion.isEmpty() ? 0 : 1;
        conc.characters_to_save_on_disk = 60;
        QStringList hits = scanText(text, {QStringLiteral("lord")});
        for (QString &h : hits)
            h = h.section(u' ', 0, 2);
        EXPECT_EQ(hits, c.expected);
    }
}
