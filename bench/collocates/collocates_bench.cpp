// Times the collocates of a concordance and the general word tree under them.
//
//   collocates_bench tree [KEYS]
//       a million distinct keys (or KEYS) added ascending and descending, each added and
//       walked within a second; exit 1 when not.

#include "bench/collocates/tree_check.h"
#include "platform/system/globals.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: collocates_bench tree [KEYS]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    // The settings library and the suite's folders live in a folder of their own.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("LANTROVEX_HOME", home.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return usage();
    if (args[1] == u"tree")
        return lxbench::TreeRegressionCheck(args.size() > 2 ? args[2].toInt() : 1000000) ? 0 : 1;
    return usage();
}
