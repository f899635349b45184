#include "platform/widgets/filename_edit.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

namespace lx {

FileNameEdit::FileNameEdit(QWidget *parent) : QWidget(parent)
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
    connect(m_edit, &QLineEdit::textChanged, this, &FileNameEdit::textChanged);
    connect(m_browse, &QToolButton::clicked, this, [this] {
        if (m_mode != Mode::FileOrFolder)
            browse();
    });
}

void FileNameEdit::setMode(Mode mode)
{
    m_mode = mode;
    if (mode == Mode::FileOrFolder && !m_fileOrFolder) {
        m_fileOrFolder = new QMenu(m_browse);
        m_fileOrFolder->setObjectName(QStringLiteral("fileOrFolder"));
        QAction *file = m_fileOrFolder->addAction(tr("Choose a file…"));
        file->setObjectName(QStringLiteral("chooseFile"));
        QAction *folder = m_fileOrFolder->addAction(tr("Choose a folder…"));
        folder->setObjectName(QStringLiteral("chooseFolder"));
        connect(file, &QAction::triggered, this, [this] { browse(false); });
        connect(folder, &QAction::triggered, this, [this] { browse(true); });
    }
    m_browse->setMenu(mode == Mode::FileOrFolder ? m_fileOrFolder : nullptr);
    m_browse->setPopupMode(mode == Mode::FileOrFolder ? QToolButton::InstantPopup
                                                      : QToolButton::DelayedPopup);
}

QString FileNameEdit::text() const
{
    return m_edit->text();
}

void FileNameEdit::setText(const QString &text)
{
    m_edit->setText(text);
}

QString FileNameEdit::DialogFilter(const QString &filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        // The dialog reads the patterns from the last parentheses of the description.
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

void FileNameEdit::browse(bool folder)
{
    const QString current = m_edit->text().trimmed();
    QFileDialog dialog(this, QString(), current);
    // The user's dialog option, set on the edit by the form's input settings: 1 asks for the
    // suite's built-in dialog instead of the desktop's own.
    if (property(kOpenAndSaveDialogOptionProperty).toInt() == 1)
        dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (folder) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
    } else {
        const QStringList filters =
            DialogFilter(m_filter).split(QStringLiteral(";;"), Qt::SkipEmptyParts);
        if (!filters.isEmpty()) {
            dialog.setNameFilters(filters);
            const bool inRange = m_filterIndex >= 1 && m_filterIndex <= filters.size();
            dialog.selectNameFilter(filters.at(inRange ? m_filterIndex - 1 : 0));
        }
        if (m_mode == Mode::Save) {
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setDefaultSuffix(m_defaultExt.startsWith(u'.') ? m_defaultExt.mid(1)
                                                                  : m_defaultExt);
            if (!current.isEmpty())
                dialog.selectFile(current);
        } else {
            dialog.setFileMode(QFileDialog::ExistingFile);
        }
    }
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        m_edit->setText(dialog.selectedFiles().constFirst());
}

} // namespace lx
