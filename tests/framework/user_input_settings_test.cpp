#include "framework/ui/user_input_settings.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/widgets/choosers.h"
#include "tests/support/suite_home.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A form with a label, a file-name edit and a panel holding another label.
struct SmallForm
{
    SmallForm()
    {
        auto *layout = new QVBoxLayout(&form);
        label = new QLabel(QStringLiteral("a"), &form);
        label->setAutoFillBackground(true);
        fileEdit = new lx::TFileOrFolderEdit(&form);
        edit = new QLineEdit(&form);
        auto *panel = new QWidget(&form);
        inner = new QLabel(QStringLiteral("b"), panel);
        inner->setAutoFillBackground(true);
        for (QWidget *w : {static_cast<QWidget *>(label), static_cast<QWidget *>(fileEdit),
                           static_cast<QWidget *>(edit), panel})
            layout->addWidget(w);
    }
    QWidget form;
    QLabel *label;
    QLabel *inner;
    lx::TFileOrFolderEdit *fileEdit;
    QLineEdit *edit;
};

class UserInputSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetUserInputSettingsForTests();
        QDir().mkpath(GetUserReadWriteFolder());
    }
    void TearDown() override
    {
        SetHasCustomDeadKeyList(false);
        SetKeyboardChoice(0);
        SetOpenAndSaveDialogOption(0);
        ResetUserInputSettingsForTests();
    }
    static void writeDeadKeys(const QByteArray &bytes)
    {
        QFile f(CustomDeadKeyFileName());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    lxtest::SuiteHome home;
};

TEST_F(UserInputSettingsTest, LabelsTransparentFileEditsGetTheDialogOptionDepthFirst)
{
    SetOpenAndSaveDialogOption(1);
    SmallForm f;
    ApplyUserInputSettingsToForm(&f.form);
    EXPECT_FALSE(f.label->autoFillBackground());
    EXPECT_FALSE(f.inner->autoFillBackground());
    EXPECT_EQ(f.fileEdit->property(kOpenAndSaveDialogOptionProperty).toInt(), 1);
    EXPECT_FALSE(f.edit->property(kOpenAndSaveDialogOptionProperty).isValid());
    // A keyboard layout is never activated here, so each form tries again.
    SetKeyboardChoice(0x409);
    ApplyUserInputSettingsToForm(&f.form);
    EXPECT_FALSE(UserKeyboardLayoutActivated());
}

TEST_F(UserInputSettingsTest, DeadKeysReadOnceAndMissingFileTriedAgain)
{
    SetHasCustomDeadKeyList(true);
    SmallForm first;
    ApplyUserInputSettingsToForm(&first.form);
    EXPECT_FALSE(UserDeadKeysLoaded());

    writeDeadKeys("# accents\n\xC2\xB4 e \xC3\xA9\n` a \xC3\xA0\nbad line here too\n");
    SmallForm second;
    ApplyUserInputSettingsToForm(&second.form);
    EXPECT_TRUE(UserDeadKeysLoaded());
    EXPECT_EQ(GlobalDeadKeyList().Count(), 2);

    // A later form does not read the file again.
    writeDeadKeys("\xC2\xB4 o \xC3\xB3\n");
    SmallForm third;
    ApplyUserInputSettingsToForm(&third.form);
    EXPECT_EQ(GlobalDeadKeyList().Combined(u'\u00B4', u'o'), 0);
    EXPECT_EQ(GlobalDeadKeyList().Combined(u'\u00B4', u'e'), u'\u00E9');
}

TEST_F(UserInputSettingsTest, DeadKeysCombineInEditBoxes)
{
    SetHasCustomDeadKeyList(true);
    writeDeadKeys("` a \xC3\xA0\n");
    SmallForm f;
    ApplyUserInputSettingsToForm(&f.form);
    ASSERT_TRUE(UserDeadKeysLoaded());
    f.form.show();
    f.edit->setFocus();
    QTest::keyClicks(f.edit, QStringLiteral("`a`b"));
    EXPECT_EQ(f.edit->text(), QStringLiteral("\u00E0`b"));
}

} // namespace
