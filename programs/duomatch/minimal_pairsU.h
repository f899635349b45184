#pragma once

// duomatch's main form: the word list to read and the file to write (Files page), the rules and
// filters of the pair finder (Rules page), and Compute, Stop and Results. A run reads the list,
// lets the user pick the word column and first row, finds the minimal pairs and saves them
// under a settings header; the status bar shows progress, elapsed and remaining time.

#include "framework/ui/utilities_base_repository_form.h"
#include "programs/duomatch/minimal_pairs_run.h"

#include <QString>

#include <cstdint>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimer;
class TFormChooseColsAndRows;

namespace lx {
class TFileOrFolderEdit;
}

class TFormMinimalPairs : public TUtilitiesBaseRepositoryForm
{
    Q_OBJECT
public:
    explicit TFormMinimalPairs(QWidget *parent = nullptr);
    ~TFormMinimalPairs() override;

    // The base form's components and the form's own, by their design names.
    struct Ui : TUtilitiesBaseRepositoryForm::Ui
    {
        QTabWidget *PageControl = nullptr;
        QWidget *TabSheetFiles = nullptr;
        QGroupBox *GroupBoxInput = nullptr;
        QLabel *LabelInput = nullptr;
        lx::TFileOrFolderEdit *ElFilenameEditInput = nullptr;
        QGroupBox *GroupBoxResults = nullptr;
        QLabel *LabelOutput = nullptr;
        lx::TFileOrFolderEdit *ElFilenameEditOutput = nullptr;
        QCheckBox *CheckBoxNumberOutput = nullptr;
        QCheckBox *CheckBoxShowFrequency = nullptr;
        QCheckBox *CheckBoxShowRule = nullptr;
        QLabel *LabelSeparator = nullptr;
        QComboBox *AdvComboBoxSeparator = nullptr;

        QWidget *TabSheetRules = nullptr;
        QCheckBox *CheckBoxInsertions = nullptr;
        QCheckBox *CheckBoxSwappedLetters = nullptr;
        QCheckBox *CheckBox1LetterDifference = nullptr;
        QCheckBox *CheckBoxAnagrams = nullptr;
        QLabel *LabelSuffixes = nullptr;
        QLineEdit *EditSuffixes = nullptr;
        QLabel *LabelMinLength = nullptr;
        QSpinBox *SpinEditMinLength = nullptr;
        QLabel *LabelStartMatch = nullptr;
        QSpinBox *SpinEditStartMatch = nullptr;
        QCheckBox *CheckBoxAllWords = nullptr;
        QLineEdit *EditAllWordsStartLetters = nullptr;
        QLabel *LabelMinWordFreq = nullptr;
        QSpinBox *ElSpinEditMinFreq = nullptr;
        QLabel *LabelMaxWordFreq = nullptr;
        QSpinBox *SpinEditMaxFreq = nullptr;
        QPushButton *ButtonFactoryDefaults = nullptr;

        QWidget *PanelRight = nullptr;
        QPushButton *ButtonCompute = nullptr;
        QPushButton *ButtonStop = nullptr;
        QPushButton *ButtonResults = nullptr;
        QLabel *LabelProgress = nullptr;

        QTimer *Timer1 = nullptr;
        QTimer *Timer2 = nullptr;
    };
    Ui ui;

    // The run behind the form (its settings, lists and state).
    duomatch::TMinimalPairsRun &run() { return m_run; }
    // The status bar's panel that shows the word being handled (its last panel).
    int wordPanel() const { return m_wordPanel; }
    // Whether a Compute is under way.
    bool Running() const override { return m_running; }

    // Event handlers.
    void ButtonComputeClick();
    void ButtonStopClick();
    void ButtonResultsClick();
    void ButtonFactoryDefaultsClick();
    void CheckBoxAllWordsClick();
    void AdvComboBoxSeparatorChange();
    // Every minute: the estimated time to go, in the time-to-go panel.
    void Timer1Timer();
    // Every second: the time since the pair finding started, in the elapsed-time panel.
    void Timer2Timer();

    // The run's values from the controls.
    duomatch::MinimalPairsSettings SettingsFromControls() const;
    // Shows the column picker over name, offering first row 4 and word column 1; true when it
    // was confirmed, with the chosen values in first_row and word_column.
    bool ChooseColumnsAndRows(const QString &name, int &first_row, int &word_column);

protected:
    void DoCreateStuff() override;
    void DoShowStuff() override;
    void DoActivateStuff() override;
    void MudancaDeEstilo() override;
    void StatusPanelClick(int panel) override;
    void SetFormStylerRegistered(bool registered) override;
    void LinkStatusBarToForm() override;
    void MessageFromCallingProgram(std::uint32_t wParam, std::uint32_t lParam) override;
    void writeFormSettings(QSettings &ini) override;
    void StopRunForClose() override;

private:
    void setupUi();
    void readInputs(QSettings &ini);
    TFormChooseColsAndRows *picker();

    duomatch::TMinimalPairsRun m_run;
    // The picker made here when the program made none.
    std::unique_ptr<TFormChooseColsAndRows> m_ownPicker;
    int m_wordPanel = -1;
    bool m_running = false;
};
