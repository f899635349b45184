// Runs a folder through recaster's main form ("Unix to Windows" into another folder) and
// reports on standard output, one "key value" a line:
//   files, mb, form_s           the whole run through the form (counting pass included)
//   count_s                     the counting pass alone over SOURCE (a fresh walker)
//   converter_s                 the converter alone over the same files into TARGET2
//   stop_ms, started_after_stop with STOP_AFTER_MS: when a stop was asked for during the run,
//                               the time from then until the run ended and the files started
//                               after it.
//
//   recaster_form_bench SOURCE TARGET TARGET2 [STOP_AFTER_MS]
//   recaster_form_bench --count SOURCE      the counting pass alone

#include "framework/tool_startup.h"
#include "framework/ui/tool_data_module.h"
#include "platform/dialogs/dialogs.h"
#include "platform/system/globals.h"
#include "platform/widgets/choosers.h"
#include "programs/recaster/file_conversion.h"
#include "programs/recaster/text_convert_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// Every box answers with its default (the summary's is Yes to All).
class DefaultAnswers final : public lx::UserDialogs
{
public:
    int show(const lx::BoxRequest &request) override { return request.defaultResult; }
};

double countingSeconds(const QString &source, int *found)
{
    TFileAndDirIterator walker;
    walker.HeadDir = source;
    walker.SubFolders = true;
    QElapsedTimer t;
    t.start();
    *found = walker.IterateFindingFiles();
    return t.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc >= 3 && QString::fromLocal8Bit(argv[1]) == u"--count") {
        int found = 0;
        const double s = countingSeconds(QString::fromLocal8Bit(argv[2]), &found);
        std::printf("files %d\ncount_s %.3f\n", found, s);
        return 0;
    }
    if (argc < 4) {
        std::fprintf(stderr, "usage: recaster_form_bench SOURCE TARGET TARGET2 [STOP_AFTER_MS]\n");
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString target = QString::fromLocal8Bit(argv[2]);
    const QString target2 = QString::fromLocal8Bit(argv[3]);
    const int stopAfter = argc > 4 ? QString::fromLocal8Bit(argv[4]).toInt() : -1;

    lx::InitialiseFrameworkUnits(lxtool::recaster);
    TDataModuleLantrovex dataModule;
    lx::SetUserDialogs(std::make_unique<DefaultAnswers>());
    TFormTextConvert::terminateHook() = [] {};

    TFormTextConvert form;
    form.create();
    form.show();
    QCoreApplication::processEvents();
    form.ui.MyOpenFolderDialogSource->setText(source);
    form.ui.CheckBoxTextConvert->setChecked(true);
    form.CheckBoxTextConvertClick();
    form.ui.ElFolderNameEditTarget->setText(target);
    form.ui.PageControlConversion->setCurrentWidget(form.ui.TabSheetWholeFiles);
    form.ui.RadioButtonToUnicode->setChecked(false);
    form.ui.ElCheckBoxTXT->setChecked(false);
    form.ui.AdvOfficeCheckBoxPreserveFileDates->setChecked(false);
    form.ui.AdvOfficePagerWholeFileAlternatives->setCurrentWidget(form.ui.AdvOfficePageOther);
    form.ui.AdvOfficeRadioGroupOtherOPtions1->SetItemIndex(0);

    // Files started, and when a stop was asked for.
    QElapsedTimer clock;
    qint64 stopAt = -1;
    int startedAfterStop = 0;
    const auto step = form.FileAndDirIterator1.OnProcessingAFile;
    form.FileAndDirIterator1.OnProcessingAFile = [&](const TFileAndDirSearchRec &rec) {
        const bool afterStop = stopAt >= 0;
        form.TextConverter->resultsfilenames.clear();
        step(rec);
        if (afterStop && !form.TextConverter->resultsfilenames.isEmpty())
            ++startedAfterStop;
    };
    if (stopAfter >= 0) {
        QTimer::singleShot(stopAfter, [&] {
            stopAt = clock.elapsed();
            global_panic_state = 1; // as Esc answered yes, then yes
        });
    }
    clock.start();
    form.ButtonGoClick();
    const double formSeconds = clock.nsecsElapsed() / 1e9;
    const int files = form.FileAndDirIterator1.FilesFound();
    qint64 bytes = 0;
    for (int i = 0; i < form.FileAndDirIterator1.FolderfulCount(); ++i) {
        const TFolderful *f = form.FileAndDirIterator1.fGetOneFolderful(i);
        for (int n = 0; n < f->fGetTotalFiles(); ++n)
            bytes += f->SearchRec(n).Size;
    }
    std::printf("files %d\nmb %.1f\nform_s %.3f\n", files, bytes / 1e6, formSeconds);
    if (stopAfter >= 0) {
        std::printf("stop_ms %lld\nstarted_after_stop %d\n",
                    static_cast<long long>(clock.elapsed() - stopAt), startedAfterStop);
        form.shutdown();
        return 0;
    }

    int found = 0;
    std::printf("count_s %.3f\n", countingSeconds(source, &found));

    // The converter alone over the same files.
    TTextConverter tc(0);
    tc.conversion_actions = {TC_from_Unix};
    tc.SystemCodePage = 1252;
    QElapsedTimer t;
    t.start();
    const TFileAndDirIterator &walker = form.FileAndDirIterator1;
    for (int i = 0; i < walker.FolderfulCount(); ++i) {
        const TFolderful *f = walker.fGetOneFolderful(i);
        for (int n = 0; n < f->fGetTotalFiles(); ++n) {
            tc.resultsfilenames.clear();
            (void)tc.ConvertedAFile(f->fGetAFullname(n), walker.HeadDir, target2, 1000, 0, true,
                                    true);
        }
    }
    std::printf("converter_s %.3f\n", t.nsecsElapsed() / 1e9);
    form.shutdown();
    return 0;
}
