#pragma once

// Writing the suite's workbook (platform/workbook) as an Office Open XML file (.xlsx) with
// libxlsxwriter in its constant-memory mode: each sheet's cells go out row by row in ascending
// order (the model's last write to an address wins), with its merges, column widths and the
// workbook's formats.

#include <QString>

namespace lx::workbook {
class Workbook;
}

namespace lx::documents {

// Writes book as fileName: the file is made in the suite's private temporary folder and then
// copied to a temporary name beside the target, which is renamed over it. False with a reason
// in *error when the target is a folder, its folder cannot be written, or any write fails; the
// old file is then kept and no temporary file is left.
[[nodiscard]] bool WriteWorkbookFile(const lx::workbook::Workbook &book, const QString &fileName,
                                     QString *error = nullptr);

} // namespace lx::documents
