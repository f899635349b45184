#pragma once

// recaster's main form: the source (a folder or one file), what to do to every file found (a
// conversion, a filter, or both), the go button, and one row of results per outcome. The run
// yields to the message loop; the Stop panel and Esc end it, and only one run goes at a time.

#include "framework/ui/utilities_base_repository_form.h"
#include "platform/files/file_and_dir_iterator.h"
#include "programs/recaster/conversion_types.h"

#include <QElapsedTimer>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>

class QAbstractButton;
class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class TFormColumnTagged;
class TFormInsertNumbering;
class TFormMWUHandling;
class TFormReplaceCharsOrWords;
class TFormSimplifyXML;
class TGeneralInputDlg;
class TTextConverter;

namespace lx {
class TFileOrFolderEdit;
class TFilterComboBox;
class TRadioGroup;
class VirtualGrid;
} // namespace lx

// One row of results: the source name (or a summary text), the output name or a status word,
// the alterations, and why a file failed.
struct TResultsRow
{
    QString name;
    QString output;
    std::int32_t alterations = 0;
    QString reason;
};

class TFormTextConvert : public TUtilitiesBaseRepositoryForm
{
    Q_OBJECT
public:
    explicit TFormTextConvert(QWidget *parent = nullptr);
    ~TFormTextConvert() override;

    struct Ui : TUtilitiesBaseRepositoryForm::Ui
    {
        QTabWidget *PageControlMain = nullptr;
        QWidget *TabSheetFiles = nullptr;
        QWidget *TabSheetConversion = nullptr;
        QWidget *TabSheetFilters = nullptr;

        // Files.
        QGroupBox *GroupBoxFilesToAlter = nullptr;
        lx::TFileOrFolderEdit *MyOpenFolderDialogSource = nullptr;
        lx::TRadioGroup *AdvOfficeRadioGroupWholeFolder = nullptr;
        QCheckBox *CheckBoxIncludeSubFolders = nullptr;
        QLabel *LabelFilterCombo = nullptr;
        lx::TFilterComboBox *myAdvFilterCombo1 = nullptr;
        QLabel *LabelFilesTab = nullptr;

        // Conversion.
        QGroupBox *GroupBoxTextConversion = nullptr;
        QCheckBox *CheckBoxTextConvert = nullptr;
        QRadioButton *RadioButtonConvertOverwrite = nullptr;
        QRadioButton *RadioButtonConvertCopy = nullptr;
        lx::TFileOrFolderEdit *ElFolderNameEditTarget = nullptr;
        QCheckBox *AdvOfficeCheckBoxPreserveFileDates = nullptr;
        QCheckBox *AdvOfficeCheckBoxCopyUNconverted = nullptr;
        QTabWidget *PageControlConversion = nullptr;
        QWidget *TabSheetWithinFiles = nullptr;
        QWidget *TabSheetWholeFiles = nullptr;
        QWidget *TabSheetExtract = nullptr;
        QWidget *AdvOfficePageResults = nullptr;

        // Within files.
        QGroupBox *GroupBoxConversionRules = nullptr;
        QRadioButton *RadioButtonOneChange = nullptr;
        QComboBox *ElComboBoxAntes = nullptr;
        QLabel *LabelArrow = nullptr;
        QComboBox *ElComboBoxDepois = nullptr;
        QRadioButton *RadioButtonTransFile = nullptr;
        lx::TFileOrFolderEdit *ElFileNameEditConversionFile = nullptr;
        QPushButton *ButtonEditConversionFile = nullptr;
        QCheckBox *CheckBoxCaseSensitive = nullptr;
        QCheckBox *CheckboxWholeWord = nullptr;
        QCheckBox *CheckboxConfirm = nullptr;
        QCheckBox *ElCheckBoxLiteral = nullptr;
        QCheckBox *ElCheckBoxEnters = nullptr;
        QCheckBox *ElCheckBoxCutSpaces = nullptr;
        QCheckBox *CheckBoxRemoveHeader = nullptr;
        QComboBox *ElComboBoxHeader = nullptr;
        QListWidget *ElListBox1 = nullptr;
        QRadioButton *ElRadioButtonInsertNumbering = nullptr;
        QPushButton *ElPopupButtonNumbering = nullptr;
        QRadioButton *AdvOfficeRadioButtonReplaceChars = nullptr;
        QPushButton *AdvGlowButtonReplaceCharsOrWords = nullptr;
        QRadioButton *AdvOfficeRadioButtonMWUs = nullptr;
        QPushButton *AdvGlowButtonMWUSpecs = nullptr;
        QCheckBox *ElCheckBoxWithinFileIntoUnicode = nullptr;

        // Whole files.
        QGroupBox *GroupBoxOptions = nullptr;
        QCheckBox *RadioButtonToUnicode = nullptr;
        QCheckBox *ElCheckBoxCurlies = nullptr;
        QCheckBox *ElCheckBoxTXT = nullptr;
        QCheckBox *ElCheckBoxRemoveLineBreaks = nullptr;
        QLabel *LabelParaMarker = nullptr;
        QLineEdit *ElEditRemoveLinebreaksParaStr = nullptr;
        QGroupBox *GroupBoxAlternatives = nullptr;
        QTabWidget *AdvOfficePagerWholeFileAlternatives = nullptr;
        QWidget *AdvOfficePageNone = nullptr;
        QWidget *AdvOfficePageMarkup = nullptr;
        QWidget *AdvOfficePageWord_Excel_PDF_RTF_TMX = nullptr;
        QWidget *AdvOfficePagePreUnicode = nullptr;
        QWidget *AdvOfficePageOther = nullptr;
        QRadioButton *AdvOfficeRadioButtonNoOtherChanges = nullptr;
        QRadioButton *AdvOfficeRadioButtonXMLSimplification = nullptr;
        QPushButton *AdvGlowButtonSimplifyXML = nullptr;
        QRadioButton *AdvOfficeRadioButtonTagWordToWordTag = nullptr;
        QRadioButton *Radio_COCOA_To_Tag_Word = nullptr;
        QRadioButton *Radio_Cocoa_to_Word_Tag = nullptr;
        QRadioButton *RadioButtonRemoveTags = nullptr;
        QSpinBox *ElSpinEditMarkupSpan = nullptr;
        QRadioButton *RadioEntityTranslate = nullptr;
        lx::TFileOrFolderEdit *ElFileNameEditHTMLEntities = nullptr;
        QRadioButton *RadioFromColumnedText = nullptr;
        QPushButton *AdvGlowButtonColumnTag = nullptr;
        QRadioButton *RadioSwapTagAndWord = nullptr;
        QLineEdit *ElEditTagsNotToSwap = nullptr;
        QRadioButton *RadioFromWordOrExcel = nullptr;
        QRadioButton *AdvOfficeRadioButtonTMXFiles = nullptr;
        QRadioButton *RadioCodepageConvert = nullptr;
        QComboBox *ComboBoxWinCodepage = nullptr;
        lx::TRadioGroup *AdvOfficeRadioGroupOtherOPtions1 = nullptr;
        lx::TRadioGroup *AdvOfficeRadioGroupOtherOptions2 = nullptr;
        QLineEdit *ElEditEncrypt = nullptr;
        lx::TFileOrFolderEdit *ElFileNameEditLemmaFile = nullptr;
        QComboBox *AdvComboBoxSRTLanguage = nullptr;
        QSpinBox *AdvSpinEditSRTSeconds = nullptr;

        // Extract from files.
        QGroupBox *GroupBoxExtracting = nullptr;
        QLineEdit *ElEditExtractBegin = nullptr;
        QLineEdit *ElEditExtractContains = nullptr;
        QLineEdit *ElEditExtractEnd = nullptr;
        QLineEdit *ElEditExtractChunkMarker = nullptr;

        // Filters.
        QCheckBox *CheckBoxFilter = nullptr;
        QGroupBox *GroupBoxFilesNotToConvert = nullptr;
        QGroupBox *GroupBoxIfContaining = nullptr;
        QComboBox *ElComboBoxContaining = nullptr;
        QRadioButton *RadioButtonAnywhere = nullptr;
        QRadioButton *RadioButtonBefore = nullptr;
        QRadioButton *RadioButtonBetween = nullptr;
        QComboBox *ElComboBoxBefore = nullptr;
        QComboBox *ElComboBoxBetween1 = nullptr;
        QLabel *LabelBetweenAnd = nullptr;
        QComboBox *ElComboBoxBetween2 = nullptr;
        QPushButton *ElPopupButtonLoadBNCWorld = nullptr;
        QPushButton *ElPopupButtonLoadBNCXML = nullptr;
        QGroupBox *GroupBoxIfSoAction = nullptr;
        QRadioButton *RadioButtonIgnore = nullptr;
        QRadioButton *RadioButtonDelete = nullptr;
        QRadioButton *RadioButtonMove = nullptr;
        QRadioButton *RadioButtonCopyTo = nullptr;
        lx::TFileOrFolderEdit *ElFolderNameEditCopyOrMove = nullptr;
        QCheckBox *CheckBoxBuildSubFolder = nullptr;
        QCheckBox *CheckBoxAddTxt = nullptr;
        QCheckBox *ElCheckBoxFilterIntoUnicode = nullptr;
        QGroupBox *GroupBoxOtherwise = nullptr;
        QCheckBox *ElCheckBoxMissingFromFilter = nullptr;
        lx::TFileOrFolderEdit *ElFolderNameEditMissingFromFilter = nullptr;

        // Below the pages.
        QPushButton *ButtonOK = nullptr;
        lx::VirtualGrid *LXSimpleVirtualGridResults = nullptr;
        QMenu *PopupMenuConversionResults = nullptr;
        QAction *ViewSource1 = nullptr;
        QAction *Viewconvertedfile1 = nullptr;
    };
    Ui ui;

    // The form's own state.
    bool filterintoUnicode = false;
    bool addTxt = false;
    bool BuildASubDir = false;
    bool try_all_search_strings = false;
    bool ConvertToOtherDir = false;
    bool conversion_wanted = false;
    std::int32_t convert_successful = 0;
    std::int32_t filter_successful = 0;
    std::unique_ptr<TTextConverter> TextConverter;
    std::uint32_t conversion_LCID = 0;
    QList<TResultsRow> ResultsList;
    QStringList FileExtensions;
    TFileFilterType filter_action = TFno_filtering;
    TFileFilterPlaceType filter_place = TFFP_anywhere;
    std::int32_t tag_span = 250;
    QString previous_filter;
    TFileAndDirIterator FileAndDirIterator1;
    std::unique_ptr<TGeneralInputDlg> GeneralInputDlg;
    // The option dialogs, each created on first use.
    std::unique_ptr<TFormColumnTagged> FormColumnTagged;
    std::unique_ptr<TFormInsertNumbering> FormInsertNumbering;
    std::unique_ptr<TFormMWUHandling> FormMWUHandling;
    std::unique_ptr<TFormReplaceCharsOrWords> FormReplaceCharsOrWords;
    std::unique_ptr<TFormSimplifyXML> FormSimplifyXML;

    // The controls of steps not built yet: disabled and off, whatever the enabling rules say.
    QList<QWidget *> UnbuiltControls() const { return m_unbuilt; }
    bool Running() const override { return m_running; }
    // The help context of a page.
    static std::int32_t HelpContextOf(const QWidget *page);

    // The summary put to the user before a run (lines separated by CR).
    QString SummaryText();
    // The answer the converter gets when it asks before a replacement.
    std::int32_t ConfirmReplacement(const QString &context, const QString &rule);

    // Event handlers.
    void ButtonGoClick();
    void PageControlMainChange();
    void CheckBoxTextConvertClick();
    void CheckBoxFilterClick();
    void myAdvFilterCombo1Change();
    void AdvOfficeRadioGroupWholeFolderClick();
    void ElComboBoxDOStoANSIChange();
    void ElFileNameEditConversionFileChange();
    void ElFileNameEditHTMLEntitiesDialogExit();
    void ElComboBoxAntesChange();
    void ElPopupButtonLoadBNCClick(bool world);
    void AdvOfficeRadioButtonNoOtherChangesClick();
    void ElPopupButtonNumberingClick();
    void AdvGlowButtonColumnTagClick();
    void AdvGlowButtonMWUSpecsClick();
    void AdvGlowButtonReplaceCharsOrWordsClick();
    void AdvGlowButtonSimplifyXMLClick();
    void ButtonEditConversionFileClick();
    void ViewSource1Click();
    void Viewconvertedfile1Click();
    // Accepts a drag exactly when it comes from a list box.
    static bool ElComboBoxDragOver(const QObject *source);
    // Puts the list box's selected marker, in its readable form, into the combo box.
    void ElComboBoxDragDrop(QComboBox *target, const QListWidget *source);
    void LXSimpleVirtualGridResults_DoubleClickedCell(int column, int gridRow);
    // Cell text of a column and entry, as the grid shows it.
    QString CellText(int column, int entry) const;
    // The cell's text when it names an existing file (a source or an output); empty for status
    // words, summary rows and the alterations.
    QString FileInCell(int column, int entry) const;
    // The Esc key: during a run, asks whether to stop it or end the program; otherwise nothing.
    void EscapeKey();

    // While files are processed, the message loop runs at most this often (ms); 0: at every
    // yield (tests that act during a run set it).
    static int RunYieldIntervalMs;

    // How the program ends (tests replace it).
    static std::function<void()> &terminateHook();

protected:
    void DoCreateStuff() override;
    void DoShowStuff() override;
    void DoActivateStuff() override;
    void StatusPanelClick(int panel) override;
    void LinkStatusBarToForm() override;
    void SettingsChangedHook() override;
    void DoDestroyStuff() override;
    void readFormSettings(QSettings &ini) override;
    void writeFormSettings(QSettings &ini) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // A close during a run lets no further file start; the program ends once the file in hand
    // is done.
    void StopRunForClose() override;
    void CloseAfterRun() override;

private:
    void setupUi();
    QWidget *setupFilesPage();
    QWidget *setupConversionPage();
    QWidget *setupWithinFilesPage();
    QWidget *setupWholeFilesPage();
    QWidget *setupExtractPage();
    QWidget *setupResultsPage();
    QWidget *setupFiltersPage();
    void markUnbuilt(QWidget *control);
    void setChildrenEnabled(QWidget *parent, bool on);
    void fillCodePageList();
    void loadStartUpList(const QString &fileName, QComboBox *box, bool chooseLast);
    // Whether the mask box still shows the file name that the source put there.
    bool maskShowsSourceName() const;
    // Puts a source file's name into the mask box, keeping the filter it replaces.
    void showSourceNameAsMask(const QString &name);
    bool CheckStep();
    void ProcessingAFile(const TFileAndDirSearchRec &rec);
    void addRow(const QString &name, const QString &output, std::int32_t n);
    // The row of a file that failed, with the converter's reason.
    void addFailedRow(const QString &name);
    void openInEditor(const QString &fileName);
    // Gives the results grid's names the room, unless the user has sized its columns.
    void sizeResultColumns();
    QString shortened(const QString &fileName) const;
    void terminate();

    QList<QWidget *> m_unbuilt;
    QList<QWidget *> m_kept;
    QVariantMap m_savedInputs;
    // The file name a source put into the mask box (null when none).
    QString m_maskFromSource;
    QButtonGroup *m_alternatives = nullptr;
    QButtonGroup *m_withinFileRules = nullptr;
    bool m_sizingColumns = false;
    bool m_userSizedColumns = false;
    bool m_running = false;
    // A run has ended since the main page last changed: the Go button reads Close and its
    // press ends the program.
    bool m_goEndsProgram = false;
    // The per-file step's display: the label at most every 100 ms, the bar on a change.
    QElapsedTimer m_uiClock;
    qint64 m_nextUiUpdate = 0;
    int m_lastPercent = -1;
};
