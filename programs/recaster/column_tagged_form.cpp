#include "programs/recaster/column_tagged_form.h"

#include "platform/dialogs/dialogs.h"
#include "platform/resources/resources.h"
#include "platform/system/tools.h"
#include "platform/widgets/named.h"
#include "programs/recaster/option_dialog_buttons.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kHelpColumnTagged = 4853;
}

TFormColumnTagged::TFormColumnTagged(QWidget *parent) : TTMSStyleableRepositoryForm(parent)
{
    setObjectName(QStringLiteral("FormColumnTagged"));
    setWindowTitle(tr("Column Tagged template"));
    SetHelpContext(kHelpColumnTagged);
    auto *central = lx::named<QWidget>(this, QStringLiteral("PanelClient"));
    setCentralWidget(central);
    auto *v = new QVBoxLayout(central);
    ui.LabelTemplate = lx::named<QLabel>(central, QStringLiteral("LabelTemplate"), tr("template"));
    ui.ElEditTemplate = lx::named<QLineEdit>(central, QStringLiteral("ElEditTemplate"),
                                             QStringLiteral("<POS=\"2\">/1"));
    ui.ElEditTemplate->setMinimumWidth(300);
    ui.LabelExamples = lx::named<QLabel>(central, QStringLiteral("LabelExamples"));
    ui.LabelExamples->setTextFormat(Qt::PlainText);
    ui.LabelExamples->setText(
        tr("examples: %1   %2").arg(QStringLiteral("1/<3>/<2>"), QStringLiteral("<POS=\"2\">/1")));
    v->addWidget(ui.LabelTemplate);
    v->addWidget(ui.ElEditTemplate);
    v->addWidget(ui.LabelExamples);
    const TOptionDialogButtons buttons = AddOptionDialogButtons(this, v, QStringLiteral("ButtonOK"),
                                                                true, [this] { ButtonOKClick(); });
    ui.ButtonOK = buttons.ok;
    ui.ButtonCancel = buttons.cancel;
    ui.ButtonHelp = buttons.help;
}

QList<TColumnTaggedTemplatePair> TFormColumnTagged::TemplatesOf(const QString &templateText)
{
    QList<TColumnTaggedTemplatePair> out;
    bool anyColumn = false;
    for (QString piece : templateText.split(u'/')) {
        TColumnTaggedTemplatePair entry;
        for (qsizetype i = 0; i < piece.size(); ++i) {
            const QChar c = piece.at(i);
            if (c >= u'1' && c <= u'9') {
                entry.column = c.unicode() - u'0';
                piece[i] = QChar(0x0001);
                entry.template_ = piece;
                anyColumn = true;
                break;
            }
        }
        out.append(entry);
    }
    if (!anyColumn)
        out.clear();
    return out;
}

void TFormColumnTagged::ButtonOKClick()
{
    const QString text = ui.ElEditTemplate->text();
    QList<TColumnTaggedTemplatePair> entries = TemplatesOf(text);
    if (entries.isEmpty()) {
        lx::BoxRequest r;
        r.caption = Tool_Name(lxtool::recaster);
        r.text = lx::Res(u"_LXNoValidColumns") + QStringLiteral(": ") + text;
        r.icon = lx::BoxIcon::Information;
        r.helpContext = kHelpColumnTagged;
        r.owner = this;
        (void)lx::ShowBox(r);
        return;
    }
    Templates = std::move(entries);
    SetModalResult(lx::mrOk);
}
