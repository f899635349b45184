// Fits the shared main menu, attached to a form's menu bar, to every list kind 0 to 47 in grid
// alternative 0, round after round, and reports on standard output, one "key value" a line:
//   items          the menu items fitted each time
//   fits           full fits a round (each kind differs from the one before)
//   full_us_best, full_us_median      one full fit, best and median of the rounds
//   repeat_us_best, repeat_us_median  one repeated fit (same kind: only the click target)
//   peak_kib       the process's peak memory
//
//   menu_fit_bench [ROUNDS]        (default 5; runs offscreen unless QT_QPA_PLATFORM is set)
//   menu_fit_bench --shots DIR     a window with a word list, a concordance and a statistics
//                                  page: for each page the window and every menu it shows,
//                                  fitted, as PNG files in DIR (run it under an X server)

#include "bench/bench_support.h"
#include "framework/ui/menu_utils.h"
#include "framework/ui/tool_data_module.h"
#include "framework/ui/tool_pages.h"
#include "platform/settings_library/pivotlib.h"
#include "runtime/lists/work_lx_base.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

class Word : public TLXBaseListObject
{
public:
    using TLXBaseListObject::TLXBaseListObject;
    QString word;
    QString MainWordOnly() const override { return word; }
    QStringView MainWordAsPointer() const override { return word; }
};

void settle()
{
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QThread::msleep(20);
    }
}

int takeShots(const QString &dir)
{
    QDir().mkpath(dir);
    current_tool_var = 1;
    TDataModuleLantrovex dm;
    std::vector<std::unique_ptr<TLXBaseDataClass>> lists;
    TOneToolWindowList pages;
    QMainWindow form;
    form.resize(900, 600);
    dm.AttachMainMenuTo(&form);
    auto *tabs = new QTabWidget(&form);
    form.setCentralWidget(tabs);
    const struct
    {
        TLantrovexList kind;
        const char *name;
    } kinds[] = {{lxlist::WordList, "wordlist"},
                 {lxlist::Concordance, "concordance"},
                 {lxlist::TextStatistics, "statistics"}};
    for (const auto &k : kinds) {
        auto list = std::make_unique<TLXBaseDataClass>(nullptr, TLXEntryClass{}, 0, k.kind, 0);
        list->GridHeadings().Add(GridHeading(QStringLiteral("N"), 0));
        list->GridHeadings().Add(GridHeading(QStringLiteral("Word"), 0));
        list->SetCurrentSetColumn(1);
        for (const char *w : {"the", "of", "and", "to", "a", "in"}) {
            auto e = std::make_unique<Word>(list.get(), nullptr);
            e->word = QString::fromLatin1(w);
            list->Add(std::move(e));
        }
        auto *grid = new TLX_Grid(tabs);
        TOneToolWindowDataRec rec;
        rec.ListType = k.kind;
        rec.datatype = tw_grid;
        rec.the_object = grid;
        rec.LXList = list.get();
        rec.page_index = tabs->addTab(grid, QString::fromLatin1(k.name));
        pages.Add(rec);
        lists.push_back(std::move(list));
    }
    // The form carries out every command the menu offers, so every enabled item does something.
    TMenuTagSet everything;
    for (int tag = 0; tag <= TMenuTagSet::kMaxTag; ++tag)
        everything.include(tag);
    int clicks = 0;
    form.show();
    for (int page = 0; page < 3; ++page) {
        tabs->setCurrentIndex(page);
        pages.SetCurrentGridToTab(page);
        pages.FitMenuToListType(form.menuBar(),
                                {&form, everything, [&clicks](QAction *) { ++clicks; }},
                                pages.CurrentGrid());
        settle();
        const QString stem = dir + QLatin1Char('/') + QString::fromLatin1(kinds[page].name);
        form.grab().save(stem + QStringLiteral("_window.png"));
        for (QAction *top : form.menuBar()->actions()) {
            if (!top->isVisible() || !top->menu())
                continue;
            QMenu *menu = top->menu();
            form.menuBar()->setActiveAction(top);
            settle();
            menu->grab().save(stem + QLatin1Char('_') + top->objectName() + QStringLiteral(".png"));
            // Every visible, enabled command, in submenus too, reaches the form.
            int enabled = 0;
            int own = 0;
            const int reached = clicks;
            std::function<void(QMenu *)> triggerAll = [&](QMenu *m) {
                for (QAction *item : m->actions()) {
                    if (!item->isVisible())
                        continue;
                    if (item->menu()) {
                        triggerAll(item->menu());
                    } else if (item->isEnabled() && dm.HasMenuCommand(menuItemTag(item))) {
                        ++own; // exit and help: the data module's own commands
                    } else if (item->isEnabled()) {
                        ++enabled;
                        item->trigger();
                    }
                }
            };
            triggerAll(menu);
            std::printf("%s %s visible_enabled %d reached %d own %d\n", kinds[page].name,
                        qPrintable(top->objectName()), enabled, clicks - reached, own);
            menu->hide();
            settle();
        }
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const bool shots = argc > 2 && QByteArray(argv[1]) == "--shots";
    if (!shots && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (shots) {
        QTemporaryDir home;
        qputenv("LANTROVEX_HOME", home.path().toLocal8Bit());
        SetupPivotlibSharing();
        const int result = takeShots(QString::fromLocal8Bit(argv[2]));
        ClosePivotlibSharing();
        return result;
    }
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    QTemporaryDir home;
    qputenv("LANTROVEX_HOME", home.path().toLocal8Bit());
    SetupPivotlibSharing();
    {
        TDataModuleLantrovex dm;
        QMainWindow form;
        dm.AttachMainMenuTo(&form);
        form.show();
        const TMenuClickTarget target{&form, {22, 10, 40}, [](QAction *) {}};
        std::vector<double> full;
        std::vector<double> repeat;
        for (int r = 0; r < rounds; ++r) {
            QElapsedTimer t;
            t.start();
            for (int kind = 0; kind < lxlist::count; ++kind)
                dm.FitMenuToListType(form.menuBar(), target, TLantrovexList(kind), 0, nullptr,
                                     false);
            full.push_back(double(t.nsecsElapsed()) / 1e3 / lxlist::count);
            t.restart();
            for (int i = 0; i < lxlist::count; ++i)
                dm.FitMenuToListType(form.menuBar(), target, TLantrovexList(lxlist::count - 1), 0,
                                     nullptr, false);
            repeat.push_back(double(t.nsecsElapsed()) / 1e3 / lxlist::count);
        }
        std::printf("items %lld\nfits %d\n", static_cast<long long>(dm.MainMenuList().size()),
                    int(lxlist::count));
        std::printf("full_us_best %.1f\nfull_us_median %.1f\n",
                    *std::min_element(full.begin(), full.end()), lxbench::median(full));
        std::printf("repeat_us_best %.1f\nrepeat_us_median %.1f\n",
                    *std::min_element(repeat.begin(), repeat.end()), lxbench::median(repeat));
        std::printf("peak_kib %ld\n", lxbench::peakKiB());
    }
    ClosePivotlibSharing();
    return 0;
}
