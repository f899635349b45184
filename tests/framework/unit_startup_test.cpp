// The framework's unit initialisations as a program's start runs them.

#include "framework/html_utils.h"
#include "framework/multi_tool_base.h"
#include "framework/tool_startup.h"
#include "platform/system/units.h"
#include "tests/support/suite_home.h"

#include <gtest/gtest.h>

// Before, the entity list was made only by the first decode that needed it.
TEST(UnitStartup, MakesTheEntityListWithTheOtherUnits)
{
    lxtest::SuiteHome home;
    lx::ResetUnitsForTests();
    lx::InitialiseFrameworkUnits(lxtool::glyphcensus);
    EXPECT_TRUE(lx::UnitInitialised("chosenfilesBaseU"));
    EXPECT_TRUE(lx::UnitInitialised("html_utils"));
    EXPECT_TRUE(lx::UnitInitialised("multi_tool_base"));
    EXPECT_GT(GlobalEntityList().Count(), 0);
    EXPECT_EQ(HTMLEntitiesDecoded(QStringLiteral("&gt;&#65;")), QStringLiteral(">A"));
    lx::FinaliseUnits();
    lx::ResetUnitsForTests();
    lx::ResetClosingFlagForTests();
}
