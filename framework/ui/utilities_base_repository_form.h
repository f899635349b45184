#pragma once

// The base of every utility's main form: links the tool to the suite when it is created
// (window handle, controller start, window list, settings, help, style), carries the status
// bar with the progress panels and the Stop button, offers context help, names the program's
// ini file, and unlinks the tool when it is shut down.

#include "platform/styled_forms/styleable_form.h"

#include <cstdint>
#include <memory>

class QAction;
class QMenu;
class TAdvOfficeStatusBar;

namespace lx {
class WindowEndpoint;
}

class TUtilitiesBaseRepositoryForm : public TTMSStyleableRepositoryForm
{
    Q_OBJECT
public:
    explicit TUtilitiesBaseRepositoryForm(QWidget *parent = nullptr);
    ~TUtilitiesBaseRepositoryForm() override;

    // The form's shut-down steps (4600, closing line); runs once. The program calls it before
    // the form is destroyed, so that derived forms' steps still dispatch.
    void shutdown();

    QString TheIniName() const override;

    // Yields, then sets the position of panel 2 (or 3) when it differs; true when it changed.
    bool SetStatusProgressBar2(std::int32_t position);
    bool SetStatusProgressBar3(std::int32_t position);
    // Both bars to 0, and the Stop button enabled exactly when not idle.
    void ResetProgressAndStopButton(bool idle);
    void SetStatusPanelText(const QString &text);
    // Yields, then shows "count out of total" in the status text panel.
    void ShowCountOutOfTotal(std::int64_t count, std::int64_t total);

    // True while a run of the form is on the stack: it yields to the event loop and holds the
    // form's state, so a close asked meanwhile waits for it (see closeEvent).
    virtual bool Running() const { return false; }

    struct Ui
    {
        TAdvOfficeStatusBar *AdvOfficeStatusBar1 = nullptr;
        QMenu *PopupMenuContextHelp = nullptr;
        QAction *Whatsthis1 = nullptr;
    };
    Ui ui;

    // The help context of the whole form (derived forms set theirs).
    std::int32_t HelpContext = 0;

protected:
    void DoCreateStuff() override;
    void DoShowStuff() override;
    void DoActivateStuff() override;
    void MudancaDeEstilo() override;
    void CorrigeFormScreenRes() override;
    QWidget *GetChildForm() override;
    bool ShowOnTaskbar() const override { return true; }

    virtual void StatusPanelClick(int panel);
    virtual void StatusPanelDblClick(int panel);
    virtual void StatusPanelRightClick(int panel);
    virtual void SetFormStylerRegistered(bool registered);
    virtual void LinkStatusBarToForm();
    virtual void ActivationHook(std::int32_t value);
    // Shut-down steps of derived forms; they run first, then the base's.
    virtual void DoDestroyStuff() {}
    // WM_USER+1 from the calling program (the controller). 233: settings changed.
    virtual void MessageFromCallingProgram(std::uint32_t wParam, std::uint32_t lParam);
    // Called when the calling program says the settings changed.
    virtual void SettingsChangedHook() {}
    // A window message other than WM_USER+1 posted to the form.
    virtual void OtherWindowMessage(std::uint32_t, std::uint32_t, std::uint32_t) {}

    void AdvOfficeStatusBar1PanelClick(int panel);
    void AdvOfficeStatusBar1PanelDblClick(int panel);
    void AdvOfficeStatusBar1PanelRightClick(int panel);
    void Whatsthis1Click();

    // A close asked during a run is put off: the run is asked to stop (StopRunForClose) and
    // the close is carried out once the run has returned (CloseIfPutOff). Out of a run,
    // FormCloseQuery decides.
    void closeEvent(QCloseEvent *event) override;
    // Asks the run in hand to stop, for a close asked during it.
    virtual void StopRunForClose() {}
    // Whether the form may close now (no run is going); false keeps it open.
    virtual bool FormCloseQuery() { return true; }
    // Carries out a close put off during a run: closes the form.
    virtual void CloseAfterRun();
    // Puts off a close until the run in hand has returned, without stopping the run.
    void PutOffClose() { m_closePutOff = true; }
    bool ClosePutOff() const { return m_closePutOff; }
    // For the end of a run: when a close was put off during it, clears that and carries it out
    // from the event loop once the run has unwound; true then.
    bool CloseIfPutOff();

private:
    void onWindowMessage(std::uint32_t msg, std::uint32_t wParam, std::uint32_t lParam);

    std::unique_ptr<lx::WindowEndpoint> m_endpoint;
    bool m_shutDown = false;
    bool m_statusLinked = false;
    bool m_closePutOff = false;
};
