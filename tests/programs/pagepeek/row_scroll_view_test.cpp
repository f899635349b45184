#include "programs/pagepeek/viewer_views.h"

#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// More rows than a scroll bar's int can count: the bar is scaled onto them both ways.
TEST(RowScrollView, ScalesTheScrollBarBeyondIntRows)
{
    TDumpListView view;
    view.resize(300, 200);
    view.setRowHeight(20);
    view.show();
    const std::int64_t rows = std::int64_t(1) << 40;
    view.setRowCount(rows);
    const std::int64_t last = rows - view.visibleRows();
    view.setTopRow(last);
    EXPECT_EQ(view.topRow(), last);
    QScrollBar *bar = view.verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());
    bar->setValue(bar->maximum() / 2);
    EXPECT_NEAR(double(view.topRow()) / double(last), 0.5, 1e-6);
    bar->setValue(0);
    EXPECT_EQ(view.topRow(), 0);
    // Scrolling sideways leaves the top row exactly where it was, scaled bar or not.
    view.setContentWidth(1000);
    view.setTopRow(last - 7);
    view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum());
    EXPECT_GT(view.horizontalScrollBar()->value(), 0);
    EXPECT_EQ(view.topRow(), last - 7);
    view.setCurrentRow(rows - 1);
    EXPECT_EQ(view.currentRow(), rows - 1);
    EXPECT_EQ(view.topRow(), last);
    // Rows past the count are never selected.
    view.setCurrentRow(rows + 5);
    EXPECT_EQ(view.currentRow(), rows - 1);
    view.setRowCount(10);
    EXPECT_EQ(view.currentRow(), -1);
    EXPECT_EQ(view.topRow(), std::max<std::int64_t>(0, 10 - view.visibleRows()));
}

} // namespace
