#pragma once

// Document writers for tests: they keep the workbook and the rich text an export gave them and
// write a small file in their place, so that a test reads what the export made; the writers
// installed before come back at the end of the scope.

#include "platform/text/rich_text.h"
#include "platform/workbook/document_writers.h"
#include "platform/workbook/workbook.h"
#include "tests/support/file_bytes.h"

#include <optional>

namespace lxtest {

class CapturingWriters
{
public:
    CapturingWriters()
    {
        m_old = lx::InstalledDocumentWriters();
        lx::InstalledDocumentWriters().writeWorkbook = [this](const lx::workbook::Workbook &book,
                                                              const QString &name, QString *) {
            workbook.emplace(book);
            return WriteFileBytes(name, QByteArray("workbook"));
        };
        lx::InstalledDocumentWriters().writeRichText = [this](const lx::RichText &rtf,
                                                              const QString &name, QString *) {
            richText = rtf.text();
            return WriteFileBytes(name, QByteArray("rtf"));
        };
    }
    ~CapturingWriters() { lx::InstalledDocumentWriters() = m_old; }
    CapturingWriters(const CapturingWriters &) = delete;
    CapturingWriters &operator=(const CapturingWriters &) = delete;

    std::optional<lx::workbook::Workbook> workbook;
    QString richText;

private:
    lx::DocumentWriters m_old;
};

} // namespace lxtest
