/*
 * Runs the joiner on small source trees in a temporary folder and compares the whole destination
 * with the expected bytes. Most tests go through join(), which writes the sources, sets up a fresh
 * TFileJoiner, and lets RunJoiner feed it from a file walker; outputs() then reads the result
 * back. The cases cover marker numbers, size limits, folder layout, encodings, failed outputs and
 * zip members. Marker expansion and line-end conversion are also tested on their own.
 */
#include "platform/files/file_and_dir_iterator.h"
#include "platform/zip/zip_archive.h"
#include "programs/dossierkit/file_joiner.h"
#include "tests/support/file_size_limit.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using dossierkit::TFileJoiner;

namespace {

struct Source
{
    // Path relative to the source root; it may hold folders, as in "a/b/x.txt".
    const char *name;
    QByteArray bytes;
};

// A source tree, a destination and a run of the joiner over them, the page's way.
class JoinerTest : public ::testing::Test
{
protected:
    // The two folders are siblings, so a walk over src does not meet the outputs.
    void SetUp() override
    {
        src = m_dir.filePath(QStringLiteral("src"));
        dst = m_dir.filePath(QStringLiteral("dst"));
        QDir().mkpath(src);
        QDir().mkpath(dst);
    }
    // Makes the parent folders first, since opening a file for writing does not create them. A
    // failed ASSERT leaves just this helper, not the calling test.
    void put(const QString &root, const char *name, const QByteArray &bytes)
    {
        const QString path = root + u'/' + QString::fromLatin1(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Runs a join; settings starts from the page's initial values.
    std::unique_ptr<TFileJoiner> join(const std::vector<Source> &sources,
                                      const std::function<void(TFileJoiner &)> &settings = {})
    {
        // Sources from an earlier join in the same test stay on disk, so join({}) runs again over
        // the same tree.
        for (const Source &s : sources)
            put(src, s.name, s.bytes);
        // A new joiner for each call, so text numbers start again at 1 even when the destination
        // already holds outputs.
        auto joiner = std::make_unique<TFileJoiner>(dst);
        auto &set = joiner->joiner_settings;
        set.base_input_dir = src;
        set.eot = QStringLiteral("TEXT #");
        set.max_size = 1000 * 1000;
        set.create_same_structure = true;
        set.sub_folders_too = true;
        joiner->code_page = 1252;
        // Applied last, so a test can override the values above. Calling an empty std::function
        // would throw, hence the check.
        if (settings)
            settings(*joiner);
        TFileAndDirIterator walker;
        walker.ReadZips = true;
        found = dossierkit::RunJoiner(walker, *joiner, {}, {});
        return joiner;
    }
    // Every file of the destination: "relative name=bytes", in name order.
    QStringList outputs() const
    {
        QStringList out;
        // Hidden files are listed too, so a dot file left behind in the destination would make a
        // comparison fail.
        QDirIterator it(dst, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString name = it.next();
            QFile f(name);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            // The + 1 drops the slash after dst. Latin-1 maps each byte to one character, so no
            // byte is lost or merged.
            out.append(name.mid(dst.size() + 1) + u'=' + QString::fromLatin1(f.readAll()));
        }
        // QDirIterator gives no fixed order.
        out.sort();
        return out;
    }

    QString src, dst;
    // What RunJoiner returned in the last join; 4 for the four files of the first test.
    int found = 0;

private:
    // Removes the whole tree when the fixture is destroyed, so each test starts with empty
    // folders.
    QTemporaryDir m_dir;
};

// An empty file still gets its marker and number, as "TEXT 4" shows, and is counted as handled. A
// lone LF or CR in a source comes out as CR LF.
TEST_F(JoinerTest, MarkersNumberTheTextsAcrossTheRun)
{
    const auto joiner =
        join({{"a.txt", "one"}, {"b.txt", "two\nlines"}, {"c.txt", "three\r"}, {"d.txt", ""}});
    EXPECT_EQ(found, 4);
    EXPECT_EQ(joiner->joiner_files_handled, 4);
    EXPECT_EQ(outputs(), QStringList{QStringLiteral("0.txt=TEXT 1\r\none\r\nTEXT 2\r\ntwo\r\n"
                                                    "lines\r\nTEXT 3\r\nthree\r\nTEXT 4\r\n")});
}

struct MarkerRow
{
    const char *name;
    const char16_t *marker;
    int handled;
    const char16_t *expanded;
};

// The count is put in as it stands, not the next number, and replaces every '#' in the marker.
const MarkerRow kMarkerRows[] = {
    {"number", u"TEXT #", 3, u"TEXT 3"},
    {"no_hash_unchanged", u"<end>", 7, u"<end>"},
    {"two_hashes", u"# of #", 12, u"12 of 12"},
};

class JoinerMarker : public ::testing::TestWithParam<MarkerRow>
{
};

TEST_P(JoinerMarker, Expands)
{
    TFileJoiner joiner(QStringLiteral("/tmp"));
    joiner.joiner_files_handled = GetParam().handled;
    EXPECT_EQ(joiner.ExpandJoinerMarker(QString::fromUtf16(GetParam().marker)),
              QString::fromUtf16(GetParam().expanded));
}

INSTANTIATE_TEST_SUITE_P(Markers, JoinerMarker, ::testing::ValuesIn(kMarkerRows),
                         [](const ::testing::TestParamInfo<MarkerRow> &row) {
                             return std::string(row.param.name);
                         });

TEST_F(JoinerTest, SizeLimitStartsTheNextOutputBeforeWriting)
{
    // 6000 bytes each with their CR LF; a limit of 10,000.
    const QByteArray text = QByteArray(5998, 'x') + "\r\n";
    // The first 6000 bytes fit, but 6000 + 6000 would pass 10,000, so b.txt goes whole into 1.txt.
    // Text numbers carry on across outputs, while the output's own number is in its name.
    join({{"a.txt", text}, {"b.txt", text}},
         [](TFileJoiner &j) { j.joiner_settings.max_size = 10000; });
    const QStringList out = outputs();
    ASSERT_EQ(out.size(), 2);
    EXPECT_TRUE(out[0].startsWith(QStringLiteral("0.txt=TEXT 1\r\nxxx")));
    EXPECT_TRUE(out[1].startsWith(QStringLiteral("1.txt=TEXT 2\r\nxxx")));
}

// 20 bytes exceed the limit of 10 even with nothing written yet, so the joiner moves on from
// output 0, which is not created. The text is written whole, not cut to the limit.
TEST_F(JoinerTest, AFirstFileOverTheLimitStartsOutput1)
{
    join({{"a.txt", QByteArray(20, 'x')}}, [](TFileJoiner &j) { j.joiner_settings.max_size = 10; });
    EXPECT_EQ(outputs(), QStringList{QStringLiteral("1.txt=TEXT 1\r\nxxxxxxxxxxxxxxxxxxxx\r\n")});
}

// The largest limit the page allows is 10,000,000 Kbytes: 10^10 bytes, beyond 32 bits.
TEST_F(JoinerTest, LimitsBeyond32BitsHold)
{
    // One factor is cast before multiplying, because 10,000,000 * 1000 overflows a 32-bit int.
    join({{"a.txt", "a"}, {"b.txt", "b"}},
         [](TFileJoiner &j) { j.joiner_settings.max_size = std::int64_t(10000000) * 1000; });
    EXPECT_EQ(outputs(), QStringList{QStringLiteral("0.txt=TEXT 1\r\na\r\nTEXT 2\r\nb\r\n")});
}

TEST_F(JoinerTest, StructureAndOneFilePerFolder)
{
    // Each source folder has its own 0.txt in the matching destination folder, while the text
    // numbers run on through the whole tree.
    const std::vector<Source> tree{
        {"r.txt", "r"}, {"a/b/x.txt", "x"}, {"a/b/y.txt", "y"}, {"c/z.txt", "z"}};
    join(tree);
    EXPECT_EQ(outputs(), (QStringList{QStringLiteral("0.txt=TEXT 1\r\nr\r\n"),
                                      QStringLiteral("a/b/0.txt=TEXT 2\r\nx\r\nTEXT 3\r\ny\r\n"),
                                      QStringLiteral("c/0.txt=TEXT 4\r\nz\r\n")}));
    // Outputs are appended to when they exist, so the destination must be emptied before the next
    // run.
    QDir(dst).removeRecursively();
    QDir().mkpath(dst);
    // Here an output is named after its folder and placed beside it: a/b becomes a/b.txt. The root
    // has no such name and keeps 0.txt.
    join({}, [](TFileJoiner &j) {
        j.joiner_settings.one_file_per_folder = true;
        j.joiner_settings.max_size = 1; // no limit in this mode
    });
    EXPECT_EQ(outputs(), (QStringList{QStringLiteral("0.txt=TEXT 1\r\nr\r\n"),
                                      QStringLiteral("a/b.txt=TEXT 2\r\nx\r\nTEXT 3\r\ny\r\n"),
                                      QStringLiteral("c.txt=TEXT 4\r\nz\r\n")}));
    QDir(dst).removeRecursively();
    QDir().mkpath(dst);
    // Without the folder structure, one file per folder has no effect: all four texts land in a
    // single 0.txt.
    join({}, [](TFileJoiner &j) {
        j.joiner_settings.one_file_per_folder = true;
        j.joiner_settings.create_same_structure = false;
    });
    EXPECT_EQ(outputs(),
              QStringList{QStringLiteral(
                  "0.txt=TEXT 1\r\nr\r\nTEXT 2\r\nx\r\nTEXT 3\r\ny\r\nTEXT 4\r\nz\r\n")});
}

TEST_F(JoinerTest, AnExistingOutputIsAppendedTo)
{
    put(dst, "0.txt", "old\r\n");
    join({{"a.txt", "new"}});
    EXPECT_EQ(outputs(), QStringList{QStringLiteral("0.txt=old\r\nTEXT 1\r\nnew\r\n")});
}

TEST_F(JoinerTest, UnicodeSourcesAreEncodedOrLeftOutAnd8BitPassesThrough)
{
    // The BOM is dropped and é becomes the single byte E9. The literal of a.txt is split because
    // c, a and f are hex digits and would otherwise extend the \xBF escape.
    const auto joiner = join({
        {"a.txt", "\xEF\xBB\xBF"
                  "caf\xC3\xA9"},                     // UTF-8 with BOM: é fits 1252
        {"b.txt", QByteArray("\xFF\xFE\xE5\x65", 4)}, // UTF-16 LE: U+65E5 does not fit
        {"c.txt", "na\xEFve \x80"},                   // 8-bit: byte for byte
        {"d.txt", "\xE6\x97\xA5"},                    // UTF-8 without BOM, does not fit
    });
    // Files left out take no number, so c.txt follows a.txt as TEXT 2.
    EXPECT_EQ(joiner->joiner_files_handled, 2);
    EXPECT_EQ(joiner->not_encodable.size(), 2);
    QFile out(dst + QStringLiteral("/0.txt"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), QByteArray("TEXT 1\r\ncaf\xE9\r\nTEXT 2\r\nna\xEFve \x80\r\n"));
}

// A folder where output 1 would go: output 0 is saved, output 1 fails, the run stops and the
// count leaves out the failed output's files.
TEST_F(JoinerTest, AFailedOutputStopsTheRunAndIsNotCounted)
{
    // The file inside lets outputs() show that the folder was left untouched.
    QDir().mkpath(dst + QStringLiteral("/1.txt/inner"));
    put(dst, "1.txt/inner/keep", "k");
    const QByteArray text(8, 'x');
    // Output 0 ends up at 18 bytes: 8 for the marker line, 8 for the text, 2 for CR LF. That is
    // over 15, so the marker is not weighed when a.txt is placed. b.txt no longer fits and needs
    // output 1; c.txt is not joined.
    const auto joiner = join({{"a.txt", text}, {"b.txt", text}, {"c.txt", text}},
                             [](TFileJoiner &j) { j.joiner_settings.max_size = 15; });
    EXPECT_TRUE(joiner->Failed());
    EXPECT_EQ(joiner->failed_output, dst + QStringLiteral("/1.txt"));
    EXPECT_EQ(joiner->failed_source, src + QStringLiteral("/b.txt"));
    EXPECT_EQ(joiner->joiner_files_handled, 1);
    EXPECT_EQ(outputs(), (QStringList{QStringLiteral("0.txt=TEXT 1\r\nxxxxxxxx\r\n"),
                                      QStringLiteral("1.txt/inner/keep=k")}));
}

// A write that fails part-way (the file-size limit is reached, as on a full disk) cancels that
// output: an existing output keeps its bytes, the run stops, and nothing is counted.
TEST_F(JoinerTest, AWriteThatFailsKeepsTheOldOutputWhole)
{
    put(dst, "0.txt", "old\r\n");
    std::vector<Source> sources;
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        sources.push_back({name, QByteArray(200000, 'x')});
    std::unique_ptr<TFileJoiner> joiner;
    {
        // Each source is 200,000 bytes, so writing them inside join() stays under the limit.
        // Joined into one output they come to over 600,000, and the write fails on the way.
        const lxtest::FileSizeLimit limit(300000);
        ASSERT_TRUE(limit.Set());
        joiner = join(sources);
    }
    EXPECT_TRUE(joiner->Failed());
    EXPECT_EQ(joiner->failed_output, dst + QStringLiteral("/0.txt"));
    // The test asks just that some source is named, not which one.
    EXPECT_FALSE(joiner->failed_source.isEmpty());
    EXPECT_EQ(joiner->joiner_files_handled, 0);
    EXPECT_EQ(outputs(), QStringList{QStringLiteral("0.txt=old\r\n")});
}

TEST_F(JoinerTest, MissingSourcesAreNamed)
{
    put(src, "gone.txt", "x");
    auto joiner = std::make_unique<TFileJoiner>(dst);
    TFileAndDirSearchRec rec;
    // The record is made by hand and passed straight to the joiner, because a walk would not
    // deliver a file that does not exist.
    rec.FullName = src + QStringLiteral("/missing.txt");
    joiner->AddToJoinerFile(rec);
    EXPECT_EQ(joiner->not_read, QStringList{rec.FullName});
    EXPECT_EQ(joiner->joiner_files_handled, 0);
    EXPECT_FALSE(joiner->has_saved);
}

// Zip members are read through the loader and joined like files.
TEST_F(JoinerTest, ZipMembersAreJoined)
{
    lx::zip::ZipArchive zip;
    ASSERT_TRUE(zip.open(src + QStringLiteral("/texts.zip"), lx::zip::ZipArchive::Mode::Create));
    ASSERT_TRUE(zip.addBuffer(QStringLiteral("m1.txt"), "member one"));
    ASSERT_TRUE(zip.addBuffer(QStringLiteral("m2.txt"), "member two\n"));
    // The archive has to be complete on disk before the walker opens it.
    ASSERT_TRUE(zip.close());
    const auto joiner = join({});
    // The two members are counted, not the archive, and they go to the 0.txt of the folder that
    // holds the zip.
    EXPECT_EQ(joiner->joiner_files_handled, 2);
    EXPECT_EQ(outputs(), QStringList{QStringLiteral(
                             "0.txt=TEXT 1\r\nmember one\r\nTEXT 2\r\nmember two\r\n")});
}

// Every line end becomes CR LF, and a last line without one gets it; text that is already so
// comes back as it is.
TEST(LinesWithCRLF, EndsEveryLineWithCRLF)
{
    // CR LF counts as one line end, and any other CR or LF as one of its own. So "a\r\r\n" has two
    // ends, and so does "a\n\r", where the order is reversed. Empty input stays empty, with no
    // line end added.
    const struct
    {
        QByteArray in, out;
    } rows[] = {
        {"", ""},
        {"a", "a\r\n"},
        {"a\r\n", "a\r\n"},
        {"a\r\nb\r\n", "a\r\nb\r\n"},
        {"a\n", "a\r\n"},
        {"a\r", "a\r\n"},
        {"\r\n\n", "\r\n\r\n"},
        {"\n\r\n", "\r\n\r\n"},
        {"a\r\r\n", "a\r\n\r\n"},
        {"a\rb\r\n", "a\r\nb\r\n"},
        {"a\r\nb", "a\r\nb\r\n"},
        {"a\n\r", "a\r\n\r\n"},
        {"\r\n", "\r\n"},
        {"\n", "\r\n"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(dossierkit::LinesWithCRLF(row.in), row.out) << row.in.toStdString();
    // Line ends on both sides of every place in a 16-byte block (checked sixteen at a time).
    for (int k = 0; k < 40; ++k) {
        // Moving the line end from place 0 to 39 also splits a pair across blocks: with k = 15, CR
        // is the last byte of the first block and LF the first byte of the second.
        const QByteArray head(k, 'x');
        const QByteArray good = head + "\r\n" + QByteArray(20, 'y') + "\r\n";
        // Comparing constData() compares addresses, not text: correct input must come back sharing
        // the same buffer.
        EXPECT_EQ(dossierkit::LinesWithCRLF(good).constData(), good.constData()) << k;
        for (const char *stray : {"\r", "\n", "\n\r"}) {
            const QByteArray in = head + stray + QByteArray(20, 'y') + "\r\n";
            // Each stray character becomes its own CR LF, so "\n\r" gives two pairs.
            const QByteArray out = head +
                                   QByteArray("\r\n").repeated(qsizetype(std::strlen(stray))) +
                                   QByteArray(20, 'y') + "\r\n";
            EXPECT_EQ(dossierkit::LinesWithCRLF(in), out) << k << ' ' << stray;
        }
    }
    // A long clean text is handed back without a copy.
    const QByteArray clean = QByteArray("line of text\r\n").repeated(1000);
    EXPECT_EQ(dossierkit::LinesWithCRLF(clean).constData(), clean.constData());
}

} // namespace
