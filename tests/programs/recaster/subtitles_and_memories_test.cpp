// Subtitle transcripts, their lining-up across languages, and translation memories split by
// language: through the converter, as a run makes them.

#include "programs/recaster/file_conversion.h"
#include "programs/recaster/subtitles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <ostream>
#include <utility>
#include <vector>

namespace subtitles_and_memories_test {

using Files = std::vector<std::pair<const char *, const char *>>;

// Rows fill this struct by position, so moving or adding a field shifts the meaning of each row in
// kEdgeCases. One converter takes all the sources of a row, and outputs and masters describe the
// state after the last of them.
struct EdgeCase
{
    const char *name;
    bool memory; // a translation memory (else subtitles)
    const char *speechLanguage;
    // Moves the start of a cue: 00:01:02,500 is written as 62 with 0 here and as 72 with 10.
    int secondsToAdd;
    Files sources; // converted in this order, UTF-8
    TTextConversionResult outcome;
    Files outputs; // the whole target folder afterwards: name and text
    // Names expected in SRTMasterFiles, in order of conversion; the other subtitle sources of the
    // row must then stand in the list of translations.
    std::vector<const char *> masters;
};

// GoogleTest finds this overload through the namespace of the type, and shows a failing row by its
// name instead of as a dump of bytes.
void PrintTo(const EdgeCase &c, std::ostream *os)
{
    *os << c.name;
}

// Starts are rounded to whole seconds, a half going to the even one: 62.5 gives 62 and 3.5 gives
// 4. In the lining-up row the master's cue at 30 is absent from the French text, which has 20 and
// 40; 40 is above 30 and 20 below it, so the marked line goes in just before 40, with the French
// file's own line end. In the unclosed memory the French variant has no end tag, yet its text is
// still made, empty.
const EdgeCase kEdgeCases[] = {
    {"HalfASecondRoundsToEven",
     false,
     "en",
     0,
     {{"film.en.srt", "12\r\n00:01:02,500 --> 00:01:04,000\r\n"}},
     tcr_looksOK,
     {{"film.en_srt", "<start=62>"}},
     {"film.en_srt"}},
    {"SecondsAreAdded",
     false,
     "en",
     10,
     {{"film.en.srt", "12\r\n00:01:02,500 --> 00:01:04,000\r\n"}},
     tcr_looksOK,
     {{"film.en_srt", "<start=72>"}},
     {"film.en_srt"}},
    {"NumberOnlyLinesGoAndOddTimingsStay",
     false,
     "en",
     0,
     {{"talk.en.srt", "1\r\n00:00:03.500 --> 00:00:05.000\r\n 2024 \r\nYes.\r\n\r\n2\r\n"
                      "0:00:07,000 --> 0:00:08,000\r\nOdd.\r\n"}},
     tcr_looksOK,
     {{"talk.en_srt", "<start=4>\r\nYes.\r\n\r\n0:00:07,000 --> 0:00:08,000\r\nOdd."}},
     {"talk.en_srt"}},
    {"MasterAndTranslationAreLinedUp",
     false,
     "en",
     0,
     {{"film.en.srt", "1\r\n00:00:20,000 --> 00:00:21,000\r\nHello\r\n\r\n"
                      "2\r\n00:00:30,000 --> 00:00:31,000\r\nHow are you\r\n\r\n"
                      "3\r\n00:00:40,000 --> 00:00:41,000\r\nBye\r\n"},
      {"film.fr.srt", "1\n00:00:20,000 --> 00:00:21,000\nBonjour\n\n"
                      "2\n00:00:40,000 --> 00:00:41,000\nAu revoir\n"},
      // Another base name: not lined up.
      {"other.fr.srt", "1\n00:00:20,000 --> 00:00:21,000\nSalut\n\n"
                       "2\n00:00:40,000 --> 00:00:41,000\nFin\n"}},
     tcr_looksOK,
     {{"film.en_srt", "<start=20>\r\nHello\r\n\r\n<start=30>\r\nHow are you\r\n\r\n"
                      "<start=40>\r\nBye"},
      {"film.fr_srt", "<start=20>\nBonjour\n\n<***><start=30>\n<start=40>\nAu revoir"},
      {"other.fr_srt", "<start=20>\nSalut\n\n<start=40>\nFin"}},
     {"film.en_srt"}},
    {"ADashedCodeIsATranslation",
     false,
     "en",
     0,
     {{"film-en.srt", "1\r\n00:00:01,000 --> 00:00:02,000\r\nHi\r\n"}},
     tcr_looksOK,
     {{"film_srt", "<start=1>\r\nHi"}},
     {}},
    {"AMemoryGivesOneTextPerLanguage",
     true,
     "",
     0,
     {{"mem.tmx", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx><body>\n"
                  "<tu><tuv xml:lang=\"en\"><seg>Hello</seg></tuv>"
                  "<tuv xml:lang=\"fr\"><seg>Bonjour</seg></tuv></tu>\n"
                  "<tu><tuv xml:lang=\"\"><seg>nobody's</seg></tuv>"
                  "<tuv xml:lang=\"en\"><seg>Two <bpt i=\"1\">&lt;b&gt;</bpt>tags "
                  "&amp; more</seg><seg>caf&#233;</seg></tuv>"
                  "<tuv xml:lang=\"fr\"><seg>Deux</seg></tuv></tu>\n</body></tmx>\n"}},
     // The default entity list knows "&lt;", "&gt;" and "&ast;" only.
     tcr_looksOK,
     {{"mem.en.txt", "Hello\r\nTwo <b>tags &amp; more\r\ncafé\r\n"},
      {"mem.fr.txt", "Bonjour\r\nDeux\r\n"}},
     {}},
    {"UnclosedPartsOfAMemoryAreLeftOut",
     true,
     "",
     0,
     {{"mem.tmx", "<tuv xml:lang=\"en\"><seg>a</seg><seg>open</tuv>"
                  "<tuv xml:lang=\"fr\"><seg>b</seg>"}},
     tcr_looksOK,
     {{"mem.en.txt", "a\r\n"}, {"mem.fr.txt", ""}},
     {}},
    {"AMemoryWithoutUnitsFails",
     true,
     "",
     0,
     {{"mem.tmx", "<?xml version=\"1.0\"?>\n<tmx><body><tu><seg>x</seg></tu></body></tmx>"}},
     tcr_failed,
     {},
     {}},
};

// A missing file reads as empty, just like an empty one, so comparing contents does not prove that
// an output exists; the listing of the folder does.
QByteArray readBytes(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT_TRUE leaves this helper only: the calling test records the failure and goes on.
// The folder is made first because opening a file does not create its parents.
void writeBytes(const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(name).absolutePath());
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file's text: UTF-16 LE after its byte-order mark, else UTF-8.
QString textOf(const QByteArray &bytes)
{
    // The mark's two bytes are skipped and the rest halved, since fromUtf16 counts 16-bit units: 8
    // bytes give (8 - 2) / 2 = 3 units.
    if (bytes.startsWith("\xFF\xFE"))
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2),
                                  (bytes.size() - 2) / 2);
    return QString::fromUtf8(bytes);
}

// The files under a folder, relative, sorted.
QStringList filesUnder(const QString &root)
{
    QStringList out;
    // Hidden files are listed too, so a stray output with such a name would also spoil the
    // comparison.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out.append(QDir(root).relativeFilePath(it.next()));
    out.sort();
    return out;
}

class ParallelTextEdgeCases : public testing::TestWithParam<EdgeCase>
{
};

// The sources are converted one by one with the same converter, which gathers masters and
// translations on the way; the lining-up follows once all transcripts are on disk.
TEST_P(ParallelTextEdgeCases, GiveTheirOutputs)
{
    const EdgeCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString s = dir.filePath(QStringLiteral("S"));
    const QString d = dir.filePath(QStringLiteral("D"));
    QDir().mkpath(d);
    for (const auto &[name, text] : c.sources)
        writeBytes(s + u'/' + QString::fromUtf8(name), QByteArray(text));

    TTextConverter conv(0x0409);
    conv.conversion_actions = c.memory ? TSetOfTFileConvertType{TC_into_Unicode, TC_TMX_Files}
                                       : TSetOfTFileConvertType{TC_SRT_Transcripts};
    conv.SRT_SpeechLanguage = QString::fromUtf8(c.speechLanguage);
    conv.SRT_seconds_to_add = c.secondsToAdd;
    QStringList results;
    for (const auto &[name, text] : c.sources) {
        // Emptied before each file, so that the names added to results are those of this
        // conversion; a name counted twice would break the size check below.
        conv.resultsfilenames.clear();
        EXPECT_EQ(
            conv.ConvertedAFile(s + u'/' + QString::fromUtf8(name), s, d, 1000, 0x0409, true, true),
            c.outcome)
            << name;
        results += conv.resultsfilenames;
    }
    conv.ProcessSRTMasterfiles();

    QStringList expectedNames;
    for (const auto &[name, text] : c.outputs) {
        expectedNames.append(QString::fromUtf8(name));
        EXPECT_EQ(textOf(readBytes(d + u'/' + QString::fromUtf8(name))), QString::fromUtf8(text))
            << name;
        EXPECT_TRUE(results.contains(d + u'/' + QString::fromUtf8(name))) << name;
    }
    expectedNames.sort();
    EXPECT_EQ(filesUnder(d), expectedNames);
    // Each expected name was found in results above, so equal sizes also rule out a reported name
    // that is not expected.
    EXPECT_EQ(results.size(), expectedNames.size());
    QStringList masters;
    for (const char *m : c.masters)
        masters.append(d + u'/' + QString::fromUtf8(m));
    EXPECT_EQ(conv.SRTMasterFiles, masters);
    if (c.memory) {
        EXPECT_TRUE(conv.SRTTranslationFiles.isEmpty());
    } else {
        // A subtitle file belongs to one of the two lists: the three sources of the lining-up row
        // split into one master and two translations.
        EXPECT_EQ(conv.SRTMasterFiles.size() + conv.SRTTranslationFiles.size(),
                  qsizetype(c.sources.size()));
    }
}

// The row's name becomes part of the test's name, so GoogleTest needs it to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, ParallelTextEdgeCases, testing::ValuesIn(kEdgeCases),
                         [](const testing::TestParamInfo<EdgeCase> &i) { return i.param.name; });

TEST(TranscriptNames, FollowTheLanguageInTheName)
{
    struct Row
    {
        const char *name;
        const char *renamed;
        int kind; // 0 spoken language, 1 translation
    };
    // The code counts as spoken language after a dot, in either case, and a region is cut off:
    // film.en-US gives film.en. A code after a dash is dropped from the name and makes a
    // translation. A name without a stem, or with another extension, stays as it is.
    const Row rows[] = {
        {"/a.b/name.en.srt", "/a.b/name.en_srt", 0},
        {"/a.b/name.EN.SRT", "/a.b/name.EN_SRT", 0},
        {"/a.b/name.fr.srt", "/a.b/name.fr_srt", 1},
        {"/x-y/film-en.srt", "/x-y/film_srt", 1},
        {"/x/film.en-US.srt", "/x/film.en_srt", 0},
        {"/x/film.srt", "/x/film_srt", 1},
        {"/x.y/.srt", "/x.y/.srt", 1},
        {"/x/film.en.txt", "/x/film.en.txt", 1},
    };
    for (const Row &r : rows) {
        QString name = QString::fromUtf8(r.name);
        EXPECT_EQ(recaster::RenameTranscript(name, QStringLiteral("en")), r.kind) << r.name;
        EXPECT_EQ(name, QString::fromUtf8(r.renamed));
    }
}

// The lining-up as its rule reads: the whole translation searched for each master line, and
// the translation's lines scanned from the last insertion.
std::int32_t referenceSeconds(const QString &line)
{
    // The number starts after the 7 characters that open a cue line and ends before the closing
    // bracket: with 62 in it the bracket is at 9, so 2 characters are read. A cue that holds no
    // number gives -1.
    bool ok = false;
    const int v = line.mid(7, line.indexOf(u'>') - 7).toInt(&ok);
    return ok ? v : -1;
}

// The translation is taken by value and grows while the master is walked. A master line found
// anywhere in it is skipped, and a marked line holds the plain cue, so a second master cue in the
// same second adds nothing.
QStringList referenceLinedUp(const QStringList &master, QStringList translation)
{
    qsizetype pos = 0;
    for (const QString &m : master) {
        if (!m.startsWith(u"<start=") || translation.join(u'\n').contains(m))
            continue;
        const std::int32_t ms = referenceSeconds(m);
        // Starts again for each master line, below any time from 0 up, so a master cue at 0 can go
        // in before a first translated cue at 5.
        std::int64_t previous = -1;
        // The last line is not looked at: with cues 1 and 3 as the only two lines, a master cue at
        // 2 is not inserted.
        for (qsizetype j = pos; j < translation.size() - 1; ++j) {
            if (!translation[j].startsWith(u"<start="))
                continue;
            const std::int32_t sj = referenceSeconds(translation[j]);
            if (sj > ms && previous < ms) {
                translation.insert(j, QStringLiteral("<***>") + m);
                // The next scan starts at the inserted line, which is passed over because it
                // begins with the mark, and so meets the cue that stopped this one again.
                pos = j;
                break;
            }
            previous = sj;
        }
    }
    return translation;
}

QStringList randomTranscript(QRandomGenerator &rng, int cues)
{
    QStringList lines;
    int t = int(rng.bounded(5));
    for (int i = 0; i < cues; ++i) {
        t += int(rng.bounded(4)); // repeats are common: two cues in one second
        // One cue in twenty each has no number, has words after it, or goes back seven seconds, so
        // the times are not simply rising.
        const int kind = int(rng.bounded(20));
        if (kind == 0)
            lines.append(QStringLiteral("<start=x>"));
        else if (kind == 1)
            lines.append(QStringLiteral("<start=%1> said").arg(t));
        else if (kind == 2)
            lines.append(QStringLiteral("<start=%1>").arg(t - 7));
        else
            lines.append(QStringLiteral("<start=%1>").arg(t));
        for (int k = int(rng.bounded(3)); k > 0; --k)
            lines.append(rng.bounded(8) == 0 ? QStringLiteral("<***><start=%1>").arg(t + 1)
                                             : QStringLiteral("text %1").arg(i));
    }
    return lines;
}

TEST(LiningUp, AgreesWithTheRuleOnGeneratedTranscripts)
{
    // The fixed seed gives the same 600 transcripts on each run, so a failing round can be
    // repeated by its number.
    QRandomGenerator rng(20261217);
    for (int round = 0; round < 600; ++round) {
        const QStringList master = randomTranscript(rng, int(rng.bounded(30)));
        QStringList translation;
        for (const QString &line : master) {
            const int r = int(rng.bounded(10));
            if (r < 3)
                continue; // dropped
            // A cue moved by one second no longer matches its master line, so the master's cue
            // becomes a candidate for insertion beside it. A cue without a number becomes 0 here,
            // from -1 + 1.
            if (r == 3 && line.startsWith(u"<start=")) {
                translation.append(QStringLiteral("<start=%1>").arg(referenceSeconds(line) + 1));
                continue;
            }
            translation.append(line);
        }
        // Now and then a stretch out of order.
        if (translation.size() > 4 && rng.bounded(4) == 0) {
            // The bound keeps a + 2 inside the list: with 5 lines a is 0 to 2, and the furthest
            // swap reaches index 4.
            const qsizetype a = rng.bounded(translation.size() - 2);
            translation.swapItemsAt(a, a + 2);
        }
        const QStringList expected = referenceLinedUp(master, translation);
        // Starts at a value no count can have, so a call that leaves it unset shows up when
        // nothing was to be inserted.
        qsizetype inserted = -1;
        const QString got =
            recaster::LinedUpTranslation(master.join(QStringLiteral("\r\n")),
                                         translation.join(QStringLiteral("\r\n")), &inserted);
        ASSERT_EQ(got, expected.join(QStringLiteral("\r\n"))) << "round " << round;
        EXPECT_EQ(inserted, expected.size() - translation.size());
    }
}

TEST(LiningUp, KeepsTheTranslationsEncodingAndLineEnds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString master = dir.filePath(QStringLiteral("film.en_srt"));
    // The base name differs from the master's in case alone, and the two must still be paired.
    const QString translation = dir.filePath(QStringLiteral("FILM.fr_srt"));
    const QString elsewhere = dir.filePath(QStringLiteral("sub/film.de_srt"));
    writeBytes(master, "<start=1>\r\nA\r\n<start=2>\r\nB\r\n<start=3>\r\nC");
    const QString fr = QStringLiteral(u"<start=1>\nÀ\n<start=3>\nC\n");
    QByteArray utf16("\xFF\xFE");
    utf16.append(reinterpret_cast<const char *>(fr.utf16()), fr.size() * 2);
    writeBytes(translation, utf16);
    writeBytes(elsewhere, "<start=1>\nA\n<start=3>\nC");

    TTextConverter conv(0x0409);
    // The first master does not exist; the second must be used all the same.
    conv.SRTMasterFiles = {dir.filePath(QStringLiteral("gone.en_srt")), master};
    conv.SRTTranslationFiles = {translation, elsewhere};
    conv.ProcessSRTMasterfiles();

    const QByteArray after = readBytes(translation);
    EXPECT_TRUE(after.startsWith("\xFF\xFE"));
    EXPECT_EQ(textOf(after), QStringLiteral(u"<start=1>\nÀ\n<***><start=2>\n<start=3>\nC\n"));
    // Another folder is another base name.
    EXPECT_EQ(readBytes(elsewhere), QByteArray("<start=1>\nA\n<start=3>\nC"));
}

TEST(TranslationMemory, CodesFromTheFileStayInsideTheFolder)
{
    const QByteArray tmx = "<tmx><body><tu>"
                           "<tuv xml:lang=\"../../x\"><seg>up</seg></tuv>"
                           "<tuv xml:lang=\"a/b\"><seg>one</seg></tuv>"
                           "<tuv xml:lang=\"a\\b\"><seg>two</seg></tuv>"
                           "<tuv xml:lang=\"e\x01\x1f\r\nn\"><seg>ctl</seg></tuv>"
                           "<tuv xml:lang=\"/abs\"><seg>abs</seg></tuv>"
                           "</tu></body></tmx>";
    // The flag is the last argument of the conversion: true puts the texts in the target folder,
    // false beside the source.
    for (const bool otherDir : {true, false}) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        // The folders lie one level down, so a code that climbed two levels from the target would
        // still land in the folder listed below.
        const QString s = dir.filePath(QStringLiteral("w/S"));
        const QString d = dir.filePath(QStringLiteral("w/D"));
        QDir().mkpath(d);
        writeBytes(s + QStringLiteral("/mem.tmx"), tmx);
        TTextConverter conv(0x0409);
        conv.conversion_actions = {TC_into_Unicode, TC_TMX_Files};
        EXPECT_EQ(
            conv.ConvertedAFile(s + QStringLiteral("/mem.tmx"), s, d, 1000, 0x0409, true, otherDir),
            tcr_looksOK);
        const QString out = otherDir ? QStringLiteral("w/D/") : QStringLiteral("w/S/");
        QStringList expected = {
            out + QStringLiteral("mem.______x.txt"), out + QStringLiteral("mem.a_b.txt"),
            out + QStringLiteral("mem.e____n.txt"), out + QStringLiteral("mem._abs.txt"),
            QStringLiteral("w/S/mem.tmx")};
        expected.sort();
        EXPECT_EQ(filesUnder(dir.path()), expected);
        // Codes made alike share their file rather than overwrite each other.
        EXPECT_EQ(textOf(readBytes(dir.filePath(out + QStringLiteral("mem.a_b.txt")))),
                  QStringLiteral("one\r\ntwo\r\n"));
        // Five variants give four files, since a/b and its backslash twin both become a_b.
        EXPECT_EQ(conv.resultsfilenames.size(), 4);
    }
}

TEST(TranslationMemory, AnOutputThatCannotBeWrittenFailsTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString s = dir.filePath(QStringLiteral("S"));
    const QString d = dir.filePath(QStringLiteral("D"));
    writeBytes(s + QStringLiteral("/mem.tmx"),
               "<tuv xml:lang=\"en\"><seg>a</seg></tuv><tuv xml:lang=\"fr\"><seg>b</seg></tuv>");
    // A folder where one output should go.
    QDir().mkpath(d + QStringLiteral("/mem.fr.txt"));
    TTextConverter conv(0x0409);
    conv.conversion_actions = {TC_into_Unicode, TC_TMX_Files};
    EXPECT_EQ(conv.ConvertedAFile(s + QStringLiteral("/mem.tmx"), s, d, 1000, 0x0409, true, true),
              tcr_failed);
    // The English text was written before the French one failed, and it stays in the list although
    // the file as a whole counts as failed.
    EXPECT_EQ(conv.resultsfilenames, QStringList{d + QStringLiteral("/mem.en.txt")});
}

} // namespace subtitles_and_memories_test
