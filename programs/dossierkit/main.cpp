#include "framework/ui/tool_program.h"
#include "programs/dossierkit/file_utilitiesU.h"

int main(int argc, char **argv)
{
    ToolProgram program(argc, argv, lxtool::dossierkit);
    program.createDataModule();
    TFormFileUtilities form;
    form.create();
    return program.run(&form);
}
