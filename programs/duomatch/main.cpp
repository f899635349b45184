#include "framework/ui/tool_program.h"
#include "programs/duomatch/minimal_pairsU.h"
#include "programs/duomatch/text_format_checkerU.h"

int main(int argc, char **argv)
{
    ToolProgram program(argc, argv, lxtool::duomatch);
    program.createDataModule();
    TFormMinimalPairs form;
    form.create();
    TFormChooseColsAndRows picker;
    picker.create();
    return program.run(&form);
}
