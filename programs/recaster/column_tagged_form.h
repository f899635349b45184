#pragma once

// The column template of column-tagged text: which column of each line goes where, and with
// what mark-up around it.

#include "platform/styled_forms/styleable_form.h"
#include "programs/recaster/conversion_types.h"

#include <QList>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

class TFormColumnTagged : public TTMSStyleableRepositoryForm
{
    Q_OBJECT
public:
    explicit TFormColumnTagged(QWidget *parent = nullptr);

    struct Ui
    {
        QLabel *LabelTemplate = nullptr;
        QLineEdit *ElEditTemplate = nullptr;
        QLabel *LabelExamples = nullptr;
        QPushButton *ButtonOK = nullptr;
        QPushButton *ButtonCancel = nullptr;
        QPushButton *ButtonHelp = nullptr;
    };
    Ui ui;

    // One entry per "/"-separated piece of the template: the piece with its column digit
    // replaced by U+0001 and that column (1 to 9), or an empty entry for a piece without one.
    // Set when the dialog closes with OK.
    QList<TColumnTaggedTemplatePair> Templates;

    // The entries of a template; empty when no piece names a column.
    static QList<TColumnTaggedTemplatePair> TemplatesOf(const QString &templateText);

    void ButtonOKClick();
};
