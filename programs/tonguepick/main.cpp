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
    const int result = program.run(&form);
    QuitFontStuff();
    return result;
}
