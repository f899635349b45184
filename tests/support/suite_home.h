#pragma once

#include <QString>
#include <QTemporaryDir>

namespace lxtest {

// Points the suite's settings, data and runtime folders at a fresh temporary folder for the
// lifetime of the object, so that tests never touch the user's real settings.
class SuiteHome
{
public:
    SuiteHome();
    ~SuiteHome();
    SuiteHome(const SuiteHome &) = delete;
    SuiteHome &operator=(const SuiteHome &) = delete;

    QString path() const { return m_dir.path(); }
    // A path inside the temporary folder.
    QString file(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};

// The folder where the build puts executables (the test peer, the programs).
QString testBinDir();

} // namespace lxtest
