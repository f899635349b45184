#include "platform/runtime/file_editing.h"

#include <gtest/gtest.h>

namespace {
struct Recorder
{
    Recorder()
    {
        saved = lx::openHooks();
        lx::openHooks().startDetached = [this](const QString &p, const QStringList &a) {
            started << (QStringList{p} + a).join(QLatin1Char('|'));
            return true;
        };
        lx::openHooks().openUrl = [this](const QString &u) {
            opened << u;
            return true;
        };
    }
    ~Recorder()
    {
        lx::openHooks() = saved;
        qunsetenv("LANTROVEX_EDITOR");
        qunsetenv("VISUAL");
        qunsetenv("EDITOR");
    }
    lx::OpenHooks saved;
    QStringList started, opened;
};
} // namespace

TEST(FileEditing, OpensWithTheEditorAsAnArgumentListElseTheDesktop)
{
    Recorder r;
    qunsetenv("LANTROVEX_EDITOR");
    qunsetenv("VISUAL");
    qputenv("EDITOR", "/usr/bin/myed --wait");
    TryToEdit(nullptr, QStringLiteral("/tmp/a b;rm -rf x.txt"));
    ASSERT_EQ(r.started.size(), 1);
    EXPECT_EQ(r.started[0], QStringLiteral("/usr/bin/myed|--wait|/tmp/a b;rm -rf x.txt"));

    qunsetenv("EDITOR");
    TryToEdit(nullptr, QStringLiteral("/tmp/out.txt"));
    ASSERT_EQ(r.opened.size(), 1);
    EXPECT_EQ(r.opened[0], QStringLiteral("file:///tmp/out.txt"));
}

TEST(FileEditing, VisitsOnlyWebMailAndFileAddresses)
{
    Recorder r;
    TryToVisit(nullptr, QStringLiteral("https://example.org/help"));
    TryToVisit(nullptr, QStringLiteral("mailto:a@b.org"));
    TryToVisit(nullptr, QStringLiteral("javascript:alert(1)"));
    TryToVisit(nullptr, QStringLiteral("smb://host/share"));
    EXPECT_EQ(r.opened.size(), 2);
}
