#pragma once

// Shared set-up of the settings library tests: every test gets its own suite folders, and can
// catch the log lines the library writes.

#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/system/logging.h"
#include "tests/support/suite_home.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace lxtest {

// Turns logging on into a file of its own for the lifetime of the object.
class ScopedLogCapture
{
public:
    explicit ScopedLogCapture(const QString &fileName)
        : m_file(fileName), m_wasOn(global_keeping_log), m_previousName(GetLogFilename())
    {
        QFile f(m_file);
        (void)f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        SetLogFilename(m_file);
        global_keeping_log = true;
    }
    ~ScopedLogCapture()
    {
        global_keeping_log = m_wasOn;
        SetLogFilename(m_previousName);
    }
    ScopedLogCapture(const ScopedLogCapture &) = delete;
    ScopedLogCapture &operator=(const ScopedLogCapture &) = delete;

    QString text() const
    {
        QFile f(m_file);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    QString m_file;
    bool m_wasOn;
    QString m_previousName;
};

// A fresh suite home with sharing set up in it; sharing is released at the end.
class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override { SetupPivotlibSharing(); }
    void TearDown() override { ClosePivotlibSharing(); }

    QString settingsFile() const { return m_home.path() + QStringLiteral("/config/settings.dat"); }
    QString sessionFile() const
    {
        return m_home.path() + QStringLiteral("/run/pivotlib_session.v1");
    }

    SuiteHome m_home;
};

} // namespace lxtest
