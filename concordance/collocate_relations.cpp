/*
 * Scores collocates by how strongly they go with their search word. The joint frequency comes from
 * a chosen column of the collocate list, the two separate frequencies and the running-word total
 * from a reference word list. RelateCollocatesToReferenceList passes once through the rows, stores
 * the measures in the row records and, when given a name in an existing folder, gathers one
 * tab-separated line per scored row. Those lines follow the ones from CollocateDetailsHeadLines
 * and are saved after the loop under the name that DetailsFilenameOf derives.
 */
#include "concordance/collocate_relations.h"

#include "concordance/collocate_list.h"
#include "framework/lantro_minimal_progress.h"
#include "platform/files/file_name_cleaning.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/system/logging.h"
#include "platform/text/utf16_text.h"
#include "runtime/file_checks.h"
#include "runtime/lists/percent_cells.h"
#include "runtime/search/search_engine.h"
#include "runtime/stats/maths_routines.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace {

// Whether the word-list index settings make N the recount of running words.
bool recountWanted()
{
    TVocablerIndexSettings rec{};
    GetVocablerIndexSettings(&rec);
    return rec.bytes[lxindexsett::RecountTokens] != 0;
}

// The joint frequency of a row: the count of a count cell (whose value may be a percentage),
// otherwise the cell's value, to the nearest integer.
std::int64_t jointFrequency(const TCollocateList &list, int column, int row)
{
    const TNumberDisplayAndSinglesRec cell = list.NumericalData(column, row);
    if (cell.display_kind == lxdisplay::Percent)
        return cell.number;
    // llround has no defined result for NaN or infinity, so such a cell counts as 0, which the
    // caller treats as no joint frequency. A value of 0.4 also rounds to 0.
    if (!std::isfinite(cell.value))
        return 0;
    return std::llround(double(cell.value));
}

// The index must come from a successful FindWord. With addJoined the corrected frequency is used,
// rounded because the measures take whole counts.
std::int64_t referenceFrequency(const TConcordanceWordLists &ref, int index, bool addJoined)
{
    return addJoined ? std::llround(ref.CorrectedFrequency(index)) : ref.EntryFrequency(index);
}

// The folder of a file name exists; a name without a folder has none.
bool folderExists(const QString &fileName)
{
    // QFileInfo gives "." as the path of a bare name, and that folder exists, so without this test
    // a bare name would pass.
    if (!fileName.contains(u'/'))
        return false;
    return QFileInfo(QFileInfo(fileName).path()).isDir();
}

} // namespace

QString DetailsFilenameOf(const QString &fileName)
{
    // A dot counts as the start of an extension only after the last slash. "/a/list.cnc" has its
    // slash at 2 and dot at 7 and gives "/a/list.details.txt"; "/a.b/list" has them at 4 and 2, so
    // the whole name is kept and gives "/a.b/list.details.txt".
    const qsizetype slash = fileName.lastIndexOf(u'/');
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString stem = dot > slash ? fileName.left(dot) : fileName;
    return stem + QStringLiteral(".details.txt");
}

QStringList CollocateDetailsHeadLines(const TCollocHorizons &horizons)
{
    QStringList lines;
    lines << lx::Res(u"_LXCollocateRelationship").toUpper() + QStringLiteral(": ") +
                 lx::Res(u"_LXDetails");
    lines << lx::FormatRes(u"_LXNounXToY", {lx::Res(u"_LXCollocateHorizons"),
                                            lx::Res(u"_LXL") + QString::number(horizons.left),
                                            lx::Res(u"_LXR") + QString::number(horizons.right)});
    lines << QString();
    QStringList headings{lx::Res(u"_LXJoint"), lx::Res(u"_LXFrequency") + QStringLiteral(" 1"),
                         lx::Res(u"_LXFrequency") + QStringLiteral(" 2"), lx::Res(u"_LXTotal")};
    // Measures are named in index order, the order in which the row lines list their values.
    for (int k = 0; k < RelationshipStatsCount; ++k)
        headings << RelationshipAsString(k);
    lines << headings.join(u'\t').toUpper();
    return lines;
}

void RelateCollocatesToReferenceList(TConcordanceWordLists &RefList, TCollocateList &CollocList,
                                     TCollocateRelationResults &Results, QString &Filename,
                                     const TMultiWordFreq &MultiWordFreq, bool addJoined,
                                     std::uint8_t caseSensitivity, int column,
                                     const TCollocHorizons &horizons,
                                     const TSearchWordItems &SearchItems)
{
    Results = TCollocateRelationResults{};
    const std::int64_t N = recountWanted() ? RefList.RecountRunningWords() : RefList.RunningWords();
    const int rows = CollocList.Count();
    if (global_keeping_log)
        AddToLogFile(QStringLiteral("Case sensitive: %1. %2 search-words, VList has %3 words, "
                                    "Collocates = %4, column=%5")
                         .arg(CaseSensitivityToStr(caseSensitivity))
                         .arg(SearchItems.Count())
                         .arg(RefList.MainListCount())
                         .arg(rows)
                         .arg(column));

    // Decided before the loop, while Filename still holds the caller's name; it is replaced at the
    // end.
    const bool writing = !Filename.isEmpty() && folderExists(Filename);
    QStringList lines;
    if (writing)
        lines = CollocateDetailsHeadLines(horizons);

    ThrottledYield yield;
    int found = 0;
    bool haveSearchWord = false; // a search word was looked up (the one of the previous row)
    bool searchWordFound = false;
    QString searchWord;
    std::int64_t f1 = 0;
    for (int i = 0; i < rows; ++i) {
        yield();
        // Widened to 64 bits because i * 100 would overflow 32 bits beyond about 21 million rows.
        // The division is safe from zero, as the loop runs only when rows is positive.
        if (global_progress)
            global_progress->ThisPercent(std::int32_t(std::int64_t(i) * 100 / rows));
        TCollocateEntryRec32 &row = CollocList.At(i)->data;
        const std::int64_t f = jointFrequency(CollocList, column, i);
        // Done before the search word is looked up, so a row without a joint frequency leaves the
        // remembered word and its f1 untouched.
        if (f <= 0) {
            row.measures.fill(lxcolloc::NoJointFrequency);
            continue;
        }
        // Neighbouring rows with the same search word share one lookup, so f1 carries over from
        // row to row and found rises once per successful lookup, not once per row.
        if (!haveSearchWord || row.search_word != searchWord) {
            haveSearchWord = true;
            searchWord = row.search_word;
            searchWordFound = false;
            const int index = RefList.FindWord(searchWord);
            if (index >= 0) {
                searchWordFound = true;
                f1 = referenceFrequency(RefList, index, addJoined);
            } else if (searchWord.contains(u' ') && MultiWordFreq) {
                // Asked only when the reference list lacks the phrase as an entry of its own; a
                // count of 0 means not found.
                f1 = MultiWordFreq(searchWord);
                searchWordFound = f1 > 0;
            }
            if (searchWordFound)
                ++found;
        }
        if (!searchWordFound) {
            // With several search words a missing one costs only its own rows. Otherwise no row
            // could be scored, so the loop ends with a result code; the closing steps below still
            // run.
            if (SearchItems.Count() > 1) {
                haveSearchWord = false; // looked up again on the next row
                continue;
            }
            Results.code = kSearchWordNotInReferenceList;
            break;
        }
        const int collocate = RefList.FindWord(row.word);
        if (collocate >= 0) {
            const std::int64_t f2 = referenceFrequency(RefList, collocate, addJoined);
            QString line = QStringLiteral("%1 & %2:\t%3\t%4\t%5\t%6")
                               .arg(row.word, searchWord)
                               .arg(f)
                               .arg(f1)
                               .arg(f2)
                               .arg(N);
            for (int k = 0; k < RelationshipStatsCount; ++k) {
                const double m =
                    RelationshipComputation(k, f, f1, f2, N, horizons.left, horizons.right);
                // The record keeps the measure as a float, while the text line is made from the
                // double, to four decimals.
                row.measures[std::size_t(k)] = float(m);
                if (writing)
                    line += u'\t' + QString::number(m, 'f', 4);
            }
            if (writing)
                lines << line;
        }
        CollocList.CollocateSettings.saved_relationships_computed = true;
        // Stays false when no row has both a joint frequency and a search word that was found.
        Results.computed = true;
    }

    if (writing) {
        // Filename is a reference, so the caller gets the details name back, whether or not the
        // save goes ahead.
        Filename = DetailsFilenameOf(Filename);
        // When CheckedForOverWrite returns false the save is not tried and nothing is logged; only
        // a failed save is.
        if (CheckedForOverWrite(Filename) && !lx::SaveLinesAsUtf16(Filename, lines))
            AddToLogFile(QStringLiteral("could not save %1").arg(Filename));
    }
    if (global_keeping_log)
        AddToLogFile(lx::FormatRes(u"_LXNManyXedOutOfN",
                                   {double(found), lx::Res(u"_LXFound"), double(rows)}));
}
