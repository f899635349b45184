#pragma once

// Input controls shared by the programs: file-or-folder choosers, filter combo boxes,
// radio groups and check groups.

#include <QComboBox>
#include <QGroupBox>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace lx {

// A file-or-folder chooser: a line edit with a browse button. It chooses a folder, a file to
// open (which must exist) or a file to save.
class TFileOrFolderEdit : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { Folder, OpenFile, SaveFile };

    explicit TFileOrFolderEdit(QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    QLineEdit *lineEdit() const { return m_edit; }
    QToolButton *browseButton() const { return m_browse; }

    void setKind(Kind kind) { m_kind = kind; }
    Kind kind() const { return m_kind; }
    // "Text files (*.txt)|*.txt|All files (*.*)|*.*|": pairs of a description and patterns.
    void setFilter(const QString &filter) { m_filter = filter; }
    QString filter() const { return m_filter; }
    // The filter entry (from 1) the file dialog starts on; 0 or one beyond the entries: the
    // first.
    void setFilterIndex(int index) { m_filterIndex = index; }
    // That entry in the file dialog's form; empty when the filter has none.
    QString SelectedDialogFilter() const;
    // Without its dot; added to a name chosen for saving that has none.
    void setDefaultExt(const QString &ext) { m_defaultExt = ext; }
    QString defaultExt() const { return m_defaultExt; }
    // Where the browse dialog starts when the edit names no existing place.
    void setInitialDir(const QString &dir) { m_initialDir = dir; }
    QString initialDir() const { return m_initialDir; }

    // True when the text names an existing file or folder; otherwise the browse dialog is
    // offered, and the answer is whether the user chose an existing one.
    bool CheckFileOrFolderExists();
    // Opens the browse dialog; the chosen name replaces the text. False when cancelled.
    bool browse();

    // The dialog that browse() opens: returns the chosen name or an empty text. Tests
    // replace it (a modal dialog would hang them); unset, the platform's file dialog opens.
    using Chooser = std::function<QString(TFileOrFolderEdit &edit)>;
    static Chooser &chooser();

    // The suite's filter in a file dialog's form ("Text files (*.txt);;All files (*)").
    static QString DialogFilter(const QString &filter);

Q_SIGNALS:
    // A name was chosen through the dialog.
    void chosen(const QString &name);

private:
    QString startDir() const;

    QLineEdit *m_edit;
    QToolButton *m_browse;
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
