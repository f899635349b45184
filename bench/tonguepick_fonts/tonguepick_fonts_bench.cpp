// tonguepick_fonts_bench: times, in this fresh process, the font table's 15 buckets (the first
// build pays for reading the installed fonts, as the program does at its start) against the
// same 15 "fc-list :lang=xx family" calls, then the chooser's window from creation to shown,
// with its settings in a temporary folder.

#include "framework/tool_startup.h"
#include "framework/ui/tool_data_module.h"
#include "platform/system/units.h"
#include "programs/tonguepick/ChooseLangsU.h"
#include "programs/tonguepick/font_stuff.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

double seconds(const QElapsedTimer &t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("LANTROVEX_HOME", QFile::encodeName(home.path()));
    QApplication app(argc, argv);

    QElapsedTimer t;
    t.start();
    const TFontTable &table = FontTable();
    const double build = seconds(t);
    int fonts = 0;
    for (int i = 0; i < kFontBuckets; ++i)
        fonts += static_cast<int>(table.Bucket(i).names.size());

    static const char *const kLanguages[] = {"vi", "ko", "ko", "zh-tw", "zh-cn", "ja", "ar", "el",
                                             "ru", "pl", "lt", "tr",    "he",    "th", "en"};
    t.restart();
    for (const char *lang : kLanguages) {
        QProcess fc;
        fc.start(QStringLiteral("fc-list"),
                 {QStringLiteral(":lang=") + QString::fromLatin1(lang), QStringLiteral("family")});
        fc.waitForFinished(30000);
    }
    const double fcList = seconds(t);
    say(QStringLiteral("font table: %1 s (%2 entries in 15 buckets); 15 fc-list calls: %3 s; "
                       "ratio %4 (target: at most 2)")
            .arg(build, 0, 'f', 3)
            .arg(fonts)
            .arg(fcList, 0, 'f', 3)
            .arg(build / fcList, 0, 'f', 2));

    lx::InitialiseFrameworkUnits(lxtool::tonguepick);
    int rc = build <= 2 * fcList ? 0 : 2;
    {
        TDataModuleLantrovex dataModule;
        t.restart();
        TFormChooseLangs form;
        form.create();
        form.show();
        const bool exposed = QTest::qWaitForWindowExposed(&form, 5000);
        const double shown = seconds(t);
        say(QStringLiteral("window shown after %1 s (target: at most 1)").arg(shown, 0, 'f', 3));
        if (!exposed || shown > 1.0)
            rc = 2;
        form.shutdown();
    }
    lx::FinaliseUnits();
    return rc;
}
