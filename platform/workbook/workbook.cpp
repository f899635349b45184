#include "platform/workbook/workbook.h"

#include "platform/system/logging.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace lx::workbook {

namespace {

enum LogOnce : unsigned { kLogColumn = 1, kLogText = 2, kLogRows = 4, kLogMerge = 8 };

// Cuts a text to the longest cell text without splitting a surrogate pair.
QStringView cutToCellText(QStringView text)
{
    if (text.size() <= kMaxCellText)
        return text;
    qsizetype n = kMaxCellText;
    if (text[n - 1].isHighSurrogate())
        --n;
    return text.first(n);
}

// Appends text as UTF-8; a lone surrogate becomes U+FFFD.
void appendUtf8(std::string &out, QStringView text)
{
    const qsizetype n = text.size();
    const char16_t *u = text.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = u[i];
        if (c < 0x80) {
            out.push_back(char(c));
            continue;
        }
        if (c >= 0xD800 && c <= 0xDFFF) {
            if (c <= 0xDBFF && i + 1 < n && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (u[i + 1] - 0xDC00);
                ++i;
            } else {
                c = 0xFFFD;
            }
        }
        if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        }
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

// Whether a sheet other than except (0-based; -1: none) has the name, ignoring case, compared
// as QStringList::contains compares; no list of the names is made for each look.
std::function<bool(const QString &)> nameOfAnotherSheet(const std::vector<Sheet> &sheets,
                                                        int except)
{
    return [&sheets, except](const QString &candidate) {
        for (std::size_t i = 0; i < sheets.size(); ++i) {
            const QString &name = sheets[i].name;
            if (int(i) != except && name.size() == candidate.size() &&
                name.compare(candidate, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    };
}

} // namespace

double Sheet::numberOf(const Cell &cell) const
{
    double v = 0;
    std::memcpy(&v, &cell.payload, sizeof v);
    return v;
}

bool Sheet::cellsInOrder() const
{
    for (std::size_t i = 1; i < cells.size(); ++i) {
        const Cell &x = cells[i - 1];
        const Cell &y = cells[i];
        if (x.row != y.row ? x.row > y.row : x.col >= y.col)
            return false;
    }
    return true;
}

std::vector<std::size_t> Sheet::orderedCells() const
{
    std::vector<std::size_t> order(cells.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    const auto before = [this](std::size_t a, std::size_t b) {
        const Cell &x = cells[a];
        const Cell &y = cells[b];
        return x.row != y.row ? x.row < y.row : x.col < y.col;
    };
    // Lists are written row by row: most sheets are in order already.
    bool sorted = true;
    for (std::size_t i = 1; i < cells.size() && sorted; ++i)
        sorted = before(i - 1, i);
    if (sorted)
        return order;
    std::stable_sort(order.begin(), order.end(), before);
    // Of several writes to one address the last one stays.
    std::vector<std::size_t> kept;
    kept.reserve(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i + 1 < order.size() && !before(order[i], order[i + 1]))
            continue;
        kept.push_back(order[i]);
    }
    return kept;
}

Workbook::Workbook()
{
    addSheet();
}

QStringList Workbook::sheetNames() const
{
    QStringList names;
    for (const Sheet &s : m_sheets)
        names << s.name;
    return names;
}

int Workbook::addSheet()
{
    Sheet s;
    s.name = SafeSheetName(QStringLiteral("Sheet%1").arg(m_sheets.size() + 1),
                           nameOfAnotherSheet(m_sheets, -1));
    m_sheets.push_back(std::move(s));
    ++m_changes;
    return sheetCount();
}

bool Workbook::renameSheet(int sheet, const QString &name)
{
    if (sheet < 1 || sheet > sheetCount())
        return false;
    m_sheets[std::size_t(sheet - 1)].name =
        SafeSheetName(name, nameOfAnotherSheet(m_sheets, sheet - 1));
    ++m_changes;
    return true;
}

int Workbook::defineFormat(const CellFormat &format)
{
    const auto it = std::find(m_formats.begin(), m_formats.end(), format);
    if (it != m_formats.end())
        return int(it - m_formats.begin());
    m_formats.push_back(format);
    ++m_changes;
    return int(m_formats.size()) - 1;
}

int Workbook::runFormat(int base, std::int32_t fontColour, bool bold)
{
    const std::uint64_t key = std::uint64_t(std::uint32_t(base + 1)) << 33 |
                              std::uint64_t(std::uint32_t(fontColour)) << 1 | (bold ? 1 : 0);
    const auto known = m_runFormats.find(key);
    if (known != m_runFormats.end())
        return known->second;
    CellFormat f =
        base >= 0 && base < int(m_formats.size()) ? m_formats[std::size_t(base)] : CellFormat{};
    if (IsWritableColour(fontColour))
        f.fontColour = fontColour;
    if (bold)
        f.bold = 1;
    const int made = defineFormat(f);
    m_runFormats.emplace(key, made);
    return made;
}

int Workbook::wrapFormat(int base)
{
    const auto known = m_wrapFormats.find(base);
    if (known != m_wrapFormats.end())
        return known->second;
    CellFormat f =
        base >= 0 && base < int(m_formats.size()) ? m_formats[std::size_t(base)] : CellFormat{};
    f.wrap = 1;
    const int made = defineFormat(f);
    m_wrapFormats.emplace(base, made);
    return made;
}

void Workbook::logOnce(int which, const QString &line)
{
    if (m_logged & unsigned(which))
        return;
    m_logged |= unsigned(which);
    AddToLogFile(line);
}

bool Workbook::place(int sheet, int row, int col, Place &out)
{
    if (sheet < 1 || sheet > sheetCount() || row < 1)
        return false;
    if (col < 1 || col > kMaxColumns) {
        logOnce(kLogColumn, QStringLiteral("workbook: column %1 is past the last column %2 of a "
                                           "sheet; such cells are left out")
                                .arg(col)
                                .arg(kMaxColumns));
        return false;
    }
    if (row > kMaxRows) {
        const int further = (row - 1) / kMaxRows;
        const int target = sheet + further;
        while (sheetCount() < target) {
            Sheet s;
            s.name = SafeSheetName(m_sheets[std::size_t(sheet - 1)].name, sheetNames());
            m_sheets.push_back(std::move(s));
        }
        logOnce(kLogRows, QStringLiteral("workbook: rows past %1 go on to sheet %2 and after")
                              .arg(kMaxRows)
                              .arg(sheet + 1));
        sheet = target;
        row = (row - 1) % kMaxRows + 1;
    }
    out.sheet = &m_sheets[std::size_t(sheet - 1)];
    out.row = std::uint32_t(row);
    out.col = std::uint16_t(col);
    return true;
}

std::uint32_t Workbook::addText(Sheet &sheet, const QString &text, std::uint64_t &offset)
{
    QStringView cut = cutToCellText(text);
    if (cut.size() < text.size())
        logOnce(kLogText, QStringLiteral("workbook: a text of %1 units is cut to the %2 a cell "
                                         "holds")
                              .arg(text.size())
                              .arg(kMaxCellText));
    offset = sheet.pool.size();
    appendUtf8(sheet.pool, cut);
    return std::uint32_t(sheet.pool.size() - offset);
}

bool Workbook::setString(int sheet, int row, int col, const QString &text, int format)
{
    Place p;
    if (!place(sheet, row, col, p))
        return false;
    Sheet::Cell c;
    c.row = p.row;
    c.col = p.col;
    c.format = format;
    if (text.isEmpty()) {
        c.kind = CellKind::Blank;
    } else {
        c.kind = CellKind::String;
        c.length = addText(*p.sheet, text, c.payload);
    }
    p.sheet->cells.push_back(c);
    ++m_changes;
    return true;
}

bool Workbook::setNumber(int sheet, int row, int col, double value, int format)
{
    Place p;
    if (!place(sheet, row, col, p))
        return false;
    Sheet::Cell c;
    c.row = p.row;
    c.col = p.col;
    c.format = format;
    c.kind = CellKind::Number;
    std::memcpy(&c.payload, &value, sizeof value);
    p.sheet->cells.push_back(c);
    ++m_changes;
    return true;
}

bool Workbook::setRich(int sheet, int row, int col, const QList<RichRun> &runs, int format)
{
    QList<RichRun> kept;
    qsizetype total = 0;
    for (const RichRun &r : runs) {
        if (r.text.isEmpty() || total >= kMaxCellText)
            continue;
        RichRun k = r;
        if (total + k.text.size() > kMaxCellText) {
            logOnce(kLogText, QStringLiteral("workbook: a text is cut to the %1 units a cell "
                                             "holds")
                                  .arg(kMaxCellText));
            qsizetype n = kMaxCellText - total;
            if (k.text[n - 1].isHighSurrogate())
                --n;
            k.text.truncate(n);
            if (k.text.isEmpty())
                break;
        }
        total += k.text.size();
        kept << k;
    }
    if (kept.size() <= 1)
        return setString(sheet, row, col, kept.isEmpty() ? QString() : kept[0].text,
                         kept.isEmpty() ? format : kept[0].format);
    Place p;
    if (!place(sheet, row, col, p))
        return false;
    std::vector<Sheet::StoredRun> stored;
    stored.reserve(std::size_t(kept.size()));
    for (const RichRun &r : kept) {
        Sheet::StoredRun s;
        s.format = r.format;
        s.length = addText(*p.sheet, r.text, s.offset);
        stored.push_back(s);
    }
    Sheet::Cell c;
    c.row = p.row;
    c.col = p.col;
    c.format = format;
    c.kind = CellKind::Rich;
    c.payload = p.sheet->richStrings.size();
    p.sheet->richStrings.push_back(std::move(stored));
    p.sheet->cells.push_back(c);
    ++m_changes;
    return true;
}

void Workbook::reserveCells(int sheet, std::size_t cells)
{
    if (sheet < 1 || sheet > sheetCount())
        return;
    std::vector<Sheet::Cell> &stored = m_sheets[std::size_t(sheet - 1)].cells;
    stored.reserve(stored.size() + cells);
}

bool Workbook::setFormat(int sheet, int row, int col, int format)
{
    Place p;
    if (!place(sheet, row, col, p))
        return false;
    auto &cells = p.sheet->cells;
    for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
        if (it->row == p.row && it->col == p.col) {
            it->format = format;
            ++m_changes;
            return true;
        }
    }
    Sheet::Cell c;
    c.row = p.row;
    c.col = p.col;
    c.format = format;
    cells.push_back(c);
    ++m_changes;
    return true;
}

bool Workbook::merge(int sheet, int firstRow, int firstCol, int lastRow, int lastCol)
{
    if (firstRow > lastRow)
        std::swap(firstRow, lastRow);
    if (firstCol > lastCol)
        std::swap(firstCol, lastCol);
    if (firstRow == lastRow && firstCol == lastCol)
        return true;
    Place first;
    Place last;
    if (lastRow > kMaxRows || !place(sheet, firstRow, firstCol, first) ||
        !place(sheet, lastRow, lastCol, last))
        return false;
    // Overlapping ranges make a file the spreadsheet programs must repair: a range replaces
    // the ones it overlaps, and the same range given again is one range.
    auto &merges = first.sheet->merges;
    const auto overlaps = [&](const Merge &m) {
        return m.firstRow <= lastRow && firstRow <= m.lastRow && m.firstColumn <= lastCol &&
               firstCol <= m.lastColumn;
    };
    merges.erase(std::remove_if(merges.begin(), merges.end(),
                                [&](const Merge &m) {
                                    const bool same =
                                        m.firstRow == firstRow && m.lastRow == lastRow &&
                                        m.firstColumn == firstCol && m.lastColumn == lastCol;
                                    if (overlaps(m) && !same)
                                        logOnce(kLogMerge, QStringLiteral("workbook: a merged "
                                                                          "range replaces one "
                                                                          "it overlaps"));
                                    return overlaps(m);
                                }),
                 merges.end());
    merges.push_back({firstRow, firstCol, lastRow, lastCol});
    ++m_changes;
    return true;
}

bool Workbook::setColumnWidth(int sheet, int col, double characters)
{
    Place p;
    if (!place(sheet, 1, col, p))
        return false;
    p.sheet->widths.emplace_back(col, characters);
    ++m_changes;
    return true;
}

CellValue Workbook::cellAt(int sheet, int row, int col) const
{
    CellValue v;
    if (sheet < 1 || sheet > sheetCount())
        return v;
    const Sheet &s = m_sheets[std::size_t(sheet - 1)];
    for (auto it = s.cells.rbegin(); it != s.cells.rend(); ++it) {
        if (int(it->row) != row || int(it->col) != col)
            continue;
        v.kind = it->kind;
        v.format = it->format;
        const auto text = [](std::string_view u) {
            return QString::fromUtf8(u.data(), qsizetype(u.size()));
        };
        switch (it->kind) {
        case CellKind::String:
            v.text = text(s.textOf(*it));
            break;
        case CellKind::Number:
            v.number = s.numberOf(*it);
            break;
        case CellKind::Rich:
            for (const Sheet::StoredRun &r : s.richStrings[it->payload]) {
                v.runs << RichRun{r.format, text(s.textOf(r))};
                v.text += v.runs.back().text;
            }
            break;
        case CellKind::Blank:
            break;
        }
        return v;
    }
    return v;
}

QString SafeSheetName(const QString &name, const QStringList &taken)
{
    return SafeSheetName(name, [&taken](const QString &candidate) {
        return taken.contains(candidate, Qt::CaseInsensitive);
    });
}

QString SafeSheetName(const QString &name, const std::function<bool(const QString &)> &taken)
{
    QString s = name;
    for (QChar &c : s) {
        if (QStringView(u"[]:*?/\\").contains(c))
            c = u'_';
    }
    while (s.startsWith(u'\''))
        s.remove(0, 1);
    while (s.endsWith(u'\''))
        s.chop(1);
    if (s.isEmpty())
        s = QStringLiteral("Sheet");
    const auto fit = [](QString text, qsizetype room) {
        if (text.size() > room) {
            text.truncate(room);
            if (text.back().isHighSurrogate())
                text.chop(1);
            while (text.endsWith(u'\''))
                text.chop(1);
        }
        return text;
    };
    s = fit(s, kMaxSheetNameLength);
    // "History" is kept by the spreadsheet programs for themselves.
    const auto used = [&taken](const QString &candidate) {
        return taken(candidate) || candidate.compare(u"History", Qt::CaseInsensitive) == 0;
    };
    if (!used(s))
        return s;
    for (int n = 2;; ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        const QString candidate = fit(s, kMaxSheetNameLength - suffix.size()) + suffix;
        if (!used(candidate))
            return candidate;
    }
}

} // namespace lx::workbook

TColRowAndSheet ComputedExcelColAndsheet(TColRowAndSheet address)
{
    using lx::workbook::kMaxRows;
    if (address.row > kMaxRows) {
        address.sheet += (address.row - 1) / kMaxRows;
        address.row = (address.row - 1) % kMaxRows + 1;
    }
    return address;
}
