#pragma once

// The suite's one workbook in memory: named sheets of cells (strings, numbers, rich strings of
// coloured runs), merges, column widths and a table of interned cell formats. The flat calls
// (excel_calls.h) fill it; a writer of the documents library turns it into a file. Rows and
// columns are 1-based here as in the flat calls.

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace lx::workbook {

// What one sheet holds at most, and the longest cell text (UTF-16 units).
inline constexpr int kMaxRows = 1048576;
inline constexpr int kMaxColumns = 16384;
inline constexpr int kMaxCellText = 32767;
inline constexpr int kMaxSheetNameLength = 31;

// The colour value that stands for "no colour" (0x1FFFFFFF). A colour value is 0x00BBGGRR;
// any value with a bit of its top byte set (system colours, "none", "default") is written as no
// colour.
inline constexpr std::int32_t kNoColour = 0x1FFFFFFF;
inline bool IsWritableColour(std::int32_t bgr)
{
    return (std::uint32_t(bgr) >> 24) == 0;
}
// 0x00BBGGRR as 0xRRGGBB.
inline std::uint32_t BgrToRgb(std::int32_t bgr)
{
    const auto v = std::uint32_t(bgr);
    return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

// One cell format. The fields follow the arguments of DefinedFormatNum0Based in order:
//   base          0: the workbook's default font (other values are kept, not used);
//   numberFormat  the number format text ("#,##0.00", "@" for text); empty: General;
//   alignment     1 left, 2 right, 3 centred, anything else general;
//   pattern       1: the background colour fills the cell; 0: no fill;
//   background    0x00BBGGRR, no fill when it is no writable colour;
//   fontColour    0x00BBGGRR, automatic when it is no writable colour;
//   borderColour  0x00BBGGRR of a thin border round the cell; kNoColour (536870911): none;
//   fontHeight    twentieths of a point; -1 (or any value not above 0): the default size;
//   bold          1 bold, 0 regular;
//   defaultColours 1 when the colours are the style's defaults rather than the column's own;
//                 it is kept with the format and changes nothing in the file;
//   wrap          1: the cell's text wraps within its column (no argument sets it; see
//                 WrappingFormatOf).
struct CellFormat
{
    int base = 0;
    QString numberFormat;
    int alignment = 0;
    int pattern = 0;
    std::int32_t background = kNoColour;
    std::int32_t fontColour = kNoColour;
    std::int32_t borderColour = kNoColour;
    int fontHeight = -1;
    int bold = 0;
    int defaultColours = 0;
    int wrap = 0;

    friend bool operator==(const CellFormat &, const CellFormat &) = default;
};

enum class CellKind : std::uint8_t { String, Number, Rich, Blank };

// One run of a rich string: its text and the format of its font (colour, bold, size).
struct RichRun
{
    int format = -1;
    QString text;
};

// A cell as read back from the model.
struct CellValue
{
    CellKind kind = CellKind::Blank;
    int format = -1; // -1: no format
    QString text;    // String; for Rich the runs joined
    double number = 0;
    QList<RichRun> runs; // Rich only
};

struct Merge
{
    int firstRow = 0;
    int firstColumn = 0;
    int lastRow = 0;
    int lastColumn = 0;
};

// A sheet's cells as stored: compact records over one UTF-8 text pool, in the order written.
// A later write to the same address replaces an earlier one.
class Sheet
{
public:
    struct Cell
    {
        std::uint32_t row = 0; // 1-based
        std::uint16_t col = 0; // 1-based
        CellKind kind = CellKind::Blank;
        std::int32_t format = -1;
        std::uint32_t length = 0;  // UTF-8 bytes of a string
        std::uint64_t payload = 0; // string: pool offset; rich: index of its runs; number: bits
    };
    struct StoredRun
    {
        std::int32_t format = -1;
        std::uint64_t offset = 0;
        std::uint32_t length = 0;
    };

    QString name;
    std::vector<Cell> cells;
    std::string pool;
    std::vector<std::vector<StoredRun>> richStrings;
    std::vector<Merge> merges;
    std::vector<std::pair<int, double>> widths; // column, width in characters; later wins

    double numberOf(const Cell &cell) const;
    std::string_view textOf(const Cell &cell) const
    {
        return std::string_view(pool).substr(cell.payload, cell.length);
    }
    std::string_view textOf(const StoredRun &run) const
    {
        return std::string_view(pool).substr(run.offset, run.length);
    }
    // The cells' indexes in row and column order, each address once (its last write).
    std::vector<std::size_t> orderedCells() const;
    // Whether the cells were written in row and column order, each address once: then they
    // are their own order.
    bool cellsInOrder() const;
};

class Workbook
{
public:
    Workbook();

    int sheetCount() const { return int(m_sheets.size()); }
    // Adds a sheet named "Sheet<n>" (made unique); returns its number (1-based).
    int addSheet();
    // Renames sheet (1-based) to SafeSheetName of name among the other sheets' names. False for
    // no such sheet.
    bool renameSheet(int sheet, const QString &name);
    const Sheet &sheet(int sheet) const { return m_sheets[std::size_t(sheet - 1)]; }
    QStringList sheetNames() const;

    // Interns format: the same fields give the same number (0-based).
    int defineFormat(const CellFormat &format);
    const std::vector<CellFormat> &formats() const { return m_formats; }
    // The format of a run: base (or the defaults for -1) with the run's font colour and bold.
    int runFormat(int base, std::int32_t fontColour, bool bold);
    // The format of base (or the defaults for -1) whose text wraps within its column.
    int wrapFormat(int base);

    // Cell writers; sheet, row and column 1-based. A row past kMaxRows goes on to the sheet
    // kMaxRows rows further (added, named after this one, when missing); a column past
    // kMaxColumns or below 1 is not written, and a text past kMaxCellText units is cut; each
    // case has a log line (once per workbook). False when nothing was written.
    bool setString(int sheet, int row, int col, const QString &text, int format = -1);
    bool setNumber(int sheet, int row, int col, double value, int format = -1);
    // runs of one run become a string in that run's format; an empty text a blank cell.
    bool setRich(int sheet, int row, int col, const QList<RichRun> &runs, int format = -1);
    // Gives the cell at that address the format (a blank cell when none is there).
    bool setFormat(int sheet, int row, int col, int format);
    // A one-cell range writes nothing (and is true); corners are put in order; a range replaces
    // the earlier ranges it overlaps (the same range given twice is kept once).
    bool merge(int sheet, int firstRow, int firstCol, int lastRow, int lastCol);
    bool setColumnWidth(int sheet, int col, double characters);

    // The cell last written at an address (Blank kind when none).
    CellValue cellAt(int sheet, int row, int col) const;

    // Makes room for cells more cells on sheet (1-based), so that a long list's cells are
    // stored without moving the ones before them.
    void reserveCells(int sheet, std::size_t cells);

    // Counts every change, so that a writer can tell an unchanged model.
    std::uint64_t changeCount() const { return m_changes; }

private:
    struct Place
    {
        Sheet *sheet = nullptr;
        std::uint32_t row = 0;
        std::uint16_t col = 0;
    };
    bool place(int sheet, int row, int col, Place &out);
    std::uint32_t addText(Sheet &sheet, const QString &text, std::uint64_t &offset);
    void logOnce(int which, const QString &line);

    std::vector<Sheet> m_sheets;
    std::vector<CellFormat> m_formats;
    // The run formats already made, by base, colour and bold.
    std::unordered_map<std::uint64_t, int> m_runFormats;
    // The wrapping formats already made, by base.
    std::unordered_map<int, int> m_wrapFormats;
    std::uint64_t m_changes = 0;
    unsigned m_logged = 0;
};

// A sheet name that the workbook format accepts: "[", "]", ":", "*", "?", "/" and "\" become
// "_", apostrophes at either end go, an empty result is "Sheet", the name keeps to 31 units; a
// name already in taken (ignoring case) gets " (2)", " (3)" ... (cut so that it still fits).
QString SafeSheetName(const QString &name, const QStringList &taken);
// The same, with taken telling whether a candidate name is in use (ignoring case).
QString SafeSheetName(const QString &name, const std::function<bool(const QString &)> &taken);

} // namespace lx::workbook

// A cell address of the flat calls: column, row, sheet (1-based, 32-bit signed).
struct TColRowAndSheet
{
    std::int32_t col = 1;
    std::int32_t row = 1;
    std::int32_t sheet = 1;
};

// The address where a row of a long list lands: rows past 1,048,576 go on to the following
// sheets, that many rows each (row 1 of sheet s + 1 follows the last row of sheet s).
TColRowAndSheet ComputedExcelColAndsheet(TColRowAndSheet address);
