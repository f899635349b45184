#include "framework/ui/utilities_base_repository_form.h"

#include "framework/lantro_minimal.h"
#include "framework/lantro_minimal_progress.h"
#include "framework/multi_tool_base.h"
#include "framework/ui/tool_data_module.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/styles/styles.h"
#include "platform/system/tools.h"
#include "platform/widgets/application_utilities.h"
#include "platform/widgets/office_status_bar.h"
#include "platform/windows_services/windows_services.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QTimer>

namespace {
constexpr std::uint32_t kFromCallingProgram = lx::WM_USER + 1;
constexpr std::uint32_t kSettingsChanged = 233;

// The application-to-front hook of one form. It holds the form weakly, and shutdown removes
// it only when it is still this form's, so a later form's hook stays in place.
struct BringFormToFront
{
    QPointer<QWidget> form;
    void operator()() const
    {
        if (form) {
            form->raise();
            form->activateWindow();
        }
    }
};
} // namespace

TUtilitiesBaseRepositoryForm::TUtilitiesBaseRepositoryForm(QWidget *parent)
    : TTMSStyleableRepositoryForm(parent)
{
    ui.AdvOfficeStatusBar1 = new TAdvOfficeStatusBar(this);
    ui.AdvOfficeStatusBar1->setObjectName(QStringLiteral("AdvOfficeStatusBar1"));
    setStatusBar(ui.AdvOfficeStatusBar1);
    ui.PopupMenuContextHelp = new QMenu(this);
    ui.PopupMenuContextHelp->setObjectName(QStringLiteral("PopupMenuContextHelp"));
    ui.Whatsthis1 = ui.PopupMenuContextHelp->addAction(tr("Context help"));
    ui.Whatsthis1->setObjectName(QStringLiteral("Whatsthis1"));
    connect(ui.Whatsthis1, &QAction::triggered, this, [this] { Whatsthis1Click(); });
    connect(ui.AdvOfficeStatusBar1, &TAdvOfficeStatusBar::panelDoubleClicked, this,
            [this](int p) { AdvOfficeStatusBar1PanelDblClick(p); });
    connect(ui.AdvOfficeStatusBar1, &TAdvOfficeStatusBar::panelRightClicked, this,
            [this](int p) { AdvOfficeStatusBar1PanelRightClick(p); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { ui.PopupMenuContextHelp->popup(mapToGlobal(at)); });
}

TUtilitiesBaseRepositoryForm::~TUtilitiesBaseRepositoryForm()
{
    shutdown();
}

void TUtilitiesBaseRepositoryForm::shutdown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    DoDestroyStuff();
    saveFormSettings();
    SetFormStylerRegistered(false);
    PostToShellWindow(lxmsg::MainFormDestroyed);
    LogToolClosing();
    // Nothing process-wide may point into this form once it is gone.
    if (global_progress && global_progress->ProgressStatusBar() == ui.AdvOfficeStatusBar1)
        global_progress->SetProgressStatusBar(nullptr);
    auto &toFront = lx::frameworkHooks().bringApplicationToFront;
    if (const auto *hook = toFront.target<BringFormToFront>(); hook && hook->form == this)
        toFront = nullptr;
}

void TUtilitiesBaseRepositoryForm::closeEvent(QCloseEvent *event)
{
    if (Running()) {
        m_closePutOff = true;
        StopRunForClose();
        event->ignore();
        return;
    }
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    TTMSStyleableRepositoryForm::closeEvent(event);
}

void TUtilitiesBaseRepositoryForm::CloseAfterRun()
{
    close();
}

bool TUtilitiesBaseRepositoryForm::CloseIfPutOff()
{
    if (!m_closePutOff)
        return false;
    m_closePutOff = false;
    QTimer::singleShot(0, this, [this] { CloseAfterRun(); });
    return true;
}

QString TUtilitiesBaseRepositoryForm::TheIniName() const
{
    QString dir = GetUserReadWriteFolder();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    const QString program = GetShortToolFilename(current_tool_var);
    const QFileInfo info(program);
    const QString base = info.suffix().isEmpty() ? program : info.completeBaseName();
    return dir + base + QStringLiteral(".ini");
}

void TUtilitiesBaseRepositoryForm::DoCreateStuff()
{
    TTMSStyleableRepositoryForm::DoCreateStuff();
    Global_YieldProcessProc = [] { QCoreApplication::processEvents(QEventLoop::AllEvents); };
    if (!m_endpoint) {
        const HWND handle = AllocateWindowHandle();
        m_endpoint = std::make_unique<lx::WindowEndpoint>(handle);
        m_endpoint->onMessage = [this](std::uint32_t msg, std::uint32_t w, std::uint32_t l) {
            onWindowMessage(msg, w, l);
        };
    }
    global_own_HWnd = m_endpoint->handle();
    StartATool(lxtool::controller, QString(), false, false);
    PostToShellWindow(lxmsg::MainFormCreated);
    Global_HelpProc = [] {
        if (auto *dm = TDataModuleLantrovex::instance())
            dm->HandleAppHelp();
    };
    lx::frameworkHooks().bringApplicationToFront = BringFormToFront{this};
    if (auto *dm = TDataModuleLantrovex::instance()) {
        dm->AttachMainMenuTo(this);
        // File > Exit closes the main form, which ends the program.
        connect(dm->ui.Exit1, &QAction::triggered, this, &QWidget::close);
    }
    CorrigeFormScreenRes();
    InitStatusBar(ui.AdvOfficeStatusBar1);
    if (global_progress)
        global_progress->SetProgressStatusBar(ui.AdvOfficeStatusBar1);
    ResetProgressAndStopButton(true);
    Global_TMSStyle = GetCurrentTMSStyle();
    SetUpToolFromSettings();
    SetHelpFileFromSettings();
}

void TUtilitiesBaseRepositoryForm::DoShowStuff()
{
    TTMSStyleableRepositoryForm::DoShowStuff();
    LinkStatusBarToForm();
    SetFormStylerRegistered(true);
}

void TUtilitiesBaseRepositoryForm::DoActivateStuff()
{
    TTMSStyleableRepositoryForm::DoActivateStuff();
    RestyleOnActivation(GetChildForm(), menuWidget() != nullptr,
                        [this](std::int32_t v) { ActivationHook(v); });
}

void TUtilitiesBaseRepositoryForm::MudancaDeEstilo()
{
    Global_TMSStyle = GetCurrentTMSStyle();
    if (auto *dm = TDataModuleLantrovex::instance())
        dm->SetMenuAndAppStylerToGLobalStyle();
    TTMSStyleableRepositoryForm::MudancaDeEstilo();
}

void TUtilitiesBaseRepositoryForm::CorrigeFormScreenRes()
{
    TTMSStyleableRepositoryForm::CorrigeFormScreenRes();
    SetAppFontNameAndSize();
}

QWidget *TUtilitiesBaseRepositoryForm::GetChildForm()
{
    return this;
}

void TUtilitiesBaseRepositoryForm::StatusPanelClick(int) {}
void TUtilitiesBaseRepositoryForm::StatusPanelDblClick(int) {}
void TUtilitiesBaseRepositoryForm::StatusPanelRightClick(int) {}
void TUtilitiesBaseRepositoryForm::SetFormStylerRegistered(bool) {}
void TUtilitiesBaseRepositoryForm::ActivationHook(std::int32_t) {}

void TUtilitiesBaseRepositoryForm::LinkStatusBarToForm()
{
    if (m_statusLinked)
        return;
    m_statusLinked = true;
    connect(ui.AdvOfficeStatusBar1, &TAdvOfficeStatusBar::panelClicked, this,
            [this](int p) { AdvOfficeStatusBar1PanelClick(p); });
}

void TUtilitiesBaseRepositoryForm::AdvOfficeStatusBar1PanelClick(int panel)
{
    StatusPanelClick(panel);
}

void TUtilitiesBaseRepositoryForm::AdvOfficeStatusBar1PanelDblClick(int panel)
{
    StatusPanelDblClick(panel);
}

void TUtilitiesBaseRepositoryForm::AdvOfficeStatusBar1PanelRightClick(int panel)
{
    StatusPanelRightClick(panel);
}

void TUtilitiesBaseRepositoryForm::Whatsthis1Click()
{
    if (auto *dm = TDataModuleLantrovex::instance())
        dm->HandleAHelpFileChoice(
            dm->GetTheBestHelpContext(ui.Whatsthis1->property("helpContext").toInt()));
}

bool TUtilitiesBaseRepositoryForm::SetStatusProgressBar2(std::int32_t position)
{
    MyYieldProcess();
    if (ui.AdvOfficeStatusBar1->panelProgress(lx::spOverallBar) == position)
        return false;
    ui.AdvOfficeStatusBar1->setPanelProgress(lx::spOverallBar, position);
    return true;
}

bool TUtilitiesBaseRepositoryForm::SetStatusProgressBar3(std::int32_t position)
{
    MyYieldProcess();
    if (ui.AdvOfficeStatusBar1->panelProgress(lx::spTaskBar) == position)
        return false;
    ui.AdvOfficeStatusBar1->setPanelProgress(lx::spTaskBar, position);
    return true;
}

void TUtilitiesBaseRepositoryForm::ResetProgressAndStopButton(bool idle)
{
    SetStatusProgressBar3(0);
    SetStatusProgressBar2(0);
    lx::SetProcessStopButtonEnabled(ui.AdvOfficeStatusBar1, lx::spStop, !idle);
}

void TUtilitiesBaseRepositoryForm::SetStatusPanelText(const QString &text)
{
    lx::PutAStatusbarInfo(ui.AdvOfficeStatusBar1, text, lx::spLongMessage);
}

void TUtilitiesBaseRepositoryForm::ShowCountOutOfTotal(std::int64_t count, std::int64_t total)
{
    MyYieldProcess();
    SetStatusPanelText(
        lx::FormatRes(u"_LXNManyOutOfN", {static_cast<double>(count), static_cast<double>(total)}));
}

void TUtilitiesBaseRepositoryForm::MessageFromCallingProgram(std::uint32_t wParam, std::uint32_t)
{
    if ((wParam & 0xFFFF) == kSettingsChanged)
        SettingsChangedHook();
}

void TUtilitiesBaseRepositoryForm::onWindowMessage(std::uint32_t msg, std::uint32_t wParam,
                                                   std::uint32_t lParam)
{
    if (msg == kFromCallingProgram)
        MessageFromCallingProgram(wParam, lParam);
    else
        OtherWindowMessage(msg, wParam, lParam);
}
