/*
 * Gathers the words of successive key-word lists into one ordered tree and fills a workbook with
 * three shared sheets followed by a sheet per list. The batch branch of DoStartAnExcelFile
 * prepares the shared sheets, ExportSalientaListToWorkbook then runs once per list, and
 * WriteBatchSummaryWorkbook turns the tree into the two summary sheets and closes the workbook.
 * The list number taken from the run's counters ties these together, since it fixes a list's
 * sheet, its column on sheet 3 and its count in the tree. Cell calls go to whichever sheet was
 * last made active, so each block of writing selects its sheet first.
 */
#include "lexis/salienta_workbook.h"

#include "lexis/salienta_holder.h"
#include "model/general_trees.h"
#include "platform/dialogs/dialogs.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/text/locale_collation.h"
#include "platform/workbook/excel_calls.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// The sheets a batch workbook starts with, and the column of sheet 3 that lists each key-word
// list's words: list E has sheet E + 3 and column E + 1.
constexpr int kFixedSheets = 3;
// Column 1 of sheet 3 stays free, so lists 1 to 16383 fit.
constexpr int kMaxColumns = 16384;

QString slTitleCased(const QString &text)
{
    return text.isEmpty() ? text : text.left(1).toUpper() + text.mid(1);
}

int slTitleFormat()
{
    return DefinedFormatNum0Based(0, QString(), 0, 0, lx::workbook::kNoColour,
                                  lx::workbook::kNoColour, lx::workbook::kNoColour, -1, 1, 1);
}

} // namespace

// Words that compare as 0 are one key to the map, which keeps the spelling that came first. The
// comparison must give the same answers for as long as the tree lives, or lookups go astray.
bool TSLExcelTree::Less::operator()(const QString &a, const QString &b) const
{
    return Compare2Strings(a, b) < 0;
}

void TSLExcelTree::Seed_Tree(bool unicode, std::uint32_t lcid, int codePage)
{
    // The export calls this for every list, but only the first call's format and language decide
    // the seed keys.
    if (m_seeded)
        return;
    m_seeded = true;
    for (int i = 0; i < TBase_Tree::SeedCount; ++i) {
        // An 8-bit word is held as one character per byte.
        const QString key = unicode ? TBase_Tree::GetASeedW(i, lcid)
                                    : QString::fromLatin1(TBase_Tree::GetASeedA(i, codePage));
        // Only keys really inserted are counted, so two seeds that compare equal do not upset
        // Count().
        if (m_items.try_emplace(key, Item{-10, -10, -10, true}).second)
            ++m_seeds;
    }
}

void TSLExcelTree::Add(const QString &word, std::int32_t freq, std::int32_t listNumber)
{
    Item *&known = m_itemOf[word];
    if (!known)
        known = &m_items[word];
    Item &item = *known;
    // The item starts afresh, so the seed's -10 does not lower the word's total, and Count()
    // begins to include it.
    if (IsASeed(item)) {
        item = Item{};
        --m_seeds;
    }
    item.total += freq;
    // List numbers must not fall from call to call. A word added twice by list 4, with 5 and then
    // 3, gets a total of 8 but counts one list.
    if (item.last_list < listNumber) {
        ++item.lists;
        item.last_list = listNumber;
    }
}

QList<TSLExcelTree::Row> TSLExcelTree::InOrder() const
{
    QList<Row> out;
    for (const auto &[word, item] : m_items)
        if (!IsASeed(item) && item.total > 0)
            out.append({word, item.total, item.lists});
    return out;
}

bool SalientaWorkbookOpen(const T_WholeSalientaHolder &)
{
    return ExcelFileAssigned();
}

void T_WholeSalientaHolder::DoStartAnExcelFile(TExcel_job_task disambiguator,
                                               TLXBaseLemmaMatchCapableList *aList)
{
    if (disambiguator != TExcel_job_task::exc_in_sl_batch) {
        TLantrovexholder::DoStartAnExcelFile(disambiguator, aList);
        return;
    }
    // A batch's workbook is started once and gathers every list's sheet.
    if (!ExcelFileAssigned())
        StartAnExcelFile(0);
    while (ExcelSheetCount() < kFixedSheets)
        AddASheet();
    SetAnActiveSheetname(1, slTitleCased(lx::Res(u"_LXFrequency")));
    SetAnActiveSheetname(2, slTitleCased(lx::Res(u"_LXAlphabetical")));
    SetAnActiveSheetname(3, slTitleCased(lx::Res(u"_LXDetails")));
}

void ExportSalientaListToWorkbook(T_WholeSalientaHolder &run, TSalientaList &SLs,
                                  TSLExcelTree &tree)
{
    // The number is used up even when no sheet is written, so it keeps rising for the tree.
    const std::int32_t E = ++run.counters.workbook_lists;
    tree.Seed_Tree(SLs.TextFormatByte() == lxformat::Unicode, std::uint32_t(run.GetLCID()),
                   GetSystemAnsiCodePage());
    for (int i = 0; i < SLs.Count(); ++i) {
        const TSalientaEntry *e = SLs.At(i);
        if (e && !e->word.isEmpty() && e->data.freq > 0)
            tree.Add(e->word, e->data.freq, E);
    }
    if (!ExcelFileAssigned())
        return;
    // Sheet 3 has a column per list: past the format's last column neither the column nor the
    // list's own sheet is written.
    if (E + 1 > kMaxColumns) {
        // Numbers rise by one per call, so this holds once, at list 16384, and the note is not
        // repeated for later lists. Their words are still in the summary, having been added above.
        if (E + 1 == kMaxColumns + 1)
            run.AddOneDuringMainComputationNote(
                QStringLiteral("Lists from number %1 on are not in the workbook: it has room for "
                               "%2 lists.")
                    .arg(E)
                    .arg(kMaxColumns - 1));
        return;
    }
    // List 1 needs sheet 4, so sheets are added until there are at least E + 3.
    while (ExcelSheetCount() <= E + 2)
        AddASheet();
    const QString name = QFileInfo(SLs.SourceName()).fileName().toUpper();
    const int sheet = E + kFixedSheets;
    SetAnActiveSheetname(sheet, name);
    const int title = slTitleFormat();
    SetAnActiveSheet(3);
    SetACellStringWithFormat(2, E + 1, name, title);

    SetAnActiveSheet(sheet);
    const TGridHeaderList &headings = SLs.GridHeadings();
    const int columns = headings.Count();
    MergeCells(1, 1, 1, std::max(1, columns), -1);
    SetACellStringWithFormat(1, 1, name, title);
    for (int c = 0; c < columns; ++c) {
        const TGrid_head32 h = headings.GetDatum(c);
        // Seven pixels count as one character, with a minimum of 4: 70 pixels give 10, 14 pixels
        // give 4.
        SetAColumnWidthInChars(c + 1, std::max(4.0, double(h.pixel_size) / 7.0));
        SetACellStringWithFormat(2, c + 1, h.text, title);
    }
    const TSalientaList::CellSettingsHeld held(SLs);
    ReserveExcelCells(std::int64_t(SLs.Count()) * columns);
    for (int r = 0; r < SLs.Count(); ++r) {
        for (int c = 0; c < columns; ++c) {
            // DrawgridDataRec takes the row by reference and may change it, so it gets a copy and
            // not the loop counter.
            int row = r;
            const TGrid_data_rec cell = SLs.DrawgridDataRec(c, row, SLs.GridAlternative());
            // Text goes before the number. The word and set columns are written as text even when
            // empty, so that no number lands there.
            if (!cell.text.isEmpty() || c == lxslcol::Word || c == lxslcol::Set)
                SetACellString(r + 3, c + 1, cell.text);
            else if (!cell.no_value && cell.value != lxcell::NotApplicable)
                SetACellDouble(r + 3, c + 1, cell.value);
        }
    }

    // Sorting reorders the list itself, so it waits until the list's own sheet has been written in
    // the order it came in.
    SLs.SetSortAlphAscending();
    SLs.DoASort(-1, 0, SLs.Count() - 1);
    SetAnActiveSheet(3);
    for (int r = 0; r < SLs.Count(); ++r)
        SetACellString(r + 3, E + 1, SLs.WordOfRow(r));
}

void WriteBatchSummaryWorkbook(T_WholeSalientaHolder &run, const TSLExcelTree &tree)
{
    QList<TSLExcelTree::Row> rows = tree.InOrder();
    if (rows.isEmpty() || !ExcelFileAssigned())
        return;
    const int title = slTitleFormat();
    const QString sort = lx::Res(u"_LXSort");
    const QString titles[3] = {
        lx::Format(QStringLiteral("%s: %s"), {lx::Res(u"_LXFrequency"), sort}).toUpper(),
        lx::Format(QStringLiteral("%s: %s"), {lx::Res(u"_LXAlphabetical"), sort}).toUpper(),
        lx::Res(u"_LXDetails").toUpper()};
    for (int sheet = 1; sheet <= 3; ++sheet) {
        SetAnActiveSheet(sheet);
        MergeCells(1, 1, 1, 4, -1);
        SetACellStringWithFormat(1, 1, titles[sheet - 1], title);
        // Row 2 of sheet 3 already holds the list names from column 2 on, which these headings
        // would overwrite.
        if (sheet == 3)
            continue;
        SetACellStringWithFormat(2, 2, slTitleCased(lx::Res(u"_LXWords")), title);
        SetACellStringWithFormat(2, 3, slTitleCased(lx::Res(u"_LXFrequency")), title);
        SetACellStringWithFormat(2, 4, slTitleCased(lx::Res(u"_LXTexts")), title);
    }
    // The rows are captured by reference, so the second call writes them in their new order.
    auto writeRows = [&rows](int sheet) {
        SetAnActiveSheet(sheet);
        for (int i = 0; i < rows.size(); ++i) {
            SetACellString(i + 3, 2, rows[i].word);
            SetACellInt(i + 3, 3, rows[i].total);
            SetACellInt(i + 3, 4, rows[i].lists);
        }
    };
    writeRows(2);
    // The alphabetical sheet has to be written before this sort. Being stable, the sort leaves
    // words of equal frequency in alphabetical order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto &a, const auto &b) { return a.total > b.total; });
    writeRows(1);
    const QString fileName = run.ResultsToExcelFilename;
    if (!SaveAnExcelFile(fileName))
        lx::FailedToSave(nullptr, fileName);
    CloseAnExcelFile();
}
