#pragma once

// The programs' message boxes: lx::UserDialogs shown as QMessageBox.

#include "platform/dialogs/dialogs.h"

class QtUserDialogs final : public lx::UserDialogs
{
public:
    int show(const lx::BoxRequest &request) override;
};
