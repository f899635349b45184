// glyphcensus as a new user finds it: every command of its menu and F1.

#include "programs/glyphcensus/CharacterProfilerF.h"
#include "tests/support/main_menu_walk.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using Walk = lxtest::MainMenuWalk<TFormCharProfiler>;

// Before, about 190 commands were shown, enabled and did nothing.
TEST(GlyphcensusMenu, EveryShownCommandDoesSomethingOrIsDisabled)
{
    Walk walk(lxtool::glyphcensus);
    EXPECT_EQ(walk.EnabledCommandNames(),
              (QStringList{QStringLiteral("Exit1"), QStringLiteral("LantrovexHelp1"),
                           QStringLiteral("AboutMemory1")}));
    EXPECT_EQ(menuItemCaption(walk.dataModule->ui.Specific1),
              QStringLiteral("glyphcensus settings in the controller"));
    EXPECT_EQ(walk.SilentCommands(), QStringList());
}

TEST(GlyphcensusMenu, AboutAndMemoryNamesTheTool)
{
    Walk walk(lxtool::glyphcensus);
    walk.dataModule->ui.AboutMemory1->trigger();
    ASSERT_EQ(walk.dialogs->boxes.size(), 1);
    EXPECT_TRUE(walk.dialogs->boxes[0].text.startsWith(QStringLiteral("glyphcensus")));
}

} // namespace
