#include "platform/documents/workbook_writer.h"

#include "platform/system/paths.h"
#include "platform/system/safe_save.h"
#include "platform/workbook/workbook.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>
#include <xlsxwriter.h>

namespace lx::documents {

namespace {

using lx::workbook::CellFormat;
using lx::workbook::CellKind;
using lx::workbook::Sheet;

// libxlsxwriter takes 0 for "no colour": black is its own value.
lxw_color_t colourOf(std::int32_t bgr)
{
    const std::uint32_t rgb = lx::workbook::BgrToRgb(bgr);
    return rgb == 0 ? lxw_color_t(LXW_COLOR_BLACK) : lxw_color_t(rgb);
}

lxw_format *makeFormat(lxw_workbook *wb, const CellFormat &f)
{
    lxw_format *format = workbook_add_format(wb);
    if (!format)
        return nullptr;
    if (!f.numberFormat.isEmpty())
        format_set_num_format(format, f.numberFormat.toUtf8().constData());
    switch (f.alignment) {
    case 1:
        format_set_align(format, LXW_ALIGN_LEFT);
        break;
    case 2:
        format_set_align(format, LXW_ALIGN_RIGHT);
        break;
    case 3:
        format_set_align(format, LXW_ALIGN_CENTER);
        break;
    default:
        break;
    }
    if (f.pattern == 1 && lx::workbook::IsWritableColour(f.background)) {
        format_set_pattern(format, LXW_PATTERN_SOLID);
        format_set_bg_color(format, colourOf(f.background));
    }
    if (lx::workbook::IsWritableColour(f.fontColour))
        format_set_font_color(format, colourOf(f.fontColour));
    if (lx::workbook::IsWritableColour(f.borderColour)) {
        format_set_border(format, LXW_BORDER_THIN);
        format_set_border_color(format, colourOf(f.borderColour));
    }
    if (f.fontHeight > 0)
        format_set_font_size(format, f.fontHeight / 20.0);
    if (f.bold)
        format_set_bold(format);
    if (f.wrap)
        format_set_text_wrap(format);
    return format;
}

// Registers a merge without writing its cells: libxlsxwriter's own merge call writes blank
// cells into every row of the range at once, which in constant-memory mode would close the
// first row before its other cells come. The range list belongs to the worksheet, which frees
// its entries.
bool addMerge(lxw_worksheet *ws, const lx::workbook::Merge &m)
{
    if (ws->merged_range_count == UINT16_MAX)
        return false;
    auto *range = static_cast<lxw_merged_range *>(std::calloc(1, sizeof(lxw_merged_range)));
    if (!range)
        return false;
    range->first_row = lxw_row_t(m.firstRow - 1);
    range->last_row = lxw_row_t(m.lastRow - 1);
    range->first_col = lxw_col_t(m.firstColumn - 1);
    range->last_col = lxw_col_t(m.lastColumn - 1);
    STAILQ_INSERT_TAIL(ws->merged_ranges, range, list_pointers);
    ++ws->merged_range_count;
    return true;
}

// The text as libxlsxwriter takes it. A cell text holding "_xHHHH_" (four hex digits) would be
// read back as the character HHHH, which is how the format writes control characters: its
// underscore is written as "_x005F_" so that the text reads back as it was.
void EscapedText(std::string_view text, std::string &out)
{
    out.clear();
    std::size_t from = 0;
    for (std::size_t at = text.find("_x"); at != std::string_view::npos;
         at = text.find("_x", at + 1)) {
        if (at + 7 > text.size() || text[at + 6] != '_' ||
            !std::all_of(text.begin() + long(at) + 2, text.begin() + long(at) + 6,
                         [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
            continue;
        out.append(text.substr(from, at - from));
        out.append("_x005F_");
        from = at + 1;
    }
    out.append(text.substr(from));
}

// In constant-memory mode each sheet holds a row of cell pointers as wide as the format
// (128 KiB) until the workbook closes; a thousand sheets then take and clear fresh memory each.
// Once the sheet's last row is written out nothing reads that row again, so it is freed here
// and the next sheet takes the same memory. The row is kept when a cell is still in it.
void ReleaseRowOfCells(lxw_worksheet *ws)
{
    if (!ws->optimize || !ws->array)
        return;
    lxw_worksheet_write_single_row(ws);
    if (ws->dim_colmin <= ws->dim_colmax) {
        for (lxw_col_t col = ws->dim_colmin; col <= ws->dim_colmax && col < LXW_COL_MAX; ++col)
            if (ws->array[col])
                return;
    }
    std::free(ws->array);
    ws->array = nullptr;
}

class XlsxFile
{
public:
    XlsxFile(const lx::workbook::Workbook &book, const QByteArray &path, const QByteArray &tmpdir)
        : m_book(book)
    {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        m_tmpdir = tmpdir;
        options.tmpdir = m_tmpdir.isEmpty() ? nullptr : m_tmpdir.data();
        m_wb = workbook_new_opt(path.constData(), &options);
    }
    ~XlsxFile()
    {
        if (m_wb)
            workbook_close(m_wb); // only after a failure: frees what was made
    }
    XlsxFile(const XlsxFile &) = delete;
    XlsxFile &operator=(const XlsxFile &) = delete;

    bool write(QString &error)
    {
        if (!m_wb) {
            error = QStringLiteral("the workbook cannot be started");
            return false;
        }
        m_formats.assign(m_book.formats().size(), nullptr);
        for (int s = 1; s <= m_book.sheetCount(); ++s) {
            if (!writeSheet(m_book.sheet(s), error))
                return false;
        }
        const lxw_error err = workbook_close(m_wb);
        m_wb = nullptr;
        if (err != LXW_NO_ERROR) {
            error = QString::fromUtf8(lxw_strerror(err));
            return false;
        }
        return true;
    }

private:
    lxw_format *format(int index)
    {
        if (index < 0 || std::size_t(index) >= m_formats.size())
            return nullptr;
        lxw_format *&f = m_formats[std::size_t(index)];
        if (!f)
            f = makeFormat(m_wb, m_book.formats()[std::size_t(index)]);
        return f;
    }

    const char *zeroEnded(std::string_view text)
    {
        EscapedText(text, m_text);
        return m_text.c_str();
    }

    bool writeSheet(const Sheet &sheet, QString &error)
    {
        lxw_worksheet *ws = workbook_add_worksheet(m_wb, sheet.name.toUtf8().constData());
        if (!ws) {
            error = QStringLiteral("the sheet \"%1\" cannot be added").arg(sheet.name);
            return false;
        }
        for (const auto &[col, width] : sheet.widths)
            worksheet_set_column(ws, lxw_col_t(col - 1), lxw_col_t(col - 1), width, nullptr);
        for (const lx::workbook::Merge &m : sheet.merges) {
            if (!addMerge(ws, m)) {
                error = QStringLiteral("too many merged ranges on \"%1\"").arg(sheet.name);
                return false;
            }
        }
        std::vector<lxw_rich_string_tuple> tuples;
        std::vector<lxw_rich_string_tuple *> pointers;
        std::vector<std::string> pieces;
        // Most sheets are written in order: their cells are taken as they are.
        const bool inOrder = sheet.cellsInOrder();
        const std::vector<std::size_t> order =
            inOrder ? std::vector<std::size_t>() : sheet.orderedCells();
        const std::size_t count = inOrder ? sheet.cells.size() : order.size();
        for (std::size_t k = 0; k < count; ++k) {
            const Sheet::Cell &c = sheet.cells[inOrder ? k : order[k]];
            const lxw_row_t row = c.row - 1;
            const lxw_col_t col = c.col - 1;
            lxw_error err = LXW_NO_ERROR;
            switch (c.kind) {
            case CellKind::String:
                err = worksheet_write_string(ws, row, col, zeroEnded(sheet.textOf(c)),
                                             format(c.format));
                break;
            case CellKind::Number:
                err = worksheet_write_number(ws, row, col, sheet.numberOf(c), format(c.format));
                break;
            case CellKind::Blank:
                if (c.format >= 0)
                    err = worksheet_write_blank(ws, row, col, format(c.format));
                break;
            case CellKind::Rich: {
                const auto &runs = sheet.richStrings[c.payload];
                tuples.resize(runs.size());
                pieces.resize(runs.size());
                pointers.clear();
                for (std::size_t r = 0; r < runs.size(); ++r) {
                    EscapedText(sheet.textOf(runs[r]), pieces[r]);
                    tuples[r].format = format(runs[r].format);
                    tuples[r].string = pieces[r].data();
                    pointers.push_back(&tuples[r]);
                }
                pointers.push_back(nullptr);
                err = worksheet_write_rich_string(ws, row, col, pointers.data(), format(c.format));
                break;
            }
            }
            if (err != LXW_NO_ERROR) {
                error = QStringLiteral("row %1 column %2 of \"%3\": %4")
                            .arg(c.row)
                            .arg(c.col)
                            .arg(sheet.name, QString::fromUtf8(lxw_strerror(err)));
                return false;
            }
        }
        ReleaseRowOfCells(ws);
        return true;
    }

    const lx::workbook::Workbook &m_book;
    lxw_workbook *m_wb = nullptr;
    QByteArray m_tmpdir;
    std::vector<lxw_format *> m_formats;
    std::string m_text;
};

} // namespace

bool WriteWorkbookFile(const lx::workbook::Workbook &book, const QString &fileName, QString *error)
{
    QString reason;
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (QFileInfo(lx::ResolvedWriteTarget(fileName)).isDir())
        return fail(QStringLiteral("%1 is a folder").arg(fileName));
    const QString runDir = lx::SuiteRuntimeDir();
    {
        // The workbook is written straight into the temporary file beside the target, which
        // libxlsxwriter opens again by its descriptor's name, and renamed once complete.
        lx::AtomicFileWriter out;
        if (!out.Open(fileName, &reason))
            return fail(reason);
        const QByteArray opened = "/proc/self/fd/" + QByteArray::number(out.Handle());
        if (QFileInfo::exists(QString::fromLatin1(opened))) {
            XlsxFile file(book, opened, QFile::encodeName(runDir));
            if (!file.write(reason)) {
                out.Cancel();
                return fail(reason);
            }
            return out.Commit(&reason) || fail(reason);
        }
        out.Cancel();
    }
    // Without that name the workbook is made in a scratch file and copied into place.
    QTemporaryFile scratch((runDir.isEmpty() ? QStringLiteral("/tmp") : runDir) +
                           QStringLiteral("/workbook-XXXXXX.xlsx"));
    if (!scratch.open())
        return fail(QStringLiteral("no scratch file: %1").arg(scratch.errorString()));
    scratch.close();
    {
        XlsxFile file(book, QFile::encodeName(scratch.fileName()), QFile::encodeName(runDir));
        if (!file.write(reason))
            return fail(reason);
    }
    QFile made(scratch.fileName());
    if (!made.open(QIODevice::ReadOnly))
        return fail(made.errorString());
    const bool ok = lx::SaveFileAtomically(
        fileName,
        [&made](const lx::ChunkSink &sink) {
            QByteArray piece;
            while (!(piece = made.read(qint64(1) << 20)).isEmpty()) {
                if (!sink(piece))
                    return false;
            }
            return made.error() == QFileDevice::NoError;
        },
        &reason);
    return ok || fail(reason);
}

} // namespace lx::documents
