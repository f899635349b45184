/*
 * Hands out one shared writer set, built empty on first use.
 */
#include "platform/workbook/document_writers.h"

namespace lx {

DocumentWriters &InstalledDocumentWriters()
{
    static DocumentWriters writers;
    return writers;
}

} // namespace lx
