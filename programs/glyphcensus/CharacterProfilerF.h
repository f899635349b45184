#pragma once

// glyphcensus's main form: the user names a file or folder and presses Analyse; every text
// found (zip members too) is counted by CharCensus and shown on the Characters or CharGrams
// page. After an analysis the button reads Convert: replacements entered in the characters
// grid (status panel 8) are written into converted copies of the texts on the next run.

#include "framework/ui/utilities_base_repository_form.h"
#include "platform/files/file_and_dir_iterator.h"
#include "programs/glyphcensus/char_census.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <cstdint>
#include <memory>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableView;
class TGeneralInputDlg;
namespace lx {
class TFileOrFolderEdit;
}

// The characters grid's rows, straight from the run's TCharDataList.
class TCharactersModel : public QAbstractTableModel
{
public:
    explicit TCharactersModel(TCharDataList &list, QObject *parent = nullptr)
        : QAbstractTableModel(parent), m_list(list)
    {
    }
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void setHeaders(const QStringList &headers) { m_headers = headers; }
    void refresh();

private:
    TCharDataList &m_list;
    QStringList m_headers;
};

class TChargramsModel : public QAbstractTableModel
{
public:
    explicit TChargramsModel(TCharGramList &list, QObject *parent = nullptr)
        : QAbstractTableModel(parent), m_list(list)
    {
    }
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void setHeaders(const QStringList &headers) { m_headers = headers; }
    void refresh();

private:
    TCharGramList &m_list;
    QStringList m_headers;
};

class TFormCharProfiler : public TUtilitiesBaseRepositoryForm
{
    Q_OBJECT
public:
    explicit TFormCharProfiler(QWidget *parent = nullptr);
    ~TFormCharProfiler() override;

    struct Ui : TUtilitiesBaseRepositoryForm::Ui
    {
        lx::TFileOrFolderEdit *ElFolderNameEdit1 = nullptr;
        QComboBox *ElComboBoxFileSpecs = nullptr;
        QCheckBox *CheckBoxZips = nullptr;
        QCheckBox *CheckBoxFolders = nullptr;
        QPushButton *ButtonAnalyse = nullptr;
        QPushButton *ButtonStop = nullptr;
        QPushButton *ElPopupButtonCopy = nullptr;
        QPushButton *ButtonHelp = nullptr;
        QLabel *LabelResults = nullptr;
        QLabel *LabelFileInfo = nullptr;
        QLabel *LabelTotalCharacters = nullptr;
        QProgressBar *PCProgressBar1 = nullptr;
        QTabWidget *PageControl1 = nullptr;
        QWidget *TabSheetCharacters = nullptr;
        QWidget *AdvOfficePageCharGrams = nullptr;
        QWidget *TabSheetSettings = nullptr;
        QWidget *TabSheetSourceText = nullptr;
        QTableView *StringGridCharacters = nullptr;
        QTableView *StringGridCharGrams = nullptr;
        QSpinBox *AdvSpinEditCharGramLength = nullptr;
        QCheckBox *AdvOfficeCheckBoxIncludeSpacesInCharGrams = nullptr;
        QLineEdit *ElEditHeaderToCut = nullptr;
        QCheckBox *AdvOfficeCheckBoxCaseINsensitive = nullptr;
        QFontComboBox *ElFontComboBox1 = nullptr;
        QSpinBox *ElSpinEditFontSize = nullptr;
        QPlainTextEdit *Memo = nullptr;
    };
    Ui ui;

    CharCensus census;
    TFileAndDirIterator FileAndDirIterator1;
    TCharDataList ConversionCharDataList;
    QStringList CharactersColumnHeaders;
    QStringList CharGramsColumnHeaders;
    bool converting = false;

    TCharactersModel *CharactersModel() const { return m_charModel; }
    TChargramsModel *ChargramsModel() const { return m_gramModel; }
    // The input dialog that Replace uses (created on first use).
    TGeneralInputDlg *InputDialog();

    void ButtonAnalyseClick();
    void ButtonStopClick();
    void ElPopupButtonCopyClick();
    void ButtonHelpClick();
    void FontComboBoxChange();
    void StringGridCharactersFixedCellClick(int column);
    void StringGridCharGramsFixedCellClick(int column);
    void FormResize();
    // Replace on panel 8 (only while the button reads Convert).
    void ReplaceSelected();
    // The text Copy puts on the clipboard for the active page.
    QString GridClipboardText() const;
    // The family the grids use: the font box's, "Tahoma" when empty, the application font's
    // when the family is not installed.
    QString GridFontFamily() const;
    // The page help contexts.
    static constexpr std::int32_t kHelpForm = 5410;
    static constexpr std::int32_t kHelpPages = 5420;
    // The help of the convert question and of the Replace dialog.
    static constexpr std::int32_t kHelpConvert = 5970;
    static constexpr std::int32_t kHelpSettings = 5430;

    bool Running() const override { return m_running; }

protected:
    void DoCreateStuff() override;
    void DoShowStuff() override;
    void MudancaDeEstilo() override;
    void LinkStatusBarToForm() override;
    void StatusPanelClick(int panel) override;
    void DoDestroyStuff() override;
    void StopRunForClose() override { ButtonStopClick(); }
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void readFormSettings(QSettings &ini) override;
    void writeFormSettings(QSettings &ini) override;

private:
    void setupUi();
    int PrepareRun();
    // Analyse found nothing to count (found: PrepareRun's result): clears the last run's
    // figures and says why.
    void NothingCounted(int found);
    void FileAndDirIterator1FoundFile(const TFileAndDirSearchRec &rec);
    void ApplyGridFont();
    // Sizes the grid's columns to its width (FormResize does both grids).
    void FitGridColumns(QTableView *grid);
    void SetReplaceMode(bool on);
    QString UnviewableCharacters() const;
    std::int32_t PageHelpContext() const;

    TCharactersModel *m_charModel = nullptr;
    TChargramsModel *m_gramModel = nullptr;
    TGeneralInputDlg *m_inputDlg = nullptr;
    QString m_stopCaption; // panel 8's caption while it is the Stop button
    bool m_replaceMode = false;
    bool m_running = false;
    bool m_stopAsked = false; // Stop was clicked during the run in hand
};
