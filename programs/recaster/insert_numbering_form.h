#pragma once

// The numbering to insert into paragraphs and sentences: where, with what template, and for
// which paragraphs. The dialog keeps its values in its own ini file.

#include "framework/ui/ini_styleable_form.h"
#include "programs/recaster/conversion_types.h"

#include <QList>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace lx {
class TRadioGroup;
}

class TFormInsertNumbering : public TTMSIniStyleableRepositoryForm
{
    Q_OBJECT
public:
    explicit TFormInsertNumbering(QWidget *parent = nullptr);

    struct Ui
    {
        lx::TRadioGroup *RadioGroupParaLocation = nullptr;
        QLabel *LabelRequired = nullptr;
        QLineEdit *ElEditRequired = nullptr;
        QLabel *LabelTemplate = nullptr;
        QLineEdit *ElEditTemplate = nullptr;
        QLabel *LabelMinSentences = nullptr;
        QSpinBox *ElSpinEditMinSentences = nullptr;
        QLabel *LabelMinCharacters = nullptr;
        QSpinBox *ElSpinEditMinCharacters = nullptr;
        QPushButton *ElPopupButtonOK = nullptr;
        QPushButton *ButtonCancel = nullptr;
    };
    Ui ui;

    // Set when the dialog closes with OK.
    TNumberInsertRec specifications;

    void ElPopupButtonOKClick();

protected:
    QList<QWidget *> KeptInputs() const override;
};
