#include "platform/widgets/vcl_shortcuts.h"

#include <gtest/gtest.h>

namespace {

constexpr TShortCut vk(char c)
{
    return static_cast<TShortCut>(c);
}
constexpr TShortCut vkF(int n)
{
    return static_cast<TShortCut>(0x6F + n);
}

struct ShortcutRow
{
    const char *name;
    TShortCut word;
    const char16_t *text;
    QKeyCombination key;
};

const ShortcutRow kRows[] = {
    {"CtrlN", scCtrl | vk('N'), u"Ctrl+N", Qt::CTRL | Qt::Key_N},
    {"AltX", scAlt | vk('X'), u"Alt+X", Qt::ALT | Qt::Key_X},
    {"CtrlDigit", scCtrl | vk('1'), u"Ctrl+1", Qt::CTRL | Qt::Key_1},
    {"F1", vkF(1), u"F1", QKeyCombination(Qt::Key_F1)},
    {"CtrlF2", scCtrl | vkF(2), u"Ctrl+F2", Qt::CTRL | Qt::Key_F2},
    {"ShiftAltF5", scShift | scAlt | vkF(5), u"Shift+Alt+F5", Qt::SHIFT | Qt::ALT | Qt::Key_F5},
    {"ShiftCtrlF5", scShift | scCtrl | vkF(5), u"Shift+Ctrl+F5", Qt::SHIFT | Qt::CTRL | Qt::Key_F5},
    {"CtrlAltF8", scCtrl | scAlt | vkF(8), u"Ctrl+Alt+F8", Qt::CTRL | Qt::ALT | Qt::Key_F8},
    {"AllModifiersF24", scShift | scCtrl | scAlt | vkF(24), u"Shift+Ctrl+Alt+F24",
     Qt::SHIFT | Qt::CTRL | Qt::ALT | Qt::Key_F24},
    {"Del", 0x2E, u"Del", QKeyCombination(Qt::Key_Delete)},
    {"CtrlIns", scCtrl | 0x2D, u"Ctrl+Ins", Qt::CTRL | Qt::Key_Insert},
    {"BkSp", 0x08, u"BkSp", QKeyCombination(Qt::Key_Backspace)},
    {"ShiftTab", scShift | 0x09, u"Shift+Tab", Qt::SHIFT | Qt::Key_Tab},
    {"Enter", 0x0D, u"Enter", QKeyCombination(Qt::Key_Return)},
    {"Esc", 0x1B, u"Esc", QKeyCombination(Qt::Key_Escape)},
    {"CtrlSpace", scCtrl | 0x20, u"Ctrl+Space", Qt::CTRL | Qt::Key_Space},
    {"PgDn", 0x22, u"PgDn", QKeyCombination(Qt::Key_PageDown)},
    {"NumPad5", scCtrl | 0x65, u"Ctrl+Num 5", Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_5},
    {"NumPadPlus", 0x6B, u"Num +", Qt::KeypadModifier | Qt::Key_Plus},
    {"MainMinus", scCtrl | 0xBD, u"Ctrl+-", Qt::CTRL | Qt::Key_Minus},
    {"Semicolon", scAlt | 0xBA, u"Alt+;", Qt::ALT | Qt::Key_Semicolon},
};

class ShortcutTable : public ::testing::TestWithParam<ShortcutRow>
{
};

TEST_P(ShortcutTable, WordTextAndKeySequenceAgree)
{
    const ShortcutRow &r = GetParam();
    EXPECT_EQ(ShortCutToText(r.word), QString::fromUtf16(r.text));
    EXPECT_EQ(TextToShortCut(QString::fromUtf16(r.text)), r.word);
    EXPECT_EQ(ShortCutToKeySequence(r.word), QKeySequence(r.key));
    EXPECT_EQ(KeySequenceToShortCut(QKeySequence(r.key)), r.word);
}

INSTANTIATE_TEST_SUITE_P(Vcl, ShortcutTable, ::testing::ValuesIn(kRows),
                         [](const auto &row) { return std::string(row.param.name); });

// The words are shared between tools through the settings: every word that has a text must
// come back unchanged through its text and through its key sequence.
TEST(ShortcutWords, EveryNamedWordRoundTripsExactly)
{
    int named = 0;
    for (int w = 0; w <= 0xFFFF; ++w) {
        const auto word = static_cast<TShortCut>(w);
        const QString text = ShortCutToText(word);
        const QKeySequence seq = ShortCutToKeySequence(word);
        ASSERT_EQ(text.isEmpty(), seq.isEmpty()) << w;
        if (text.isEmpty())
            continue;
        ++named;
        ASSERT_EQ(TextToShortCut(text), word) << qPrintable(text);
        ASSERT_EQ(KeySequenceToShortCut(seq), word) << qPrintable(text);
    }
    // 10 digits, 26 letters, 24 function keys, 10 number-pad digits and 37 other keys, each
    // with the 8 modifier combinations.
    EXPECT_EQ(named, (10 + 26 + 24 + 10 + 37) * 8);
}

TEST(ShortcutWords, ReadsTextsAsTheSuiteWritesThem)
{
    EXPECT_EQ(TextToShortCut(QStringLiteral("ctrl+n")), scCtrl | vk('N'));
    EXPECT_EQ(TextToShortCut(QStringLiteral("^C")), scCtrl | vk('C'));
    EXPECT_EQ(TextToShortCut(QStringLiteral("Alt+Shift+F5")), scShift | scAlt | vkF(5));
    EXPECT_EQ(TextToShortCut(QStringLiteral("num 0")), 0x60);
    EXPECT_EQ(TextToShortCut(QString()), 0);
    EXPECT_EQ(TextToShortCut(QStringLiteral("Ctrl+")), 0);
    EXPECT_EQ(TextToShortCut(QStringLiteral("Ctrl+Bogus")), 0);
    EXPECT_EQ(TextToShortCut(QStringLiteral(" Ctrl+N")), 0);
}

TEST(ShortcutWords, WordsWithoutAKeyHaveNoTextOrSequence)
{
    for (TShortCut w : {TShortCut{0}, TShortCut{scCtrl}, TShortCut{0x07}, TShortCut{0x0141},
                        TShortCut{scAlt | 0xFF}}) {
        EXPECT_TRUE(ShortCutToText(w).isEmpty()) << w;
        EXPECT_TRUE(ShortCutToKeySequence(w).isEmpty()) << w;
    }
}

TEST(ShortcutWords, SequencesWithoutAWordGiveZero)
{
    EXPECT_EQ(KeySequenceToShortCut(QKeySequence()), 0);
    EXPECT_EQ(KeySequenceToShortCut(QKeySequence(Qt::CTRL | Qt::Key_K, Qt::CTRL | Qt::Key_C)), 0);
    EXPECT_EQ(KeySequenceToShortCut(QKeySequence(Qt::META | Qt::Key_N)), 0);
    EXPECT_EQ(KeySequenceToShortCut(QKeySequence(Qt::Key_VolumeUp)), 0);
    // Keys Qt names apart that are one word here.
    EXPECT_EQ(KeySequenceToShortCut(QKeySequence(Qt::KeypadModifier | Qt::Key_Enter)), 0x0D);
    EXPECT_EQ(KeySequenceToShortCut(QKeySequence(Qt::SHIFT | Qt::Key_Backtab)), scShift | 0x09);
    EXPECT_EQ(KeySequenceToShortCut(QKeySequence(Qt::KeypadModifier | Qt::Key_Up)), 0x26);
}

} // namespace
