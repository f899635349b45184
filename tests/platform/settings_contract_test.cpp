// The whole contract of the settings library: every getter/setter pair carried to and from a
// second process, a store of version 1 read with its values, damaged and older stores, a session
// file cut short under a running tool, and a store that cannot be written.

#include "platform/settings_library/settings_file.h"
#include "platform/testing/settings_table.h"
#include "platform/testing/test_peer.h"
#include "tests/platform/settings_fixture.h"
#include "tests/support/file_bytes.h"
#include "tests/support/recording_dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <cstring>
#include <limits>
#include <unistd.h>
#include <zlib.h>

using lxtest::SettingsTest;

namespace {

// Runs the test peer with one settings argument; its exit code, its output in *out.
int runPeer(const QString &argument, QByteArray *out)
{
    QProcess peer;
    peer.setProcessChannelMode(QProcess::MergedChannels);
    peer.start(lxtest::TestPeerProgram(), {argument});
    if (!peer.waitForFinished(60000))
        return -1;
    *out = peer.readAll();
    return peer.exitStatus() == QProcess::NormalExit ? peer.exitCode() : -1;
}

template <std::size_t N> QString fieldText(const char16_t (&field)[N])
{
    std::size_t n = 0;
    while (n < N && field[n])
        ++n;
    return QString::fromUtf16(field, static_cast<qsizetype>(n));
}

QString fixture(const char *name)
{
    return QStringLiteral(LX_SOURCE_DIR "/tests/data/") + QLatin1String(name);
}

} // namespace

TEST_F(SettingsTest, EveryGetterSetterPairCrossesToASecondProcessAndBack)
{
    // Every pair's value differs from its default, so that a lost change shows.
    const QStringList atDefault = lxtest::CheckSettingsTable();
    EXPECT_EQ(atDefault.size(), qsizetype(lxtest::SettingsPairs().size()))
        << atDefault.join(QLatin1Char('\n')).toStdString();

    QByteArray out;
    ASSERT_EQ(runPeer(QStringLiteral("--settings-set"), &out), 0) << out.constData();
    const QStringList failures = lxtest::CheckSettingsTable();
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();

    // The other way: this process sets, a fresh process reads.
    lxtest::SuiteHome other;
    SetupPivotlibSharing();
    lxtest::ApplySettingsTable();
    EXPECT_FALSE(GetSettingsSaveFailed());
    EXPECT_EQ(runPeer(QStringLiteral("--settings-check"), &out), 0) << out.constData();
}

// The store of version 1 was written by the library as it was before version 2, with a
// value unlike the default in every field.
TEST_F(SettingsTest, AVersionOneStoreIsReadWithItsValuesAndCarriedOver)
{
    ClosePivotlibSharing();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settingsFile()).path()));
    ASSERT_TRUE(QFile::copy(fixture("settings_v1.dat"), settingsFile()));
    lxtest::ScopedLogCapture log(m_home.file(QStringLiteral("log.txt")));
    SetupPivotlibSharing();

    auto expectVersionOneValues = [&] {
        EXPECT_TRUE(GetLogging());
        EXPECT_EQ(GetTheLogFilename(), QStringLiteral("/fixture/log file.txt"));
        EXPECT_EQ(GetHelpfilename(), QStringLiteral("/fixture/help/ünï.html"));
        EXPECT_EQ(GetLXHelpAccessMode(), 1);
        EXPECT_EQ(GetSystemAnsiCodePage(), 1251);
        EXPECT_EQ(GetCurrentTMSStyle(), 7);
        TTextsett_rec32 text{};
        GetTextSettings(&text);
        EXPECT_EQ(text.lang.lcid, 2057);
        EXPECT_EQ(text.lang.code_page, 1251);
        EXPECT_EQ(fieldText(text.lang.name), QStringLiteral("Fixture language"));
        EXPECT_EQ(fieldText(text.lang.font.name), QStringLiteral("DejaVu Sans"));
        // Every other byte of the record holds the pattern the store was written with.
        TTextsett_rec32 wanted{};
        auto *bytes = reinterpret_cast<std::uint8_t *>(&wanted);
        for (std::size_t i = 0; i < sizeof wanted; ++i)
            bytes[i] = static_cast<std::uint8_t>((i * 7 + 3) % 256);
        wanted.lang.lcid = 2057;
        wanted.lang.code_page = 1251;
        std::memset(wanted.lang.name, 0, sizeof wanted.lang.name);
        std::memcpy(wanted.lang.name, u"Fixture language", 16 * 2);
        std::memset(wanted.lang.font.name, 0, sizeof wanted.lang.font.name);
        std::memcpy(wanted.lang.font.name, u"DejaVu Sans", 11 * 2);
        EXPECT_EQ(std::memcmp(&text, &wanted, sizeof text), 0);
        for (tool_type t = 0; t < 18; ++t) {
            SCOPED_TRACE(int(t));
            EXPECT_EQ(GetLemmaListSettings(t), 0x01000100u + t);
            EXPECT_EQ(GetStopListSettings(t), 0x01000000u | t);
            TMatchListSettings108 match{};
            GetMatchListSettings(t, &match);
            EXPECT_EQ(match.match_list_on, 1);
            EXPECT_EQ(match.reserved[100], (t + 100) % 251);
            EXPECT_EQ(match.reserved2[0], t + 1);
            EXPECT_EQ(GetDefaultFolder(t), QStringLiteral("/fixture/texts/%1").arg(t));
        }
        TMenuCheckStates225 checks{};
        GetAllMenuCheckStates(&checks);
        TMenuShortcuts225 shortcuts{};
        GetMenuCurrentShortcuts(&shortcuts);
        int wrong = 0;
        for (int tag = 0; tag < 225; ++tag) {
            wrong += checks.checked[tag] != (tag % 3 == 0 ? 1 : 0);
            wrong += shortcuts.shortcut[tag] != 0x1000 + tag;
            wrong += GetPopupMenuTagInUse(tag) != (tag % 2 == 1);
        }
        EXPECT_EQ(wrong, 0);
    };
    expectVersionOneValues();
    // What version 1 did not hold starts at its default.
    const lxsettings::PersistentSettings defaults = lxsettings::DefaultSettings();
    TVocabler_settings_rec vocabler{};
    GetVocablerSettings(&vocabler);
    EXPECT_EQ(std::memcmp(&vocabler, &defaults.vocabler, sizeof vocabler), 0);
    EXPECT_EQ(GetBaseHeadingsWidth(lxtool::duomatch), 150);
    EXPECT_FALSE(log.text().contains(QStringLiteral("using defaults")));

    // The next change writes the current version and keeps every value of the old one.
    SetTagsWanted(2);
    EXPECT_EQ(lxtest::FileBytes(settingsFile()).mid(8, 4), QByteArray("\x02\x00\x00\x00", 4));
    ClosePivotlibSharing();
    SetupPivotlibSharing();
    expectVersionOneValues();
    EXPECT_EQ(GetTagsWanted(), 2);
}

// A store cut at any point of any of its records, of the old version or the current one, and
// with the header made to match the cut bytes, reads as nothing: the caller keeps what it had.
// The block of word-handling colours at the end of the store: both records for each style.
constexpr qsizetype kWordColoursBytes =
    qsizetype(lxsettings::kStyles) *
    qsizetype(sizeof(TWordHandling1ColourRecs) + sizeof(TWordHandling4ColourRecs));
// The characters of an exported concordance line, after the word-handling colours.
constexpr qsizetype kConcExportBytes = 4;

TEST(SettingsFile, EveryTruncationOfEveryVersionIsRefused)
{
    const QByteArray v1 = lxtest::FileBytes(fixture("settings_v1.dat"));
    ASSERT_GT(v1.size(), 20);
    lxsettings::PersistentSettings fromV1;
    QString why;
    ASSERT_TRUE(lxsettings::ParseSettings(v1, &fromV1, &why)) << why.toStdString();
    const QByteArray v2 = lxsettings::SerialiseSettings(fromV1);

    // Rewrites the header for a payload cut to n bytes, so that the cut reaches the body.
    auto cutWithSoundHeader = [](const QByteArray &file, qsizetype n) {
        lxsettings::PersistentSettings unused;
        QByteArray cut = file.left(20 + n);
        const quint32 length = quint32(n);
        const quint32 crc =
            quint32(::crc32(::crc32(0L, nullptr, 0),
                            reinterpret_cast<const Bytef *>(cut.constData() + 20), uInt(n)));
        for (int i = 0; i < 4; ++i) {
            cut[12 + i] = char((length >> (8 * i)) & 0xFF);
            cut[16 + i] = char((crc >> (8 * i)) & 0xFF);
        }
        return cut;
    };
    struct Version
    {
        const char *name;
        QByteArray file;
        qsizetype step;
    };
    for (const Version &v : {Version{"version 1", v1, 1}, Version{"version 2", v2, 37}}) {
        SCOPED_TRACE(v.name);
        int accepted = 0;
        const qsizetype payload = v.file.size() - 20;
        // Where an older store of the version ends (before the settings appended to it), the
        // cut is a sound store of its own.
        // The list file names and the version text (null texts of 4 bytes), the text choice
        // and markers before them, the text-selection settings before those.
        // The sampling and after-run switches of the concordancer, then the collocate script
        // limits and the measures' thresholds.
        const qsizetype collocateTail = 40 + 64;
        const qsizetype newestTail = 1 + 4 + 1 + 1;
        // The word-handling colours after them.
        const qsizetype wordColours = kWordColoursBytes;
        // The characters of an exported concordance line last.
        const qsizetype concExport = kConcExportBytes;
        const qsizetype lastTail =
            4 * (qsizetype(lxsettings::kTools) * lxsettings::kListOptions + 1);
        const qsizetype laterTail = 1 + 1 + (4 + 2) * 2;
        const qsizetype firstTail = 1 + 1 + qsizetype(sizeof(Ttext_select_W_WITHIN)) * 15;
        const qsizetype end = payload - concExport - wordColours - collocateTail - newestTail;
        const QList<qsizetype> olderEnds =
            v.file == v2 ? QList<qsizetype>{payload - concExport,
                                            payload - concExport - wordColours,
                                            payload - concExport - wordColours - collocateTail,
                                            end,
                                            end - lastTail,
                                            end - lastTail - laterTail,
                                            end - lastTail - laterTail - firstTail}
                         : QList<qsizetype>{};
        for (qsizetype n = 0; n < payload; n += (payload - n < 64 ? 1 : v.step)) {
            lxsettings::PersistentSettings out;
            out.ansiCodePage = 4242;
            if (olderEnds.contains(n)) {
                EXPECT_TRUE(lxsettings::ParseSettings(cutWithSoundHeader(v.file, n), &out, &why));
                continue;
            }
            accepted += lxsettings::ParseSettings(cutWithSoundHeader(v.file, n), &out, &why);
            EXPECT_EQ(out.ansiCodePage, 4242);
            accepted += lxsettings::ParseSettings(v.file.left(20 + n), &out, &why);
        }
        EXPECT_EQ(accepted, 0);
        lxsettings::PersistentSettings whole;
        EXPECT_TRUE(lxsettings::ParseSettings(v.file, &whole, &why));
    }
}

// The store cut to its first n payload bytes, with a header that fits them.
QByteArray cutSettingsStore(const QByteArray &full, qsizetype n)
{
    QByteArray old = full.left(20 + n);
    const quint32 crc = quint32(::crc32(
        ::crc32(0L, nullptr, 0), reinterpret_cast<const Bytef *>(old.constData() + 20), uInt(n)));
    for (int i = 0; i < 4; ++i) {
        old[12 + i] = char((quint32(n) >> (8 * i)) & 0xFF);
        old[16 + i] = char((crc >> (8 * i)) & 0xFF);
    }
    return old;
}

// A store that ends before the text-choice flag and the concordance markers keeps the settings
// before them and reads the markers at their defaults.
TEST(SettingsFile, AStoreWithoutTheTextChoiceAndMarkersKeepsTheirDefaults)
{
    lxsettings::PersistentSettings s = lxsettings::DefaultSettings();
    s.textSelectingBetween = true;
    s.newChoiceOfTextFiles = true;
    s.concContextWordMarker = QStringLiteral("##");
    const QByteArray full = lxsettings::SerialiseSettings(s);
    const qsizetype laterTail = 1 + 1 + (4 + 4) + (4 + 2);
    lxsettings::PersistentSettings out;
    QString why;
    const qsizetype lastAppended =
        4 * (qsizetype(lxsettings::kTools) * lxsettings::kListOptions + 1) + (1 + 4 + 1 + 1) +
        (40 + 64) + kWordColoursBytes + kConcExportBytes;
    ASSERT_TRUE(lxsettings::ParseSettings(
        cutSettingsStore(full, full.size() - 20 - laterTail - lastAppended), &out, &why))
        << why.toStdString();
    EXPECT_TRUE(out.textSelectingBetween);
    EXPECT_FALSE(out.newChoiceOfTextFiles);
    EXPECT_EQ(out.concContextWordMarker, QStringLiteral("_"));
    lxsettings::PersistentSettings back;
    ASSERT_TRUE(lxsettings::ParseSettings(full, &back, &why));
    EXPECT_TRUE(back.newChoiceOfTextFiles);
    EXPECT_EQ(back.concContextWordMarker, QStringLiteral("##"));
}

// A store of version 2 written before the settings appended to its end reads with its values;
// the appended ones keep their defaults, and the first change writes them.
TEST(SettingsFile, AVersionTwoStoreWithoutTheAppendedSettingsKeepsItsValues)
{
    lxsettings::PersistentSettings s = lxsettings::DefaultSettings();
    s.keyboardChoice = 7;
    s.cutStartOfTextLine = -2;
    s.convertTextFileOptions = 3;
    s.textSelectingBetween = true;
    const QByteArray full = lxsettings::SerialiseSettings(s);
    const auto cut = [&](qsizetype dropped) {
        return cutSettingsStore(full, full.size() - 20 - dropped);
    };
    // The list file names and the version text, all null texts (4 bytes each), and the
    // concordancer's sampling and after-run switches.
    const qsizetype lastAppended =
        4 * (qsizetype(lxsettings::kTools) * lxsettings::kListOptions + 1) + (1 + 4 + 1 + 1) +
        (40 + 64) + kWordColoursBytes + kConcExportBytes;
    // The tail before them: two flags and two markers of one character ("_" and "*").
    const qsizetype laterTail = 1 + 1 + (4 + 2) * 2;
    const qsizetype appended = 1 + 1 + qsizetype(sizeof(Ttext_select_W_WITHIN)) * 15 + laterTail;
    lxsettings::PersistentSettings out;
    QString why;
    ASSERT_TRUE(lxsettings::ParseSettings(cut(appended + lastAppended), &out, &why))
        << why.toStdString();
    EXPECT_EQ(out.keyboardChoice, 7);
    EXPECT_EQ(out.cutStartOfTextLine, -2);
    EXPECT_EQ(out.convertTextFileOptions, 0);
    EXPECT_FALSE(out.textSelectingBetween);
    ASSERT_TRUE(lxsettings::ParseSettings(cut(lastAppended), &out, &why)) << why.toStdString();
    EXPECT_EQ(out.convertTextFileOptions, 3);
    EXPECT_TRUE(out.versionInfo.isEmpty());
    lxsettings::PersistentSettings back;
    ASSERT_TRUE(lxsettings::ParseSettings(full, &back, &why));
    EXPECT_EQ(back.convertTextFileOptions, 3);
    EXPECT_TRUE(back.textSelectingBetween);
    // Without the newest tail the sampling keeps its defaults.
    s.randomRange = 9;
    s.removeDuplicatesAutomatically = true;
    const QByteArray newer = lxsettings::SerialiseSettings(s);
    ASSERT_TRUE(lxsettings::ParseSettings(
        cutSettingsStore(newer, newer.size() - 20 - 7 - 104 - kWordColoursBytes - kConcExportBytes),
        &out, &why));
    EXPECT_EQ(out.randomRange, 1);
    EXPECT_FALSE(out.removeDuplicatesAutomatically);
    ASSERT_TRUE(lxsettings::ParseSettings(newer, &out, &why));
    EXPECT_EQ(out.randomRange, 9);
    EXPECT_TRUE(out.removeDuplicatesAutomatically);
    // Without the collocate tail its limits keep their defaults, which let every word pass.
    s.collocateScript.min_word_length = 3;
    s.mutualChecks.checked[1] = 1;
    const QByteArray newest = lxsettings::SerialiseSettings(s);
    ASSERT_TRUE(lxsettings::ParseSettings(
        cutSettingsStore(newest, newest.size() - 20 - 104 - kWordColoursBytes - kConcExportBytes),
        &out, &why));
    EXPECT_EQ(out.randomRange, 9);
    EXPECT_EQ(out.collocateScript.min_word_length, 0);
    EXPECT_EQ(out.collocateScript.max_collocates, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(out.mutualChecks.checked[1], 0);
    ASSERT_TRUE(lxsettings::ParseSettings(newest, &out, &why));
    EXPECT_EQ(out.collocateScript.min_word_length, 3);
    EXPECT_EQ(out.mutualChecks.checked[1], 1);
    // Without the word-handling colours each style keeps its own colours.
    s.wordHandling4[3].colour[0][2] = 0x112233;
    const QByteArray coloured = lxsettings::SerialiseSettings(s);
    ASSERT_TRUE(lxsettings::ParseSettings(
        cutSettingsStore(coloured, coloured.size() - 20 - kWordColoursBytes - kConcExportBytes),
        &out, &why));
    EXPECT_EQ(out.randomRange, 9);
    EXPECT_EQ(out.wordHandling4[3].colour[0][2], lxwordcolour::StyleOwn);
    ASSERT_TRUE(lxsettings::ParseSettings(coloured, &out, &why));
    EXPECT_EQ(out.wordHandling4[3].colour[0][2], 0x112233);
    // Without the last tail the characters of an exported concordance line keep their default.
    s.concCharactersForTextOnly = 60;
    const QByteArray chars = lxsettings::SerialiseSettings(s);
    ASSERT_TRUE(lxsettings::ParseSettings(
        cutSettingsStore(chars, chars.size() - 20 - kConcExportBytes), &out, &why));
    EXPECT_EQ(out.concCharactersForTextOnly, 0);
    ASSERT_TRUE(lxsettings::ParseSettings(chars, &out, &why));
    EXPECT_EQ(out.concCharactersForTextOnly, 60);
}

struct BadStoreCase
{
    const char *name;
    std::function<QByteArray(const QByteArray &)> damage;
};

class BadStore : public SettingsTest, public ::testing::WithParamInterface<BadStoreCase>
{
};

// Old or foreign stores that cannot be carried over give the defaults and a logged line, and the
// next change writes a sound store of the current version.
TEST_P(BadStore, GivesDefaultsALogLineAndThenASoundStore)
{
    ClosePivotlibSharing();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settingsFile()).path()));
    ASSERT_TRUE(lxtest::WriteFileBytes(
        settingsFile(), GetParam().damage(lxtest::FileBytes(fixture("settings_v1.dat")))));
    lxtest::ScopedLogCapture log(m_home.file(QStringLiteral("log.txt")));
    SetupPivotlibSharing();
    EXPECT_FALSE(GetLogging());
    EXPECT_EQ(GetSystemAnsiCodePage(), 1252);
    EXPECT_TRUE(log.text().contains(QStringLiteral("using defaults"))) << log.text().toStdString();

    SetKeyboardChoice(3);
    lxsettings::PersistentSettings back;
    QString why;
    EXPECT_TRUE(lxsettings::ParseSettings(lxtest::FileBytes(settingsFile()), &back, &why))
        << why.toStdString();
    EXPECT_EQ(back.keyboardChoice, 3);
}

namespace {

QByteArray withByte(QByteArray bytes, qsizetype at, char value)
{
    bytes[at] = value;
    return bytes;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(
    SettingsLibrary, BadStore,
    ::testing::Values(
        BadStoreCase{"foreign_magic", [](const QByteArray &b) { return withByte(b, 2, 'Z'); }},
        BadStoreCase{"wrong_crc",
                     [](const QByteArray &b) { return withByte(b, 16, char(~b[16])); }},
        BadStoreCase{"changed_body", [](const QByteArray &b) { return withByte(b, 900, 'x'); }},
        BadStoreCase{"version_0", [](const QByteArray &b) { return withByte(b, 8, 0); }},
        BadStoreCase{"newer_version", [](const QByteArray &b) { return withByte(b, 8, 3); }},
        BadStoreCase{"cut_in_the_text_record",
                     [](const QByteArray &b) { return b.left(b.size() - 4000); }}),
    [](const auto &param) { return std::string(param.param.name); });

// A tool runs while its session file is cut to 0 bytes: its next change must not fault on the
// mapping, and the session is started anew, as at start-up.
TEST_F(SettingsTest, ASessionFileCutShortUnderARunningToolIsRepaired)
{
    const HWND shell = AllocateWindowHandle();
    SetShellWnd(shell);
    SetLogging(true);
    const qint64 size = QFileInfo(sessionFile()).size();
    ASSERT_GT(size, 0);
    lxtest::ScopedLogCapture log(m_home.file(QStringLiteral("log.txt")));

    ASSERT_EQ(::truncate(QFile::encodeName(sessionFile()).constData(), 0), 0);
    SetMenuItemChecked(50, true);
    EXPECT_TRUE(GetMenuItemChecked(50));
    EXPECT_TRUE(GetMenuAltered());
    EXPECT_EQ(QFileInfo(sessionFile()).size(), size);
    EXPECT_TRUE(log.text().contains(QStringLiteral("cut short"))) << log.text().toStdString();
    // The persistent settings are untouched; the session is new.
    EXPECT_TRUE(GetLogging());
    EXPECT_EQ(GetShellWnd(), 0u);

    ASSERT_EQ(::truncate(QFile::encodeName(sessionFile()).constData(), 100), 0);
    EXPECT_NE(AllocateWindowHandle(), 0u);
    tProgressParams progress{};
    GetProgressParams(&progress);
    EXPECT_EQ(progress.fields.running_words, 0);
    EXPECT_EQ(QFileInfo(sessionFile()).size(), size);
}

// A store that cannot be written: the change is not kept, neither in the file nor in this
// process's view, the caller can tell, and the user is told once; nothing written earlier is
// dropped by later changes.
TEST_F(SettingsTest, AChangeThatCannotBeSavedIsNotKeptAndIsReportedOnce)
{
    lxtest::ScopedRecordingDialogs dialogs;
    SetLogging(true);
    EXPECT_FALSE(GetSettingsSaveFailed());
    // A folder where the temporary file goes makes every save fail, also for root.
    ASSERT_TRUE(QDir().mkpath(settingsFile() + QStringLiteral(".tmp")));

    SetCurrentTMSStyle(5);
    EXPECT_TRUE(GetSettingsSaveFailed());
    EXPECT_EQ(GetCurrentTMSStyle(), 0);
    SetVocablerClusterTag(QStringLiteral("<x>"));
    EXPECT_EQ(GetVocablerClusterTag(), QString());
    ASSERT_EQ(dialogs->boxes.size(), 1);
    EXPECT_TRUE(dialogs->boxes[0].text.contains(settingsFile()))
        << dialogs->boxes[0].text.toStdString();

    ASSERT_TRUE(QDir().rmdir(settingsFile() + QStringLiteral(".tmp")));
    SetKeyboardChoice(4);
    EXPECT_FALSE(GetSettingsSaveFailed());
    ClosePivotlibSharing();
    SetupPivotlibSharing();
    EXPECT_TRUE(GetLogging());
    EXPECT_EQ(GetKeyboardChoice(), 4);
    EXPECT_EQ(GetCurrentTMSStyle(), 0);

    // A later failure is reported again.
    ASSERT_TRUE(QDir().mkpath(settingsFile() + QStringLiteral(".tmp")));
    SetKeyboardChoice(5);
    EXPECT_EQ(dialogs->boxes.size(), 2);
    EXPECT_EQ(GetKeyboardChoice(), 4);
}

TEST_F(SettingsTest, FavouriteLanguagesAreSavedToTheirFileAndLoadedFromIt)
{
    EXPECT_FALSE(GetFavouriteLanguagesLoaded());
    TTextsett_rec32 text{};
    GetTextSettings(&text);
    Tfixed_lang_details32 english = text.lang;
    EXPECT_TRUE(AddAFavouriteLanguage(english));
    EXPECT_FALSE(AddAFavouriteLanguage(english));
    Tfixed_lang_details32 unnamed{};
    EXPECT_FALSE(AddAFavouriteLanguage(unnamed));
    Tfixed_lang_details32 welsh = english;
    std::memset(welsh.name, 0, sizeof welsh.name);
    std::memcpy(welsh.name, u"Welsh", 10);
    welsh.preference = 3;
    EXPECT_TRUE(AddAFavouriteLanguage(welsh));
    // One main language: English became available.
    EXPECT_EQ(GetFavouriteLanguageIndexOfPreferred(), 1);
    Tfixed_lang_details32 back{};
    ASSERT_TRUE(GetAFavouriteLanguage(0, &back));
    EXPECT_EQ(back.preference, 2);
    EXPECT_FALSE(GetAFavouriteLanguage(2, &back));
    // Texts longer than their fields are cut to fit.
    SetAFavouriteLanguageMidWordChars(QStringLiteral("Welsh"), QStringLiteral("abcdefghijklmno"));
    GetAFavouriteLanguage(1, &back);
    EXPECT_EQ(fieldText(back.mid_word_chars), QStringLiteral("abcdefghij"));

    EXPECT_TRUE(SavedFavouriteLanguages());
    EXPECT_TRUE(QFileInfo::exists(GetFavouriteLanguagesFilename()));
    ClearAFavouriteLanguage(QStringLiteral("Welsh"));
    ClearAFavouriteLanguage(QStringLiteral("English"));
    EXPECT_EQ(GetFavouriteLanguageCount(), 0);
    EXPECT_TRUE(GetFavouriteLanguagesLoaded());
    EXPECT_EQ(GetFavouriteLanguageCount(), 2);
    EXPECT_EQ(GetIndexOfFavouriteLanguageName(QStringLiteral("Welsh")), 1);

    // A damaged languages file loads nothing.
    ClearAFavouriteLanguage(QStringLiteral("Welsh"));
    ClearAFavouriteLanguage(QStringLiteral("English"));
    QByteArray bytes = lxtest::FileBytes(GetFavouriteLanguagesFilename());
    ASSERT_TRUE(
        lxtest::WriteFileBytes(GetFavouriteLanguagesFilename(), bytes.left(bytes.size() - 1)));
    EXPECT_FALSE(GetFavouriteLanguagesLoaded());
}

TEST_F(SettingsTest, OutOfRangeArgumentsOfTheNewCallsAreNotStored)
{
    SetCarryoutProcedureTagBoolean(256, true);
    SetCarryoutProcedureTagBoolean(-1, true);
    SetUseUserFilter(8, true);
    SetDefaultColumnVisible(64, 0, false);
    SetDefaultColumnVisible(0, 64, false);
    SetBaseHeadingsWidth(18, 5);
    SetSalientaSettings(18, TLX_salienta_settings_type32{});
    SetLemmaMatchStopRelLoaded(lxtool::duomatch, 4, TLMSRLoadedRec{0, 1, {}});
    SetAPercentageColour(101, QColor(Qt::black));
    SetAFavouriteLanguageFontSize(QStringLiteral("nobody"), 12);
    EXPECT_FALSE(QFileInfo::exists(settingsFile()));

    EXPECT_FALSE(GetCarryoutProcedureTagBoolean(256));
    EXPECT_FALSE(GetUseUserFilter(8));
    EXPECT_TRUE(GetDefaultColumnVisible(64, 0));
    EXPECT_EQ(GetBaseHeadingsWidth(18), 150);
    TLMSRLoadedRec rec{};
    GetLemmaMatchStopRelLoaded(lxtool::duomatch, 4, &rec);
    EXPECT_EQ(rec.in_use, 0);
    // Percentages outside 0 to 100 take the nearest end's colour.
    EXPECT_EQ(GetAPercentageColour(-5), GetAPercentageColour(0));
    EXPECT_EQ(GetAPercentageColour(250), GetAPercentageColour(100));
    EXPECT_EQ(GetAPercentageColour(100).name(), QStringLiteral("#ff0000"));
    EXPECT_EQ(GetAPercentageColour(0).name(), QStringLiteral("#ffffff"));
}

// The favourite languages kept for the look-up by locale: name and LCID.
struct LcidLookupRow
{
    const char *name;
    std::int32_t lcid;
    int expected;
};

TEST_F(SettingsTest, FavouriteLanguageIsFoundByItsLocale)
{
    TTextsett_rec32 text{};
    GetTextSettings(&text);
    const auto add = [&](const char16_t *name, std::size_t bytes, std::int32_t lcid) {
        Tfixed_lang_details32 rec = text.lang;
        std::memset(rec.name, 0, sizeof rec.name);
        std::memcpy(rec.name, name, bytes);
        rec.lcid = lcid;
        rec.preference = 2;
        ASSERT_TRUE(AddAFavouriteLanguage(rec));
    };
    // Two languages share locale 0x0C0A; the first kept one is found.
    add(u"English", 14, 0x0809);
    add(u"Spanish", 14, 0x0C0A);
    add(u"Castilian", 18, 0x0C0A);
    const LcidLookupRow rows[] = {
        {"present", 0x0809, 0},
        {"two_of_one_locale", 0x0C0A, 1},
        {"absent", 0x0407, -1},
        {"same_primary_language_is_not_enough", 0x0409, -1},
    };
    for (const LcidLookupRow &row : rows)
        EXPECT_EQ(GetIndexOfFavouriteLanguageLCID(row.lcid), row.expected) << row.name;
}
