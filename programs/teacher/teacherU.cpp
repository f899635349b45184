#include "programs/teacher/teacherU.h"

#include "framework/multi_tool_base.h"
#include "platform/dialogs/file_editing.h"
#include "platform/documents/rtf_reader.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/logging.h"

#include <QApplication>
#include <QFileInfo>
#include <QTextBrowser>
#include <QTextCursor>
#include <QUrl>

QString TeacherLinkAddress(const QString &linkText)
{
    if (linkText.contains(QLatin1Char('@')) &&
        !linkText.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        return QStringLiteral("mailto:") + linkText;
    return linkText;
}

TFormTeacher::TFormTeacher(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FormTeacher"));
    ui.RichEditWithLinks1 = new QTextBrowser(this);
    ui.RichEditWithLinks1->setObjectName(QStringLiteral("RichEditWithLinks1"));
    ui.RichEditWithLinks1->setReadOnly(true);
    ui.RichEditWithLinks1->setOpenLinks(false);
    ui.RichEditWithLinks1->setOpenExternalLinks(false);
    setCentralWidget(ui.RichEditWithLinks1);
    connect(ui.RichEditWithLinks1, &QTextBrowser::anchorClicked, this,
            [this](const QUrl &link) { RichEditWithLinks1HyperlinkClicked(link.toString()); });
    resize(760, 560);
}

QString TFormTeacher::NotesFileName()
{
    QString folder = GetInstructionsFolder();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("teacher.rtf");
}

void TFormTeacher::FormCreate()
{
    setWindowTitle(QCoreApplication::applicationName());
    const QString notes = NotesFileName();
    SetHelpFileFromSettings();
    if (!QFileInfo(notes).isFile())
        return;
    const auto read = lx::documents::LoadRtfFile(notes, ui.RichEditWithLinks1->document());
    if (!read.ok)
        AddToLogFile(notes + QStringLiteral(": ") + read.problem);
    lx::documents::FindAndSelectMailtos(ui.RichEditWithLinks1->document());
    // Text inserted at the view's cursor carries it to the end, and the view scrolls to keep
    // it in sight: the notes open at their start.
    ui.RichEditWithLinks1->moveCursor(QTextCursor::Start);
}

void TFormTeacher::RichEditWithLinks1HyperlinkClicked(const QString &linkText)
{
    if (linkText.isEmpty())
        return;
    TryToVisit(this, TeacherLinkAddress(linkText));
}
