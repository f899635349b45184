// Shortcuts, check states and right-click items that the data module keeps in the settings
// library, shared by every tool.

#include "tests/framework/data_module_fixture.h"

#include <QCoreApplication>
#include <QProcess>

using lxtest::DataModuleTest;

namespace {

constexpr TShortCut kCtrlC = scCtrl | 'C';
constexpr TShortCut kCtrlN = scCtrl | 'N';
constexpr TShortCut kCtrlShiftN = scShift | scCtrl | 'N';
constexpr TShortCut kF12 = 0x7B;

struct ShortcutCase
{
    const char *name;
    std::int32_t tag;
    const char16_t *function;
    TShortCut shortcut;
    bool stored;
    // The box's expected subject: the command that has the shortcut; null for no box.
    const char16_t *holder;
};

const ShortcutCase kShortcutCases[] = {
    // Ctrl+C belongs to Copy (22).
    {"InUseIsRefused", 8, u"New...", kCtrlC, false, u"Copy"},
    {"FreeIsStored", 8, u"New...", kCtrlShiftN, true, nullptr},
    {"SameTagIsNoConflict", 22, u"Copy", kCtrlC, true, nullptr},
    {"ZeroIsStoredUnchecked", 22, u"Copy", 0, true, nullptr},
    {"EmptyNameIsStoredUnchecked", 8, u"", kCtrlC, true, nullptr},
    // Tag 35 has F12 in the library (set by the test) but no menu item: refused silently.
    {"HolderWithoutItemRefusesSilently", 8, u"New...", kF12, false, nullptr},
};

class TryToSetAShortCutTable : public DataModuleTest,
                               public ::testing::WithParamInterface<ShortcutCase>
{
};

TEST_P(TryToSetAShortCutTable, StoresOnlyAFreeShortcut)
{
    const ShortcutCase &c = GetParam();
    SetMenuShortcut(35, 0, kF12);
    const TShortCut before = GetMenuShortcut(c.tag, 0);

    EXPECT_EQ(dm->TryToSetAShortCut(c.tag, QString::fromUtf16(c.function), c.shortcut), c.stored);

    EXPECT_EQ(GetMenuShortcut(c.tag, 0), c.stored ? c.shortcut : before);
    if (c.holder) {
        ASSERT_EQ(dialogs->boxes.size(), 1);
        const QString text = dialogs->boxes.front().text;
        EXPECT_TRUE(text.contains(ShortCutToText(c.shortcut))) << qPrintable(text);
        EXPECT_TRUE(text.contains(QString::fromUtf16(c.function))) << qPrintable(text);
        EXPECT_TRUE(text.contains(QString::fromUtf16(c.holder))) << qPrintable(text);
        EXPECT_EQ(dialogs->boxes.front().owner, nullptr);
    } else {
        EXPECT_TRUE(dialogs->boxes.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Shortcuts, TryToSetAShortCutTable, ::testing::ValuesIn(kShortcutCases),
                         [](const auto &row) { return std::string(row.param.name); });

TEST_F(DataModuleTest, AnItemTakesAShortcutOnlyWhenItIsStored)
{
    EXPECT_FALSE(dm->TryToSetAShortCut(dm->ui.New1, kCtrlC));
    EXPECT_EQ(menuItemShortCut(dm->ui.New1), kCtrlN);
    ASSERT_EQ(dialogs->boxes.size(), 1);
    EXPECT_TRUE(dialogs->boxes.front().text.contains(QStringLiteral("New...")));

    EXPECT_TRUE(dm->TryToSetAShortCut(dm->ui.New1, kCtrlShiftN));
    EXPECT_EQ(menuItemShortCut(dm->ui.New1), kCtrlShiftN);
    EXPECT_EQ(dm->ui.New1->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    EXPECT_EQ(GetMenuShortcut(8, 0), kCtrlShiftN);
}

TEST_F(DataModuleTest, ShortcutsAreReloadedFromTheLibrary)
{
    SetMenuShortcut(8, 0, kF12);
    SetMenuShortcut(185, 0, kCtrlShiftN);
    dm->UpdateAllMenuShortCutsFromTextbuf();
    EXPECT_EQ(menuItemShortCut(dm->ui.New1), kF12);
    EXPECT_EQ(dm->ui.New1->shortcut(), QKeySequence(Qt::Key_F12));
    // Only the first item of a tag is reached.
    EXPECT_EQ(menuItemShortCut(dm->ui.Changefiledates1), kCtrlShiftN);
    EXPECT_EQ(menuItemShortCut(dm->ui.Ctrlkeyneeded1), 0);
    // The lists are rebuilt; captions already without hotkey stay as they are.
    EXPECT_EQ(dm->CustomisableItems().Count(), 129);
    dm->UpdateAllMenuShortCutsFromTextbuf();
    EXPECT_EQ(dm->TagToCustomisableMenuCaption(65), QStringLiteral("Stop-, Lemma- & Matchlists"));
    EXPECT_EQ(dm->ui.Stoplist1->text(), QStringLiteral("Stop-, Lemma- && Matchlists"));
}

TEST_F(DataModuleTest, RightClickItemsAreTheFirstTenKnownCaptions)
{
    SetPopupMenuTagInUse(170); // Find: forgotten by the new choice
    const QStringList texts{
        QStringLiteral("Copy:Ctrl+C"), QStringLiteral("  Print...  "),
        QStringLiteral("Zap"),         QStringLiteral("no such thing"),
        QStringLiteral("Save:"),       QStringLiteral("Undo"),
        QStringLiteral("Font"),        QStringLiteral("Layout"),
        QStringLiteral("Refresh"),     QStringLiteral("Stop-, Lemma- & Matchlists"),
        QStringLiteral("Ruler"), // eleventh and twelfth: not used
        QStringLiteral("Grow")};
    dm->SetRightClickMenuItems(&texts);
    for (int tag : {22, 4, 11, 1, 82, 61, 29, 33, 65})
        EXPECT_TRUE(GetPopupMenuTagInUse(tag)) << tag;
    for (int tag : {170, 46, 30})
        EXPECT_FALSE(GetPopupMenuTagInUse(tag)) << tag;

    dm->SetRightClickMenuItems(nullptr);
    EXPECT_TRUE(GetPopupMenuTagInUse(22));

    // The data module's own right-click list follows the library when the lists are rebuilt.
    dm->BuildCustomisableMenuItemsLists();
    EXPECT_EQ(dm->PopupItems().Count(), 9);
    EXPECT_GE(dm->PopupItems().TagIndexOf(65), 0);
}

struct CompatibilityCase
{
    const char *name;
    const char16_t *text;
    const char16_t *expected;
};

const CompatibilityCase kCompatibilityCases[] = {
    {"Matching", u"Copy:Ctrl+C", u"Copy:Ctrl+C"},
    {"ShortcutOfAnotherItem", u"Copy:Ctrl+N", u"Copy:Ctrl+C"},
    {"UnusedShortcut", u"Copy:F12", u"Copy:Ctrl+C"},
    {"ShortcutOfAnotherItemUnknownCaption", u"Bogus:Ctrl+C", u"Bogus"},
    {"ItemWithoutShortcut", u"Zap:Ctrl+N", u"Zap:Ctrl+Z"},
    {"CaptionWithNoShortcut", u"Font:Ctrl+N", u"Font:"},
    {"NoSeparator", u"Copy", u"Copy"},
    {"SeparatorLast", u"Copy:", u"Copy:"},
    {"Empty", u"", u""},
};

class CheckMenuCompatibilityTable : public DataModuleTest,
                                    public ::testing::WithParamInterface<CompatibilityCase>
{
};

TEST_P(CheckMenuCompatibilityTable, TextFitsTheItems)
{
    QString text = QString::fromUtf16(GetParam().text);
    dm->CheckMenuCompatibility(text);
    EXPECT_EQ(text, QString::fromUtf16(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Texts, CheckMenuCompatibilityTable,
                         ::testing::ValuesIn(kCompatibilityCases),
                         [](const auto &row) { return std::string(row.param.name); });

TEST_F(DataModuleTest, CheckStatesFollowTheLibraryWhenItChanged)
{
    // Direction 0: the library's states to the items.
    SetMenuItemChecked(80, true); // raises the altered flag
    SetMenuItemChecked(185, false);
    EXPECT_FALSE(dm->RedoMenuItemsCheckStates(0));
    EXPECT_TRUE(menuItemChecked(dm->ui.Statusbar1));
    EXPECT_TRUE(dm->ui.Statusbar1->isChecked());
    EXPECT_FALSE(GetMenuAltered());
    // Only the first item of tag 185 is reached.
    EXPECT_FALSE(menuItemChecked(dm->ui.Changefiledates1));
    EXPECT_TRUE(menuItemChecked(dm->ui.Ctrlkeyneeded1));

    // Nothing while the library says nothing changed.
    setMenuItemChecked(dm->ui.Ruler1, true);
    dm->RedoMenuItemsCheckStates(1);
    EXPECT_FALSE(GetMenuItemChecked(46));

    // Direction 1: the items' states to the library; non-checkable tags are left alone.
    SetMenuAltered(true);
    setMenuItemChecked(dm->ui.Copy1, true);
    dm->RedoMenuItemsCheckStates(1);
    EXPECT_TRUE(GetMenuItemChecked(46));
    EXPECT_FALSE(GetMenuItemChecked(22));
    EXPECT_TRUE(menuItemChecked(dm->ui.Statusbar1));
    EXPECT_FALSE(GetMenuAltered());

    // Other directions copy nothing but still clear the flag.
    SetMenuItemChecked(46, false);
    dm->RedoMenuItemsCheckStates(2);
    EXPECT_TRUE(menuItemChecked(dm->ui.Ruler1));
    EXPECT_FALSE(GetMenuItemChecked(46));
    EXPECT_FALSE(GetMenuAltered());
}

// Another tool is played by this test executable run as a child process on the same suite
// home (the child's test does nothing unless the variable names the home).
const char kChildVar[] = "LX_DATA_MODULE_CHILD_HOME";

TEST(DataModuleChild, SetsShortcuts)
{
    if (!qEnvironmentVariableIsSet(kChildVar))
        return;
    ASSERT_EQ(qEnvironmentVariable("LANTROVEX_HOME"), qEnvironmentVariable(kChildVar));
    lxtest::ScopedRecordingDialogs dialogs;
    TDataModuleLantrovex dm;
    dm.UpdateAllMenuShortCutsFromTextbuf();
    ASSERT_TRUE(dm.TryToSetAShortCut(dm.ui.New1, kCtrlShiftN));
    // What the other tool set is in use here.
    EXPECT_FALSE(dm.TryToSetAShortCut(dm.ui.Zap1, kF12));
    ASSERT_EQ(dialogs->boxes.size(), 1);
    EXPECT_TRUE(dialogs->boxes.front().text.contains(QStringLiteral("Layout")));
}

TEST_F(DataModuleTest, ShortcutsSetByAnotherToolAreSeen)
{
    ASSERT_TRUE(dm->TryToSetAShortCut(dm->ui.Layout1, kF12));

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildVar), home.path());
    env.insert(QStringLiteral("LANTROVEX_HOME"), home.path());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=DataModuleChild.SetsShortcuts")});
    ASSERT_TRUE(child.waitForFinished(45000));
    const QString out = QString::fromLocal8Bit(child.readAll());
    ASSERT_EQ(child.exitCode(), 0) << qPrintable(out);
    ASSERT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << qPrintable(out);

    EXPECT_EQ(GetMenuShortcut(8, 0), kCtrlShiftN);
    dm->UpdateAllMenuShortCutsFromTextbuf();
    EXPECT_EQ(menuItemShortCut(dm->ui.New1), kCtrlShiftN);
    EXPECT_FALSE(dm->TryToSetAShortCut(dm->ui.Open1, kCtrlShiftN));
    EXPECT_EQ(menuItemShortCut(dm->ui.Open1), scCtrl | 'O');
}

} // namespace
