/*
 * Swaps LANTROVEX_HOME for the whole process and later restores it, so overlapping instances must
 * end in reverse order.
 */
#include "tests/support/suite_home.h"

#include <QCoreApplication>

namespace lxtest {

SuiteHome::SuiteHome()
{
    // Unset and empty both read back as empty bytes; this flag tells them apart.
    m_hadPrevious = qEnvironmentVariableIsSet("LANTROVEX_HOME");
    m_previous = qgetenv("LANTROVEX_HOME");
    qputenv("LANTROVEX_HOME", m_dir.path().toLocal8Bit());
}

SuiteHome::~SuiteHome()
{
    if (m_hadPrevious)
        qputenv("LANTROVEX_HOME", m_previous);
    else
        qunsetenv("LANTROVEX_HOME");
}

QString testBinDir()
{
    const QString fromEnv = qEnvironmentVariable("LX_TEST_BIN_DIR");
    // The fallback needs an existing QCoreApplication.
    return fromEnv.isEmpty() ? QCoreApplication::applicationDirPath() : fromEnv;
}

} // namespace lxtest
