/*
 * Routes flat calls by row and column to a single process-wide workbook, so callers hold no
 * object. Starting creates the workbook and closing frees it; in between, cell calls take the book
 * and the active sheet from the shared state and forward to the workbook's methods. HTML, run and
 * number input first passes through local helpers that choose between a number, a string and a
 * rich string. Saving hands the book to an installed writer function and remembers the name and
 * change count, so that a repeated save can be skipped. The state has no lock, so calls from
 * several threads need outside ordering.
 */
#include "platform/workbook/excel_calls.h"

#include "platform/system/logging.h"
#include "platform/workbook/document_writers.h"
#include "platform/workbook/html_cell.h"

#include <QFileInfo>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <memory>

using lx::workbook::Workbook;

namespace {

// The library's state: one workbook at a time, as the flat calls address it.
struct ExcelState
{
    std::unique_ptr<Workbook> book;
    int active = 1;
    // Name and change count of the last successful write of this workbook; both must match before
    // a save is skipped.
    QString savedName;
    std::uint64_t savedChanges = 0;
    // Outlives the workbook: neither starting nor closing one clears it, and a failed save leaves
    // it as it was.
    QString lastSaved;
    QString lastError;
};

ExcelState &state()
{
    static ExcelState s;
    return s;
}

Workbook *book()
{
    return state().book.get();
}

void setHtml(int row, int col, const QString &html, int format)
{
    Workbook *b = book();
    if (!b)
        return;
    const QList<lx::workbook::HtmlRun> runs = lx::workbook::HtmlCellRuns(html);
    QList<lx::workbook::RichRun> rich;
    rich.reserve(runs.size());
    for (const lx::workbook::HtmlRun &r : runs)
        rich << lx::workbook::RichRun{b->runFormat(format, r.colour, r.bold), r.text};
    b->setRich(state().active, row, col, rich, format);
}

void setRuns(int row, int col, std::span<const lx::workbook::HtmlRun> runs, int format)
{
    Workbook *b = book();
    if (!b)
        return;
    QVarLengthArray<lx::workbook::HtmlRun, 4> joined;
    for (const lx::workbook::HtmlRun &r : runs) {
        // Dropped before looks are compared, so red "a", an empty blue run and red "b" still join
        // into one red "ab".
        if (r.text.isEmpty())
            continue;
        if (!joined.isEmpty() && joined.back().colour == r.colour && joined.back().bold == r.bold)
            joined.back().text += r.text;
        else
            joined.append(r);
    }
    // One run that fits a cell is a string in the run's format, as setRich makes it.
    if (joined.size() == 1 && joined[0].text.size() <= lx::workbook::kMaxCellText) {
        const lx::workbook::HtmlRun &r = joined[0];
        b->setString(state().active, row, col, r.text, b->runFormat(format, r.colour, r.bold));
        return;
    }
    // Reached with several looks, with text longer than a cell holds, or with an empty list when
    // no input run had text.
    QList<lx::workbook::RichRun> rich;
    rich.reserve(joined.size());
    for (const lx::workbook::HtmlRun &r : joined)
        rich << lx::workbook::RichRun{b->runFormat(format, r.colour, r.bold), r.text};
    b->setRich(state().active, row, col, rich, format);
}

void setDouble(int row, int col, double value, int format)
{
    Workbook *b = book();
    if (!b)
        return;
    if (std::isfinite(value))
        b->setNumber(state().active, row, col, value, format);
    else
        b->setString(state().active, row, col, QString(), format);
}

} // namespace

void StartAnExcelFile(int /*kind*/)
{
    ExcelState &s = state();
    s.book = std::make_unique<Workbook>();
    s.active = 1;
    // Without this, a new workbook with the same name and change count as the last one saved could
    // be taken for already written.
    s.savedName.clear();
    s.savedChanges = 0;
}

bool ExcelFileAssigned()
{
    return book() != nullptr;
}

void CloseAnExcelFile()
{
    state().book.reset();
    state().savedName.clear();
}

int ExcelSheetCount()
{
    return book() ? book()->sheetCount() : 0;
}

int AddASheet()
{
    // The active sheet stays where it was, so a caller that wants to fill the new sheet passes the
    // returned count to SetAnActiveSheet.
    return book() ? book()->addSheet() : 0;
}

void SetAnActiveSheet(int sheet)
{
    if (book() && sheet >= 1 && sheet <= book()->sheetCount())
        state().active = sheet;
}

void SetAnActiveSheetname(int sheet, const QString &name)
{
    if (book())
        book()->renameSheet(sheet, name);
}

void SetACellString(int row, int col, const QString &text)
{
    SetACellStringWithFormat(row, col, text, -1);
}

void SetACellStringWithFormat(int row, int col, const QString &text, int format)
{
    if (book())
        book()->setString(state().active, row, col, text, format);
}

void SetACellHTMLString(int row, int col, const QString &html)
{
    setHtml(row, col, html, -1);
}

void SetACellHTMLStringWithFormat(int row, int col, const QString &html, int format)
{
    setHtml(row, col, html, format);
}

void SetACellRunsWithFormat(int row, int col, std::span<const lx::workbook::HtmlRun> runs,
                            int format)
{
    setRuns(row, col, runs, format);
}

void SetACellInt(int row, int col, std::int64_t value)
{
    // Integers share the number path as double, which holds whole values exactly up to 2^53.
    setDouble(row, col, double(value), -1);
}

void SetACellIntWithFormat(int row, int col, std::int64_t value, int format)
{
    setDouble(row, col, double(value), format);
}

void SetACellDouble(int row, int col, double value)
{
    setDouble(row, col, value, -1);
}

void SetACellDoubleWithFormat(int row, int col, double value, int format)
{
    setDouble(row, col, value, format);
}

void FormatACellDefinedFormatNum(int format, int row, int col)
{
    if (book())
        book()->setFormat(state().active, row, col, format);
}

void SetAColumnWidthInChars(int col, double characters)
{
    if (book())
        book()->setColumnWidth(state().active, col, characters);
}

void ReserveExcelCells(std::int64_t cells)
{
    // Room for 16 cells a row of a full sheet at most is made at once; more cells still fit.
    constexpr std::int64_t most = std::int64_t(lx::workbook::kMaxRows) * 16;
    // The limit is applied in 64 bits before the cast, and the sign test keeps a negative count
    // from turning into a huge unsigned one.
    if (book() && cells > 0)
        book()->reserveCells(state().active, std::size_t(std::min(cells, most)));
}

void MergeCells(int firstRow, int firstCol, int lastRow, int lastCol, int /*mode*/)
{
    if (book())
        book()->merge(state().active, firstRow, firstCol, lastRow, lastCol);
}

int DefinedFormatNum0Based(int base, const QString &numberFormat, int alignment, int pattern,
                           std::int32_t background, std::int32_t fontColour,
                           std::int32_t borderColour, int fontHeight, int bold, int defaultColours)
{
    if (!book())
        return -1;
    lx::workbook::CellFormat f;
    f.base = base;
    f.numberFormat = numberFormat;
    f.alignment = alignment;
    f.pattern = pattern;
    f.background = background;
    f.fontColour = fontColour;
    f.borderColour = borderColour;
    f.fontHeight = fontHeight;
    f.bold = bold;
    f.defaultColours = defaultColours;
    return book()->defineFormat(f);
}

int WrappingFormatOf(int format)
{
    return book() ? book()->wrapFormat(format) : -1;
}

QString ExcelTargetName(const QString &fileName)
{
    // Only the letter is appended, so the typed case stays: "Report.XLS" gives "Report.XLSx". A
    // name already ending in ".xlsx" does not match and passes unchanged.
    if (fileName.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive))
        return fileName + u'x';
    return fileName;
}

bool SaveAnExcelFile(const QString &fileName)
{
    ExcelState &s = state();
    s.lastError.clear();
    if (!s.book) {
        s.lastError = QStringLiteral("no workbook is started");
        return false;
    }
    const QString target = ExcelTargetName(fileName);
    if (target != fileName)
        AddToLogFile(QStringLiteral("workbook: %1 is written as %2 (Office Open XML)")
                         .arg(fileName, target));
    // Compares the converted name, so asking for "a.xls" twice matches the stored "a.xlsx". The
    // file test forces a new write when the file has been removed since.
    if (target == s.savedName && s.book->changeCount() == s.savedChanges &&
        QFileInfo(target).isFile()) {
        s.lastSaved = target;
        return true;
    }
    const auto &write = lx::InstalledDocumentWriters().writeWorkbook;
    if (!write) {
        s.lastError = QStringLiteral("no workbook writer is installed");
        AddToLogFile(QStringLiteral("workbook: %1 not written: %2").arg(target, s.lastError));
        return false;
    }
    QString error;
    if (!write(*s.book, target, &error)) {
        s.lastError = error;
        AddToLogFile(QStringLiteral("workbook: %1 not written: %2").arg(target, error));
        return false;
    }
    // Recorded only once the writer has succeeded. Set earlier, a retry after a failed write could
    // pass the unchanged test and report success on an old file.
    s.savedName = target;
    s.savedChanges = s.book->changeCount();
    s.lastSaved = target;
    return true;
}

QString LastSavedExcelFileName()
{
    return state().lastSaved;
}

QString LastExcelError()
{
    return state().lastError;
}

const lx::workbook::Workbook *CurrentExcelWorkbook()
{
    // The caller gets no ownership: the pointer dies at the next start or close.
    return book();
}

int CurrentExcelSheet()
{
    return book() ? state().active : 0;
}
