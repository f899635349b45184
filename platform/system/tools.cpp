/*
 * Maps a tool number to its display name and program file through one fixed table, and prefixes
 * the suite's program folder when a full path is wanted. The number is used directly as the table
 * index, after a bounds check that turns a number past the end into an empty string.
 */
#include "platform/system/tools.h"

#include "platform/system/paths.h"

#include <QCoreApplication>

#include <array>

namespace {
struct ToolRow
{
    // Both texts are read with fromLatin1, so they must stay within Latin-1.
    const char *name;
    const char *file;
};

// Tools 0 to 17 of the suite; the numbers are fixed, the names are ours.
constexpr std::array<ToolRow, lxtool::count> kTools{{
    {"Vocabler", "vocabler"},         // 0 word lists
    {"Kwicker", "kwicker"},           // 1 concordances
    {"Salienta", "salienta"},         // 2 key words
    {"Tool 3", "lxtool3"},            // 3
    {"Tool 4", "lxtool4"},            // 4
    {"Tool 5", "lxtool5"},            // 5
    {"Tool 6", "lxtool6"},            // 6
    {"duomatch", "duomatch"},         // 7
    {"dossierkit", "dossierkit"},     // 8
    {"glyphcensus", "glyphcensus"},   // 9
    {"tonguepick", "tonguepick"},     // 10
    {"Tool 11", "lxtool11"},          // 11
    {"pagepeek", "pagepeek"},         // 12
    {"Tool 13", "lxtool13"},          // 13
    {"Tool 14", "lxtool14"},          // 14
    {"recaster", "recaster"},         // 15
    {"Lantrovex Tools", "lantrovex"}, // 16 the controller
    {"teacher", "teacher"},           // 17
}};
} // namespace

QString Tool_Name(tool_type tool)
{
    return tool < kTools.size() ? QString::fromLatin1(kTools[tool].name) : QString();
}

QString GetShortToolFilename(tool_type tool)
{
    return tool < kTools.size() ? QString::fromLatin1(kTools[tool].file) : QString();
}

QString GetFullToolFilename(tool_type tool)
{
    const QString shortName = GetShortToolFilename(tool);
    // Stops a number outside the table from giving the bare folder with a trailing slash, which
    // would look like a real path.
    if (shortName.isEmpty())
        return {};
    return lx::SuiteProgramDir() + QLatin1Char('/') + shortName;
}

void LoadAppTitle(const QString &toolName)
{
    QCoreApplication::setApplicationName(toolName);
}
