/*
 * Checks the question asked before a text is saved in Unicode, with recorded dialogs in place of
 * real boxes. Prepared answers go in, the returned values and the recorded box come out. The
 * silent mode is a global flag, so the test sets it last and puts it back.
 */
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/unicode_save_question.h"
#include "platform/system/globals.h"
#include "tests/support/recording_dialogs.h"

#include <gtest/gtest.h>

// The four answers pass through; a box closed another way answers no; a run without messages
// answers yes without a box.
TEST(UnicodeSaveQuestion, AnswersYesNoAndToAll)
{
    lxtest::ScopedRecordingDialogs dialogs;
    const int given[] = {lx::mrYes, lx::mrNo, lx::mrNoToAll, lx::mrYesToAll, lx::mrCancel};
    const int wanted[] = {lx::mrYes, lx::mrNo, lx::mrNoToAll, lx::mrYesToAll, lx::mrNo};
    for (int i = 0; i < 5; ++i) {
        // The list is replaced in each round, so every call meets exactly one prepared answer.
        dialogs->answers = {given[i]};
        EXPECT_EQ(lx::OKtoSaveXInUnicode(nullptr, QStringLiteral("/texts/a.txt")), wanted[i]);
    }
    ASSERT_EQ(dialogs->boxes.size(), 5);
    const lx::BoxRequest &box = dialogs->boxes.front();
    EXPECT_TRUE(box.text.contains(QStringLiteral("/texts/a.txt")));
    EXPECT_EQ(box.buttons, unsigned(lx::bbYes | lx::bbNo | lx::bbNoToAll | lx::bbYesToAll));
    EXPECT_EQ(box.icon, lx::BoxIcon::Question);

    Global_run_without_error_messages = true;
    EXPECT_EQ(lx::OKtoSaveXInUnicode(nullptr, QStringLiteral("/texts/b.txt")), lx::mrYes);
    Global_run_without_error_messages = false;
    // Failure text kept in a global would otherwise be carried into later tests of the same
    // process.
    Global_FailureMessage.clear();
    // Still five boxes: the silent call has added none.
    EXPECT_EQ(dialogs->boxes.size(), 5);
}
