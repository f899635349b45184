// lx_test_peer: the controller stand-in as a program. It holds the suite's mutex, registers its
// window as the controller's, writes "ready <handle>" on standard output and records every
// message posted to it until SIGTERM (or SIGINT) or the end of its lifetime.
//
//   lx_test_peer [--record FILE] [--lifetime-ms N] [--handle N]
//   lx_test_peer --settings-set | --settings-check | --fast-minimal
//
// With --settings-set it stores every value of the settings table (settings_table.h) through the
// settings library and exits; with --settings-check it reads every value back, writes a line for
// each that differs and exits with 1 when any did, else 0; with --fast-minimal it writes the
// fast-minimal-processing setting as it reads it (0 or 1).
//
// Without arguments (started as the controller's program file) the record file and lifetime
// come from LX_TEST_PEER_RECORD and LX_TEST_PEER_LIFETIME_MS. The lifetime defaults to 60 s,
// so that a peer a test forgot never outlives it by long.

#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/testing/settings_table.h"
#include "platform/testing/test_peer.h"
#include "platform/windows_services/windows_services.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

bool parseArguments(const QStringList &args, lxtest::PeerOptions *options, int *lifetimeMs)
{
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &arg = args[i];
        const bool hasValue = i + 1 < args.size();
        bool ok = true;
        if (arg == QLatin1String("--record") && hasValue) {
            options->recordFile = args[++i];
        } else if (arg == QLatin1String("--lifetime-ms") && hasValue) {
            *lifetimeMs = args[++i].toInt(&ok);
        } else if (arg == QLatin1String("--handle") && hasValue) {
            options->handle = args[++i].toUInt(&ok);
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "lx_test_peer: bad argument %s\n", qPrintable(arg));
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);

    const QStringList args = app.arguments();
    if (args.size() == 2 && args[1] == QLatin1String("--settings-set")) {
        SetupPivotlibSharing();
        lxtest::ApplySettingsTable();
        return GetSettingsSaveFailed() ? 1 : 0;
    }
    if (args.size() == 2 && args[1] == QLatin1String("--settings-check")) {
        SetupPivotlibSharing();
        const QStringList failures = lxtest::CheckSettingsTable();
        for (const QString &line : failures)
            std::printf("%s\n", qUtf8Printable(line));
        std::fflush(stdout);
        return failures.isEmpty() ? 0 : 1;
    }

    if (args.size() == 2 && args[1] == QLatin1String("--fast-minimal")) {
        SetupPivotlibSharing();
        std::printf("%d\n", GetFastMinimalProcessing() ? 1 : 0);
        std::fflush(stdout);
        return 0;
    }

    lxtest::PeerOptions options;
    options.recordFile = qEnvironmentVariable("LX_TEST_PEER_RECORD");
    int lifetimeMs = 60000;
    if (qEnvironmentVariableIsSet("LX_TEST_PEER_LIFETIME_MS"))
        lifetimeMs = qEnvironmentVariableIntValue("LX_TEST_PEER_LIFETIME_MS");
    if (!parseArguments(app.arguments(), &options, &lifetimeMs))
        return 2;

    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return 3;
    QSocketNotifier signalNotifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    struct sigaction action
    {
    };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);

    SetCurrentTool(lxtool::controller);
    lx::AcquireNamedMutex(lxtest::SuiteMutexName());
    lxtest::TestPeer peer(options);
    if (!peer.start()) {
        std::fprintf(stderr, "lx_test_peer: the window cannot listen\n");
        return 4;
    }
    std::printf("ready %u\n", static_cast<unsigned>(peer.handle()));
    std::fflush(stdout);

    QTimer::singleShot(lifetimeMs, &app, &QCoreApplication::quit);
    return app.exec();
}
