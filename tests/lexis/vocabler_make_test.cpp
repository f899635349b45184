// Making a word list from texts, checked against a plain tokenizer written here from the word
// rules: a word starts at a letter or digit and runs over letters, digits and an apostrophe
// between two letters; the text is capitalised; a word with a digit is one "#" that is no
// token of its text; a word longer than the maximum keeps maximum - 1 characters and a "+";
// a word shorter than the minimum is no token; "[S]" ends a sentence.

#include "framework/batch_procs.h"
#include "framework/chosenfilesbaseU_new.h"
#include "framework/tag_handling_general.h"
#include "lexis/vocabler_holder.h"
#include "lexis/vocabler_tree.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/settings_library/settings_file.h"
#include "platform/system/globals.h"
#include "platform/text/codepages.h"
#include "platform/windows_services/windows_services.h"
#include "platform/zip/zip_archive.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

extern HWND global_own_HWnd;

namespace vocabler_make_test {

const QString kSentence = QStringLiteral("[S]");
// The owner alone may write. The refusal test adds write permission for others to this set to have
// the filter turned down.
const QFileDevice::Permissions kSafeFilter = QFile::ReadOwner | QFile::WriteOwner |
                                             QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                             QFile::ReadOther | QFile::ExeOther;

struct RefEntry
{
    std::int64_t freq = 0;
    int texts = 0;
    // Text numbers start at 0, so -1 makes the first hit in the first text count as a new text. A
    // word met three times in one text raises the number of texts once.
    int lastText = -1;
};

struct RefText
{
    std::int64_t tokens = 0;
    std::int64_t numbers = 0;
    std::set<QString> types;
    // One slot for each length from 0 to 50. A longer word is still a token but has no slot here.
    std::array<std::int32_t, 51> lengths{};
    // Tokens in each sentence, and below it the number of different words in each full chunk of
    // running words.
    std::vector<double> sentences;
    std::vector<double> chunks;
};

// The same limits the fixture gives the word list settings, so a plain reference and a plain run
// agree without further setting up.
struct RefLimits
{
    int minLength = 1;
    int maxLength = 50;
    int basis = 50;
    bool numbersAsWords = false;
};

// The plain tokenizer.
struct WordReference
{
    RefLimits limits;
    std::map<QString, RefEntry> entries;
    std::vector<RefText> texts;
    std::int64_t runningWords = 0;

    // Walks the text once from left to right. It adds the text's words to the shared entries and
    // keeps the text's own counts in a new element of texts, whose index is the text's number.
    void addText(QString text)
    {
        const int t = int(texts.size());
        RefText out;
        // The marker becomes one control character that ends a word and a sentence.
        text.replace(kSentence, QStringLiteral("\x01"));
        // An apostrophe may be the first or last character of the text, so the index is checked
        // before its neighbour is read.
        auto letter = [&](qsizetype i) {
            return i >= 0 && i < text.size() && text.at(i).isLetter();
        };
        // The apostrophes in "rock'n'roll" stand between letters and keep it one word. The one
        // ending "students'" and the one opening "'tis" have a letter on one side only and fall
        // outside the word.
        auto inWord = [&](qsizetype i) {
            const QChar c = text.at(i);
            return c.isLetterOrNumber() || (c == u'\'' && letter(i - 1) && letter(i + 1));
        };
        std::int64_t sentenceEnd = 0;
        std::set<QString> chunk;
        int chunkWords = 0;
        qsizetype i = 0;
        while (i < text.size()) {
            const QChar c = text.at(i);
            // A marker that does not touch a word ends a sentence even if no token came since the
            // last one, so two markers in a row add a sentence of length 0.
            if (c == u'\x01') {
                out.sentences.push_back(double(out.tokens - sentenceEnd));
                sentenceEnd = out.tokens;
                ++i;
                continue;
            }
            if (!c.isLetterOrNumber()) {
                ++i;
                continue;
            }
            const qsizetype from = i;
            while (i < text.size() && inWord(i))
                ++i;
            QString w = text.mid(from, i - from).toUpper();
            bool counted = true;
            // Each run of word characters moves the chunk on, even one that turns out too short to
            // be a token. The running words are also raised here, but are lowered again below for
            // a short word.
            ++chunkWords;
            ++runningWords;
            // One digit is enough, so "A4" and "4th" both become "#". "3.14" gives two of them,
            // because the full stop ends the first word.
            if (!limits.numbersAsWords &&
                std::any_of(w.begin(), w.end(), [](QChar ch) { return ch.isDigit(); })) {
                w = QStringLiteral("#");
                ++out.numbers;
                // "#" has length 1, so a minimum of 2 or more keeps numbers out of the entries.
                // They still count among the numbers and the running words.
                counted = w.size() >= limits.minLength;
            } else {
                // The cut comes before the test of the minimum. With a maximum of 10, a 40-letter
                // word becomes 9 letters and a "+", and is then judged by its length of 10.
                if (w.size() > limits.maxLength)
                    w = w.left(limits.maxLength - 1) + u'+';
                if (w.size() < limits.minLength) {
                    counted = false;
                    --runningWords;
                } else {
                    ++out.tokens;
                    if (w.size() <= 50)
                        ++out.lengths[size_t(w.size())];
                }
            }
            if (i < text.size() && text.at(i) == u'\x01') {
                out.sentences.push_back(double(out.tokens - sentenceEnd));
                sentenceEnd = out.tokens;
                ++i;
            }
            // A number that passes the minimum is entered here too. "#" is then a type of its text
            // and a member of the chunk, although it never raised the tokens.
            if (counted) {
                RefEntry &e = entries[w];
                ++e.freq;
                if (e.lastText != t) {
                    e.lastText = t;
                    ++e.texts;
                }
                out.types.insert(w);
                chunk.insert(w);
            }
            // A chunk ends by the number of words passed, not by the number counted. Words after
            // the last full chunk are dropped: 120 words with a basis of 50 give two chunks.
            if (chunkWords >= limits.basis) {
                out.chunks.push_back(double(chunk.size()));
                chunk.clear();
                chunkWords = 0;
            }
        }
        // What follows the last marker is a sentence only if it holds a token, unlike the stretch
        // between two markers.
        if (out.tokens - sentenceEnd > 0)
            out.sentences.push_back(double(out.tokens - sentenceEnd));
        texts.push_back(out);
    }
};

// Mean and standard deviation, two passes.
std::pair<double, double> meanAndSD(const std::vector<double> &v)
{
    if (v.empty())
        return {0, 0};
    double sum = 0;
    for (double x : v)
        sum += x;
    const double mean = sum / double(v.size());
    double sq = 0;
    for (double x : v)
        sq += (x - mean) * (x - mean);
    // The squares are divided by n - 1, so a single value would divide by zero and gets a
    // deviation of 0 instead. For 2 and 4 the mean is 3 and the deviation is the root of 2, about
    // 1.41.
    return {mean, v.size() > 1 ? std::sqrt(sq / double(v.size() - 1)) : 0.0};
}

// Texts of words drawn with a fixed seed: plain words, apostrophes, numbers of every kind,
// accented letters, long words and sentence marks.
QString generatedText(quint32 seed, int words, bool latin1Only)
{
    QRandomGenerator r(seed);
    static const char16_t *const pool[] = {
        u"the",  u"Lord",  u"said",        u"unto",      u"don't",     u"o'clock",    u"it's",
        u"1999", u"4th",   u"A4",          u"3.14",      u"caf\u00e9", u"na\u00efve", u"a",
        u"I",    u"be",    u"rock'n'roll", u"students'", u"'tis",      u"x",          u"über",
        u"již",  u"zebra", u"Zebra",       u"ZEBRA",     u"end"};
    const int poolSize = int(std::size(pool));
    QString out;
    for (int i = 0; i < words; ++i) {
        // Three picks beyond the pool: the first makes a very long word, and the other two make
        // short random ones.
        const int pick = int(r.bounded(poolSize + 3));
        QString w;
        if (pick < poolSize) {
            w = QString::fromUtf16(pool[pick]);
            // U+017E is not in Latin-1, so the word is replaced by its plain spelling when the
            // text must stay within that set.
            if (latin1Only && (w.contains(u'\u017e')))
                w = QStringLiteral("jiz");
        } else if (pick == poolSize) {
            // Words of 40 to 60 letters.
            const int n = 40 + int(r.bounded(21));
            for (int k = 0; k < n; ++k)
                w += QChar(u'a' + char16_t(r.bounded(26)));
        } else {
            // Six letters and at most eight places make the shortest words come up again and
            // again, so the random words also test repeated hits.
            const int n = 1 + int(r.bounded(8));
            for (int k = 0; k < n; ++k)
                w += QChar(u'a' + char16_t(r.bounded(6)));
        }
        out += w;
        // One word in ten is followed directly by the sentence marker, with no blank between, so a
        // marker often ends the word as well as the sentence.
        switch (r.bounded(10)) {
        case 0:
            out += kSentence + u' ';
            break;
        case 1:
            out += QStringLiteral(". ");
            break;
        case 2:
            out += QStringLiteral(", ");
            break;
        case 3:
            out += u'\n';
            break;
        default:
            out += u' ';
        }
    }
    return out;
}

// Starts with the byte order mark and writes the low byte of each unit first, whatever the
// machine's own order. A character beyond U+FFFF is two units in a QString and comes out as four
// bytes.
QByteArray utf16le(const QString &s)
{
    QByteArray b("\xFF\xFE", 2);
    for (const QChar c : s)
        b.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return b;
}

class MakeVocabler : public ::testing::Test
{
protected:
    // settings and vocab are only filled in here. run() stores them, so a test can change either
    // one up to that call. The filter switch and the number of divisions are set directly and hold
    // at once.
    void SetUp() override
    {
        global_panic_state = 0;
        settings.lang.hyphen_breaks = 1;
        std::memset(settings.segment_markers[1].text, 0, sizeof settings.segment_markers[1].text);
        // Six bytes are the three UTF-16 units of "[S]". The zeros written just before end the
        // marker and clear what was left of a longer one.
        std::memcpy(settings.segment_markers[1].text, kSentence.utf16(), 6);
        GetVocablerSettings(&vocab);
        vocab.sttr_basis = 50;
        vocab.min_word_length = 1;
        vocab.max_word_length = 50;
        vocab.min_freq = 1;
        vocab.min_texts = 1;
        vocab.case_sensitive = 0;
        SetUseUserFilter(0, false);
        SetVocablerDispersionDivisions(8);
    }

    // Writes the bytes under the suite home and returns the full path. A file of the same name is
    // truncated, so a loop can use one name again.
    QString text(const QString &name, const QByteArray &bytes)
    {
        const QString full = home.file(name);
        QFile f(full);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_EQ(f.write(bytes), bytes.size());
        return full;
    }

    // Stores the settings, chooses the texts and makes the list in a new holder, which replaces
    // the one from the run before. afterChoosing is called between choosing and making, where a
    // test can delete a chosen file, add tags or limit file sizes.
    bool run(const QStringList &texts, const std::function<void()> &afterChoosing = {},
             TBatchMode mode = TBatchMode::bm_none)
    {
        SetTextSettings(settings);
        SetVocablerSettings(vocab);
        // The markers are loaded after the settings are stored and before the holder is given the
        // tag handler. Tags a test adds in afterChoosing come later and are not touched by this
        // load.
        tags.LoadCurrentTextMarkers();
        holder = std::make_unique<T_WholeVocablerHolder>(nullptr, nullptr, &tags, nullptr);
        chosen = std::make_unique<TLXFileDetails>(false, 0);
        for (const QString &t : texts)
            EXPECT_TRUE(chosen->ToolAddAFile(t));
        if (afterChoosing)
            afterChoosing();
        // Starts at a value the check below does not accept, so the 0 expected there shows that
        // the call has set it.
        std::int32_t caller = -1;
        const bool ok = holder->MakeVocabler(*chosen, mode, lxlist::WordList, caller);
        EXPECT_EQ(caller, 0);
        return ok;
    }

    // The list and the statistics equal the reference's.
    void expectEqual(const WordReference &ref)
    {
        const TLXVocabler &list = *holder->MainListOfKind(lxlist::WordList);
        // A word that appears twice in the list fails to go into the map and is reported by name.
        // This catches equal words that were never merged.
        std::map<QString, std::pair<std::int64_t, int>> got;
        for (int i = 0; i < list.Count(); ++i) {
            const TVocablerEntry *e = list.At(i);
            EXPECT_TRUE(
                got.emplace(e->data.word, std::make_pair(e->data.freq, e->data.n_texts)).second)
                << "twice: " << e->data.word.toStdString();
        }
        std::map<QString, std::pair<std::int64_t, int>> want;
        for (const auto &[w, e] : ref.entries)
            want.emplace(w, std::make_pair(e.freq, e.texts));
        // The loop below finds missing words and wrong counts, but a word only the list has would
        // pass it. The equal sizes rule that out.
        EXPECT_EQ(got.size(), want.size());
        for (const auto &[w, fe] : want) {
            const auto it = got.find(w);
            if (it == got.end()) {
                ADD_FAILURE() << "missing " << w.toStdString();
                continue;
            }
            EXPECT_EQ(it->second, fe) << w.toStdString();
        }
        EXPECT_EQ(holder->running_words, ref.runningWords);
        const TLXStatsList &stats = *holder->StatsList();
        // This has to stop the function, because the loop uses the same index on the reference's
        // texts.
        ASSERT_EQ(stats.Count(), int(ref.texts.size()));
        std::int64_t tokens = 0;
        for (int t = 0; t < stats.Count(); ++t) {
            const TOne_text_stats_rec &r =
                static_cast<const TLXBaseStatsEntry *>(stats.Get(t))->fdata;
            const RefText &x = ref.texts[size_t(t)];
            tokens += x.tokens;
            EXPECT_EQ(r.Int(lxstats::Tokens), x.tokens) << "text " << t;
            EXPECT_EQ(r.Int(lxstats::Types), std::int32_t(x.types.size())) << "text " << t;
            // This field holds how many numbers the text has, which are not among its tokens.
            EXPECT_EQ(r.Int(lxstats::Offset72), x.numbers) << "text " << t;
            for (int len = 0; len <= 50; ++len)
                EXPECT_EQ(r.LengthCount(len), x.lengths[size_t(len)]) << "length " << len;
            const auto [sm, ssd] = meanAndSD(x.sentences);
            EXPECT_EQ(r.Int(lxstats::TextUnits), std::int32_t(x.sentences.size())) << "text " << t;
            // The allowed difference is one thousandth of the expected value, but never less than
            // 0.001. A mean of 40 may be off by 0.04, and a mean of 0 still has some room.
            EXPECT_NEAR(r.Single(lxstats::TextUnits + 4), sm, 1e-3 * std::max(1.0, sm));
            EXPECT_NEAR(r.Single(lxstats::TextUnits + 8), ssd, 1e-3 * std::max(1.0, ssd));
            const auto [cm, csd] = meanAndSD(x.chunks);
            EXPECT_EQ(r.Int(lxstats::StandardisedCount), std::int32_t(x.chunks.size()));
            EXPECT_NEAR(r.Single(lxstats::StandardisedMean), cm, 1e-3 * std::max(1.0, cm));
            EXPECT_NEAR(r.Single(lxstats::StandardisedSD), csd, 1e-3 * std::max(1.0, csd));
        }
        EXPECT_EQ(stats.Overall_stats.Int(lxstats::Tokens), tokens);
        // The overall types are the different words of all texts together. A word found in two
        // texts counts once, so the texts' own types cannot simply be added up.
        EXPECT_EQ(stats.Overall_stats.Int(lxstats::Types), list.Count());
    }

    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
    TTextsett_rec32 settings = lxsettings::DefaultTextSettings();
    TVocabler_settings_rec vocab{};
    // Declared before the holder, which is given its address. Members are destroyed in reverse
    // order, so the handler outlives the holder.
    TTextTagHandler tags{1033, 1252};
    std::unique_ptr<T_WholeVocablerHolder> holder;
    std::unique_ptr<TLXFileDetails> chosen;
};

} // namespace vocabler_make_test

using namespace vocabler_make_test;

TEST_F(MakeVocabler, EightBitAndUtf16TextsEqualTheReference)
{
    // One list takes in texts of both widths, so words met in 8-bit texts have to be found again
    // after the UTF-16 text, and the other way round.
    for (const bool toUnicode : {false, true}) {
        SCOPED_TRACE(toUnicode ? "8-bit texts in UTF-16" : "8-bit texts left 8-bit");
        settings.unicode_conversion = toUnicode ? 1 : 0;
        WordReference ref;
        QStringList names;
        for (int t = 0; t < 3; ++t) {
            const QString s = generatedText(quint32(7 + t), 3000, true);
            ref.addText(s);
            names << text(QStringLiteral("t%1.txt").arg(t), lx::text::EncodeCodePage(s, 1252));
        }
        // A UTF-16 text after the 8-bit ones, and an 8-bit one after it.
        const QString wide = generatedText(99, 3000, false);
        ref.addText(wide);
        names << text(QStringLiteral("w.txt"), utf16le(wide));
        const QString last = generatedText(100, 500, true);
        ref.addText(last);
        names << text(QStringLiteral("z.txt"), lx::text::EncodeCodePage(last, 1252));
        ASSERT_TRUE(run(names));
        // The comparison comes before the look-ups below. Those use operator[], which would add a
        // missing word to the reference with a frequency of 0.
        expectEqual(ref);
        // The texts hold what the rules are about.
        for (const char16_t *w : {u"ROCK'N'ROLL", u"DON'T", u"#", u"CAF\u00c9", u"JI\u017d"})
            EXPECT_GT(ref.entries[QString::fromUtf16(w)].freq, 0)
                << QString::fromUtf16(w).toStdString();
        // About a tenth of 3000 words carry a marker, and 3000 words make at least 60 chunks of
        // 50. Both limits therefore hold with room to spare.
        EXPECT_GT(ref.texts[0].sentences.size(), 100u);
        EXPECT_GT(ref.texts[0].chunks.size(), 50u);
        EXPECT_TRUE(holder->MainNotes().join(u'\n').contains(QStringLiteral("Based on 5 files")));
    }
}

TEST_F(MakeVocabler, LengthLimitsNumbersAndChunkEnds)
{
    struct Case
    {
        int minLength, maxLength;
        bool numbersAsWords;
    };
    // A maximum of 0 (damaged settings) is no maximum.
    for (const Case c : {Case{1, 50, false}, Case{3, 10, false}, Case{2, 0, false},
                         Case{1, 50, true}, Case{4, 6, true}}) {
        SCOPED_TRACE(testing::Message()
                     << c.minLength << " " << c.maxLength << " " << c.numbersAsWords);
        vocab.min_word_length = std::uint8_t(c.minLength);
        vocab.max_word_length = std::uint8_t(c.maxLength);
        // Counted as words, numbers follow the length rules: under a minimum of 4, "1999" stays
        // but "A4" is too short.
        settings.numbers_included = c.numbersAsWords ? 1 : 0;
        settings.unicode_conversion = 1;
        WordReference ref;
        // The reference has no rule for a maximum of 0, so it gets a limit far above the longest
        // generated word of 60 letters.
        ref.limits = {c.minLength, c.maxLength < 1 ? 100000 : c.maxLength, 50, c.numbersAsWords};
        const QString s = generatedText(5, 2000, false);
        ref.addText(s);
        ASSERT_TRUE(run({text(QStringLiteral("one.txt"), utf16le(s))}));
        expectEqual(ref);
        // If 0 were taken as a real maximum, a cut would keep no letters before the "+".
        for (int i = 0; i < holder->MainListOfKind(0)->Count(); ++i)
            EXPECT_FALSE(holder->MainListOfKind(0)->At(i)->data.word.startsWith(u'+'));
    }
}

TEST_F(MakeVocabler, AChunkEndInsideTheTextCutsNoWord)
{
    // More than one 2 MiB chunk of 8-bit text.
    settings.unicode_conversion = 0;
    QString s;
    WordReference ref;
    s = generatedText(11, 420000, true);
    ref.addText(s);
    const QByteArray bytes = lx::text::EncodeCodePage(s, 1252);
    // Without this the test could pass on a text that fits in one chunk and would show nothing
    // about the boundary.
    ASSERT_GT(bytes.size(), 2 * 1024 * 1024);
    ASSERT_TRUE(run({text(QStringLiteral("big.txt"), bytes)}));
    expectEqual(ref);
}

// "1999", "4th", "A4" and "12" each become "#", which is shorter than 3 and stays out of the list,
// but all four are counted as numbers. "ab" is too short as well, so "word" is the only token and
// the only entry.
TEST_F(MakeVocabler, NumbersUnderALongMinimumLeaveTheCountsAlone)
{
    vocab.min_word_length = 3;
    ASSERT_TRUE(run({text(QStringLiteral("n.txt"), QByteArray("1999 4th A4 12 word ab"))}));
    const TLXStatsList &stats = *holder->StatsList();
    ASSERT_EQ(stats.Count(), 1);
    const TOne_text_stats_rec &r = static_cast<const TLXBaseStatsEntry *>(stats.Get(0))->fdata;
    EXPECT_EQ(r.Int(lxstats::Tokens), 1);
    EXPECT_EQ(r.Int(lxstats::Offset72), 4);
    EXPECT_EQ(holder->MainListOfKind(0)->Count(), 1);
    EXPECT_EQ(holder->MainListOfKind(0)->At(0)->data.word, QStringLiteral("WORD"));
}

// Words that arrive in order, or in reverse order, would make a chain 20000 deep of a tree that
// does not balance itself. Both directions have to give the whole list.
TEST_F(MakeVocabler, SortedAndReversedDictionariesGiveTheWholeList)
{
    QStringList words;
    for (int i = 0; i < 20000; ++i) {
        QString w;
        int n = i;
        // Writes i in base 26 as four letters, lowest digit first, so 27 gives "bbaa". 20000 is
        // below 26 to the power of 4, so no word comes twice.
        for (int k = 0; k < 4; ++k) {
            w += QChar(u'a' + char16_t(n % 26));
            n /= 26;
        }
        words << w;
    }
    std::sort(words.begin(), words.end());
    for (const bool reversed : {false, true}) {
        QStringList order = words;
        if (reversed)
            std::reverse(order.begin(), order.end());
        ASSERT_TRUE(run({text(QStringLiteral("dict.txt"), order.join(u'\n').toLatin1())}));
        const TLXVocabler &list = *holder->MainListOfKind(0);
        ASSERT_EQ(list.Count(), words.size());
        for (int i = 0; i < list.Count(); ++i)
            EXPECT_EQ(list.At(i)->data.freq, 1);
    }
}

TEST_F(MakeVocabler, ManyDivisionsCountEachHitInItsOwnDivision)
{
    // 300 divisions: a byte holding the division would wrap past 255.
    SetVocablerDispersionDivisions(300);
    QByteArray t;
    // 3000 words over 300 divisions are ten hits in each. If the number wrapped, the divisions
    // from 256 on would fall on the first ones, and the spread would look uneven.
    for (int i = 0; i < 3000; ++i)
        t += "word ";
    ASSERT_TRUE(run({text(QStringLiteral("d.txt"), t)}));
    const TLXVocabler &list = *holder->MainListOfKind(0);
    ASSERT_EQ(list.Count(), 1);
    // Evenly spread over every division: the highest dispersion.
    EXPECT_GT(list.At(0)->data.dispersion, 0.95f);
}

TEST_F(MakeVocabler, EachTextPostsItsIndexAndTypes)
{
    // The run posts to this global window, so the test puts its own endpoint there and keeps the
    // old value to put back.
    HWND saved = global_own_HWnd;
    global_own_HWnd = HWND(0x7A37);
    lx::WindowEndpoint endpoint(global_own_HWnd);
    ASSERT_TRUE(endpoint.isListening());
    std::vector<std::pair<std::uint32_t, std::uint32_t>> got;
    endpoint.onMessage = [&](std::uint32_t msg, std::uint32_t w, std::uint32_t l) {
        if (msg == 0x400 + 614)
            got.emplace_back(w, l);
    };
    const QString a = text(QStringLiteral("a.txt"), QByteArray("one two two"));
    const QString b = text(QStringLiteral("b.txt"), QByteArray("two three four"));
    const QString gone = text(QStringLiteral("c.txt"), QByteArray("five"));
    // The third text is chosen and then deleted before the run. It must post nothing and must not
    // be among the files the note counts.
    ASSERT_TRUE(run({a, b, gone}, [&] { QFile::remove(gone); }));
    // Posted messages arrive through the event loop, so they are fetched before the results are
    // compared.
    QCoreApplication::processEvents();
    global_own_HWnd = saved;
    // The first number is the text's index and the second the types of the list so far. The first
    // text gives "one" and "two". The second has three types of its own, but "two" is known
    // already, so the total is 4.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> want{{0, 2}, {1, 4}};
    EXPECT_EQ(got, want);
    EXPECT_TRUE(holder->MainNotes().join(u'\n').contains(QStringLiteral("Based on 2 files")));
}

namespace vocabler_make_test {

// A copy of a test filter in a folder only the user may change.
QString safeFilterCopy(const lxtest::SuiteHome &home, const QString &built, const QString &name)
{
    const QString folder = home.file(QStringLiteral("filter"));
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString lib = folder + u'/' + name;
    // QFile::copy does not overwrite, so a copy left by an earlier call is removed first. The
    // permissions are set after the copy, which would otherwise keep those of the built file.
    QFile::remove(lib);
    EXPECT_TRUE(QFile::copy(built, lib));
    QFile::setPermissions(lib, kSafeFilter);
    return lib;
}

} // namespace vocabler_make_test

TEST_F(MakeVocabler, TheUserFilterDropsKeepsRenamesAndMerges)
{
    const QString lib =
        safeFilterCopy(home, QStringLiteral(LX_TEST_WORD_FILTER), QStringLiteral("libw.so"));
    SetUseUserFilter(0, true);
    SetUserDLLFileName(lib);
    // ALPHA becomes OMEGA before the walk reaches OMEGA; COLOUR becomes COLOR after COLOR.
    const QByteArray words("colour color color drop same alpha omega omega huge keep Drop");
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "UTF-16" : "8-bit");
        settings.unicode_conversion = wide ? 1 : 0;
        // The texts are in lower case but the filter's results are checked in capitals, and "drop"
        // and "Drop" both disappear.
        ASSERT_TRUE(run({text(QStringLiteral("f.txt"), words)}));
        const TLXVocabler &list = *holder->MainListOfKind(0);
        std::map<QString, int> got;
        // A renamed word that was not merged with the one already there would be in the list twice
        // and fail here.
        for (int i = 0; i < list.Count(); ++i)
            EXPECT_TRUE(got.emplace(list.At(i)->data.word, list.At(i)->data.freq).second)
                << list.At(i)->data.word.toStdString();
        // COLOR is 1 renamed hit and 2 of its own, and OMEGA likewise 1 + 2. HUGE is dropped along
        // with DROP.
        const std::map<QString, int> want{{QStringLiteral("COLOR"), 3},
                                          {QStringLiteral("OMEGA"), 3},
                                          {QStringLiteral("SAME"), 1},
                                          {QStringLiteral("KEEP"), 1}};
        EXPECT_EQ(got, want);
        EXPECT_FALSE(holder->MainNotes().join(u'\n').contains(QStringLiteral("not used")));
    }
    SetUseUserFilter(0, false);
}

TEST_F(MakeVocabler, AFilterThatCannotBeUsedIsSaidOnceAndTheRunGoesOn)
{
    const QString lib =
        safeFilterCopy(home, QStringLiteral(LX_TEST_WORD_FILTER), QStringLiteral("libw.so"));
    const QString noExport =
        safeFilterCopy(home, QStringLiteral(LX_TEST_LINE_FILTER), QStringLiteral("libl.so"));
    struct Refusal
    {
        const char *name;
        QString file;
        QFileDevice::Permissions permissions;
        const char *reason;
    };
    const Refusal refusals[] = {
        {"world-writable", lib, kSafeFilter | QFile::WriteOther,
         "others could have changed the file"},
        {"relative", QStringLiteral("filter/libw.so"), kSafeFilter, "not absolute"},
        {"missing", home.file(QStringLiteral("none.so")), kSafeFilter, "does not exist"},
        {"without the export", noExport, kSafeFilter, "has no VocablerChangeWord"},
    };
    const QString words = text(QStringLiteral("g.txt"), QByteArray("drop keep"));
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.name);
        // Always applied to the first library, even when the row names another file. This also
        // takes back the write permission the first row gave to others.
        QFile::setPermissions(lib, r.permissions);
        SetUseUserFilter(0, true);
        SetUserDLLFileName(r.file);
        ASSERT_TRUE(run({words}));
        // Without the filter both words stay, including "drop", which the filter would have
        // removed.
        EXPECT_EQ(holder->MainListOfKind(0)->Count(), 2);
        const QString notes = holder->MainNotes().join(u'\n');
        // The text has two words, but the refusal is noted once for the run and not once for each
        // word.
        EXPECT_EQ(notes.count(QStringLiteral("was not used")), 1) << notes.toStdString();
        EXPECT_TRUE(notes.contains(QLatin1StringView(r.reason))) << notes.toStdString();
    }
    SetUseUserFilter(0, false);
}

namespace vocabler_make_test {

// The words and frequencies of a saved word list.
std::map<QString, int> savedList(const QString &file)
{
    T_WholeVocablerHolder h(nullptr, nullptr, nullptr, nullptr);
    std::map<QString, int> out;
    // A file that cannot be read gives an empty map, which differs from each list the batch test
    // expects.
    if (!h.ReadWholeFromFile(file, 0).ok)
        return out;
    const TLXVocabler &list = *h.MainListOfKind(0);
    for (int i = 0; i < list.Count(); ++i)
        out.emplace(list.At(i)->data.word, list.At(i)->data.freq);
    return out;
}

QStringList filesIn(const QString &folder, const QString &pattern)
{
    return QDir(folder).entryList({pattern}, QDir::Files, QDir::Name);
}

} // namespace vocabler_make_test

// Runs the same three texts in each batch mode, first with loose list files and then zipped, and
// reads the loose lists back to compare their words.
TEST_F(MakeVocabler, BatchModesSaveAListPerTextOrFolderAndZipThem)
{
    QDir().mkpath(home.file(QStringLiteral("texts/a")));
    QDir().mkpath(home.file(QStringLiteral("texts/b")));
    const QStringList texts{text(QStringLiteral("texts/a/one.txt"), QByteArray("one two two")),
                            text(QStringLiteral("texts/a/two.txt"), QByteArray("three two")),
                            text(QStringLiteral("texts/b/three.txt"), QByteArray("four five"))};
    using List = std::map<QString, int>;
    const List one{{QStringLiteral("ONE"), 1}, {QStringLiteral("TWO"), 2}};
    const List two{{QStringLiteral("THREE"), 1}, {QStringLiteral("TWO"), 1}};
    const List three{{QStringLiteral("FIVE"), 1}, {QStringLiteral("FOUR"), 1}};
    // Both texts of folder a in one list: TWO is 2 from the first and 1 from the second.
    const List a{
        {QStringLiteral("ONE"), 1}, {QStringLiteral("THREE"), 1}, {QStringLiteral("TWO"), 3}};
    struct Case
    {
        TBatchMode mode;
        std::map<QString, List> lists;
        QStringList zips;
        std::vector<int> zipped;
    };
    // Modes 1 and 2 save a list for each text. Mode 1 puts all three in one archive, and mode 2
    // makes one archive for each folder, holding 2 and 1. Mode 3 saves one list for each folder,
    // so each archive holds a single list. In these rows its name ends with the last text of the
    // folder.
    const Case cases[] = {
        {TBatchMode(1),
         {{QStringLiteral("one.lst"), one},
          {QStringLiteral("two.lst"), two},
          {QStringLiteral("three.lst"), three}},
         {QStringLiteral("out1.zip")},
         {3}},
        {TBatchMode(2),
         {{QStringLiteral("one.lst"), one},
          {QStringLiteral("two.lst"), two},
          {QStringLiteral("three.lst"), three}},
         {QStringLiteral("a.zip"), QStringLiteral("b.zip")},
         {2, 1}},
        {TBatchMode(3),
         {{QStringLiteral("texts_two.lst"), a}, {QStringLiteral("texts_three.lst"), three}},
         {QStringLiteral("a.zip"), QStringLiteral("b.zip")},
         {1, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.mode));
        for (const bool zip : {false, true}) {
            // Each mode has one folder for loose files and one for zipped output, such as out10
            // and out11, so no run finds files of another.
            const QString out = home.file(QStringLiteral("out%1%2").arg(int(c.mode)).arg(zip));
            QDir().mkpath(out);
            global_batch_rec = TBatchProceduresRec{};
            global_batch_rec.BatchRootFolder = out;
            global_batch_rec.Zip_Too = zip;
            ASSERT_TRUE(run(texts, {}, c.mode));
            // The lists of a batch go to files, and the holder's main list is left empty
            // afterwards.
            EXPECT_EQ(holder->MainListOfKind(0)->Count(), 0);
            if (!zip) {
                QStringList names;
                for (const auto &[name, list] : c.lists) {
                    names << name;
                    EXPECT_EQ(savedList(out + u'/' + name), list) << name.toStdString();
                }
                names.sort();
                EXPECT_EQ(filesIn(out, QStringLiteral("*.lst")), names);
                continue;
            }
            // Once zipped, the list files no longer lie loose in the folder.
            EXPECT_TRUE(filesIn(out, QStringLiteral("*.lst")).isEmpty());
            for (qsizetype z = 0; z < c.zips.size(); ++z) {
                // The archive of mode 1 is named after the output folder. In the zipped run that
                // folder is out11, so the name in the table is adjusted here.
                const QString name =
                    c.zips[z] == u"out1.zip" ? QStringLiteral("out11.zip") : c.zips[z];
                lx::zip::ZipArchive archive;
                ASSERT_TRUE(archive.open(out + u'/' + name, lx::zip::ZipArchive::Mode::Read))
                    << name.toStdString();
                EXPECT_EQ(archive.entryCount(), c.zipped[size_t(z)]) << name.toStdString();
            }
        }
    }
    // The batch record is global, so it is cleared to keep this folder and the zip choice from
    // reaching a later test.
    global_batch_rec = TBatchProceduresRec{};
}

// A list that cannot be saved leaves the others saved and zipped: the run answers false and
// its notes name the failure.
TEST_F(MakeVocabler, AFailedBatchSaveStillZipsTheOtherLists)
{
    QDir().mkpath(home.file(QStringLiteral("texts/a")));
    QDir().mkpath(home.file(QStringLiteral("texts/b")));
    // 3000 different words, so that this text's list grows much larger than the lists of the other
    // two.
    QByteArray many;
    for (int i = 0; i < 3000; ++i)
        many += "w" + QByteArray::number(i, 36) + "x ";
    const QStringList texts{text(QStringLiteral("texts/a/big.txt"), many),
                            text(QStringLiteral("texts/a/one.txt"), QByteArray("one two two")),
                            text(QStringLiteral("texts/b/three.txt"), QByteArray("four five"))};
    // The limit lies between the small lists' size and the big one's.
    const QString plain = home.file(QStringLiteral("plain"));
    QDir().mkpath(plain);
    global_batch_rec = TBatchProceduresRec{};
    global_batch_rec.BatchRootFolder = plain;
    // A first run without a limit shows how large the saved lists really are, so the limit does
    // not depend on the details of the file format.
    ASSERT_TRUE(run(texts, {}, TBatchMode(1)));
    const qint64 small = std::max(QFileInfo(plain + QStringLiteral("/one.lst")).size(),
                                  QFileInfo(plain + QStringLiteral("/three.lst")).size());
    const qint64 big = QFileInfo(plain + QStringLiteral("/big.lst")).size();
    // With more than three times the small size for the big list, a limit of twice the small size
    // lets the small lists through and stops the big one.
    ASSERT_GT(big, 3 * small);
    const rlim_t limit = rlim_t(2 * small);

    struct Case
    {
        TBatchMode mode;
        QStringList zips;
        std::vector<int> zipped;
    };
    const Case cases[] = {
        {TBatchMode(1), {QStringLiteral("out1.zip")}, {2}},
        {TBatchMode(2), {QStringLiteral("a.zip"), QStringLiteral("b.zip")}, {1, 1}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.mode));
        const QString out = home.file(QStringLiteral("out%1").arg(int(c.mode)));
        QDir().mkpath(out);
        global_batch_rec = TBatchProceduresRec{};
        global_batch_rec.BatchRootFolder = out;
        global_batch_rec.Zip_Too = true;
        std::optional<lxtest::FileSizeLimit> cap;
        // The limit starts only after the texts have been written and chosen, and it covers the
        // saving of the lists and the zipping. It is lifted before the results are looked at.
        const bool ok = run(
            texts, [&] { cap.emplace(limit); }, c.mode);
        // If the limit was never in force, the run would fail for no reason this test knows of, or
        // not at all.
        ASSERT_TRUE(cap && cap->Set());
        cap.reset();
        EXPECT_FALSE(ok);
        EXPECT_TRUE(holder->MainNotes().join(u'\n').contains(QStringLiteral("big")));
        for (qsizetype z = 0; z < c.zips.size(); ++z) {
            lx::zip::ZipArchive archive;
            ASSERT_TRUE(archive.open(out + u'/' + c.zips[z], lx::zip::ZipArchive::Mode::Read))
                << c.zips[z].toStdString();
            // In mode 1 two of the three lists reach the archive. In mode 2 folder a loses its big
            // list and keeps one, and folder b is not affected.
            EXPECT_EQ(archive.entryCount(), c.zipped[size_t(z)]) << c.zips[z].toStdString();
        }
    }
    global_batch_rec = TBatchProceduresRec{};
}

// A word met with a kept tag shows that tag in its set column, with the tag's colour and
// number; a word without one has no category.
TEST_F(MakeVocabler, TaggedWordsTakeTheirTagsCategory)
{
    settings.vocabler_tag_treatment = 1;
    SetTagsWanted(1);
    const QString file = text(QStringLiteral("tagged.txt"), QByteArray("<N>cat <V>ran the"));
    // The tags are added inside the callback because run() loads the markers before it.
    // PrepareKeepTags comes last, when both tags are in the handler.
    ASSERT_TRUE(run({file}, [&] {
        TStoredTagRec noun;
        noun.tag = QStringLiteral("<N>");
        noun.foreground_colour = 0x0000FF;
        TStoredTagRec verb;
        verb.tag = QStringLiteral("<V>");
        verb.foreground_colour = 0x00FF00;
        tags.Add(noun);
        tags.Add(verb);
        tags.PrepareKeepTags();
    }));
    const TLXVocabler &list = *holder->MainListOfKind(0);
    std::map<QString, std::tuple<QString, std::int32_t, std::int32_t>> got;
    for (int i = 0; i < list.Count(); ++i) {
        const TVocablerEntry *e = list.At(i);
        got[e->data.word] = {e->GetCategory(), e->CategoryColour(), e->CategoryTagNumber()};
    }
    using Row = std::tuple<QString, std::int32_t, std::int32_t>;
    // Tag numbers count from 1 in the order the tags were added, which leaves 0 for a word without
    // a tag. "the" follows a tagged word but has no tag of its own, so the verb's tag does not
    // carry over to it.
    EXPECT_EQ(got[QStringLiteral("CAT")], Row(QStringLiteral("<N>"), 0x0000FF, 1));
    EXPECT_EQ(got[QStringLiteral("RAN")], Row(QStringLiteral("<V>"), 0x00FF00, 2));
    EXPECT_EQ(got[QStringLiteral("THE")], Row(QString(), 0, 0));
    SetTagsWanted(0);
}

// Words met before the first tag are found again once tag numbers take part in the
// comparison: an untagged item matches the same word with a tag.
TEST_F(MakeVocabler, WordsBeforeTheFirstTagAreFoundAfterIt)
{
    settings.vocabler_tag_treatment = 1;
    SetTagsWanted(1);
    // "cat" comes first without a tag and then with one, and "dog" the other way round. "the" is
    // untagged both before and after the first tag. Each of the three has to end as one entry with
    // a frequency of 2.
    const QString file =
        text(QStringLiteral("late.txt"), QByteArray("the cat sat <N>cat the <N>dog dog"));
    ASSERT_TRUE(run({file}, [&] {
        TStoredTagRec noun;
        noun.tag = QStringLiteral("<N>");
        tags.Add(noun);
        tags.PrepareKeepTags();
    }));
    const TLXVocabler &list = *holder->MainListOfKind(0);
    std::vector<std::pair<QString, std::int32_t>> got;
    for (int i = 0; i < list.Count(); ++i)
        got.emplace_back(list.At(i)->data.word, list.At(i)->data.freq);
    // Pairs are sorted in a vector and not put in a map, because a map would hide a word that was
    // entered twice.
    std::sort(got.begin(), got.end());
    const std::vector<std::pair<QString, std::int32_t>> want{{QStringLiteral("CAT"), 2},
                                                             {QStringLiteral("DOG"), 2},
                                                             {QStringLiteral("SAT"), 1},
                                                             {QStringLiteral("THE"), 2}};
    EXPECT_EQ(got, want);
    SetTagsWanted(0);
}

TEST_F(MakeVocabler, ALongUtf16WordIsCutBetweenCodePoints)
{
    vocab.max_word_length = 5;
    // U+1D400 (two UTF-16 units) stands where the cut would fall.
    const QString s =
        QStringLiteral("abc") + QString::fromUcs4(U"\U0001D400") + QStringLiteral("de short");
    // A maximum of 5 keeps 4 units and a "+". The fourth unit is the first half of the two-unit
    // letter, so the cut moves back one unit and leaves "ABC+". "short" has exactly 5 letters and
    // is not cut.
    ASSERT_TRUE(run({text(QStringLiteral("u.txt"), utf16le(s))}));
    const TLXVocabler &list = *holder->MainListOfKind(0);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.At(0)->data.word, QStringLiteral("ABC+"));
    EXPECT_EQ(list.At(1)->data.word, QStringLiteral("SHORT"));
}

TEST(VocablerTree, CountsRunningWordsPastTwoToThe31)
{
    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
    T_WholeVocablerHolder holder(nullptr, nullptr, nullptr, nullptr);
    TVocablerTree tree(&holder, holder.MainListOfKind(0), TOne_text_stats_rec{}, {});
    tree.StartText(1);
    // One below the largest 32-bit value, so the two words of the buffer take the count to
    // 2147483648, the first number that no longer fits.
    tree.running_words = std::numeric_limits<std::int32_t>::max() - 1;
    char text[] = "AB AB ";
    // One value for each character of the buffer, 0x301 at the letters and 0x248 at the blanks,
    // and a 0 to close. The second buffer has the same pattern of letters and blanks, so it can
    // use the same array.
    std::uint16_t kinds[] = {0x301, 0x301, 0x248, 0x301, 0x301, 0x248, 0};
    ASSERT_TRUE(tree.Processed_Buffer(text, kinds, 6, 0, false));
    const std::int64_t past = std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1;
    EXPECT_EQ(tree.running_words, past);
    std::int64_t last = 0;
    tree.Traverse([&](anything_ptr &n) {
        const auto *item = static_cast<const TVocablerItem *>(n->this_);
        // Items marked as seed are passed over in both walks, so what remains is the words the
        // buffers brought in.
        if (!item->seed)
            last = item->last_running_word;
    });
    EXPECT_EQ(last, past);
    // Once the tree is UTF-16, an 8-bit chunk's words are converted before they go in.
    tree.ConvertTreeToUnicode();
    char more[] = "AB CD ";
    ASSERT_TRUE(tree.Processed_Buffer(more, kinds, 6, 0, false));
    std::map<std::u16string, std::int64_t> words;
    tree.Traverse([&](anything_ptr &n) {
        const auto *item = static_cast<const TVocablerItem *>(n->this_);
        if (!item->seed)
            words[static_cast<const char16_t *>(item->word)] = item->freq;
    });
    // "AB" has two hits from before the conversion and one after it, so it was found again in its
    // new width. The walk may read the words as UTF-16 only because the tree was converted first.
    const std::map<std::u16string, std::int64_t> want{{u"AB", 3}, {u"CD", 1}};
    EXPECT_EQ(words, want);
    // A tree without its list is refused.
    EXPECT_THROW(TVocablerTree(&holder, nullptr, TOne_text_stats_rec{}, {}), std::invalid_argument);
}
