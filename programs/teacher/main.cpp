#include "framework/ui/tool_program.h"
#include "programs/teacher/teacherU.h"

#include <QString>

int main(int argc, char **argv)
{
    ToolProgram program(argc, argv, lxtool::teacher, QStringLiteral("Instructions"));
    TFormTeacher form;
    form.FormCreate();
    return program.runPlain(&form);
}
