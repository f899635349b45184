#include "framework/chosenfilesbase_types.h"
#include "framework/html_utils.h"
#include "framework/lantro_minimal_progress.h"
#include "framework/tag_handling_general.h"
#include "model/file_buf_handler.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/settings_library/settings_file.h"
#include "platform/system/globals.h"
#include "platform/text/codepages.h"
#include "platform/zip/zip_archive.h"
#include "runtime/scrambling.h"
#include "tests/model/test_lists.h"
#include "tests/platform/settings_fixture.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtEndian>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bp_test {

void writeFile(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray utf16(const QString &s, bool bigEndian)
{
    QByteArray b(s.size() * 2, Qt::Uninitialized);
    if (bigEndian)
        qToBigEndian<char16_t>(s.utf16(), s.size(), b.data());
    else
        qToLittleEndian<char16_t>(s.utf16(), s.size(), b.data());
    return b;
}

// Words of letters and digits (some outside Latin-1, one outside the BMP) between blanks, line
// ends and punctuation that never stands between two letters.
QString randomText(qsizetype units, quint32 seed, bool latin1Only)
{
    static const QString wide = QStringLiteral("abcdefghijklmnopqrstuvwxyzéüßжя中文ğ0123456789") +
                                QString::fromUcs4(U"\U00010400");
    static const QString narrow = QStringLiteral("abcdefghijklmnopqrstuvwxyzéüßABC0123456789");
    const QString &letters = latin1Only ? narrow : wide;
    static const char *const gaps[] = {" ", " ", " ", "\n", ", ", ". ", "\r\n", "\t", " (", ") "};
    QRandomGenerator gen(seed);
    QString t;
    t.reserve(units + 32);
    while (t.size() < units) {
        const int len = 1 + int(gen.bounded(10));
        for (int i = 0; i < len; ++i) {
            const qsizetype k = gen.bounded(letters.size());
            if (letters[k].isHighSurrogate())
                t += letters.mid(k, 2);
            else if (letters[k].isLowSurrogate())
                t += letters[k - 1], t += letters[k];
            else
                t += letters[k];
        }
        t += QLatin1String(gaps[gen.bounded(10)]);
    }
    return t;
}

// The plain reference: maximal runs of letters and digits, by code point.
QStringList referenceWords(const QString &text)
{
    QStringList words;
    QString w;
    for (qsizetype i = 0; i < text.size();) {
        char32_t cp = text[i].unicode();
        qsizetype len = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
            len = 2;
        }
        if (QChar::isLetterOrNumber(cp)) {
            w += text.mid(i, len);
        } else if (!w.isEmpty()) {
            words << w;
            w.clear();
        }
        i += len;
    }
    if (!w.isEmpty())
        words << w;
    return words;
}

// A tool that keeps what every chunk gave it: the working text (without the space closing each
// chunk) and the words its kinds mark.
class CollectingProcessor : public TBufferProcessor
{
public:
    using TBufferProcessor::TBufferProcessor;

    bool ProcessAChunkOfFile(std::int32_t, std::int32_t, std::int32_t) override
    {
        const QString text =
            Unicode() ? WorkingTextW().toString() : lx::text::DecodeCodePage(WorkingTextA(), 1252);
        EXPECT_TRUE(text.endsWith(u' '));
        joined += text.chopped(1);
        ++chunks;
        largestBlock = std::max(largestBlock, fLoader->Capacity());
        const std::uint16_t *k = fwchar_kinds;
        QString w;
        for (qsizetype i = 0; i < text.size(); ++i) {
            zeroKinds += k[i] == 0;
            if (k[i] & 0x104) {
                w += text[i];
            } else if (!w.isEmpty()) {
                words << w;
                w.clear();
            }
        }
        if (!w.isEmpty())
            words << w;
        return true;
    }

    QString joined;
    QStringList words;
    int chunks = 0;
    int zeroKinds = 0;       // kinds of 0 inside the text, which would end a scanner's walk
    qint64 largestBlock = 0; // the loader's largest allocation
};

class BufferProcessor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings = lxsettings::DefaultTextSettings();
        global_panic_state = 0;
    }

    QString file(const QString &name) const { return home.file(name); }

    // Runs the holder's protocol over one text; the processor is freed before returning.
    std::int32_t run(const QString &name, std::int32_t zip = 0, bool encrypted = false)
    {
        holder = std::make_unique<lxtest::TestHolder>(settings);
        TTextTagHandler tags(1033, 1252);
        auto p = std::make_unique<CollectingProcessor>(
            holder.get(), true, false, encrypted, 0, nullptr, name, zip, 0.0, QDateTime(), &tags,
            nullptr, [this](bool first) { handled.append(first); });
        details = TChosenFileDetailsFullRec{};
        details.folder = QFileInfo(name).absolutePath();
        details.base.name = QFileInfo(name).fileName();
        const std::int32_t result = ProcessTextWithBufferProcessor(*p, details, 1);
        joined = p->joined;
        words = p->words;
        chunks = p->chunks;
        zeroKinds = p->zeroKinds;
        fullName = p->FullFilename();
        largestBlock = p->largestBlock;
        p.reset();
        return result;
    }

    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
    TTextsett_rec32 settings{};
    std::unique_ptr<lxtest::TestHolder> holder;
    TChosenFileDetailsFullRec details;
    QString joined;
    QStringList words;
    int chunks = 0;
    int zeroKinds = 0;
    QString fullName;
    QList<bool> handled;
    qint64 largestBlock = 0;
};

struct ChunkCase
{
    const char *name;
    bool unicodeWorkingText; // the text settings' flag at 1041
};

class ChunkEnds : public BufferProcessor, public ::testing::WithParamInterface<ChunkCase>
{
};

// Texts crossing several 2 MiB chunk ends, in every encoding and way of storing: the chunks
// join to the decoded text with nothing lost or repeated, and the words counted are those of
// a plain tokenizer over the whole decoded text, in order.
TEST_P(ChunkEnds, ChunksJoinToTheTextAndWordsMatchAReferenceTokenizer)
{
    settings.unicode_conversion = GetParam().unicodeWorkingText ? 1 : 0;
    const qsizetype units = 2600000; // at least 5 MiB in every encoding but 8-bit
    const QString text = randomText(units, 7, false);
    const QString latin = randomText(units * 2, 8, true);
    QString html = QStringLiteral("<HTML>\n") + randomText(units, 9, false);
    html.replace(QStringLiteral("e"), QStringLiteral("&#101;"));
    html.replace(QStringLiteral("ü"), QStringLiteral("&#252;"));

    struct Form
    {
        const char *name;
        QByteArray bytes;
        QString expected;
        bool zipped = false;
        bool scrambled = false;
    };
    std::vector<Form> forms;
    forms.push_back({"utf8", text.toUtf8(), text});
    forms.push_back({"utf8_bom", QByteArray("\xEF\xBB\xBF") + text.toUtf8(), text});
    forms.push_back({"cp1252", lx::text::EncodeCodePage(latin, 1252), latin});
    forms.push_back(
        {"utf16le", QByteArray("\xFF\xFE", 2) + utf16(text, false), text, false, false});
    forms.push_back({"utf16be", QByteArray("\xFE\xFF", 2) + utf16(text, true), text});
    forms.push_back({"zipped", text.toUtf8(), text, true});
    forms.push_back({"html", html.toUtf8(), HTMLEntitiesDecoded(html)});
    {
        const QString mark = QStringLiteral("mark") + QChar(0xFFFF) + QString(46, u'x');
        forms.push_back(
            {"scrambled",
             QByteArray("\xFF\xFE", 2) + utf16(mark, false) +
                 utf16(TextFileContentsEsculhambado(text, QStringLiteral("mark")), false),
             QString(51, u' ') + text, false, true});
    }
    for (const Form &f : forms) {
        SCOPED_TRACE(f.name);
        // A working text in the 8-bit code page holds only what the code page has.
        const bool lossy = !GetParam().unicodeWorkingText && QByteArray(f.name) != "cp1252" &&
                           !QByteArray(f.name).startsWith("utf16") &&
                           QByteArray(f.name) != "scrambled" && QByteArray(f.name) != "html";
        QString name =
            file(QString::fromLatin1(f.name) +
                 (f.scrambled ? QStringLiteral(".LXencrypted") : QStringLiteral(".txt")));
        std::int32_t zip = 0;
        if (f.zipped) {
            lx::zip::ZipArchive z;
            ASSERT_TRUE(z.open(file(QStringLiteral("t.zip")), lx::zip::ZipArchive::Mode::Create));
            ASSERT_TRUE(z.addBuffer(QStringLiteral("text.txt"), f.bytes));
            ASSERT_TRUE(z.close());
            name = file(QStringLiteral("t.zip/text.txt"));
            zip = 1;
        } else {
            writeFile(name, f.bytes);
        }
        ASSERT_EQ(run(name, zip), 1);
        EXPECT_EQ(chunks, int(f.bytes.size() / 2097152) + 1);
        if (lossy) {
            // Characters the code page lacks become "?", which is blanked between letters.
            QString back =
                lx::text::DecodeCodePage(lx::text::EncodeCodePage(f.expected, 1252), 1252);
            back.replace(u'?', u' ');
            joined.replace(u'?', u' ');
            EXPECT_TRUE(joined == back);
            continue;
        }
        EXPECT_TRUE(joined == f.expected) << joined.size() << " units, " << f.expected.size();
        const QStringList want = referenceWords(f.expected);
        EXPECT_EQ(words.size(), want.size());
        EXPECT_TRUE(words == want);
        // The first word that differs, to show where a chunk end split or lost one.
        for (qsizetype i = 0; i < std::min(words.size(), want.size()); ++i) {
            if (words[i] != want[i]) {
                ADD_FAILURE() << "word " << i << ": " << words[i].toStdString() << ", not "
                              << want[i].toStdString();
                break;
            }
        }
        lx::zip::CloseKeptArchive();
    }
}

INSTANTIATE_TEST_SUITE_P(BufferProcessor, ChunkEnds,
                         ::testing::Values(ChunkCase{"utf16_working_text", true},
                                           ChunkCase{"eight_bit_working_text", false}),
                         [](const auto &p) { return std::string(p.param.name); });

// A zip member is read in chunks: the loader's block stays one chunk long however large the
// member is, and a member whose bytes do not match its record's CRC fails the text (its end is
// checked before the last chunk is handed on).
TEST_F(BufferProcessor, ZipMembersAreReadInBoundedChunksAndCheckedAtTheEnd)
{
    const QByteArray text = randomText(6000000, 12, false).toUtf8(); // about 12 MiB
    QByteArray zipped;
    {
        lx::zip::ZipArchive z;
        ASSERT_TRUE(z.open(file(QStringLiteral("big.zip")), lx::zip::ZipArchive::Mode::Create));
        ASSERT_TRUE(z.addBuffer(QStringLiteral("big.txt"), text));
        ASSERT_TRUE(z.close());
        zipped = readFile(file(QStringLiteral("big.zip")));
    }
    ASSERT_EQ(run(file(QStringLiteral("big.zip/big.txt")), 1), 1);
    EXPECT_EQ(chunks, int(text.size() / 2097152) + 1);
    EXPECT_TRUE(joined == QString::fromUtf8(text));
    EXPECT_LE(largestBlock, 2097152 + 64);

    // The CRC in the member's local header and in the central directory, changed alike.
    const qsizetype central = zipped.lastIndexOf("PK\x01\x02");
    ASSERT_GT(central, 0);
    zipped[14] = char(zipped[14] ^ 0x01);
    zipped[central + 16] = char(zipped[central + 16] ^ 0x01);
    writeFile(file(QStringLiteral("crc.zip")), zipped);
    lxtest::ScopedLogCapture log(file(QStringLiteral("log.txt")));
    EXPECT_EQ(run(file(QStringLiteral("crc.zip/big.txt")), 1), 0);
    EXPECT_EQ(chunks, int(text.size() / 2097152)); // all but the last
    EXPECT_TRUE(log.text().contains(QStringLiteral("cannot extract"))) << log.text().toStdString();
    EXPECT_TRUE(log.text().contains(QStringLiteral("*** ERROR in File 1")));
}

// Where a chunk's bytes are cut: at a control character first, else at a blank, within
// 9,999 units back; without a break never inside a UTF-8 sequence or surrogate pair.
TEST(CutBackToBreak, FindsTheBreakOrACharacterBoundary)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        int unit;
        bool bigEndian;
        bool utf8;
        qsizetype kept;
    };
    const QByteArray noBreak(12000, 'a');
    const Case cases[] = {
        {"newline_before_blank", "ab\ncd ef", 1, false, false, 2},
        {"blank_only", "ab cd", 1, false, false, 2},
        {"break_is_last", "abc\n", 1, false, false, 3},
        {"none_in_reach", QByteArray(" ") + noBreak, 1, false, false, 12001},
        {"just_in_reach", QByteArray(" ") + QByteArray(9999, 'a'), 1, false, false, 0 + 10000},
        {"utf8_open_sequence", noBreak + "\xE2\x82", 1, false, true, 12000},
        {"utf8_whole_sequence", noBreak + "\xE2\x82\xAC", 1, false, true, 12003},
        {"utf8_four_bytes_open", noBreak + "\xF0\x90\x90", 1, false, true, 12000},
        {"utf16le_blank", QByteArray("a\0 \0b\0", 6), 2, false, false, 1},
        {"utf16be_newline", QByteArray("\0a\0\n\0b", 6), 2, true, false, 1},
        {"utf16_high_surrogate", utf16(QString(12000, u'a') + QChar(0xD801), false), 2, false,
         false, 12000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CutBackToBreak(reinterpret_cast<const unsigned char *>(c.bytes.constData()),
                                 c.bytes.size(), c.unit, c.bigEndian, c.utf8),
                  c.kept);
    }
}

// Bad input: each gives the Part's result with nothing lost, repeated or read past.
TEST_F(BufferProcessor, BadInputGivesItsResultWithoutLossOrRepeat)
{
    lxtest::ScopedLogCapture log(file(QStringLiteral("log.txt")));
    // Empty: set-up fails; the file-handled event still fires once.
    writeFile(file(QStringLiteral("empty.txt")), {});
    EXPECT_EQ(run(file(QStringLiteral("empty.txt"))), 0);
    EXPECT_EQ(handled, QList<bool>{true});
    EXPECT_TRUE(log.text().contains(QStringLiteral("SetupTheBuffer failed")));

    // A byte-order mark alone: read, no characters but the closing space.
    writeFile(file(QStringLiteral("bom.txt")), QByteArray("\xFF\xFE", 2));
    EXPECT_EQ(run(file(QStringLiteral("bom.txt"))), 1);
    EXPECT_EQ(joined, QString());

    // Odd-length UTF-16: the odd byte is dropped.
    writeFile(file(QStringLiteral("odd.txt")), QByteArray("\xFF\xFE"
                                                          "a\0b\0c",
                                                          7));
    EXPECT_EQ(run(file(QStringLiteral("odd.txt"))), 1);
    EXPECT_EQ(joined, QStringLiteral("ab"));

    // UTF-16 without a mark is not guessed: 8-bit, its zero bytes blanks.
    writeFile(file(QStringLiteral("nomark.txt")), QByteArray("a\0b\0", 4));
    EXPECT_EQ(run(file(QStringLiteral("nomark.txt"))), 1);
    EXPECT_EQ(joined, QStringLiteral("a b "));

    // Judged UTF-8 on its first chunk; an ill-formed byte after it becomes one U+FFFD.
    QByteArray utf8 = QString(2200000, u'é').toUtf8();
    utf8[3000000] = '\xFF';
    writeFile(file(QStringLiteral("bad.txt")), utf8);
    EXPECT_EQ(run(file(QStringLiteral("bad.txt"))), 1);
    QString expected = QString::fromUtf8(utf8);
    EXPECT_EQ(expected.count(QChar(0xFFFD)), 2); // the bad byte and the orphaned tail byte
    EXPECT_TRUE(joined == expected);

    // Plain ASCII in the first chunk decides nothing: a UTF-8 tail is read as UTF-8, an 8-bit
    // tail in the code page, in both working forms.
    for (bool wide : {true, false}) {
        SCOPED_TRACE(wide);
        settings.unicode_conversion = wide ? 1 : 0;
        const QByteArray ascii = QByteArray("plain words\n").repeated(200000);
        writeFile(file(QStringLiteral("tail8.txt")), ascii + "caf\xC3\xA9 fin\n");
        EXPECT_EQ(run(file(QStringLiteral("tail8.txt"))), 1);
        EXPECT_TRUE(joined.endsWith(QStringLiteral("caf\u00E9 fin\n")))
            << joined.right(20).toStdString();
        writeFile(file(QStringLiteral("tail1252.txt")), ascii + "caf\xE9 fin\n");
        EXPECT_EQ(run(file(QStringLiteral("tail1252.txt"))), 1);
        EXPECT_TRUE(joined.endsWith(QStringLiteral("caf\u00E9 fin\n")))
            << joined.right(20).toStdString();
    }
    settings = lxsettings::DefaultTextSettings();

    // 3 MiB without a break: chunks uncut, cut only between characters.
    const QString longWord(1600000, u'ж');
    writeFile(file(QStringLiteral("long.txt")), longWord.toUtf8());
    EXPECT_EQ(run(file(QStringLiteral("long.txt"))), 1);
    EXPECT_TRUE(joined == longWord);
    EXPECT_TRUE(log.text().contains(
        QStringLiteral("Size = 3200000 (whole file = True) and processed = True")))
        << log.text().right(2000).toStdString();
}

// A text that shrinks between measuring and reading ends reading, however its last bytes fall.
TEST_F(BufferProcessor, ATextThatShrinksUnderTheReaderEnds)
{
    const QString name = file(QStringLiteral("shrinks.txt"));
    writeFile(name, QByteArray(5000000, 'a'));
    holder = std::make_unique<lxtest::TestHolder>(settings);
    TTextTagHandler tags(1033, 1252);
    CollectingProcessor p(holder.get(), true, false, false, 0, nullptr, name, 0, 0, QDateTime(),
                          &tags, nullptr, nullptr);
    ASSERT_EQ(p.SetupTheBuffer(), 1);
    writeFile(name, "ab\xE2");
    EXPECT_EQ(p.ReadAndProcess(1), 0); // the bytes it had, then a chunk with none
    EXPECT_EQ(p.joined, QStringLiteral("ab\uFFFD"));
}

// NUL characters are blanks: the rest of their chunk is read, in 8-bit and UTF-16 texts.
TEST_F(BufferProcessor, NulCharactersBecomeBlanksAndNothingIsDropped)
{
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide);
        settings.unicode_conversion = wide ? 1 : 0;
        writeFile(file(QStringLiteral("nul.txt")), QByteArray("one\0two three", 13));
        ASSERT_EQ(run(file(QStringLiteral("nul.txt"))), 1);
        EXPECT_EQ(joined, QStringLiteral("one two three"));
        EXPECT_EQ(words, (QStringList{QStringLiteral("one"), QStringLiteral("two"),
                                      QStringLiteral("three")}));
    }
    writeFile(file(QStringLiteral("nul16.txt")), QByteArray("\xFF\xFEo\0\0\0k\0", 8));
    ASSERT_EQ(run(file(QStringLiteral("nul16.txt"))), 1);
    EXPECT_EQ(joined, QStringLiteral("o k"));
}

// A character without a kind (a code point not yet assigned, a byte the code page does not
// map) separates words like a blank: the words after it in its chunk are not lost.
TEST_F(BufferProcessor, CharactersWithoutAKindSeparateWords)
{
    const QStringList expected{QStringLiteral("one"), QStringLiteral("two"),
                               QStringLiteral("three")};
    writeFile(file(QStringLiteral("unassigned.txt")),
              QString::fromUtf16(u"one\u0378two three").toUtf8());
    ASSERT_EQ(run(file(QStringLiteral("unassigned.txt"))), 1);
    EXPECT_EQ(words, expected);
    EXPECT_EQ(zeroKinds, 0);
    settings.unicode_conversion = 0;
    writeFile(file(QStringLiteral("unmapped.txt")), QByteArray("one\x81two three\xE9"));
    ASSERT_EQ(run(file(QStringLiteral("unmapped.txt"))), 1);
    EXPECT_EQ(words.mid(0, 2), expected.mid(0, 2));
    EXPECT_EQ(words.size(), 3);
    EXPECT_EQ(zeroKinds, 0);
}

// Conversion on disk. A text that cannot be rewritten (bytes its code page does not map, a
// read-only folder) is read once more and converted in memory, never a third time, and no
// question is asked twice; a zip member is never rewritten; a failed copy never falls through
// to rewriting the original, and never replaces a file in the _LXTemp sub-folder.
TEST_F(BufferProcessor, FailedConversionsEndAndLeaveTheOriginal)
{
    global_progress = std::make_unique<TProgressClass>(); // questions are asked with one
    // Judged UTF-8 on its first chunk, ill-formed after it: not rewritten (lossy).
    QByteArray unconvertible = QString(1100000, u'\u00e9').toUtf8() + " x\n";
    unconvertible[2150000] = '\xFF';
    SetConvertTextFileOptions(lxconvert::ToUnicode | lxconvert::AskFirst);
    writeFile(file(QStringLiteral("u.txt")), unconvertible);
    dialogs->answers = {lx::mrYes};
    EXPECT_EQ(run(file(QStringLiteral("u.txt"))), 1);
    EXPECT_EQ(dialogs->boxes.size(), 1); // the save question, once
    EXPECT_EQ(readFile(file(QStringLiteral("u.txt"))), unconvertible);
    EXPECT_EQ(holder->filechanges.converted_to_unicode, 1); // in memory
    EXPECT_TRUE(joined == QString::fromUtf8(unconvertible));
    global_progress.reset();

    const QByteArray latin = lx::text::EncodeCodePage(QStringLiteral("caf\u00e9 ol\u00e9\n"), 1252);
    SetConvertTextFileOptions(lxconvert::ToUnicode);
    const QString ro = file(QStringLiteral("ro"));
    ASSERT_TRUE(QDir().mkpath(ro));
    writeFile(ro + QStringLiteral("/t.txt"), latin);
    ASSERT_EQ(::chmod(ro.toLocal8Bit().constData(), 0555), 0);
    if (::access(ro.toLocal8Bit().constData(), W_OK) != 0) { // the superuser writes anyway
        EXPECT_EQ(run(ro + QStringLiteral("/t.txt")), 1);
        EXPECT_EQ(readFile(ro + QStringLiteral("/t.txt")), latin);
        EXPECT_EQ(joined, QStringLiteral("caf\u00e9 ol\u00e9\n"));
    }
    ::chmod(ro.toLocal8Bit().constData(), 0755);

    {
        lx::zip::ZipArchive z;
        ASSERT_TRUE(z.open(file(QStringLiteral("c.zip")), lx::zip::ZipArchive::Mode::Create));
        ASSERT_TRUE(z.addBuffer(QStringLiteral("m.txt"), latin));
        ASSERT_TRUE(z.close());
    }
    const QByteArray zipBefore = readFile(file(QStringLiteral("c.zip")));
    EXPECT_EQ(run(file(QStringLiteral("c.zip/m.txt")), 1), 1);
    EXPECT_EQ(readFile(file(QStringLiteral("c.zip"))), zipBefore);
    EXPECT_EQ(joined, QStringLiteral("caf\u00e9 ol\u00e9\n"));
    lx::zip::CloseKeptArchive();

    // Copy first: an existing copy is kept, and the original is not rewritten instead.
    SetConvertTextFileOptions(lxconvert::ToUnicode | lxconvert::CopyToTemp);
    writeFile(file(QStringLiteral("c.txt")), latin);
    ASSERT_TRUE(QDir().mkpath(file(QStringLiteral("Temp"))));
    writeFile(file(QStringLiteral("Temp/c.txt")), "earlier");
    EXPECT_EQ(run(file(QStringLiteral("c.txt"))), 1);
    EXPECT_EQ(readFile(file(QStringLiteral("c.txt"))), latin);
    EXPECT_EQ(readFile(file(QStringLiteral("Temp/c.txt"))), QByteArray("earlier"));
    EXPECT_EQ(holder->filechanges.copied_to_temp, 0);
    EXPECT_EQ(joined, QStringLiteral("caf\u00e9 ol\u00e9\n"));

    // Nothing in the way: the copy is converted and read; the original stays.
    QFile::remove(file(QStringLiteral("Temp/c.txt")));
    EXPECT_EQ(run(file(QStringLiteral("c.txt"))), 1);
    EXPECT_EQ(readFile(file(QStringLiteral("c.txt"))), latin);
    EXPECT_EQ(holder->filechanges.copied_to_temp, 1);
    EXPECT_EQ(fullName, file(QStringLiteral("Temp/c.txt")));
    EXPECT_EQ(details.folder, file(QStringLiteral("Temp")));
    EXPECT_TRUE(readFile(fullName).startsWith("\xFF\xFE"));
    EXPECT_EQ(joined, QStringLiteral("caf\u00e9 ol\u00e9\n"));
}

// The save question: "no" leaves the text as it is; "yes to all" converts it and stops the
// asking for later texts.
TEST_F(BufferProcessor, TheSaveInUnicodeQuestionDecides)
{
    global_progress = std::make_unique<TProgressClass>();
    const QByteArray latin = lx::text::EncodeCodePage(QStringLiteral("na\u00efve\n"), 1252);
    SetConvertTextFileOptions(lxconvert::ToUnicode | lxconvert::AskFirst);
    writeFile(file(QStringLiteral("q.txt")), latin);
    dialogs->answers = {lx::mrYes, lx::mrNo};
    EXPECT_EQ(run(file(QStringLiteral("q.txt"))), 1);
    EXPECT_EQ(readFile(file(QStringLiteral("q.txt"))), latin);
    EXPECT_EQ(GetConvertTextFileOptions(), lxconvert::ToUnicode | lxconvert::AskFirst);

    dialogs->boxes.clear();
    dialogs->answers = {lx::mrYes, lx::mrYesToAll};
    EXPECT_EQ(run(file(QStringLiteral("q.txt"))), 1);
    EXPECT_EQ(dialogs->boxes.size(), 2);
    EXPECT_EQ(GetConvertTextFileOptions(), lxconvert::ToUnicode);
    EXPECT_TRUE(readFile(file(QStringLiteral("q.txt"))).startsWith("\xFF\xFE"));
    EXPECT_EQ(joined, QStringLiteral("na\u00efve\n"));

    // Without the asking bit a UTF-8 text is rewritten without a box and read as UTF-16.
    dialogs->boxes.clear();
    const QString greek = QStringLiteral("\u03b1\u03b2\u03b3 delta\n");
    writeFile(file(QStringLiteral("g.txt")), greek.toUtf8());
    EXPECT_EQ(run(file(QStringLiteral("g.txt"))), 1);
    EXPECT_TRUE(dialogs->boxes.isEmpty());
    EXPECT_EQ(readFile(file(QStringLiteral("g.txt"))),
              QByteArray("\xFF\xFE", 2) + utf16(greek, false));
    EXPECT_EQ(holder->filechanges.detected_format, 4);
    EXPECT_EQ(holder->filechanges.converted_to_unicode, 1);
    EXPECT_EQ(joined, greek);
    global_progress.reset();
}

// What the holder and the tool are told: the format (big-endian UTF-16 stored as 4 with its
// flag), the file-handled event once at the end, and chunks ending before the first wanted
// position are loaded but not handed to the tool.
TEST_F(BufferProcessor, HolderAndToolAreToldWhatTheTextIs)
{
    const QString text = randomText(2600000, 11, false);
    writeFile(file(QStringLiteral("be.txt")), QByteArray("\xFE\xFF", 2) + utf16(text, true));
    holder = std::make_unique<lxtest::TestHolder>(settings);
    TTextTagHandler tags(1033, 1252);
    T1LongintList jumps{3000000};
    QList<TLXFileFormat> told;
    {
        CollectingProcessor p(
            holder.get(), false, false, false, 0, &jumps, file(QStringLiteral("be.txt")), 0, 0,
            QDateTime(), &tags, [&](TLXFileFormat f) { told.append(f); },
            [this](bool first) { handled.append(first); });
        EXPECT_EQ(ProcessTextWithBufferProcessor(p, details, 1), 1);
        EXPECT_EQ(p.chunks, 2); // the first chunk ends before byte 3,000,000
        EXPECT_TRUE(p.joined.endsWith(text.right(1000)));
        EXPECT_TRUE(handled.isEmpty());
        p.SetFullFilename(file(QStringLiteral("be.txt")));
        EXPECT_FALSE(p.filename_changed);
        p.SetFullFilename(file(QStringLiteral("other.txt")));
        EXPECT_TRUE(p.filename_changed);
    }
    EXPECT_EQ(handled, QList<bool>{false});
    EXPECT_EQ(holder->filechanges.detected_format, 8);
    EXPECT_EQ(holder->filechanges.working_format, 4);
    EXPECT_EQ(holder->filechanges.big_endian, 1);
    EXPECT_EQ(holder->filechanges.text_size, 2 + 2 * text.size());
    EXPECT_EQ(holder->texts_in_unicode, 1);
    EXPECT_EQ(told, QList<TLXFileFormat>(3, 4));
}

// Window mode: one window from the start rounded down to 256, of the spare buffer size less 2.
TEST_F(BufferProcessor, WindowModeReadsOneWindow)
{
    QByteArray bytes;
    for (int i = 0; i < 20000; ++i)
        bytes += char(i % 7 == 6 ? ' ' : 'a' + i % 26);
    writeFile(file(QStringLiteral("w.txt")), bytes);
    holder = std::make_unique<lxtest::TestHolder>(settings);
    TTextTagHandler tags(1033, 1252);
    CollectingProcessor p(holder.get(), true, false, false, 0, nullptr,
                          file(QStringLiteral("w.txt")), 0, 0, QDateTime(), &tags, nullptr,
                          nullptr);
    p.SetReadTheWholeFile(false);
    p.StartReadingFromByte = 1000;
    EXPECT_EQ(ProcessTextWithBufferProcessor(p, details, -1), 1);
    EXPECT_EQ(p.chunks, 1);
    EXPECT_EQ(p.StartReadingFromByte, 768);
    EXPECT_EQ(p.joined, QString::fromLatin1(bytes.mid(768, 9998)));
}

// Entities of a text that begins with a markup start tag come from the user's entity list,
// also when the text is 8-bit on disk.
TEST_F(BufferProcessor, EntitiesComeFromTheUsersList)
{
    ASSERT_TRUE(QDir().mkpath(GetUserReadWriteFolder()));
    writeFile(GetUserReadWriteFolder() + QStringLiteral("/html_entities.txt"),
              "&amp; 38\n&eacute; 233\n");
    settings.unicode_conversion = 0;
    writeFile(file(QStringLiteral("e.htm")), "<html>\nfish &amp; chips caf&eacute;\n");
    ASSERT_EQ(run(file(QStringLiteral("e.htm"))), 1);
    EXPECT_EQ(joined, QStringLiteral("<html>\nfish & chips caf\u00e9\n"));
    EXPECT_EQ(holder->filechanges.is_html, 1);
    EXPECT_EQ(holder->texts_in_unicode, 1);
}

// The processed-buffer file: written and read back whole; the section list's reference is
// written as zeros; a damaged kind count is refused, not trusted.
TEST_F(BufferProcessor, ProcessedBufferFileRoundTripsAndRefusesDamage)
{
    holder = std::make_unique<lxtest::TestHolder>(settings);
    class Saving : public TBufferProcessor
    {
    public:
        using TBufferProcessor::TBufferProcessor;
        bool ProcessAChunkOfFile(std::int32_t, std::int32_t c, std::int32_t last) override
        {
            BufferDetailsRec.HasSectionTags = true;
            BufferDetailsRec.Arr_OfTextMarkersFound[7] = 77;
            BufferDetailsRec.SectionStarts->Add(TSectionTagRec{12, QStringLiteral("<s>")});
            buffer.open(QIODevice::WriteOnly);
            const bool ok = SaveBufferFile(buffer, c, last);
            buffer.close();
            kinds = Wchar_Kinds();
            text = WorkingTextW().toString();
            return ok;
        }
        QBuffer buffer;
        std::vector<std::uint16_t> kinds;
        QString text;
    };
    writeFile(file(QStringLiteral("p.txt")), "two words\n");
    TTextTagHandler tags(1033, 1252);
    Saving p(holder.get(), true, false, false, 0, nullptr, file(QStringLiteral("p.txt")), 0, 0,
             QDateTime(), &tags, nullptr, nullptr);
    ASSERT_EQ(ProcessTextWithBufferProcessor(p, details, 1), 1);
    const QByteArray saved = p.buffer.data();
    const qsizetype detailsAt = saved.size() - 40 - (4 + 8 + 4 + 6);
    EXPECT_EQ(saved.mid(detailsAt + 4, 4), QByteArray(4, '\0'));

    TBufferProcessor back(holder.get(), true, false, false, 0, nullptr, QString(), 0, 0,
                          QDateTime(), &tags, nullptr, nullptr);
    QBuffer in;
    in.setData(saved);
    in.open(QIODevice::ReadOnly);
    ASSERT_TRUE(back.ReadBufferFile(in, 0, 0));
    EXPECT_EQ(back.WorkingTextW().toString(), p.text);
    EXPECT_EQ(back.Wchar_Kinds(), p.kinds);
    EXPECT_TRUE(back.BufferDetailsRec.HasSectionTags);
    EXPECT_EQ(back.BufferDetailsRec.Arr_OfTextMarkersFound[7], 77);
    ASSERT_EQ(back.BufferDetailsRec.SectionStarts->Count(), 1);
    EXPECT_EQ(back.BufferDetailsRec.SectionStarts->Item(0).data.byte_position, 12);
    EXPECT_EQ(back.CurrentStreamSize, saved.size());

    // A kind count beyond the bytes left, a negative one, and every cut of the file.
    const qsizetype kindsAt = 40 + 4 + 2 * p.text.size();
    for (const qint32 n : {qint32(1) << 30, qint32(-1)}) {
        QByteArray bad = saved;
        std::memcpy(bad.data() + kindsAt, &n, 4);
        QBuffer b;
        b.setData(bad);
        b.open(QIODevice::ReadOnly);
        EXPECT_FALSE(back.ReadBufferFile(b, 0, 0));
    }
    for (qsizetype cut = 0; cut < saved.size(); ++cut) {
        QBuffer b;
        b.setData(saved.left(cut));
        b.open(QIODevice::ReadOnly);
        EXPECT_FALSE(back.ReadBufferFile(b, 0, 0)) << cut;
    }
}

} // namespace bp_test
