// dossierkit as a new user finds it: every command of its menu and F1.

#include "programs/dossierkit/file_utilitiesU.h"
#include "tests/support/main_menu_walk.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using Walk = lxtest::MainMenuWalk<TFormFileUtilities>;

// Before, about 190 commands were shown, enabled and did nothing.
TEST(DossierkitMenu, EveryShownCommandDoesSomethingOrIsDisabled)
{
    Walk walk(lxtool::dossierkit);
    EXPECT_EQ(walk.EnabledCommandNames(),
              (QStringList{QStringLiteral("Exit1"), QStringLiteral("LantrovexHelp1"),
                           QStringLiteral("AboutMemory1")}));
    EXPECT_EQ(walk.SilentCommands(), QStringList());
}

// The "?" panel and the right-click "Context help" say where the missing help should be.
TEST(DossierkitMenu, HelpPanelAndContextHelpSayWhereHelpIsMissing)
{
    Walk walk(lxtool::dossierkit);
    static_cast<TUtilitiesBaseRepositoryForm &>(*walk.form).ui.Whatsthis1->trigger();
    ASSERT_EQ(walk.dialogs->boxes.size(), 1);
    EXPECT_TRUE(
        walk.dialogs->boxes[0].text.contains(QFileInfo(GetHelpfilename()).absoluteFilePath()));
}

} // namespace
