#pragma once

// The text of spreadsheet workbooks (.xls, chosen by the file's content, and .xlsx): each row of
// a sheet is one line, its cells joined with tabs, empty cells kept in their places. Strings,
// numbers (as the General format shows them: whole numbers of up to 15 digits in full, others
// in at most 15 significant digits, with an exponent only past 15 places), booleans
// ("TRUE"/"FALSE"), formula results and dates (by their number format, as yyyy-mm-dd, with the
// time when the format shows one) are given as text. A .xls is read from its workbook stream
// (Excel 97 and later); older workbooks are reported as unsupported.

#include <QString>
#include <QStringList>

namespace lx::documents {

// The characters one read may place, over all its sheets (tabs and line ends counted): about
// 256 MiB of text. A workbook that holds more fails as holding too much text, before the text
// is built.
inline constexpr qsizetype kMaxWorkbookCharacters = qsizetype(128) * 1024 * 1024;

// The number of sheets; -1 with error set when the workbook cannot be read. The workbook is
// closed again either way.
[[nodiscard]] int SheetCount(const QString &fileName, QString &error);

// The lines of sheet sheetIndex (0-based). False, with lines empty and error set, when the
// workbook cannot be read, has no such sheet, or the sheet holds more than maxCharacters
// (kMaxWorkbookCharacters in the first form).
[[nodiscard]] bool SheetText(const QString &fileName, int sheetIndex, QStringList &lines,
                             QString &error);
[[nodiscard]] bool SheetText(const QString &fileName, int sheetIndex, QStringList &lines,
                             QString &error, qsizetype maxCharacters);

// Every sheet in order, the workbook opened once: each line trimmed, empty lines dropped, each
// kept line ending in CR LF. False, with text empty and error set, when the workbook cannot be
// read, has no sheets, its sheets together hold more than maxCharacters (kMaxWorkbookCharacters
// in the first form), or the run is stopped (global_panic_state); a workbook whose cells are all
// blank gives true and an empty text.
[[nodiscard]] bool WorkbookText(const QString &fileName, QString &text, QString &error);
[[nodiscard]] bool WorkbookText(const QString &fileName, QString &text, QString &error,
                                qsizetype maxCharacters);

} // namespace lx::documents
