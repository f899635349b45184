/*
 * Builds the options dialog for numbering paragraphs and sentences, and turns its inputs into one
 * record. The constructor lays out the inputs with starting values and hands the OK action to
 * AddOptionDialogButtons. KeptInputs lists the widgets whose values the dialog keeps in its ini
 * file. On OK the inputs are gathered into a local record, the template is checked, and the record
 * then goes into specifications before the dialog closes with mrOk.
 */
#include "programs/recaster/insert_numbering_form.h"

#include "platform/dialogs/dialogs.h"
#include "platform/resources/resources.h"
#include "platform/widgets/choosers.h"
#include "platform/widgets/named.h"
#include "programs/recaster/option_dialog_buttons.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using lx::named;

namespace {
// Upper limit of both spin boxes, the one for sentences and the one for characters.
constexpr int kMaxParagraphMinimum = 100000;
}

TFormInsertNumbering::TFormInsertNumbering(QWidget *parent) : TTMSIniStyleableRepositoryForm(parent)
{
    setObjectName(QStringLiteral("FormInsertNumbering"));
    setWindowTitle(tr("Insert Numbering"));
    auto *central = named<QWidget>(this, QStringLiteral("PanelClient"));
    setCentralWidget(central);
    auto *v = new QVBoxLayout(central);

    ui.RadioGroupParaLocation = named<lx::TRadioGroup>(
        central, QStringLiteral("RadioGroupParaLocation"), tr("paragraph location"));
    ui.RadioGroupParaLocation->SetItems({tr("at the start"), tr("at the end")});
    // Item 0 is "at the start"; ElPopupButtonOKClick relies on this order of the items.
    ui.RadioGroupParaLocation->SetItemIndex(0);
    v->addWidget(ui.RadioGroupParaLocation);

    auto *g = new QGridLayout;
    ui.LabelTemplate = named<QLabel>(central, QStringLiteral("LabelTemplate"),
                                     tr("insertion template (# = the number)"));
    // The comma parts the paragraph's template from the sentences' (without it every
    // sentence mark after the first "#" would keep a literal "#").
    ui.ElEditTemplate = named<QLineEdit>(central, QStringLiteral("ElEditTemplate"),
                                         QStringLiteral("<para \"#\">,<s \"#\">"));
    ui.ElEditTemplate->setToolTip(tr("The paragraph's template, a comma, then the template of "
                                     "each sentence; # stands for the number."));
    ui.ElEditTemplate->setMinimumWidth(220);
    ui.LabelRequired = named<QLabel>(central, QStringLiteral("LabelRequired"),
                                     tr("only if containing (or leave blank)"));
    ui.ElEditRequired = named<QLineEdit>(central, QStringLiteral("ElEditRequired"));
    ui.LabelMinSentences = named<QLabel>(central, QStringLiteral("LabelMinSentences"),
                                         tr("only if paragraph has at least (sentences)"));
    ui.ElSpinEditMinSentences = named<QSpinBox>(central, QStringLiteral("ElSpinEditMinSentences"));
    // A QSpinBox stops at 99 unless its range is widened, and it clamps values outside the range,
    // so the range is set before the value. A minimum of 0 asks nothing of the paragraph.
    ui.ElSpinEditMinSentences->setRange(0, kMaxParagraphMinimum);
    ui.ElSpinEditMinSentences->setValue(2);
    ui.LabelMinCharacters = named<QLabel>(central, QStringLiteral("LabelMinCharacters"),
                                          tr("only if paragraph has at least (characters)"));
    ui.ElSpinEditMinCharacters =
        named<QSpinBox>(central, QStringLiteral("ElSpinEditMinCharacters"));
    ui.ElSpinEditMinCharacters->setRange(0, kMaxParagraphMinimum);
    ui.ElSpinEditMinCharacters->setValue(50);
    g->addWidget(ui.LabelTemplate, 0, 0);
    g->addWidget(ui.ElEditTemplate, 0, 1);
    g->addWidget(ui.LabelRequired, 1, 0);
    g->addWidget(ui.ElEditRequired, 1, 1);
    g->addWidget(ui.LabelMinSentences, 2, 0);
    g->addWidget(ui.ElSpinEditMinSentences, 2, 1);
    g->addWidget(ui.LabelMinCharacters, 3, 0);
    g->addWidget(ui.ElSpinEditMinCharacters, 3, 1);
    g->setColumnStretch(1, 1);
    v->addLayout(g);

    // The row is appended to the end of v, so this call has to follow the options for the buttons
    // to sit below them. No Help button is asked for, as this form sets no help context.
    const TOptionDialogButtons buttons = AddOptionDialogButtons(
        this, v, QStringLiteral("ElPopupButtonOK"), false, [this] { ElPopupButtonOKClick(); });
    ui.ElPopupButtonOK = buttons.ok;
    ui.ButtonCancel = buttons.cancel;
}

// An input added to the form has to be listed here too if its value is to be kept. The labels and
// buttons hold nothing to keep.
QList<QWidget *> TFormInsertNumbering::KeptInputs() const
{
    return {ui.RadioGroupParaLocation, ui.ElEditRequired, ui.ElEditTemplate,
            ui.ElSpinEditMinSentences, ui.ElSpinEditMinCharacters};
}

// Works on a local record so that a refused template leaves specifications as it was and the
// dialog open.
void TFormInsertNumbering::ElPopupButtonOKClick()
{
    TNumberInsertRec rec;
    // Just item 1, "at the end", gives false. With nothing selected (index -1) the number goes at
    // the start.
    rec.at_para_start = ui.RadioGroupParaLocation->ItemIndex() != 1;
    // Trimming makes a box of spaces count as blank, which the label offers as "no condition". The
    // template below is taken as typed, since spaces in it may belong to the inserted text.
    rec.required_text = ui.ElEditRequired->text().trimmed();
    rec.template_ = ui.ElEditTemplate->text();
    rec.min_sentences = ui.ElSpinEditMinSentences->value();
    rec.min_characters = ui.ElSpinEditMinCharacters->value();
    // One "#" anywhere is enough to pass: "<s>" is refused, "<s \"#\">" is accepted. The check
    // does not look for the comma or test the two parts separately.
    if (!rec.template_.contains(u'#')) {
        lx::FormNotFilled(this, lx::Res(u"_LXTemplateNeedsHash"));
        return;
    }
    specifications = rec;
    SetModalResult(lx::mrOk);
}
