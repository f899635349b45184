#include "programs/recaster/option_dialog_buttons.h"

#include "framework/ui/tool_data_module.h"
#include "platform/resources/resources.h"
#include "platform/runtime/dialogs.h"
#include "platform/styled_forms/button_images.h"
#include "platform/styled_forms/styleable_form.h"
#include "platform/widgets/named.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QPushButton>

TOptionDialogButtons AddOptionDialogButtons(TTMSStyleableRepositoryForm *form, QBoxLayout *layout,
                                            const QString &okName, bool withHelp,
                                            const std::function<void()> &onOK)
{
    QWidget *parent = layout->parentWidget();
    TOptionDialogButtons b;
    layout->addStretch(1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    b.ok = lx::named<QPushButton>(parent, okName, lx::Res(u"_LXOK"));
    lx::SetButtonImage(b.ok, lx::kImageOK);
    b.ok->setDefault(true);
    row->addWidget(b.ok);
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
        QObject::connect(b.help, &QPushButton::clicked, form, [form] {
            if (auto *dm = TDataModuleLantrovex::instance())
                (void)dm->HandleAHelpFileChoice(form->HelpContext());
        });
    }
    layout->addLayout(row);
    return b;
}
