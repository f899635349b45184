/*
 * Times a tree of generated UTF-16 keys filled in ascending and then descending order, and passes
 * only if both runs give every key back in strict order within a second.
 */
#include "bench/collocates/tree_check.h"

#include "model/general_trees.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdio>
#include <cstring>

namespace lxbench {

namespace {

// Adds the keys k0, k0 + step, ... (n of them) as zero-ended UTF-16 texts and walks the tree;
// the seconds taken, or -1 when the walk did not give every key in order.
double addAndWalk(int n, bool ascending)
{
    TLXGeneralTree tree(nullptr, [](const void *a, const void *b) {
        return QStringView(static_cast<const char16_t *>(a))
            .compare(QStringView(static_cast<const char16_t *>(b)));
    });
    // Each node's text comes from MyNewPChar, so it is released with DeletePChar, and the pointer
    // is cleared so that the node keeps no dangling one.
    tree.DoDeletingFunction = [](anything_ptr &node) {
        DeletePChar(node->this_);
        node->this_ = nullptr;
    };
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < n; ++i) {
        const int k = ascending ? i : n - 1 - i;
        // Padding to eight digits makes text order match number order: w00000009 sorts before
        // w00000010, while unpadded w9 would follow w10.
        const QString key = QStringLiteral("w%1").arg(k, 8, 10, QLatin1Char('0'));
        void *item = MyNewPChar(key.utf16());
        // A text the tree refuses is still owned here; the refusal also leaves seen below n, so
        // the run returns -1.
        if (!tree.Add_One(item))
            DeletePChar(item);
    }
    int seen = 0;
    bool inOrder = true;
    const char16_t *previous = nullptr;
    tree.Traverse([&](anything_ptr &node) {
        const auto *text = static_cast<const char16_t *>(node->this_);
        if (previous && QStringView(previous).compare(QStringView(text)) >= 0)
            inOrder = false;
        previous = text;
        ++seen;
    });
    // Read before Clear, so the time covers making the keys, adding and walking, but not emptying
    // the tree.
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    tree.Clear();
    return seen == n && inOrder ? seconds : -1;
}

} // namespace

bool TreeRegressionCheck(int keys)
{
    bool ok = true;
    for (const bool ascending : {true, false}) {
        const double s = addAndWalk(keys, ascending);
        // The lower bound is needed because the failure value -1 would otherwise pass as under a
        // second.
        const bool good = s >= 0 && s <= 1.0;
        std::printf("tree %d keys %-10s %s %.3f s\n", keys, ascending ? "ascending" : "descending",
                    good ? "ok" : "FAILED", s);
        ok = ok && good;
    }
    return ok;
}

} // namespace lxbench
