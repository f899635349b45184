#pragma once

// The spreadsheet library's flat calls over the one workbook of the process (workbook.h).
// Rows, columns and sheets count from 1; format numbers from 0 (DefinedFormatNum0Based). A call
// made while no workbook is started does nothing (a value call answers 0 or false).

#include "platform/workbook/html_cell.h"
#include "platform/workbook/workbook.h"

#include <QString>

#include <cstdint>
#include <span>

// Starts a new workbook of one sheet, dropping one not closed; kind is not consulted.
void StartAnExcelFile(int kind);
// Whether a workbook is started and not yet closed.
bool ExcelFileAssigned();
// Drops the workbook (unsaved changes are lost).
void CloseAnExcelFile();

int ExcelSheetCount();
// Adds a sheet after the last; returns the new count.
int AddASheet();
// Makes sheet (1-based) the one the cell calls write; an unknown sheet changes nothing.
void SetAnActiveSheet(int sheet);
// Names sheet (1-based) by the sheet-name rules (lx::workbook::SafeSheetName).
void SetAnActiveSheetname(int sheet, const QString &name);

void SetACellString(int row, int col, const QString &text);
void SetACellStringWithFormat(int row, int col, const QString &text, int format);
// A cell given as HTML (lx::workbook::HtmlCellRuns): one run is a plain string in that run's
// look, several runs a rich string; format is the cell's own format (-1: none).
void SetACellHTMLString(int row, int col, const QString &html);
void SetACellHTMLStringWithFormat(int row, int col, const QString &html, int format);
// A cell of coloured runs, written as SetACellHTMLStringWithFormat writes the HTML of those runs
// (each in its own font tag): neighbouring runs of one look are joined, empty ones dropped.
void SetACellRunsWithFormat(int row, int col, std::span<const lx::workbook::HtmlRun> runs,
                            int format);
void SetACellInt(int row, int col, std::int64_t value);
void SetACellIntWithFormat(int row, int col, std::int64_t value, int format);
// A value that is not finite leaves the cell empty (with the format).
void SetACellDouble(int row, int col, double value);
void SetACellDoubleWithFormat(int row, int col, double value, int format);
void FormatACellDefinedFormatNum(int format, int row, int col);
void SetAColumnWidthInChars(int col, double characters);
// Makes room for cells more cells on the active sheet (a list's rows times its columns).
void ReserveExcelCells(std::int64_t cells);
// Merges the range; a one-cell range is no merge. mode is not consulted.
void MergeCells(int firstRow, int firstCol, int lastRow, int lastCol, int mode);

// Defines (or finds) a cell format; the arguments are lx::workbook::CellFormat's fields in
// order, whose comment says what each selects. Returns its number, -1 with no workbook.
int DefinedFormatNum0Based(int base, const QString &numberFormat, int alignment, int pattern,
                           std::int32_t background, std::int32_t fontColour,
                           std::int32_t borderColour, int fontHeight, int bold, int defaultColours);

// The format that is format (-1: the defaults) with its text wrapping within the column; -1
// with no workbook.
int WrappingFormatOf(int format);

// Writes the workbook through the installed workbook writer (lx::DocumentWriters). The file
// format is Office Open XML whatever the name: a name ending in ".xls" is written as
// "<name>.xlsx" (logged; LastSavedExcelFileName gives the name written). A workbook unchanged
// since it was saved under that name, whose file is still there, is not written again. False
// when no workbook is started, no writer is installed or the writer fails (the old file is
// kept; LastExcelError says why).
[[nodiscard]] bool SaveAnExcelFile(const QString &fileName);
QString LastSavedExcelFileName();
QString LastExcelError();

// The name a workbook is written under: ".xls" (any case) becomes ".xlsx".
QString ExcelTargetName(const QString &fileName);

// The workbook of the flat calls and its active sheet (null / 0 when none is started).
const lx::workbook::Workbook *CurrentExcelWorkbook();
int CurrentExcelSheet();
