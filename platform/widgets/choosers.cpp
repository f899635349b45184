#include "platform/widgets/choosers.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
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
    m_browse->setText(QStringLiteral("…"));
    m_browse->setToolTip(tr("Browse"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_browse);
    setFocusProxy(m_edit);
    connect(m_browse, &QToolButton::clicked, this, [this] {
        // A file-or-folder edit's button opens its menu instead.
        if (m_kind != Kind::FileOrFolder)
            (void)browse();
    });
}

void TFileOrFolderEdit::setKind(Kind kind)
{
    m_kind = kind;
    if (kind == Kind::FileOrFolder && !m_fileOrFolder) {
        m_fileOrFolder = new QMenu(m_browse);
        m_fileOrFolder->setObjectName(QStringLiteral("fileOrFolder"));
        QAction *file = m_fileOrFolder->addAction(tr("Choose a file…"));
        file->setObjectName(QStringLiteral("chooseFile"));
        QAction *folder = m_fileOrFolder->addAction(tr("Choose a folder…"));
        folder->setObjectName(QStringLiteral("chooseFolder"));
        connect(file, &QAction::triggered, this, [this] { (void)browseFor(Kind::OpenFile); });
        connect(folder, &QAction::triggered, this, [this] { (void)browseFor(Kind::Folder); });
    }
    m_browse->setMenu(kind == Kind::FileOrFolder ? m_fileOrFolder : nullptr);
    m_browse->setPopupMode(kind == Kind::FileOrFolder ? QToolButton::InstantPopup
                                                      : QToolButton::DelayedPopup);
}

QString TFileOrFolderEdit::text() const
{
    return m_edit->text();
}

void TFileOrFolderEdit::setText(const QString &text)
{
    m_edit->setText(text);
}

void TFileOrFolderEdit::setDefaultExt(const QString &ext)
{
    m_defaultExt = ext.startsWith(u'.') ? ext.mid(1) : ext;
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
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        // The dialog reads the patterns from the last brackets of the description.
        const qsizetype open = description.lastIndexOf(u'(');
        if (open > 0 && description.endsWith(u')'))
            description = description.left(open).trimmed();
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString &p : patterns) {
            p = p.trimmed();
            if (p == QLatin1String("*.*"))
                p = QStringLiteral("*");
        }
        if (description.isEmpty() || patterns.isEmpty())
            continue;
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
    return browseFor(m_kind == Kind::FileOrFolder ? Kind::OpenFile : m_kind);
}

bool TFileOrFolderEdit::browseFor(Kind dialogKind)
{
    const QString current = text().trimmed();
    QFileDialog dialog(this, QString(), startDir());
    // The user's dialog option (given by the input settings): 1 asks for the built-in dialog
    // rather than the desktop's.
    if (property(kOpenAndSaveDialogOptionProperty).toInt() == 1)
        dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialogKind == Kind::Folder) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
    } else {
        const QString filters = DialogFilter(m_filter);
        if (!filters.isEmpty()) {
            dialog.setNameFilters(filters.split(QStringLiteral(";;")));
            dialog.selectNameFilter(SelectedDialogFilter());
        }
        if (!current.isEmpty() && !QFileInfo(current).isDir())
            dialog.selectFile(current);
        if (dialogKind == Kind::SaveFile) {
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setDefaultSuffix(m_defaultExt);
        } else {
            dialog.setFileMode(QFileDialog::ExistingFile);
        }
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    QString name = dialog.selectedFiles().constFirst();
    if (name.isEmpty())
        return false;
    // A desktop's dialog may not add the default extension itself.
    if (dialogKind == Kind::SaveFile && !m_defaultExt.isEmpty() &&
        QFileInfo(name).suffix().isEmpty())
        name += u'.' + m_defaultExt;
    setText(name);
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
