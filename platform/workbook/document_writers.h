#pragma once

// The writers of documents that need an outside library: the core platform names them, the
// documents library fills them (lx::documents::InstallDocumentWriters), so that only the
// programs that export link that library. Unset, a save reports failure.

#include <QString>

#include <functional>

namespace lx {

class RichText;
namespace workbook {
class Workbook;
}

struct DocumentWriters
{
    // Writes the whole workbook as fileName (a temporary file renamed on success); false with a
    // reason in *error, the old file kept.
    std::function<bool(const workbook::Workbook &, const QString &fileName, QString *error)>
        writeWorkbook;
    // Writes the rich text as an RTF file, with the same promise.
    std::function<bool(const RichText &, const QString &fileName, QString *error)> writeRichText;
};

// The process's writers.
DocumentWriters &InstalledDocumentWriters();

} // namespace lx
