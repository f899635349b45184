/*
 * Carries a tool program from start to end. The constructor makes the application object, then the
 * units, the page list, the dialogs and the title; run or runPlain holds the message loop; the
 * destructor frees the data module before it finalises the units.
 */
#include "framework/ui/tool_program.h"

#include "framework/tool_startup.h"
#include "framework/ui/tool_data_module.h"
#include "framework/ui/tool_pages.h"
#include "framework/ui/utilities_base_repository_form.h"
#include "platform/system/tools.h"
#include "platform/system/units.h"
#include "platform/widgets/message_box_dialogs.h"

#include <QMainWindow>

ToolProgram::ToolProgram(int &argc, char **argv, tool_type tool)
    : ToolProgram(argc, argv, tool, Tool_Name(tool))
{
}

ToolProgram::ToolProgram(int &argc, char **argv, tool_type tool, const QString &title)
{
    // QApplication keeps a reference to argc, so the caller's argc and argv must outlive this
    // object.
    m_app = std::make_unique<QApplication>(argc, argv);
    lx::InitialiseFrameworkUnits(tool);
    InitToolPagesUnit();
    lx::SetUserDialogs(std::make_unique<QtUserDialogs>());
    LoadAppTitle(title);
}

ToolProgram::~ToolProgram()
{
    m_dataModule.reset();
    // m_app is still alive here, because members are destroyed after this body.
    lx::FinaliseUnits();
}

TDataModuleLantrovex *ToolProgram::createDataModule()
{
    if (!m_dataModule)
        m_dataModule = std::make_unique<TDataModuleLantrovex>();
    return m_dataModule.get();
}

int ToolProgram::run(TTMSStyleableRepositoryForm *mainForm)
{
    mainForm->show();
    const int rc = m_app->exec();
    if (auto *base = dynamic_cast<TUtilitiesBaseRepositoryForm *>(mainForm))
        base->shutdown();
    Global_YieldProcessProc = nullptr;
    return rc;
}

int ToolProgram::runPlain(QMainWindow *mainWindow)
{
    mainWindow->show();
    return m_app->exec();
}
