// tonguepick as a new user finds it: every command of the suite's menu.

#include "programs/tonguepick/ChooseLangsU.h"
#include "tests/support/main_menu_walk.h"

#include <gtest/gtest.h>

namespace {

using Walk = lxtest::MainMenuWalk<TFormChooseLangs>;

TEST(TonguepickMenu, EveryShownCommandDoesSomethingOrIsDisabled)
{
    Walk walk(lxtool::tonguepick);
    EXPECT_EQ(walk.EnabledCommandNames(),
              (QStringList{QStringLiteral("Exit1"), QStringLiteral("LantrovexHelp1"),
                           QStringLiteral("AboutMemory1")}));
    EXPECT_EQ(walk.SilentCommands(), QStringList());
}

} // namespace
