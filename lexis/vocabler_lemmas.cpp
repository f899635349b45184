// The word list's lemmas (folding, their lines, their hand-over to an index), the stop-list tally
// by word length, and the finding and merging of entries whose words compare equal.

#include "lexis/index_handler.h"
#include "lexis/vocabler_base.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "runtime/stats/saturated_sum.h"

#include <algorithm>

namespace {

QString lemmaPartText(const TLXBaseListObject &e)
{
    return e.MainWordPrefix() + e.MainWordOnly() + e.MainWordSuffix();
}

} // namespace

void TLXVocabler::CheckLemmas(TLemMatchStopRelHolder &store, std::uint8_t moment, bool findFlag,
                              bool fold)
{
    TLXEldestSister::CheckLemmas(store, moment, findFlag, false);
    if (fold) {
        // The forms' counts move into their heads, so the forms themselves go: kept, they would
        // be counted a second time wherever joined forms are added in.
        ThrottledYield yield;
        for (int i = 0; i < Count(); ++i) {
            yield();
            TVocablerEntry *e = At(i);
            if (!e || e->JoinCount() == 0)
                continue;
            e->data.freq = lx::saturatedAdd(0, e->FrequencyWithJoined());
            e->TakeJoins();
        }
        Zap(uNotUndoable);
    }
    // The joins' sort and packing move entries, and folds change frequencies: the frequency
    // order is rebuilt so that it names the entries as they now are.
    DoAnyFreqSorting();
}

void TLXVocabler::TellLemmasNoLongerJoined(int /*i*/) {}

QStringList TLXVocabler::LemmaListFromThisList() const
{
    QStringList lines = TLXEldestSister::LemmaListFromThisList();
    ThrottledYield yield;
    for (int i = 0; i < Count(); ++i) {
        const TVocablerEntry *e = At(i);
        if (!e || e->JoinCount() == 0)
            continue;
        yield();
        QStringList forms;
        forms.reserve(e->JoinCount());
        for (const auto &form : e->Joins())
            forms.append(lemmaPartText(*form));
        lines.append(lemmaPartText(*e) + QStringLiteral(" -> ") + forms.join(QLatin1Char(',')));
    }
    return lines;
}

void TLXVocabler::AddJoinedWordDataToStringlist(int i, QStringList &out) const
{
    // The base's lines (the forms' bare words) first, as every list gives them; then each form
    // with its affixes.
    TLXEldestSister::AddJoinedWordDataToStringlist(i, out);
    for (const auto &form : GetJoinListAndDetails(i))
        out.append(lemmaPartText(*form));
}

void TLXVocabler::CopyLemmasToIndex(TIndexHandler &index) const
{
    const bool is8bit = StringKind() != 4;
    for (int i = 0; i < Count(); ++i) {
        const TVocablerEntry *e = At(i);
        if (!e || e->JoinCount() == 0)
            continue;
        index.AddHeadWordToExtras(is8bit, e->data.word);
        for (const auto &form : e->Joins())
            index.AddVariantToExtras(is8bit, form->MainWordOnly());
    }
}

std::vector<TLXVocabler::TEqualWordsPair> TLXVocabler::CheckForEqualStrings()
{
    std::vector<TEqualWordsPair> pairs;
    TVocabler_settings_rec settings{};
    GetVocablerSettings(&settings);
    const bool ignoreCaseBefore = m_ignoreCase;
    m_ignoreCase = settings.case_sensitive == 0;
    ThrottledYield yield;
    int previous = -1;
    for (int i = 0; i < Count(); ++i) {
        yield();
        const TVocablerEntry *e = At(i);
        if (!e || e->deleted)
            continue;
        if (const TVocablerEntry *p = At(previous);
            p && CompareWords(p->data.word, e->data.word) == 0) {
            const bool earlierIsLess = p->data.freq <= e->data.freq;
            const int less = earlierIsLess ? previous : i;
            const int other = earlierIsLess ? i : previous;
            pairs.push_back({less, other, At(less)->data.word, At(other)->data.word});
        }
        previous = i;
    }
    m_ignoreCase = ignoreCaseBefore;
    return pairs;
}

bool TLXVocabler::MergeEqualWords(const TEqualWordsPair &pair)
{
    TVocablerEntry *less = At(pair.less_frequent);
    TVocablerEntry *other = At(pair.other);
    // A pair whose less frequent entry went already (a chain of equal words) would count it
    // twice.
    if (!less || !other || less == other || less->deleted)
        return false;
    AddModification(lxmod::Edited);
    SetDeleted(pair.less_frequent, true);
    other->data.freq = lx::saturatedAdd(other->data.freq, less->data.freq);
    return true;
}

void TLXVocabler::AdjustStopListWordLengths(const TLXBaseListObject &entry)
{
    // At least 1, as the stop-listed tokens count it, so that the tally sums to them.
    const size_t length = size_t(std::clamp(entry.MainWordLength(), 0, 50));
    stop_listed_by_length[length] =
        lx::saturatedAdd(stop_listed_by_length[length], std::max(1, entry.MainWordFrequency()));
}
