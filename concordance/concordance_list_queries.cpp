/*
 * Answers questions about a concordance's lines: which word stands at a span and which lemma it
 * belongs to, which line has a given centre word, which search words were typed. The holder
 * supplies the search words, saved tags and lemma list; without one, those answers come back empty
 * or with the word as it stands in the line. Text to be compared with line text goes through
 * inListForm first. The table of lemma heads is built when first needed and then kept with the
 * list.
 */
#include "concordance/concordance_holder.h"
#include "concordance/concordance_list.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/text/codepages.h"
#include "platform/text/locale_collation.h"
#include "runtime/lists/percent_cells.h"

static_assert(lxdisplay::Percent == lxcell::Percent && lxdisplay::Integer == lxcell::Integer);

namespace {

const TConcordanceHolder *concordanceHolderOf(const TConcordanceList &list)
{
    return dynamic_cast<const TConcordanceHolder *>(list.Holder());
}

// A text in the list's form: 8-bit lists hold each byte of the code page as one character.
QString inListForm(const TConcordanceList &list, const QString &text)
{
    if (list.IsUnicode())
        return text;
    // With code page 1252 the euro sign is byte 0x80, so it becomes U+0080 here; left as U+20AC it
    // could not match the same sign in an 8-bit line.
    return QString::fromLatin1(lx::text::EncodeCodePage(text, GetSystemAnsiCodePage()));
}

} // namespace

TConcordanceList::TWordWithLemma TConcordanceList::WordAtSpanWithLemma(const TKwickerEntryRec &rec,
                                                                       TConcordance_span span,
                                                                       int limit) const
{
    TWordWithLemma out;
    const std::optional<TWordAtSpan> at = WordAtSpan(rec, span, limit);
    if (at)
        out.word = rec.conc_line.mid(at->start, at->end - at->start);
    const TConcordanceHolder *holder = concordanceHolderOf(*this);
    if (!holder)
        return out;
    // Tag numbers start at 1, so number 1 reads element 0; a number outside the array leaves both
    // tag fields as they were.
    if (at && at->tagNumber >= 1 && at->tagNumber <= holder->fArrayOfSavedTags.size()) {
        out.tagNumber = at->tagNumber;
        out.tagText = inListForm(*this, holder->fArrayOfSavedTags[at->tagNumber - 1].stored.tag);
    }
    // The tag is already filled in by now, so it is returned even when no lemma is looked up.
    if (out.word.isEmpty() || !holder->Using_List(lmsrLemma))
        return out;
    const TLemMatchStopRelHolder &store = holder->LemMatchStopRelLists();
    LemmaHeads &cache = m_lemmaHeads;
    const bool ignoreCase = concSettings.case_sensitive == 0;
    const bool affixes = store.GetLemmaMatchRelationStoplistCheckAffixes(lmsrLemma);
    // Stored forms and the word looked up must both pass through this key, or a difference of case
    // or affix would hide a match.
    const auto key = [&](const QString &form) {
        const QString w = affixes ? PalavraFromString(form) : form;
        return ignoreCase ? w.toCaseFolded() : w;
    };
    // The table is rebuilt when the store, its size, its file or either matching option differs
    // from what it was built with.
    if (cache.store != &store || cache.variants != store.GetLemmaVariantCount() ||
        cache.fileName != store.LoadedFilename(lmsrLemma) || cache.ignoreCase != ignoreCase ||
        cache.affixes != affixes) {
        cache = LemmaHeads{&store,
                           store.GetLemmaVariantCount(),
                           store.LoadedFilename(lmsrLemma),
                           ignoreCase,
                           affixes,
                           {}};
        // A form named under two heads belongs to the first.
        for (std::int32_t v = 0; v < cache.variants; ++v) {
            // The head comes first and the variant second: the pair (go, went) is stored with went
            // as key and go as value.
            const T2_Strings pair = store.GetLemmalistVariantWithHeadword(v);
            const QString form = key(inListForm(*this, pair.second));
            if (!cache.heads.contains(form))
                cache.heads.insert(form, inListForm(*this, pair.first));
        }
    }
    const auto head = cache.heads.constFind(key(out.word));
    if (head != cache.heads.cend())
        out.word = *head;
    return out;
}

// Scans from the top and returns the first matching row, or -1 if there is none. The collator
// decides equality, by the rules of the list's locale.
int TConcordanceList::Find_Word(const QString &word, bool ignoreCase) const
{
    TLocaleCollator collator;
    collator.Configure(GetLCID(), ignoreCase || my_default_sort != 0);
    const QString sought = inListForm(*this, word);
    for (int i = 0; i < Count(); ++i) {
        const TConcordanceEntry *line = Line(i);
        if (line && collator.Compare(SortWordAt(*line, lxspan::Centre), sought) == 0)
            return i;
    }
    return -1;
}

QStringList TConcordanceList::SearchWordsAsStringlist() const
{
    QStringList out;
    if (const TConcordanceHolder *holder = concordanceHolderOf(*this))
        for (int i = 0; i < holder->SearchWords().Count(); ++i)
            out.append(holder->SearchWords().TypedInWord(i));
    return out;
}

QStringList TConcordanceList::DetailsOfCurrentSettings() const
{
    QStringList lines = TLXEldestSister::DetailsOfCurrentSettings();
    // Joined as they are typed: several search words are separated by "/".
    lines.append(lx::Res(u"_LXSearchWord") + QStringLiteral(": ") +
                 SearchWordsAsStringlist().join(QLatin1Char('/')));
    return lines;
}

int TConcordanceList::TimelineDataNumber(int i) const
{
    const TConcordanceEntry *line = Line(i);
    return line ? line->data().base.sw_number : -1;
}

bool TConcordanceList::AnyUnknownAverageWordFrequency() const
{
    return fLX4data && Count() > 0;
}

// k runs from 0 to 4, and k = 2 pairs values[7] with values[12]. A k of 5 would take values[10]
// from the second group, so it gets an empty record.
TNumberDisplayAndSinglesRec StatsCellAsPercent(const TSearchStatsRec &stats, bool asPercent, int k)
{
    if (k < 0 || k > 4)
        return {};
    return IntegerAsPercent(asPercent, stats.values[5 + k], stats.values[10 + k],
                            TextStatsStrings(k));
}
