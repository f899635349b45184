/*
 * Drives a batch run over text files: the form builds its pages in code, gathers which files to
 * take, how to convert them and which to filter, and hands the work to a converter it owns. A
 * press of the button runs a counting walk, then CheckStep, which turns the widgets into converter
 * settings and asks for confirmation, then a processing walk that calls ProcessingAFile for the
 * files found. Rows gather in ResultsList, which the results grid reads through callbacks.
 * Stopping goes through global_panic_state, and m_running keeps a second run from starting while
 * the first one yields to the message loop.
 */
#include "programs/recaster/text_convert_form.h"

#include "framework/html_utils.h"
#include "framework/ui/general_input_dlg.h"
#include "framework/ui/ini_styleable_form.h"
#include "framework/ui/tool_data_module.h"
#include "framework/ui/user_input_settings.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/file_editing.h"
#include "platform/dialogs/status_panels.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/styled_forms/button_images.h"
#include "platform/styles/styles.h"
#include "platform/system/globals.h"
#include "platform/system/native_names.h"
#include "platform/system/tools.h"
#include "platform/text/plain_text_file.h"
#include "platform/text/text_lines.h"
#include "platform/widgets/choosers.h"
#include "platform/widgets/named.h"
#include "platform/widgets/office_status_bar.h"
#include "platform/widgets/virtual_grid.h"
#include "programs/recaster/column_tagged_form.h"
#include "programs/recaster/converter_parts.h"
#include "programs/recaster/converter_routines.h"
#include "programs/recaster/file_conversion.h"
#include "programs/recaster/insert_numbering_form.h"
#include "programs/recaster/mwu_handling_form.h"
#include "programs/recaster/replace_chars_or_words_form.h"
#include "programs/recaster/simplify_xml_form.h"
#include "runtime/search/search_syntax.h"
#include "runtime/text/markup.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <system_error>

using lx::named;
using lx::TFileOrFolderEdit;
using lx::TFilterComboBox;
using lx::TRadioGroup;
using recaster::logLine;

namespace {

// Help context of the form as a whole. The tab pages get numbers of their own in
// LinkStatusBarToForm, and StatusPanelClick asks for those.
constexpr std::int32_t kHelpForm = 2480;
// Captions and masks alternate between the bars. DoCreateStuff picks the starting entry by its
// position, so a pair put in front of the others changes which filter the file dialogs begin with.
const QString kFileFilter = QStringLiteral("All files (*.*)|*.*|Text files (*.txt)|*.txt|Web files "
                                           "(*.xml;*.htm;*.html)|*.xml;*.htm;*.html|");
// Start-up lists are read only up to this size (a larger or binary file is not a list).
constexpr qint64 kMaxStartUpListBytes = 1 << 20;
// Once the list grows past this, ProcessingAFile empties all of it instead of dropping the oldest
// rows. With one row a file, the row that makes 1001 clears the list and the next file starts it
// again, so after a long run the grid shows just the rows added since the last emptying, with the
// summary rows behind them.
constexpr int kMaxResultsRows = 1000;

// The code-page list: caption and Windows code page (0: none).
struct CodePageEntry
{
    const char16_t *caption;
    // Travels as the item data of the combo box: fillCodePageList stores it and
    // ElComboBoxDOStoANSIChange reads it back, so the captions can be reworded or translated
    // without touching the conversion.
    int codePage;
};
// The entry for no code page must stay first, because fillCodePageList selects index 0 whenever it
// fills the box.
constexpr CodePageEntry kCodePages[] = {
    {u"none", 0},
    {u"1250 Central European", 1250},
    {u"1251 Cyrillic", 1251},
    {u"1252 Latin1", 1252},
    {u"1253 Greek", 1253},
    {u"1254 Turkish", 1254},
    {u"1255 Hebrew", 1255},
    {u"1256 Arabic", 1256},
    {u"1257 Baltic", 1257},
    {u"1258 Vietnamese", 1258},
    {u"874 Thai", 874},
    {u"932 ShiftJis", 932},
    {u"936 Simpl. Chinese GB2312", 936},
    {u"949 Korean U. Hangul", 949},
    {u"950 Trad. Chinese Big5", 950},
};

// The descriptions of the conversion actions, in bit order.
constexpr const char16_t *kActionTexts[kFileConvertTypeCount] = {
    u"_LXFromUnix",
    u"_LXCodepageChange",
    u"_LXOneChange",
    u"_LXMultipleChanges",
    u"_LXCharacterReplacements",
    u"_LXWordReplacements",
    u"_LXIntoUnicode",
    u"_LXfromWord_Excel_PDF_RTF",
    u"_LXfromTMX_format",
    u"_LXFromHTMLEntities",
    u"_LXFromColumnedText",
    u"_LXExtracting",
    u"_LXLemmatising",
    u"_LXClearingMarkup",
    u"_LXAddingTXT",
    u"_LXSimplifyingXML",
    u"_LXSwappingTagAndWord",
    u"_LXBracketingTagNotWord",
    u"_LXSwappingUnderscoreTagAnd_Word",
    u"_LXCurlyQuotesAndDashes",
    u"_LXUnderscoreMarkupToAngleBackets",
    u"_LXRemovingLineBreaks",
    u"_LXInsertingNumbering",
    u"_LXEncrypting",
    u"_LXSRTTRanscripts",
    u"_LXMLinkingMWUsWithX",
    u"_LXCapitalising",
    u"_LXLOwercase",
    u"_LXTitlecase",
    u"_LXMultiWordSearch",
    u"_LXDocumentHeaderEnd",
};

// The number is kept as a dynamic property under a name that HelpContextOf uses too, so the two
// must change together. A property serves here because the tab pages are plain widgets with no
// help field of their own.
void setHelpContext(QWidget *w, std::int32_t context)
{
    w->setProperty("helpContext", context);
}

// An empty folder stays empty, since adding a slash would turn it into the root folder. "a/b"
// becomes "a/b/" and "a/b/" comes back as it is, so calling it twice does no harm.
QString withSlash(QString folder)
{
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

// The slash at the end lets callers append a bare file name, as DoCreateStuff does with
// "convert.txt" and loadStartUpList with the name of its list.
QString userFolder()
{
    return withSlash(GetUserReadWriteFolder());
}

// The runtime's message boxes of a run's checks.
int box(QObject *owner, const QString &text, lx::BoxIcon icon, unsigned buttons, int byDefault,
        int helpContext = 0)
{
    // All questions and warnings of the form except ConfirmReplacement are built here, so they
    // share the tool's name as their caption. The owner is passed on so that the box belongs to
    // this form.
    lx::BoxRequest r;
    r.caption = Tool_Name(lxtool::recaster);
    r.text = text;
    r.icon = icon;
    r.buttons = buttons;
    r.defaultResult = byDefault;
    r.helpContext = helpContext;
    r.owner = owner;
    return lx::ShowBox(r);
}

void warn(QObject *owner, const QString &text)
{
    (void)box(owner, text, lx::BoxIcon::Warning, lx::bbOk, lx::mrOk);
}

// Yes is the default answer, and a result other than mrYes counts as no. A question where a hasty
// Enter would do damage should call box() with another default, as CheckStep does before it
// converts in place.
bool askYesNo(QObject *owner, const QString &text, int helpContext = 0)
{
    return box(owner, text, lx::BoxIcon::Question, lx::bbYes | lx::bbNo, lx::mrYes, helpContext) ==
           lx::mrYes;
}

// The inner call joins the words for copy and move with a slash, and that pair fills the second
// place of the folder message. One wording can thus serve the filter's folder, the folder for
// missed files and the conversion target, which CheckStep refuses in the same way.
QString joinedFolderMessage()
{
    return lx::FormatRes(
        u"_LXNounToVerbTo",
        {lx::Res(u"_LXFolder"),
         lx::Format(QStringLiteral("%s/%s"), {lx::Res(u"_LXCopy"), lx::Res(u"_LXMove")})});
}

// Makes the folder (with its parents) unless it exists; false when it cannot be made.
bool folderExistsOrMade(const QString &folder)
{
    // A blank name is turned down before it becomes a path: there is nothing to make, and the
    // callers treat false as a field left unfilled.
    if (folder.trimmed().isEmpty())
        return false;
    std::error_code ec;
    const auto p = lx::files::PathFromName(folder.trimmed());
    // The return value is left aside on purpose, because create_directories answers false for a
    // folder that was there already. Whether the folder can be used is read from is_directory
    // afterwards, which also gives false when a plain file has that name. The overloads with an
    // error code keep file system errors from throwing.
    std::filesystem::create_directories(p, ec);
    return std::filesystem::is_directory(p, ec);
}

// Two folder names for one folder once links are resolved.
bool sameFolder(const QString &a, const QString &b)
{
    std::error_code ec;
    // Compares what the names lead to and not their spelling, so a folder and a symbolic link to
    // it count as the same. An error, such as a name that does not exist, counts as different;
    // callers should therefore make the folder first.
    const bool same =
        std::filesystem::equivalent(lx::files::PathFromName(a), lx::files::PathFromName(b), ec);
    return !ec && same;
}

// Adding a widget to the layout moves it from the parent it was made with to this new one. This
// matters to setChildrenEnabled, which looks at direct children only: it switches the row, and Qt
// switches what is inside along with it. It also takes radio buttons out of their box's automatic
// exclusion, so those need a QButtonGroup.
QWidget *row(std::initializer_list<QWidget *> widgets, bool stretch = true)
{
    auto *w = new QWidget;
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    for (QWidget *x : widgets)
        l->addWidget(x);
    if (stretch)
        l->addStretch(1);
    return w;
}

// Chooses or clears an option button; clearing works in an exclusive group too.
void setChosen(QAbstractButton *button, bool on)
{
    if (button->isChecked() == on)
        return;
    QButtonGroup *group = button->group();
    const bool exclusive = group && group->exclusive();
    // Qt does not let the checked button of an exclusive group be unchecked, so the group is made
    // non-exclusive for the one call and exclusive again after it. Clearing can leave the group
    // with no button chosen, and code that reads the group has to allow for that.
    if (exclusive && !on)
        group->setExclusive(false);
    button->setChecked(on);
    if (exclusive && !on)
        group->setExclusive(true);
}

// NoInsert keeps text confirmed with Enter out of the drop-down list. That counts for the filter
// box, whose items CheckStep hands to the converter as the list of strings to search: a typed text
// must not slip in among them.
QComboBox *editableCombo(QWidget *parent, const QString &name)
{
    auto *c = named<QComboBox>(parent, name);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setMinimumWidth(160);
    return c;
}

} // namespace

// Least time in milliseconds between two turns of the message loop while files are processed.
// ButtonGoClick reads it at the start of the processing pass and again at each turn; at 0 or below
// when the pass starts, the yield procedure is left unwrapped and runs at every call.
int TFormTextConvert::RunYieldIntervalMs = 20;

std::function<void()> &TFormTextConvert::terminateHook()
{
    // Handed out by reference so that another function can take the place of quitting the
    // application. CloseAfterRun calls whatever is stored at that moment, so the hook must not be
    // left empty: calling an empty std::function throws.
    static std::function<void()> hook = [] { QCoreApplication::quit(); };
    return hook;
}

TFormTextConvert::TFormTextConvert(QWidget *parent) : TUtilitiesBaseRepositoryForm(parent)
{
    setObjectName(QStringLiteral("FormTextConvert"));
    // Base class and form each have a member named ui. This copies the base part by value, so
    // anything the base assigns to its own ui after this line does not appear in the form's copy.
    static_cast<TUtilitiesBaseRepositoryForm::Ui &>(ui) = TUtilitiesBaseRepositoryForm::ui;
    HelpContext = kHelpForm;
    setHelpContext(this, kHelpForm);

    TTextsett_rec32 settings{};
    GetTextSettings(&settings);
    // Made before setupUi, so that the handlers connected there find a converter to write to. The
    // callback captures this form, which holds as long as the converter does not outlive it; the
    // unique_ptr member sees to that. The language is taken from the text settings once, at
    // construction.
    TextConverter = std::make_unique<TTextConverter>(
        std::uint32_t(settings.lang.lcid), [this](const QString &context, const QString &rule) {
            return ConfirmReplacement(context, rule);
        });
    // The engine's byte setting that the design writes here has no meaning in this engine.

    setupUi();

    // The walker: no hidden files or folders (Linux has no system files), no zip members,
    // sorted by name, every file, folder and archive. The walker option the design switches
    // on for "Unix to Windows" has no meaning here: the walk hands over the same files.
    FileAndDirIterator1.AcceptHiddenFiles = false;
    FileAndDirIterator1.AcceptHiddenFolders = false;
    FileAndDirIterator1.ReadZips = false;
    FileAndDirIterator1.SortByName = true;
    FileAndDirIterator1.FileMask = QStringLiteral("*.*");
    FileAndDirIterator1.FolderMask = QStringLiteral("*.*");
    FileAndDirIterator1.ZipMask = QStringLiteral("*.*");
    // Accepts whatever file it is shown; its use is to note the extensions met, which CheckStep
    // needs for its warnings about document formats. lower_bound keeps the list sorted and free of
    // duplicates: with .htm and .txt in it, .pdf goes in between and a second .txt changes
    // nothing.
    FileAndDirIterator1.OnCheckFileAcceptable = [this](const TFileAndDirSearchRec &rec) {
        // A dot in first place belongs to the name and starts no extension, so ".profile" is noted
        // as having none. The last dot decides, so "a.tar.gz" counts as ".gz". Names without an
        // extension are noted as one empty string.
        const qsizetype dot = rec.Name.lastIndexOf(u'.');
        const QString ext = dot > 0 ? rec.Name.mid(dot).toLower() : QString();
        const auto at = std::lower_bound(FileExtensions.begin(), FileExtensions.end(), ext);
        if (at == FileExtensions.end() || *at != ext)
            FileExtensions.insert(at, ext);
        return true;
    };
    FileAndDirIterator1.OnFoundDir = [this](const QString &dir) {
        SetStatusPanelText(lx::files::DisplayName(dir));
    };
    FileAndDirIterator1.OnDirProgress = [this](int, int filesFound) {
        SetStatusPanelText(lx::Format(QStringLiteral("%.0n"), {double(filesFound)}));
    };
    FileAndDirIterator1.OnProcessingAFile = [this](const TFileAndDirSearchRec &rec) {
        ProcessingAFile(rec);
    };
}

TFormTextConvert::~TFormTextConvert()
{
    shutdown();
    // The children go after this part of the form, and some signal on their way (the source
    // box ends its editing as it loses the focus, the grid's header resizes as it is hidden):
    // no handler of this form may run then.
    for (QObject *child : findChildren<QObject *>())
        child->disconnect(this);
}

// Being in m_unbuilt makes setChildrenEnabled pass over the control; otherwise ticking the
// conversion box would enable it again. A control inside a row or a radio group stays off as well,
// because Qt does not enable a child that was disabled explicitly when its parent is enabled.
void TFormTextConvert::markUnbuilt(QWidget *control)
{
    control->setEnabled(false);
    control->setToolTip(tr("Not available in this version yet"));
    if (auto *check = qobject_cast<QAbstractButton *>(control))
        check->setChecked(false);
    m_unbuilt.append(control);
}

void TFormTextConvert::setupUi()
{
    setWindowTitle(tr("Alter or filter lots of files"));
    auto *central = named<QWidget>(this, QStringLiteral("PanelClient"));
    setCentralWidget(central);
    auto *layout = new QVBoxLayout(central);
    ui.PageControlMain = named<QTabWidget>(central, QStringLiteral("PageControlMain"));
    layout->addWidget(ui.PageControlMain, 1);

    ui.TabSheetFiles = setupFilesPage();
    ui.TabSheetConversion = setupConversionPage();
    ui.TabSheetFilters = setupFiltersPage();

    ui.ButtonOK = named<QPushButton>(central, QStringLiteral("ButtonOK"), lx::Res(u"_LXOK"));
    ui.ButtonOK->setDefault(true);
    lx::SetButtonImage(ui.ButtonOK, lx::kImageOK);
    layout->addWidget(row({ui.ButtonOK}));

    connect(ui.ButtonOK, &QPushButton::clicked, this, [this] { ButtonGoClick(); });
    // Connected after the pages are in place, because adding the first tab already sends
    // currentChanged. The handler resets the button's text and so needs ButtonOK to exist.
    connect(ui.PageControlMain, &QTabWidget::currentChanged, this,
            [this] { PageControlMainChange(); });
    resize(820, 620);
}

QWidget *TFormTextConvert::setupFilesPage()
{
    auto *p = named<QWidget>(ui.PageControlMain, QStringLiteral("TabSheetFiles"));
    ui.PageControlMain->addTab(p, tr("Files"));
    auto *v = new QVBoxLayout(p);
    ui.GroupBoxFilesToAlter =
        named<QGroupBox>(p, QStringLiteral("GroupBoxFilesToAlter"), tr("Files to alter"));
    v->addWidget(ui.GroupBoxFilesToAlter);
    v->addStretch(1);
    auto *g = new QGridLayout(ui.GroupBoxFilesToAlter);
    QWidget *b = ui.GroupBoxFilesToAlter;
    ui.MyOpenFolderDialogSource =
        named<TFileOrFolderEdit>(b, QStringLiteral("MyOpenFolderDialogSource"));
    ui.AdvOfficeRadioGroupWholeFolder =
        named<TRadioGroup>(b, QStringLiteral("AdvOfficeRadioGroupWholeFolder"));
    ui.AdvOfficeRadioGroupWholeFolder->SetItems({tr("whole folder"), tr("specific file(s)")});
    ui.AdvOfficeRadioGroupWholeFolder->SetItemIndex(0);
    ui.CheckBoxIncludeSubFolders = named<QCheckBox>(b, QStringLiteral("CheckBoxIncludeSubFolders"),
                                                    tr("process sub-folders too"));
    ui.CheckBoxIncludeSubFolders->setChecked(true);
    ui.LabelFilterCombo = named<QLabel>(b, QStringLiteral("LabelFilterCombo"), tr("Files"));
    ui.myAdvFilterCombo1 = named<TFilterComboBox>(b, QStringLiteral("myAdvFilterCombo1"));
    ui.myAdvFilterCombo1->SetFileTypeItems(false);
    ui.LabelFilesTab = named<QLabel>(b, QStringLiteral("LabelFilesTab"));
    ui.LabelFilesTab->setMinimumWidth(300);
    g->addWidget(ui.MyOpenFolderDialogSource, 0, 0, 1, 3);
    g->addWidget(ui.AdvOfficeRadioGroupWholeFolder, 1, 0);
    g->addWidget(ui.CheckBoxIncludeSubFolders, 1, 1);
    g->addWidget(ui.LabelFilterCombo, 2, 0);
    g->addWidget(ui.myAdvFilterCombo1, 2, 1);
    g->addWidget(ui.LabelFilesTab, 3, 0, 1, 3);
    g->setColumnStretch(2, 1);

    // Switching between folder and files, picking in the dialog and finishing to type all lead to
    // one handler. editingFinished also comes when the edit merely loses the focus, so the handler
    // runs again with an unchanged source and has to arrive at the same state each time.
    connect(ui.AdvOfficeRadioGroupWholeFolder, &TRadioGroup::clicked, this,
            [this] { AdvOfficeRadioGroupWholeFolderClick(); });
    connect(ui.MyOpenFolderDialogSource, &TFileOrFolderEdit::chosen, this,
            [this] { AdvOfficeRadioGroupWholeFolderClick(); });
    connect(ui.MyOpenFolderDialogSource->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { AdvOfficeRadioGroupWholeFolderClick(); });
    // textActivated and textEdited come from the user's own actions and not from text set by code.
    // That difference matters: showSourceNameAsMask writes a file name into this box, and a signal
    // from that would store the name in previous_filter, where the mask to go back to is kept.
    connect(ui.myAdvFilterCombo1, &QComboBox::textActivated, this,
            [this] { myAdvFilterCombo1Change(); });
    connect(ui.myAdvFilterCombo1->lineEdit(), &QLineEdit::textEdited, this,
            [this] { myAdvFilterCombo1Change(); });
    return p;
}

QWidget *TFormTextConvert::setupConversionPage()
{
    auto *p = named<QWidget>(ui.PageControlMain, QStringLiteral("TabSheetConversion"));
    ui.PageControlMain->addTab(p, tr("Conversion"));
    auto *v = new QVBoxLayout(p);
    ui.GroupBoxTextConversion =
        named<QGroupBox>(p, QStringLiteral("GroupBoxTextConversion"), tr("Text Conversion"));
    setHelpContext(ui.GroupBoxTextConversion, 4950);
    QWidget *b = ui.GroupBoxTextConversion;
    auto *g = new QGridLayout(b);
    ui.CheckBoxTextConvert =
        named<QCheckBox>(b, QStringLiteral("CheckBoxTextConvert"), tr("activated"));
    ui.RadioButtonConvertOverwrite = named<QRadioButton>(
        b, QStringLiteral("RadioButtonConvertOverwrite"), tr("over-write source texts"));
    ui.RadioButtonConvertCopy =
        named<QRadioButton>(b, QStringLiteral("RadioButtonConvertCopy"), tr("or (safer) copy to"));
    ui.ElFolderNameEditTarget =
        named<TFileOrFolderEdit>(b, QStringLiteral("ElFolderNameEditTarget"));
    ui.AdvOfficeCheckBoxPreserveFileDates = named<QCheckBox>(
        b, QStringLiteral("AdvOfficeCheckBoxPreserveFileDates"), tr("preserve file dates"));
    ui.AdvOfficeCheckBoxPreserveFileDates->setChecked(true);
    ui.AdvOfficeCheckBoxCopyUNconverted = named<QCheckBox>(
        b, QStringLiteral("AdvOfficeCheckBoxCopyUNconverted"), tr("copy unconverted too"));
    g->addWidget(ui.CheckBoxTextConvert, 0, 0);
    g->addWidget(ui.RadioButtonConvertOverwrite, 0, 1);
    g->addWidget(ui.AdvOfficeCheckBoxPreserveFileDates, 0, 2);
    g->addWidget(ui.RadioButtonConvertCopy, 1, 1);
    g->addWidget(ui.ElFolderNameEditTarget, 1, 2);
    g->addWidget(ui.AdvOfficeCheckBoxCopyUNconverted, 2, 2);
    g->setColumnStretch(2, 1);
    v->addWidget(b);

    // The tab in front here is itself a setting: CheckStep builds the conversion from the page
    // that shows and takes no account of what is ticked on the others.
    ui.PageControlConversion = named<QTabWidget>(p, QStringLiteral("PageControlConversion"));
    v->addWidget(ui.PageControlConversion, 1);
    ui.TabSheetWithinFiles = setupWithinFilesPage();
    ui.TabSheetWholeFiles = setupWholeFilesPage();
    ui.TabSheetExtract = setupExtractPage();
    ui.AdvOfficePageResults = setupResultsPage();

    // clicked is sent for the user's clicks only. Code that calls setChecked on the box, as
    // DoShowStuff does, has to call the handler itself to bring the enabled state of the pages
    // into line.
    connect(ui.CheckBoxTextConvert, &QCheckBox::clicked, this,
            [this] { CheckBoxTextConvertClick(); });
    connect(ui.AdvOfficeCheckBoxCopyUNconverted, &QCheckBox::clicked, this,
            [this] { CheckBoxTextConvertClick(); });
    return p;
}

QWidget *TFormTextConvert::setupWithinFilesPage()
{
    auto *p = named<QWidget>(ui.PageControlConversion, QStringLiteral("TabSheetWithinFiles"));
    ui.PageControlConversion->addTab(p, tr("Within files"));
    auto *v = new QVBoxLayout(p);
    ui.GroupBoxConversionRules =
        named<QGroupBox>(p, QStringLiteral("GroupBoxConversionRules"), tr("Conversion rules"));
    v->addWidget(ui.GroupBoxConversionRules);
    QWidget *b = ui.GroupBoxConversionRules;
    auto *g = new QGridLayout(b);
    ui.RadioButtonOneChange =
        named<QRadioButton>(b, QStringLiteral("RadioButtonOneChange"), tr("just one change, so"));
    ui.RadioButtonOneChange->setChecked(true);
    ui.ElComboBoxAntes = editableCombo(b, QStringLiteral("ElComboBoxAntes"));
    ui.LabelArrow = named<QLabel>(b, QStringLiteral("LabelArrow"), QStringLiteral("->"));
    ui.ElComboBoxDepois = editableCombo(b, QStringLiteral("ElComboBoxDepois"));
    ui.RadioButtonTransFile = named<QRadioButton>(b, QStringLiteral("RadioButtonTransFile"),
                                                  tr("or more, using conversion file:"));
    ui.ElFileNameEditConversionFile =
        named<TFileOrFolderEdit>(b, QStringLiteral("ElFileNameEditConversionFile"));
    ui.ElFileNameEditConversionFile->setKind(TFileOrFolderEdit::Kind::OpenFile);
    ui.ButtonEditConversionFile =
        named<QPushButton>(b, QStringLiteral("ButtonEditConversionFile"), tr("Edit"));
    lx::SetButtonImage(ui.ButtonEditConversionFile, lx::kImageEdit);
    ui.CheckBoxCaseSensitive =
        named<QCheckBox>(b, QStringLiteral("CheckBoxCaseSensitive"), tr("case sensitive"));
    ui.CheckBoxCaseSensitive->setChecked(true);
    ui.CheckboxWholeWord =
        named<QCheckBox>(b, QStringLiteral("CheckboxWholeWord"), tr("whole word"));
    ui.CheckboxConfirm = named<QCheckBox>(b, QStringLiteral("CheckboxConfirm"), tr("confirm each"));
    ui.ElCheckBoxLiteral = named<QCheckBox>(b, QStringLiteral("ElCheckBoxLiteral"), tr("literal"));
    ui.ElCheckBoxEnters =
        named<QCheckBox>(b, QStringLiteral("ElCheckBoxEnters"), tr("cut redundant <Enter>s"));
    ui.ElCheckBoxCutSpaces =
        named<QCheckBox>(b, QStringLiteral("ElCheckBoxCutSpaces"), tr("cut redundant spaces"));
    ui.CheckBoxRemoveHeader =
        named<QCheckBox>(b, QStringLiteral("CheckBoxRemoveHeader"), tr("cut header up to here:"));
    ui.CheckBoxRemoveHeader->setChecked(true);
    ui.ElComboBoxHeader = editableCombo(b, QStringLiteral("ElComboBoxHeader"));
    ui.ElListBox1 = named<QListWidget>(b, QStringLiteral("ElListBox1"));
    // ElComboBoxDragDrop recognises these items by their text. Changing or adding one needs a
    // matching branch there; a text it does not know is dropped into the rule box just as it
    // reads.
    ui.ElListBox1->addItems({QStringLiteral("<Enter>"), QStringLiteral("<Enter><Enter>"),
                             QStringLiteral("<Tab>"), QStringLiteral("<Tab><Tab>"),
                             QStringLiteral("*"), QStringLiteral("#"), QStringLiteral("?"),
                             QStringLiteral("~")});
    ui.ElListBox1->setDragEnabled(true);
    ui.ElListBox1->setDragDropMode(QAbstractItemView::DragOnly);
    ui.ElListBox1->setMaximumWidth(170);
    ui.ElRadioButtonInsertNumbering = named<QRadioButton>(
        b, QStringLiteral("ElRadioButtonInsertNumbering"), tr("or insert numbering"));
    ui.ElPopupButtonNumbering =
        named<QPushButton>(b, QStringLiteral("ElPopupButtonNumbering"), tr("specify numbering"));
    ui.AdvOfficeRadioButtonReplaceChars = named<QRadioButton>(
        b, QStringLiteral("AdvOfficeRadioButtonReplaceChars"), tr("or replacement"));
    ui.AdvGlowButtonReplaceCharsOrWords = named<QPushButton>(
        b, QStringLiteral("AdvGlowButtonReplaceCharsOrWords"), tr("replace characters or words"));
    ui.AdvOfficeRadioButtonMWUs = named<QRadioButton>(b, QStringLiteral("AdvOfficeRadioButtonMWUs"),
                                                      tr("or multi-words processing"));
    ui.AdvGlowButtonMWUSpecs = named<QPushButton>(b, QStringLiteral("AdvGlowButtonMWUSpecs"),
                                                  tr("multi-word specifications"));
    ui.ElCheckBoxWithinFileIntoUnicode =
        named<QCheckBox>(b, QStringLiteral("ElCheckBoxWithinFileIntoUnicode"), tr("into Unicode"));
    ui.ElCheckBoxWithinFileIntoUnicode->setChecked(true);

    g->addWidget(ui.RadioButtonOneChange, 0, 0);
    g->addWidget(row({ui.ElComboBoxAntes, ui.LabelArrow, ui.ElComboBoxDepois}), 0, 1, 1, 2);
    g->addWidget(ui.RadioButtonTransFile, 1, 0);
    g->addWidget(row({ui.ElFileNameEditConversionFile, ui.ButtonEditConversionFile}, false), 1, 1,
                 1, 2);
    g->addWidget(row({ui.CheckBoxCaseSensitive, ui.CheckboxWholeWord, ui.CheckboxConfirm,
                      ui.ElCheckBoxLiteral}),
                 2, 0, 1, 3);
    g->addWidget(row({ui.ElCheckBoxEnters, ui.ElCheckBoxCutSpaces}), 3, 0, 1, 3);
    g->addWidget(row({ui.CheckBoxRemoveHeader, ui.ElComboBoxHeader}), 4, 0, 1, 3);
    g->addWidget(row({ui.ElRadioButtonInsertNumbering, ui.ElPopupButtonNumbering}), 5, 0, 1, 2);
    g->addWidget(row({ui.AdvOfficeRadioButtonReplaceChars, ui.AdvGlowButtonReplaceCharsOrWords}), 6,
                 0, 1, 2);
    g->addWidget(row({ui.AdvOfficeRadioButtonMWUs, ui.AdvGlowButtonMWUSpecs}), 7, 0, 1, 2);
    g->addWidget(ui.ElCheckBoxWithinFileIntoUnicode, 8, 0);
    g->addWidget(ui.ElListBox1, 2, 3, 7, 1);
    g->setColumnStretch(2, 1);
    v->addStretch(1);

    // The rule choices sit in rows of their own, so one group keeps them exclusive.
    m_withinFileRules = new QButtonGroup(this);
    for (QRadioButton *r :
         {ui.RadioButtonOneChange, ui.RadioButtonTransFile, ui.ElRadioButtonInsertNumbering,
          ui.AdvOfficeRadioButtonReplaceChars, ui.AdvOfficeRadioButtonMWUs})
        m_withinFileRules->addButton(r);
    connect(ui.ElPopupButtonNumbering, &QPushButton::clicked, this,
            [this] { ElPopupButtonNumberingClick(); });
    connect(ui.AdvGlowButtonReplaceCharsOrWords, &QPushButton::clicked, this,
            [this] { AdvGlowButtonReplaceCharsOrWordsClick(); });
    connect(ui.AdvGlowButtonMWUSpecs, &QPushButton::clicked, this,
            [this] { AdvGlowButtonMWUSpecsClick(); });

    // Both the combo box and the line edit inside it are watched, because a drag over the text
    // reaches the line edit while one over the arrow reaches the combo box. eventFilter leads both
    // back to the same combo box.
    for (QComboBox *c : {ui.ElComboBoxAntes, ui.ElComboBoxDepois}) {
        c->lineEdit()->setAcceptDrops(true);
        c->lineEdit()->installEventFilter(this);
        c->setAcceptDrops(true);
        c->installEventFilter(this);
    }
    // editTextChanged also comes for text set by code, so putting back the search text of the last
    // session selects the one-change rule too. The conversion file's edit below listens to
    // textEdited instead, which answers typing alone.
    connect(ui.ElComboBoxAntes, &QComboBox::editTextChanged, this,
            [this] { ElComboBoxAntesChange(); });
    connect(ui.ElFileNameEditConversionFile->lineEdit(), &QLineEdit::textEdited, this,
            [this] { ElFileNameEditConversionFileChange(); });
    connect(ui.ElFileNameEditConversionFile, &TFileOrFolderEdit::chosen, this,
            [this] { ElFileNameEditConversionFileChange(); });
    connect(ui.ButtonEditConversionFile, &QPushButton::clicked, this,
            [this] { ButtonEditConversionFileClick(); });
    // Texts of these widgets outlast the session, stored under the widgets' object names. A widget
    // added here needs a name that stays the same between versions and must be a file edit or a
    // combo box, since DoCreateStuff restores just those two kinds.
    m_kept.append({ui.ElFileNameEditConversionFile, ui.ElComboBoxAntes, ui.ElComboBoxDepois});
    return p;
}

QWidget *TFormTextConvert::setupWholeFilesPage()
{
    auto *p = named<QWidget>(ui.PageControlConversion, QStringLiteral("TabSheetWholeFiles"));
    ui.PageControlConversion->addTab(p, tr("Whole files"));
    auto *v = new QVBoxLayout(p);
    ui.GroupBoxOptions = named<QGroupBox>(p, QStringLiteral("GroupBoxOptions"), tr("Options"));
    {
        QWidget *b = ui.GroupBoxOptions;
        auto *g = new QGridLayout(b);
        ui.RadioButtonToUnicode =
            named<QCheckBox>(b, QStringLiteral("RadioButtonToUnicode"), tr("into Unicode"));
        ui.RadioButtonToUnicode->setChecked(true);
        ui.ElCheckBoxCurlies =
            named<QCheckBox>(b, QStringLiteral("ElCheckBoxCurlies"), tr("curly quotes etc."));
        ui.ElCheckBoxCurlies->setChecked(true);
        ui.ElCheckBoxTXT =
            named<QCheckBox>(b, QStringLiteral("ElCheckBoxTXT"), tr(".TXT file-extensions"));
        ui.ElCheckBoxTXT->setChecked(true);
        ui.ElCheckBoxRemoveLineBreaks = named<QCheckBox>(
            b, QStringLiteral("ElCheckBoxRemoveLineBreaks"), tr("removing line-breaks"));
        ui.LabelParaMarker =
            named<QLabel>(b, QStringLiteral("LabelParaMarker"), tr("para marker:"));
        ui.ElEditRemoveLinebreaksParaStr = named<QLineEdit>(
            b, QStringLiteral("ElEditRemoveLinebreaksParaStr"), QStringLiteral("<Enter><Enter>"));
        g->addWidget(ui.RadioButtonToUnicode, 0, 0);
        g->addWidget(ui.ElCheckBoxCurlies, 0, 1);
        g->addWidget(ui.ElCheckBoxTXT, 0, 2);
        g->addWidget(ui.ElCheckBoxRemoveLineBreaks, 1, 0);
        g->addWidget(ui.LabelParaMarker, 1, 1);
        g->addWidget(ui.ElEditRemoveLinebreaksParaStr, 1, 2);
    }
    v->addWidget(ui.GroupBoxOptions);

    ui.GroupBoxAlternatives =
        named<QGroupBox>(p, QStringLiteral("GroupBoxAlternatives"), tr("Alternatives"));
    v->addWidget(ui.GroupBoxAlternatives, 1);
    auto *av = new QVBoxLayout(ui.GroupBoxAlternatives);
    ui.AdvOfficePagerWholeFileAlternatives = named<QTabWidget>(
        ui.GroupBoxAlternatives, QStringLiteral("AdvOfficePagerWholeFileAlternatives"));
    av->addWidget(ui.AdvOfficePagerWholeFileAlternatives);
    QTabWidget *pager = ui.AdvOfficePagerWholeFileAlternatives;
    const auto page = [pager](const QString &name, const QString &caption, int tag) {
        auto *w = named<QWidget>(pager, name);
        w->setProperty("tag", tag);
        pager->addTab(w, caption);
        return w;
    };
    // The radio buttons of the None, Mark-up, Word and non-Unicode pages share this group, so a
    // choice on one page clears the choice on another. The Other page works with radio groups of
    // its own and stands outside it. Even so, CheckStep reads only the alternative page in front.
    m_alternatives = new QButtonGroup(this);
    m_alternatives->setExclusive(true);

    ui.AdvOfficePageNone = page(QStringLiteral("AdvOfficePageNone"), tr("None"), 0);
    {
        auto *l = new QVBoxLayout(ui.AdvOfficePageNone);
        ui.AdvOfficeRadioButtonNoOtherChanges = named<QRadioButton>(
            ui.AdvOfficePageNone, QStringLiteral("AdvOfficeRadioButtonNoOtherChanges"),
            tr("no other changes"));
        l->addWidget(ui.AdvOfficeRadioButtonNoOtherChanges);
        l->addStretch(1);
        m_alternatives->addButton(ui.AdvOfficeRadioButtonNoOtherChanges);
        connect(ui.AdvOfficeRadioButtonNoOtherChanges, &QRadioButton::clicked, this,
                [this] { AdvOfficeRadioButtonNoOtherChangesClick(); });
    }

    ui.AdvOfficePageMarkup = page(QStringLiteral("AdvOfficePageMarkup"), tr("Mark-up"), 99);
    {
        QWidget *b = ui.AdvOfficePageMarkup;
        auto *g = new QGridLayout(b);
        ui.AdvOfficeRadioButtonXMLSimplification = named<QRadioButton>(
            b, QStringLiteral("AdvOfficeRadioButtonXMLSimplification"), tr("XLM simplification"));
        ui.AdvGlowButtonSimplifyXML =
            named<QPushButton>(b, QStringLiteral("AdvGlowButtonSimplifyXML"), tr("options"));
        ui.AdvOfficeRadioButtonTagWordToWordTag =
            named<QRadioButton>(b, QStringLiteral("AdvOfficeRadioButtonTagWordToWordTag"),
                                tr("<TAG>word to <word>TAG"));
        ui.Radio_COCOA_To_Tag_Word = named<QRadioButton>(
            b, QStringLiteral("Radio_COCOA_To_Tag_Word"), tr("word_TAG to <TAG>word"));
        ui.Radio_Cocoa_to_Word_Tag = named<QRadioButton>(
            b, QStringLiteral("Radio_Cocoa_to_Word_Tag"), tr("word_TAG to word<TAG>"));
        ui.RadioButtonRemoveTags = named<QRadioButton>(b, QStringLiteral("RadioButtonRemoveTags"),
                                                       tr("removing all tags"));
        ui.ElSpinEditMarkupSpan = named<QSpinBox>(b, QStringLiteral("ElSpinEditMarkupSpan"));
        // CheckStep copies the value to tag_span when removing all tags is chosen, and
        // ProcessingAFile passes that on with each file.
        ui.ElSpinEditMarkupSpan->setRange(10, 100000);
        ui.ElSpinEditMarkupSpan->setValue(250);
        ui.ElSpinEditMarkupSpan->setPrefix(tr("span "));
        ui.RadioEntityTranslate = named<QRadioButton>(b, QStringLiteral("RadioEntityTranslate"),
                                                      tr("entitities to characters using"));
        ui.ElFileNameEditHTMLEntities =
            named<TFileOrFolderEdit>(b, QStringLiteral("ElFileNameEditHTMLEntities"));
        ui.ElFileNameEditHTMLEntities->setKind(TFileOrFolderEdit::Kind::OpenFile);
        ui.RadioFromColumnedText = named<QRadioButton>(b, QStringLiteral("RadioFromColumnedText"),
                                                       tr("from column tagged"));
        ui.AdvGlowButtonColumnTag =
            named<QPushButton>(b, QStringLiteral("AdvGlowButtonColumnTag"), tr("template"));
        ui.RadioSwapTagAndWord = named<QRadioButton>(b, QStringLiteral("RadioSwapTagAndWord"),
                                                     tr("swap <tag> and word except for:"));
        ui.ElEditTagsNotToSwap = named<QLineEdit>(b, QStringLiteral("ElEditTagsNotToSwap"),
                                                  QStringLiteral("<s>,</s>,<p>,</p>"));
        g->addWidget(ui.AdvOfficeRadioButtonXMLSimplification, 0, 0);
        g->addWidget(ui.AdvGlowButtonSimplifyXML, 0, 1);
        g->addWidget(ui.AdvOfficeRadioButtonTagWordToWordTag, 1, 0);
        g->addWidget(ui.Radio_COCOA_To_Tag_Word, 2, 0);
        g->addWidget(ui.Radio_Cocoa_to_Word_Tag, 3, 0);
        g->addWidget(ui.RadioButtonRemoveTags, 4, 0);
        g->addWidget(ui.ElSpinEditMarkupSpan, 4, 1);
        g->addWidget(ui.RadioEntityTranslate, 5, 0);
        g->addWidget(ui.ElFileNameEditHTMLEntities, 5, 1, 1, 2);
        g->addWidget(ui.RadioFromColumnedText, 6, 0);
        g->addWidget(ui.AdvGlowButtonColumnTag, 6, 1);
        g->addWidget(ui.RadioSwapTagAndWord, 7, 0);
        g->addWidget(ui.ElEditTagsNotToSwap, 7, 1, 1, 2);
        g->setColumnStretch(2, 1);
        for (QRadioButton *r :
             {ui.AdvOfficeRadioButtonXMLSimplification, ui.AdvOfficeRadioButtonTagWordToWordTag,
              ui.Radio_COCOA_To_Tag_Word, ui.Radio_Cocoa_to_Word_Tag, ui.RadioButtonRemoveTags,
              ui.RadioEntityTranslate, ui.RadioFromColumnedText, ui.RadioSwapTagAndWord})
            m_alternatives->addButton(r);
        connect(ui.AdvGlowButtonSimplifyXML, &QPushButton::clicked, this,
                [this] { AdvGlowButtonSimplifyXMLClick(); });
        connect(ui.AdvGlowButtonColumnTag, &QPushButton::clicked, this,
                [this] { AdvGlowButtonColumnTagClick(); });
        connect(ui.ElFileNameEditHTMLEntities, &TFileOrFolderEdit::chosen, this,
                [this] { ElFileNameEditHTMLEntitiesDialogExit(); });
        m_kept.append(ui.ElFileNameEditHTMLEntities);
    }

    ui.AdvOfficePageWord_Excel_PDF_RTF_TMX = page(
        QStringLiteral("AdvOfficePageWord_Excel_PDF_RTF_TMX"), tr("Word/Excel/PDF/RTF/TMX"), 99);
    {
        QWidget *b = ui.AdvOfficePageWord_Excel_PDF_RTF_TMX;
        auto *l = new QVBoxLayout(b);
        ui.RadioFromWordOrExcel =
            named<QRadioButton>(b, QStringLiteral("RadioFromWordOrExcel"),
                                tr("from MS Word, .RTF, .PDF or Excel to .txt"));
        ui.AdvOfficeRadioButtonTMXFiles = named<QRadioButton>(
            b, QStringLiteral("AdvOfficeRadioButtonTMXFiles"), tr("from TMX files"));
        l->addWidget(ui.RadioFromWordOrExcel);
        l->addWidget(ui.AdvOfficeRadioButtonTMXFiles);
        l->addStretch(1);
        m_alternatives->addButton(ui.RadioFromWordOrExcel);
        m_alternatives->addButton(ui.AdvOfficeRadioButtonTMXFiles);
    }

    ui.AdvOfficePagePreUnicode =
        page(QStringLiteral("AdvOfficePagePreUnicode"), tr("non-Unicode"), 99);
    {
        QWidget *b = ui.AdvOfficePagePreUnicode;
        auto *l = new QVBoxLayout(b);
        ui.RadioCodepageConvert = named<QRadioButton>(b, QStringLiteral("RadioCodepageConvert"),
                                                      tr("codepage conversion"));
        ui.ComboBoxWinCodepage = named<QComboBox>(b, QStringLiteral("ComboBoxWinCodepage"));
        l->addWidget(row({ui.RadioCodepageConvert, ui.ComboBoxWinCodepage}));
        l->addStretch(1);
        m_alternatives->addButton(ui.RadioCodepageConvert);
        // activated comes for a choice made by the user and not for setCurrentIndex.
        // fillCodePageList can therefore select its first entry on each showing without turning
        // the alternatives over to codepage conversion.
        connect(ui.ComboBoxWinCodepage, &QComboBox::activated, this,
                [this] { ElComboBoxDOStoANSIChange(); });
    }

    ui.AdvOfficePageOther = page(QStringLiteral("AdvOfficePageOther"), tr("Other"), 99);
    {
        QWidget *b = ui.AdvOfficePageOther;
        auto *g = new QGridLayout(b);
        ui.AdvOfficeRadioGroupOtherOPtions1 =
            named<TRadioGroup>(b, QStringLiteral("AdvOfficeRadioGroupOtherOPtions1"));
        // The order of these items is part of CheckStep's logic, which switches on their
        // positions: 0 Unix, 1 encrypting, 2 lemmatising, 3 transcripts. The calls of Button(1)
        // and Button(2) below count the same way. The second group depends on its order too, with
        // position 0 meaning no change of case.
        ui.AdvOfficeRadioGroupOtherOPtions1->SetItems(
            {tr("Unix to Windows"), tr("encrypting"), tr("lemmatising"), tr("SRT transcripts")});
        ui.AdvOfficeRadioGroupOtherOptions2 = named<TRadioGroup>(
            b, QStringLiteral("AdvOfficeRadioGroupOtherOptions2"), tr("change text"));
        ui.AdvOfficeRadioGroupOtherOptions2->SetItems(
            {tr("unchanged"), tr("CAPITALS"), tr("lower case"), tr("Title Case")});
        ui.AdvOfficeRadioGroupOtherOptions2->SetItemIndex(0);
        ui.ElEditEncrypt = named<QLineEdit>(b, QStringLiteral("ElEditEncrypt"));
        ui.ElEditEncrypt->setEchoMode(QLineEdit::Password);
        ui.ElFileNameEditLemmaFile =
            named<TFileOrFolderEdit>(b, QStringLiteral("ElFileNameEditLemmaFile"));
        ui.ElFileNameEditLemmaFile->setKind(TFileOrFolderEdit::Kind::OpenFile);
        ui.AdvComboBoxSRTLanguage = named<QComboBox>(b, QStringLiteral("AdvComboBoxSRTLanguage"));
        ui.AdvSpinEditSRTSeconds = named<QSpinBox>(b, QStringLiteral("AdvSpinEditSRTSeconds"));
        // A day either way, 24 * 3600 = 86400 seconds. A negative value moves the start times of
        // the transcripts earlier, since TranscribeSubtitles simply adds it to the seconds of each
        // timing line.
        ui.AdvSpinEditSRTSeconds->setRange(-86400, 86400);
        ui.AdvSpinEditSRTSeconds->setValue(0);
        setHelpContext(ui.AdvComboBoxSRTLanguage, 4859);
        setHelpContext(ui.AdvSpinEditSRTSeconds, 4859);
        g->addWidget(ui.AdvOfficeRadioGroupOtherOPtions1, 0, 0, 4, 1);
        g->addWidget(ui.ElEditEncrypt, 1, 1);
        g->addWidget(row({named<QLabel>(b, QStringLiteral("LabelLemmaFile"), tr("lemma file")),
                          ui.ElFileNameEditLemmaFile},
                         false),
                     2, 1);
        g->addWidget(row({named<QLabel>(b, QStringLiteral("LabelSRTLanguage"), tr("talk language")),
                          ui.AdvComboBoxSRTLanguage,
                          named<QLabel>(b, QStringLiteral("LabelSRTSeconds"), tr("seconds to add")),
                          ui.AdvSpinEditSRTSeconds}),
                     3, 1);
        g->addWidget(ui.AdvOfficeRadioGroupOtherOptions2, 0, 2, 4, 1);
        g->setColumnStretch(1, 1);
        // Scrambling only hides a text from a casual glance: say so where it is chosen.
        const QString scramblingHint =
            tr("Scrambles each text so that it cannot be read at a glance. This is not "
               "protection: anyone with this program can unscramble it.");
        ui.AdvOfficeRadioGroupOtherOPtions1->Button(1)->setToolTip(scramblingHint);
        ui.ElEditEncrypt->setToolTip(scramblingHint);
        markUnbuilt(ui.AdvOfficeRadioGroupOtherOPtions1->Button(2));
        markUnbuilt(ui.ElFileNameEditLemmaFile);
    }
    return p;
}

QWidget *TFormTextConvert::setupExtractPage()
{
    auto *p = named<QWidget>(ui.PageControlConversion, QStringLiteral("TabSheetExtract"));
    ui.PageControlConversion->addTab(p, tr("Extract from files"));
    auto *v = new QVBoxLayout(p);
    ui.GroupBoxExtracting =
        named<QGroupBox>(p, QStringLiteral("GroupBoxExtracting"), tr("Extracting"));
    auto *g = new QGridLayout(ui.GroupBoxExtracting);
    // Takes the ui pointer by reference, so one call fills the member and places caption and edit
    // in row r. Of the four fields CheckStep insists on the start and end texts; the other two may
    // stay empty.
    const auto edit = [this, g](QLineEdit *&e, const QString &name, const QString &caption, int r) {
        e = named<QLineEdit>(ui.GroupBoxExtracting, name);
        g->addWidget(new QLabel(caption, ui.GroupBoxExtracting), r, 0);
        g->addWidget(e, r, 1);
    };
    edit(ui.ElEditExtractBegin, QStringLiteral("ElEditExtractBegin"), tr("start"), 0);
    edit(ui.ElEditExtractContains, QStringLiteral("ElEditExtractContains"), tr("containing"), 1);
    edit(ui.ElEditExtractEnd, QStringLiteral("ElEditExtractEnd"), tr("end"), 2);
    edit(ui.ElEditExtractChunkMarker, QStringLiteral("ElEditExtractChunkMarker"),
         tr("chunk marker"), 3);
    v->addWidget(ui.GroupBoxExtracting);
    v->addStretch(1);
    setHelpContext(p, 4910);
    return p;
}

QWidget *TFormTextConvert::setupResultsPage()
{
    auto *p = named<QWidget>(ui.PageControlConversion, QStringLiteral("AdvOfficePageResults"));
    ui.PageControlConversion->addTab(p, tr("Results"));
    auto *v = new QVBoxLayout(p);
    ui.LXSimpleVirtualGridResults =
        named<lx::VirtualGrid>(p, QStringLiteral("LXSimpleVirtualGridResults"));
    v->addWidget(ui.LXSimpleVirtualGridResults);
    lx::VirtualGridModel *model = ui.LXSimpleVirtualGridResults->Model();
    // The grid keeps no rows of its own: count and cells come from ResultsList whenever it paints.
    // After the list changes the grid needs a Refresh, and CellText has to cope with a request for
    // a row that is gone by then.
    model->RowCount = [this] { return static_cast<int>(ResultsList.size()); };
    model->CellData = [this](int column, int entry, lx::GridCell &cell) {
        cell.text = CellText(column, entry);
        cell.colour = lx::StyleColoursOf(GetCurrentTMSStyle()).text;
        if (column == 2)
            cell.alignment = Qt::AlignRight | Qt::AlignVCenter;
    };
    connect(ui.LXSimpleVirtualGridResults, &lx::VirtualGrid::DoubleClickedCell, this,
            [this](int column, int gridRow) {
                LXSimpleVirtualGridResults_DoubleClickedCell(column, gridRow);
            });
    ui.PopupMenuConversionResults =
        named<QMenu>(ui.LXSimpleVirtualGridResults, QStringLiteral("PopupMenuConversionResults"));
    ui.ViewSource1 = ui.PopupMenuConversionResults->addAction(tr("View source file"));
    ui.ViewSource1->setObjectName(QStringLiteral("ViewSource1"));
    ui.Viewconvertedfile1 = ui.PopupMenuConversionResults->addAction(tr("View converted file"));
    ui.Viewconvertedfile1->setObjectName(QStringLiteral("Viewconvertedfile1"));
    connect(ui.ViewSource1, &QAction::triggered, this, [this] { ViewSource1Click(); });
    connect(ui.Viewconvertedfile1, &QAction::triggered, this,
            [this] { Viewconvertedfile1Click(); });
    // The file names get the room; the user's own widths stay from one run to the next.
    ui.LXSimpleVirtualGridResults->viewport()->installEventFilter(this);
    // The signal comes for widths set by code as well, so sizeResultColumns raises m_sizingColumns
    // around its own changes. Column 3 does not count, because it takes the room left over and
    // changes width whenever the window or another column does. Once a drag by the user is noted,
    // automatic sizing stays off for the life of the form.
    connect(ui.LXSimpleVirtualGridResults->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column) {
                if (!m_sizingColumns && column < 3)
                    m_userSizedColumns = true;
            });
    ui.LXSimpleVirtualGridResults->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui.LXSimpleVirtualGridResults, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) {
                // A command offers itself only for a row whose cell names a file.
                const int entry = ui.LXSimpleVirtualGridResults->SelectedGridRow() - 1;
                ui.ViewSource1->setEnabled(!FileInCell(0, entry).isEmpty());
                ui.Viewconvertedfile1->setEnabled(!FileInCell(1, entry).isEmpty());
                ui.PopupMenuConversionResults->popup(
                    ui.LXSimpleVirtualGridResults->viewport()->mapToGlobal(at));
            });
    return p;
}

QWidget *TFormTextConvert::setupFiltersPage()
{
    auto *p = named<QWidget>(ui.PageControlMain, QStringLiteral("TabSheetFilters"));
    ui.PageControlMain->addTab(p, tr("Filters"));
    auto *v = new QVBoxLayout(p);
    ui.CheckBoxFilter = named<QCheckBox>(p, QStringLiteral("CheckBoxFilter"), tr("activated"));
    v->addWidget(ui.CheckBoxFilter);
    ui.GroupBoxFilesNotToConvert = named<QGroupBox>(p, QStringLiteral("GroupBoxFilesNotToConvert"),
                                                    tr("Files not to convert"));
    v->addWidget(ui.GroupBoxFilesNotToConvert);
    v->addStretch(1);
    auto *fv = new QVBoxLayout(ui.GroupBoxFilesNotToConvert);
    QWidget *outer = ui.GroupBoxFilesNotToConvert;

    ui.GroupBoxIfContaining =
        named<QGroupBox>(outer, QStringLiteral("GroupBoxIfContaining"), tr("if containing"));
    {
        QWidget *b = ui.GroupBoxIfContaining;
        auto *g = new QGridLayout(b);
        ui.ElComboBoxContaining = editableCombo(b, QStringLiteral("ElComboBoxContaining"));
        ui.RadioButtonAnywhere =
            named<QRadioButton>(b, QStringLiteral("RadioButtonAnywhere"), tr("anywhere"));
        // These three buttons are placed straight in the box and not through row(), because Qt's
        // automatic exclusion works among buttons with the same parent. The combo boxes beside
        // them can sit in rows. The action buttons in the next box follow the same rule.
        ui.RadioButtonAnywhere->setChecked(true);
        ui.RadioButtonBefore =
            named<QRadioButton>(b, QStringLiteral("RadioButtonBefore"), tr("before"));
        ui.RadioButtonBetween =
            named<QRadioButton>(b, QStringLiteral("RadioButtonBetween"), tr("between"));
        ui.ElComboBoxBefore = editableCombo(b, QStringLiteral("ElComboBoxBefore"));
        ui.ElComboBoxBefore->setEditText(QStringLiteral("<body>\n"));
        ui.ElComboBoxBetween1 = editableCombo(b, QStringLiteral("ElComboBoxBetween1"));
        ui.ElComboBoxBetween1->setEditText(QStringLiteral("<classCode"));
        ui.LabelBetweenAnd = named<QLabel>(b, QStringLiteral("LabelBetweenAnd"), tr("and"));
        ui.ElComboBoxBetween2 = editableCombo(b, QStringLiteral("ElComboBoxBetween2"));
        ui.ElComboBoxBetween2->setEditText(QStringLiteral("</classCode>"));
        ui.ElPopupButtonLoadBNCWorld = named<QPushButton>(
            b, QStringLiteral("ElPopupButtonLoadBNCWorld"), tr("load BNC World"));
        ui.ElPopupButtonLoadBNCXML =
            named<QPushButton>(b, QStringLiteral("ElPopupButtonLoadBNCXML"), tr("load BNC XML"));
        g->addWidget(ui.ElComboBoxContaining, 0, 0, 1, 3);
        g->addWidget(row({ui.ElPopupButtonLoadBNCWorld, ui.ElPopupButtonLoadBNCXML}), 0, 3);
        g->addWidget(ui.RadioButtonAnywhere, 1, 0);
        g->addWidget(ui.RadioButtonBefore, 2, 0);
        g->addWidget(ui.ElComboBoxBefore, 2, 1);
        g->addWidget(ui.RadioButtonBetween, 3, 0);
        g->addWidget(row({ui.ElComboBoxBetween1, ui.LabelBetweenAnd, ui.ElComboBoxBetween2}), 3, 1,
                     1, 3);
        connect(ui.ElPopupButtonLoadBNCWorld, &QPushButton::clicked, this,
                [this] { ElPopupButtonLoadBNCClick(true); });
        connect(ui.ElPopupButtonLoadBNCXML, &QPushButton::clicked, this,
                [this] { ElPopupButtonLoadBNCClick(false); });
    }
    fv->addWidget(ui.GroupBoxIfContaining);

    ui.GroupBoxIfSoAction =
        named<QGroupBox>(outer, QStringLiteral("GroupBoxIfSoAction"), tr("if so, action"));
    {
        QWidget *b = ui.GroupBoxIfSoAction;
        auto *g = new QGridLayout(b);
        ui.RadioButtonIgnore =
            named<QRadioButton>(b, QStringLiteral("RadioButtonIgnore"), tr("no filtering"));
        ui.RadioButtonIgnore->setChecked(true);
        ui.RadioButtonDelete =
            named<QRadioButton>(b, QStringLiteral("RadioButtonDelete"), tr("delete"));
        ui.RadioButtonMove =
            named<QRadioButton>(b, QStringLiteral("RadioButtonMove"), tr("move to:"));
        ui.RadioButtonCopyTo =
            named<QRadioButton>(b, QStringLiteral("RadioButtonCopyTo"), tr("copy to:"));
        ui.ElFolderNameEditCopyOrMove =
            named<TFileOrFolderEdit>(b, QStringLiteral("ElFolderNameEditCopyOrMove"));
        ui.CheckBoxBuildSubFolder =
            named<QCheckBox>(b, QStringLiteral("CheckBoxBuildSubFolder"), tr("build sub-folder"));
        ui.CheckBoxAddTxt = named<QCheckBox>(b, QStringLiteral("CheckBoxAddTxt"), tr("add .txt"));
        ui.CheckBoxAddTxt->setChecked(true);
        ui.ElCheckBoxFilterIntoUnicode =
            named<QCheckBox>(b, QStringLiteral("ElCheckBoxFilterIntoUnicode"), tr("in Unicode"));
        ui.ElCheckBoxFilterIntoUnicode->setChecked(true);
        g->addWidget(ui.RadioButtonIgnore, 0, 0);
        g->addWidget(ui.RadioButtonDelete, 1, 0);
        g->addWidget(ui.RadioButtonMove, 2, 0);
        g->addWidget(ui.RadioButtonCopyTo, 3, 0);
        g->addWidget(ui.ElFolderNameEditCopyOrMove, 2, 1, 2, 1);
        g->addWidget(
            row({ui.CheckBoxBuildSubFolder, ui.CheckBoxAddTxt, ui.ElCheckBoxFilterIntoUnicode}), 4,
            0, 1, 2);
        g->setColumnStretch(1, 1);
    }
    fv->addWidget(ui.GroupBoxIfSoAction);

    ui.GroupBoxOtherwise =
        named<QGroupBox>(outer, QStringLiteral("GroupBoxOtherwise"), tr("otherwise"));
    {
        QWidget *b = ui.GroupBoxOtherwise;
        auto *l = new QHBoxLayout(b);
        ui.ElCheckBoxMissingFromFilter = named<QCheckBox>(
            b, QStringLiteral("ElCheckBoxMissingFromFilter"), tr("copy any missed to"));
        ui.ElFolderNameEditMissingFromFilter =
            named<TFileOrFolderEdit>(b, QStringLiteral("ElFolderNameEditMissingFromFilter"));
        l->addWidget(ui.ElCheckBoxMissingFromFilter);
        l->addWidget(ui.ElFolderNameEditMissingFromFilter, 1);
    }
    fv->addWidget(ui.GroupBoxOtherwise);

    connect(ui.CheckBoxFilter, &QCheckBox::clicked, this, [this] { CheckBoxFilterClick(); });
    m_kept.append({ui.ElComboBoxContaining, ui.ElComboBoxBefore, ui.ElComboBoxBetween1,
                   ui.ElComboBoxBetween2, ui.ElFolderNameEditCopyOrMove,
                   ui.ElFolderNameEditMissingFromFilter});
    return p;
}

// ---- create, show, settings ----

void TFormTextConvert::DoCreateStuff()
{
    TUtilitiesBaseRepositoryForm::DoCreateStuff();
    ResultsList.clear();
    FileExtensions.clear();
    // Applied before the lines that set values below, so what those lines set wins over it.
    ApplyUserInputSettingsToForm(this);

    ui.RadioButtonConvertCopy->setChecked(true);
    ui.LabelFilesTab->clear();
    // 0 lets a run go on. StopRunForClose raises it to 1 and EscapeKey to 1 or 3; from then on
    // ProcessingAFile returns at once for the files that remain. ButtonGoClick sets it back to 0
    // for each new run.
    global_panic_state = 0;

    const QString folder = userFolder();
    ui.ElFileNameEditHTMLEntities->setInitialDir(folder);
    ui.MyOpenFolderDialogSource->setText(QString());
    ui.ElFileNameEditConversionFile->setText(folder + QStringLiteral("convert.txt"));
    // Linux: converted texts are the user's to keep, so their default folder is "temp" in the
    // read-write folder rather than a temporary folder that may be emptied.
    ui.ElFolderNameEditTarget->setText(folder + QStringLiteral("temp"));
    // The filter's folder starts out equal to the conversion target, but it is among the kept
    // inputs, so a folder saved in the last session replaces it further down.
    ui.ElFolderNameEditCopyOrMove->setText(ui.ElFolderNameEditTarget->text());
    ui.ElComboBoxAntes->setEditText(QString());
    ui.ElComboBoxDepois->setEditText(QString());

    for (TFileOrFolderEdit *e : {ui.ElFileNameEditLemmaFile, ui.ElFileNameEditHTMLEntities,
                                 ui.ElFileNameEditConversionFile}) {
        e->setFilter(kFileFilter);
        e->setFilterIndex(2);
    }

    loadStartUpList(QStringLiteral("SRT languages.txt"), ui.AdvComboBoxSRTLanguage, false);
    loadStartUpList(QStringLiteral("BNC World categories.txt"), ui.ElComboBoxContaining, true);

    TextConverter->SystemCodePage = GetSystemAnsiCodePage();

    // The inputs of the last session replace the initial values; the source and the target
    // are not among them, so each start begins with no source and the default target.
    for (QWidget *w : std::as_const(m_kept)) {
        // Looked up by object name, the key under which the text was saved. A widget with nothing
        // saved keeps the initial value given above, which is why this loop has to come after
        // those lines.
        const auto it = m_savedInputs.constFind(w->objectName());
        if (it == m_savedInputs.cend())
            continue;
        if (auto *e = qobject_cast<TFileOrFolderEdit *>(w))
            e->setText(it->toString());
        else if (auto *c = qobject_cast<QComboBox *>(w))
            c->setEditText(it->toString());
    }
    // Used once and emptied, so a later call would not bring the old session's texts back over
    // newer ones.
    m_savedInputs.clear();

    // Both activation boxes may be unticked at this point, and no click has happened yet, so the
    // handlers are called directly to grey out or enable the widgets to match.
    CheckBoxTextConvertClick();
    CheckBoxFilterClick();

    // A fourth column says why a file failed.
    ui.LXSimpleVirtualGridResults->DefineHeaders({lx::Res(u"_LXFilenames"),
                                                  lx::Res(u"_LXConverted"),
                                                  lx::Res(u"_LXAlterations"), tr("Reason")});
    ui.LXSimpleVirtualGridResults->Refresh();

    ui.AdvOfficePagerWholeFileAlternatives->setCurrentIndex(0);
    ui.PageControlMain->setCurrentIndex(0);
    ui.PageControlConversion->setCurrentIndex(0);
}

void TFormTextConvert::DoShowStuff()
{
    TUtilitiesBaseRepositoryForm::DoShowStuff();
    // Goes from the last item to the first, because removing one moves those behind it down by an
    // index and a forward loop would step over the next.
    for (QComboBox *c : {ui.ElComboBoxAntes, ui.ElComboBoxDepois})
        for (int i = c->count() - 1; i >= 0; --i)
            if (c->itemText(i).isEmpty())
                c->removeItem(i);
    fillCodePageList();
    ui.AdvOfficeRadioGroupWholeFolder->SetItemIndex(0);
    ui.MyOpenFolderDialogSource->setKind(TFileOrFolderEdit::Kind::Folder);
    // setChecked sends no clicked signal, so the two handlers are called below to disable the
    // widgets. Each showing of the form therefore starts with conversion and filter off, and the
    // user has to switch on what is wanted.
    ui.CheckBoxTextConvert->setChecked(false);
    ui.CheckBoxFilter->setChecked(false);
    CheckBoxTextConvertClick();
    CheckBoxFilterClick();
    SettingsChangedHook();
    ui.AdvOfficeRadioButtonNoOtherChanges->setChecked(true);
    if (ui.AdvOfficeStatusBar1) {
        // Scales a width of 48 pixels at 96 dpi to the screen: at 144 dpi it becomes 48 * 144 / 96
        // = 72. Multiplying before dividing keeps the integer arithmetic from losing the fraction.
        const int width = 48 * logicalDpiX() / 96;
        ui.AdvOfficeStatusBar1->setPanelWidth(0, width);
        ui.AdvOfficeStatusBar1->setPanelWidth(1, width);
    }
    // Gives the mask to go back to a value before any source is chosen. From here it changes when
    // the user edits the filter and when a file's name is about to take the filter's place.
    previous_filter = ui.myAdvFilterCombo1->currentText();
}

void TFormTextConvert::DoActivateStuff()
{
    TUtilitiesBaseRepositoryForm::DoActivateStuff();
}

void TFormTextConvert::SettingsChangedHook() {}

void TFormTextConvert::LinkStatusBarToForm()
{
    TUtilitiesBaseRepositoryForm::LinkStatusBarToForm();
    // StatusPanelClick reads these numbers back from the page in front. A page left out here would
    // ask for help with context 0, which is also what HelpContextOf gives for no page at all.
    setHelpContext(ui.TabSheetFiles, 2550);
    setHelpContext(ui.TabSheetConversion, 2550);
    setHelpContext(ui.TabSheetFilters, 2520);
    setHelpContext(ui.TabSheetWithinFiles, 5260);
    setHelpContext(ui.TabSheetWholeFiles, 4850);
    setHelpContext(ui.AdvOfficePageNone, 4850);
    setHelpContext(ui.AdvOfficePageMarkup, 4852);
    setHelpContext(ui.AdvOfficePageWord_Excel_PDF_RTF_TMX, 4854);
    setHelpContext(ui.AdvOfficePagePreUnicode, 4856);
    setHelpContext(ui.AdvOfficePageOther, 4858);
}

std::int32_t TFormTextConvert::HelpContextOf(const QWidget *page)
{
    // A widget that was never given a number has no such property, and the invalid QVariant that
    // comes back converts to 0.
    return page ? page->property("helpContext").toInt() : 0;
}

void TFormTextConvert::StatusPanelClick(int panel)
{
    TUtilitiesBaseRepositoryForm::StatusPanelClick(panel);
    switch (panel) {
    case lx::spStop:
        // Ends the walk that is under way. If that is the counting pass, ButtonGoClick sees it
        // through Stopped() and leaves without processing a file.
        FileAndDirIterator1.Stop();
        break;
    case lx::spHelp: {
        QWidget *page = ui.PageControlMain->currentWidget();
        if (page == ui.TabSheetConversion)
            page = ui.AdvOfficePagerWholeFileAlternatives->currentWidget();
        if (auto *dm = TDataModuleLantrovex::instance())
            (void)dm->HandleAHelpFileChoice(HelpContextOf(page));
        break;
    }
    default:
        break;
    }
}

void TFormTextConvert::readFormSettings(QSettings &ini)
{
    TUtilitiesBaseRepositoryForm::readFormSettings(ini);
    // The texts are only held here. DoCreateStuff writes them into the widgets after it has set
    // its defaults; putting them in earlier would let those defaults overwrite them. This must
    // have run before DoCreateStuff for the saved texts to appear.
    m_savedInputs = ReadKeptInputs(ini, m_kept);
}

void TFormTextConvert::writeFormSettings(QSettings &ini)
{
    TUtilitiesBaseRepositoryForm::writeFormSettings(ini);
    // The scrambling string is never among the kept values.
    WriteKeptInputs(ini, m_kept);
}

void TFormTextConvert::DoDestroyStuff()
{
    // Linux has no process-wide file-open mode, so there is none to restore here.
    ResultsList.clear();
    FileExtensions.clear();
    if (TextConverter)
        TextConverter->Encrypt_Str.clear();
    TUtilitiesBaseRepositoryForm::DoDestroyStuff();
}

// Raises the state only from 0. A 3 set by EscapeKey, which stands for ending the program, is
// thereby not lowered to a plain stop.
void TFormTextConvert::StopRunForClose()
{
    if (global_panic_state == 0)
        global_panic_state = 1;
}

void TFormTextConvert::CloseAfterRun()
{
    terminateHook()();
}

void TFormTextConvert::fillCodePageList()
{
    // DoShowStuff fills the list on each showing, so it is emptied first; the entries would
    // otherwise appear twice. Clearing also drops the user's choice, and index 0 is selected
    // afresh.
    ui.ComboBoxWinCodepage->clear();
    for (const CodePageEntry &e : kCodePages)
        ui.ComboBoxWinCodepage->addItem(QString::fromUtf16(e.caption), e.codePage);
    ui.ComboBoxWinCodepage->setCurrentIndex(0);
}

void TFormTextConvert::loadStartUpList(const QString &fileName, QComboBox *box, bool chooseLast)
{
    // The box is touched only when the file gives at least one line. A file that is missing,
    // larger than 1048576 bytes, unreadable or without a line of text leaves the earlier items and
    // the choice as they are. The size is tested before anything is read.
    QFile file(userFolder() + fileName);
    if (!file.exists() || file.size() > kMaxStartUpListBytes || !file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    // A file with NUL bytes is no list of lines.
    if (bytes.contains('\0'))
        return;
    QStringList items;
    for (const QString &line : QString::fromUtf8(bytes).split(QChar(u'\n'))) {
        // Cutting at the line feed and then dropping one carriage return handles both kinds of
        // line end. "en\r\nfr\r\n" gives "en", "fr" and an empty last piece, which is left out.
        // Blanks around a line are kept.
        QString item = line;
        if (item.endsWith(u'\r'))
            item.chop(1);
        if (!item.isEmpty())
            items.append(item);
    }
    if (items.isEmpty())
        return;
    box->clear();
    box->addItems(items);
    // The language list starts on its first line and the category lists on their last, as the
    // callers ask.
    box->setCurrentIndex(chooseLast ? int(items.size()) - 1 : 0);
}

// ---- enabling and small handlers ----

void TFormTextConvert::setChildrenEnabled(QWidget *parent, bool on)
{
    // Only the level directly below the parent is switched; what lies deeper follows its own
    // parent. The two activation boxes are passed over because, once disabled, they could not be
    // ticked again, and nested tab widgets are passed over so that the user can still leaf through
    // their pages while conversion is off.
    for (QWidget *w : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (qobject_cast<QTabWidget *>(w) || w == ui.CheckBoxTextConvert || w == ui.CheckBoxFilter)
            continue;
        if (m_unbuilt.contains(w))
            continue;
        w->setEnabled(on);
    }
}

void TFormTextConvert::CheckBoxTextConvertClick()
{
    // Nothing is lost by clearing: CheckStep empties the set as well and builds it anew from the
    // widgets before each run.
    TextConverter->conversion_actions.clear();
    const bool on = ui.CheckBoxTextConvert->isChecked();
    // The alternatives pages are switched one at a time, since setChildrenEnabled leaves tab
    // widgets and so their contents alone.
    for (int i = 0; i < ui.AdvOfficePagerWholeFileAlternatives->count(); ++i)
        setChildrenEnabled(ui.AdvOfficePagerWholeFileAlternatives->widget(i), on);
    for (QWidget *g : {static_cast<QWidget *>(ui.GroupBoxOptions),
                       static_cast<QWidget *>(ui.GroupBoxTextConversion),
                       static_cast<QWidget *>(ui.GroupBoxConversionRules),
                       static_cast<QWidget *>(ui.GroupBoxExtracting)})
        setChildrenEnabled(g, on);
}

void TFormTextConvert::CheckBoxFilterClick()
{
    const bool on = ui.CheckBoxFilter->isChecked();
    // The children of the outer box are the three inner boxes, and their contents are a level
    // further down, so both levels are switched. Enabling the inner boxes alone would leave their
    // contents grey, because those were disabled explicitly.
    for (QWidget *g : {ui.GroupBoxFilesNotToConvert, ui.GroupBoxIfContaining, ui.GroupBoxIfSoAction,
                       ui.GroupBoxOtherwise})
        setChildrenEnabled(g, on);
}

void TFormTextConvert::myAdvFilterCombo1Change()
{
    previous_filter = ui.myAdvFilterCombo1->currentText();
}

void TFormTextConvert::AdvOfficeRadioGroupWholeFolderClick()
{
    // Only position 1 means specific files, so having no item selected counts as the whole folder.
    const bool wholeFolder = ui.AdvOfficeRadioGroupWholeFolder->ItemIndex() != 1;
    ui.MyOpenFolderDialogSource->setKind(wholeFolder ? TFileOrFolderEdit::Kind::Folder
                                                     : TFileOrFolderEdit::Kind::OpenFile);
    const QString source = ui.MyOpenFolderDialogSource->text().trimmed();
    // Whatever is not an existing folder is treated as a file, whichever option is chosen. For
    // "/texts/a.txt" the mask box shows "a.txt" and sub-folders are switched off, as one named
    // file has none. An empty source goes the other way and frees the box again.
    if (!source.isEmpty() && !lx::files::DirExists(source)) {
        // One file: its name becomes the mask.
        ui.CheckBoxIncludeSubFolders->setChecked(false);
        ui.CheckBoxIncludeSubFolders->setEnabled(false);
        showSourceNameAsMask(QFileInfo(source).fileName());
    } else {
        // The earlier filter comes back only while the box still shows the name that was put there
        // from the source. A mask the user has typed since then stays. A filter found in the list
        // is selected as an entry, and one typed by hand is put back as text.
        if (maskShowsSourceName()) {
            const int index = ui.myAdvFilterCombo1->findText(previous_filter);
            if (index >= 0)
                ui.myAdvFilterCombo1->setCurrentIndex(index);
            else
                ui.myAdvFilterCombo1->setEditText(previous_filter);
        }
        // A null string says that no source name stands in the mask box, and maskShowsSourceName
        // tests for exactly that.
        m_maskFromSource = QString();
        ui.CheckBoxIncludeSubFolders->setEnabled(true);
    }
}

bool TFormTextConvert::maskShowsSourceName() const
{
    // The test for null is needed because Qt treats a null and an empty string as equal: without
    // it an empty mask box would pass for one that shows a source name.
    return !m_maskFromSource.isNull() && ui.myAdvFilterCombo1->currentText() == m_maskFromSource;
}

void TFormTextConvert::showSourceNameAsMask(const QString &name)
{
    // The filter a file's name replaces is kept once, however many files are named after it.
    if (!maskShowsSourceName())
        previous_filter = ui.myAdvFilterCombo1->currentText();
    ui.myAdvFilterCombo1->SetCurrentMask(name);
    ui.myAdvFilterCombo1->setEditText(name);
    m_maskFromSource = name;
}

void TFormTextConvert::ElComboBoxDOStoANSIChange()
{
    // The index is -1 when the box has no choice, and then neither the radio button nor the
    // converter is touched.
    const int index = ui.ComboBoxWinCodepage->currentIndex();
    if (index < 0)
        return;
    ui.RadioCodepageConvert->setChecked(true);
    // The page number reaches the converter at the moment of choosing. CheckStep later adds only
    // the action TC_from_Codepage and relies on the number set here.
    TextConverter->SetWinCodepageConvert(ui.ComboBoxWinCodepage->currentData().toInt());
}

void TFormTextConvert::ElFileNameEditConversionFileChange()
{
    // The signal for a changed file name must not make the button usable while conversion is
    // switched off, so its state follows the activation box.
    ui.ButtonEditConversionFile->setEnabled(ui.CheckBoxTextConvert->isChecked());
    ui.RadioButtonTransFile->setChecked(true);
}

void TFormTextConvert::ElFileNameEditHTMLEntitiesDialogExit()
{
    ui.RadioEntityTranslate->setChecked(true);
}

void TFormTextConvert::ElComboBoxAntesChange()
{
    ui.RadioButtonOneChange->setChecked(true);
}

void TFormTextConvert::ElPopupButtonLoadBNCClick(bool world)
{
    loadStartUpList(world ? QStringLiteral("BNC World categories.txt")
                          : QStringLiteral("BNC XML categories.txt"),
                    ui.ElComboBoxContaining, true);
}

void TFormTextConvert::AdvOfficeRadioButtonNoOtherChangesClick()
{
    // Clears every option of the four other alternatives pages (one exclusive group).
    ui.AdvOfficeRadioButtonNoOtherChanges->setChecked(true);
}

// ---- the option dialogs ----

void TFormTextConvert::ElPopupButtonNumberingClick()
{
    (void)CreateFormIfUnassigned<TFormInsertNumbering>(FormInsertNumbering);
    // OK selects the choice and any other result clears it; the clearing is why setChosen is used,
    // as the rule buttons form an exclusive group. After a cancel no rule may be chosen at all, in
    // which case CheckStep adds none. The dialog keeps its specifications, and CheckStep reads
    // them from there.
    setChosen(ui.ElRadioButtonInsertNumbering, FormInsertNumbering->ShowModal() == lx::mrOk);
}

void TFormTextConvert::AdvGlowButtonColumnTagClick()
{
    (void)CreateFormIfUnassigned<TFormColumnTagged>(FormColumnTagged);
    // A cancel leaves the radio button as it was, unlike the numbering and replacement dialogs.
    // Whether there is a template to work with is settled in CheckStep, which refuses the run
    // while the dialog's Templates are empty.
    if (FormColumnTagged->ShowModal() == lx::mrOk)
        setChosen(ui.RadioFromColumnedText, true);
}

void TFormTextConvert::AdvGlowButtonReplaceCharsOrWordsClick()
{
    (void)CreateFormIfUnassigned<TFormReplaceCharsOrWords>(FormReplaceCharsOrWords);
    setChosen(ui.AdvOfficeRadioButtonReplaceChars,
              FormReplaceCharsOrWords->ShowModal() == lx::mrOk);
}

void TFormTextConvert::AdvGlowButtonSimplifyXMLClick()
{
    (void)CreateFormIfUnassigned<TFormSimplifyXML>(FormSimplifyXML);
    // The old removals go before the dialog opens. After a cancel the user can still click the
    // radio button by hand; CheckStep then finds the list empty and refuses the run instead of
    // using settings from an earlier visit.
    TextConverter->XML_Simplication.Removals.clear();
    setChosen(ui.AdvOfficeRadioButtonXMLSimplification, FormSimplifyXML->ShowModal() == lx::mrOk);
    if (ui.AdvOfficeRadioButtonXMLSimplification->isChecked())
        TextConverter->XML_Simplication = FormSimplifyXML->XML_Simplifications;
}

void TFormTextConvert::AdvGlowButtonMWUSpecsClick()
{
    (void)CreateFormIfUnassigned<TFormMWUHandling>(FormMWUHandling);
    // Set before each showing, so the dialog does not open with a value left by an earlier use.
    FormMWUHandling->MWU_specifications.removing = false;
    if (FormMWUHandling->ShowModal() != lx::mrOk)
        return;
    setChosen(ui.AdvOfficeRadioButtonMWUs, true);
    TTextConverter &tc = *TextConverter;
    tc.MWU_Specs = FormMWUHandling->MWU_specifications;
    // Stays false until at least one unit has been read, whatever the dialog's copy held.
    // CheckStep relies on it: a multi-word run without a loaded list is refused there.
    tc.MWU_Specs.loaded = false;
    const QString file = tc.MWU_Specs.filename;
    tc.MWU_List.clear();
    // One unit a line; blanks around a unit are not part of it and empty lines are none.
    lx::PlainTextFile list;
    // Has to come before the file is read, since it says how bytes that are not Unicode are to be
    // taken. The run's own system code page is used, the one DoCreateStuff gave to the converter.
    list.SetEightBitCodePage(tc.SystemCodePage);
    if (lx::files::FileExists(file) && list.LoadFromFile(file)) {
        for (const QStringView line : lx::text::LineViewsOf(list.Text())) {
            const QStringView unit = line.trimmed();
            if (!unit.isEmpty())
                tc.MWU_List.append(unit.toString());
        }
    }
    // A missing or unreadable file ends here as well, because the list was emptied before the
    // attempt. The radio button stays selected, but loaded is false, so the run cannot start until
    // the dialog has been answered with a file that holds units.
    if (tc.MWU_List.isEmpty()) {
        lx::NoXFoundInY(this, tr("Multi-word units"), file);
        return;
    }
    tc.MWU_Specs.loaded = true;
    if (tc.MWU_Specs.insert_char)
        tc.conversion_actions.insert(TC_MWU_Underscoring);
    if (tc.MWU_Specs.add_tags) {
        if (tc.MWU_Specs.tag_on.isEmpty()) {
            // No run tags with an empty tag.
            tc.MWU_Specs.add_tags = false;
            lx::FormNotFilled(this, lx::Res(u"_LXMultiWordTagNeeded"));
        } else {
            // The closing tag is derived from the opening one, so the user gives one tag and the
            // two cannot disagree. SummaryText shows both before the run. CheckStep clears the
            // actions and adds this one again from add_tags.
            tc.MWU_Specs.tag_off = lx::markup::SameTagButSwitchedOff(tc.MWU_Specs.tag_on);
            tc.conversion_actions.insert(TC_MWU_search);
        }
    }
}

void TFormTextConvert::PageControlMainChange()
{
    // After a run the button reads Close and would end the program. Moving to another main tab
    // gives it back its first meaning, so the user can start a further run. The handler also
    // answers tab changes made by code, which ButtonGoClick has to allow for.
    ui.ButtonOK->setText(lx::Res(u"_LXOK"));
    m_goEndsProgram = false;
}

// ---- the run ----

std::int32_t TFormTextConvert::ConfirmReplacement(const QString &context, const QString &rule)
{
    // Called by the converter through the callback given in the constructor. The box's result goes
    // back as it is, so the answers for one place and those for all the rest are told apart by the
    // converter and not here.
    lx::BoxRequest r;
    r.caption = lx::Format(QStringLiteral("%s %s"), {lx::Res(u"_LXUsingTheRule"), rule});
    r.text =
        lx::Format(QStringLiteral("%s ... %s ..."), {lx::Res(u"_LXConvert").toLower(), context});
    r.icon = lx::BoxIcon::Question;
    r.buttons = lx::bbYes | lx::bbIgnore | lx::bbNoToAll | lx::bbYesToAll | lx::bbHelp;
    r.defaultResult = lx::mrYes;
    r.helpContext = 2550;
    r.owner = this;
    return lx::ShowBox(r);
}

// Does more than write text: it also sets try_all_search_strings, addTxt, filterintoUnicode,
// BuildASubDir and the converter's CopyUnconverted, which CheckStep and ProcessingAFile use
// afterwards. It must therefore run before the files are processed, and after CheckStep has
// settled filter_action, filter_place, the actions and ConvertToOtherDir.
QString TFormTextConvert::SummaryText()
{
    const QChar cr(u'\r');
    const int found = FileAndDirIterator1.FilesFound();
    QString s = lx::FormatRes(u"_LXNTotalFilesToProcess", {double(found)});
    // The count in the head folder is taken from the total to give the share in sub-folders: 10
    // files found with 7 in the head folder read as including 3. With none further down the remark
    // is left out.
    const int inHead = FileAndDirIterator1.FilesInHeadDir();
    if (found > inHead)
        s += u' ' + lx::FormatRes(u"_LXIncludingNInSubFolders", {double(found - inHead)});

    if (ui.CheckBoxFilter->isChecked()) {
        s += cr + lx::Res(u"_LXFilters");
        // The user asks for the whole list by leaving a set phrase in the box, and the text need
        // only contain it. CheckStep makes the same test to decide whether the list or the typed
        // text has to be filled.
        try_all_search_strings =
            ui.ElComboBoxContaining->currentText().contains(lx::Res(u"_LXANYINTHISLIST"));
        const QString strings = try_all_search_strings
                                    ? lx::Res(u"_LXAnyOfTheItemsContainedInTheList")
                                    : ui.ElComboBoxContaining->currentText();
        QString placePart;
        switch (filter_place) {
        case TFFP_anywhere:
            placePart = lx::Res(u"_LXAnywhereInEachText");
            break;
        case TFFP_before:
            placePart = lx::FormatRes(u"_LXBeforeX", {ui.ElComboBoxBefore->currentText()});
            break;
        case TFFP_between:
            placePart = lx::FormatRes(u"_LXBetweenXandY", {ui.ElComboBoxBetween1->currentText(),
                                                           ui.ElComboBoxBetween2->currentText()});
            break;
        }
        placePart += cr;
        switch (filter_action) {
        case TFno_filtering:
            s += lx::Res(u"_LXNone");
            break;
        case TFMove:
        case TFCopy: {
            s += lx::Res(filter_action == TFMove ? u"_LXMoveFilesContaining"
                                                 : u"_LXCopyFilesContaining");
            s += cr + strings + cr + placePart + u' ' + lx::Res(u"_LXTo") + u' ' + cr +
                 ui.ElFolderNameEditCopyOrMove->text();
            addTxt = ui.CheckBoxAddTxt->isChecked();
            if (addTxt)
                s += QStringLiteral(", ") + lx::Res(u"_LXAddingTxtIfNecessary");
            filterintoUnicode = ui.ElCheckBoxFilterIntoUnicode->isChecked();
            if (filterintoUnicode)
                s += QStringLiteral(", ") +
                     lx::FormatRes(u"_LXConvertingIntoX", {lx::Res(u"_LXUnicode")});
            BuildASubDir = ui.CheckBoxBuildSubFolder->isChecked();
            if (BuildASubDir)
                s += QStringLiteral(", ") + lx::Res(u"_LXBuildingSubFolders");
            break;
        }
        case TFdelete:
            s += lx::Res(u"_LXDeleteFilesContaining") + cr + placePart + strings;
            break;
        }
    } else {
        s += cr + QStringLiteral("-- ") + lx::Res(u"_LXFilters") + lx::Res(u"_LXNone");
    }

    if (ui.CheckBoxTextConvert->isChecked()) {
        s += cr + lx::Res(u"_LXConversion");
        const TSetOfTFileConvertType acts = TextConverter->conversion_actions;
        QStringList parts;
        for (int i = 0; i < kFileConvertTypeCount; ++i) {
            // The number is both the value of the action and the place of its text in
            // kActionTexts. A new action needs its text at the same position, or the summary would
            // describe a different conversion from the one that runs.
            const auto a = static_cast<TFileConvertType>(i);
            if (!acts.contains(a))
                continue;
            // Three actions say more than their fixed text: the joining character of multi-word
            // units, the pair of tags put around them, and whether codepage conversion ends in
            // Unicode or in single bytes. That last one depends on TC_into_Unicode being in the
            // same set.
            QString d = lx::Res(kActionTexts[i]);
            if (a == TC_MWU_Underscoring)
                d = lx::Format(d, {QString(QChar(TextConverter->MWU_Specs.underscore_character))})
                        .replace(u'&', QStringLiteral("&&"));
            else if (a == TC_MWU_search)
                d += lx::Format(QStringLiteral(": %s,%s"), {TextConverter->MWU_Specs.tag_on,
                                                            TextConverter->MWU_Specs.tag_off});
            else if (a == TC_from_Codepage)
                d += QStringLiteral(" (") +
                     lx::Res(acts.contains(TC_into_Unicode) ? u"_LXUnicode"
                                                            : u"_LXSingleByteFormat") +
                     u')';
            parts.append(d);
        }
        s += parts.join(u',');
    } else {
        s += cr + QStringLiteral("-- ") + lx::Res(u"_LXConversion") + lx::Res(u"_LXNone");
    }

    if (ConvertToOtherDir) {
        s += cr + lx::FormatRes(u"_LXCopyingToX", {ui.ElFolderNameEditTarget->text()});
        // Read here, in the middle of the text, because copying unconverted files has a meaning
        // only with a separate target. CheckStep looks at the value after the summary is
        // confirmed, to ask for the folder.
        TextConverter->CopyUnconverted = ui.AdvOfficeCheckBoxCopyUNconverted->isChecked();
        if (TextConverter->CopyUnconverted)
            s += cr + lx::Res(u"_LXConvertedOrNot");
    } else {
        s +=
            cr + QStringLiteral("*** ") + lx::Res(u"_LXConversionInPLace") + QStringLiteral(" ***");
    }
    s += u'?';
    return s;
}

// Runs between the counting and the processing pass and depends on the first: the summary needs
// the file counts, the document warnings need the extensions met, and the target is compared with
// the walker's head folder. A false answer ends the run before any file is processed, though
// folders it has made by then remain.
bool TFormTextConvert::CheckStep()
{
    TTextConverter &tc = *TextConverter;
    // The run's settings start afresh.
    tc.conversion_actions.clear();
    tc.RestoringDateTime = ui.AdvOfficeCheckBoxPreserveFileDates->isChecked();
    tc.inserting_para_numbers = false;
    // Nothing to do without a conversion or a filter.
    const bool converting = ui.CheckBoxTextConvert->isChecked();
    if (!converting && !ui.CheckBoxFilter->isChecked()) {
        warn(this, lx::Res(u"_LXNeitherConversionNorFilteringActivated"));
        return false;
    }
    if (ui.MyOpenFolderDialogSource->text().trimmed().isEmpty()) {
        lx::FormNotFilled(this, lx::Res(u"_LXFilesToAlter"));
        return false;
    }
    // The filter's action and where its string must lie.
    filter_action = TFno_filtering;
    filter_place = TFFP_anywhere;
    if (ui.CheckBoxFilter->isChecked()) {
        // With "no filtering" chosen, none of these branches applies and the action stays
        // TFno_filtering. A ticked filter box then filters nothing, and the check for a search
        // string further down is passed over.
        if (ui.RadioButtonMove->isChecked())
            filter_action = TFMove;
        else if (ui.RadioButtonDelete->isChecked())
            filter_action = TFdelete;
        else if (ui.RadioButtonCopyTo->isChecked())
            filter_action = TFCopy;
        if (ui.RadioButtonBefore->isChecked())
            filter_place = TFFP_before;
        else if (ui.RadioButtonBetween->isChecked())
            filter_place = TFFP_between;
    }
    // The folders that a move or copy and the files missing from the filter go to: made when
    // missing.
    if ((filter_action == TFMove || filter_action == TFCopy) &&
        !folderExistsOrMade(ui.ElFolderNameEditCopyOrMove->text())) {
        lx::FormNotFilled(this, joinedFolderMessage());
        return false;
    }
    if (ui.CheckBoxFilter->isChecked() && ui.ElCheckBoxMissingFromFilter->isChecked() &&
        !folderExistsOrMade(ui.ElFolderNameEditMissingFromFilter->text())) {
        lx::FormNotFilled(this, joinedFolderMessage());
        return false;
    }
    // A filter needs a string to look for: the typed one, or the list's items when the text
    // asks for any of them.
    if (filter_action != TFno_filtering) {
        const QString containing = ui.ElComboBoxContaining->currentText();
        const bool anyInList = containing.contains(lx::Res(u"_LXANYINTHISLIST"));
        if (anyInList ? ui.ElComboBoxContaining->count() == 0 : containing.isEmpty()) {
            lx::FormNotFilled(this, ui.GroupBoxIfContaining->title());
            return false;
        }
    }
    // The conversion actions of the page in front.
    TSetOfTFileConvertType &acts = tc.conversion_actions;
    if (converting) {
        // Only this page's widgets are read; ticks on the other pages have no effect on the run.
        // ProcessingAFile skips conversion altogether when the set comes out empty.
        QWidget *page = ui.PageControlConversion->currentWidget();
        if (page == ui.TabSheetExtract) {
            acts = {TC_extracting};
            if (ui.ElEditExtractBegin->text().isEmpty() || ui.ElEditExtractEnd->text().isEmpty()) {
                lx::FormNotFilled(this, lx::Res(u"_LXExtractionStringNotSpecified"));
                return false;
            }
        } else if (page == ui.TabSheetWithinFiles) {
            if (ui.CheckBoxRemoveHeader->isChecked()) {
                // Cutting the header is independent of the rule chosen below and goes together
                // with any of them. An empty text means that there is nothing to cut, so the
                // ticked box alone adds no action; the box is ticked from the start.
                tc.HeaderToCut = ui.ElComboBoxHeader->currentText();
                if (!tc.HeaderToCut.isEmpty())
                    acts.insert(TC_Cut_Header);
            }
            if (ui.AdvOfficeRadioButtonMWUs->isChecked()) {
                if (!tc.MWU_Specs.loaded) {
                    lx::FormNotFilled(this, lx::Res(u"_LXMultiWordFileNeeded"));
                    return false;
                }
                if (tc.MWU_Specs.add_tags)
                    acts.insert(TC_MWU_search);
                if (tc.MWU_Specs.insert_char)
                    acts.insert(TC_MWU_Underscoring);
            } else if (ui.AdvOfficeRadioButtonReplaceChars->isChecked()) {
                // Chosen without its dialog's answer the run would replace nothing.
                const TFormReplaceCharsOrWords *d = FormReplaceCharsOrWords.get();
                if (!d || (!d->replacing_words && !d->replacing_characters)) {
                    lx::FormNotFilled(this, ui.AdvGlowButtonReplaceCharsOrWords->text());
                    return false;
                }
                if (d->replacing_words) {
                    if (lx::files::FileExists(d->match_list_fname) &&
                        tc.LoadedAMatchList(d->match_list_fname))
                        acts.insert(TC_Replace_words);
                } else {
                    acts.insert(TC_Replace_chars);
                    tc.CharsToReplace = d->characters_to_replace;
                    // A zero character is not handed on; U+FFFF goes in its place, which Unicode
                    // sets aside as a noncharacter, so it cannot be confused with a letter the
                    // user chose.
                    tc.ReplacementChar = d->replace_char != 0 ? d->replace_char : u'\uFFFF';
                }
            } else if (ui.RadioButtonOneChange->isChecked() ||
                       ui.ElRadioButtonInsertNumbering->isChecked()) {
                // A single change and inserted numbering start out as the same action. The block
                // for TC_one_change further down tells them apart by the radio button and adds
                // TC_InsertingParaNumbers for numbering.
                acts.insert(TC_one_change);
            } else if (ui.RadioButtonTransFile->isChecked()) {
                acts.insert(TC_multiple_changes);
            }
            if (ui.ElCheckBoxWithinFileIntoUnicode->isChecked())
                acts.insert(TC_into_Unicode);
        } else if (page == ui.TabSheetWholeFiles) {
            if (ui.ElCheckBoxTXT->isChecked())
                acts.insert(TC_adding_TXT);
            if (ui.ElCheckBoxCurlies->isChecked())
                acts.insert(TC_curlies_and_dashes);
            if (ui.RadioButtonToUnicode->isChecked())
                acts.insert(TC_into_Unicode);
            if (ui.ElCheckBoxRemoveLineBreaks->isChecked()) {
                const QString marker = ui.ElEditRemoveLinebreaksParaStr->text().trimmed();
                ui.ElEditRemoveLinebreaksParaStr->setText(marker);
                // The marker is encoded and turned back to its readable form before the
                // comparison, so different spellings of one Enter are caught alike. If a single
                // line-break marked a paragraph, no break would be left to remove; two Enter
                // marks, the initial value, pass.
                if (marker.isEmpty() ||
                    EncodedCRLFTABToReadableStr(EncodedCRLFTAB(marker)) == lx::Res(u"_LXEnter")) {
                    warn(this, tr("A paragraph marker other than a single <Enter> is needed to "
                                  "remove line-breaks."));
                    return false;
                }
                acts.insert(TC_RemovingLineBreaks);
                tc.ParaGraphMarker = EncodedCRLFTAB(marker);
            }
            QWidget *alt = ui.AdvOfficePagerWholeFileAlternatives->currentWidget();
            if (alt == ui.AdvOfficePageOther) {
                // The numbers are the positions of the items given in setupWholeFilesPage. With no
                // item chosen the default branch adds nothing, and the change of case below can
                // still apply.
                switch (ui.AdvOfficeRadioGroupOtherOPtions1->ItemIndex()) {
                case 0:
                    acts.insert(TC_from_Unix);
                    break;
                case 1:
                    acts.insert(TC_encrypting);
                    tc.Encrypt_Str = ui.ElEditEncrypt->text();
                    if (tc.Encrypt_Str.isEmpty()) {
                        warn(this, tr("A scrambling string is needed to encrypt."));
                        return false;
                    }
                    if (ui.RadioButtonConvertOverwrite->isChecked()) {
                        warn(this, tr("Original texts cannot be encrypted in place."));
                        return false;
                    }
                    break;
                case 2:
                    acts.insert(TC_lemmatising);
                    tc.Lemma_Filename = ui.ElFileNameEditLemmaFile->text();
                    break;
                case 3:
                    // The first two letters of the entry serve as the language code. An entry that
                    // begins with "en" gives "en", from which RenameTranscript builds the
                    // extension ".en_srt" to tell a transcript in the spoken language from a
                    // translation.
                    tc.SRT_SpeechLanguage = ui.AdvComboBoxSRTLanguage->currentText().left(2);
                    tc.SRT_seconds_to_add = ui.AdvSpinEditSRTSeconds->value();
                    acts.insert(TC_SRT_Transcripts);
                    break;
                default:
                    break;
                }
                // Read independently of the group above, so a change of case can go along with
                // another choice: transcripts in lower case, for example, put two actions into the
                // set.
                switch (ui.AdvOfficeRadioGroupOtherOptions2->ItemIndex()) {
                case 1:
                    acts.insert(TC_Force_Capitals);
                    break;
                case 2:
                    acts.insert(TC_Force_LowerCase);
                    break;
                case 3:
                    acts.insert(TC_Force_Titlecase);
                    break;
                default:
                    break;
                }
            } else if (alt == ui.AdvOfficePageMarkup) {
                if (ui.AdvOfficeRadioButtonXMLSimplification->isChecked()) {
                    acts.insert(TC_XML_simplify);
                    const TXML_SimplicationRec &x = tc.XML_Simplication;
                    if (x.Removals.isEmpty() || x.XML_start.isEmpty() || x.XML_End.isEmpty()) {
                        lx::FormNotFilled(this, lx::Res(u"_LXSimplifyingXML"));
                        return false;
                    }
                }
                if (ui.AdvOfficeRadioButtonTagWordToWordTag->isChecked())
                    acts.insert(TC_angle_bracket_words);
                if (ui.RadioSwapTagAndWord->isChecked()) {
                    // The list is cut at its commas and empty pieces are dropped, so the initial
                    // text gives four entries and a trailing comma adds no fifth. Only the text as
                    // a whole is trimmed: a blank after a comma stays part of the entry behind it.
                    const QString except = ui.ElEditTagsNotToSwap->text().trimmed();
                    if (!except.isEmpty())
                        tc.TagsNotToSwap =
                            std::make_unique<QStringList>(except.split(u',', Qt::SkipEmptyParts));
                    acts.insert(TC_swapping_tag_and_word);
                }
                if (ui.Radio_COCOA_To_Tag_Word->isChecked() ||
                    ui.Radio_Cocoa_to_Word_Tag->isChecked()) {
                    (void)CreateFormIfUnassigned<TGeneralInputDlg>(GeneralInputDlg);
                    GeneralInputDlg->SetHelpContext(4852);
                    if (GeneralInputDlg->Execute(lx::Res(u"_LXEnterTagDividerCharacter"),
                                                 QStringLiteral("_"), 4855)) {
                        // Only the first character of the answer counts. When the question is
                        // cancelled or the answer is blank the converter keeps the divider it has,
                        // and the action is added in either case.
                        const QString answer = GeneralInputDlg->GetInputText().trimmed();
                        if (!answer.isEmpty())
                            tc.COCOA_divider = answer.at(0).unicode();
                    }
                    acts.insert(ui.Radio_COCOA_To_Tag_Word->isChecked() ? TC_COCOA_To_Tag_Word
                                                                        : TC_COCOA_To_Word_Tag);
                }
                if (ui.RadioEntityTranslate->isChecked()) {
                    acts.insert(TC_from_HTML_entities);
                    const QString entities = ui.ElFileNameEditHTMLEntities->text().trimmed();
                    if (entities.isEmpty() || !lx::files::FileExists(entities)) {
                        lx::FormNotFilled(this, lx::Res(u"_LXHTMLEntityFilenameNotFound"));
                        return false;
                    }
                    // This list is shared through GlobalEntityList and not owned by the form, so
                    // it is emptied first: the entities of an earlier file would otherwise mix
                    // with those of this one.
                    GlobalEntityList().Clear();
                    if (!GlobalEntityList().LoadedFromFile(entities)) {
                        lx::FailedToRead(this, entities);
                        return false;
                    }
                }
                if (ui.RadioButtonRemoveTags->isChecked()) {
                    tag_span = ui.ElSpinEditMarkupSpan->value();
                    acts.insert(TC_clearing_Markup);
                }
                if (ui.RadioFromColumnedText->isChecked()) {
                    // Without an accepted template there is nothing to rebuild the columns
                    // with.
                    if (!FormColumnTagged || FormColumnTagged->Templates.isEmpty()) {
                        lx::FormNotFilled(this, ui.AdvGlowButtonColumnTag->text());
                        return false;
                    }
                    acts.insert(TC_from_columned_text);
                    tc.ColumnTaggedTemplate = FormColumnTagged->Templates;
                }
            } else if (alt == ui.AdvOfficePagePreUnicode) {
                if (ui.RadioCodepageConvert->isChecked())
                    acts.insert(TC_from_Codepage);
            } else if (alt == ui.AdvOfficePageWord_Excel_PDF_RTF_TMX) {
                // The TMX choice replaces the whole set, so curly quotes, .txt extensions and
                // line-break removal ticked on this page drop out. The choice for Word, Excel and
                // the like is added beside them instead.
                if (ui.RadioFromWordOrExcel->isChecked())
                    acts.insert(TC_from_Word_Excel_PDF_RTF);
                else if (ui.AdvOfficeRadioButtonTMXFiles->isChecked())
                    acts = {TC_into_Unicode, TC_TMX_Files};
            }
        }
    }
    if (acts.contains(TC_lemmatising)) {
        if (!lx::files::FileExists(tc.Lemma_Filename)) {
            lx::FormNotFilled(this, lx::Res(u"_LXLemmaFilenameNotFound"));
            return false;
        }
        // The list store that loads lemma files is still to come.
        lx::FailedToRead(this, tc.Lemma_Filename);
        return false;
    }
    // One change: the numbering to insert, or the change typed on the form.
    if (acts.contains(TC_one_change)) {
        if (ui.ElRadioButtonInsertNumbering->isChecked()) {
            // Without an accepted template there is no numbering to insert, and the rule boxes
            // are not this choice's: nothing would be done but an earlier run's rule.
            if (!FormInsertNumbering || FormInsertNumbering->specifications.template_.isEmpty()) {
                lx::FormNotFilled(this, ui.ElPopupButtonNumbering->text());
                return false;
            }
            // TC_one_change stays in the set beside this, so both actions show in the summary.
            // inserting_para_numbers was set to false at the top of CheckStep, so numbering from
            // an earlier run does not carry over.
            acts.insert(TC_InsertingParaNumbers);
            tc.inserting_para_numbers = true;
            tc.numbering_specs = FormInsertNumbering->specifications;
        } else {
            // Cutting spaces or Enters can be all that is wanted, so an empty search text is
            // refused only when neither is ticked.
            const bool cutSpaces = ui.ElCheckBoxCutSpaces->isChecked();
            const bool cutEnters = ui.ElCheckBoxEnters->isChecked();
            QString from = ui.ElComboBoxAntes->currentText();
            QString to = ui.ElComboBoxDepois->currentText();
            if (from.isEmpty() && !cutSpaces && !cutEnters) {
                lx::FormNotFilled(this, lx::Res(u"_LXTextFileChangesNotSpecified"));
                return false;
            }
            if ((cutSpaces || cutEnters) && from.isEmpty() && to.isEmpty()) {
                // The cutting options are handed over together with a rule, so when nothing has
                // been typed a rule with the same string on both sides carries them. If either box
                // holds text, what the user typed is passed on unchanged.
                from = QStringLiteral("@");
                to = QStringLiteral("@");
            }
            if (!tc.TranslationOneOffStringsProcessed(
                    from, to, ui.CheckBoxCaseSensitive->isChecked(),
                    ui.CheckboxWholeWord->isChecked(), ui.CheckboxConfirm->isChecked(), cutSpaces,
                    cutEnters, ui.ElCheckBoxLiteral->isChecked())) {
                lx::FormNotFilled(this, lx::Res(u"_LXOneChangeSpecificationFailed"));
                return false;
            }
        }
    }
    // Several changes: the rules of the conversion file.
    if (acts.contains(TC_multiple_changes)) {
        const QString file = ui.ElFileNameEditConversionFile->text().trimmed();
        if (!tc.TranslationFileProcessed(file, TC_multiple_changes)) {
            lx::FailedToRead(this, file);
            return false;
        }
        if (tc.TranslationFileForgotAsterisks()) {
            const int answer =
                box(this,
                    tr("Every rule of the conversion file is bounded left and right (none starts "
                       "or ends with *). Go on?"),
                    lx::BoxIcon::Question, lx::bbOk | lx::bbCancel, lx::mrOk);
            if (answer == lx::mrCancel)
                return false;
        }
    }
    if (acts.contains(TC_adding_TXT))
        tc.force_TXT_regardless =
            askYesNo(this, tr("Add .txt to every file name, even where there is another "
                              "extension already?"));
    // Documents whose conversion is unreliable, or unsafe in place, are warned about.
    const bool inPlace = ui.RadioButtonConvertOverwrite->isChecked();
    // The extensions were noted in lower case and with their dot during the counting pass, so a
    // file called REPORT.PDF is found as ".pdf". The argument has to be written in the same way.
    const auto met = [this](const char16_t *e) {
        return FileExtensions.contains(QString::fromUtf16(e));
    };
    if (converting && (met(u".pdf") || met(u".rtf") || met(u".xlsx"))) {
        if (met(u".pdf") || met(u".rtf"))
            warn(this, tr("Converting .pdf and .rtf files is not reliable: check the results."));
        if (inPlace)
            warn(this, tr("It is not safe to convert these files in place: keep a copy."));
    }
    // The target folder, made when missing.
    ConvertToOtherDir = !inPlace;
    if (ConvertToOtherDir) {
        const QString target = ui.ElFolderNameEditTarget->text().trimmed();
        // Made before the comparison with the source folder below, because sameFolder answers
        // false for a folder that does not exist. A target reached through a link to the source
        // would otherwise pass for a separate one.
        if (!folderExistsOrMade(target)) {
            lx::FormNotFilled(this, joinedFolderMessage());
            return false;
        }
        // A target that is the source folder itself (links resolved) is conversion in place.
        if (converting && sameFolder(target, FileAndDirIterator1.HeadDir))
            ConvertToOtherDir = false;
    }
    if ((acts.contains(TC_one_change) || acts.contains(TC_multiple_changes)) &&
        !tc.PreparedForConversion()) {
        warn(this, tr("The text conversion could not be prepared: no rule can be used."));
        return false;
    }
    // The user confirms the summary of the run.
    if (box(this, SummaryText(), lx::BoxIcon::Question, lx::bbCancel | lx::bbYesToAll,
            lx::mrYesToAll) != lx::mrYesToAll)
        return false;
    // Where the files left unconverted are copied.
    if (converting && tc.CopyUnconverted) {
        (void)CreateFormIfUnassigned<TGeneralInputDlg>(GeneralInputDlg);
        const QString prompt = lx::FormatRes(
            u"_LXVerbNoun",
            {lx::Res(u"_LXChoose"),
             lx::FormatRes(u"_LXNounToVerbTo", {lx::Res(u"_LXFolder"), lx::Res(u"_LXCopy")})
                 .toLower()});
        // Cancelling this question does not stop the run; CopyConvertedFolder just stays as it is.
        // When it is empty, ButtonGoClick words the summary row for copied files without naming a
        // folder.
        if (GeneralInputDlg->Execute(prompt, lx::Res(u"_LXUnchanged"), 4950))
            tc.CopyConvertedFolder = GeneralInputDlg->GetInputText();
    }
    // The converter takes the extraction, folder and filter settings.
    tc.ExtractBegin = ui.ElEditExtractBegin->text();
    tc.ExtractContains = ui.ElEditExtractContains->text();
    tc.ExtractEnd = ui.ElEditExtractEnd->text();
    tc.ExtractChunkMarker = ui.ElEditExtractChunkMarker->text();
    tc.TargetFolder = ui.ElFolderNameEditTarget->text().trimmed();
    tc.CopyOrMoveFolder = ui.ElFolderNameEditCopyOrMove->text().trimmed();
    // The list is rebuilt from the box for each run, whether or not the user asked for any of its
    // items. ProcessingAFile passes it together with the typed text and with
    // try_all_search_strings, which says which of the two was meant.
    tc.FilterSearchStrings.clear();
    for (int i = 0; i < ui.ElComboBoxContaining->count(); ++i)
        tc.FilterSearchStrings.append(ui.ElComboBoxContaining->itemText(i));
    tc.FilterIfContaining = ui.ElComboBoxContaining->currentText();
    tc.FilterBeforeStr = ui.ElComboBoxBefore->currentText();
    tc.FilterBetween1 = ui.ElComboBoxBetween1->currentText();
    tc.FilterBetween2 = ui.ElComboBoxBetween2->currentText();
    // Deleting and converting in place ask once more.
    if (filter_action == TFdelete)
        return askYesNo(this, lx::FormatRes(u"_LXDeleteXOK", {lx::Res(u"_LXSomeFiles")}));
    // No is the default here, unlike in askYesNo, so a quick Enter does not overwrite the source
    // texts. The test uses ConvertToOtherDir and not the radio button, so a target that turned out
    // to be the source folder is asked about as well.
    if (converting && !ConvertToOtherDir)
        return box(this, lx::Res(u"_LXConvertThemPermanently") + u'?', lx::BoxIcon::Question,
                   lx::bbYes | lx::bbNo, lx::mrNo, 2550) == lx::mrYes;
    return true;
}

void TFormTextConvert::addRow(const QString &name, const QString &output, std::int32_t n)
{
    ResultsList.append(TResultsRow{name, output, n, QString()});
}

void TFormTextConvert::addFailedRow(const QString &name)
{
    // The row names the file already: a reason about that file leaves out its name; one about
    // another file (an output) keeps it.
    QString reason = TextConverter->FailureReason;
    // For a file "a.txt" the reason "a.txt: cannot be read" is shown as "cannot be read". The name
    // must match in full, colon and blank included, before anything is cut.
    const QString own = name + QStringLiteral(": ");
    if (reason.startsWith(own))
        reason.remove(0, own.size());
    ResultsList.append(TResultsRow{name, QStringLiteral("FAILED"), 0, reason});
}

QString TFormTextConvert::shortened(const QString &fileName) const
{
    // The middle is left out, so that the start of the path and the file name both stay readable.
    // From the label's width 120 pixels are kept for the words around the name, with 200 as the
    // least: a label 700 wide leaves 580, and one 300 wide would leave 180 and gets 200.
    const QFontMetrics fm(ui.LabelFilesTab->font());
    return fm.elidedText(lx::files::DisplayName(fileName), Qt::ElideMiddle,
                         std::max(200, ui.LabelFilesTab->width() - 120));
}

void TFormTextConvert::ProcessingAFile(const TFileAndDirSearchRec &rec)
{
    // Once a stop is asked for, the walker may still hand over files; they pass through here
    // untouched. The file in hand when the stop came has been finished, so no output is left half
    // written by this route.
    if (global_panic_state >= 1)
        return;
    TTextConverter &tc = *TextConverter;
    // The converter is used for file after file, so the outputs, the count and the reason are
    // cleared first. The rows added at the end are built from these three and would otherwise
    // report the previous file's results.
    tc.resultsfilenames.clear();
    tc.alterations_made = 0;
    tc.FailureReason.clear();
    // The callbacks turn a count into a percentage, 50 of 200 giving 25, and show 0 when the total
    // is not known yet, which also avoids dividing by zero.
    tc.fOnThisProgress = [this](std::int32_t n, std::int32_t outOf) {
        (void)SetStatusProgressBar3(outOf > 0 ? n * 100 / outOf : 0);
    };
    tc.fOnOverallProgress = [this](std::int32_t n, std::int32_t outOf) {
        (void)SetStatusProgressBar2(outOf > 0 ? n * 100 / outOf : 0);
    };
    tc.fOnLemmaProgress = [this](std::int32_t n, std::int32_t outOf) {
        ShowCountOutOfTotal(n, outOf);
    };
    tc.ThisFilesDateTime = rec.Time;
    // At least 1, so that the division below cannot be by zero. The product is taken in 64 bits,
    // since the number of files done times 100 could outgrow an int; 30 files done of 120 give 25.
    const int found = std::max(1, FileAndDirIterator1.FilesFound());
    const int percent = int(std::int64_t(FileAndDirIterator1.FilesDone()) * 100 / found);
    // The bar is set only when the whole percentage changes, so a run over very many files
    // repaints it about a hundred times and not once a file. ButtonGoClick sets the last value to
    // -1 to make the first file count as a change.
    if (percent != m_lastPercent) {
        m_lastPercent = percent;
        (void)SetStatusProgressBar3(percent);
    }

    const QString &name = rec.FullName;
    // The label shows the file in hand at most every 100 ms: repainting the form for every
    // file would cost more than converting it.
    const qint64 now = m_uiClock.isValid() ? m_uiClock.elapsed() : 0;
    if (!m_uiClock.isValid())
        m_uiClock.start();
    // ButtonGoClick puts m_nextUiUpdate back to 0, so the first file of a run is shown at once. A
    // file shown at 40 ms puts the next change of the label at 140 ms or later; files in between
    // are processed without being named.
    const bool showFile = now >= m_nextUiUpdate;
    if (showFile)
        m_nextUiUpdate = now + 100;
    if (filter_action != TFno_filtering) {
        if (showFile)
            ui.LabelFilesTab->setText(lx::FormatRes(u"_LXFilteringX", {shortened(name)}));
        MyYieldProcess();
        // The filter comes before the conversion. A file that it takes, or on which it fails, gets
        // its row and is not converted in this run; only a file the filter leaves alone goes on to
        // the conversion below.
        const bool taken = tc.FilteredAFile(
            name, ui.ElFolderNameEditCopyOrMove->text().trimmed(), tc.FilterSearchStrings,
            tc.FilterIfContaining, tc.FilterBeforeStr, tc.FilterBetween1, tc.FilterBetween2,
            filter_action, filter_place, ui.ElCheckBoxMissingFromFilter->isChecked(),
            ui.ElFolderNameEditMissingFromFilter->text().trimmed(), BuildASubDir,
            try_all_search_strings, addTxt, filterintoUnicode);
        if (taken) {
            ++filter_successful;
            addRow(lx::FormatRes(u"_LXXFiltered", {u'"' + name + u'"'}), QString(), 0);
            return;
        }
        if (tc.FilterFailed) {
            addFailedRow(name);
            return;
        }
        // The filter may have left a reason although it did not fail. It is cleared so that a
        // failure of the conversion is not reported with the filter's words.
        tc.FailureReason.clear();
    }
    // The stop state is tested again because the filter step yields to the message loop, where
    // Stop or Esc may have been pressed since the test at the top.
    if (conversion_wanted && !tc.conversion_actions.isEmpty() && global_panic_state == 0) {
        if (showFile)
            ui.LabelFilesTab->setText(lx::FormatRes(u"_LXConvertingX", {shortened(name)}));
        MyYieldProcess();
        // The box for confirming each change counts here only for the single change typed on the
        // form. For other actions false is passed, so the converter decides whether it calls
        // ConfirmReplacement.
        const bool noConfirm =
            tc.conversion_actions.contains(TC_one_change) && !ui.CheckboxConfirm->isChecked();
        // An accepted conversion adds one row for each output file, all with the same count of
        // alterations, so a source that gives three outputs takes three rows but counts once in
        // convert_successful. An unchanged file gets no row, and an unsure one gets question marks
        // without being counted.
        switch (tc.ConvertedAFile(name, FileAndDirIterator1.HeadDir,
                                  ui.ElFolderNameEditTarget->text().trimmed(), tag_span,
                                  conversion_LCID, noConfirm, ConvertToOtherDir)) {
        case tcr_failed:
            addFailedRow(name);
            break;
        case tcr_unsure:
            addRow(name, QStringLiteral("????"), 0);
            break;
        case tcr_looksOK:
            ++convert_successful;
            for (const QString &out : std::as_const(tc.resultsfilenames))
                addRow(name, out, tc.alterations_made);
            break;
        case tcr_unchanged:
            break;
        }
    }
    if (ResultsList.size() > kMaxResultsRows)
        ResultsList.clear();
}

void TFormTextConvert::ButtonGoClick()
{
    // A press during the run's yields would start a second run inside the first.
    if (m_running)
        return;
    ResultsList.clear();
    ui.LXSimpleVirtualGridResults->SetUsefulItemHeight();
    ui.LXSimpleVirtualGridResults->Refresh();
    FileExtensions.clear();
    convert_successful = 0;
    filter_successful = 0;
    // After a run the button reads Close, and a press ends the program.
    if (m_goEndsProgram) {
        // No run is under way at this point, so terminate() closes at once and does not put the
        // closing off.
        terminate();
        return;
    }
    // The Files page shows the counting.
    ui.PageControlMain->setCurrentWidget(ui.TabSheetFiles);
    ui.LabelFilesTab->setText(
        lx::FormatRes(u"_LXVerbNoun", {lx::Res(u"_LXCounting"), lx::Res(u"_LXTextFiles")}));
    // Nothing of the last run is carried into this one.
    conversion_wanted = ui.CheckBoxTextConvert->isChecked();
    ResetProgressAndStopButton(false);
    global_panic_state = 0;
    TextConverter->unaltered_copied = 0;
    TextConverter->SRTMasterFiles.clear();
    TextConverter->SRTTranslationFiles.clear();
    TextConverter->FilterDestinationsFilled.clear();
    TextConverter->OutputsWritten.clear();
    FileAndDirIterator1.Clear();
    // From here until it is set back, further presses of the button are ignored, Esc offers to
    // stop, and terminate() puts the closing off. Every way out below has to reset it, through
    // endEarly or through the last lines of the method.
    m_running = true;
    // For leaving before the processing pass. The cursor is restored only if one is set, so this
    // can be called before the counting starts as well as after it. CloseIfPutOff comes last, with
    // m_running already off, so that a closing asked for in the meantime can go ahead.
    const auto endEarly = [this] {
        m_running = false;
        ResetProgressAndStopButton(true);
        if (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        (void)CloseIfPutOff();
    };
    // Specific files have no sub-folders to take.
    if (ui.AdvOfficeRadioGroupWholeFolder->ItemIndex() == 1)
        ui.CheckBoxIncludeSubFolders->setChecked(false);
    // An empty mask would name no files, so all files are taken instead. SetWalkerFromPath gets
    // the walker after this, with the mask box's text beside it.
    FileAndDirIterator1.FileMask = ui.myAdvFilterCombo1->CurrentMask();
    if (FileAndDirIterator1.FileMask.isEmpty())
        FileAndDirIterator1.FileMask = QStringLiteral("*.*");
    // The walker starts from the source: a folder, or a file whose name becomes the mask.
    const QString source = ui.MyOpenFolderDialogSource->text().trimmed();
    if (source.isEmpty()) {
        lx::FormNotFilled(this, lx::Res(u"_LXFilesToAlter"));
        endEarly();
        return;
    }
    QString mask = ui.myAdvFilterCombo1->currentText();
    // The mask goes in by pointer and can come back changed when the source is a single file. The
    // comparison below then shows that name in the filter box, so the user sees what was searched
    // for.
    if (!SetWalkerFromPath(source, &mask, FileAndDirIterator1)) {
        lx::FailedToFind(this, source);
        endEarly();
        return;
    }
    if (mask != ui.myAdvFilterCombo1->currentText())
        showSourceNameAsMask(mask);
    // The counting pass.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FileAndDirIterator1.SubFolders = ui.CheckBoxIncludeSubFolders->isChecked();
    logLine(
        lx::Format(QStringLiteral("search: %s for %s"), {source, FileAndDirIterator1.FileMask}));
    // This pass converts nothing: it counts the files and, through OnCheckFileAcceptable, gathers
    // their extensions. CheckStep needs both, and so the user confirms real numbers before a file
    // is touched.
    if (!FileAndDirIterator1.HeadDir.isEmpty())
        FileAndDirIterator1.IterateFindingFiles();
    const int found = FileAndDirIterator1.FilesFound();
    ui.LabelFilesTab->setText(lx::FormatRes(u"_LXNFound", {double(found)}));
    logLine(ui.LabelFilesTab->text());
    // A stopped count, no files or a refused check ends the run here.
    QApplication::restoreOverrideCursor();
    if (global_panic_state > 0 || FileAndDirIterator1.Stopped()) {
        endEarly();
        return;
    }
    if (found == 0) {
        lx::NoXFoundInY(this, lx::Res(u"_LXTextFiles"), lx::files::DisplayName(source));
        endEarly();
        return;
    }
    // The wait cursor is off by now, because this step opens message boxes and dialogs that the
    // user has to answer. It is set again for the processing pass.
    if (!CheckStep()) {
        endEarly();
        return;
    }
    SetStatusPanelText(lx::Format(QStringLiteral("%.0n"), {double(found)}));
    // The processing pass.
    m_nextUiUpdate = 0;
    // No percentage equals -1, so the first file always sets the progress bar, even when the last
    // run ended on the same value.
    m_lastPercent = -1;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    {
        // While the files are processed the message loop runs at most every few
        // milliseconds, however often the steps yield: enough for Stop and Esc to answer
        // within 100 ms, and cheap beside a file's conversion.
        const std::function<void()> saved = Global_YieldProcessProc;
        if (saved && RunYieldIntervalMs > 0) {
            // The clock and the next due time live inside the lambda, hence mutable, and last as
            // long as this pass. With an interval of 20 ms, calls at 0, 5, 19 and 21 ms run the
            // message loop at 0 and at 21; the next turn is then due at 41.
            Global_YieldProcessProc = [saved, clock = QElapsedTimer(), next = qint64(0)]() mutable {
                if (!clock.isValid())
                    clock.start();
                const qint64 now = clock.elapsed();
                if (now < next)
                    return;
                next = now + RunYieldIntervalMs;
                saved();
            };
        }
        FileAndDirIterator1.ProcessAllFilesFound();
        // Put back whether or not it was wrapped, so that yields outside this pass work at their
        // normal rate and no wrapper is wrapped again by the next run.
        Global_YieldProcessProc = saved;
    }
    // Waits until all files are through, because lining up reads finished transcripts from disk
    // and compares each transcript in the spoken language with its translations. During the pass a
    // translation might not have been written yet.
    if (!TextConverter->SRTMasterFiles.isEmpty())
        TextConverter->ProcessSRTMasterfiles();
    QApplication::restoreOverrideCursor();
    // The summary rows: how many files each of conversion and filtering handled.
    if (conversion_wanted) {
        // These rows go into the same list as the files, with an empty output cell. FileInCell
        // finds no file behind them, so a double click or the menu does nothing there.
        addRow(lx::Res(u"_LXConversion"), QString(), 0);
        addRow(lx::FormatRes(u"_LXNManyXedOutOfN",
                             {double(convert_successful), lx::Res(u"_LXSuccessfullyProcessed"),
                              double(found)}),
               QString(), 0);
        if (ConvertToOtherDir && ui.AdvOfficeCheckBoxCopyUNconverted->isChecked() &&
            TextConverter->unaltered_copied > 0) {
            const QString how =
                !TextConverter->CopyConvertedFolder.isEmpty()
                    ? lx::FormatRes(u"_LXAlsoCopiedTo", {TextConverter->CopyConvertedFolder})
                    : lx::FormatRes(u"_LXAdvVerb", {lx::Res(u"_LXAlso"), lx::Res(u"_LXCopied")});
            addRow(lx::FormatRes(u"_LXNManyXedOutOfN",
                                 {double(TextConverter->unaltered_copied), how, double(found)}),
                   QString(), 0);
        }
    }
    if (filter_action != TFno_filtering) {
        addRow(lx::Res(u"_LXFilters"), QString(), 0);
        addRow(lx::FormatRes(u"_LXNManyXedOutOfN",
                             {double(filter_successful), lx::Res(u"_LXSuccessfullyProcessed"),
                              double(found)}),
               QString(), 0);
    }
    ui.LXSimpleVirtualGridResults->Refresh();
    sizeResultColumns();
    // Goes to a row near the end, where the summary is: with 20 rows it is grid row 15, five above
    // the last. Row 0 is the header, so 1 is the lowest row chosen, which covers lists of up to
    // six rows.
    if (!ResultsList.isEmpty())
        ui.LXSimpleVirtualGridResults->SetCurrentGridRow(std::max(1, int(ResultsList.size()) - 5));
    // The grid is on the Results page: it shows there after any run with rows.
    if (conversion_wanted || filter_action != TFno_filtering) {
        ui.PageControlMain->setCurrentWidget(ui.TabSheetConversion);
        ui.PageControlConversion->setCurrentWidget(ui.AdvOfficePageResults);
    }
    ResetProgressAndStopButton(true);
    // Set after the tabs have been changed above. That change runs PageControlMainChange, which
    // puts the text back to OK and clears m_goEndsProgram, so doing this earlier would undo it.
    ui.ButtonOK->setText(lx::Res(u"_LXClose"));
    m_goEndsProgram = true;
    // Cleared before CloseIfPutOff, so that a closing put off during the run no longer finds one
    // under way.
    m_running = false;
    (void)CloseIfPutOff();
}

// ---- grid, viewers, drag and drop, Esc ----

QString TFormTextConvert::CellText(int column, int entry) const
{
    // The grid can ask for a row that is no longer there, since the list is emptied at the start
    // of a run and when it grows too long. Such a request gets an empty text.
    if (entry < 0 || entry >= ResultsList.size())
        return {};
    const TResultsRow &r = ResultsList.at(entry);
    switch (column) {
    case 0:
        return r.name;
    case 1:
        return r.output;
    case 2:
        return lx::Format(QStringLiteral("%d"), {r.alterations});
    case 3:
        return r.reason;
    default:
        return {};
    }
}

void TFormTextConvert::openInEditor(const QString &fileName)
{
    (void)TryToEdit(this, fileName);
}

QString TFormTextConvert::FileInCell(int column, int entry) const
{
    if (column != 0 && column != 1)
        return {};
    const QString name = CellText(column, entry);
    std::error_code ec;
    // The cells also hold texts that are no file names: FAILED, question marks, the filter's
    // message and the summary lines. Looking on the disk sorts these out, and also a file that has
    // been moved or deleted since the run. With the error code, a failed look counts as no file.
    if (name.isEmpty() || !std::filesystem::is_regular_file(lx::files::PathFromName(name), ec))
        return {};
    return name;
}

void TFormTextConvert::LXSimpleVirtualGridResults_DoubleClickedCell(int column, int gridRow)
{
    // Grid rows count the header as row 0, while entries of ResultsList start at 0 below it, so
    // one is taken off. A click on the header gives -1, which CellText answers with an empty text.
    const QString name = FileInCell(column, gridRow - 1);
    if (!name.isEmpty())
        openInEditor(name);
}

void TFormTextConvert::ViewSource1Click()
{
    const QString name = FileInCell(0, ui.LXSimpleVirtualGridResults->SelectedGridRow() - 1);
    if (!name.isEmpty())
        openInEditor(name);
}

void TFormTextConvert::Viewconvertedfile1Click()
{
    const QString name = FileInCell(1, ui.LXSimpleVirtualGridResults->SelectedGridRow() - 1);
    if (!name.isEmpty())
        openInEditor(name);
}

void TFormTextConvert::ButtonEditConversionFileClick()
{
    openInEditor(ui.ElFileNameEditConversionFile->text().trimmed());
}

bool TFormTextConvert::ElComboBoxDragOver(const QObject *source)
{
    // Drags from another program have no source object here, so the cast gives null and they are
    // refused; Qt's own handling of dropped text then applies in eventFilter.
    return qobject_cast<const QListWidget *>(source) != nullptr;
}

void TFormTextConvert::ElComboBoxDragDrop(QComboBox *target, const QListWidget *source)
{
    // Only the two rule boxes take an item, even though a list and a combo box of any kind could
    // be passed in.
    if (!target || !source || !source->currentItem() ||
        (target != ui.ElComboBoxAntes && target != ui.ElComboBoxDepois))
        return;
    const QString item = source->currentItem()->text();
    // Items are compared with the words for Enter and Tab from the resources, and a doubled item
    // with the word joined to itself. What is inserted starts from the real characters, a carriage
    // return and line feed for each Enter, and is turned into the readable spelling; an item that
    // matches nothing goes in as it stands.
    const QString enter = lx::Res(u"_LXEnter");
    const QString tab = lx::Res(u"_LXTab");
    QString text;
    if (item == u"*" || item == u"#" || item == u"?" || item == u"~")
        text = LXFormattedWorkStringToReadableString(item, INT32_MAX);
    else if (item == enter + enter)
        text = LXFormattedWorkStringToReadableString(QStringLiteral("\r\n\r\n"), INT32_MAX);
    else if (item == enter)
        text = LXFormattedWorkStringToReadableString(QStringLiteral("\r\n"), INT32_MAX);
    else if (item == tab + tab)
        text = LXFormattedWorkStringToReadableString(QStringLiteral("\t\t"), INT32_MAX);
    else if (item == tab)
        text = LXFormattedWorkStringToReadableString(QStringLiteral("\t"), INT32_MAX);
    else
        text = item;
    // insert puts the text at the cursor and replaces a selection, so several drops build up one
    // pattern. It changes the edit text, which in the first box also selects the one-change rule
    // through editTextChanged.
    target->lineEdit()->insert(text);
}

void TFormTextConvert::sizeResultColumns()
{
    lx::VirtualGrid *grid = ui.LXSimpleVirtualGridResults;
    QHeaderView *header = grid->horizontalHeader();
    // Widths the user has chosen are left alone. The grid has four columns only after
    // DoCreateStuff has defined the headers, and a resize of the viewport can arrive before that.
    if (m_userSizedColumns || header->count() < 4)
        return;
    // The alterations as wide as they need, the reason a fifth of the room at least (it takes
    // what is left), and the source and output names the rest, half each.
    const int room = grid->viewport()->width();
    const int numbers =
        std::max(header->sectionSizeHint(2),
                 grid->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 16);
    const int reason = std::max(header->sectionSizeHint(3), room / 5);
    // With room for 1000 pixels, 80 for the numbers and 200 for the reason, each name column gets
    // (1000 - 80 - 200) / 2 = 360. In a narrow window the header's own size is the least, and the
    // grid may then be wider than its viewport.
    const int names = std::max(header->sectionSizeHint(0), (room - numbers - reason) / 2);
    // resizeSection sends sectionResized at once, so the flag is up only around the three calls.
    // Without it the handler would take these widths for the user's own and stop all later sizing.
    m_sizingColumns = true;
    header->resizeSection(0, names);
    header->resizeSection(1, names);
    header->resizeSection(2, numbers);
    m_sizingColumns = false;
}

bool TFormTextConvert::eventFilter(QObject *watched, QEvent *event)
{
    // The event is not kept back: the code goes on to the base class, so the grid still handles
    // its own resizing.
    if (watched == ui.LXSimpleVirtualGridResults->viewport() && event->type() == QEvent::Resize)
        sizeResultColumns();
    QComboBox *combo = nullptr;
    for (QComboBox *c : {ui.ElComboBoxAntes, ui.ElComboBoxDepois})
        if (watched == c || watched == c->lineEdit())
            combo = c;
    if (combo) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            // A QDragEnterEvent is a QDragMoveEvent by inheritance, so one cast serves both. The
            // enter event has to be accepted too, or Qt would send neither moves nor the drop to
            // this widget.
            auto *e = static_cast<QDragMoveEvent *>(event);
            if (ElComboBoxDragOver(e->source())) {
                e->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto *e = static_cast<QDropEvent *>(event);
            // Returning true for a drop from a list keeps the line edit from handling it as well,
            // which would insert a second text. Drops from elsewhere go on to the base class and
            // are treated in the usual way.
            if (auto *list = qobject_cast<QListWidget *>(e->source())) {
                ElComboBoxDragDrop(combo, list);
                e->acceptProposedAction();
                return true;
            }
        }
    }
    return TUtilitiesBaseRepositoryForm::eventFilter(watched, event);
}

void TFormTextConvert::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        EscapeKey();
        return;
    }
    TUtilitiesBaseRepositoryForm::keyReleaseEvent(event);
}

void TFormTextConvert::EscapeKey()
{
    // Esc stops a run only. Out of one it is what closes a menu or cancels a question, and its
    // release still reaches the form.
    if (!m_running)
        return;
    // The wait cursor is taken off while the questions show and put back afterwards only if it was
    // there. ButtonGoClick restores the cursor once at the end of the pass, so the number of
    // settings and restorings has to stay balanced.
    const bool hourglass = QApplication::overrideCursor() != nullptr;
    if (hourglass)
        QApplication::restoreOverrideCursor();
    if (askYesNo(this, tr("Esc was pressed. Do you want to stop?"))) {
        if (askYesNo(this, tr("Finish with this folder and stop the run, keeping the program "
                              "open? (No ends the program.)"))) {
            // Either value makes ProcessingAFile pass over the files that remain. The difference
            // lies in terminate(): here the run ends in the usual way with its results shown and
            // the program open.
            global_panic_state = 1;
        } else {
            // Since m_running is still true, terminate() only notes the wish to close, and
            // CloseIfPutOff carries it out at the end of ButtonGoClick, after the file in hand.
            global_panic_state = 3;
            terminate();
        }
    }
    if (hourglass)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void TFormTextConvert::terminate()
{
    // During a run the program ends once the file in hand has been written.
    if (m_running)
        PutOffClose();
    else
        CloseAfterRun();
}
