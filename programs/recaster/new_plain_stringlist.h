#pragma once

// The converter's text of the current file.

#include "platform/text/plain_text_file.h"

// The runtime's plain string list holds its lines in a QStringList; the converter keeps the whole
// text with its own line ends instead, loaded and saved in the file's own encoding.
class TNewPlainStringlist : public lx::PlainTextFile
{
public:
    // Set on loading a scrambled source (whose text is restored as it is loaded), and when the
    // text held is the framed scrambled text to be written.
    bool Encrypted = false;
    // Takes the framed scrambled text (its mark, then the scrambled text) as the text to write.
    void AcceptScrambledText(QString framed)
    {
        SetText(std::move(framed));
        Encrypted = true;
    }
};
