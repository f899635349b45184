#include "bench/collocates/tree_check.h"

#include "model/general_trees.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdio>
#include <ctime>
#include <vector>

namespace lxbench {

namespace {

// This thread's processor time in seconds: unlike the wall clock, it leaves out the time the
// machine gave to other work.
double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Zero-ended UTF-16 keys compared by code unit.
int compareKeys(const void *a, const void *b)
{
    const auto *x = static_cast<const char16_t *>(a);
    const auto *y = static_cast<const char16_t *>(b);
    while (*x && *x == *y) {
        ++x;
        ++y;
    }
    return int(*x) - int(*y);
}

struct Timing
{
    double wall = -1;
    double cpu = -1;
};

// Adds n distinct keys in ascending or descending order and walks the tree; the times taken
// for both (the keys are made beforehand), or -1 when the walk did not give every key in order.
Timing addAndWalk(int n, bool ascending)
{
    std::vector<void *> keys;
    keys.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        const int k = ascending ? i : n - 1 - i;
        keys.push_back(MyNewPChar(QStringLiteral("w%1").arg(k, 8, 10, QLatin1Char('0')).utf16()));
    }
    TLXGeneralTree tree(nullptr, compareKeys);
    tree.DoDeletingFunction = [](anything_ptr &node) {
        DeletePChar(node->this_);
        node->this_ = nullptr;
    };
    QElapsedTimer timer;
    timer.start();
    const double cpu0 = cpuSeconds();
    for (void *key : keys)
        if (!tree.Add_One(key))
            DeletePChar(key);
    int seen = 0;
    bool inOrder = true;
    const void *previous = nullptr;
    tree.Traverse([&](anything_ptr &node) {
        if (previous && compareKeys(previous, node->this_) >= 0)
            inOrder = false;
        previous = node->this_;
        ++seen;
    });
    Timing t{double(timer.nsecsElapsed()) / 1e9, cpuSeconds() - cpu0};
    tree.Clear();
    return seen == n && inOrder ? t : Timing{};
}

} // namespace

bool TreeRegressionCheck(int keys)
{
    bool ok = true;
    for (const bool ascending : {true, false}) {
        const Timing t = addAndWalk(keys, ascending);
        // Judged by processor time, which other work on the machine does not lengthen.
        const bool good = t.cpu >= 0 && t.cpu <= 1.0;
        std::printf("tree %d keys %-10s %s %.3f s cpu %.3f s wall\n", keys,
                    ascending ? "ascending" : "descending", good ? "ok" : "FAILED", t.cpu, t.wall);
        ok = ok && good;
    }
    return ok;
}

} // namespace lxbench
