#include "framework/ui/tool_program.h"
#include "platform/system/native_names.h"
#include "programs/pagepeek/file_viewerU.h"
#include "programs/pagepeek/parameter_handling.h"

#include <cstring>

int main(int argc, char **argv)
{
    ToolProgram program(argc, argv, lxtool::pagepeek);
    // The parameters with their bytes kept, so that a name that is not UTF-8 still opens.
    QStringList params;
    for (int i = 1; i < argc; ++i)
        params.append(
            lx::files::NameFromNative(QByteArrayView(argv[i], qsizetype(std::strlen(argv[i])))));
    SetProgramParameters(params);
    program.createDataModule();
    TFormUtilitiesFileViewer form;
    form.create();
    return program.run(&form);
}
