#include "programs/pagepeek/unicode_names.h"

#include "platform/resources/resources.h"
#include "platform/system/paths.h"
#include "platform/text/fixed_field_text.h"

#include <QLibrary>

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
        name = lx::fixedFieldText(buffer);
        found = true;
    }
    library.unload();
    return found;
}
