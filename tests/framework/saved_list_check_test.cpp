/*
 * Writes small zip archives and one text file, then checks which of them IsASavedListOfTool
 * accepts for a given tool number. An archive passes here when its comment carries the batch text
 * with the tool's extension and it has entries; the other cases break one of these conditions or
 * offer no archive at all.
 */
#include "framework/multi_tool_base.h"
#include "tests/support/suite_home.h"

#include <QFile>

#include <gtest/gtest.h>
#include <zip.h>

namespace {
// The asserts return from this helper only, so the calling test carries on after a failure here. A
// null comment leaves the archive without one.
void makeZip(const QString &path, const char *comment, int entries)
{
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    static const char data[] = "x";
    for (int i = 0; i < entries; ++i) {
        // The final 0 leaves the buffer out of libzip's ownership; it is read at zip_close, so
        // data must still exist then.
        zip_source_t *src = zip_source_buffer(za, data, 1, 0);
        zip_file_add(za, QStringLiteral("r%1.lst").arg(i).toUtf8().constData(), src, 0);
    }
    if (comment)
        zip_set_archive_comment(za, comment, static_cast<zip_uint16_t>(strlen(comment)));
    ASSERT_EQ(zip_close(za), 0);
}
} // namespace

TEST(SavedListOfTool, AcceptsBatchZipsOfTheToolsResultsOnly)
{
    lxtest::SuiteHome home;
    const QString batch = home.file(QStringLiteral("batch.zip"));
    makeZip(batch, "Lantro Batch file .lst", 2);
    EXPECT_TRUE(IsASavedListOfTool(batch, 0));
    EXPECT_FALSE(IsASavedListOfTool(batch, 1));

    const QString empty = home.file(QStringLiteral("empty.zip"));
    makeZip(empty, "Lantro Batch file .lst", 0);
    EXPECT_FALSE(IsASavedListOfTool(empty, 0));

    const QString plain = home.file(QStringLiteral("plain.zip"));
    makeZip(plain, nullptr, 1);
    EXPECT_FALSE(IsASavedListOfTool(plain, 0));

    const QString text = home.file(QStringLiteral("words.txt"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("the\t10\r\n");
    f.close();
    EXPECT_FALSE(IsASavedListOfTool(text, 0));
    EXPECT_FALSE(IsASavedListOfTool(home.file(QStringLiteral("missing.lst")), 0));
}
