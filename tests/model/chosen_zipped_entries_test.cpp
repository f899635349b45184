/*
 * Builds two plain texts and an archive of five in a fresh home, then lets a holder recount them.
 * The holder starts from the three chosen files, and the check swaps the archive's own count of
 * one for its five entries: 3 - 1 + 5 = 7.
 */
#include "framework/chosenfilesbaseU_new.h"
#include "platform/zip/zip_archive.h"
#include "tests/model/test_lists.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Two plain texts and an archive of five texts, given as chosen texts, raise a total of 3 to 7.
TEST(ChosenZippedEntries, ArchivesAmongTheChosenTextsCount)
{
    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
    for (const char *name : {"a.txt", "b.txt"}) {
        QFile f(home.file(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("text");
    }
    lx::zip::ZipArchive z;
    ASSERT_TRUE(z.open(home.file(QStringLiteral("five.zip")), lx::zip::ZipArchive::Mode::Create));
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(z.addBuffer(QStringLiteral("t%1.txt").arg(i), QByteArray("text")));
    // The archive must be closed before it is added, so that its entries are complete on disk when
    // the holder looks into it.
    ASSERT_TRUE(z.close());
    TLXFileDetails chosen(false, lxtool::dossierkit);
    for (const char *name : {"a.txt", "b.txt", "five.zip"})
        ASSERT_TRUE(chosen.ToolAddAFile(home.file(QString::fromLatin1(name))));
    lxtest::TestHolder h;
    h.TotalFilesToProcess = 3;
    h.CheckAllFnamesForZippedEntries(chosen);
    EXPECT_EQ(h.TotalFilesToProcess, 7);
}

} // namespace
