// Times the chosen texts over a generated tree of small files: adding the folder with its
// sub-folders, a sort on three levels, saving and reading the stream, writing and reading a
// plain-text list of the names.
//
//   chosen_texts_bench [--files N]   (default 100,000; 100 files a folder)

#include "framework/chosenfilesbaseU_new.h"
#include "platform/system/globals.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Gives 1 so that main can end with return fail(...), which turns the message on stderr into a
// failing exit code.
int fail(const char *what)
{
    std::fprintf(stderr, "chosen_texts_bench: %s\n", what);
    return 1;
}

// Prints the time since the timer last started, then restarts it, so each call in main covers just
// the code since the call before. The printing itself falls outside the next step's time. n is
// only shown.
void report(const char *step, QElapsedTimer &timer, int n)
{
    std::printf("%-28s %8.3f s  (%d files)\n", step, timer.nsecsElapsed() / 1e9, n);
    timer.restart();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int files = 100000;
    const QStringList args = app.arguments();
    // Arguments are read in pairs of name and value, so i always stands on a name; any other name
    // ends the run with the usage.
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--files")
            files = args[i + 1].toInt();
        else
            return fail("usage: chosen_texts_bench [--files N]");
    }
    QTemporaryDir dir;
    if (!dir.isValid())
        return fail("no temporary folder");
    const QString root = dir.filePath(QStringLiteral("tree"));
    for (int i = 0; i < files; ++i) {
        // File 12345 goes to d12/e3: 12345 / 1000 is 12, and 12345 / 100 % 10 is 3. Each d folder
        // thus holds up to ten e folders of up to 100 files.
        const QString folder = root + QStringLiteral("/d%1/e%2").arg(i / 1000).arg(i / 100 % 10);
        // Only the first file of each hundred makes its folder; mkpath makes the missing parents
        // too, the root among them.
        if (i % 100 == 0 && !QDir().mkpath(folder))
            return fail("cannot make the tree");
        QFile f(folder + QStringLiteral("/text%1.txt").arg(i));
        if (!f.open(QIODevice::WriteOnly))
            return fail("cannot write a file");
        // Sizes run from 1 to 977 bytes and then start again (file 977 has 1 byte once more), so a
        // sort by size meets both differing and equal values.
        f.write(QByteArray(1 + i % 977, 'x'));
    }

    QElapsedTimer timer;
    timer.start();
    TLXFileDetails chosen(false, lxtool::dossierkit);
    const int added = chosen.AddedFolderContents(root, false, true);
    report("add the folder", timer, added);
    // DoASort takes no arguments, so the three levels have to be set here first.
    chosen.CurrentSort = {chosen_caminho, chosen_tamanho, chosen_nome_arquivo};
    chosen.DoASort();
    report("sort on three levels", timer, chosen.FileCount());
    const QString stream = dir.filePath(QStringLiteral("set.chosen_texts"));
    if (!chosen.SaveAllChosenToFile(stream))
        return fail("cannot save the stream");
    report("save the stream", timer, chosen.FileCount());
    TLXFileDetails back(false, lxtool::dossierkit);
    // The result tells which format was recognised, and the count must equal what the folder gave.
    // This check runs before the report, so it belongs to the timed step.
    if (back.ReadChosenFromFile(stream) != tvl_LX_Format || back.FileCount() != added)
        return fail("the stream did not read back");
    report("read the stream", timer, back.FileCount());
    const QString list = dir.filePath(QStringLiteral("names.txt"));
    if (!chosen.WriteAllChosenToFileAsPlainText(list))
        return fail("cannot write the list");
    report("write a plain-text list", timer, chosen.FileCount());
    TLXFileDetails fromList(false, lxtool::dossierkit);
    // The same call reads the list as read the stream; here the format reported has to be tvl_txt.
    if (fromList.ReadChosenFromFile(list) != tvl_txt || fromList.FileCount() != added)
        return fail("the list did not read back");
    report("read a plain-text list", timer, fromList.FileCount());
    return 0;
}
