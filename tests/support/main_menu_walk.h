#pragma once

// A utility's main menu tried as a new user would: every command the form shows is chosen in
// turn, and each must be disabled or do something the user sees.

#include "framework/multi_tool_base.h"
#include "framework/tool_startup.h"
#include "framework/ui/menu_utils.h"
#include "framework/ui/tool_data_module.h"
#include "platform/dialogs/file_editing.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/units.h"
#include "platform/widgets/application_utilities.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QAction>
#include <QCoreApplication>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace lxtest {

// The items of the menu that a form shows: the item and every submenu above it visible.
inline QList<QAction *> ShownMenuItems(const TDataModuleLantrovex &dm)
{
    QList<QAction *> shown;
    for (QAction *a : dm.Components()) {
        bool visible = a->isVisible();
        for (const QAction *p = menuItemParent(a); p && visible; p = menuItemParent(p))
            visible = p->isVisible();
        if (visible)
            shown << a;
    }
    return shown;
}

// A running tool (units, data module, main form shown) without help installed, with message
// boxes and the desktop's opener recorded.
template <class Form> class MainMenuWalk
{
public:
    explicit MainMenuWalk(tool_type tool) : m_savedOpen(lx::openHooks())
    {
        lx::ResetUnitsForTests();
        lx::InitialiseFrameworkUnits(tool);
        lx::openHooks().startDetached = [this](const QString &p, const QStringList &) {
            opened << p;
            return false;
        };
        lx::openHooks().openUrl = [this](const QString &url) {
            opened << url;
            return false;
        };
        SetLXHelpAccessMode(0);
        dataModule = std::make_unique<TDataModuleLantrovex>();
        form = std::make_unique<Form>();
        form->create();
        form->show();
        QCoreApplication::processEvents();
    }
    ~MainMenuWalk()
    {
        form.reset();
        dataModule.reset();
        lx::openHooks() = m_savedOpen;
        Global_HelpProc = nullptr;
        lx::FinaliseUnits();
        lx::ResetUnitsForTests();
        lx::ResetClosingFlagForTests();
        Global_YieldProcessProc = nullptr;
    }
    MainMenuWalk(const MainMenuWalk &) = delete;
    MainMenuWalk &operator=(const MainMenuWalk &) = delete;

    // Chooses every shown, enabled command (Exit last) and returns the names of those after
    // which nothing could be seen: no box, nothing opened, the form still open.
    QStringList SilentCommands()
    {
        QList<QAction *> commands;
        for (QAction *a : ShownMenuItems(*dataModule))
            if (menuSubItems(a).isEmpty() && a->isEnabled())
                commands << a;
        std::stable_partition(commands.begin(), commands.end(),
                              [this](QAction *a) { return a != dataModule->ui.Exit1; });
        QStringList silent;
        for (QAction *a : commands) {
            const qsizetype boxes = dialogs->boxes.size();
            const qsizetype opens = opened.size();
            a->trigger();
            QCoreApplication::processEvents();
            const bool seen =
                dialogs->boxes.size() > boxes || opened.size() > opens || !form->isVisible();
            if (!seen)
                silent << a->objectName();
        }
        return silent;
    }

    // The names of the shown items, and of the shown commands that can be chosen.
    QStringList ShownNames() const
    {
        QStringList names;
        for (QAction *a : ShownMenuItems(*dataModule))
            names << a->objectName();
        return names;
    }
    QStringList EnabledCommandNames() const
    {
        QStringList names;
        for (QAction *a : ShownMenuItems(*dataModule))
            if (menuSubItems(a).isEmpty() && a->isEnabled())
                names << a->objectName();
        return names;
    }

    SuiteHome home;
    ScopedRecordingDialogs dialogs;
    QStringList opened;
    std::unique_ptr<TDataModuleLantrovex> dataModule;
    std::unique_ptr<Form> form;

private:
    lx::OpenHooks m_savedOpen;
};

} // namespace lxtest
