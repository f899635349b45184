// Help by context: the local help file or the help web page, as the settings choose; a box that
// names the missing file when no help is installed; the Help menu's items.

#include "framework/lantro_minimal.h"
#include "framework/multi_tool_base.h"
#include "platform/dialogs/file_editing.h"
#include "platform/system/tools.h"
#include "platform/widgets/application_utilities.h"
#include "tests/framework/data_module_fixture.h"

#include <QDir>
#include <QFile>
#include <QUrl>

namespace {

// Replaces the help openers for the lifetime of the object and records what they are asked.
class RecordingHelpOpeners
{
public:
    RecordingHelpOpeners() : m_saved(helpOpeners())
    {
        helpOpeners().showLocalHelp = [this](const QString &file, std::int32_t context) {
            local << file + QLatin1Char('#') + QString::number(context);
        };
        helpOpeners().visitUrl = [this](const QString &url) { visited << url; };
    }
    ~RecordingHelpOpeners() { helpOpeners() = m_saved; }
    RecordingHelpOpeners(const RecordingHelpOpeners &) = delete;
    RecordingHelpOpeners &operator=(const RecordingHelpOpeners &) = delete;

    QStringList local;
    QStringList visited;

private:
    HelpOpeners m_saved;
};

// Keeps the default help openers but records what the desktop's opener is asked; it answers
// `opens`.
class RecordingDesktop
{
public:
    RecordingDesktop() : m_saved(lx::openHooks())
    {
        lx::openHooks().openUrl = [this](const QString &url) {
            opened << url;
            return opens;
        };
    }
    ~RecordingDesktop() { lx::openHooks() = m_saved; }
    RecordingDesktop(const RecordingDesktop &) = delete;
    RecordingDesktop &operator=(const RecordingDesktop &) = delete;

    QStringList opened;
    bool opens = true;

private:
    lx::OpenHooks m_saved;
};

// The suite's programs in <home>/bin, so that its instructions folder is <home>/share/lantrovex.
class HelpTest : public lxtest::DataModuleTest
{
protected:
    void SetUp() override
    {
        qputenv("LANTROVEX_BIN_DIR", home.file(QStringLiteral("bin")).toUtf8());
        DataModuleTest::SetUp();
        helpFile = QDir::cleanPath(home.file(QStringLiteral("share/lantrovex/help/index.html")));
        SetHelpFileFromSettings();
    }
    void TearDown() override
    {
        Global_HelpProc = nullptr;
        Global_MessageHelpCtx = 0;
        DataModuleTest::TearDown();
        qunsetenv("LANTROVEX_BIN_DIR");
    }
    void installHelp()
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(helpFile).absolutePath()));
        QFile f(helpFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html>help</html>");
    }
    QString lastBox() { return dialogs->boxes.isEmpty() ? QString() : dialogs->boxes.back().text; }

    RecordingDesktop desktop;
    QString helpFile;
};

TEST_F(HelpTest, HelpGoesWhereTheSettingsSay)
{
    RecordingHelpOpeners help;
    ASSERT_EQ(ApplicationHelpFile(), helpFile);

    SetLXHelpAccessMode(0);
    EXPECT_TRUE(dm->HandleAHelpFileChoice(1234));
    ASSERT_EQ(help.local.size(), 1);
    EXPECT_EQ(help.local.front(), helpFile + QStringLiteral("#1234"));
    EXPECT_TRUE(help.visited.isEmpty());

    SetLXHelpAccessMode(1);
    EXPECT_FALSE(dm->HandleAHelpFileChoice(1234));
    ASSERT_EQ(help.visited.size(), 1);
    EXPECT_EQ(help.visited.front(), HelpPageURL(1234));
    EXPECT_TRUE(help.visited.front().endsWith(QStringLiteral("index.html?contextid=1234")));

    // The message being shown gives the context of the application's help.
    Global_MessageHelpCtx = 77;
    dm->HandleAppHelp();
    ASSERT_EQ(help.visited.size(), 2);
    EXPECT_EQ(help.visited.back(), HelpPageURL(77));

    // A mode the settings do not know shows nothing.
    EXPECT_FALSE(TDataModuleLantrovex::ShowHelpInMode(2, 1234));
    EXPECT_FALSE(TDataModuleLantrovex::ShowHelpInMode(-1, 1234));
    EXPECT_EQ(help.local.size(), 1);
    EXPECT_EQ(help.visited.size(), 2);
}

TEST_F(HelpTest, InstalledHelpOpensAtTheDesktop)
{
    installHelp();
    SetLXHelpAccessMode(0);
    (void)dm->HandleAHelpFileChoice(4200);
    SetLXHelpAccessMode(1);
    (void)dm->HandleAHelpFileChoice(4200);
    EXPECT_EQ(desktop.opened,
              (QStringList{QUrl::fromLocalFile(helpFile).toString(), HelpPageURL(4200)}));
    EXPECT_TRUE(dialogs->boxes.isEmpty());
}

// Before, help that was not installed did nothing at all.
TEST_F(HelpTest, MissingHelpNamesTheFileAndFolderItLooksFor)
{
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        SetLXHelpAccessMode(mode);
        dialogs->boxes.clear();
        (void)dm->HandleAHelpFileChoice(4200);
        ASSERT_EQ(dialogs->boxes.size(), 1);
        EXPECT_TRUE(lastBox().contains(helpFile)) << lastBox().toStdString();
        EXPECT_TRUE(lastBox().contains(QFileInfo(helpFile).absolutePath()));
    }
    EXPECT_TRUE(desktop.opened.isEmpty());

    // A help file the user chose is named as it was set, with its full path.
    SetLXHelpAccessMode(0);
    SetHelpfilename(home.file(QStringLiteral("mine/help.html")));
    SetHelpFileFromSettings();
    dialogs->boxes.clear();
    (void)dm->HandleAHelpFileChoice(0);
    ASSERT_EQ(dialogs->boxes.size(), 1);
    EXPECT_TRUE(lastBox().contains(home.file(QStringLiteral("mine/help.html"))));
}

TEST_F(HelpTest, HelpThatNoProgramShowsSaysSo)
{
    installHelp();
    desktop.opens = false;
    for (int mode : {0, 1}) {
        SetLXHelpAccessMode(mode);
        dialogs->boxes.clear();
        (void)dm->HandleAHelpFileChoice(4200);
        ASSERT_EQ(dialogs->boxes.size(), 1) << mode;
        EXPECT_TRUE(lastBox().contains(helpFile)) << mode;
    }
    EXPECT_EQ(desktop.opened.size(), 2);
}

TEST_F(HelpTest, EveryHelpItemShowsHelpOrSaysWhereItIsMissing)
{
    RecordingHelpOpeners help;
    SetLXHelpAccessMode(0);
    int called = 0;
    Global_HelpProc = [&] {
        ++called;
        dm->HandleAppHelp();
    };
    ASSERT_EQ(dm->ui.LantrovexHelp1->shortcut(), QKeySequence(Qt::Key_F1));
    dm->ui.LantrovexHelp1->trigger();
    EXPECT_EQ(called, 1);
    EXPECT_EQ(help.local.size(), 1);

    // Without the routine the data module shows the help itself.
    Global_HelpProc = nullptr;
    dm->ui.LantrovexHelp1->trigger();
    EXPECT_EQ(help.local.size(), 2);
    dm->ui.ContextHelp1->trigger();
    EXPECT_EQ(help.local.size(), 3);
}

TEST_F(HelpTest, F1WithoutHelpInstalledSaysWhereItIsMissing)
{
    SetLXHelpAccessMode(0);
    for (QAction *item : {dm->ui.LantrovexHelp1, dm->ui.ContextHelp1}) {
        dialogs->boxes.clear();
        item->trigger();
        ASSERT_EQ(dialogs->boxes.size(), 1) << item->objectName().toStdString();
        EXPECT_TRUE(lastBox().contains(helpFile));
    }
}

TEST_F(HelpTest, AboutAndMemoryNamesTheToolAndTheMemoryInUse)
{
    const tool_type saved = current_tool_var;
    current_tool_var = lxtool::glyphcensus;
    ASSERT_EQ(menuItemTag(dm->ui.AboutMemory1), 145);
    EXPECT_EQ(dm->ui.AboutMemory1->shortcut(), QKeySequence(Qt::Key_F9));
    dm->ui.AboutMemory1->trigger();
    current_tool_var = saved;
    ASSERT_EQ(dialogs->boxes.size(), 1);
    const QString text = lastBox();
    EXPECT_TRUE(text.startsWith(Tool_Name(lxtool::glyphcensus))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Memory in use"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Memory available"))) << text.toStdString();
}

TEST_F(HelpTest, AGoodSuggestionIsTheHelpContext)
{
    EXPECT_EQ(dm->GetTheBestHelpContext(2000), 2000);
    EXPECT_EQ(dm->GetTheBestHelpContext(1001), 1001);
}

} // namespace
