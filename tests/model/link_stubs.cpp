// Weak stand-ins for settings-library and framework calls whose implementations land in other
// layers. A real definition, once linked, takes precedence; the tests use only behaviour that
// both give (what is set is read back).

#include "framework/lantro_minimal.h"
#include "platform/settings_library/pivotlib.h"

#include <QHash>

#include <cstring>

namespace {
struct StubState
{
    TTextsett_rec32 text{};
    std::int32_t n = 0;
    std::int32_t outOf = 0;
};

StubState &stub()
{
    static StubState s;
    return s;
}
} // namespace

__attribute__((weak)) void GetTextSettings(TTextsett_rec32 *rec)
{
    *rec = stub().text;
}

__attribute__((weak)) void SetTextSettings(const TTextsett_rec32 &rec)
{
    stub().text = rec;
}

__attribute__((weak)) void SetTemp2Longint(std::int32_t n, std::int32_t outOf)
{
    stub().n = n;
    stub().outOf = outOf;
}

__attribute__((weak)) void GetTemp2Longint(std::int32_t *n, std::int32_t *outOf)
{
    *n = stub().n;
    *outOf = stub().outOf;
}

__attribute__((weak)) bool GetLogging()
{
    return false;
}

__attribute__((weak)) QString GetTheLogFilename()
{
    return {};
}

__attribute__((weak)) QString GetDefaultFolder(tool_type)
{
    return {};
}

__attribute__((weak)) bool PostToOwnWindow(std::uint16_t)
{
    return false;
}
