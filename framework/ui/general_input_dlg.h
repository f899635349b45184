#pragma once

// A small modal dialog that asks for one line of text, with a prompt and help; alternatively
// it offers two option buttons.

#include "platform/styled_forms/styleable_form.h"

#include <QPointer>

#include <cstdint>

class QComboBox;
class QLabel;
class QPushButton;

class TGeneralInputDlg : public TTMSStyleableRepositoryForm
{
    Q_OBJECT
public:
    explicit TGeneralInputDlg(QWidget *parent = nullptr);

    // Shows the prompt with InitialValue in the edit box; true when closed with OK.
    bool Execute(const QString &aPrompt, const QString &InitialValue, std::int32_t aHelpContext);
    bool Execute(const QString &aPrompt, std::int32_t InitialValue, std::int32_t aHelpContext);
    // Offers the choice; true when closed with OK; BotaoPressed tells which option.
    bool GetAlternative(const QString &aPrompt, std::int32_t aHelpContext);

    // The next showings are centred on form (the screen's centre when none or gone).
    void SetCentreOn(QWidget *form) { m_centreOn = form; }

    QString GetInputText() const;
    void SetInputText(const QString &text);
    // The edit box's text as a whole number; -1 when it is not one.
    std::int32_t GetInputInteger() const;
    QString PromptText() const;
    QString TopicText() const;
    void SetTopicText(const QString &text);

    struct Ui
    {
        QLabel *LabelPrompt = nullptr;
        QComboBox *ElComboBox1 = nullptr;
        QPushButton *ButtonOK = nullptr;
        QPushButton *ButtonHelp = nullptr;
        QPushButton *AdvGlowButtonOption1 = nullptr;
        QPushButton *AdvGlowButtonOption2 = nullptr;
        QLabel *LabelTopic = nullptr;
    };
    Ui ui;

    // 0 none, 1 the first option button, 2 the second.
    std::int32_t BotaoPressed = 0;
    bool offering_alternatives = false;

protected:
    void DoCreateStuff() override;
    void DoShowStuff() override;

private:
    QPointer<QWidget> m_centreOn;

    void AdvGlowButtonOption1Click();
    void AdvGlowButtonOption2Click();
    void ButtonHelpClick();
};
