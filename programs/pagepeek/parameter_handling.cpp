#include "programs/pagepeek/parameter_handling.h"

#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/system/logging.h"
#include "platform/system/native_names.h"
#include "platform/system/tools.h"

#include <QCoreApplication>

#include <filesystem>

namespace {
struct ParameterState
{
    QStringList params;
    bool paramsSet = false;
    int consumed = 0;
};

ParameterState &state()
{
    static ParameterState s;
    return s;
}

// Whether the word after "/log" is the log file rather than a file to open.
// A word naming nothing yet starts a new log there; an existing file is a log only when it
// begins with a log-section line, so that a user's text is never appended to.
bool isLogFileWord(const QString &word)
{
    std::error_code ec;
    if (!std::filesystem::exists(lx::files::PathFromName(word), ec) && !ec)
        return true;
    return lx::files::FileExists(word) && StartsWithLogSectionLine(word);
}

bool isSwitch(const QString &p)
{
    if (p.size() != 2 || p == QLatin1String("\\\\") || p == QLatin1String("//"))
        return false;
    const QChar c = p.at(0);
    return c == u'-' || c == u'/' || c == u'\\';
}
} // namespace

void SetProgramParameters(const QStringList &params)
{
    state().params = params;
    state().paramsSet = true;
}

QStringList ProgramParameters()
{
    if (state().paramsSet)
        return state().params;
    return QCoreApplication::arguments().mid(1);
}

void ResetConsumedParameters()
{
    state().consumed = 0;
}

TLXParamsFound ParseCommandLine()
{
    TLXParamsFound found;
    const QStringList params = ProgramParameters();
    int &consumed = state().consumed;
    for (qsizetype i = consumed; i < params.size(); ++i) {
        const QString &p = params.at(i);
        if (p.isEmpty())
            continue;
        ++consumed;
        if (p == QLatin1String("/log")) {
            QString logFile = GetTheLogFilename();
            if (i + 1 < params.size() && !params.at(i + 1).isEmpty() &&
                isLogFileWord(params.at(i + 1))) {
                logFile = params.at(i + 1);
                ++i;
            }
            SetLogFilename(logFile);
            found.logfilename = GetLogFilename();
            found.parms_found |= lxparam::Log;
            global_keeping_log = true;
            StartNewLogSection();
            continue;
        }
        if (isSwitch(p)) {
            switch (p.at(1).unicode()) {
            case u'C':
                found.parms_found |= lxparam::SwitchC;
                break;
            case u'K':
                found.parms_found |= lxparam::SwitchK;
                break;
            case u'W':
                found.parms_found |= lxparam::SwitchW;
                break;
            case u'I':
                found.parms_found |= lxparam::SwitchI;
                break;
            case u'G':
                found.parms_found |= lxparam::SwitchG;
                break;
            case u'F':
                found.parms_found |= lxparam::SwitchFOrY;
                found.parms_found &= std::uint16_t(~lxparam::SwitchY);
                break;
            case u'Y':
                found.parms_found |= lxparam::SwitchFOrY | lxparam::SwitchY;
                break;
            default:
                break;
            }
            continue;
        }
        for (int tool = 0; tool < lxtool::count; ++tool) {
            if (p == GetShortToolFilename(tool_type(tool))) {
                found.parms_found |= lxparam::ToolName;
                found.tool_wanted = std::uint8_t(tool);
                break;
            }
        }
        if (!found.formatted_params.isEmpty())
            found.formatted_params += u' ';
        found.formatted_params += p;
    }
    return found;
}
