/*
 * Sets a file's last write time by calendar date or by exact time, reads it back in UTC, and
 * checks that impossible dates and missing files are reported as failures.
 */
#include "platform/files/file_dates.h"
#include "platform/system/native_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fstream>
#include <gtest/gtest.h>

namespace {

TEST(FileDates, SetDateAndReadItBackInUtc)
{
    QTemporaryDir dir;
    // A name that is not UTF-8 on disk keeps its bytes.
    const QString name = dir.path() + u'/' + lx::files::NameFromNative("caf\xe9.txt");
    {
        std::ofstream out(lx::files::PathFromName(name));
        out << "x";
    }
    ASSERT_TRUE(lx::SetFileDate(name, 17, 5, 2019));
    const QDateTime utc = lx::FileLastWriteTimeUtc(name);
    ASSERT_TRUE(utc.isValid());
    EXPECT_EQ(utc.timeSpec(), Qt::UTC);
    // The arguments are day, month and year, and the time set is noon local time. Converting back
    // to local time makes the check hold in any time zone.
    EXPECT_EQ(utc.toLocalTime(), QDateTime(QDate(2019, 5, 17), QTime(12, 0)));

    const QDateTime exact(QDate(2020, 1, 1), QTime(9, 30), Qt::UTC);
    ASSERT_TRUE(lx::SetFileLastWriteTime(name, exact));
    EXPECT_EQ(lx::FileLastWriteTimeUtc(name), exact);
}

TEST(FileDates, InvalidDatesAndMissingFilesFail)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("a.txt"));
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // April has 30 days and there is no month 13, so both dates must fail though the file exists.
    EXPECT_FALSE(lx::SetFileDate(name, 31, 4, 2019));
    EXPECT_FALSE(lx::SetFileDate(name, 1, 13, 2019));
    EXPECT_FALSE(lx::SetFileDate(dir.filePath(QStringLiteral("missing")), 1, 1, 2019));
    QString error;
    EXPECT_FALSE(
        lx::FileLastWriteTimeUtc(dir.filePath(QStringLiteral("missing")), &error).isValid());
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
