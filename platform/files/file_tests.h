#pragma once

// Tests on files that the tools make before opening them.

#include <QStringView>

// True when the name is an existing regular file (symbolic links followed). Names holding
// bytes that are not UTF-8 are taken as the file system has them.
bool DriveAndFileExist(QStringView fileName);

// True when the file is a zip archive by its content: it begins with a zip signature (a local
// file header "PK\3\4", the end record of an empty archive "PK\5\6" or the spanning mark
// "PK\7\8"), whatever its name. False for a missing or unreadable file, a folder, a device or
// pipe, and a file shorter than four bytes.
bool IsAZipFile(QStringView fileName);
