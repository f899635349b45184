#include "runtime/app_folder_names.h"

#include "platform/system/native_names.h"
#include "platform/system/paths.h"

QString ConvertedAppFolderInFilename(const QString &name, bool toPlaceholder)
{
    const QString app = lx::files::WithoutTrailingSlash(lx::SuiteProgramDir());
    const QString placeholder = QString::fromUtf16(AppFolderPlaceholder);
    if (app.isEmpty() || app == QLatin1String("/"))
        return name;
    const QString &from = toPlaceholder ? app : placeholder;
    const QString &to = toPlaceholder ? placeholder : app;
    if (name == from ||
        (name.startsWith(from) && name.size() > from.size() && name[from.size()] == u'/'))
        return to + name.mid(from.size());
    return name;
}
