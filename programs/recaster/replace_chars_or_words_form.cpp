/*
 * Runs the dialog that says what to replace in the texts, by characters or by a match list of
 * words. Two checkable groups hold the inputs, and the constructor starts with the characters
 * group ticked. ButtonOKClick clears the earlier choice, takes the first ticked group, characters
 * before words, and fills the public fields from it. The dialog closes with mrOk just when a
 * choice has been accepted; otherwise a message appears and it stays open.
 */
#include "programs/recaster/replace_chars_or_words_form.h"

#include "platform/dialogs/dialogs.h"
#include "platform/resources/resources.h"
#include "platform/system/native_names.h"
#include "platform/widgets/choosers.h"
#include "platform/widgets/named.h"
#include "programs/recaster/option_dialog_buttons.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using lx::named;

TFormReplaceCharsOrWords::TFormReplaceCharsOrWords(QWidget *parent)
    : TTMSStyleableRepositoryForm(parent)
{
    setObjectName(QStringLiteral("FormReplaceCharsOrWords"));
    setWindowTitle(tr("Remove or replace words or characters"));
    auto *central = named<QWidget>(this, QStringLiteral("PanelClient"));
    setCentralWidget(central);
    auto *v = new QVBoxLayout(central);

    ui.GroupBoxCharacters =
        named<QGroupBox>(central, QStringLiteral("GroupBoxCharacters"), tr("Characters"));
    // A checkable group box disables its contents while it is unticked, so the tick both shows the
    // choice and guards the inputs. ButtonOKClick reads this tick.
    ui.GroupBoxCharacters->setCheckable(true);
    ui.GroupBoxCharacters->setChecked(true);
    {
        // The group box is the parent of these widgets and carries their grid, so they are enabled
        // and disabled along with it.
        QWidget *b = ui.GroupBoxCharacters;
        auto *g = new QGridLayout(b);
        ui.LabelCharsToReplace =
            named<QLabel>(b, QStringLiteral("LabelCharsToReplace"), tr("characters to replace"));
        ui.ElEditCharsToReplace = named<QLineEdit>(b, QStringLiteral("ElEditCharsToReplace"));
        ui.ElEditCharsToReplace->setMinimumWidth(220);
        ui.LabelReplaceChar =
            named<QLabel>(b, QStringLiteral("LabelReplaceChar"), tr("with this character"));
        ui.ElEditReplaceChar = named<QLineEdit>(b, QStringLiteral("ElEditReplaceChar"));
        // Narrow because a single character is expected, though the width does not limit what can
        // be typed; ButtonOKClick takes the first character.
        ui.ElEditReplaceChar->setMaximumWidth(60);
        ui.ElEditReplaceChar->setToolTip(tr("Leave blank to remove the characters."));
        g->addWidget(ui.LabelCharsToReplace, 0, 0);
        g->addWidget(ui.ElEditCharsToReplace, 0, 1);
        g->addWidget(ui.LabelReplaceChar, 1, 0);
        g->addWidget(ui.ElEditReplaceChar, 1, 1, Qt::AlignLeft);
        g->setColumnStretch(1, 1);
    }
    v->addWidget(ui.GroupBoxCharacters);

    ui.GroupBoxWords = named<QGroupBox>(central, QStringLiteral("GroupBoxWords"), tr("Words"));
    ui.GroupBoxWords->setCheckable(true);
    ui.GroupBoxWords->setChecked(false);
    {
        QWidget *b = ui.GroupBoxWords;
        auto *g = new QGridLayout(b);
        ui.LabelMatchList =
            named<QLabel>(b, QStringLiteral("LabelMatchList"), tr("match list file"));
        ui.ElFileNameEditMatchList =
            named<lx::TFileOrFolderEdit>(b, QStringLiteral("ElFileNameEditMatchList"));
        ui.ElFileNameEditMatchList->setKind(lx::TFileOrFolderEdit::Kind::OpenFile);
        g->addWidget(ui.LabelMatchList, 0, 0);
        g->addWidget(ui.ElFileNameEditMatchList, 0, 1);
        g->setColumnStretch(1, 1);
    }
    // Match lists are loaded by the list store, which this version does not have yet.
    ui.GroupBoxWords->setEnabled(false);
    ui.GroupBoxWords->setToolTip(tr("Not available in this version yet"));
    v->addWidget(ui.GroupBoxWords);

    const TOptionDialogButtons buttons = AddOptionDialogButtons(this, v, QStringLiteral("ButtonOK"),
                                                                false, [this] { ButtonOKClick(); });
    ui.ButtonOK = buttons.ok;
    ui.ButtonCancel = buttons.cancel;
}

// The three fields reset here keep nothing from an earlier OK, so a refused click leaves both
// flags false. characters_to_replace and match_list_fname are not cleared and mean something only
// while their own flag is true.
void TFormReplaceCharsOrWords::ButtonOKClick()
{
    replacing_characters = false;
    replacing_words = false;
    replace_char = 0;
    if (ui.GroupBoxCharacters->isChecked()) {
        // Trimming turns a box of spaces into a blank one, which means removal. The result is
        // written back so that the box shows what will be used.
        const QString with = ui.ElEditReplaceChar->text().trimmed();
        ui.ElEditReplaceChar->setText(with);
        // Of a longer text the first character counts: "ab" gives "a". With an empty box
        // replace_char stays 0, and the characters are removed.
        if (!with.isEmpty())
            replace_char = with.at(0).unicode();
        // Not trimmed, unlike the replacement, so a space typed here is one of the characters to
        // replace.
        characters_to_replace = ui.ElEditCharsToReplace->text();
        replacing_characters = true;
        // This branch ends the dialog without looking at the words group, so characters win if
        // both groups are ticked.
        SetModalResult(lx::mrOk);
    } else if (ui.GroupBoxWords->isChecked()) {
        const QString name = ui.ElFileNameEditMatchList->text().trimmed();
        // A blank name and a name with no file behind it end in the same message, and
        // match_list_fname then keeps its earlier value.
        if (!name.isEmpty() && lx::files::FileExists(name)) {
            match_list_fname = name;
            replacing_words = true;
            SetModalResult(lx::mrOk);
        } else {
            lx::FailedToFind(this, name);
        }
    } else {
        // Reached when neither group is ticked; the dialog stays open so that the user can choose.
        lx::FormNotFilled(this, lx::FormatRes(u"_LXNoXSelected", {lx::Res(u"_LXItem")}));
    }
}
