#pragma once

// Whole-text transforms driven by word lists: lemmatising, multi-word units and blanking the
// words of a match list. Each gives the result of applying its list one entry at a time, in
// list order, but indexes the words of the text once instead of passing over it per entry.

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

struct TLemmaPair
{
    QString headword;
    QString variant;
};

// Entry by entry, each whole-word occurrence of the variant in upper case, then in lower case,
// then in title case (first character upper, the rest lower) becomes the head word in the same
// style (or goes, when the head word is empty). The search goes on after the inserted head
// word, so a head word holding its own variant is not replaced again in that pass; later
// passes and later entries see it (chains apply in list order). Entries with an empty variant
// are skipped. Answers the occurrences replaced; *handled (optional) receives the entries with
// a variant.
qsizetype LemmatisedText(QString &text, const QList<TLemmaPair> &pairs,
                         std::int32_t *handled = nullptr);

struct TMWUOptions
{
    bool tagging = false;       // wrap units in tagOn/tagOff; else replace their spaces
    bool removing = false;      // the reverse: find the new form and turn it back into the unit
    bool caseSensitive = false; // else units and text compare upper-cased (positions kept)
    QChar underscore = u'_';
    QString tagOn;
    QString tagOff;
};

// Unit by unit, each whole-word occurrence of the unit (in the text's own case) gets its spaces
// replaced by the underscore character, or is wrapped in the tags; with removing, the reverse.
// A unit whose new form equals it does nothing. After tagging, doubled tags are collapsed.
// Answers the occurrences changed; *processed (optional) receives the units looked for.
qsizetype MWUsHandled(QString &text, const QStringList &units, const TMWUOptions &options,
                      std::int32_t *processed = nullptr);

// Each occurrence of each word (compared upper-cased) is overwritten with spaces. A word counts
// only as a whole word; a leading "*" frees its start and a trailing "*" its end from that
// rule, and a word with both blanks every occurrence. Occurrences are found in the text as
// given, so the words' order does not matter. Answers the occurrences blanked.
qsizetype BlankedMatchWords(QString &text, const QStringList &words);
