#pragma once

// The multi-word units to mark: the file that lists them, whether to join their words with a
// character, wrap them in a tag or remove that tag again. The dialog keeps its values in its
// own ini file.

#include "framework/ui/ini_styleable_form.h"
#include "programs/recaster/conversion_types.h"

#include <QList>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lx {
class TFileOrFolderEdit;
}

class TFormMWUHandling : public TTMSIniStyleableRepositoryForm
{
    Q_OBJECT
public:
    explicit TFormMWUHandling(QWidget *parent = nullptr);

    struct Ui
    {
        QLabel *LabelMWUFile = nullptr;
        lx::TFileOrFolderEdit *ElFileNameEditMWU = nullptr;
        QPushButton *AdvGlowButtonEdit = nullptr;
        QCheckBox *CheckBoxCaseSensitive = nullptr;
        QCheckBox *CheckBoxInsertChar = nullptr;
        QLineEdit *ElEditUnderscoreChar = nullptr;
        QCheckBox *CheckBoxAddTags = nullptr;
        QLineEdit *ElEditTag = nullptr;
        QCheckBox *CheckBoxRemoving = nullptr;
        QPushButton *ButtonOK = nullptr;
        QPushButton *ButtonCancel = nullptr;
        QPushButton *ButtonHelp = nullptr;
    };
    Ui ui;

    // Set again by OK before the converter reads it; loaded is left for the converter.
    TMWUHandlingRec MWU_specifications;

    // The character box or the tag box changed (typed or set).
    void AChange(QLineEdit *box);
    void AdvGlowButtonEditClick();
    void ButtonOKClick();

protected:
    void DoCreateStuff() override;
    void DoShowStuff() override;
    QList<QWidget *> KeptInputs() const override;

private:
    // The joining character: the box's text when it is exactly one character, else "_".
    char16_t underscoreCharacter() const;
};
