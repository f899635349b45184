// The file-name edit's dialog filter from the suite's "description|patterns|" form.

#include "platform/widgets/filename_edit.h"

#include <gtest/gtest.h>

namespace {

TEST(FileNameEdit, TurnsTheSuitesFilterIntoDialogFilters)
{
    using lx::FileNameEdit;
    EXPECT_EQ(FileNameEdit::DialogFilter(
                  QStringLiteral("Vocabler files (*.lst)|*.lst|Text files (*.txt)|*.txt|"
                                 "All files (*.*)|*.*|")),
              QStringLiteral("Vocabler files (*.lst);;Text files (*.txt);;All files (*)"));
    EXPECT_EQ(FileNameEdit::DialogFilter(QStringLiteral("Texts|*.txt;*.text")),
              QStringLiteral("Texts (*.txt *.text)"));
    EXPECT_EQ(FileNameEdit::DialogFilter(QString()), QString());
}

} // namespace
