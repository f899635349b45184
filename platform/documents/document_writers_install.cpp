#include "platform/documents/document_writers_install.h"

#include "platform/documents/rtf_writer.h"
#include "platform/documents/workbook_writer.h"
#include "platform/workbook/document_writers.h"

namespace lx::documents {

void InstallDocumentWriters()
{
    lx::DocumentWriters &writers = lx::InstalledDocumentWriters();
    writers.writeWorkbook = [](const lx::workbook::Workbook &book, const QString &fileName,
                               QString *error) { return WriteWorkbookFile(book, fileName, error); };
    writers.writeRichText = [](const lx::RichText &text, const QString &fileName, QString *error) {
        return SaveRichTextFile(text, fileName, error);
    };
}

} // namespace lx::documents
