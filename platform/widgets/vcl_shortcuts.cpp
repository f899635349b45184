/*
 * Converts 16-bit shortcut words to and from texts and Qt key sequences through one set of lookup
 * tables. An array indexed by virtual-key code is filled first and the reverse maps are then
 * derived from it, which keeps the two directions in step. Reading a word takes the key from its
 * low byte and the modifiers from its top three bits; making a word looks the key up in a reverse
 * map and adds those bits. Input that cannot be converted gives 0 or an empty result.
 */
#include "platform/widgets/vcl_shortcuts.h"

#include <QHash>

#include <array>

namespace {

constexpr TShortCut kModifierBits = scShift | scCtrl | scAlt;
constexpr TShortCut kKeyBits = 0x00FF;

// One virtual key: its code, its name in shortcut texts and its Qt key (with the keypad flag
// for the number pad).
struct KeyRow
{
    std::uint8_t vk;
    const char16_t *name;
    int qtKey;
    bool keypad;
};

// Keys with fixed names first (the suite's own key captions), then the others in the names
// the keyboard gives them. The number pad keys have names of their own ("Num 5"), unlike the
// digits of the main keyboard, so that each text stands for one key.
constexpr KeyRow kNamedKeys[] = {
    {0x08, u"BkSp", Qt::Key_Backspace, false},
    {0x09, u"Tab", Qt::Key_Tab, false},
    {0x0D, u"Enter", Qt::Key_Return, false},
    {0x13, u"Pause", Qt::Key_Pause, false},
    {0x14, u"Caps Lock", Qt::Key_CapsLock, false},
    {0x1B, u"Esc", Qt::Key_Escape, false},
    {0x20, u"Space", Qt::Key_Space, false},
    {0x21, u"PgUp", Qt::Key_PageUp, false},
    {0x22, u"PgDn", Qt::Key_PageDown, false},
    {0x23, u"End", Qt::Key_End, false},
    {0x24, u"Home", Qt::Key_Home, false},
    {0x25, u"Left", Qt::Key_Left, false},
    {0x26, u"Up", Qt::Key_Up, false},
    {0x27, u"Right", Qt::Key_Right, false},
    {0x28, u"Down", Qt::Key_Down, false},
    {0x2C, u"Prnt Scrn", Qt::Key_Print, false},
    {0x2D, u"Ins", Qt::Key_Insert, false},
    {0x2E, u"Del", Qt::Key_Delete, false},
    {0x5D, u"Application", Qt::Key_Menu, false},
    {0x6A, u"Num *", Qt::Key_Asterisk, true},
    {0x6B, u"Num +", Qt::Key_Plus, true},
    {0x6D, u"Num -", Qt::Key_Minus, true},
    {0x6E, u"Num .", Qt::Key_Period, true},
    {0x6F, u"Num /", Qt::Key_Slash, true},
    {0x90, u"Num Lock", Qt::Key_NumLock, false},
    {0x91, u"Scroll Lock", Qt::Key_ScrollLock, false},
    {0xBA, u";", Qt::Key_Semicolon, false},
    {0xBB, u"=", Qt::Key_Equal, false},
    {0xBC, u",", Qt::Key_Comma, false},
    {0xBD, u"-", Qt::Key_Minus, false},
    {0xBE, u".", Qt::Key_Period, false},
    {0xBF, u"/", Qt::Key_Slash, false},
    {0xC0, u"`", Qt::Key_QuoteLeft, false},
    {0xDB, u"[", Qt::Key_BracketLeft, false},
    {0xDC, u"\\", Qt::Key_Backslash, false},
    {0xDD, u"]", Qt::Key_BracketRight, false},
    {0xDE, u"'", Qt::Key_Apostrophe, false},
};

// An empty name marks a code without a key; the conversions test the name, not qtKey.
struct KeyInfo
{
    QString name;
    int qtKey = 0;
    bool keypad = false;
};

// Qt key plus keypad flag, as one lookup value.
int qtLookupKey(int qtKey, bool keypad)
{
    // The flag lies outside the key codes, so the main 5 and the keypad 5 get separate entries
    // though both are Qt::Key_5.
    return keypad ? (qtKey | static_cast<int>(Qt::KeypadModifier)) : qtKey;
}

struct KeyTables
{
    std::array<KeyInfo, 256> byVk;
    QHash<QString, std::uint8_t> vkByUpperName;
    QHash<int, std::uint8_t> vkByQtKey;

    KeyTables()
    {
        for (int d = 0; d <= 9; ++d) {
            byVk[0x30 + d] = {QString(QChar(u'0' + d)), Qt::Key_0 + d, false};
            byVk[0x60 + d] = {QStringLiteral("Num ") + QChar(u'0' + d), Qt::Key_0 + d, true};
        }
        for (int c = 0; c < 26; ++c)
            byVk[0x41 + c] = {QString(QChar(u'A' + c)), Qt::Key_A + c, false};
        // F1 lands on 0x70 and F24 on 0x87, clear of the keypad "/" at 0x6F and Num Lock at 0x90.
        for (int f = 1; f <= 24; ++f)
            byVk[0x6F + f] = {QStringLiteral("F") + QString::number(f), Qt::Key_F1 + f - 1, false};
        for (const KeyRow &row : kNamedKeys)
            byVk[row.vk] = {QString::fromUtf16(row.name), row.qtKey, row.keypad};
        // This must run after all rows are in place, because a code still without a name gets no
        // reverse entry. Names and Qt lookup values must stay unique: insert replaces an earlier
        // entry, and the earlier code would no longer convert back.
        for (int vk = 0; vk < 256; ++vk) {
            const KeyInfo &k = byVk[vk];
            if (k.name.isEmpty())
                continue;
            vkByUpperName.insert(k.name.toUpper(), static_cast<std::uint8_t>(vk));
            vkByQtKey.insert(qtLookupKey(k.qtKey, k.keypad), static_cast<std::uint8_t>(vk));
        }
        // The keypad's Enter is the same key word as the main Enter.
        vkByQtKey.insert(qtLookupKey(Qt::Key_Enter, true), 0x0D);
        // Enter may also come without the keypad flag. The row for 0x0D holds Key_Return, so
        // either form of Key_Enter turns into Return after a trip through a word.
        vkByQtKey.insert(Qt::Key_Enter, 0x0D);
    }
};

const KeyTables &tables()
{
    // Built on the first call and shared from then on, so no conversion depends on the order in
    // which static objects are initialised.
    static const KeyTables t;
    return t;
}

// Removes front from the start of text when text starts with it (without case).
bool takeFront(QStringView &text, QStringView front)
{
    // On a mismatch text is left as it was, so the caller can try the next prefix on it.
    if (!text.startsWith(front, Qt::CaseInsensitive))
        return false;
    text = text.mid(front.size());
    return true;
}

} // namespace

QString ShortCutToText(TShortCut shortcut)
{
    // Bits 8 to 12 have no meaning here; dropping them would give two different words the same
    // text.
    if (shortcut & ~(kModifierBits | kKeyBits))
        return {};
    const QString &name = tables().byVk[shortcut & kKeyBits].name;
    if (name.isEmpty())
        return {};
    QString text;
    if (shortcut & scShift)
        text += QLatin1String("Shift+");
    if (shortcut & scCtrl)
        text += QLatin1String("Ctrl+");
    if (shortcut & scAlt)
        text += QLatin1String("Alt+");
    // For example 41076 is 32768 + 8192 + 116, and code 116 (0x74) is F5, so the text is
    // "Shift+Alt+F5".
    return text + name;
}

TShortCut TextToShortCut(const QString &text)
{
    QStringView rest(text);
    TShortCut modifiers = 0;
    // Prefixes are peeled off the front instead of splitting at "+", because a key name may
    // contain one: "Ctrl+Num +" leaves "Num +". A repeated modifier sets the same bit again.
    for (;;) {
        if (takeFront(rest, u"Shift+"))
            modifiers |= scShift;
        else if (takeFront(rest, u"^") || takeFront(rest, u"Ctrl+"))
            modifiers |= scCtrl;
        else if (takeFront(rest, u"Alt+"))
            modifiers |= scAlt;
        else
            break;
    }
    if (rest.isEmpty())
        return 0;
    const auto &names = tables().vkByUpperName;
    // The map's keys are upper case, so the text must be too: "ctrl+pgup" looks up "PGUP".
    const auto it = names.constFind(rest.toString().toUpper());
    if (it == names.constEnd())
        return 0;
    return static_cast<TShortCut>(modifiers | *it);
}

QKeySequence ShortCutToKeySequence(TShortCut shortcut)
{
    if (shortcut & ~(kModifierBits | kKeyBits))
        return {};
    const KeyInfo &k = tables().byVk[shortcut & kKeyBits];
    if (k.name.isEmpty())
        return {};
    Qt::KeyboardModifiers mods;
    if (shortcut & scShift)
        mods |= Qt::ShiftModifier;
    if (shortcut & scCtrl)
        mods |= Qt::ControlModifier;
    if (shortcut & scAlt)
        mods |= Qt::AltModifier;
    // Without this flag "Num 5" would become the main keyboard's 5 and come back as another word.
    if (k.keypad)
        mods |= Qt::KeypadModifier;
    return QKeySequence(QKeyCombination(mods, static_cast<Qt::Key>(k.qtKey)));
}

TShortCut KeySequenceToShortCut(const QKeySequence &sequence)
{
    if (sequence.count() != 1)
        return 0;
    const QKeyCombination combo = sequence[0];
    const Qt::KeyboardModifiers mods = combo.keyboardModifiers();
    // A word has no bit for Meta or other modifiers, and ignoring one would store a different
    // shortcut. The keypad flag is let through because it selects the key and adds no bit.
    if (mods & ~(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier))
        return 0;
    int key = static_cast<int>(combo.key());
    Qt::KeyboardModifiers shift = mods & Qt::ShiftModifier;
    // Qt reports Shift+Tab as Key_Backtab, which has no row, so it is turned back into Tab with
    // Shift set.
    if (key == Qt::Key_Backtab) {
        key = Qt::Key_Tab;
        shift = Qt::ShiftModifier;
    }
    const auto &byQt = tables().vkByQtKey;
    // Keypad 5 finds 0x65 here, while the 5 of the main keyboard finds 0x35.
    auto it = byQt.constFind(qtLookupKey(key, mods & Qt::KeypadModifier));
    // A key of the number pad that has no word of its own (arrows with Num Lock off).
    if (it == byQt.constEnd() && (mods & Qt::KeypadModifier))
        it = byQt.constFind(key);
    if (it == byQt.constEnd())
        return 0;
    TShortCut word = *it;
    if (shift)
        word |= scShift;
    if (mods & Qt::ControlModifier)
        word |= scCtrl;
    if (mods & Qt::AltModifier)
        word |= scAlt;
    return word;
}
