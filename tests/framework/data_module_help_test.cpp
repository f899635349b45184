// Help by context: the local help file or the help web page, as the settings choose.

#include "framework/lantro_minimal.h"
#include "tests/framework/data_module_fixture.h"

using lxtest::DataModuleTest;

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

TEST_F(DataModuleTest, HelpGoesWhereTheSettingsSay)
{
    RecordingHelpOpeners help;

    SetLXHelpAccessMode(0);
    EXPECT_TRUE(dm->HandleAHelpFileChoice(1234));
    ASSERT_EQ(help.local.size(), 1);
    EXPECT_TRUE(help.local.front().endsWith(QStringLiteral("#1234")));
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
    Global_MessageHelpCtx = 0;

    // A mode the settings do not know shows nothing.
    EXPECT_FALSE(TDataModuleLantrovex::ShowHelpInMode(2, 1234));
    EXPECT_FALSE(TDataModuleLantrovex::ShowHelpInMode(-1, 1234));
    EXPECT_EQ(help.local.size(), 1);
    EXPECT_EQ(help.visited.size(), 2);
}

TEST_F(DataModuleTest, AGoodSuggestionIsTheHelpContext)
{
    EXPECT_EQ(dm->GetTheBestHelpContext(2000), 2000);
    EXPECT_EQ(dm->GetTheBestHelpContext(1001), 1001);
}

} // namespace
