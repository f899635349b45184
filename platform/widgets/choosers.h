#pragma once

// Input controls shared by the programs: file-or-folder choosers, filter combo boxes,
// radio groups and check groups.

#include <QComboBox>
#include <QGroupBox>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QMenu;
class QRadioButton;
class QToolButton;

// The property carrying the user's file-dialog option on a file-or-folder edit (set by the
// form's input settings): 0 the desktop's own file dialog, 1 the suite's built-in dialog.
inline constexpr char kOpenAndSaveDialogOptionProperty[] = "OpenAndSaveDialogOption";

namespace lx {

// A file-or-folder chooser: a line edit with a browse button. It chooses a folder, a file to
// open (which must exist), a file to save, or either a file or a folder (the button then
// offers both in a menu).
class TFileOrFolderEdit : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { Folder, OpenFile, SaveFile, FileOrFolder };

    explicit TFileOrFolderEdit(QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    QLineEdit *lineEdit() const { return m_edit; }
    QToolButton *browseButton() const { return m_browse; }

    void setKind(Kind kind);
    Kind kind() const { return m_kind; }
    // "Text files (*.txt)|*.txt|All files (*.*)|*.*|": pairs of a description and patterns
    // separated by ";".
    void setFilter(const QString &filter) { m_filter = filter; }
    QString filter() const { return m_filter; }
    // The filter entry (from 1) the file dialog starts on; 0 or one beyond the entries: the
    // first. The others stay in the dialog's list.
    void setFilterIndex(int index) { m_filterIndex = index; }
    int filterIndex() const { return m_filterIndex; }
    // That entry in the file dialog's form; empty when the filter has none.
    QString SelectedDialogFilter() const;
    // Added to a name chosen for saving that has no extension; given with or without its dot,
    // kept without it.
    void setDefaultExt(const QString &ext);
    QString defaultExt() const { return m_defaultExt; }
    // Where the browse dialog starts when the edit names no existing place.
    void setInitialDir(const QString &dir) { m_initialDir = dir; }
    QString initialDir() const { return m_initialDir; }

    // True when the text names an existing file or folder; otherwise the browse dialog is
    // offered, and the answer is whether the user chose an existing one.
    bool CheckFileOrFolderExists();
    // Opens the browse dialog (a file dialog for a file-or-folder edit); the chosen name
    // replaces the text. False when cancelled.
    bool browse();

    // The suite's filter in a file dialog's form ("Text files (*.txt);;All files (*)"): the
    // description without its own patterns in brackets, then the patterns ("*.*" matches every
    // name); an entry without a description or patterns is left out.
    static QString DialogFilter(const QString &filter);

Q_SIGNALS:
    // A name was chosen through the dialog.
    void chosen(const QString &name);

private:
    // Opens the dialog of that kind (Folder, OpenFile or SaveFile).
    bool browseFor(Kind dialog);
    QString startDir() const;

    QLineEdit *m_edit;
    QToolButton *m_browse;
    QMenu *m_fileOrFolder = nullptr;
    Kind m_kind = Kind::Folder;
    QString m_filter;
    int m_filterIndex = 0;
    QString m_defaultExt;
    QString m_initialDir;
};

// A filter combo box: editable, its items descriptions with their masks in brackets
// ("Text files (*.txt)"). The current mask is the text within the brackets, or the typed text.
class TFilterComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TFilterComboBox(QWidget *parent = nullptr);

    // The suite's five file-type items; without Excel and Word files when false.
    void SetFileTypeItems(bool withOfficeFiles);
    // The ";"-separated mask of the current text; empty when there is none.
    QString CurrentMask() const;
    void SetCurrentMask(const QString &mask);
    // The mask within a filter text: "Web files (*.xml;*.htm)" gives "*.xml;*.htm".
    static QString MaskOf(const QString &filterText);
};

// A group of radio buttons, one of which (or none) is selected.
class TRadioGroup : public QGroupBox
{
    Q_OBJECT
public:
    explicit TRadioGroup(QWidget *parent = nullptr);

    void SetItems(const QStringList &items);
    int Count() const { return static_cast<int>(m_buttons.size()); }
    QString Item(int i) const;
    // The selected item (from 0), or -1.
    int ItemIndex() const;
    void SetItemIndex(int index);
    // Item i's button; null when out of range.
    QRadioButton *Button(int i) const { return m_buttons.value(i); }

Q_SIGNALS:
    // The user selected an item.
    void clicked(int index);

private:
    QList<QRadioButton *> m_buttons;
};

// A group of check boxes.
class TCheckGroup : public QGroupBox
{
    Q_OBJECT
public:
    explicit TCheckGroup(QWidget *parent = nullptr);

    void SetItems(const QStringList &items);
    int Count() const { return static_cast<int>(m_boxes.size()); }
    QCheckBox *Box(int i) const { return m_boxes.value(i); }
    bool Checked(int i) const;
    void SetChecked(int i, bool on);
    // Read-only boxes show results: the user cannot change them.
    void SetReadOnly(bool readOnly);

private:
    QList<QCheckBox *> m_boxes;
};

} // namespace lx
