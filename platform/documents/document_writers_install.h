#pragma once

// Fills the core platform's document-writer seam (lx::InstalledDocumentWriters) with this
// library's writers: the workbook through libxlsxwriter, rich text as RTF. Programs that
// export, the tests and the bench call it once at start.

namespace lx::documents {

void InstallDocumentWriters();

} // namespace lx::documents
