#pragma once

// A file-name edit: a line edit with a browse button that opens the file dialog for reading or
// for saving, with a filter in the suite's "description|patterns|…" form. In the file-or-folder
// mode the button offers a file or a folder to choose.

#include <QString>
#include <QWidget>

class QLineEdit;
class QToolButton;

// The property carrying the user's file-dialog option on a file-name edit box (set by the
// form's input settings): 0 the desktop's own file dialog, 1 the suite's built-in dialog.
inline constexpr char kOpenAndSaveDialogOptionProperty[] = "OpenAndSaveDialogOption";

namespace lx {

class FileNameEdit : public QWidget
{
    Q_OBJECT
public:
    enum class Mode { Open, Save, FileOrFolder };

    explicit FileNameEdit(QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    QLineEdit *lineEdit() const { return m_edit; }
    QToolButton *browseButton() const { return m_browse; }

    void setMode(Mode mode);
    Mode mode() const { return m_mode; }
    // "Text files (*.txt)|*.txt|All files (*.*)|*.*|": pairs of a description and patterns
    // separated by ";".
    void setFilter(const QString &filter) { m_filter = filter; }
    QString filter() const { return m_filter; }
    // The filter the dialog opens on, counted from 1 as the suite counts them (1 when unset or
    // out of range); the others stay in the dialog's list.
    void setFilterIndex(int index) { m_filterIndex = index; }
    int filterIndex() const { return m_filterIndex; }
    // Added (without its dot) to a name chosen for saving that has no extension.
    void setDefaultExt(const QString &ext) { m_defaultExt = ext; }
    QString defaultExt() const { return m_defaultExt; }

    // The suite's filter as a file dialog's name filters ("*.*" matches every name).
    static QString DialogFilter(const QString &filter);

Q_SIGNALS:
    void textChanged(const QString &text);

private:
    // Opens the dialog; folder: a folder dialog instead of a file dialog.
    void browse(bool folder = false);

    QLineEdit *m_edit;
    QToolButton *m_browse;
    class QMenu *m_fileOrFolder = nullptr;
    Mode m_mode = Mode::Open;
    QString m_filter;
    int m_filterIndex = 1;
    QString m_defaultExt;
};

} // namespace lx
