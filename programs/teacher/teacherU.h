#pragma once

// teacher's one window: the notes for teachers (teacher.rtf in the instructions folder), read
// only, with working links. A clicked link opens through TryToVisit, so only web and mail
// addresses are ever opened; an address without a scheme becomes a mail link.

#include <QMainWindow>
#include <QString>

class QTextBrowser;

// The address a clicked link's text opens: a text with "@" that does not begin with "mailto:"
// (in any case) gets "mailto:" put in front; any other text is kept. Empty stays empty.
QString TeacherLinkAddress(const QString &linkText);

class TFormTeacher : public QMainWindow
{
    Q_OBJECT
public:
    explicit TFormTeacher(QWidget *parent = nullptr);

    // Caption, notes file, help file, and the notes loaded with their mail addresses marked.
    void FormCreate();
    // Opens a clicked link; an empty text does nothing.
    void RichEditWithLinks1HyperlinkClicked(const QString &linkText);

    // <instructions folder>/teacher.rtf
    static QString NotesFileName();

    struct Ui
    {
        QTextBrowser *RichEditWithLinks1 = nullptr;
    };
    Ui ui;
};
