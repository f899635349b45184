/*
 * Keeps one process-wide registry of unit names, remembered finalisers and an optional halt
 * handler. InitUnit fills it, FinaliseUnits empties it from the back, and Halt finalises before it
 * calls the handler or exits.
 */
#include "platform/system/units.h"

#include <QList>
#include <QSet>

#include <cstdlib>
#include <stdexcept>

namespace lx {
namespace {
struct UnitRegistry
{
    QSet<QByteArray> initialised;
    QList<std::function<void()>> finalisers;
    std::function<void(int)> haltHandler;
};

UnitRegistry &registry()
{
    static UnitRegistry r;
    return r;
}
} // namespace

void InitUnit(const char *name, const std::function<void()> &init,
              const std::function<void()> &final)
{
    auto &r = registry();
    const QByteArray key(name);
    if (r.initialised.contains(key))
        return;
    // Recorded before init runs, so an init that asks for its own unit again returns at once
    // instead of recursing.
    r.initialised.insert(key);
    if (init)
        init();
    if (final)
        r.finalisers.append(final);
}

bool UnitInitialised(const char *name)
{
    return registry().initialised.contains(QByteArray(name));
}

void FinaliseUnits()
{
    auto &r = registry();
    while (!r.finalisers.isEmpty()) {
        // Removed before the call, so a finaliser that itself reaches FinaliseUnits or Halt is not
        // run twice.
        const auto f = r.finalisers.takeLast();
        f();
    }
}

void SetHaltHandler(const std::function<void(int)> &handler)
{
    registry().haltHandler = handler;
}

void Halt(int code)
{
    FinaliseUnits();
    if (registry().haltHandler) {
        registry().haltHandler(code);
        // A test handler returns; leave the current operation without exiting the process.
        throw std::runtime_error("halted");
    }
    std::_Exit(code);
}

void ResetUnitsForTests()
{
    auto &r = registry();
    r.initialised.clear();
    r.finalisers.clear();
}

} // namespace lx
