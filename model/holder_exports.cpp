// The holder's whole-list exports as tab-delimited text and XML, and the plain-text export of
// several lists under one base name.

#include "model/work_derived.h"
#include "platform/dialogs/dialogs.h"
#include "platform/files/file_name_cleaning.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/system/safe_save.h"
#include "platform/system/tools.h"
#include "platform/text/utf16_text.h"
#include "runtime/lists/export_cells.h"
#include "runtime/text_forms.h"

#include <QDir>
#include <QFileInfo>

#include <charconv>

namespace {

// Clears the list's plain-text export flag when the export ends, however it ends.
class PlainTextExport
{
public:
    // The list is held by reference and must outlive this object. The destructor sets the flag to
    // false rather than back to an earlier value, so two of these must not overlap on one list:
    // the end of the inner one would clear the flag for the outer.
    explicit PlainTextExport(TLXBaseLemmaMatchCapableList &list) : m_list(list)
    {
        m_list.plain_text_export = true;
    }
    ~PlainTextExport() { m_list.plain_text_export = false; }
    // A copy's destructor would clear the flag while the first object still needs it, so copying
    // is ruled out.
    PlainTextExport(const PlainTextExport &) = delete;
    PlainTextExport &operator=(const PlainTextExport &) = delete;

private:
    TLXBaseLemmaMatchCapableList &m_list;
};

// Appends one value of a text line: the cell's text, in angle brackets when the cell asks for
// them or is a hidden cell taken only because hidden cells are included, else after the hit's
// place when the cell has one; tabs and line breaks become blanks. A plain cell is appended
// as it is formatted, without a string of its own.
void appendTextValue(QString &line, TLXBaseLemmaMatchCapableList &list, TGrid_data_rec &cell)
{
    const bool plain = cell.data_type != kConcLineDataType && !cell.angle_brackets &&
                       !cell.angle_brackets_in_text && !cell.hidden &&
                       !(cell.search_word_position > 0 && cell.search_word_length > 0);
    if (plain) {
        if (cell.text.isEmpty())
            AppendDataAsString(line, cell);
        else
            AppendTabDelimitedSafe(line, cell.text);
        return;
    }
    // This call formats the cell in place, which is why the cell is not const, and for a
    // concordance line it returns the left part, the hit and the right part joined.
    const QString text = list.DoExportaCellToTXT(cell, cell.data_column);
    // DoExportaCellToTXT has already put the brackets on when angle_brackets is set, so this case
    // must come first: a hidden cell that also has the flag would otherwise get two pairs. In the
    // last special case a hit at 5 of length 3 puts "(search_word_position 5, length 3) " before
    // the text.
    if (cell.angle_brackets)
        AppendTabDelimitedSafe(line, text);
    else if (cell.angle_brackets_in_text || cell.hidden)
        AppendTabDelimitedSafe(line, Angle_Bracketed(text));
    else if (cell.search_word_position > 0 && cell.search_word_length > 0)
        AppendTabDelimitedSafe(line,
                               lx::Format(QStringLiteral("(search_word_position %d, length %d) "),
                                          {cell.search_word_position, cell.search_word_length}) +
                                   text);
    else
        AppendTabDelimitedSafe(line, text);
}

} // namespace

bool TLantrovexholder::SaveListAsTXT(TLXBaseLemmaMatchCapableList *aList, const QString &fname)
{
    if (!aList || aList->TotalRowCount() == 0)
        return false;
    const PinnedSettings pinned;
    CheckExportSettings();
    // Set only after the early return and kept until the function ends, so it covers the whole run
    // of produce, which SaveLinesAsUtf16 calls below.
    const PlainTextExport flag(*aList);
    const bool includeHidden = export_settings.include_hidden_fields;
    const QString variant =
        u'\t' + Angle_Bracketed(
                    lx::FormatRes(u"_LXAdjNoun", {lx::Res(u"_LXLemma"), lx::Res(u"_LXVariant")}));
    const QString deleted = u'\t' + Angle_Bracketed(lx::Res(u"_LXDeleted"));

    // The lines go out as they are made; a list that gives none writes no file.
    bool empty = true;
    const auto produce = [&](lx::Utf16LineBlocks &out) {
        TGridDataArrayRec row;
        ThrottledYield yield;
        const int rows = aList->TotalRowCount();
        // Row 0 is the heading row and data rows count from 1, so the loop runs up to and
        // including rows. EntryDetailsAsGridDataRecs refills the same row record each time;
        // nothing in it may be kept for a later turn.
        for (int r = 0; r <= rows; ++r) {
            // The clock is read every 64 rows.
            if (r % 64 == 0)
                yield();
            if (!aList->IsAnExportableGridRow(r) ||
                !aList->EntryDetailsAsGridDataRecs(r, includeHidden, row))
                continue;
            QString &line = out.text();
            // Tells whether a cell has been taken, not whether the line has text: an exported cell
            // that is empty still counts, so its tab is written and the later values stay in their
            // columns.
            bool any = false;
            for (TGrid_data_rec &cell : row.cells) {
                // A column left out gives no tab either, so the columns close up: of A, B and C
                // with B not exported, the line is A, tab, C, followed by the closing field.
                if (!cell.exported)
                    continue;
                if (any)
                    line += u'\t';
                appendTextValue(line, *aList, cell);
                any = true;
            }
            if (!any) {
                out.dropLine();
                continue;
            }
            // Every line kept ends in one more field, empty for ordinary rows and for the heading
            // row, so that all lines have the same number of tabs. A row that is both a variant
            // and deleted is marked as a variant only.
            if (row.lemma_variant)
                line += variant;
            else if (row.deleted)
                line += deleted;
            else
                line += u'\t';
            // A line that cannot be ended is a failed write, not an empty list. Clearing empty
            // here makes the code after the save report the failure.
            if (!out.endLine()) {
                empty = false;
                return false;
            }
        }
        // When every row was skipped or dropped, the false returned here stops the save, and empty
        // stays true so that no failure message is shown for it.
        empty = out.lineCount() == 0;
        return !empty;
    };
    if (!lx::SaveLinesAsUtf16(fname, produce)) {
        if (!empty)
            lx::FailedToSave(nullptr, fname);
        return false;
    }
    return true;
}

bool TLantrovexholder::SaveListAsXML(TLXBaseLemmaMatchCapableList *aList, const QString &fname)
{
    if (!aList)
        return false;
    const PinnedSettings pinned;
    CheckExportSettings();
    const QString outer = ColumnHeadingAsXMLName(QStringLiteral("Lantrovex Tools"), 0);
    const QString kind = ColumnHeadingAsXMLName(ListTypeAsString(aList->ListType()), 0);

    const auto produce = [&](const lx::ChunkSink &sink) {
        // The text goes out in pieces of about a megabyte.
        QString text = QStringLiteral("\uFEFF<") + outer + QStringLiteral(">\r\n<") + kind +
                       QStringLiteral(">\r\n");
        QByteArray bytes;
        // The limit of 1 << 19 counts UTF-16 units, 524,288 of them at two bytes each. One unit
        // never needs more than three bytes in UTF-8, hence the reserve. The text is emptied
        // before the sink's answer is known, so a piece that fails cannot be sent again, and the
        // callers stop on false.
        const auto flush = [&](bool always) {
            if (!always && text.size() < (1 << 19))
                return true;
            bytes.resize(0);
            bytes.reserve(text.size() * 3);
            bytes.append(text.toUtf8());
            text.resize(0);
            return sink(bytes);
        };
        // Each column's element name, made once: the heading of a column is the same in every
        // row.
        QList<std::pair<QString, QString>> names;
        // The list grows before the reference into it is taken, because growing may move its
        // elements. The reference returned is good only until the next call, and the loop below
        // uses it up within one cell. A changed heading makes the name again.
        const auto nameOf = [&names](const TGrid_data_rec &cell) -> const QString & {
            if (cell.data_column >= names.size())
                names.resize(cell.data_column + 1);
            auto &[heading, name] = names[cell.data_column];
            if (name.isEmpty() || heading != cell.heading) {
                heading = cell.heading;
                name = ColumnHeadingAsXMLName(cell.heading, cell.data_column + 1);
            }
            return name;
        };
        TGridDataArrayRec row;
        ThrottledYield yield;
        // A list without rows writes no heading row either.
        const int rows = aList->TotalRowCount();
        for (int r = 0; rows > 0 && r <= rows; ++r) {
            // The clock is read every 64 rows.
            if (r % 64 == 0)
                yield();
            if (!aList->IsAnExportableGridRow(r))
                continue;
            // Sixteen characters hold any 32-bit int, and to_chars writes no closing zero, so the
            // view takes its end from the returned pointer. Both tags of the row use it: row 12
            // gives Row_12 in each.
            char digits[16];
            const QLatin1StringView number(digits,
                                           std::to_chars(digits, digits + sizeof digits, r).ptr);
            text += QLatin1StringView("\t<Row_");
            text += number;
            text += QLatin1StringView(">\r\n");
            // The row's element is opened before its cells are asked for and closed whatever the
            // answer, so a row that gives no cells still leaves a well-formed, empty element.
            // Hidden columns are not asked for here, unlike in the text export.
            if (aList->EntryDetailsAsGridDataRecs(r, false, row)) {
                for (TGrid_data_rec &cell : row.cells) {
                    if (!cell.exported)
                        continue;
                    // As DoExportaCellToXML gives it, written straight into the text.
                    const QString &name = nameOf(cell);
                    text += QLatin1StringView("\t\t<");
                    text += name;
                    text += QLatin1StringView(">\"");
                    if (cell.text.isEmpty())
                        AppendDataAsString(text, cell);
                    else
                        AppendXMLSafeValue(text, cell.text);
                    text += QLatin1StringView("\"</");
                    text += name;
                    text += QLatin1StringView(">\r\n");
                }
            }
            text += QLatin1StringView("\t</Row_");
            text += number;
            text += QLatin1StringView(">\r\n");
            if (!flush(false))
                return false;
        }
        text += QStringLiteral("</") + kind + QStringLiteral(">\r\n</") + outer + u'>';
        // The last piece goes out whatever its size; without this a short list would never reach
        // the sink.
        return flush(true);
    };
    if (!lx::SaveFileAtomically(fname, produce)) {
        lx::FailedToSave(nullptr, fname);
        return false;
    }
    return true;
}

namespace {

// Only the list type's part goes through the cleaning; base is used as it stands and may hold a
// folder. With base "/x/a" and a type text of "Concord" that needs no cleaning, the result is
// "/x/a__CONCORD.txt".
QString exportedListFilename(const QString &base, TLantrovexList lt)
{
    return base + QStringLiteral("__") +
           lx::AcceptableFilename(ListTypeAsString(lt).toUpper(), QStringLiteral("LIST"),
                                  lx::kMaxFileNameBytes - 8) +
           QStringLiteral(".txt");
}

} // namespace

std::optional<QStringList> TLantrovexholder::ExportedDetailsOfAList(const QString &base_fname,
                                                                    QStringList &series,
                                                                    TLantrovexList lt,
                                                                    const QStringList &notes)
{
    const QString fname = exportedListFilename(base_fname, lt);
    if (!lx::SaveLinesAsUtf16(fname, notes)) {
        lx::FailedToSave(nullptr, fname);
        return std::nullopt;
    }
    // The series takes in only files that were written; a failed save has returned before this.
    series.append(fname);
    return QStringList{lx::Format(QStringLiteral("<Name=\"%s\";Value=\"%s\">"),
                                  {lx::Res(u"_LXList").toUpper(), lx::Res(u"_LXNotes").toUpper()})};
}

// Only a null list gives no value. The headers come back even when SaveListAsTXT writes nothing,
// as for a list without rows, so whether a file was made shows in series and not in the result.
// SaveListAsTXT gives its own failure message, so none is added here.
std::optional<QStringList>
TLantrovexholder::ExportedDetailsOfAList(const QString &base_fname, QStringList &series,
                                         TLantrovexList lt, TLXBaseLemmaMatchCapableList *aList)
{
    if (!aList)
        return std::nullopt;
    const QString fname = exportedListFilename(base_fname, lt);
    QStringList headers = aList->ExportAsTabDelimitedTextHeaders();
    if (SaveListAsTXT(aList, fname))
        series.append(fname);
    return headers;
}

// Returns an empty string when the user declines, which callers must test before using it. The
// name has no extension, and its time comes from the caller.
QString TLantrovexholder::SetupPlainTextExportFilename(const QDateTime &now)
{
    const QString tool = Tool_Name(current_tool_var);
    if (!lx::OKToDoX(nullptr, lx::Format(QStringLiteral("Export %s data as plain text"), {tool}),
                     6700))
        return {};
    QString folder = GetUserReadWriteFolder();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    const QString opened = QFileInfo(OpenedFilename).completeBaseName();
    // The folder stays outside the cleaning so that its separators are kept. An opened file
    // "my.data.abc" gives "my.data", as only the last extension is dropped.
    return folder +
           lx::AcceptableFilename(
               tool + u'_' + opened + u'_' +
               lx::Format(QStringLiteral("LX%d_(exported_%s)"),
                          {8, lx::FormatDateTime(QStringLiteral("yyyy_mm_dd_hh_nn"), now)}));
}
