#pragma once

// The styleable base of the suite's main forms and dialogs: it calls the create, show and
// activate steps at the right moments, applies the current style, and keeps the form's
// settings (geometry) in the ini file that TheIniName gives, under the form's objectName.

#include <QMainWindow>
#include <QString>

class QSettings;

class TTMSStyleableRepositoryForm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TTMSStyleableRepositoryForm(QWidget *parent = nullptr);
    ~TTMSStyleableRepositoryForm() override;

    // Runs the create step once; call it right after construction (a virtual cannot be
    // dispatched from the constructor).
    void create();
    bool created() const { return m_created; }
    // Saves the form's settings; derived forms call it from their shut-down step.
    void saveFormSettings();

    // The ini file of the form's settings; empty keeps none.
    virtual QString TheIniName() const;

    // Shows the form modally, centred, and returns its modal result once it is hidden (0 when
    // closed without one). A modal result set while shown (SetModalResult) closes the form.
    int ShowModal();
    void SetModalResult(int result);
    int ModalResult() const { return m_modalResult; }
    // The help context of the form (its "helpContext" property).
    int HelpContext() const;
    void SetHelpContext(int context);

protected:
    virtual void DoCreateStuff();
    virtual void DoShowStuff();
    virtual void DoActivateStuff();
    // The style changed.
    virtual void MudancaDeEstilo();
    // Adjusts the form to the screen resolution.
    virtual void CorrigeFormScreenRes();
    virtual QWidget *GetChildForm();
    virtual bool ShowOnTaskbar() const { return false; }
    // Reads and writes values kept in the ini file (derived forms add theirs).
    virtual void readFormSettings(QSettings &ini);
    virtual void writeFormSettings(QSettings &ini);

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    bool m_created = false;
    int m_modalResult = 0;
    class QEventLoop *m_modalLoop = nullptr;
};

// Applies the suite's style (0 to 12) to the application's palette.
void ApplySuiteStyle(int style);
