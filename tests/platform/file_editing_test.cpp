/*
 * Checks which program a file or an address is handed to, without starting anything. Recorder
 * replaces the global open hooks with ones that note each call and return a result the test
 * chooses, and it records the message boxes too. Each test then calls TryToEdit or TryToVisit and
 * compares three things: editors started, addresses passed to the desktop, and boxes shown to the
 * user.
 */
#include "platform/dialogs/file_editing.h"
#include "tests/support/recording_dialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
struct Recorder
{
    Recorder()
    {
        // The hooks are global, so the old ones are kept for the destructor. The new ones capture
        // this and must not be called after the recorder is gone.
        saved = lx::openHooks();
        lx::openHooks().startDetached = [this](const QString &p, const QStringList &a) {
            // Program and arguments are joined with "|", so the recorded string shows where one
            // argument ends and the next begins.
            started << (QStringList{p} + a).join(QLatin1Char('|'));
            // Read at the time of the call, so a test can change the outcome halfway through.
            return starts;
        };
        lx::openHooks().openUrl = [this](const QString &u) {
            opened << u;
            return opens;
        };
        // An editor set in the environment of whoever runs the tests would change which path is
        // taken.
        qunsetenv("LANTROVEX_EDITOR");
        qunsetenv("VISUAL");
        qunsetenv("EDITOR");
    }
    ~Recorder()
    {
        lx::openHooks() = saved;
        // Keeps an editor set by one test from reaching the next.
        qunsetenv("LANTROVEX_EDITOR");
        qunsetenv("VISUAL");
        qunsetenv("EDITOR");
    }
    lx::OpenHooks saved;
    QStringList started, opened;
    bool starts = true;
    bool opens = true;
    lxtest::ScopedRecordingDialogs dialogs;
};
} // namespace

TEST(FileEditing, OpensWithTheEditorAsAnArgumentListElseTheDesktop)
{
    Recorder r;
    // The editor's own value is split at the space, but the file name stays a single argument
    // despite its spaces and semicolon, as no shell reads it.
    qputenv("EDITOR", "/usr/bin/myed --wait");
    EXPECT_TRUE(TryToEdit(nullptr, QStringLiteral("/tmp/a b;rm -rf x.txt")));
    ASSERT_EQ(r.started.size(), 1);
    EXPECT_EQ(r.started[0], QStringLiteral("/usr/bin/myed|--wait|/tmp/a b;rm -rf x.txt"));

    qunsetenv("EDITOR");
    EXPECT_TRUE(TryToEdit(nullptr, QStringLiteral("/tmp/out.txt")));
    ASSERT_EQ(r.opened.size(), 1);
    EXPECT_EQ(r.opened[0], QStringLiteral("file:///tmp/out.txt"));
    EXPECT_TRUE(r.dialogs->boxes.isEmpty());
}

// Before, a file that nothing could open was reported as opened and the user saw nothing.
TEST(FileEditing, AFileNothingOpensIsNamedWithItsFullPath)
{
    Recorder r;
    r.starts = false;
    r.opens = false;
    qputenv("VISUAL", "no-such-editor");
    // The call gets the relative name, while the message must give the path resolved against the
    // current folder.
    const QString full = QDir::current().absoluteFilePath(QStringLiteral("results/typos.txt"));
    EXPECT_FALSE(TryToEdit(nullptr, QStringLiteral("results/typos.txt")));
    // The editor was tried, then the desktop's opener.
    EXPECT_EQ(r.started.size(), 1);
    EXPECT_EQ(r.opened.size(), 1);
    ASSERT_EQ(r.dialogs->boxes.size(), 1);
    EXPECT_TRUE(r.dialogs->boxes[0].text.contains(full)) << r.dialogs->boxes[0].text.toStdString();

    // A failed editor start falls back to the desktop's opener.
    r.opens = true;
    EXPECT_TRUE(TryToEdit(nullptr, full));
    EXPECT_EQ(r.opened.size(), 2);
    EXPECT_EQ(r.dialogs->boxes.size(), 1);

    // A blank name is refused before the desktop's opener is tried, so the count stays at 2.
    EXPECT_FALSE(TryToEdit(nullptr, QStringLiteral("  ")));
    EXPECT_EQ(r.opened.size(), 2);
}

TEST(FileEditing, VisitsOnlyWebAndMailAddresses)
{
    Recorder r;
    EXPECT_TRUE(TryToVisit(nullptr, QStringLiteral("https://example.org/help")));
    EXPECT_TRUE(TryToVisit(nullptr, QStringLiteral("http://example.org/")));
    // The upper-case scheme shows that schemes are matched without regard to case.
    EXPECT_TRUE(TryToVisit(nullptr, QStringLiteral("MAILTO:a@b.org")));
    EXPECT_EQ(r.opened.size(), 3);
    EXPECT_TRUE(r.dialogs->boxes.isEmpty());

    // Everything else is refused, and the user told which address it was.
    const char *refused[] = {"javascript:alert(1)",
                             "smb://host/share",
                             "file:///etc/passwd",
                             "/etc/passwd",
                             "https://",
                             "mailto:",
                             "vbscript:x",
                             ""};
    for (const char *address : refused) {
        // Cleared for each address, so the count of 1 below belongs to this address alone.
        r.dialogs->boxes.clear();
        EXPECT_FALSE(TryToVisit(nullptr, QString::fromLatin1(address))) << address;
        ASSERT_EQ(r.dialogs->boxes.size(), 1) << address;
        EXPECT_TRUE(r.dialogs->boxes[0].text.contains(QString::fromLatin1(address))) << address;
    }
    // Still the three from above: none of the refused addresses reached the opener.
    EXPECT_EQ(r.opened.size(), 3);
}

TEST(FileEditing, AnAddressNothingOpensIsNamed)
{
    Recorder r;
    r.opens = false;
    EXPECT_FALSE(TryToVisit(nullptr, QStringLiteral("https://example.org/help")));
    ASSERT_EQ(r.dialogs->boxes.size(), 1);
    EXPECT_TRUE(r.dialogs->boxes[0].text.contains(QStringLiteral("https://example.org/help")));
}

// The desktop's opener would run a program or a launcher instead of showing it: those open
// only in an editor the user named, and otherwise the user is told.
TEST(FileEditing, ProgramsAndLaunchersNeverGoToTheDesktopOpener)
{
    Recorder r;
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("run.sh"));
    const QString launcher = dir.filePath(QStringLiteral("x.Desktop"));
    const QString text = dir.filePath(QStringLiteral("out.txt"));
    for (const QString &name : {script, launcher, text}) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The script counts as a program through its execute bit; the launcher has none and is known
    // by its ending, here in mixed case.
    QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner);

    for (const QString &name : {script, launcher}) {
        EXPECT_FALSE(TryToEdit(nullptr, name)) << name.toStdString();
        EXPECT_TRUE(r.opened.isEmpty());
    }
    EXPECT_EQ(r.dialogs->boxes.size(), 2);
    EXPECT_TRUE(r.dialogs->boxes[0].text.contains(script));

    EXPECT_TRUE(TryToEdit(nullptr, text));
    EXPECT_EQ(r.opened.size(), 1);

    // With an editor named, the same script that was refused above is opened, and it goes to that
    // editor.
    qputenv("EDITOR", "myed");
    EXPECT_TRUE(TryToEdit(nullptr, script));
    EXPECT_EQ(r.started.size(), 1);
}
