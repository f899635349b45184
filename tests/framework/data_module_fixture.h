/*
 * Gives menu and help tests a newly built data module each, with the settings library set up
 * before the module exists and closed only after it is gone.
 */
#pragma once

// A data module on fresh suite settings, with message boxes recorded.

#include "framework/ui/menu_utils.h"
#include "framework/ui/tool_data_module.h"
#include "platform/settings_library/pivotlib.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QAction>
#include <QMenuBar>

#include <gtest/gtest.h>
#include <memory>

namespace lxtest {

class DataModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetupPivotlibSharing();
        dm = std::make_unique<TDataModuleLantrovex>();
    }
    void TearDown() override
    {
        // Left to the member's own destructor, the module would outlive the settings library
        // closed on the next line.
        dm.reset();
        ClosePivotlibSharing();
    }

    // Gives null when no action has this object name.
    QAction *item(const char *name) const
    {
        return dm->MainMenuDModule()->findChild<QAction *>(QString::fromLatin1(name));
    }

    SuiteHome home;
    ScopedRecordingDialogs dialogs;
    std::unique_ptr<TDataModuleLantrovex> dm;
};

} // namespace lxtest
