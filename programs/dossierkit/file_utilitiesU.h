/*
 * Declares the form class behind the workbench: its widgets, the state its runs keep, the click
 * handlers and the hooks it overrides from the base form. Widget pointers live in the nested Ui
 * struct, while option text, counters, walkers and the run objects are direct members, so they
 * outlast a single run. A handler is expected to check its page, then bracket the work with
 * StartBusy and EndBusy. Since messages are still handled during a run, handlers can be entered in
 * the middle of one, and m_running is what Running() reports to the base form. Controls passed
 * through input() are the ones whose values are kept in the ini file.
 */
#pragma once

// dossierkit's main form: a workbench of file and folder operations, one page each. A page's
// button runs its operation on the user-interface thread; the run yields to the message loop,
// so the Stop panel (which raises the global panic state) can end it, and only one run goes at
// a time. The page inputs are kept in the program's ini file from one session to the next.

#include "framework/ui/utilities_base_repository_form.h"
#include "platform/dialogs/dialogs.h"
#include "platform/files/file_and_dir_iterator.h"
#include "platform/files/file_chunker.h"
#include "platform/files/file_comparer.h"
#include "programs/dossierkit/file_dates_run.h"
#include "programs/dossierkit/lemma_list.h"
#include "programs/dossierkit/one_text_file_shower.h"
#include "programs/dossierkit/tag_mismatch_run.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <memory>

// Forward declarations are enough here because these classes appear only as pointers. A source
// file that creates one of the widgets or calls a method on it must include the full Qt header
// itself.
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace lx {
// The same holds for these four controls. lx::BoxIcon, which boxWithHelp takes by value, is not in
// this list and has to come from one of the included headers.
class TCheckGroup;
class TFileOrFolderEdit;
class TFilterComboBox;
class TRadioGroup;
} // namespace lx

class TFormFileUtilities : public TUtilitiesBaseRepositoryForm
{
    Q_OBJECT
public:
    explicit TFormFileUtilities(QWidget *parent = nullptr);
    // The members are destroyed before the base class part. The text viewer held by the unique_ptr
    // is therefore deleted before the base destructor deletes any child widgets, so a viewer that
    // is also a Qt child of the form is not deleted twice.
    ~TFormFileUtilities() override;

    // The base form's components and the form's own, page by page, by their design names.
    struct Ui : TUtilitiesBaseRepositoryForm::Ui
    {
        // Each pointer in this struct is null until the page that holds it has been built, so code
        // that may run during construction must not rely on it. Inside the form the plain name Ui
        // means this struct; the inherited one has to be written with its class name.
        QTabWidget *PageControl1 = nullptr;

        QWidget *TabSheetCompare = nullptr;
        QLabel *LabelCompare1 = nullptr;
        lx::TFileOrFolderEdit *ElFileNameEditCompare1 = nullptr;
        QLabel *LabelCompare2 = nullptr;
        lx::TFileOrFolderEdit *ElFileNameEditCompare2 = nullptr;
        lx::TCheckGroup *ElCheckGroupCompareResults = nullptr;
        QLabel *LabelMatchPercent = nullptr;
        QPushButton *ButtonCompare = nullptr;
        QPushButton *ButtonDeleteFile1 = nullptr;
        QPushButton *ButtonDeleteFile2 = nullptr;

        QWidget *TabSheetDates = nullptr;
        QLabel *LabelDatesFolder = nullptr;
        lx::TFileOrFolderEdit *ElFolderNameEditTimeDate = nullptr;
        QLabel *LabelDatesResults = nullptr;
        lx::TFileOrFolderEdit *AdvFileNameEditDatesResults = nullptr;
        QLabel *LabelDatesMask = nullptr;
        QLineEdit *AdvEditDatesMask = nullptr;
        QCheckBox *AdvOfficeCheckBoxDatesSubFolders = nullptr;
        lx::TRadioGroup *AdvOfficeRadioGroupCentury = nullptr;
        QPushButton *AdvGlowButtonMakeDatesTimesList = nullptr;
        QPushButton *AdvGlowButtonShowDatesTimes = nullptr;

        QWidget *TabSheetHighlighter = nullptr;
        QLabel *LabelHighlighterSource = nullptr;
        lx::TFileOrFolderEdit *AdvFileNameEditHighlighter = nullptr;
        QLabel *LabelHighlightWords = nullptr;
        lx::TFileOrFolderEdit *AdvFileNameEditHighlightWords = nullptr;
        QPushButton *AdvGlowButtonHighlight = nullptr;
        QPushButton *AdvGlowButtonHighlighterEdit = nullptr;

        QWidget *TabSheetLemmaFile = nullptr;
        QLabel *LabelLemmaFolder = nullptr;
        lx::TFileOrFolderEdit *ElFolderNameEditLemmaFile = nullptr;
        QLabel *LabelLemmaFileTypes = nullptr;
        lx::TFilterComboBox *FilterComboBoxLemmaFile = nullptr;
        QLabel *LabelLemmaMarkupContext = nullptr;
        QLineEdit *AdvEditLemmaMarkupContext = nullptr;
        QLabel *LabelLemmaAttributeContext = nullptr;
        QLineEdit *AdvEditLemmaAttributeContext = nullptr;
        QLabel *LabelLemmaExtraAttributeContext = nullptr;
        QLineEdit *AdvEditLemmaExtraAttributeContext = nullptr;
        QLabel *LabelLemmaWordContext = nullptr;
        QLineEdit *AdvEditLemmaWordContext = nullptr;
        QLabel *LabelLemmaFilename = nullptr;
        lx::TFileOrFolderEdit *AdvFileNameEditLemmaFile = nullptr;
        QLabel *LabelLemmaHeadwordFreq = nullptr;
        // A QSpinBox starts with the range 0 to 99 and clamps what it is given: setValue(500)
        // before the maximum is raised leaves 99. Set the range before the value, and before a
        // saved value is put back.
        QSpinBox *ElSpinEditLemmaHeadwordFreq = nullptr;
        QLabel *LabelLemmaMemberFreq = nullptr;
        QSpinBox *ElSpinEditLemmaMemberFreq = nullptr;
        QLabel *LabelLemmaInfo = nullptr;
        QPushButton *AdvGlowButtonBuildLemmaFile = nullptr;

        QWidget *TabSheetTags = nullptr;
        QLabel *LabelTagsFolder = nullptr;
        lx::TFileOrFolderEdit *ElFolderNameEditTags = nullptr;
        QLabel *LabelTagsFileTypes = nullptr;
        lx::TFilterComboBox *FilterComboBoxTags = nullptr;
        QLabel *LabelTagMismatchOn = nullptr;
        QLineEdit *AdvEditTagMismatchOn = nullptr;
        QLabel *LabelTagMismatchOff = nullptr;
        QLineEdit *AdvEditTagMismatchOff = nullptr;
        QLabel *LabelTagResults = nullptr;
        lx::TFileOrFolderEdit *AdvFileNameEditTagResults = nullptr;
        QLabel *LabelTagSpan = nullptr;
        QSpinBox *ElSpinEditTagSpan = nullptr;
        QCheckBox *AdvOfficeCheckBoxUppercaseTags = nullptr;
        QLabel *LabelTagComment = nullptr;
        QLineEdit *AdvEditTagComment = nullptr;
        QPushButton *AdvGlowButtonTagMismatches = nullptr;

        QWidget *TabSheetMoveFiles = nullptr;
        QLabel *LabelMoveSource = nullptr;
        lx::TFileOrFolderEdit *AdvDirectoryEditMoveSubFolders = nullptr;
        QLabel *LabelMoveTemplate = nullptr;
        QLineEdit *AdvEditMoveSubFoldersTemplate = nullptr;
        lx::TRadioGroup *AdvOfficeRadioGroupMoveFilesAction = nullptr;
        QLabel *LabelMoveDestination = nullptr;
        lx::TFileOrFolderEdit *MyOpenFolderDialogMoveFilesDestin = nullptr;
        QLabel *LabelMoveExamples = nullptr;
        lx::TRadioGroup *AdvOfficeRadioGroupMoveFilesTemplateUse = nullptr;
        QPushButton *AdvGlowButtonMoveToSubFolders = nullptr;

        QWidget *TabSheetCountDelete = nullptr;
        QLabel *LabelRootDelete = nullptr;
        lx::TFileOrFolderEdit *ElFolderNameEditRootDelete = nullptr;
        QLabel *LabelDeleteFileSpecs = nullptr;
        QLineEdit *AdvEditDeleteFileSpecs = nullptr;
        QCheckBox *AdvOfficeCheckBoxDeleteSubFolders = nullptr;
        QCheckBox *AdvOfficeCheckBoxDeleteRemoveSubFolders = nullptr;
        QPushButton *AdvGlowButtonCount = nullptr;
        QPushButton *AdvGlowButtonDeleteNow = nullptr;

        QWidget *TabSheetRename = nullptr;
        QLabel *LabelRenameFolder = nullptr;
        lx::TFileOrFolderEdit *ElFolderNameEditRename = nullptr;
        QLabel *LabelRenameFindMask = nullptr;
        QLineEdit *ElEditRenameFindMask = nullptr;
        QCheckBox *AdvOfficeCheckBoxRenameSubFolders = nullptr;
        QLabel *LabelRenameMask = nullptr;
        QLineEdit *LabeledEditRenameMask = nullptr;
        QLabel *LabelRenameStartNumber = nullptr;
        QSpinBox *ElSpinEditRename = nullptr;
        QLabel *LabelRenameTemplate = nullptr;
        QLineEdit *AdvEditRenameTemplate = nullptr;
        QLabel *LabelRenameDateFormatOLD = nullptr;
        QLineEdit *AdvEditRenameDateFormatOLD = nullptr;
        QLabel *LabelRenameDateFormatNEW = nullptr;
        QLineEdit *AdvEditRenameDateFormatNEW = nullptr;
        QCheckBox *AdvOfficeCheckBoxRenameMoveByDate = nullptr;
        // Unless it is made read-only, the user can type in this box, so its text when
        // ButtonRename is clicked need not be what the code last put there.
        QPlainTextEdit *MemoRename = nullptr;
        QPushButton *ButtonFindRenames = nullptr;
        QPushButton *ButtonRename = nullptr;

        QWidget *TabSheetSplitter = nullptr;
        QLabel *LabelSplitterSource = nullptr;
        lx::TFileOrFolderEdit *ElFolderNameEditSplitterSource = nullptr;
        // Qt makes radio buttons exclusive among those sharing a parent widget. This one and the
        // next must keep the same parent, or share a QButtonGroup, or both could be checked at
        // once.
        QRadioButton *AdvOfficeRadioSplitFiles = nullptr;
        QRadioButton *AdvOfficeRadioSplitFolders = nullptr;
        lx::TFilterComboBox *FilterComboBoxSplitter = nullptr;
        QCheckBox *AdvOfficeCheckBoxSplitterSubFolders = nullptr;
        QLabel *LabelSplitterDestination = nullptr;
        lx::TFileOrFolderEdit *ElFolderNameEditSplitterDestination = nullptr;
        QLabel *LabelSplitterMin = nullptr;
        // Qt does not link two spin boxes by itself. A minimum of 50 beside a maximum of 20 can be
        // entered unless the two are tied together or the pair is tested before a run.
        QSpinBox *ElSpinEditSplitterMin = nullptr;
        QLabel *LabelSplitterMax = nullptr;
        QSpinBox *ElSpinEditSplitterMax = nullptr;
        QLabel *LabelSplitterTitleLines = nullptr;
        QSpinBox *ElSpinEditSplitterTitleLines = nullptr;
        QLabel *LabelSplitterSeparator = nullptr;
        QLineEdit *AdvEditSplitterSeparator = nullptr;
        QCheckBox *AdvOfficeCheckBoxSplitAfter = nullptr;
        QCheckBox *AdvOfficeCheckBoxBracketFirstLine = nullptr;
        QLabel *LabelSplitterFolder = nullptr;
        QListWidget *ListBoxSplitterResults = nullptr;
        QPushButton *ButtonSplitterOK = nullptr;

        QWidget *TabSheetJoiner = nullptr;
        QLabel *LabelJoinerSource = nullptr;
        lx::TFileOrFolderEdit *ElFolderNameEditJoinerSource = nullptr;
        QLabel *LabelJoinerFileSpecs = nullptr;
        QLineEdit *AdvEditJoinerFileSpecs = nullptr;
        QCheckBox *AdvOfficeCheckBoxJoinerSubFolders = nullptr;
        QLabel *LabelJoinerDestination = nullptr;
        lx::TFileOrFolderEdit *ElFolderNameEditJoinerDestination = nullptr;
        QLabel *LabelJoinerMaxSize = nullptr;
        // QSpinBox::value() is an int. If it is scaled to a byte count, widen it first: 2048 times
        // 1048576 is 2147483648, one more than a 32-bit int can hold.
        QSpinBox *ElSpinEditJoinerMaxSize = nullptr;
        QCheckBox *CheckBoxSameStructure = nullptr;
        QCheckBox *CheckBoxOneFilePerFolder = nullptr;
        QLabel *LabelJoinerMarker = nullptr;
        QLineEdit *AdvEditJoinerMarker = nullptr;
        // A QProgressBar runs from 0 to 100 by default. Setting both ends to 0, as a total of no
        // files would do, turns it into a moving busy indicator instead of an empty bar.
        QProgressBar *ProgressBarJoiner = nullptr;
        QPushButton *ButtonJoin = nullptr;

        QWidget *TabSheetChunker = nullptr;
        QLabel *LabelFileToChunk = nullptr;
        lx::TFileOrFolderEdit *ElFileNameEditFileToChunk = nullptr;
        QLabel *LabelCopyChunks = nullptr;
        lx::TFileOrFolderEdit *ElFolderNameEditCopyChunks = nullptr;
        QLabel *LabelChunkSize = nullptr;
        QSpinBox *ElSpinEditChunkSize = nullptr;
        QCheckBox *CheckBoxCompressWhileChunking = nullptr;
        QLabel *LabelRestoreFirstChunk = nullptr;
        lx::TFileOrFolderEdit *ElFileNameEditRestoreFirstChunk = nullptr;
        QLabel *LabelRestoreChunks = nullptr;
        lx::TFileOrFolderEdit *ElFolderNameEditRestoreChunks = nullptr;
        QCheckBox *CheckBoxDeleteChunks = nullptr;
        QPushButton *ButtonCopyBigFile = nullptr;
        QPushButton *ButtonRestoreBigFile = nullptr;

        QWidget *TabSheetFindHoles = nullptr;
        lx::TFileOrFolderEdit *ElFolderNameEditHoles = nullptr;
        QLabel *LabelHolesFileSpecs = nullptr;
        lx::TFilterComboBox *FilterComboBoxHoles = nullptr;
        QCheckBox *AdvOfficeCheckBoxHolesSubFolders = nullptr;
        QCheckBox *AdvOfficeCheckBoxHolesConfirm = nullptr;
        QCheckBox *AdvOfficeCheckBoxHolesDeleteAll = nullptr;
        QProgressBar *ProgressBarHoles = nullptr;
        QListWidget *ListBoxHoles = nullptr;
        QPushButton *ButtonFindHoles = nullptr;
    };
    // Destroying this struct deletes no widgets, since it holds plain pointers. Their lifetime
    // comes from Qt parentage, so a widget created without a parent or a layout to adopt it would
    // leak.
    Ui ui;

    // The form's own state (beside its components).
    std::int32_t holes_skipped = 0;
    // The initial 0 is applied once, when the form is constructed. Like holes_skipped, this
    // counter carries its value into the next run unless that run sets it back first.
    std::int32_t holes_deleted = 0;
    QStringList SplitResults;
    // Each context has one edit box on the Lemma page but two strings here, ending in L and R. A
    // change to how the box is divided has to keep both strings of the pair in step.
    QString LemmaMarkupContextL, LemmaMarkupContextR;
    QString LemmaAttributeContextL, LemmaAttributeContextR;
    QString LemmaExtraAttributeContextL, LemmaExtraAttributeContextR;
    QString LemmaWordContextL, LemmaWordContextR;
    // The Lemma page's run; its lemma_pairs are the head words and forms of the last run.
    dossierkit::LemmaListRun LemmaList;
    // The Dates page's run: TimeDateJustListing, DatesAndTimeMask, DatesAndTimesFilename and
    // the lines DatesAndTimesStringlist.
    dossierkit::FileDatesRun FileDates;
    // The Tags page's run: its options (comment_tag, check_uppercase_tags, tag_allowed_span,
    // tag_mismatch_on, tag_mismatch_off), its report lines tag_mismatches and the file in hand.
    dossierkit::TagMismatchRun TagMismatches;

    // The folder walkers, all sorting by name and skipping hidden files and folders.
    TFileAndDirIterator FileAndDirIteratorRename;
    // Each walker is a separate object, so settings made on one do not reach another. The
    // Highlighter, Count/Delete and File Chunker pages have no walker of their own among these
    // nine.
    TFileAndDirIterator FileAndDirIteratorMoveSubFolders;
    TFileAndDirIterator FileAndDirIteratorSplitter;
    TFileAndDirIterator FileAndDirIteratorTimeDate;
    TFileAndDirIterator FileAndDirIteratorLemmaFile;
    TFileAndDirIterator FileAndDirIteratorTags;
    TFileAndDirIterator FileAndDirIteratorJoiner;
    TFileAndDirIterator FileAndDirIteratorHoles;
    TFileAndDirIterator FileAndDirIteratorCompareFiles;
    // The Compare page's comparer.
    TFileComparer FileComparer1;
    // The File Chunker page's chunker.
    TFileChunker FileChunker1;

    // The pages in order, and each page's help context.
    QList<QWidget *> Pages() const;
    // Being static, this cannot read Pages(), which needs a form. When a page is added or moved,
    // the numbering here has to be brought into line with the order there.
    static std::int32_t PageHelpContext(int pageIndex);
    // Whether a page's run is under way.
    bool Running() const override { return m_running; }
    // Every page's run buttons.
    QList<QPushButton *> RunButtons() const;

    // Event handlers.
    void PageControl1Change();
    // These handlers are ordinary member functions, not declared as slots, so Qt's string-based
    // connections and connectSlotsByName cannot find them. Connect them by member pointer or
    // through a lambda.
    void AdvGlowButtonTagMismatchesClick();
    // The one handler in this group that returns a value: the caller gets an answer back with each
    // percentage, so every path through it must return a deliberate result.
    bool FileAndDirIteratorTagsFilesProgress(int percent);
    void AdvOfficeRadioGroupMoveFilesActionClick();
    void AdvGlowButtonMakeDatesTimesListClick();
    void AdvGlowButtonShowDatesTimesClick();
    void ButtonCompareClick();
    void ButtonDeleteFile1Click();
    void ButtonDeleteFile2Click();
    // The box is passed in, so one handler can serve both file edits of the Compare page without
    // asking which of them sent the signal.
    void ElFileNameEditCompareDialogExecute(lx::TFileOrFolderEdit *box);
    void AdvGlowButtonCountClick();
    void AdvGlowButtonDeleteNowClick();
    void ButtonJoinClick();
    void CheckBoxOneFilePerFolderClick();
    void ButtonSplitterOKClick();
    void ButtonFindRenamesClick();
    void ButtonRenameClick();
    void AdvGlowButtonMoveToSubFoldersClick();
    void AdvGlowButtonBuildLemmaFileClick();
    void ButtonCopyBigFileClick();
    void ButtonRestoreBigFileClick();
    // No argument says which radio button was clicked, so the choice has to be read from the
    // checked state of the two buttons.
    void AdvOfficeRadioSplitClick();
    void ElFolderNameEditSplitterSourceDialogExecute(const QString &chosen);
    void AdvGlowButtonHighlightClick();
    void AdvGlowButtonHighlighterEditClick();

    // The Highlighter page's text viewer, made on its first use.
    std::unique_ptr<dossierkit::TFormOneTextFileShower> FormOneTextFileShower;

protected:
    // A virtual call made from the base constructor would not reach this override, because the
    // derived part does not exist yet. It can take effect only when called after construction.
    void DoCreateStuff() override;
    void DoShowStuff() override;
    void DoActivateStuff() override;
    void CorrigeFormScreenRes() override;
    void StatusPanelClick(int panel) override;
    void LinkStatusBarToForm() override;
    // Both values are 32 bits wide, so a pointer does not fit in either on a 64-bit build; pass
    // numbers or identifiers.
    void MessageFromCallingProgram(std::uint32_t wParam, std::uint32_t lParam) override;
    // The base destructor cannot reach this override either, as the form's members are gone by
    // then. Work that needs ui or the run objects must happen before that point.
    void DoDestroyStuff() override;
    // Has to use the same keys and value formats as writeFormSettings, or an input will not come
    // back in the next session. Change the two together.
    void readFormSettings(QSettings &ini) override;
    void writeFormSettings(QSettings &ini) override;
    // The run stops at its next test.
    void StopRunForClose() override;

private:
    // Only named here and defined in the source file, so its contents can change without
    // recompiling users of this header. As a nested class it may reach private members such as
    // m_running and m_buttonStates.
    class RunScope;

    void setupUi();
    // The grid parameter is a reference to the caller's pointer, so one call can hand back both
    // the page widget, as the result, and its layout, through grid.
    QWidget *addPage(const QString &name, const QString &caption, QGridLayout *&grid);
    // There are twelve of these builders, one for each TabSheet widget in Ui. A new page needs its
    // widgets in Ui and a builder, and also entries in Pages(), PageHelpContext() and, if it can
    // start a run, RunButtons().
    QWidget *setupComparePage();
    QWidget *setupDatesPage();
    QWidget *setupHighlighterPage();
    QWidget *setupLemmaPage();
    QWidget *setupTagsPage();
    QWidget *setupMovePage();
    QWidget *setupCountDeletePage();
    QWidget *setupRenamePage();
    QWidget *setupSplitterPage();
    QWidget *setupJoinerPage();
    QWidget *setupChunkerPage();
    QWidget *setupFindHolesPage();
    void setUpWalkers();
    // Marks a control as a page input that is kept in the ini file.
    template <class T> T *input(T *control);
    // After a page's checks: panic state 0, hourglass, the progress display cleared and shown
    // centred on the form, the Stop panel enabled. EndBusy undoes the display changes.
    void StartBusy();
    // Needed on each way out of a run that called StartBusy, including a stop or a failure, or the
    // hourglass and progress display stay up. The panic state is not a display change; the next
    // StartBusy sets it back to 0.
    void EndBusy();
    // One routine covers both uses of the Dates page, with the flag choosing between them, so a
    // change made here affects both.
    void runDates(bool justListing);
    // The argument is a plain int, so the compiler will accept a number that stands for neither of
    // the two compared files.
    void deleteComparedFile(int which);
    // A message box with OK and Help.
    void boxWithHelp(lx::BoxIcon icon, const QString &text, std::int32_t helpContext);

    // Stored as QWidget pointers whatever type input() was given, so the real control type must be
    // found at run time before a value is read or set. The list does not own the widgets.
    QList<QWidget *> m_inputs;
    // A QVariantMap keeps one value per key, so each input needs a key of its own; a second value
    // stored under the same key replaces the first.
    QVariantMap m_savedInputs;
    // The enabled state of each run button, kept while a run has them disabled.
    QHash<QPushButton *, bool> m_buttonStates;
    // A plain bool is enough because runs and clicks share the user-interface thread. It must be
    // set before the run first yields to the message loop, or a second click could start another
    // run.
    bool m_running = false;
    // Kept apart from m_running: Running() does not look at it, so setting this alone does not
    // make the form count as running.
    bool m_busy = false;
};
