#pragma once

// The button row that recaster's option dialogs share: OK (image 140), Cancel and, for a dialog
// with a help context, Help (image 144).

#include <QString>

#include <functional>

class QBoxLayout;
class QPushButton;
class TTMSStyleableRepositoryForm;

struct TOptionDialogButtons
{
    QPushButton *ok = nullptr;
    QPushButton *cancel = nullptr;
    QPushButton *help = nullptr; // none without a help context
};

// Adds a stretch and the row at the end of layout. OK (and Enter) runs onOK, the dialog's
// check; Cancel (and Esc) closes the dialog with mrCancel; Help shows the form's help context.
TOptionDialogButtons AddOptionDialogButtons(TTMSStyleableRepositoryForm *form, QBoxLayout *layout,
                                            const QString &okName, bool withHelp,
                                            const std::function<void()> &onOK);
