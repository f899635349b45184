#include "platform/files/file_backups.h"
#include "platform/system/native_names.h"
#include "platform/system/paths.h"

#include <QTemporaryDir>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void writeNative(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fd);
}

QByteArray readNative(const QByteArray &path)
{
    QByteArray out;
    EXPECT_TRUE(lx::files::ReadFileBytes(lx::files::NameFromNative(path), out, 1 << 20));
    return out;
}

} // namespace

// The one backup is made once, beside the text under the text's own bytes, and never
// overwritten by a later change.
TEST(FileBackups, OneBackupBesideTheTextNeverOverwritten)
{
    QTemporaryDir dir;
    const QByteArray native = QFile::encodeName(dir.path()) + "/caf\xe9.txt";
    writeNative(native, "first");
    const QString name = lx::files::NameFromNative(native);
    ASSERT_TRUE(lx::files::EnsureBackup(name));
    EXPECT_EQ(readNative(native + ".bak"), QByteArray("first"));
    writeNative(native, "second");
    ASSERT_TRUE(lx::files::EnsureBackup(name));
    EXPECT_EQ(readNative(native + ".bak"), QByteArray("first"));
    EXPECT_EQ(lx::files::FileSizeOf(name), 6);
    EXPECT_TRUE(lx::files::FileIsWritable(name));
    EXPECT_FALSE(lx::files::EnsureBackup(name + QStringLiteral("-missing")));
}

// A folder whose name is not UTF-8 is made under the name's own bytes.
TEST(SuitePaths, EnsureDirKeepsTheBytesOfANameThatIsNotUtf8)
{
    QTemporaryDir dir;
    const QByteArray native = QFile::encodeName(dir.path()) + "/d\xe9j\xe0/sub";
    ASSERT_TRUE(lx::EnsureDir(lx::files::NameFromNative(native), 0750));
    struct stat st
    {
    };
    ASSERT_EQ(::stat(native.constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0750u);
}
