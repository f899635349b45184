/*
 * Runs the dialog that chooses how multi-word units are marked, joined or stripped of their
 * markup. Creation resets the record, and showing the form unticks removal and loads the cluster
 * tag shared with the suite. Typing in the character or tag box goes through AChange, which
 * updates the record and ticks the matching option. OK reads the widgets afresh, completes the
 * tag, makes its checks, and then stores both the shared tag and the record.
 */
#include "programs/recaster/mwu_handling_form.h"

#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/file_editing.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/styled_forms/button_images.h"
#include "platform/widgets/choosers.h"
#include "platform/widgets/named.h"
#include "programs/recaster/option_dialog_buttons.h"
#include "runtime/text/markup.h"
#include "runtime/text_forms.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using lx::named;

namespace {
// Used both as the form's help context and for the removal question in ButtonOKClick.
constexpr int kHelpMWU = 6300;
// Labels and patterns alternate, parted by "|"; several patterns under one label are parted by
// ";".
const QString kMWUFileFilter =
    QStringLiteral("All files (*.*)|*.*|Text files (*.txt)|*.txt|Web files "
                   "(*.xml;*.htm;*.html)|*.xml;*.htm;*.html|");
} // namespace

TFormMWUHandling::TFormMWUHandling(QWidget *parent) : TTMSIniStyleableRepositoryForm(parent)
{
    setObjectName(QStringLiteral("FormMWUHandling"));
    setWindowTitle(tr("Multi-word units"));
    SetHelpContext(kHelpMWU);
    auto *central = named<QWidget>(this, QStringLiteral("PanelClient"));
    setCentralWidget(central);
    auto *v = new QVBoxLayout(central);
    auto *g = new QGridLayout;

    ui.LabelMWUFile = named<QLabel>(central, QStringLiteral("LabelMWUFile"), tr("Multi-word file"));
    ui.ElFileNameEditMWU =
        named<lx::TFileOrFolderEdit>(central, QStringLiteral("ElFileNameEditMWU"));
    ui.ElFileNameEditMWU->setKind(lx::TFileOrFolderEdit::Kind::OpenFile);
    ui.ElFileNameEditMWU->setMinimumWidth(300);
    ui.AdvGlowButtonEdit =
        named<QPushButton>(central, QStringLiteral("AdvGlowButtonEdit"), tr("Edit"));
    ui.CheckBoxCaseSensitive =
        named<QCheckBox>(central, QStringLiteral("CheckBoxCaseSensitive"), tr("case sensitive"));
    ui.CheckBoxCaseSensitive->setChecked(true);
    ui.CheckBoxInsertChar =
        named<QCheckBox>(central, QStringLiteral("CheckBoxInsertChar"), tr("replace space with"));
    // The same character is the fallback in underscoreCharacter and the starting value in
    // DoCreateStuff; keep the three in step.
    ui.ElEditUnderscoreChar =
        named<QLineEdit>(central, QStringLiteral("ElEditUnderscoreChar"), QStringLiteral("_"));
    ui.ElEditUnderscoreChar->setMaximumWidth(60);
    ui.CheckBoxAddTags =
        named<QCheckBox>(central, QStringLiteral("CheckBoxAddTags"), tr("insert mark-up"));
    ui.ElEditTag = named<QLineEdit>(central, QStringLiteral("ElEditTag"));
    ui.CheckBoxRemoving =
        named<QCheckBox>(central, QStringLiteral("CheckBoxRemoving"), tr("remove this markup"));

    g->addWidget(ui.LabelMWUFile, 0, 0);
    g->addWidget(ui.ElFileNameEditMWU, 0, 1, 1, 2);
    g->addWidget(ui.AdvGlowButtonEdit, 0, 3);
    g->addWidget(ui.CheckBoxCaseSensitive, 1, 0);
    g->addWidget(ui.CheckBoxInsertChar, 2, 0);
    g->addWidget(ui.ElEditUnderscoreChar, 2, 1);
    g->addWidget(ui.CheckBoxAddTags, 3, 0);
    g->addWidget(ui.ElEditTag, 3, 1, 1, 2);
    g->addWidget(ui.CheckBoxRemoving, 4, 1, 1, 2);
    g->setColumnStretch(2, 1);
    v->addLayout(g);

    const TOptionDialogButtons buttons = AddOptionDialogButtons(this, v, QStringLiteral("ButtonOK"),
                                                                true, [this] { ButtonOKClick(); });
    ui.ButtonOK = buttons.ok;
    ui.ButtonCancel = buttons.cancel;
    ui.ButtonHelp = buttons.help;

    connect(ui.AdvGlowButtonEdit, &QPushButton::clicked, this,
            [this] { AdvGlowButtonEditClick(); });
    // A change of either box's text; Show's filling of the tag box ticks nothing.
    connect(ui.ElEditUnderscoreChar, &QLineEdit::textEdited, this,
            [this] { AChange(ui.ElEditUnderscoreChar); });
    connect(ui.ElEditTag, &QLineEdit::textEdited, this, [this] { AChange(ui.ElEditTag); });
}

void TFormMWUHandling::DoCreateStuff()
{
    TTMSIniStyleableRepositoryForm::DoCreateStuff();
    lx::SetButtonImage(ui.AdvGlowButtonEdit, lx::kImageEdit);
    ui.ElFileNameEditMWU->setFilter(kMWUFileFilter);
    ui.ElFileNameEditMWU->setFilterIndex(2);
    // The reset comes first because it replaces the whole record and would wipe the joining
    // character set after it.
    MWU_specifications = TMWUHandlingRec{};
    MWU_specifications.underscore_character = u'_';
}

// Removal has to be ticked anew on each showing, so a choice made earlier cannot carry over
// unnoticed. The tag is read again here because it belongs to the suite and not to this form.
void TFormMWUHandling::DoShowStuff()
{
    TTMSIniStyleableRepositoryForm::DoShowStuff();
    ui.CheckBoxRemoving->setChecked(false);
    ui.ElEditTag->setText(GetVocablerClusterTag());
}

// The tag box and the removal box are left out on purpose: DoShowStuff sets both whenever the form
// is shown.
QList<QWidget *> TFormMWUHandling::KeptInputs() const
{
    return {ui.ElFileNameEditMWU, ui.CheckBoxCaseSensitive, ui.CheckBoxInsertChar,
            ui.ElEditUnderscoreChar, ui.CheckBoxAddTags};
}

// An empty box gives "_", "-" gives "-", and "--" gives "_" because its size is 2. A character
// outside the basic plane takes two UTF-16 units, so it falls back to "_" as well.
char16_t TFormMWUHandling::underscoreCharacter() const
{
    const QString text = ui.ElEditUnderscoreChar->text();
    return text.size() == 1 ? text.at(0).unicode() : u'_';
}

// Both fields are refreshed whichever box changed; the argument decides just which option gets
// ticked. The caption shows the character that will really be used, so typing "--" shows "_".
// Emptying a box counts as a change too and ticks its option. The tag is stored here as typed;
// ButtonOKClick trims and brackets it.
void TFormMWUHandling::AChange(QLineEdit *box)
{
    MWU_specifications.underscore_character = underscoreCharacter();
    MWU_specifications.tag_on = ui.ElEditTag->text();
    ui.CheckBoxInsertChar->setText(
        lx::FormatRes(u"_LXInsertX", {QString(QChar(MWU_specifications.underscore_character))}));
    if (box == ui.ElEditUnderscoreChar)
        ui.CheckBoxInsertChar->setChecked(true);
    else if (box == ui.ElEditTag)
        ui.CheckBoxAddTags->setChecked(true);
}

// Does nothing without a name. The folder is added to a local copy, so the box keeps what the user
// typed: "units.txt" is looked for in the read-write folder, while an absolute path is used as it
// stands.
void TFormMWUHandling::AdvGlowButtonEditClick()
{
    QString name = ui.ElFileNameEditMWU->text().trimmed();
    if (name.isEmpty())
        return;
    // A bare name is the user's own file in the read-write folder.
    if (QDir::isRelativePath(name))
        name = QDir(GetUserReadWriteFolder()).filePath(name);
    (void)TryToEdit(this, name);
}

// Both refusals, a "no" to the removal question and a missing file name, return before anything is
// stored, so the dialog stays open and the shared tag is unchanged.
void TFormMWUHandling::ButtonOKClick()
{
    // Starting from the current record carries over the fields that are not assigned below, such
    // as loaded.
    TMWUHandlingRec rec = MWU_specifications;
    rec.removing = ui.CheckBoxRemoving->isChecked();
    rec.case_sensitive = ui.CheckBoxCaseSensitive->isChecked();
    rec.filename = ui.ElFileNameEditMWU->text().trimmed();
    rec.underscore_character = underscoreCharacter();
    QString tag = ui.ElEditTag->text().trimmed();
    // A tag lacking either bracket is completed, so "mw" and "<mw" both go through
    // Angle_Bracketed, while "<mw>" is left alone. An empty tag stays empty.
    if (!tag.isEmpty() && !(tag.startsWith(u'<') && tag.endsWith(u'>')))
        tag = Angle_Bracketed(tag);
    rec.tag_on = tag;
    // Derived from the completed tag, so it has to follow the bracketing above.
    rec.tag_off = lx::markup::SameTagButSwitchedOff(tag);
    rec.insert_char = ui.CheckBoxInsertChar->isChecked();
    rec.add_tags = ui.CheckBoxAddTags->isChecked();
    // The question is put just when removal is ticked; otherwise the && skips it.
    if (rec.removing && !lx::AreYouSureYouWantTo(
                            this, lx::FormatRes(u"_LXRemoveXQ", {lx::Res(u"_LXMarkup")}), kHelpMWU))
        return;
    if (rec.filename.isEmpty()) {
        lx::FormNotFilled(this, lx::Res(u"_LXMultiWordFileNeeded"));
        return;
    }
    // The cluster tag is the suite's: the word-list tool joins the same units with it.
    SetVocablerClusterTag(tag);
    // Stored before the dialog closes, so the full record is in place once mrOk is set.
    MWU_specifications = rec;
    SetModalResult(lx::mrOk);
}
