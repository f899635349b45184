/*
 * Answers settings queries with fixed defaults. The one value it remembers is the last main file
 * of each tool, held in a process-wide hash that SetLastMainToolFileName fills and
 * GetLastMainToolFileName reads (an empty string for a tool not yet set); it ends with the
 * process.
 */
#include "platform/settings_library/model_settings.h"

#include <QHash>

#include <cstring>

namespace {
struct ModelSettingsState
{
    QHash<int, QString> lastMainFile;
};

ModelSettingsState &state()
{
    static ModelSettingsState s;
    return s;
}
} // namespace

std::uint8_t GetTagPreferences()
{
    return 0;
}

void GetPlotSettings(TGeneralPlotSettings *rec)
{
    if (rec)
        std::memset(rec, 0, sizeof *rec);
}

bool GetNoPromptAfterSort()
{
    return false;
}

void SetLastMainToolFileName(tool_type tool, const QString &fileName)
{
    state().lastMainFile.insert(tool, fileName);
}

QString GetLastMainToolFileName(tool_type tool)
{
    return state().lastMainFile.value(tool);
}

QString GetLastOpenedFolder(tool_type)
{
    return {};
}

void SetSettingsAlteredByTool(tool_type, bool) {}

bool GetDefaultColumnVisible(std::uint8_t, int)
{
    return true;
}

int GetBaseHeadingsWidth(tool_type)
{
    return 150;
}

std::uint8_t GetTimelineChoice()
{
    return 0;
}
