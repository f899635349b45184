#include "programs/pagepeek/unicode_names.h"

#include "platform/resources/resources.h"
#include "platform/runtime/paths.h"

#include <QLibrary>

#include <algorithm>

QString UnicodeNamesLibraryPath()
{
    // The suite names it "LX%dUnicodeNames.dll" with its version, 8.
    return lx::SuiteProgramDir() + QStringLiteral("/lib") +
           lx::Format(QStringLiteral("LX%dUnicodeNames"), {8}) + QStringLiteral(".so");
}

bool LookUpUnicodeName(std::uint32_t code, QString &name)
{
    QLibrary library(UnicodeNamesLibraryPath());
    if (!library.load())
        return false;
    using NameFunction = void (*)(std::uint32_t, char16_t *);
    const auto function = reinterpret_cast<NameFunction>(library.resolve("CardinalToUnicodeName"));
    bool found = false;
    if (function) {
        char16_t buffer[101] = {};
        function(code, buffer);
        buffer[100] = 0;
        name = QString::fromUtf16(buffer, std::find(buffer, buffer + 101, u'\0') - buffer);
        found = true;
    }
    library.unload();
    return found;
}
