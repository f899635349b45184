#include "framework/lantro_minimal.h"
#include "framework/ui/general_input_dlg.h"
#include "framework/ui/tool_program.h"
#include "platform/windows_services/windows_services.h"
#include "programs/glyphcensus/CharacterProfilerF.h"

int main(int argc, char **argv)
{
    // The application object comes first; then, when no suite program holds the suite's
    // mutex, the controller is started before this tool links to it.
    ToolProgram program(argc, argv, lxtool::glyphcensus);
    if (!lx::NamedMutexIsHeld(QStringLiteral("Lantrovex Tools mutex")))
        (void)StartATool(lxtool::controller, QString(), false, false);
    program.createDataModule();
    TFormCharProfiler form;
    form.create();
    (void)form.InputDialog();
    return program.run(&form);
}
