#include "platform/widgets/filename_edit.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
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
    connect(m_browse, &QToolButton::clicked, this, &FileNameEdit::browse);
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

void FileNameEdit::browse()
{
    const QString current = m_edit->text().trimmed();
    const QString start = current.isEmpty() ? QString() : current;
    const QString filter = DialogFilter(m_filter);
    QString chosen;
    if (m_mode == Mode::Open) {
        chosen = QFileDialog::getOpenFileName(this, QString(), start, filter);
    } else {
        QFileDialog dialog(this, QString(), start, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(m_defaultExt.startsWith(u'.') ? m_defaultExt.mid(1) : m_defaultExt);
        if (!current.isEmpty())
            dialog.selectFile(current);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().constFirst();
    }
    if (!chosen.isEmpty())
        m_edit->setText(chosen);
}

} // namespace lx
