#pragma once

// tonguepick's form: the user's working languages. The available list holds every locale the
// suite knows; the chosen list the favourite languages that the settings library keeps, with
// their status, font, size and word letters. Every change goes straight to the library; Save
// writes its languages file. The form keeps no ini file.

#include "framework/ui/utilities_base_repository_form.h"
#include "platform/settings_library/records.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <cstdint>

class QAction;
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
class QTableView;
class TFormChooseLangs;

// The chosen list's rows, drawn from the library on demand (nothing while the form is busy).
class TChosenLanguagesModel : public QAbstractTableModel
{
public:
    explicit TChosenLanguagesModel(TFormChooseLangs *form);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // The list gets n rows.
    void SetRowCount(int n);
    // Repaints every row.
    void Refresh();

private:
    TFormChooseLangs *m_form;
    int m_rows = 0;
};

// The English name of a locale of the suite's table (ICU's display name).
QString LocaleDisplayName(std::uint32_t lcid);

class TFormChooseLangs : public TUtilitiesBaseRepositoryForm
{
    Q_OBJECT
public:
    explicit TFormChooseLangs(QWidget *parent = nullptr);
    ~TFormChooseLangs() override;

    struct Ui : TUtilitiesBaseRepositoryForm::Ui
    {
        QListWidget *ListBoxAvailableLanguages = nullptr;
        QPushButton *ButtonSplitter1 = nullptr;
        QTableView *ListViewChosenLanguages = nullptr;
        QGroupBox *GroupBoxLanguage = nullptr;
        QRadioButton *RadioMainLanguage = nullptr;
        QRadioButton *RadioAvailableLanguage = nullptr;
        QCheckBox *CheckBoxAllowAtStart = nullptr;
        QCheckBox *CheckBoxAllowAtEnd = nullptr;
        QCheckBox *CheckBoxHyphens = nullptr;
        QLineEdit *EditMidWord = nullptr;
        QComboBox *ElFontComboBox = nullptr;
        QSpinBox *SpinEditFontSize = nullptr;
        QLabel *LabelSample = nullptr;
        QListWidget *ListBoxFontInfo = nullptr;
        QGroupBox *GroupBoxNewLanguage = nullptr;
        QLineEdit *EditNewLanguage = nullptr;
        QPushButton *ButtonNewLanguageOK = nullptr;
        // The form's own menu items; the pop-up menu of the chosen list has the second of
        // each status pair and its own delete.
        QAction *Open1 = nullptr; // "Load custom data"
        QAction *Save1 = nullptr;
        QAction *Exit1 = nullptr;
        QAction *Help1 = nullptr;
        QAction *MenuItemEdit = nullptr;
        QAction *SetasDefaultLanguage = nullptr;
        QAction *SetasAvailableLanguage = nullptr;
        QAction *Delete1 = nullptr;
        QAction *SetasDefaultLanguagePopup = nullptr;
        QAction *SetasAvailableLanguagePopup = nullptr;
        QAction *DeletePopup = nullptr;
        QAction *ContextHelpPopup = nullptr;
    };
    Ui ui;

    // The form's state, as the handlers keep it.
    Tfixed_lang_details32 new_lang{};
    Tfixed_lang_details32 current_lang{};
    bool Resetting = false;
    bool Busy = true;
    bool all_set_up = false;
    bool modificado = false;

    static constexpr std::int32_t kHelpForm = 4280;
    static constexpr std::int32_t kHelpNewLanguage = 4290;

    // The texts of chosen row i: name, status, font, size, word letters.
    QStringList ListViewChosenLanguagesData(int row) const;
    TChosenLanguagesModel *ChosenModel() const { return m_chosenModel; }

    void AFontOrTreatmentDetailChange();
    void ElRadioGroupStatusClick();
    void SetasDefaultLanguageClick();
    void SetasAvailableLanguageClick();
    void Delete1Click();
    void ButtonNewLanguageOKClick();
    void MenuItemEditClick();
    void Save1Click();
    void Exit1Click();
    void Help1Click();
    void Open1Click() {}
    // Adds the selected available languages (the button and a drop on the chosen list).
    void ButtonSplitter1ButtonPressed();
    void ListViewChosenLanguagesSelectItem(int row);
    // Whether the form may close; asks when no language is main or changes are unsaved.
    bool FormCloseQuery() override;

    // The form keeps no ini file.
    QString TheIniName() const override { return {}; }

    // The help context for the active control.
    std::int32_t ActiveHelpContext() const;

protected:
    void DoCreateStuff() override;
    void DoShowStuff() override;
    void LinkStatusBarToForm() override;
    void StatusPanelClick(int panel) override;
    void OtherWindowMessage(std::uint32_t msg, std::uint32_t wParam, std::uint32_t lParam) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupUi();
    void AddSelectedLanguages();
    void SetUpDetails();
    void ShowDetails();
    void ApplyDetails();
    void FillFontBox(const QString &wanted);
    void SetStatus(std::uint8_t preference);
    void ResetDetailControls();
    void SetChosenRowCount();
    bool IsFavourite(const QString &name) const;

    TChosenLanguagesModel *m_chosenModel = nullptr;
    QMenu *m_languagesMenu = nullptr;
    bool m_closePosted = false;
};
