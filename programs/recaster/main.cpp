/*
 * Starts the tool: the data module is created first, then the main form, which the program runs.
 */
#include "framework/ui/tool_program.h"
#include "programs/recaster/text_convert_form.h"

int main(int argc, char **argv)
{
    ToolProgram program(argc, argv, lxtool::recaster);
    program.createDataModule();
    TFormTextConvert form;
    form.create();
    return program.run(&form);
}
