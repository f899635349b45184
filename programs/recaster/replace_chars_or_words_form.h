#pragma once

// What to remove or replace in each text: characters (with one character, or removed), or the
// words of a match list.

#include "platform/styled_forms/styleable_form.h"

#include <QString>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lx {
class TFileOrFolderEdit;
}

class TFormReplaceCharsOrWords : public TTMSStyleableRepositoryForm
{
    Q_OBJECT
public:
    explicit TFormReplaceCharsOrWords(QWidget *parent = nullptr);

    struct Ui
    {
        QGroupBox *GroupBoxCharacters = nullptr;
        QLabel *LabelCharsToReplace = nullptr;
        QLineEdit *ElEditCharsToReplace = nullptr;
        QLabel *LabelReplaceChar = nullptr;
        QLineEdit *ElEditReplaceChar = nullptr;
        QGroupBox *GroupBoxWords = nullptr;
        QLabel *LabelMatchList = nullptr;
        lx::TFileOrFolderEdit *ElFileNameEditMatchList = nullptr;
        QPushButton *ButtonOK = nullptr;
        QPushButton *ButtonCancel = nullptr;
    };
    Ui ui;

    // Set by OK.
    bool replacing_characters = false;
    bool replacing_words = false;
    QString characters_to_replace;
    char16_t replace_char = 0; // 0: the characters are removed
    QString match_list_fname;

    void ButtonOKClick();
};
