// The application's font from the settings, and the application's help routine.

#include "platform/settings_library/pivotlib.h"
#include "platform/widgets/application_utilities.h"
#include "tests/support/suite_home.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

#include <gtest/gtest.h>

namespace {

class AppFont : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetupPivotlibSharing();
        saved = QApplication::font();
    }
    void TearDown() override
    {
        QApplication::setFont(saved);
        ClosePivotlibSharing();
    }
    void setLanguageFont(const QString &name, std::uint8_t size)
    {
        TTextsett_rec32 rec{};
        GetTextSettings(&rec);
        std::fill(std::begin(rec.lang.font.name), std::end(rec.lang.font.name), u'\0');
        for (qsizetype i = 0; i < name.size() && i < 100; ++i)
            rec.lang.font.name[i] = name.at(i).unicode();
        rec.lang.font.size = size;
        SetTextSettings(rec);
    }

    lxtest::SuiteHome home;
    QFont saved;
};

TEST_F(AppFont, TakesTheLanguagesFontWhenItIsInstalled)
{
    QString family;
    for (const QString &f : QFontDatabase::families())
        if (f != QApplication::font().family() && QFontDatabase::hasFamily(f))
            family = f;
    ASSERT_FALSE(family.isEmpty());
    setLanguageFont(family, 13);
    SetAppFontNameAndSize();
    EXPECT_EQ(QApplication::font().family(), family);
    EXPECT_EQ(QApplication::font().pointSize(), 13);

    // A size out of reason keeps the size the application has.
    setLanguageFont(family, 200);
    SetAppFontNameAndSize();
    EXPECT_EQ(QApplication::font().pointSize(), 13);
}

TEST_F(AppFont, AFontThatIsNotInstalledChangesNothing)
{
    const QFont before = QApplication::font();
    setLanguageFont(QStringLiteral("No Such Font Family 42"), 20);
    SetAppFontNameAndSize();
    EXPECT_EQ(QApplication::font(), before);
    setLanguageFont(QString(), 20);
    SetAppFontNameAndSize();
    EXPECT_EQ(QApplication::font(), before);
}

TEST(AppHelp, TheHelpRoutineIsCalledOnlyWhenInstalled)
{
    Global_HelpProc = nullptr;
    EXPECT_FALSE(CallGlobalHelpProc());
    int calls = 0;
    Global_HelpProc = [&] { ++calls; };
    EXPECT_TRUE(CallGlobalHelpProc());
    EXPECT_EQ(calls, 1);
    Global_HelpProc = nullptr;
}

} // namespace
