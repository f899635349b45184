#pragma once

// Making a detailed consistency list from saved word lists: the helpers of
// T_WholeVocablerHolder::MakeDetailedConsistencyList that callers and tests use too.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace lx::zip {
class ZipArchive;
}

// The archive's members that are no folders, one line each: the member's short name (without
// folders), a tab and its name as stored; sorted by short name without case, then exactly.
QStringList SortedListOfShortFilenamesWithin(const lx::zip::ZipArchive &archive);

// Whether two locales (LCIDs) are of the same primary language (their low 10 bits).
bool SamePrimaryLanguage(std::int32_t lcid1, std::int32_t lcid2);

// The result name "%s%s_(%d_%s)_%s": the folder of name with its trailing "/", the
// consistency text, the number of word lists, the files text and when, as day, month, hour
// and minute ("ddMMhhmm").
QString DetailedConsistencyResultName(const QString &name, int wordLists, const QDateTime &when);
