#pragma once

// The user's filter library: a shared library the user names in the shared settings, whose
// functions the concordancer ("HandleConcordanceLine") and the word-list builder
// ("VocablerChangeWord") call. It is loaded once for a run, and only from a file nobody else
// can have changed: an absolute path to a regular file owned by the user (or root), writable
// by neither its group nor others, in a folder of the same kind.

#include <QLibrary>
#include <QString>

#include <cstdint>

namespace lx {

// int32_t HandleConcordanceLine(const void *text, uint16_t midpoint, uint16_t hitChars,
//     int32_t bytePosition, uint32_t lcid, uint16_t isUtf16 /* 0 or 0xFFFF */,
//     const char16_t *fileName): 0 drops the line. text is the line, zero-terminated, UTF-16
// when isUtf16 is 0xFFFF, else 8-bit; fileName is zero-terminated UTF-16, a byte of the name
// that is not UTF-8 as U+DC80 to U+DCFF.
using HandleConcordanceLineFunction = std::int32_t (*)(const void *, std::uint16_t, std::uint16_t,
                                                       std::int32_t, std::uint32_t, std::uint16_t,
                                                       const char16_t *);

// const void *VocablerChangeWord(const void *word, uint32_t lcid, uint8_t isUtf16): the
// word-list builder calls it once for every word of a finished list. word is zero-terminated,
// UTF-16 when isUtf16 is 1, else 8-bit; the answer is a zero-terminated text of the same width
// that the library keeps (the caller copies it at once): null drops the word, the same text
// keeps it, another text renames it. An answer longer than 4,096 units counts as null.
using VocablerChangeWordFunction = const void *(*)(const void *, std::uint32_t, std::uint8_t);

// Whether the file may be loaded as the user's filter; why says why not.
bool UserFilterFileIsSafe(const QString &fileName, QString *why);

class UserFilterLibrary
{
public:
    UserFilterLibrary() = default;
    ~UserFilterLibrary() { Unload(); }
    UserFilterLibrary(const UserFilterLibrary &) = delete;
    UserFilterLibrary &operator=(const UserFilterLibrary &) = delete;

    // Loads the library after the checks above; the log has a line for each load and each
    // refusal. False with the reason in why.
    bool Load(const QString &fileName, QString *why);
    // The address of an exported function, or null.
    void *Function(const char *name);
    bool IsLoaded() const { return m_library.isLoaded(); }
    void Unload();

private:
    QLibrary m_library;
};

} // namespace lx
