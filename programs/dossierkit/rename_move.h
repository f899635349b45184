#pragma once

// The work of the Rename and Move files pages. Rename gives each file found a new name from a
// mask (a fixed start and a zero-padded number) and/or a template (keep, drop or reformat the
// old name's characters, a date part among them), optionally moving it into year and month
// folders. Move copies or moves the files of a folder tree into sub-folders named after
// characters of each name, or those matching Windows file specifications.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class TFileAndDirIterator;

namespace dossierkit {

// The date that goes with a new name; all 0 unless the template had a date part.
struct TRenameDate
{
    std::int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0;
};

// The Rename page's inputs for one run.
struct TRenameSettings
{
    QString headDir;
    QString mask;
    QString templ;
    QString oldDateFormat;
    QString newDateFormat;
    bool moveByDate = false;
};

// Rewrites the date part of name (oldFormat's length of characters from position, 0-based):
// parsed with oldFormat it becomes date and is written back with newFormat. A position
// outside the name, or a part that is no date, changes nothing and leaves date empty.
QString ReformatNameDate(qsizetype position, const QString &name, const QString &oldFormat,
                         const QString &newFormat, TRenameDate &date);

// The new full name of a file: its folder (or, moving by date, the head folder with the
// year and month folders, created here), the name from the mask and template, and the file's
// own extension (or, when it has none, the mask's or template's). Empty when no name is built
// or the name is no single plain file name ("/" from a date format, "." or "..").
QString BuildNewFileName(const TRenameSettings &settings, const QString &fileFolder,
                         const QString &ownExtension, const QString &oldName, std::int64_t number,
                         TRenameDate &date);

// Renames every file the walker found, in its order, numbering from startNumber; the lines
// (`_LXSNotRenamed` for each file that kept its name, then `_LXFinished`). progress gets the
// share done. A number only grows when a name clashes; a clash that a higher number cannot
// solve, or that remains after 50000, leaves the file as it is.
QStringList RenameFilesFound(const TFileAndDirIterator &walker, const TRenameSettings &settings,
                             std::int64_t startNumber, const std::function<void(int)> &progress);

// The sub-folder name of a file name by the Move template (up to its first "*"): the name's
// characters (without extension) at the template's positions other than "?".
QString SubFolderNameFromTemplate(const QString &templ, const QString &fileName);

// A string list of Windows file specifications read from a file: empty lines and lines
// starting with ";" or "//" are dropped; a later "//" cuts the line, the rest is trimmed and
// a line left empty is dropped.
class TAcceptableTemplateStringlist : public QStringList
{
public:
    void Add(const QString &line);
    [[nodiscard]] bool LoadFromFile(const QString &fileName);
};

// A Move run (the walker's files, sub-folders always on). firstUse: sub-folders by template;
// otherwise the Windows specifications (from specs when it is not empty, else the pattern).
// folderful gets each folder; progress the share done. A Stop ends it at the next folderful.
// Returns the number of files copied or moved.
struct TMoveSettings
{
    QString source;
    QString destination;
    QString pattern;
    bool firstUse = true;
    bool copy = true;
    TAcceptableTemplateStringlist specs;
};
int MoveFiles(TFileAndDirIterator &walker, const TMoveSettings &settings,
              const std::function<void(const QString &folder, int done)> &folderful,
              const std::function<void(int)> &progress);

} // namespace dossierkit
