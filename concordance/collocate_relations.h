#pragma once

// The association of each collocate with its search word, measured against a reference word
// list, and the tab-separated details file of the rows measured.

#include "concordance/concordance_word_lists.h"
#include "runtime/conc_spans.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class TCollocateList;
class TSearchWordItems;

// What a relating run reports (zeroed at its start): code 4700 when the only search word is not
// in the reference list, else 0; computed once one collocate got its measures.
struct TCollocateRelationResults
{
    std::int32_t code = 0;
    bool computed = false;
};
inline constexpr std::int32_t kSearchWordNotInReferenceList = 4700;

// The reference frequency of a search word of several words; 0 or below when unknown.
using TMultiWordFreq = std::function<std::int64_t(const QString &searchWord)>;

// The details file of a chosen name: its extension (if any) replaced by ".details.txt"
// ("results.cnc" gives "results.details.txt").
QString DetailsFilenameOf(const QString &fileName);

// Gives each collocate row its eleven measures from RelationshipComputation: f the row's value
// in `column` (the count of a count cell), f1 the search word's and f2 the collocate's reference
// frequency (with the joined forms when addJoined), N the reference list's running words (the
// recount when the word-list index settings ask for it). A row with f <= 0 gets -999998 in all
// eleven; a collocate missing from the reference list keeps its measures. A search word missing
// from the list skips its rows when there are several search words, and otherwise ends the run
// with code 4700. With a file name whose folder exists, the rows measured are written to
// DetailsFilenameOf(Filename) (Filename takes that name) in UTF-16 with a byte-order mark,
// unless the user refuses to replace an existing file.
void RelateCollocatesToReferenceList(TConcordanceWordLists &RefList, TCollocateList &CollocList,
                                     TCollocateRelationResults &Results, QString &Filename,
                                     const TMultiWordFreq &MultiWordFreq, bool addJoined,
                                     std::uint8_t caseSensitivity, int column,
                                     const TCollocHorizons &horizons,
                                     const TSearchWordItems &SearchItems);

// The title, horizons, empty and heading lines that head a details file.
QStringList CollocateDetailsHeadLines(const TCollocHorizons &horizons);

struct TCollocateScriptSettings;
// Whether a word of the word batch lies within the script limits (bounds included) of its
// length in characters, frequency and number of texts; false once the run is stopped (panic).
[[nodiscard]] bool PassesScriptRequirements(const QString &word, std::int64_t frequency,
                                            std::int64_t texts,
                                            const TCollocateScriptSettings &script);
// The file of a word in the word batch: SaveFolder, "/", the word made a safe file name and
// ".txt"; a name an earlier word of the run took (usedNames) gets "_2", "_3" ... before ".txt".
// Empty when the name would lie outside SaveFolder. Adds the name taken to usedNames.
QString CollocateBatchFilename(const QString &SaveFolder, const QString &word,
                               QSet<QString> &usedNames);
