#pragma once

// The XML to simplify: the spans from a start text to an end text, and the attributes to remove
// inside each.

#include "platform/styled_forms/styleable_form.h"
#include "programs/recaster/conversion_types.h"

#include <QStringList>

class QLabel;
class QLineEdit;
class QPushButton;

class TFormSimplifyXML : public TTMSStyleableRepositoryForm
{
    Q_OBJECT
public:
    explicit TFormSimplifyXML(QWidget *parent = nullptr);

    struct Ui
    {
        QLabel *LabelXMLStart = nullptr;
        QLineEdit *ElEditXMLStart = nullptr;
        QLabel *LabelXMLEnd = nullptr;
        QLineEdit *ElEditXMLEnd = nullptr;
        QLabel *LabelRemovals = nullptr;
        QLineEdit *ElEditRemovals = nullptr;
        QLabel *LabelExample = nullptr;
        QPushButton *ButtonOK = nullptr;
        QPushButton *ButtonCancel = nullptr;
        QPushButton *ButtonHelp = nullptr;
    };
    Ui ui;

    // Set by OK.
    TXML_SimplicationRec XML_Simplifications;

    // The attribute names of a removal text: the text is cut at every '"*"'; each piece before
    // a cut, trimmed, without a leading ";" or "'" and trimmed again, is a name when not empty.
    static QStringList RemovalsOf(const QString &text);

    void ButtonOKClick();

protected:
    void DoCreateStuff() override;
};
