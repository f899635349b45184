// Sharing between processes: the test executable runs itself as a child (the test
// SettingsChild.Run, which does nothing unless LX_SETTINGS_CHILD names what to do).

#include "tests/platform/settings_fixture.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSet>

#include <cstring>
#include <iostream>
#include <string>

using lxtest::SettingsTest;

namespace {

const char kChildVar[] = "LX_SETTINGS_CHILD";
constexpr int kHandlesPerChild = 20000;

// The child's part of SecondProcessSeesChangesAtOnce: changes settings and session, reports
// its controller window, then keeps running until its input closes.
void childSetAndWait()
{
    SetLogging(true);
    SetMenuItemChecked(50, true);
    TTextsett_rec32 text;
    GetTextSettings(&text);
    text.lang.lcid = 2057;
    SetTextSettings(text);
    const HWND shell = AllocateWindowHandle();
    SetShellWnd(shell);
    SetLXShellInitialised(true);
    tProgressParams progress{};
    progress.fields.running_words = 42;
    SetProgressParams(progress);
    std::cout << "ready " << shell << std::endl;
    std::string line;
    std::getline(std::cin, line);
}

// The child's part of ConcurrentWritersLoseNothing: once told to go, many window handles
// (written to its file LX_SETTINGS_OUT, one a line) and one shortcut per tag of its range.
void childWriteRange()
{
    const int from = qEnvironmentVariableIntValue("LX_SETTINGS_FROM");
    const int to = qEnvironmentVariableIntValue("LX_SETTINGS_TO");
    std::cout << "ready" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    QByteArray handles;
    for (int i = 0; i < kHandlesPerChild; ++i)
        handles += QByteArray::number(AllocateWindowHandle()) + '\n';
    for (int tag = from; tag < to; ++tag)
        SetMenuShortcut(tag, 0, static_cast<std::uint16_t>(0x1000 + tag));
    QFile out(qEnvironmentVariable("LX_SETTINGS_OUT"));
    if (out.open(QIODevice::WriteOnly))
        out.write(handles);
}

constexpr int kCallsPerChild = 40;

// The child's part of WritersOfDifferentCallsLoseNeither: once told to go, side "a" or "b"
// changes its own calls and adds its own favourite languages, kCallsPerChild times.
void childWriteCalls()
{
    const bool a = qgetenv("LX_SETTINGS_SIDE") == "a";
    std::cout << "ready" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    Tfixed_lang_details32 lang{};
    lang.preference = 2;
    for (int i = 1; i <= kCallsPerChild; ++i) {
        const QString name = (a ? QStringLiteral("A") : QStringLiteral("B")) + QString::number(i);
        std::memset(lang.name, 0, sizeof lang.name);
        std::memcpy(lang.name, name.utf16(), size_t(name.size()) * sizeof(char16_t));
        AddAFavouriteLanguage(lang);
        if (a) {
            SetIgnoreTagsSpan(i);
            SetVocablerClusterTag(QStringLiteral("<a%1>").arg(i));
        } else {
            TSalienta_Database_settings db{};
            GetSalientaDatabaseSettings(&db);
            db.max_associates = i;
            SetSalientaDatabaseSettings(db);
            SetConcSaveRecEntriesWantedPerSw(i);
        }
    }
}

// Waits for the child's line "ready"; false when it does not come.
bool waitForReady(QProcess *p, QByteArray *out)
{
    while (p->waitForReadyRead(20000)) {
        *out += p->readAllStandardOutput();
        if (out->contains("\nready\n") || out->startsWith("ready\n"))
            return true;
    }
    return false;
}

QProcess *startChild(QObject *parent, const QString &action,
                     const QList<QPair<QString, QString>> &extra = {})
{
    auto *p = new QProcess(parent);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kChildVar), action);
    for (const auto &kv : extra)
        env.insert(kv.first, kv.second);
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::SeparateChannels);
    p->start(QCoreApplication::applicationFilePath(),
             {QStringLiteral("--gtest_filter=SettingsChild.Run")});
    return p;
}

// The child's "ready ..." line, once it has written it whole (empty when it never does).
QByteArray readyLine(QProcess *child)
{
    QByteArray out;
    while (child->waitForReadyRead(20000)) {
        out += child->readAllStandardOutput();
        for (const QByteArray &line : out.split('\n')) {
            if (line.startsWith("ready ") && out.contains(line + '\n'))
                return line;
        }
    }
    return {};
}

} // namespace

TEST(SettingsChild, Run)
{
    const QByteArray action = qgetenv(kChildVar);
    if (action.isEmpty())
        GTEST_SKIP() << "runs only as the child of a settings sharing test";
    SetupPivotlibSharing();
    if (action == "set")
        childSetAndWait();
    else if (action == "write")
        childWriteRange();
    else if (action == "calls")
        childWriteCalls();
    else
        FAIL() << "unknown action " << action.constData();
}

TEST_F(SettingsTest, SecondProcessSeesChangesAtOnceAndItsWindowsGoWithIt)
{
    // This process has read the settings already; the child's changes must still show.
    ASSERT_FALSE(GetLogging());
    QObject owner;
    QProcess *child = startChild(&owner, QStringLiteral("set"));
    ASSERT_TRUE(child->waitForStarted(10000));
    const QByteArray ready = readyLine(child);
    ASSERT_FALSE(ready.isEmpty()) << child->readAllStandardError().constData();
    const HWND shell = ready.mid(6).toUInt();
    ASSERT_NE(shell, 0u);

    EXPECT_TRUE(GetLogging());
    EXPECT_TRUE(GetMenuItemChecked(50));
    EXPECT_TRUE(GetMenuAltered());
    TTextsett_rec32 text;
    GetTextSettings(&text);
    EXPECT_EQ(text.lang.lcid, 2057);
    EXPECT_EQ(GetShellWnd(), shell);
    EXPECT_TRUE(GetLXShellInitialised());
    tProgressParams progress;
    GetProgressParams(&progress);
    EXPECT_EQ(progress.fields.running_words, 42);

    child->closeWriteChannel();
    ASSERT_TRUE(child->waitForFinished(20000));
    EXPECT_EQ(child->exitCode(), 0) << child->readAllStandardError().constData();

    // The controller's process has gone: its window and its "initialised" with it.
    EXPECT_EQ(GetShellWnd(), 0u);
    EXPECT_FALSE(GetLXShellInitialised());
    // Persistent settings stay.
    EXPECT_TRUE(GetLogging());
    // Its handle is not given out again.
    EXPECT_GT(AllocateWindowHandle(), shell);
}

TEST_F(SettingsTest, PinnedReadsKeepTheirCopyButShowThisThreadsChanges)
{
    ASSERT_FALSE(GetLogging());
    QObject owner;
    QProcess *child = nullptr;
    {
        const PinnedSettings pinned;
        {
            const PinnedSettings nested;
        }
        child = startChild(&owner, QStringLiteral("set"));
        ASSERT_TRUE(child->waitForStarted(10000));
        ASSERT_FALSE(readyLine(child).isEmpty()) << child->readAllStandardError().constData();
        // Another process's change waits for the pin to end; the session is not pinned.
        EXPECT_FALSE(GetLogging());
        EXPECT_NE(GetShellWnd(), 0u);
        // A change of this thread's shows at once, over the stored settings it was made on.
        ASSERT_FALSE(GetDisplayWordsPerMillion());
        SetDisplayWordsPerMillion(true);
        EXPECT_TRUE(GetDisplayWordsPerMillion());
        EXPECT_TRUE(GetLogging());
    }
    EXPECT_TRUE(GetLogging());
    EXPECT_TRUE(GetDisplayWordsPerMillion());
    child->closeWriteChannel();
    ASSERT_TRUE(child->waitForFinished(20000));
}

TEST_F(SettingsTest, ConcurrentWritersLoseNothing)
{
    QObject owner;
    QProcess *children[2];
    const int ranges[2][2] = {{0, 112}, {112, 225}};
    for (int i = 0; i < 2; ++i) {
        children[i] = startChild(
            &owner, QStringLiteral("write"),
            {{QStringLiteral("LX_SETTINGS_FROM"), QString::number(ranges[i][0])},
             {QStringLiteral("LX_SETTINGS_TO"), QString::number(ranges[i][1])},
             {QStringLiteral("LX_SETTINGS_OUT"), m_home.file(QStringLiteral("handles%1").arg(i))}});
    }
    for (QProcess *p : children) {
        QByteArray out;
        ASSERT_TRUE(waitForReady(p, &out)) << p->readAllStandardError().constData();
    }
    // QProcess writes from its event loop: push "go" out now, to both at once.
    for (QProcess *p : children)
        p->write("go\n");
    for (QProcess *p : children) {
        ASSERT_TRUE(p->waitForBytesWritten(10000));
        p->closeWriteChannel();
    }
    // This process writes too, to settings the children do not touch.
    for (int i = 0; i < 20; ++i)
        SetLemmaListSettings(lxtool::duomatch, static_cast<std::uint32_t>(i));

    QSet<QByteArray> handles;
    int count = 0;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(children[i]->waitForFinished(50000));
        ASSERT_EQ(children[i]->exitCode(), 0) << children[i]->readAllStandardError().constData();
        QFile f(m_home.file(QStringLiteral("handles%1").arg(i)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        for (const QByteArray &line : f.readAll().split('\n')) {
            if (!line.isEmpty()) {
                handles.insert(line);
                ++count;
            }
        }
    }
    EXPECT_EQ(count, 2 * kHandlesPerChild);
    EXPECT_EQ(handles.size(), 2 * kHandlesPerChild) << "a window handle was given out twice";

    TMenuShortcuts225 shortcuts{};
    GetMenuCurrentShortcuts(&shortcuts);
    int lost = 0;
    for (int tag = 0; tag < 225; ++tag)
        lost += shortcuts.shortcut[tag] != 0x1000 + tag;
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(GetLemmaListSettings(lxtool::duomatch), 19u);
}

TEST_F(SettingsTest, WritersOfDifferentCallsLoseNeither)
{
    QObject owner;
    QProcess *children[2];
    const char *sides[2] = {"a", "b"};
    for (int i = 0; i < 2; ++i) {
        children[i] = startChild(&owner, QStringLiteral("calls"),
                                 {{QStringLiteral("LX_SETTINGS_SIDE"), QLatin1String(sides[i])}});
    }
    for (QProcess *p : children) {
        QByteArray out;
        ASSERT_TRUE(waitForReady(p, &out)) << p->readAllStandardError().constData();
    }
    for (QProcess *p : children)
        p->write("go\n");
    for (QProcess *p : children) {
        ASSERT_TRUE(p->waitForBytesWritten(10000));
        p->closeWriteChannel();
    }
    for (QProcess *p : children) {
        ASSERT_TRUE(p->waitForFinished(60000));
        ASSERT_EQ(p->exitCode(), 0) << p->readAllStandardError().constData();
    }

    EXPECT_EQ(GetIgnoreTagsSpan(), kCallsPerChild);
    EXPECT_EQ(GetVocablerClusterTag(), QStringLiteral("<a%1>").arg(kCallsPerChild));
    TSalienta_Database_settings db{};
    GetSalientaDatabaseSettings(&db);
    EXPECT_EQ(db.max_associates, kCallsPerChild);
    TConcSettingsRec32 conc{};
    GetConcSaveRec(&conc);
    EXPECT_EQ(conc.entries_wanted_per_sw, kCallsPerChild);
    EXPECT_EQ(GetFavouriteLanguageCount(), 2 * kCallsPerChild);
    for (int i = 1; i <= kCallsPerChild; ++i) {
        EXPECT_GE(GetIndexOfFavouriteLanguageName(QStringLiteral("A%1").arg(i)), 0) << i;
        EXPECT_GE(GetIndexOfFavouriteLanguageName(QStringLiteral("B%1").arg(i)), 0) << i;
    }
}
