#pragma once

// pagepeek's main form: any file as a hexadecimal dump beside its decoded text. The Main page
// holds the dump and the text view; the Settings page the colour table, the columns, the
// offsets' base and the font. Files of any size are read by position (ViewedFile): nothing
// holds the whole file.

#include "framework/ui/utilities_base_repository_form.h"
#include "platform/system/globals.h"
#include "programs/pagepeek/colour_tables.h"
#include "programs/pagepeek/dump_rows.h"
#include "programs/pagepeek/viewed_file.h"
#include "programs/pagepeek/viewer_search.h"
#include "programs/pagepeek/viewer_views.h"

#include <QFont>
#include <QString>

#include <cstdint>
#include <vector>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QUrl;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QSplitter;
class QTabWidget;
class TColourListModel;
namespace lx {
class TFileOrFolderEdit;
}

class TFormUtilitiesFileViewer : public TUtilitiesBaseRepositoryForm
{
    Q_OBJECT
public:
    enum class TListClicked { none, dump_list, text_grid };

    explicit TFormUtilitiesFileViewer(QWidget *parent = nullptr);
    ~TFormUtilitiesFileViewer() override;

    struct Ui : TUtilitiesBaseRepositoryForm::Ui
    {
        QTabWidget *PageControl1 = nullptr;
        QWidget *AdvOfficePageMain = nullptr;
        QWidget *AdvOfficePageSettings = nullptr;
        QWidget *PanelTop = nullptr;
        QSplitter *PanelSplitter = nullptr;
        QWidget *PanelLeft = nullptr;
        lx::TFileOrFolderEdit *AdvFileNameEdit1 = nullptr;
        QPushButton *ButtonLoad = nullptr;
        QPushButton *ButtonStop = nullptr;
        QLineEdit *ElEdit1 = nullptr;
        QPushButton *ElPopupButtonSearch = nullptr;
        QGroupBox *ElRadioGroup1 = nullptr;
        QRadioButton *RadioButtonBytes = nullptr;
        QRadioButton *RadioButtonWords = nullptr;
        QPushButton *AdvGlowButtonSynch = nullptr;
        QCheckBox *ElCheckBoxRightToLeft = nullptr;
        QCheckBox *AdvOfficeCheckBoxShowTextToo = nullptr;
        TDumpListView *ListBoxLeft = nullptr;
        TTextGridView *TextStringGridVirtual1 = nullptr;
        // Settings page.
        QListView *ListBoxCharacterColours = nullptr;
        QComboBox *LMDColorListBoxFore = nullptr;
        QComboBox *LMDColorListBoxBack = nullptr;
        QPushButton *ButtonFromHereDown = nullptr;
        QLabel *LabelSelectedCharacter = nullptr;
        QSpinBox *ElSpinEditHexColumns = nullptr;
        QCheckBox *ElCheckBoxMarginHex = nullptr;
        QFontComboBox *LMDFontComboBox1 = nullptr;
        QComboBox *LMDFontSizeComboBox1 = nullptr;
        // Hidden: carried from run to run through the ini file.
        QCheckBox *ElCheckBoxDummy = nullptr;
        QSpinBox *ElSpinEditDummyLeftPane = nullptr;
        QSpinBox *ElSpinEditDummyTotalWidth = nullptr;
    };
    Ui ui;

    static constexpr std::int32_t kHelpContext = 5010;

    // State (the design's names).
    ViewedFile file;
    std::int64_t buffer_size = 1;
    std::int64_t text_size = 0;
    int hex_columns = 16;
    TDelicacy delicacy = TDelicacy::as_bytes;
    int encodingsize = 0;
    QString last_search;
    QByteArray searchA;
    std::int64_t last_found_pos = 0;
    TListClicked list_clicked = TListClicked::none;
    bool has_zeroes = false;
    bool loading = false;
    bool escaping = false;
    bool colours_altered = false;
    bool Getting_Library_info = false;
    TColourTables colours;
    // The file the views show (the name as loaded).
    QString loaded_name;

    // Handlers.
    void ButtonLoadClick();
    void ButtonStopClick();
    void ElPopupButtonSearchClick();
    void AdvGlowButtonSynchClick();
    void RadioButtonDelicacyClick();
    void ElCheckBoxRightToLeftClick();
    void AdvOfficeCheckBoxShowTextTooClick();
    // The 8-bit code page of texts without a mark that are not UTF-8: the language's (as the
    // last load found it) when it is a single-byte page we know, else the system's.
    int textCodePage() const;
    void ElSpinEditColumnsChange();
    void ElSpinEditHexColumnsUpClick();
    void ElSpinEditHexColumnsDownClick();
    void ListBoxLeftDrawItem(QPainter &p, std::int64_t row, const QRect &rect, bool selected,
                             bool focused);
    void ListBoxLeftClick();
    void ListBoxLeftKeyUp(int key);
    void TextStringGridVirtual1Click();
    void AdvFileNameEdit1DialogExit();
    void LMDFontComboBox1SelectionChange();
    void ListboxCharacterColoursClick();
    void ColorGrid1Click();
    void ButtonFromHereDownClick();
    void ShowUnicodeName(std::uint32_t unit);
    void ScanForAnomalies();
    // A dropped file list: the first local file is loaded; false when none was taken.
    bool DropFiles(const QList<QUrl> &urls);

    // The ".colours" file beside the ini file.
    QString ColourFileName() const;
    // The unit the colour list has selected; -1 when none.
    int SelectedColourUnit() const;
    // The search text's working form: <Enter>, <Tab> and {CHR(n)} become their characters.
    static QString SearchWorkingForm(const QString &readable);
    // The user's font for the text part and the text view.
    QFont UserFont() const;
    // Repaints the dump and the text view.
    void RefreshViews();
    // A scan or a search is on the stack.
    bool Running() const override { return m_busy; }

protected:
    void DoCreateStuff() override;
    void DoShowStuff() override;
    void DoActivateStuff() override;
    void LinkStatusBarToForm() override;
    void StatusPanelClick(int panel) override;
    void DoDestroyStuff() override;
    void MessageFromCallingProgram(std::uint32_t wParam, std::uint32_t lParam) override;
    void readFormSettings(QSettings &ini) override;
    void writeFormSettings(QSettings &ini) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void StopRunForClose() override { ButtonStopClick(); }

private:
    void setupUi();
    void setupSettingsPage();
    void StyleTextGridColours();
    void ApplyFonts();
    // Shrinks the window to its screen's free area and moves it onto it, so that no control is
    // out of reach.
    void FitToScreen();
    void SetDumpRows();
    // Where the parts of a dump row lie, in pixels from the row's left edge.
    struct DumpRowLayout
    {
        int offsetWidth; // the offset, right-aligned
        int hexStart;    // the first unit's hexadecimal cell
        int units;       // cells in a row
        int digits;      // hexadecimal digits a cell
        int textStart;   // the characters' background
        int textWidth;
        int width() const { return textStart + textWidth; }
    };
    DumpRowLayout RowLayout(int offsetLength) const;
    // Gives the dump the width of its widest row, so that a row wider than the pane scrolls.
    void SetDumpContentWidth();
    void ShowScanOutcome(const AnomalyScan &scan);
    void SelectDumpRowOnTop(std::int64_t row);
    bool keepGoing(std::int64_t offset);
    char16_t ShownUnit(char16_t c);

    TColourListModel *m_colourModel = nullptr;
    bool m_busy = false;
    bool m_destroying = false;
    // The code page of the text settings' language at the last load.
    int m_languageCodePage = 0;
    ThrottledYield m_yield{20};
    // The dump's fonts and widths, set with the fonts.
    QFont m_monoFont;
    int m_monoX = 8;
    QFont m_userFont;
    int m_userM = 8;
    std::vector<std::int8_t> m_noWidth = std::vector<std::int8_t>(65536, -1);
};
