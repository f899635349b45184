#include "framework/ui/tool_program.h"
#include "programs/tonguepick/ChooseLangsU.h"
#include "programs/tonguepick/font_stuff.h"

int main(int argc, char **argv)
{
    ToolProgram program(argc, argv, lxtool::tonguepick);
    (void)FontTable();
    program.createDataModule();
    TFormChooseLangs form;
    form.create();
    return program.run(&form);
}
