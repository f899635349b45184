#pragma once

// The Lemma file page's work: reads word-tagged texts (one element per word, its head word in
// an attribute), counts each head word and the forms found under it, and writes the lemma
// list "HEADWORD -> FORM,FORM" of those seen often enough and made only of letters and angle
// brackets.

#include <QMap>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <functional>

class TFileAndDirIterator;
struct TFileAndDirSearchRec;

namespace dossierkit {

// True when the text holds a character that is not a letter (the alpha flag of the character
// kinds), "<" or ">", or holds "<" without any ">" or ">" without any "<". Empty is fine.
bool IsUnacceptableLemmaEntry(const QString &text);

// Head words, each with its count and its forms with theirs, sorted.
class THeadWordStringlistWithSubStringlist
{
public:
    std::int32_t minimum_headword_Freq = 2;
    std::int32_t min_variant_freq = 2;

    // Counts one occurrence (or times occurrences) of the form under the head word; nothing
    // when they are equal.
    void AddLemmaPair(const QString &headWord, const QString &form, std::int64_t times = 1);
    void Clear() { m_entries.clear(); }
    int Count() const { return int(m_entries.size()); }
    // The head word's count (0 when it is not listed) and a form's count under it.
    std::int64_t HeadWordFreq(const QString &headWord) const;
    std::int64_t VariantFreq(const QString &headWord, const QString &form) const;

    // The lines of the lemma file: each head word that passes, " -> " and its forms that
    // pass, joined by ","; a head word without such forms gives no line.
    QStringList OutputLines() const;
    // Writes OutputLines as UTF-16 with a byte-order mark, replacing the file. Returns the
    // number of lines written, or -1 when the file could not be saved.
    int ProcessAndSaveToFile(const QString &fileName) const;

private:
    struct TVariantsSubClass
    {
        std::int64_t headword_freq = 0;
        QMap<QString, std::int64_t> sub_strings;
    };
    QMap<QString, TVariantsSubClass> m_entries;
};

// A context pattern split at its "*" into its left and right halves.
struct LemmaContext
{
    QString left;
    QString right;
};

// Splits the trimmed text at its first "*". False when there is no "*", or (unless
// halvesMayBeEmpty) either half is empty.
bool SplitLemmaContext(const QString &text, LemmaContext &context, bool halvesMayBeEmpty = false);

// The trimmed text between the first left half in element and the next right half after it, as
// a view into element; empty when either is missing.
QStringView LemmaContextValueIn(const LemmaContext &context, QStringView element);

class LemmaListRun
{
public:
    LemmaContext markup, attribute, extraAttribute, word;
    int fallback_code_page = 1252;
    THeadWordStringlistWithSubStringlist lemma_pairs;
    QStringList notRead;
    // Gets each file's full name before it is read.
    std::function<void(const QString &)> onFile;

    // Counts the word elements of one text.
    void ScanText(QStringView text);
    // The per-file step: reads the text (a plain file or a zip member) and scans it.
    void FileAndDirIteratorLemmaFileProcessingAFile(const TFileAndDirSearchRec &file);
    // Empties the list, walks the folder (sub-folders always) and scans every file found.
    // Returns the number of files found.
    int Run(TFileAndDirIterator &walker, const QString &folder, const QString &fileMask);
};

} // namespace dossierkit
