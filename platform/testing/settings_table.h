#pragma once

// Every getter/setter pair of the settings library as a table, for tests that carry settings
// from one process to another: one process runs every set, the other every check.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace lxtest {

struct SettingsPair
{
    const char *name;
    // Stores a value unlike the default through the setter.
    std::function<void()> set;
    // Reads it back through the getter; empty when it is what set stored, else what differs.
    std::function<QString()> check;
};

const std::vector<SettingsPair> &SettingsPairs();
// Runs every set.
void ApplySettingsTable();
// Runs every check; one line "name: what differs" per pair that failed.
QStringList CheckSettingsTable();

} // namespace lxtest
