// The menu fitted to a list kind: captions and visibility by tag, the cache of the last fit, and
// where the clicks of the fitted commands go.

#include "platform/system/globals.h"
#include "runtime/lists/work_lx_base.h"
#include "tests/framework/data_module_fixture.h"

#include <QCloseEvent>
#include <QMainWindow>
#include <QPointer>

#include <memory>
#include <vector>

namespace {

using lxtest::DataModuleTest;

// A form that counts the commands it receives, by tag.
struct ProbeForm
{
    std::unique_ptr<QMainWindow> window = std::make_unique<QMainWindow>();
    // Tags in the order the clicks arrived, so a test can check both which command came and how
    // often.
    std::vector<std::int32_t> clicks;

    // The handler keeps a pointer to this object, so the ProbeForm has to stay in place for as
    // long as a click can reach it. The commands are the tags the form says it carries out; other
    // items may show but stay disabled.
    TMenuClickTarget target(TMenuTagSet commands)
    {
        return {window.get(), commands,
                [this](QAction *item) { clicks.push_back(menuItemTag(item)); }};
    }
};

// Sets the global current tool for one scope. The destructor puts the old value back even when a
// failed ASSERT leaves the test early, so later tests do not run under the wrong tool.
class ToolSwitch
{
public:
    explicit ToolSwitch(tool_type tool) : m_saved(current_tool_var) { current_tool_var = tool; }
    ~ToolSwitch() { current_tool_var = m_saved; }

private:
    tool_type m_saved;
};

TEST_F(DataModuleTest, TheFirstFitIsCarriedOutWhateverTheKind)
{
    // No value at all, rather than a zeroed record, is what marks that nothing has been fitted
    // yet.
    EXPECT_FALSE(dm->LastMenuFit().has_value());
    ProbeForm form;
    // Kind 0 in alternative 0 equals an all-zero record: it still has to be fitted.
    dm->FitMenuToListType(nullptr, form.target({22}), lxlist::WordList, 0, nullptr, false);
    ASSERT_TRUE(dm->LastMenuFit().has_value());
    EXPECT_EQ(dm->LastMenuFit()->for_list, lxlist::WordList);
    EXPECT_TRUE(dm->ui.Copy1->isVisible());
    EXPECT_TRUE(dm->ui.Copy1->isEnabled());
    EXPECT_TRUE(dm->ui.Resort1->isVisible());
    EXPECT_FALSE(dm->ui.Resort1->isEnabled()) << "the form does not carry out Resort";
    dm->ui.Copy1->trigger();
    EXPECT_EQ(form.clicks, (std::vector<std::int32_t>{22}));
}

// Fitting the same kind and alternative again must leave captions and visibility alone, yet still
// replace the click target. Skipping the whole call on a repeat would keep sending commands to the
// first form.
TEST_F(DataModuleTest, ARepeatedFitKeepsCaptionsButSendsClicksToTheNewForm)
{
    ProbeForm first;
    ProbeForm second;
    dm->FitMenuToListType(nullptr, first.target({22}), lxlist::Concordance, 0, nullptr, false);
    const bool copyShown = dm->ui.Copy1->isVisible();
    // This caption and the hidden item below are marks: a fit carried out in full would overwrite
    // them, so their survival shows that the repeat was recognised.
    setMenuItemCaption(dm->ui.Copy1, QStringLiteral("kept"));
    dm->ui.Sourcetext1->setVisible(false);

    dm->FitMenuToListType(nullptr, second.target({22}), lxlist::Concordance, 0, nullptr, false);
    EXPECT_EQ(menuItemCaption(dm->ui.Copy1), QStringLiteral("kept"));
    EXPECT_FALSE(dm->ui.Sourcetext1->isVisible());
    EXPECT_EQ(dm->ui.Copy1->isVisible(), copyShown);
    EXPECT_EQ(dm->ClickTargetForm(), second.window.get());
    dm->ui.Copy1->trigger();
    EXPECT_TRUE(first.clicks.empty());
    EXPECT_EQ(second.clicks.size(), 1u);

    // Once the current form is freed its commands reach nobody and cannot be chosen.
    second.window.reset();
    EXPECT_EQ(dm->ClickTargetForm(), nullptr);
    // The item is disabled as well as disconnected, and the first form does not become the target
    // again.
    EXPECT_FALSE(dm->ui.Copy1->isEnabled());
    dm->ui.Copy1->trigger();
    EXPECT_TRUE(first.clicks.empty());
}

// Closing alone must end the connection. The window object still exists after close(), because the
// ProbeForm owns it, so waiting for its destruction would be too late.
TEST_F(DataModuleTest, AClosedFormIsNeverCalled)
{
    ProbeForm form;
    form.window->show();
    dm->FitMenuToListType(nullptr, form.target({22}), lxlist::WordList, 0, nullptr, false);
    dm->ui.Copy1->trigger();
    ASSERT_EQ(form.clicks.size(), 1u);
    ASSERT_TRUE(form.window->close());
    EXPECT_EQ(dm->ClickTargetForm(), nullptr);
    EXPECT_FALSE(dm->ui.Copy1->isEnabled());
    dm->ui.Copy1->trigger();
    EXPECT_EQ(form.clicks.size(), 1u);

    // A close the form refuses keeps it as the target.
    struct Refusing : QMainWindow
    {
        // Ignoring the event makes close() return false and leaves the window open.
        void closeEvent(QCloseEvent *e) override { e->ignore(); }
    } refusing;
    refusing.show();
    int calls = 0;
    // Same kind and alternative as the fit above, so this also shows that a new target is accepted
    // after the old one was closed.
    dm->FitMenuToListType(nullptr, {&refusing, {22}, [&](QAction *) { ++calls; }}, lxlist::WordList,
                          0, nullptr, false);
    EXPECT_FALSE(refusing.close());
    dm->ui.Copy1->trigger();
    EXPECT_EQ(calls, 1);
}

// Tag 22 is claimed twice, by the data module's own command and by the form. The data module's
// command wins, and the form must not receive the click as well.
TEST_F(DataModuleTest, ADataModuleCommandRunsOnceAndTheFormIsNotAskedForIt)
{
    ProbeForm form;
    int own = 0;
    dm->SetMenuCommand(22, [&] { ++own; });
    dm->FitMenuToListType(nullptr, form.target({22}), lxlist::WordList, 0, nullptr, false);
    dm->ui.Copy1->trigger();
    EXPECT_EQ(own, 1);
    EXPECT_TRUE(form.clicks.empty());
}

// One rule by tag: the item, the tool, the list kind and alternative, media tags, whether a
// data list with a set column is given, and what the item shows.
struct FitRow
{
    const char *name;
    // A pointer to member, because the table is built before any data module exists; the test
    // applies it to the fixture's own menu.
    QAction *TDataModuleLantrovexUi::*item;
    tool_type tool;
    TLantrovexList kind;
    TGrid_alternatives alt;
    bool media;
    bool withList;
    bool visible;
    // Expected caption; null: not checked; "kind:N": the name of list kind N.
    const char *caption;
};

// Many rows come in pairs that differ in one value, so a failure points at the condition that
// broke. For example, related texts show for tool 1 with media tags, but not without the tags and
// not for tool 0 with them.
const FitRow kFitRows[] = {
    {"clusters_hidden_for_tool0_word_list", &TDataModuleLantrovexUi::Clusters1, 0, 0, 0, false,
     false, false, nullptr},
    {"clusters_shown_for_tool0_index_words", &TDataModuleLantrovexUi::Clusters1, 0, 23, 0, false,
     false, true, nullptr},
    {"clusters_shown_for_tool1_concordance", &TDataModuleLantrovexUi::Clusters1, 1, 10, 0, false,
     false, true, nullptr},
    {"relationships_hidden_for_tool0_kind4", &TDataModuleLantrovexUi::Mutualinformation1, 0, 4, 0,
     false, false, false, nullptr},
    {"relationships_hidden_for_tool0_kind28", &TDataModuleLantrovexUi::Mutualinformation1, 0, 28, 0,
     false, false, false, nullptr},
    {"relationships_shown_for_tool0_kind23", &TDataModuleLantrovexUi::Mutualinformation1, 0, 23, 0,
     false, false, true, nullptr},
    {"relationships_shown_for_tool1_kind28", &TDataModuleLantrovexUi::Mutualinformation1, 1, 28, 0,
     false, false, true, nullptr},
    {"related_texts_need_media_tags", &TDataModuleLantrovexUi::showrelatedtxts1, 1, 10, 0, false,
     false, false, nullptr},
    {"related_texts_with_media_in_tool1", &TDataModuleLantrovexUi::showrelatedtxts1, 1, 10, 0, true,
     false, true, nullptr},
    {"related_texts_only_in_tool1", &TDataModuleLantrovexUi::showrelatedtxts1, 0, 10, 0, true,
     false, false, nullptr},
    {"same_type_tool0_key_words_named_word_list", &TDataModuleLantrovexUi::SaveAsSameType1, 0, 1, 0,
     false, false, true, "kind:0"},
    {"same_type_tool0_text_stats_named_word_list", &TDataModuleLantrovexUi::SaveAsSameType1, 0, 19,
     0, false, false, true, "kind:0"},
    {"same_type_tool5_kind22_named_kind29", &TDataModuleLantrovexUi::SaveAsSameType1, 5, 22, 0,
     false, false, true, "kind:29"},
    {"same_type_tool5_kind21_named_itself", &TDataModuleLantrovexUi::SaveAsSameType1, 5, 21, 0,
     false, false, true, "kind:21"},
    {"same_type_tool1_concordance_family", &TDataModuleLantrovexUi::SaveAsSameType1, 1, 12, 0,
     false, false, true, "kind:10"},
    {"same_type_tool9_file_names", &TDataModuleLantrovexUi::SaveAsSameType1, 9, 17, 0, false, false,
     true, "kind:17"},
    {"same_type_tool9_no_list_hidden", &TDataModuleLantrovexUi::SaveAsSameType1, 9, 25, 29, false,
     false, false, nullptr},
    {"active_column_with_a_list", &TDataModuleLantrovexUi::activecolumn1, 0, 0, 0, false, true,
     true, "Active column: 2 (Word)"},
    {"active_column_without_a_list", &TDataModuleLantrovexUi::activecolumn1, 0, 0, 0, false, false,
     false, nullptr},
    {"ruler_for_kind11", &TDataModuleLantrovexUi::Ruler1, 1, 11, 2, false, false, true, nullptr},
};

class MenuFitRules : public DataModuleTest, public ::testing::WithParamInterface<FitRow>
{
};

TEST_P(MenuFitRules, ItemShowsWhatTheRuleSays)
{
    const FitRow &row = GetParam();
    // Has to come before the fit, since the same kind can give a different menu under another
    // tool: kind 28 shows the relationships item for tool 1 and hides it for tool 0.
    ToolSwitch tool(row.tool);
    TLXBaseDataClass list(nullptr, {}, row.alt, row.kind, 0);
    list.GridHeadings().Add(GridHeading(QStringLiteral("N"), 0));
    list.GridHeadings().Add(GridHeading(QStringLiteral("Word"), 0));
    // Columns count from 0 here but from 1 in the caption, so index 1 with the heading "Word"
    // gives "Active column: 2 (Word)".
    list.SetCurrentSetColumn(1);
    // The list is built for every row but passed only where the row asks for it. The empty target
    // means that no form takes the clicks, which does not matter for visibility and captions.
    dm->FitMenuToListType(nullptr, {}, row.kind, row.alt, row.withList ? &list : nullptr,
                          row.media);
    QAction *item = dm->ui.*row.item;
    EXPECT_EQ(item->isVisible(), row.visible);
    // Checked for every row, whatever its item: 46 is the ruler's tag, and the set of fitted tags
    // must agree with what the menu shows.
    EXPECT_EQ(dm->FittedTags().contains(46), dm->ui.Ruler1->isVisible());
    if (row.caption) {
        const QString expected = QString::fromLatin1(row.caption);
        // "kind:29" is cut after its five-character prefix and 29 is looked up, so the table need
        // not repeat the names of the list kinds.
        if (expected.startsWith(QStringLiteral("kind:")))
            EXPECT_EQ(menuItemCaption(item),
                      ListTypeAsString(static_cast<TLantrovexList>(expected.mid(5).toInt())));
        else
            EXPECT_EQ(menuItemCaption(item), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Tags, MenuFitRules, ::testing::ValuesIn(kFitRows),
                         [](const auto &row) { return std::string(row.param.name); });

TEST_F(DataModuleTest, Tool5HidesTheMinusFourSubmenuExceptForKind21)
{
    // Stays in force for both fits below, so the list kind is the only thing that changes between
    // them.
    ToolSwitch tool(5);
    // No item of the shared menu has tag -4 yet: a submenu takes it for the test.
    setMenuItemTag(dm->ui.Search1, -4);
    dm->FitMenuToListType(lxlist::FileNames, 0);
    EXPECT_FALSE(dm->ui.Search1->isVisible());
    // An action's visible flag is its own and does not follow its parent menu. A visible item here
    // shows that the submenu was hidden by the rule and not because it was empty.
    EXPECT_TRUE(dm->ui.SearchReplace1->isVisible()) << "the kind shows its items";
    dm->FitMenuToListType(21, 0);
    EXPECT_TRUE(dm->ui.Search1->isVisible());
}

TEST_F(DataModuleTest, KindsFileNamesNoListAndRelationshipsFitCleanly)
{
    struct Case
    {
        tool_type tool;
        TLantrovexList kind;
        TGrid_alternatives alt;
        QAction *TDataModuleLantrovexUi::*shown;
        QAction *TDataModuleLantrovexUi::*hidden;
    };
    // Each row names one item that must show and one that must not, so a fit that shows everything
    // or hides everything fails.
    const Case cases[] = {
        {1, lxlist::FileNames, 0, &TDataModuleLantrovexUi::Changefiledates1,
         &TDataModuleLantrovexUi::Resort1},
        {5, 21, 0, &TDataModuleLantrovexUi::Align1, &TDataModuleLantrovexUi::Specific1},
        {5, lxlist::NoList, 29, &TDataModuleLantrovexUi::Open1, &TDataModuleLantrovexUi::New1},
        {0, lxlist::Relationships, 0, &TDataModuleLantrovexUi::Filenames1,
         &TDataModuleLantrovexUi::Changelanguage1},
    };
    // The cases run on one data module without a reset, so each fit also has to undo what the one
    // before it left behind.
    for (const Case &c : cases) {
        ToolSwitch tool(c.tool);
        dm->FitMenuToListType(c.kind, c.alt);
        EXPECT_TRUE((dm->ui.*c.shown)->isVisible()) << int(c.kind);
        EXPECT_FALSE((dm->ui.*c.hidden)->isVisible()) << int(c.kind);
        // No visible submenu is left without a visible item.
        for (QAction *a : dm->MainMenuList()) {
            const QList<QAction *> subs = menuSubItems(a);
            // Hidden submenus and plain commands are skipped; only a submenu the user could open
            // has to contain something.
            if (a->isVisible() && !subs.isEmpty()) {
                EXPECT_TRUE(std::any_of(subs.begin(), subs.end(),
                                        [](const QAction *s) { return s->isVisible(); }))
                    << a->objectName().toStdString() << " kind " << int(c.kind);
            }
        }
    }
}

TEST_F(DataModuleTest, TheMenuBarRepaintsAgainAfterTheFit)
{
    QMainWindow form;
    dm->AttachMainMenuTo(&form);
    // Here the fit gets a real menu bar, unlike the other tests, which pass none.
    dm->FitMenuToListType(form.menuBar(), {}, lxlist::Concordance, 0, nullptr, false);
    // A widget with updates disabled no longer repaints, so the bar must have them enabled when
    // the fit returns.
    EXPECT_TRUE(form.menuBar()->updatesEnabled());
    EXPECT_TRUE(dm->ui.Sourcetext1->isVisible());
}

} // namespace
