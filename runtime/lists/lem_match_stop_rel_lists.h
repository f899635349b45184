#pragma once

// The store of a holder's lemma, match, stop and relation lists: each loaded from a text file
// that the settings library names, and asked for its words by index. File formats (UTF-8,
// UTF-16 with a byte-order mark, or the 8-bit code page, as any text the suite reads):
//   lemma list     one head word a line with its forms: "head -> form,form"
//   match, stop    one word or pattern a line ("*" marks an open end, a leading "#" digits)
//   relation list  one entry a line
// Blank lines and the blanks around a word or form are dropped. A line longer than
// kMaxListLineChars, a lemma line without " -> " or without a head word gives no word.

#include "platform/system/globals.h"
#include "runtime/lists/lemma_match_lists.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <utility>

// The kinds of list in the store.
enum TLemmaMatchStopRelOptions : std::uint8_t {
    lmsrLemma = 0,
    lmsrMatch = 1,
    lmsrStop = 2,
    lmsrRelation = 3,
};
inline constexpr int kLMSRListKinds = 4;

// A pair of strings: a lemma variant gives its head word first and its form second.
struct T2_Strings
{
    QString first;
    QString second;
};

class TLemMatchStopRelHolder final : public TLemmaAndMatchLists
{
public:
    // Larger list files are refused (with a log line); longer lines are skipped.
    static constexpr qint64 kMaxListFileBytes = qint64(64) << 20;
    static constexpr int kMaxListLineChars = 4096;

    TLemMatchStopRelHolder() = default;

    // The words (for the lemma list: the variants) of the kind; 0 for an unknown kind.
    std::int32_t GetWordCount(int kind) const;
    // Replaces the kind's list by the file's words. False when the file cannot be read (missing,
    // not a regular file, larger than kMaxListFileBytes) or gives no word; the list is then
    // empty.
    bool StartUpAndLoadList(const QString &fileName, int kind);
    // The file the kind was last loaded from (empty when none).
    QString LoadedFilename(int kind) const;
    // Empties one list.
    void ClearList(int kind);

    // Whether the kind's words are compared after their affixes are taken off
    // (PalavraFromString). Off until set.
    bool GetLemmaMatchRelationStoplistCheckAffixes(int kind) const;
    void SetLemmaMatchRelationStoplistCheckAffixes(int kind, bool on);

    std::int32_t GetLemmaVariantCount() const override { return std::int32_t(m_lemmas.size()); }
    // The head word (first) and form (second) of variant i, in the file's order; empty strings
    // for i out of range.
    T2_Strings GetLemmalistVariantWithHeadword(std::int32_t i) const;
    void GetLemmalistVariantWithHeadword(std::int32_t i, QString &headword,
                                         QString &variant) const override;
    QString GetMatchlistWord(std::int32_t i) const { return m_words[lmsrMatch].value(i); }
    QString GetStoplistWord(std::int32_t i) const { return m_words[lmsrStop].value(i); }
    QString GetRelationlistWord(std::int32_t i) const { return m_words[lmsrRelation].value(i); }
    QStringList MatchListWords() const override { return m_words[lmsrMatch]; }
    // The position of the word in the stop list (case kept), or -1.
    std::int32_t StoplistPosition(const QString &word) const;

    // Replaces a list by given words, as loading a file would (tests and callers that hold the
    // words already). For the lemma kind use SetLemmaVariants.
    void SetWords(int kind, const QStringList &words);
    void SetLemmaVariants(const QList<T2_Strings> &variants);

private:
    void addLine(int kind, QStringView line);
    void indexStops();

    std::array<QStringList, kLMSRListKinds> m_words;
    QList<T2_Strings> m_lemmas;
    QHash<QString, std::int32_t> m_stopIndex;
    std::array<QString, kLMSRListKinds> m_fileNames;
    std::array<bool, kLMSRListKinds> m_checkAffixes{};
};

// Whether the settings library has list kind in use for the tool.
bool LemmaMatchStopRelInUse(tool_type tool, int kind);
// The number of words of list kind in the store, 0 when the list is not in use for the tool.
// A list in use without words is loaded first from the file that the settings library names
// for the tool, kind and wanted.
std::int32_t EnsureLemmaMatchStopRelListLoaded(tool_type tool, TLemMatchStopRelHolder &store,
                                               int kind, bool wanted);

// The form of a word that is compared when a list's affix setting is on: the word without the
// characters before its first and after its last letter, digit or combining mark (quotes,
// brackets, punctuation). A word with none of those comes back as it is.
QString PalavraFromString(const QString &word);
