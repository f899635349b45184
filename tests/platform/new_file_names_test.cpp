/*
 * Checks how a free name is found for a new file and how files and folders are removed without
 * touching what must stay. The table cases let an in-memory set decide what is taken, so they pin
 * the naming pattern alone. The fixture cases work in a fresh temporary folder and pin what counts
 * as taken on disk. There the steps build on each other: names given and backups made earlier
 * decide the later results.
 */
#include "platform/files/file_backups.h"
#include "platform/files/new_file_names.h"
#include "platform/system/native_names.h"
#include "tests/support/file_bytes.h"

#include <QDir>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <string>

using lxtest::FileBytes;
using lxtest::WriteFileBytes;

namespace {

struct NotTakenRow
{
    // Becomes part of the test's name, so GoogleTest needs it unique and made of letters, digits
    // and underscores.
    const char *name;
    const char16_t *wanted;
    QList<const char16_t *> taken;
    const char16_t *given;
};

// The counter goes before the last dot, so a.b.zip.bak gives a.b.zip_1.bak. A dot at the very
// start opens no extension, so .cnc gives .cnc_1.
const NotTakenRow kNotTakenRows[] = {
    {"free", u"ch1.cnc", {}, u"ch1.cnc"},
    {"taken_once", u"ch1.cnc", {u"ch1.cnc"}, u"ch1_1.cnc"},
    {"taken_twice", u"ch1.cnc", {u"ch1.cnc", u"ch1_1.cnc"}, u"ch1_2.cnc"},
    {"last_dot_only", u"a.b.zip.bak", {u"a.b.zip.bak"}, u"a.b.zip_1.bak"},
    {"no_extension", u"notes", {u"notes"}, u"notes_1"},
    {"leading_dot_is_no_extension", u".cnc", {u".cnc"}, u".cnc_1"},
};

class NotTaken : public ::testing::TestWithParam<NotTakenRow>
{
};

TEST_P(NotTaken, FirstFreeName)
{
    QSet<QString> taken;
    for (const char16_t *t : GetParam().taken)
        taken.insert(QString::fromUtf16(t));
    EXPECT_EQ(lx::files::NameNotTaken(QString::fromUtf16(GetParam().wanted),
                                      [&](const QString &n) { return taken.contains(n); }),
              QString::fromUtf16(GetParam().given));
}

INSTANTIATE_TEST_SUITE_P(NewNames, NotTaken, ::testing::ValuesIn(kNotTakenRows),
                         [](const auto &p) { return std::string(p.param.name); });

class NewNamesDir : public ::testing::Test
{
protected:
    QString file(const QString &name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(NewNamesDir, ForcedToBeNewFileSkipsFilesFoldersAndNamesGivenBefore)
{
    ASSERT_TRUE(WriteFileBytes(file(QStringLiteral("r.cnc")), "x"));
    // A folder occupies a name just as a file does, so r_1.cnc is passed over as well.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("r_1.cnc")));
    // Carries the names already given from one call to the next, which the disk cannot show until
    // the files are written.
    lx::files::NewFileNames known;
    const QString first = lx::files::ForcedToBeNewFile(file(QStringLiteral("r.cnc")), &known);
    EXPECT_EQ(first, file(QStringLiteral("r_2.cnc")));
    // Not written yet, but given: the next call goes on.
    EXPECT_EQ(lx::files::ForcedToBeNewFile(file(QStringLiteral("r.cnc")), &known),
              file(QStringLiteral("r_3.cnc")));
    // A file made after the folder was listed is still seen.
    ASSERT_TRUE(WriteFileBytes(file(QStringLiteral("s.cnc")), "y"));
    EXPECT_EQ(lx::files::ForcedToBeNewFile(file(QStringLiteral("s.cnc")), &known),
              file(QStringLiteral("s_1.cnc")));
    // Without the list each call looks on disk.
    EXPECT_EQ(lx::files::ForcedToBeNewFile(file(QStringLiteral("r.cnc"))),
              file(QStringLiteral("r_2.cnc")));
    EXPECT_EQ(lx::files::ForcedToBeNewFile(file(QStringLiteral("new.cnc"))),
              file(QStringLiteral("new.cnc")));
}

TEST_F(NewNamesDir, RemovedEmptyFolderLeavesAFolderWithFiles)
{
    QDir d(dir.path());
    ASSERT_TRUE(d.mkdir(QStringLiteral("empty")));
    ASSERT_TRUE(d.mkdir(QStringLiteral("full")));
    ASSERT_TRUE(WriteFileBytes(file(QStringLiteral("full/keep.txt")), "k"));
    EXPECT_TRUE(lx::files::RemovedEmptyFolder(file(QStringLiteral("empty"))));
    EXPECT_FALSE(d.exists(QStringLiteral("empty")));
    EXPECT_FALSE(lx::files::RemovedEmptyFolder(file(QStringLiteral("full"))));
    EXPECT_EQ(FileBytes(file(QStringLiteral("full/keep.txt"))), "k");
    EXPECT_FALSE(lx::files::RemovedEmptyFolder(file(QStringLiteral("missing"))));
    EXPECT_FALSE(lx::files::RemovedEmptyFolder(QString()));
}

TEST_F(NewNamesDir, DeleteFileKeepingBackupNeverOverwritesAnEarlierBackup)
{
    const QString zip = file(QStringLiteral("Batch.zip"));
    ASSERT_TRUE(WriteFileBytes(zip, "first"));
    QString backup;
    ASSERT_TRUE(lx::files::DeleteFileKeepingBackup(zip, &backup));
    EXPECT_EQ(backup, lx::files::BackupNameOf(zip));
    EXPECT_FALSE(lx::files::FileExists(zip));
    ASSERT_TRUE(WriteFileBytes(zip, "second"));
    ASSERT_TRUE(lx::files::DeleteFileKeepingBackup(zip, &backup));
    // The plain backup name is still held by the first copy, so the counter is added before the
    // last dot.
    EXPECT_EQ(backup, file(QStringLiteral("Batch.zip_1.bak")));
    EXPECT_EQ(FileBytes(lx::files::BackupNameOf(zip)), "first");
    EXPECT_EQ(FileBytes(backup), "second");
    // The second delete already took the file away, so there is nothing left to back up.
    EXPECT_FALSE(lx::files::DeleteFileKeepingBackup(zip));
}

} // namespace
