/*
 * Keeps the values of a form's inputs in an ini file named after the form. Reading takes two
 * steps, from the ini into a map keyed by object name and from the map into the widgets, while
 * writing goes straight from the widgets to the ini. The list from KeptInputs drives both
 * directions, so the object names in it must be unique and stay the same between runs. A hide made
 * by the program triggers the save.
 */
#include "framework/ui/ini_styleable_form.h"

#include "platform/settings_library/pivotlib.h"
#include "platform/widgets/choosers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHideEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>

QString TTMSIniStyleableRepositoryForm::TheIniName() const
{
    // The object name must be set before this is called, because it becomes the file name: "Abc"
    // gives "<folder>/Abc.ini". The slash is added only when the folder lacks one.
    QString dir = GetUserReadWriteFolder();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir + objectName() + QStringLiteral(".ini");
}

void TTMSIniStyleableRepositoryForm::readFormSettings(QSettings &ini)
{
    TTMSStyleableRepositoryForm::readFormSettings(ini);
    const QList<QWidget *> inputs = KeptInputs();
    ApplyKeptInputs(ReadKeptInputs(ini, inputs), inputs);
}

void TTMSIniStyleableRepositoryForm::writeFormSettings(QSettings &ini)
{
    TTMSStyleableRepositoryForm::writeFormSettings(ini);
    WriteKeptInputs(ini, KeptInputs());
}

void TTMSIniStyleableRepositoryForm::hideEvent(QHideEvent *event)
{
    TTMSStyleableRepositoryForm::hideEvent(event);
    // A spontaneous hide comes from the window system, for instance when the window is minimised,
    // and saves nothing.
    if (!event->spontaneous())
        saveFormSettings();
}

QVariantMap ReadKeptInputs(QSettings &ini, const QList<QWidget *> &inputs)
{
    QVariantMap values;
    // An input without a key gets no entry, so on a first run the widget keeps the value it was
    // created with.
    for (const QWidget *w : inputs)
        if (ini.contains(w->objectName()))
            values.insert(w->objectName(), ini.value(w->objectName()));
    return values;
}

void ApplyKeptInputs(const QVariantMap &values, const QList<QWidget *> &inputs)
{
    for (QWidget *w : inputs) {
        const auto it = values.constFind(w->objectName());
        if (it == values.cend())
            continue;
        if (auto *edit = qobject_cast<lx::TFileOrFolderEdit *>(w))
            edit->setText(it->toString());
        else if (auto *line = qobject_cast<QLineEdit *>(w))
            line->setText(it->toString());
        else if (auto *spin = qobject_cast<QSpinBox *>(w))
            spin->setValue(it->toInt());
        else if (auto *check = qobject_cast<QCheckBox *>(w))
            check->setChecked(it->toBool());
        else if (auto *radio = qobject_cast<QRadioButton *>(w))
            radio->setChecked(it->toBool());
        else if (auto *group = qobject_cast<lx::TRadioGroup *>(w))
            group->SetItemIndex(it->toInt());
        else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            // An item of the list is chosen as such; other text is typed in.
            const int index = combo->findText(it->toString());
            // findText gives -1 when no item matches the whole text, case included. setEditText
            // then has an effect only on an editable combo box.
            if (index >= 0)
                combo->setCurrentIndex(index);
            else
                combo->setEditText(it->toString());
        }
    }
}

void WriteKeptInputs(QSettings &ini, const QList<QWidget *> &inputs)
{
    for (QWidget *w : inputs) {
        QVariant value;
        if (auto *edit = qobject_cast<lx::TFileOrFolderEdit *>(w))
            value = edit->text();
        else if (auto *line = qobject_cast<QLineEdit *>(w))
            value = line->text();
        else if (auto *spin = qobject_cast<QSpinBox *>(w))
            value = spin->value();
        else if (auto *check = qobject_cast<QCheckBox *>(w))
            value = check->isChecked();
        else if (auto *radio = qobject_cast<QRadioButton *>(w))
            value = radio->isChecked();
        else if (auto *group = qobject_cast<lx::TRadioGroup *>(w))
            value = group->ItemIndex();
        else if (auto *combo = qobject_cast<QComboBox *>(w))
            value = combo->currentText();
        // The value is still invalid when the widget is of none of the kinds above, and no key is
        // written for it.
        if (value.isValid())
            ini.setValue(w->objectName(), value);
    }
}
