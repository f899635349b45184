#pragma once

#include <QString>

// The placeholder that saved lists write for the program's own folder, so that a list saved
// with texts under that folder still finds them after the program moves.
inline constexpr char16_t AppFolderPlaceholder[] = u"{LXAPPFOLDER}";

// A name under the program's folder with that folder written as the placeholder
// (toPlaceholder), and back. Other names pass unchanged.
QString ConvertedAppFolderInFilename(const QString &name, bool toPlaceholder);
