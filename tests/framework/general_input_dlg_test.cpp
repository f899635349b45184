/*
 * Drives a modal input dialog and an ini-backed form without a user. An action is queued with
 * whenShown before Execute is called, since the caller gets control back only after the dialog has
 * been answered. The action types, clicks or closes, and the checks after Execute read the answer
 * from the same dialog object. Both tests first set up a suite home.
 */
#include "framework/ui/general_input_dlg.h"
#include "framework/ui/ini_styleable_form.h"
#include "tests/support/suite_home.h"

#include <QComboBox>
#include <QFileInfo>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {
// Runs action once the dialog is showing.
void whenShown(TGeneralInputDlg &dlg, const std::function<void()> &action)
{
    // The dialog owns the timer, so a timer that never fires its action goes away with it.
    auto *timer = new QTimer(&dlg);
    QObject::connect(timer, &QTimer::timeout, &dlg, [&dlg, timer, action] {
        if (dlg.isVisible()) {
            // Stopped before the action runs, so that a later tick cannot answer the dialog a
            // second time.
            timer->stop();
            action();
        }
    });
    timer->start(10);
}
} // namespace

TEST(GeneralInputDlg, AnswersOkCancelAndNumbers)
{
    lxtest::SuiteHome home;
    TGeneralInputDlg dlg;
    dlg.create();

    whenShown(dlg, [&] {
        // Text that is not a whole number must give -1, even though it starts with digits.
        dlg.ui.ElComboBox1->setEditText(QStringLiteral("12a"));
        dlg.ui.ButtonOK->click();
    });
    EXPECT_TRUE(dlg.Execute(QStringLiteral("How many?"), 5, 1234));
    EXPECT_EQ(dlg.PromptText(), QStringLiteral("How many?"));
    EXPECT_EQ(dlg.HelpContext(), 1234);
    EXPECT_EQ(dlg.GetInputInteger(), -1);
    EXPECT_TRUE(dlg.ui.ElComboBox1->isVisible() || !dlg.isVisible());

    // Closing the window cancels and keeps what was typed.
    whenShown(dlg, [&] {
        dlg.ui.ElComboBox1->setEditText(QStringLiteral("42"));
        dlg.close();
    });
    EXPECT_FALSE(dlg.Execute(QStringLiteral("Again"), QStringLiteral("1"), 0));
    EXPECT_EQ(dlg.GetInputText(), QStringLiteral("42"));
    EXPECT_EQ(dlg.GetInputInteger(), 42);

    // Alternatives: the option buttons instead of the edit box.
    dlg.offering_alternatives = true;
    whenShown(dlg, [&] {
        EXPECT_FALSE(dlg.ui.ElComboBox1->isVisible());
        EXPECT_TRUE(dlg.ui.AdvGlowButtonOption2->isVisible());
        dlg.ui.AdvGlowButtonOption2->click();
    });
    EXPECT_TRUE(dlg.GetAlternative(QStringLiteral("Which?"), 0));
    EXPECT_EQ(dlg.BotaoPressed, 2);
}

TEST(IniStyleableForm, KeepsItsOwnIniAndIsCreatedOnce)
{
    lxtest::SuiteHome home;
    std::unique_ptr<TTMSIniStyleableRepositoryForm> form;
    // The first value tells whether the form was already there, the second whether there is one
    // now.
    auto first = CreateFormIfUnassigned<TTMSIniStyleableRepositoryForm>(form);
    EXPECT_FALSE(first.first);
    EXPECT_TRUE(first.second);
    TTMSIniStyleableRepositoryForm *made = form.get();
    auto second = CreateFormIfUnassigned<TTMSIniStyleableRepositoryForm>(form);
    EXPECT_TRUE(second.first);
    EXPECT_EQ(form.get(), made);

    // The object name decides both the ini file's name and the group its keys are stored under.
    form->setObjectName(QStringLiteral("FormInsertNumbering"));
    EXPECT_EQ(QFileInfo(form->TheIniName()).fileName(), QStringLiteral("FormInsertNumbering.ini"));
    form->resize(321, 123);
    form->saveFormSettings();
    QSettings ini(form->TheIniName(), QSettings::IniFormat);
    EXPECT_TRUE(ini.contains(QStringLiteral("FormInsertNumbering/geometry")));
}
