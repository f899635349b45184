#include "platform/widgets/choosers.h"

#include "platform/widgets/filename_edit.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace lx {

TFileOrFolderEdit::TFileOrFolderEdit(QWidget *parent) : QWidget(parent)
{
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edit"));
    m_browse = new QToolButton(this);
    m_browse->setObjectName(QStringLiteral("browse"));
    m_browse->setText(QStringLiteral("..."));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_browse);
    setFocusProxy(m_edit);
    connect(m_browse, &QToolButton::clicked, this, [this] { (void)browse(); });
}

QString TFileOrFolderEdit::text() const
{
    return m_edit->text();
}

void TFileOrFolderEdit::setText(const QString &text)
{
    m_edit->setText(text);
}

TFileOrFolderEdit::Chooser &TFileOrFolderEdit::chooser()
{
    static Chooser c;
    return c;
}

QString TFileOrFolderEdit::startDir() const
{
    const QFileInfo info(text().trimmed());
    if (!text().trimmed().isEmpty()) {
        if (info.isDir())
            return info.absoluteFilePath();
        if (info.absoluteDir().exists())
            return info.absolutePath();
    }
    return m_initialDir;
}

QString TFileOrFolderEdit::DialogFilter(const QString &filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            continue;
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        // "*.*" means every name, also one without a dot.
        for (QString &p : patterns)
            if (p == QLatin1String("*.*"))
                p = QStringLiteral("*");
        QString description = parts[i];
        const qsizetype bracket = description.indexOf(u'(');
        if (bracket > 0)
            description = description.left(bracket).trimmed();
        out.append(description + QStringLiteral(" (") + patterns.join(u' ') + u')');
    }
    return out.join(QStringLiteral(";;"));
}

QString TFileOrFolderEdit::SelectedDialogFilter() const
{
    const QStringList entries = DialogFilter(m_filter).split(QStringLiteral(";;"));
    const int i = m_filterIndex >= 1 && m_filterIndex <= entries.size() ? m_filterIndex - 1 : 0;
    return entries.value(i);
}

bool TFileOrFolderEdit::browse()
{
    QString name;
    if (chooser()) {
        name = chooser()(*this);
    } else {
        const QString dir = startDir();
        // The user's dialog option (given by the input settings): 1 asks for the built-in dialog
        // rather than the desktop's.
        QFileDialog::Options options;
        if (property(kOpenAndSaveDialogOptionProperty).toInt() == 1)
            options |= QFileDialog::DontUseNativeDialog;
        switch (m_kind) {
        case Kind::Folder:
            name = QFileDialog::getExistingDirectory(this, QString(), dir,
                                                     options | QFileDialog::ShowDirsOnly);
            break;
        case Kind::OpenFile: {
            QString selected = SelectedDialogFilter();
            name = QFileDialog::getOpenFileName(this, QString(), dir, DialogFilter(m_filter),
                                                &selected, options);
            break;
        }
        case Kind::SaveFile: {
            QString selected = SelectedDialogFilter();
            name = QFileDialog::getSaveFileName(this, QString(), dir, DialogFilter(m_filter),
                                                &selected, options);
            if (!name.isEmpty() && !m_defaultExt.isEmpty() && QFileInfo(name).suffix().isEmpty())
                name += u'.' + m_defaultExt;
            break;
        }
        }
    }
    if (name.isEmpty())
        return false;
    setText(QDir::toNativeSeparators(name));
    Q_EMIT chosen(name);
    return true;
}

bool TFileOrFolderEdit::CheckFileOrFolderExists()
{
    const auto exists = [this] {
        const QString t = text().trimmed();
        if (t.isEmpty())
            return false;
        const QFileInfo info(t);
        return m_kind == Kind::Folder ? info.isDir() : info.exists();
    };
    if (exists())
        return true;
    return browse() && exists();
}

TFilterComboBox::TFilterComboBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
}

void TFilterComboBox::SetFileTypeItems(bool withOfficeFiles)
{
    clear();
    addItem(QStringLiteral("All files (*.*)"));
    addItem(QStringLiteral("Text files (*.txt)"));
    addItem(QStringLiteral("Web files (*.xml;*.htm;*.html)"));
    if (withOfficeFiles) {
        addItem(QStringLiteral("Excel files (*.xls;*.xlsx)"));
        addItem(QStringLiteral("Word files (*.doc;*.docx)"));
    }
    setCurrentIndex(0);
}

QString TFilterComboBox::MaskOf(const QString &filterText)
{
    const qsizetype open = filterText.lastIndexOf(u'(');
    const qsizetype close = filterText.lastIndexOf(u')');
    if (open >= 0 && close > open)
        return filterText.mid(open + 1, close - open - 1).trimmed();
    return filterText.trimmed();
}

QString TFilterComboBox::CurrentMask() const
{
    return MaskOf(currentText());
}

void TFilterComboBox::SetCurrentMask(const QString &mask)
{
    for (int i = 0; i < count(); ++i) {
        if (MaskOf(itemText(i)).compare(mask, Qt::CaseInsensitive) == 0) {
            setCurrentIndex(i);
            return;
        }
    }
    setEditText(mask);
}

TRadioGroup::TRadioGroup(QWidget *parent) : QGroupBox(parent)
{
    new QVBoxLayout(this);
}

void TRadioGroup::SetItems(const QStringList &items)
{
    qDeleteAll(m_buttons);
    m_buttons.clear();
    for (const QString &item : items) {
        auto *button = new QRadioButton(item, this);
        button->setObjectName(objectName() + QString::number(m_buttons.size()));
        const int index = static_cast<int>(m_buttons.size());
        connect(button, &QRadioButton::clicked, this, [this, index] { Q_EMIT clicked(index); });
        layout()->addWidget(button);
        m_buttons.append(button);
    }
}

QString TRadioGroup::Item(int i) const
{
    return i >= 0 && i < m_buttons.size() ? m_buttons[i]->text() : QString();
}

int TRadioGroup::ItemIndex() const
{
    for (int i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i]->isChecked())
            return i;
    return -1;
}

void TRadioGroup::SetItemIndex(int index)
{
    if (index >= 0 && index < m_buttons.size()) {
        m_buttons[index]->setChecked(true);
        return;
    }
    // No item selected: the buttons leave their exclusive group for a moment.
    for (QRadioButton *b : m_buttons) {
        b->setAutoExclusive(false);
        b->setChecked(false);
        b->setAutoExclusive(true);
    }
}

TCheckGroup::TCheckGroup(QWidget *parent) : QGroupBox(parent)
{
    new QVBoxLayout(this);
}

void TCheckGroup::SetItems(const QStringList &items)
{
    qDeleteAll(m_boxes);
    m_boxes.clear();
    for (const QString &item : items) {
        auto *box = new QCheckBox(item, this);
        box->setObjectName(objectName() + QString::number(m_boxes.size()));
        layout()->addWidget(box);
        m_boxes.append(box);
    }
}

bool TCheckGroup::Checked(int i) const
{
    return i >= 0 && i < m_boxes.size() && m_boxes[i]->isChecked();
}

void TCheckGroup::SetChecked(int i, bool on)
{
    if (i >= 0 && i < m_boxes.size())
        m_boxes[i]->setChecked(on);
}

void TCheckGroup::SetReadOnly(bool readOnly)
{
    for (QCheckBox *box : m_boxes) {
        box->setAttribute(Qt::WA_TransparentForMouseEvents, readOnly);
        box->setFocusPolicy(readOnly ? Qt::NoFocus : Qt::StrongFocus);
    }
}

} // namespace lx
