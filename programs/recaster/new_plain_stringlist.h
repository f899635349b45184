#pragma once

// The converter's text of the current file.

#include "platform/runtime/plain_string_list.h"

class TNewPlainStringlist : public TLXPlainStringList
{
public:
    // Set when the text is (to be) a scrambled text.
    bool Encrypted = false;
    // Takes a scrambled text and keeps nothing.
    void AcceptScrambledText(const QString &text) { Q_UNUSED(text); }
};
