/*
 * Runs a modal dialog that asks either for a text or number, or for a choice between two buttons.
 * offering_alternatives selects the mode: DoCreateStuff resets it to text entry, and DoShowStuff
 * shows or hides the widgets to suit. Execute fills in the prompt and the field, then waits in
 * ShowModal for the modal result. Afterwards the caller reads GetInputText or GetInputInteger, or
 * BotaoPressed for the choice.
 */
#include "framework/ui/general_input_dlg.h"

#include "framework/ui/tool_data_module.h"
#include "platform/dialogs/dialogs.h"
#include "platform/styled_forms/button_images.h"
#include "platform/widgets/named.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TGeneralInputDlg::TGeneralInputDlg(QWidget *parent) : TTMSStyleableRepositoryForm(parent)
{
    setObjectName(QStringLiteral("GeneralInputDlg"));
    setWindowTitle(tr("Input"));
    auto *central = new QWidget(this);
    setCentralWidget(central);
    ui.LabelTopic = lx::named<QLabel>(central, QStringLiteral("LabelTopic"), tr("Topic"));
    ui.LabelPrompt = lx::named<QLabel>(central, QStringLiteral("LabelPrompt"));
    ui.LabelPrompt->setWordWrap(true);
    ui.ElComboBox1 = lx::named<QComboBox>(central, QStringLiteral("ElComboBox1"));
    // lineEdit() is null unless the combo box is editable, so this must come before the
    // returnPressed connection below. Switching editing off later would delete that line edit, and
    // the connection with it.
    ui.ElComboBox1->setEditable(true);
    ui.ElComboBox1->setMinimumWidth(320);
    ui.ButtonOK = lx::named<QPushButton>(central, QStringLiteral("ButtonOK"), tr("OK"));
    ui.ButtonOK->setDefault(true);
    ui.ButtonHelp = lx::named<QPushButton>(central, QStringLiteral("ButtonHelp"), tr("Help"));
    ui.AdvGlowButtonOption1 =
        lx::named<QPushButton>(central, QStringLiteral("AdvGlowButtonOption1"), tr("One"));
    ui.AdvGlowButtonOption2 =
        lx::named<QPushButton>(central, QStringLiteral("AdvGlowButtonOption2"), tr("Two"));

    auto *layout = new QVBoxLayout(central);
    layout->addWidget(ui.LabelTopic);
    layout->addWidget(ui.LabelPrompt);
    layout->addWidget(ui.ElComboBox1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ui.AdvGlowButtonOption1);
    buttons->addWidget(ui.AdvGlowButtonOption2);
    buttons->addStretch(1);
    buttons->addWidget(ui.ButtonOK);
    buttons->addWidget(ui.ButtonHelp);
    layout->addLayout(buttons);

    connect(ui.ButtonOK, &QPushButton::clicked, this, [this] { SetModalResult(lx::mrOk); });
    connect(ui.ElComboBox1->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { SetModalResult(lx::mrOk); });
    connect(ui.AdvGlowButtonOption1, &QPushButton::clicked, this,
            [this] { AdvGlowButtonOption1Click(); });
    connect(ui.AdvGlowButtonOption2, &QPushButton::clicked, this,
            [this] { AdvGlowButtonOption2Click(); });
    connect(ui.ButtonHelp, &QPushButton::clicked, this, [this] { ButtonHelpClick(); });
}

void TGeneralInputDlg::DoCreateStuff()
{
    TTMSStyleableRepositoryForm::DoCreateStuff();
    ui.ElComboBox1->clearEditText();
    // The choice mode has to be set after this has run and before the dialog is shown.
    offering_alternatives = false;
    lx::SetButtonImage(ui.ButtonHelp, lx::kImageHelp);
    lx::SetButtonImage(ui.ButtonOK, lx::kImageOK);
}

void TGeneralInputDlg::DoShowStuff()
{
    TTMSStyleableRepositoryForm::DoShowStuff();
    if (m_centreOn) {
        // The frame rectangle includes the window's borders and title bar, so the whole window is
        // centred, not just its contents.
        QRect frame = frameGeometry();
        frame.moveCenter(m_centreOn->frameGeometry().center());
        move(frame.topLeft());
    }
    // The prompt and Help are left alone in both modes; OK can go in choice mode because the
    // option buttons set the modal result themselves.
    ui.LabelTopic->setVisible(offering_alternatives);
    ui.AdvGlowButtonOption1->setVisible(offering_alternatives);
    ui.AdvGlowButtonOption2->setVisible(offering_alternatives);
    ui.ElComboBox1->setVisible(!offering_alternatives);
    ui.ButtonOK->setVisible(!offering_alternatives);
    if (!offering_alternatives) {
        ui.ElComboBox1->setEditable(true);
        ui.ElComboBox1->setFocus();
    }
}

bool TGeneralInputDlg::Execute(const QString &aPrompt, const QString &InitialValue,
                               std::int32_t aHelpContext)
{
    ui.LabelPrompt->setText(aPrompt);
    ui.ElComboBox1->setEditText(InitialValue);
    SetHelpContext(aHelpContext);
    // Both option buttons also give mrOk, so true alone doesn't tell which was pressed.
    return ShowModal() == lx::mrOk;
}

bool TGeneralInputDlg::Execute(const QString &aPrompt, std::int32_t InitialValue,
                               std::int32_t aHelpContext)
{
    return Execute(aPrompt, QString::number(InitialValue), aHelpContext);
}

bool TGeneralInputDlg::GetAlternative(const QString &aPrompt, std::int32_t aHelpContext)
{
    // Clearing the last choice leaves 0 when the dialog is closed without an option. The mode is
    // not set here: offering_alternatives must already be true for the options to show.
    BotaoPressed = 0;
    return Execute(aPrompt, QString(), aHelpContext);
}

QString TGeneralInputDlg::GetInputText() const
{
    return ui.ElComboBox1->currentText();
}

void TGeneralInputDlg::SetInputText(const QString &text)
{
    ui.ElComboBox1->setEditText(text);
}

std::int32_t TGeneralInputDlg::GetInputInteger() const
{
    bool ok = false;
    const int v = GetInputText().trimmed().toInt(&ok);
    // " 42 " gives 42, while "4.5", an empty field or a number beyond int gives -1. A typed -1
    // looks the same as a failure.
    return ok ? v : -1;
}

QString TGeneralInputDlg::PromptText() const
{
    return ui.LabelPrompt->text();
}

QString TGeneralInputDlg::TopicText() const
{
    return ui.LabelTopic->text();
}

void TGeneralInputDlg::SetTopicText(const QString &text)
{
    ui.LabelTopic->setText(text);
}

void TGeneralInputDlg::AdvGlowButtonOption1Click()
{
    // Recorded before the modal result, so that the choice is ready when ShowModal returns.
    BotaoPressed = 1;
    SetModalResult(lx::mrOk);
}

void TGeneralInputDlg::AdvGlowButtonOption2Click()
{
    BotaoPressed = 2;
    SetModalResult(lx::mrOk);
}

void TGeneralInputDlg::ButtonHelpClick()
{
    // Without a data module the button does nothing.
    if (auto *dm = TDataModuleLantrovex::instance())
        dm->HandleAHelpFileChoice(HelpContext());
}
