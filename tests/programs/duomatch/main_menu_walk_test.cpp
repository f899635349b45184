// duomatch as a new user finds it: every command of its menu, F1, and Results without an
// editor.

#include "platform/widgets/choosers.h"
#include "programs/duomatch/minimal_pairsU.h"
#include "tests/support/main_menu_walk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using Walk = lxtest::MainMenuWalk<TFormMinimalPairs>;

// Before, about 190 commands were shown, enabled and did nothing.
TEST(DuomatchMenu, EveryShownCommandDoesSomethingOrIsDisabled)
{
    Walk walk(lxtool::duomatch);
    EXPECT_EQ(walk.EnabledCommandNames(),
              (QStringList{QStringLiteral("Exit1"), QStringLiteral("LantrovexHelp1"),
                           QStringLiteral("AboutMemory1")}));
    EXPECT_TRUE(walk.ShownNames().contains(QStringLiteral("Choosetexts1")));
    EXPECT_FALSE(walk.ShownNames().contains(QStringLiteral("Copy1")));
    EXPECT_EQ(walk.SilentCommands(), QStringList());
}

TEST(DuomatchMenu, F1SaysWhereTheMissingHelpShouldBe)
{
    Walk walk(lxtool::duomatch);
    walk.dataModule->ui.LantrovexHelp1->trigger();
    ASSERT_EQ(walk.dialogs->boxes.size(), 1);
    EXPECT_TRUE(
        walk.dialogs->boxes[0].text.contains(QFileInfo(GetHelpfilename()).absoluteFilePath()))
        << walk.dialogs->boxes[0].text.toStdString();
}

// Before, Results without an editor wrote "Unable to detect a launcher" to standard error and
// the user saw nothing.
TEST(DuomatchMenu, ResultsWithoutAnEditorNamesTheFile)
{
    Walk walk(lxtool::duomatch);
    qunsetenv("LANTROVEX_EDITOR");
    qunsetenv("VISUAL");
    qunsetenv("EDITOR");
    const QString output = walk.home.file(QStringLiteral("pairs.txt"));
    {
        QFile f(output);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    walk.form->ui.ElFilenameEditOutput->setText(output);
    walk.form->ButtonResultsClick();
    ASSERT_EQ(walk.dialogs->boxes.size(), 1);
    EXPECT_TRUE(walk.dialogs->boxes[0].text.contains(QFileInfo(output).absoluteFilePath()));
}

} // namespace
