#pragma once

// The user's input settings put into effect on a form: custom dead keys, the keyboard layout
// and the file dialogs' option.
//
// Custom dead keys live in "customised deadkeys.dat" in the user's read-write folder: UTF-8
// text, one rule a line, three characters separated by blanks or tabs: the dead key, the key
// typed after it, and the character the two make ("´ e é"). Empty lines and lines starting
// with "#" are skipped; a line of any other shape is skipped too. Once read, an event filter
// on the application applies the rules in every edit box: a dead key is held back, and the
// next key gives the rule's character, or the dead key followed by that key when no rule
// matches.

#include "platform/widgets/choosers.h"

#include <QChar>
#include <QHash>
#include <QString>

class QWidget;

// The dialog option a file-name edit box carries (the settings' GetOpenAndSaveDialogOption) is
// kOpenAndSaveDialogOptionProperty.

// The custom dead-key rules.
class TDeadKeyList
{
public:
    // Reads the rules (replacing any held); false when the file cannot be read or holds none.
    [[nodiscard]] bool ReadFromFile(const QString &fileName);
    bool IsDeadKey(char16_t key) const;
    // The character the dead key and the next key make; 0 when no rule has them.
    char16_t Combined(char16_t dead, char16_t next) const;
    int Count() const { return int(m_rules.size()); }
    void Clear() { m_rules.clear(); }

private:
    QHash<char32_t, char16_t> m_rules; // dead << 16 | next
};

// The one dead-key list of the program.
TDeadKeyList &GlobalDeadKeyList();

// The custom dead-key file's name.
QString CustomDeadKeyFileName();

// Puts the input settings into effect on the form: reads the dead keys and activates the
// keyboard layout once per run (each is tried again while it fails), then visits every control
// the form owns, depth first: labels become transparent, file-name edit boxes get the dialog
// option, other edit boxes are left alone, other controls have their children visited.
void ApplyUserInputSettingsToForm(QWidget *form);

// Whether the dead keys were read and whether a keyboard layout was activated.
bool UserDeadKeysLoaded();
bool UserKeyboardLayoutActivated();
// Back to the start of a run (tests).
void ResetUserInputSettingsForTests();
