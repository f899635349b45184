/*
 * Builds the button row for the option dialogs and wires it to the form that owns them. OK runs
 * the callback it is given, which decides whether the dialog may close; Cancel closes it directly.
 * An event filter on the form turns Enter and Esc into clicks on those same buttons, so keyboard
 * and mouse take one path.
 */
#include "programs/recaster/option_dialog_buttons.h"

#include "framework/ui/tool_data_module.h"
#include "platform/dialogs/dialogs.h"
#include "platform/resources/resources.h"
#include "platform/styled_forms/button_images.h"
#include "platform/styled_forms/styleable_form.h"
#include "platform/widgets/named.h"

#include <QBoxLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

namespace {

// Enter presses OK and Esc cancels, as in any dialog: the keys reach the form when the focused
// input leaves them unused.
class TDialogKeys final : public QObject
{
public:
    TDialogKeys(QObject *parent, QPushButton *ok, QPushButton *cancel)
        : QObject(parent), m_ok(ok), m_cancel(cancel)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // Enter on the numeric keypad carries KeypadModifier, so it is let through beside
            // plain keys. Combinations such as Ctrl+Enter or Shift+Esc pass on untouched.
            if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
                if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                    m_ok->click();
                    // Returning true ends the handling of the key here, so the form does not act
                    // on it a second time.
                    return true;
                }
                if (key->key() == Qt::Key_Escape) {
                    m_cancel->click();
                    return true;
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

} // namespace

TOptionDialogButtons AddOptionDialogButtons(TTMSStyleableRepositoryForm *form, QBoxLayout *layout,
                                            const QString &okName, bool withHelp,
                                            const std::function<void()> &onOK)
{
    // The layout must already belong to a widget, as that widget becomes the parent of the
    // buttons.
    QWidget *parent = layout->parentWidget();
    TOptionDialogButtons b;
    // Takes up the spare height, which keeps the row at the bottom; the stretch inside the row
    // pushes the buttons to the right.
    layout->addStretch(1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    b.ok = lx::named<QPushButton>(parent, okName, lx::Res(u"_LXOK"));
    lx::SetButtonImage(b.ok, lx::kImageOK);
    b.ok->setDefault(true);
    row->addWidget(b.ok);
    // The connection stores its own copy of onOK, so a temporary lambda may be passed. With form
    // as the context object, the connection ends when the form is destroyed.
    QObject::connect(b.ok, &QPushButton::clicked, form, onOK);
    b.cancel = lx::named<QPushButton>(parent, QStringLiteral("ButtonCancel"),
                                      TTMSStyleableRepositoryForm::tr("Cancel"));
    row->addWidget(b.cancel);
    QObject::connect(b.cancel, &QPushButton::clicked, form,
                     [form] { form->SetModalResult(lx::mrCancel); });
    if (withHelp) {
        b.help = lx::named<QPushButton>(parent, QStringLiteral("ButtonHelp"),
                                        TTMSStyleableRepositoryForm::tr("Help"));
        lx::SetButtonImage(b.help, lx::kImageHelp);
        row->addWidget(b.help);
        // The help context is read at the time of the click, so a later SetHelpContext still takes
        // effect. Without a data module the click does nothing.
        QObject::connect(b.help, &QPushButton::clicked, form, [form] {
            if (auto *dm = TDataModuleLantrovex::instance())
                (void)dm->HandleAHelpFileChoice(form->HelpContext());
        });
    }
    layout->addLayout(row);
    // The form owns the filter and deletes it; installing a filter does not transfer ownership by
    // itself.
    form->installEventFilter(new TDialogKeys(form, b.ok, b.cancel));
    return b;
}
