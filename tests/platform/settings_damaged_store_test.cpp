// Damaged, foreign and unreadable stores: the library falls back to defaults with a logged line
// and keeps working.

#include "tests/platform/settings_fixture.h"

#include <QDir>
#include <QRandomGenerator>

#include <functional>

namespace {

enum class Store { Settings, Session };

struct DamageCase
{
    const char *name;
    Store store;
    // Makes the damaged file from the good one; empty function: put a folder in its place.
    std::function<QByteArray(const QByteArray &)> damage;
    // False asks for nothing: the log check is then skipped, so a logged line would pass too.
    bool logged;
};

// The array comes by value, so the good bytes stay as they were. The index must lie inside it: the
// row that counts back 300 bytes from the end needs a store at least that long.
QByteArray withByte(QByteArray bytes, int at, char value)
{
    bytes[at] = value;
    return bytes;
}

QByteArray randomBytes(int size)
{
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator gen(1234);
    QByteArray bytes(size, '\0');
    for (char &c : bytes)
        c = static_cast<char>(gen.bounded(256));
    return bytes;
}

// Index 8 is the first byte after the eight-byte magic, where the version starts. Settings files
// are written with version 2, so a 3 there stands for a newer one.
const DamageCase kCases[] = {
    {"settings_empty", Store::Settings, [](const QByteArray &) { return QByteArray(); }, true},
    {"settings_truncated", Store::Settings,
     [](const QByteArray &b) { return b.left(b.size() / 2); }, true},
    {"settings_wrong_magic", Store::Settings,
     [](const QByteArray &b) { return withByte(b, 0, 'Q'); }, true},
    {"settings_newer_version", Store::Settings,
     [](const QByteArray &b) { return withByte(b, 8, 3); }, true},
    {"settings_changed_byte", Store::Settings,
     [](const QByteArray &b) { return withByte(b, b.size() - 300, '\x7F'); }, true},
    {"settings_random_bytes", Store::Settings, [](const QByteArray &) { return randomBytes(5000); },
     true},
    {"settings_a_folder", Store::Settings, {}, true},
    {"session_empty", Store::Session, [](const QByteArray &) { return QByteArray(); }, false},
    {"session_truncated", Store::Session, [](const QByteArray &b) { return b.left(b.size() / 2); },
     true},
    {"session_wrong_magic", Store::Session, [](const QByteArray &b) { return withByte(b, 0, 'Q'); },
     true},
    {"session_wrong_version", Store::Session, [](const QByteArray &b) { return withByte(b, 8, 2); },
     true},
    {"session_random_bytes", Store::Session,
     [](const QByteArray &b) { return randomBytes(static_cast<int>(b.size())); }, true},
    {"session_a_folder", Store::Session, {}, true},
};

class DamagedStore : public lxtest::SettingsTest, public ::testing::WithParamInterface<DamageCase>
{
};

} // namespace

TEST_P(DamagedStore, GivesDefaultsAndALogLine)
{
    const DamageCase &c = GetParam();
    SetLogging(true);
    // Moves the shortcut off its default, 16384 + 78 = 16462, so that finding the default later
    // proves the stored value was dropped.
    SetMenuShortcut(8, 0, 1);
    const HWND shell = AllocateWindowHandle();
    SetShellWnd(shell);
    // Sharing is closed before the file is touched, so that the set-up below starts from the
    // damaged store.
    ClosePivotlibSharing();

    const QString path = c.store == Store::Settings ? settingsFile() : sessionFile();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    file.close();
    if (c.damage) {
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.damage(good));
        file.close();
    } else {
        // The file has to go first, since a folder cannot be made under a name that is taken.
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QDir().mkdir(path));
    }

    // Capture must be on before the set-up, or a line logged while the store is loaded would not
    // land in this file.
    lxtest::ScopedLogCapture log(m_home.file(QStringLiteral("log.txt")));
    SetupPivotlibSharing();
    // Just the damaged store is reset. With bad settings the session still knows the shell window;
    // with a bad session logging stays on and the window is gone.
    if (c.store == Store::Settings) {
        EXPECT_FALSE(GetLogging());
        EXPECT_EQ(GetMenuShortcut(8, 0), 16384 + 'N');
        TTextsett_rec32 text;
        GetTextSettings(&text);
        EXPECT_EQ(text.lang.lcid, 1033);
        EXPECT_EQ(GetShellWnd(), shell);
    } else {
        EXPECT_TRUE(GetLogging());
        EXPECT_EQ(GetShellWnd(), 0u);
    }
    if (c.logged) {
        EXPECT_TRUE(log.text().contains(QStringLiteral("settings library: ")))
            << log.text().toStdString();
    }

    // The library goes on working; with a folder in the store's place a change cannot be kept.
    SetStopListSettings(lxtool::duomatch, 5);
    // True for settings_a_folder alone. The row session_a_folder has no damage function either,
    // but there the settings file can still be written, so the 5 is kept.
    const bool storeBlocked = c.store == Store::Settings && !c.damage;
    EXPECT_EQ(GetSettingsSaveFailed(), storeBlocked);
    EXPECT_EQ(GetStopListSettings(lxtool::duomatch), storeBlocked ? 0u : 5u);
    SetProgressWnd(AllocateWindowHandle());
    EXPECT_NE(GetProgressWnd(), 0u);
    EXPECT_NE(AllocateWindowHandle(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Settings, DamagedStore, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DamageCase> &row) {
                             return std::string(row.param.name);
                         });
