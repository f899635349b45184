#pragma once

// Routines of the forms that recaster, dossierkit and glyphcensus share: a styled dialog that
// keeps its settings in an ini file of its own, and creating a form on first use.

#include "platform/styled_forms/styleable_form.h"

#include <QList>
#include <QVariantMap>

#include <utility>

class QSettings;
class QWidget;

// A styled dialog whose settings go to "<read-write folder>/<objectName>.ini": its geometry and
// the values of the inputs KeptInputs names, read back at create and written each time it is
// closed, so that it reopens as last left.
class TTMSIniStyleableRepositoryForm : public TTMSStyleableRepositoryForm
{
    Q_OBJECT
public:
    using TTMSStyleableRepositoryForm::TTMSStyleableRepositoryForm;
    QString TheIniName() const override;

protected:
    // The inputs whose values the ini keeps (none unless a dialog names them).
    virtual QList<QWidget *> KeptInputs() const { return {}; }
    void readFormSettings(QSettings &ini) override;
    void writeFormSettings(QSettings &ini) override;
    void hideEvent(QHideEvent *event) override;
};

// The values the ini keeps for the inputs, by the inputs' object names; inputs it holds
// nothing for are left out.
QVariantMap ReadKeptInputs(QSettings &ini, const QList<QWidget *> &inputs);

// Puts kept values back into the inputs of the kinds WriteKeptInputs writes; inputs without a
// value in values are left as they are.
void ApplyKeptInputs(const QVariantMap &values, const QList<QWidget *> &inputs);

// Writes each input's value under its object name: the text of file-name edits, line edits and
// combo boxes, the value of spin boxes, the state of check and radio buttons, the item index of
// radio groups. Inputs of any other kind are not written.
void WriteKeptInputs(QSettings &ini, const QList<QWidget *> &inputs);

// Creates the form into formVariable when it is not set (owned by the caller's variable, run
// through create()). Returns (existed before, exists now).
template <class Form, class Holder>
std::pair<bool, bool> CreateFormIfUnassigned(Holder &formVariable)
{
    const bool existed = static_cast<bool>(formVariable);
    if (!existed) {
        formVariable = Holder(new Form());
        formVariable->create();
    }
    return {existed, static_cast<bool>(formVariable)};
}
