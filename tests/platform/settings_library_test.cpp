/*
 * Checks the settings library through its public getters and setters, and the byte format of its
 * file directly. The fixture gives each sharing test a home of its own with sharing already set
 * up, so a test starts from defaults, changes values and reads them back. Where a value must
 * outlast the process's own copy, the test closes sharing and sets it up again before reading.
 * Persistent settings are expected back from the settings file, window lists and handles from the
 * session. The last test needs no home, as it serialises and parses in memory.
 */
#include "platform/settings_library/settings_file.h"
#include "tests/platform/settings_fixture.h"

#include <QDir>
#include <QFileInfo>

#include <cstring>

using lxtest::SettingsTest;

namespace {

// Reads a fixed-size UTF-16 field up to its first zero unit. A field filled to capacity has no
// zero, so the capacity check comes first and keeps the loop inside the field.
QString fixedText(const char16_t *text, int capacity)
{
    int n = 0;
    while (n < capacity && text[n])
        ++n;
    return QString::fromUtf16(text, n);
}

// The bytes of a record from offset on.
QByteArray bytesAt(const void *record, int offset, int count)
{
    return QByteArray(static_cast<const char *>(record) + offset, count);
}

// A shortcut is a key code with these bits added. Ctrl+N is 16384 + 78 = 16462, and Shift+Ctrl
// with key 0x74 is 8192 + 16384 + 116 = 24692.
constexpr std::uint16_t kCtrl = 16384;
constexpr std::uint16_t kShift = 8192;

} // namespace

TEST_F(SettingsTest, DefaultsOfAFirstStart)
{
    EXPECT_FALSE(GetLogging());
    EXPECT_EQ(GetTheLogFilename(), m_home.path() + QStringLiteral("/run/LXlog.txt"));
    EXPECT_EQ(GetUserReadWriteFolder(), m_home.path() + QStringLiteral("/data"));
    EXPECT_EQ(GetDefaultFolder(lxtool::duomatch), GetUserReadWriteFolder());
    const QString zip = GetTempZipFolder();
    EXPECT_TRUE(zip.startsWith(m_home.path() + QStringLiteral("/run/")));
    EXPECT_TRUE(QFileInfo(zip).isDir());
    // The temporary folder must not be readable by the group or by others.
    EXPECT_EQ(QFileInfo(zip).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
    EXPECT_EQ(GetSystemAnsiCodePage(), 1252);
    EXPECT_EQ(GetLXHelpAccessMode(), 0);
    EXPECT_EQ(GetCurrentTMSStyle(), 0);
    EXPECT_EQ(GetLemmaListSettings(lxtool::duomatch), 0u);
    EXPECT_EQ(GetStopListSettings(lxtool::duomatch), 0u);
    TMatchListSettings108 match;
    // Filled with a non-zero pattern first, so that a zero found afterwards must have been written
    // by the getter.
    std::memset(&match, 0xAB, sizeof match);
    GetMatchListSettings(lxtool::duomatch, &match);
    EXPECT_EQ(match.match_list_on, 0);

    TTextsett_rec32 text;
    GetTextSettings(&text);
    // LCID 1033 at offset 4, code page 1252 at offset 46, "English" at offset 936.
    EXPECT_EQ(bytesAt(&text, 4, 4), QByteArray("\x09\x04\x00\x00", 4));
    // The record is checked byte by byte because its layout is fixed. 1252 is 0x04E4, stored low
    // byte first as E4 04. The explicit lengths are needed where the expected bytes contain zeros,
    // which would otherwise end the literal.
    EXPECT_EQ(bytesAt(&text, 46, 2), QByteArray("\xE4\x04", 2));
    EXPECT_EQ(bytesAt(&text, 936, 4), QByteArray("E\0n\0", 4));
    EXPECT_EQ(fixedText(text.lang.name, 51), QStringLiteral("English"));
    EXPECT_EQ(text.lang.font.size, 10);
    EXPECT_EQ(fixedText(text.lang.font.name, 101), QStringLiteral("Arial"));
    // 8-bit and UTF-8 texts are read into UTF-16.
    EXPECT_EQ(text.unicode_conversion, 1);

    // The menu as it ships: Ctrl+N on New, Shift+Ctrl+F5 on "Merge marked items", "default"
    // numbers checked.
    EXPECT_EQ(GetMenuShortcut(8, 0), kCtrl | 'N');
    EXPECT_EQ(GetMenuShortcut(153, 0), kShift | kCtrl | 0x74);
    EXPECT_EQ(GetMenuShortcut(2, 0), 0);
    EXPECT_TRUE(GetMenuItemChecked(108));
    EXPECT_FALSE(GetMenuItemChecked(105));
    EXPECT_FALSE(GetMenuAltered());
    EXPECT_FALSE(GetPopupMenuTagInUse(22));

    EXPECT_EQ(GetShellWnd(), 0u);
    EXPECT_EQ(GetProgressWnd(), 0u);
    EXPECT_FALSE(GetLXShellInitialised());
    EXPECT_EQ(GetActiveMainToolWindow(), 0u);
    tProgressParams progress;
    std::memset(&progress, 0xAB, sizeof progress);
    GetProgressParams(&progress);
    EXPECT_EQ(progress.fields.this_percent, 0);
    EXPECT_EQ(progress.fields.short_message[0], 0);
}

// Every persistent setting survives a restart of sharing (a new process reads the file).
TEST_F(SettingsTest, PersistentSettingsRoundTripThroughTheFile)
{
    SetLogging(true);
    SetTheLogFilename(QStringLiteral("/somewhere/log.txt"));
    SetHelpfilename(QStringLiteral("/help/here.html"));
    SetLXHelpAccessMode(1);
    SetSystemAnsiCodePage(1251);
    SetCurrentTMSStyle(12);
    SetDefaultFolder(lxtool::recaster, QStringLiteral("/texts"));
    // The two set bytes differ, so a swapped order would show; the next value has its only bit in
    // the top byte and would be lost in anything narrower than 32 bits.
    SetLemmaListSettings(lxtool::duomatch, 0x0102);
    SetStopListSettings(lxtool::duomatch, 0x01000000);
    TMatchListSettings108 match{};
    match.match_list_on = 1;
    // Reserved bytes are set as well, since the whole record has to come back, not just the named
    // fields.
    match.reserved[3] = 77;
    SetMatchListSettings(lxtool::duomatch, match);
    TTextsett_rec32 text;
    // The record is read before it is changed, so the fields not set here keep their current
    // values when it is stored whole.
    GetTextSettings(&text);
    text.lang.lcid = 2057;
    text.numbers_included = 1;
    text.max_texts = 500;
    text.kwicker_tag_handling[300] = 9;
    SetTextSettings(text);
    SetMenuItemChecked(80, true);
    SetMenuItemChecked(108, false);
    SetMenuShortcut(2, 0, kCtrl | 'T');
    SetPopupMenuTagInUse(22);
    SetPopupMenuTagInUse(12);

    // From here on the getters must answer from the file, not from what the setters left in
    // memory.
    ClosePivotlibSharing();
    SetupPivotlibSharing();

    EXPECT_TRUE(GetLogging());
    EXPECT_EQ(GetTheLogFilename(), QStringLiteral("/somewhere/log.txt"));
    EXPECT_EQ(GetHelpfilename(), QStringLiteral("/help/here.html"));
    EXPECT_EQ(GetLXHelpAccessMode(), 1);
    EXPECT_EQ(GetSystemAnsiCodePage(), 1251);
    EXPECT_EQ(GetCurrentTMSStyle(), 12);
    EXPECT_EQ(GetDefaultFolder(lxtool::recaster), QStringLiteral("/texts"));
    // A tool whose folder was not set still follows the general data folder.
    EXPECT_EQ(GetDefaultFolder(lxtool::duomatch), GetUserReadWriteFolder());
    EXPECT_EQ(GetLemmaListSettings(lxtool::duomatch), 0x0102u);
    EXPECT_EQ(GetLemmaListSettings(lxtool::recaster), 0u);
    EXPECT_EQ(GetStopListSettings(lxtool::duomatch), 0x01000000u);
    TMatchListSettings108 matchBack{};
    GetMatchListSettings(lxtool::duomatch, &matchBack);
    // The whole record is compared, so a field dropped on the way to the file fails here even if
    // no line names it.
    EXPECT_EQ(std::memcmp(&matchBack, &match, sizeof match), 0);
    TTextsett_rec32 textBack{};
    GetTextSettings(&textBack);
    EXPECT_EQ(std::memcmp(&textBack, &text, sizeof text), 0);
    EXPECT_TRUE(GetMenuItemChecked(80));
    EXPECT_FALSE(GetMenuItemChecked(108));
    TMenuCheckStates225 checks{};
    // The call that fetches all states must agree with the single getter. Item 176 was not touched
    // above, so its 1 comes from the defaults.
    GetAllMenuCheckStates(&checks);
    EXPECT_EQ(checks.checked[80], 1);
    EXPECT_EQ(checks.checked[108], 0);
    EXPECT_EQ(checks.checked[176], 1);
    EXPECT_EQ(GetMenuShortcut(2, 0), kCtrl | 'T');
    TMenuShortcuts225 shortcuts{};
    GetMenuCurrentShortcuts(&shortcuts);
    EXPECT_EQ(shortcuts.shortcut[2], kCtrl | 'T');
    EXPECT_EQ(shortcuts.shortcut[8], kCtrl | 'N');
    EXPECT_TRUE(GetPopupMenuTagInUse(22));
    EXPECT_TRUE(GetPopupMenuTagInUse(12));
    ClearPopupMenuTagsInUse();
    EXPECT_FALSE(GetPopupMenuTagInUse(22));

    // Empty names and folders restore the defaults.
    SetTheLogFilename(QString());
    SetDefaultFolder(lxtool::recaster, QString());
    EXPECT_EQ(GetTheLogFilename(), m_home.path() + QStringLiteral("/run/LXlog.txt"));
    EXPECT_EQ(GetDefaultFolder(lxtool::recaster), GetUserReadWriteFolder());

    const QFileInfo file(settingsFile());
    // Masks out read and write for the owner; whatever is left, such as group or other access or
    // an execute bit, must be zero.
    EXPECT_EQ(file.permissions() &
                  ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              0);
    // No temporary file may stay beside the settings once they are saved.
    EXPECT_FALSE(QFileInfo::exists(settingsFile() + QStringLiteral(".tmp")));
}

TEST_F(SettingsTest, ArgumentsOutOfRangeAreNotStored)
{
    // Each value lies just outside its range or is otherwise refused: menu tags run from 0 to 224,
    // and style 12 and help mode 1 are accepted in the round-trip test while 13 and 2 are not.
    SetMenuItemChecked(225, true);
    SetMenuItemChecked(-1, true);
    SetMenuShortcut(225, 0, 5);
    SetMenuShortcut(3, 1, 5);
    SetPopupMenuTagInUse(300);
    SetCurrentTMSStyle(13);
    SetLXHelpAccessMode(2);
    SetSystemAnsiCodePage(0);
    SetLemmaListSettings(18, 1);
    SetDefaultFolder(18, QStringLiteral("/x"));

    EXPECT_FALSE(GetMenuItemChecked(225));
    EXPECT_FALSE(GetMenuItemChecked(-1));
    EXPECT_EQ(GetMenuShortcut(225, 0), 0);
    EXPECT_EQ(GetMenuShortcut(3, 1), 0);
    // The refused second index must not spill into index 0, which keeps its default of 16384 + 79
    // = 16463.
    EXPECT_EQ(GetMenuShortcut(3, 0), kCtrl | 'O');
    EXPECT_FALSE(GetPopupMenuTagInUse(300));
    EXPECT_EQ(GetCurrentTMSStyle(), 0);
    EXPECT_EQ(GetLXHelpAccessMode(), 0);
    EXPECT_EQ(GetSystemAnsiCodePage(), 1252);
    EXPECT_EQ(GetLemmaListSettings(18), 0u);
    // An unknown tool gets the general data folder, not an empty name.
    EXPECT_EQ(GetDefaultFolder(18), GetUserReadWriteFolder());
    // Nothing was worth writing.
    EXPECT_FALSE(QFileInfo::exists(settingsFile()));
}

TEST_F(SettingsTest, CheckStatesRaiseTheMenuAlteredFlagAndDefaultsRestoreEverything)
{
    SetMenuItemChecked(46, true);
    EXPECT_TRUE(GetMenuAltered());
    // The flag stays up until it is lowered like this. Lowering it here also means that the true
    // at the end comes from a later call.
    SetMenuAltered(false);
    EXPECT_FALSE(GetMenuAltered());

    SetLogging(true);
    SetMenuShortcut(8, 0, 0);
    SetCurrentTMSStyle(5);
    SetAllDefaults();
    EXPECT_FALSE(GetLogging());
    EXPECT_EQ(GetMenuShortcut(8, 0), kCtrl | 'N');
    EXPECT_FALSE(GetMenuItemChecked(46));
    EXPECT_EQ(GetCurrentTMSStyle(), 0);
    EXPECT_TRUE(GetMenuAltered());
}

TEST_F(SettingsTest, WindowListAndSessionState)
{
    const HWND a = AllocateWindowHandle();
    const HWND b = AllocateWindowHandle();
    const HWND c = AllocateWindowHandle();
    EXPECT_NE(a, 0u);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);

    SetNewWnd(lxtool::duomatch, a);
    // Adding a window twice keeps one entry, and the zero handle further down is not added at all.
    SetNewWnd(lxtool::duomatch, a);
    SetNewWnd(lxtool::duomatch, b);
    SetNewWnd(lxtool::recaster, c);
    SetNewWnd(lxtool::recaster, 0);
    EXPECT_EQ(GetToolWindows(lxtool::duomatch), (QList<HWND>{a, b}));
    EXPECT_EQ(GetToolWindows(lxtool::recaster), (QList<HWND>{c}));

    SetActiveMainToolWindow(lxtool::duomatch, b);
    EXPECT_EQ(GetActiveMainToolWindow(), b);
    // Removing the active window must also clear it as the active one, or callers would be handed
    // a window that has gone.
    UnSetWnd(lxtool::duomatch, b);
    EXPECT_EQ(GetToolWindows(lxtool::duomatch), (QList<HWND>{a}));
    EXPECT_EQ(GetActiveMainToolWindow(), 0u);

    SetShellWnd(c);
    SetProgressWnd(b);
    SetLXShellInitialised(true);
    EXPECT_EQ(GetShellWnd(), c);
    EXPECT_EQ(GetProgressWnd(), b);
    EXPECT_TRUE(GetLXShellInitialised());
    SetShellWnd(0);
    EXPECT_EQ(GetShellWnd(), 0u);

    tProgressParams progress{};
    progress.fields.this_percent = 40;
    progress.fields.overall_percent = 7;
    progress.fields.running_words = 123456;
    // Copies seven units without a terminator; the zeroed record supplies it.
    std::memcpy(progress.fields.short_message, u"Reading", 7 * sizeof(char16_t));
    progress.fields.long_message[199] = u'z';
    SetProgressParams(progress);
    tProgressParams back{};
    GetProgressParams(&back);
    EXPECT_EQ(std::memcmp(&back, &progress, sizeof progress), 0);

    SetTemp2Longint(3, 9);
    std::int32_t n = 0;
    std::int32_t outOf = 0;
    GetTemp2Longint(&n, &outOf);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(outOf, 9);

    // The session outlives this process's view of it, and handles are never given out again.
    ClosePivotlibSharing();
    SetupPivotlibSharing();
    EXPECT_EQ(GetToolWindows(lxtool::duomatch), (QList<HWND>{a}));
    // c was the highest handle given out, so a larger one shows that the counter survived the
    // restart.
    EXPECT_GT(AllocateWindowHandle(), c);
}

// Sharing follows the suite's home: a new home is a new, empty state, without a new set-up.
TEST_F(SettingsTest, SharingFollowsTheSuiteHome)
{
    SetLogging(true);
    SetShellWnd(AllocateWindowHandle());
    {
        // While this object lives, reads and writes go to its empty home; when the block ends, the
        // first home's values must be back.
        lxtest::SuiteHome other;
        EXPECT_FALSE(GetLogging());
        EXPECT_EQ(GetShellWnd(), 0u);
        SetCurrentTMSStyle(3);
    }
    EXPECT_TRUE(GetLogging());
    EXPECT_NE(GetShellWnd(), 0u);
    // The style 3 was set in the other home and must not have leaked into this one.
    EXPECT_EQ(GetCurrentTMSStyle(), 0);
}

TEST(SettingsFile, HeaderAndRoundTrip)
{
    lxsettings::PersistentSettings s = lxsettings::DefaultSettings();
    s.logFile = QStringLiteral("/tmp/ünï.log");
    // The last of the 225 entries gets the largest 16-bit value, which tests the end of the array
    // and the full width at once.
    s.shortcuts.shortcut[224] = 0xFFFF;
    const QByteArray file = lxsettings::SerialiseSettings(s);
    // Magic, version 2, payload length, then the payload's CRC-32.
    EXPECT_EQ(file.left(12), QByteArray("LXPIVOTS\x02\x00\x00\x00", 12));
    const QByteArray length = file.mid(12, 4);
    // The length is stored low byte first. The top byte is widened to unsigned before the shift,
    // since shifting it as an int could run into the sign bit.
    const quint32 n = quint8(length[0]) | quint8(length[1]) << 8 | quint8(length[2]) << 16 |
                      quint32(quint8(length[3])) << 24;
    // The header takes 8 + 4 + 4 + 4 = 20 bytes, and the length counts just what follows it.
    EXPECT_EQ(n, quint32(file.size() - 20));

    lxsettings::PersistentSettings back;
    QString why;
    ASSERT_TRUE(lxsettings::ParseSettings(file, &back, &why)) << why.toStdString();
    EXPECT_EQ(back.logFile, s.logFile);
    EXPECT_EQ(back.shortcuts.shortcut[224], 0xFFFF);
    // Serialising the parsed copy must give the same bytes, which also covers the stored fields
    // not compared above.
    EXPECT_EQ(lxsettings::SerialiseSettings(back), file);
}
