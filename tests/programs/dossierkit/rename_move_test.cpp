/*
 * Checks how dossierkit builds new file names and then renames, moves or copies files by them. The
 * first half tests the parts that work on strings: BuildNewFileName, SubFolderNameFromTemplate and
 * the filtered template list. The second half uses the RenameMoveFiles fixture, which writes small
 * files in a temporary folder, runs RenameFilesFound or MoveFiles and compares the resulting tree.
 * RenameFilesFound works on what the walker has already found, so IterateFindingFiles comes first
 * there, while MoveFiles is given a fresh walker.
 */
#include "platform/files/file_and_dir_iterator.h"
#include "platform/settings_library/pivotlib.h"
#include "programs/dossierkit/rename_move.h"
#include "tests/support/suite_home.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <string>

using namespace dossierkit;

namespace {

// One call of BuildNewFileName with the name and date it should give. An empty newName means that
// the name is refused.
struct NameRow
{
    const char *name;
    const char16_t *mask;
    const char16_t *templ;
    const char16_t *oldFormat;
    const char16_t *newFormat;
    const char16_t *oldName; // without extension
    const char16_t *ownExtension;
    int number;
    bool moveByDate;
    const char16_t *newName; // relative to the head folder "/h"; empty: none
    // The date read from the old name, or three zeros when none was recognised.
    int year, month, day;
};

// In a template ~ drops a character, x keeps it and ^ takes it as part of the date; characters
// past the template's end are dropped, so ~~xx makes cd of abcdef. Mask and template results are
// joined: N## with 3 gives N03, then 20190517 becomes 2019-05-17. A date counts only if it fits
// the old format and exists: seven carets give just 2019_05, and 31 April is no day, so both stay
// unformatted and are not moved by date. Results that contain a slash or are just two dots are
// refused.
const NameRow kNameRows[] = {
    {"mask_pads_the_number", u"SUN###", u"", u"", u"", u"a", u".doc", 7, false, u"f/SUN007.doc", 0,
     0, 0},
    {"mask_extension_when_the_file_has_none", u"SUN###.txt", u"", u"", u"", u"a", u"", 1, false,
     u"f/SUN001.txt", 0, 0, 0},
    {"own_extension_wins", u"SUN###.txt", u"", u"", u"", u"a", u".doc", 1, false, u"f/SUN001.doc",
     0, 0, 0},
    {"mask_without_hash_is_the_bare_number", u"abc", u"", u"", u"", u"a", u".doc", 12, false,
     u"f/12.doc", 0, 0, 0},
    {"template_drops_and_keeps", u"", u"~~xx", u"yyyy", u"yyyy", u"abcdef", u".t", 0, false,
     u"f/cd.t", 0, 0, 0},
    {"template_reformats_the_date", u"", u"~~~^^^^^^^^^^", u"yyyy_mm_dd", u"yyyymmdd",
     u"ab_2019_05_17", u".txt", 0, false, u"f/20190517.txt", 2019, 5, 17},
    {"move_by_date", u"", u"~~~^^^^^^^^^^", u"yyyy_mm_dd", u"yyyymmdd", u"ab_2019_05_17", u".txt",
     0, true, u"2019/05/20190517.txt", 2019, 5, 17},
    {"fewer_carets_leave_the_date", u"", u"~~~^^^^^^^", u"yyyy_mm_dd", u"yyyymmdd",
     u"ab_2019_05_17", u".txt", 0, true, u"f/2019_05.txt", 0, 0, 0},
    {"mask_and_template", u"N##", u"^^^^^^^^", u"yyyymmdd", u"yyyy-mm-dd", u"20190517x", u".t", 3,
     false, u"f/N032019-05-17.t", 2019, 5, 17},
    {"invalid_date_is_no_date", u"", u"^^^^^^^^^^", u"yyyy_mm_dd", u"yyyymmdd", u"2019_04_31",
     u".t", 0, true, u"f/2019_04_31.t", 0, 0, 0},
    {"slash_from_the_new_format_refused", u"", u"^^^^^^^^", u"yyyymmdd", u"yyyy/mm/dd", u"20190517",
     u".t", 0, false, u"", 0, 0, 0},
    {"dot_dot_refused", u"", u"^^", u"yyyy", u"yyyy", u"..", u"", 0, false, u"", 0, 0, 0},
};

class BuildNewFileNameRows : public ::testing::TestWithParam<NameRow>
{
};

TEST_P(BuildNewFileNameRows, Builds)
{
    const NameRow &row = GetParam();
    // A real folder is needed because a move by date creates the year and month folders while the
    // name is being built.
    QTemporaryDir head;
    TRenameSettings settings;
    settings.headDir = head.path();
    settings.mask = QString::fromUtf16(row.mask);
    settings.templ = QString::fromUtf16(row.templ);
    settings.oldDateFormat = QString::fromUtf16(row.oldFormat);
    settings.newDateFormat = QString::fromUtf16(row.newFormat);
    settings.moveByDate = row.moveByDate;
    TRenameDate date;
    const QString built = BuildNewFileName(settings, head.filePath(QStringLiteral("f")),
                                           QString::fromUtf16(row.ownExtension),
                                           QString::fromUtf16(row.oldName), row.number, date);
    const QString expected = QString::fromUtf16(row.newName);
    // A refused name is compared with an empty string, not with the head folder and a slash. Going
    // through std::string lets gtest print both sides as text.
    EXPECT_EQ(built.toStdString(),
              (expected.isEmpty() ? QString() : head.path() + u'/' + expected).toStdString());
    EXPECT_EQ(date.year, row.year);
    EXPECT_EQ(date.month, row.month);
    EXPECT_EQ(date.day, row.day);
    // The target folder must already exist when the name is returned, so that the file can be
    // renamed into it directly.
    if (row.moveByDate && row.year > 0) {
        EXPECT_TRUE(QFileInfo(QFileInfo(built).absolutePath()).isDir());
    }
}

INSTANTIATE_TEST_SUITE_P(Names, BuildNewFileNameRows, ::testing::ValuesIn(kNameRows),
                         [](const ::testing::TestParamInfo<NameRow> &row) {
                             return std::string(row.param.name);
                         });

TEST(SubFolderNameFromTemplate, KeepsTheMarkedCharacters)
{
    EXPECT_EQ(SubFolderNameFromTemplate(QStringLiteral("AAAA*"), QStringLiteral("report2019.txt")),
              QStringLiteral("repo"));
    EXPECT_EQ(SubFolderNameFromTemplate(QStringLiteral("??AA*"), QStringLiteral("report2019.txt")),
              QStringLiteral("po"));
    // The extension takes no part: a template longer than the base name gives just ab, without the
    // dot.
    EXPECT_EQ(SubFolderNameFromTemplate(QStringLiteral("AAAA*"), QStringLiteral("ab.txt")),
              QStringLiteral("ab"));
    // The function itself does not refuse two dots. That is left to MoveFiles, which is tested in
    // MoveBySubFolderTemplate.
    EXPECT_EQ(SubFolderNameFromTemplate(QStringLiteral("?AA*"), QStringLiteral("a..b.txt")),
              QStringLiteral(".."));
}

// Empty lines and lines starting with ; or // are not stored. A comment after a template is cut
// off together with the blanks before it, so "*.txt // text files" is stored as *.txt, and a line
// with nothing but a comment adds no entry.
TEST(TAcceptableTemplateStringlist, FiltersAsLinesAreAdded)
{
    TAcceptableTemplateStringlist list;
    for (const char *line :
         {"*.xml", "", "; a comment", "// another", "*.txt // text files", "   // ", "a?.doc"})
        list.Add(QString::fromLatin1(line));
    EXPECT_EQ(list, (QStringList{QStringLiteral("*.xml"), QStringLiteral("*.txt"),
                                 QStringLiteral("a?.doc")}));
}

// A template file without a mark that is not UTF-8 is read in the system's 8-bit page.
TEST(TAcceptableTemplateStringlist, ReadsEightBitFilesInTheSystemPage)
{
    lxtest::SuiteHome home;
    SetupPivotlibSharing();
    SetSystemAnsiCodePage(1251);
    const QString name = home.file(QStringLiteral("templates.txt"));
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // These bytes cannot be UTF-8: EC opens a three-byte sequence, but E8 is no continuation byte.
    // Reading therefore falls back to the code page set above, where the three bytes are the
    // letters expected below.
    f.write("\xEC\xE8\xF0*.txt\r\n");
    // Closing writes out the buffered bytes before the list opens the same file.
    f.close();
    TAcceptableTemplateStringlist list;
    ASSERT_TRUE(list.LoadFromFile(name));
    EXPECT_EQ(list, QStringList{QStringLiteral("мир*.txt")});
    ClosePivotlibSharing();
}

// Gives each test its own temporary folder, which is removed with its contents when the test ends.
class RenameMoveFiles : public ::testing::Test
{
protected:
    // Creates missing parent folders, so a test can name a nested file directly. The file is
    // closed when the function returns and is complete on disk by then.
    QString put(const QString &relative, const QByteArray &bytes = "x")
    {
        const QString name = dir.filePath(relative);
        QDir().mkpath(QFileInfo(name).absolutePath());
        QFile f(name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return name;
    }
    // Lists files only, so folders left empty by a move do not show up.
    QStringList tree(const QString &relative) const
    {
        QStringList out;
        // The root has no slash at its end, hence the one extra character cut from each path
        // below.
        const QString root = dir.filePath(relative);
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            out.append(it.next().mid(root.size() + 1));
        // QDirIterator promises no order, so the list is sorted to make it comparable.
        out.sort();
        return out;
    }
    QTemporaryDir dir;
};

TEST_F(RenameMoveFiles, RunningNumbersComeFromClashes)
{
    for (const char *n : {"r/a.doc", "r/b.doc", "r/c.doc"})
        put(QString::fromLatin1(n));
    TFileAndDirIterator walker;
    walker.HeadDir = dir.filePath(QStringLiteral("r"));
    ASSERT_EQ(walker.IterateFindingFiles(), 3);
    TRenameSettings settings;
    settings.headDir = walker.HeadDir;
    settings.mask = QStringLiteral("SUN###.txt");
    // All three files compete for SUN001 at first, and a taken name leads to the next number.
    // Their own .doc wins over the .txt of the mask. Which file got which number is not checked.
    const QStringList lines = RenameFilesFound(walker, settings, 1, {});
    EXPECT_EQ(lines, QStringList{QStringLiteral("Finished")});
    EXPECT_EQ(tree(QStringLiteral("r")),
              (QStringList{QStringLiteral("SUN001.doc"), QStringLiteral("SUN002.doc"),
                           QStringLiteral("SUN003.doc")}));
}

// A template-only name does not change with the number: the clash ends at once and the file
// keeps its name (and an existing file is never replaced).
TEST_F(RenameMoveFiles, AClashTheNumberCannotSolveEndsAtOnce)
{
    put(QStringLiteral("r/xa.txt"), "first");
    put(QStringLiteral("r/ya.txt"), "second");
    TFileAndDirIterator walker;
    walker.HeadDir = dir.filePath(QStringLiteral("r"));
    ASSERT_EQ(walker.IterateFindingFiles(), 2);
    TRenameSettings settings;
    settings.headDir = walker.HeadDir;
    // The template drops the first letter and keeps the second, so xa and ya both want a.txt.
    settings.templ = QStringLiteral("~x");
    const QStringList lines = RenameFilesFound(walker, settings, 0, {});
    // The file that could not be renamed is reported by its old full name, and the run still ends
    // with the usual closing line.
    EXPECT_EQ(lines, (QStringList{dir.filePath(QStringLiteral("r/ya.txt")) +
                                      QStringLiteral(" not renamed"),
                                  QStringLiteral("Finished")}));
    EXPECT_EQ(tree(QStringLiteral("r")),
              (QStringList{QStringLiteral("a.txt"), QStringLiteral("ya.txt")}));
}

TEST_F(RenameMoveFiles, MoveByDateSetsTheFilesDate)
{
    put(QStringLiteral("r/ab_2019_05_17.txt"));
    TFileAndDirIterator walker;
    walker.HeadDir = dir.filePath(QStringLiteral("r"));
    ASSERT_EQ(walker.IterateFindingFiles(), 1);
    TRenameSettings settings;
    settings.headDir = walker.HeadDir;
    // Three characters are dropped for ab_ and ten are taken for 2019_05_17. The carets must cover
    // the old date format in full, or no date is recognised.
    settings.templ = QStringLiteral("~~~^^^^^^^^^^");
    settings.oldDateFormat = QStringLiteral("yyyy_mm_dd");
    settings.newDateFormat = QStringLiteral("yyyymmdd");
    settings.moveByDate = true;
    (void)RenameFilesFound(walker, settings, 0, {});
    EXPECT_EQ(tree(QStringLiteral("r")), QStringList{QStringLiteral("2019/05/20190517.txt")});
    // The file was written just now, so this date can only come from its name. Just the day is
    // compared, as the time of day is not part of the name.
    EXPECT_EQ(
        QFileInfo(dir.filePath(QStringLiteral("r/2019/05/20190517.txt"))).lastModified().date(),
        QDate(2019, 5, 17));
}

// The folder name comes from the file name: ?AA skips the r of report2019 and keeps ep, and it
// makes ot from note. The file's path below the source is kept under that folder, which gives
// ot/deep/note.txt.
TEST_F(RenameMoveFiles, MoveBySubFolderTemplate)
{
    put(QStringLiteral("s/report2019.txt"), "r");
    put(QStringLiteral("s/deep/note.txt"), "n");
    put(QStringLiteral("s/a..b.txt"), "dots");
    TMoveSettings settings;
    settings.source = dir.filePath(QStringLiteral("s"));
    settings.destination = dir.filePath(QStringLiteral("d"));
    settings.pattern = QStringLiteral("?AA");
    // With copy off the files leave the source, which the last check relies on.
    settings.copy = false;
    TFileAndDirIterator walker;
    const int count = MoveFiles(walker, settings, {}, {});
    // The count covers files really moved, not those found, so a..b.txt is missing from it.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(tree(QStringLiteral("d")), (QStringList{QStringLiteral("ep/report2019.txt"),
                                                      QStringLiteral("ot/deep/note.txt")}));
    // ".." is no folder to move into: the file stays.
    EXPECT_EQ(tree(QStringLiteral("s")), QStringList{QStringLiteral("a..b.txt")});
}

TEST_F(RenameMoveFiles, CopyBySpecificationsNeverOverwrites)
{
    put(QStringLiteral("s/a.xml"), "new");
    put(QStringLiteral("s/b.xml"), "b");
    put(QStringLiteral("s/c.txt"), "c");
    put(QStringLiteral("d/a.xml"), "old");
    TMoveSettings settings;
    settings.source = dir.filePath(QStringLiteral("s"));
    settings.destination = dir.filePath(QStringLiteral("d"));
    // With firstUse off the pattern is a file specification and no longer a template for folder
    // names, so files keep their path and c.txt does not match.
    settings.firstUse = false;
    settings.pattern = QStringLiteral("*.xml");
    TFileAndDirIterator walker;
    // Two files match, but a.xml already exists in the destination and is neither replaced nor
    // counted.
    EXPECT_EQ(MoveFiles(walker, settings, {}, {}), 1);
    EXPECT_EQ(tree(QStringLiteral("d")),
              (QStringList{QStringLiteral("a.xml"), QStringLiteral("b.xml")}));
    QFile old(dir.filePath(QStringLiteral("d/a.xml")));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    // The name alone would not show a replacement, so the contents are compared.
    EXPECT_EQ(old.readAll(), "old");

    // The destination is the source: a file is never copied onto itself.
    settings.destination = settings.source;
    EXPECT_EQ(MoveFiles(walker, settings, {}, {}), 0);
}

} // namespace
