// Filling a word list from a word-list index: one entry per type, with the joins of the
// holder's lemma list made while the list is filled.

#include "lexis/index_handler.h"
#include "lexis/vocabler_base.h"
#include "runtime/lists/lem_match_stop_rel_lists.h"

#include <QHash>
#include <QSet>

#include <limits>

namespace {

// The lemma group of every head word and form of the store's lemma list, with whether the
// word is a form; a form named under two heads stays with the first, as the list base's
// lemma check keeps it. Words are compared case-folded, and without their affixes when the
// lemma list's affix setting is on.
struct IndexLemmaGroups
{
    struct Member
    {
        std::int32_t group = -1;
        bool form = false;
    };
    QHash<QString, Member> members;
    bool checkAffixes = false;

    QString key(const QString &word) const
    {
        return (checkAffixes ? PalavraFromString(word) : word).toCaseFolded();
    }

    explicit IndexLemmaGroups(const TLemMatchStopRelHolder &store)
    {
        checkAffixes = store.GetLemmaMatchRelationStoplistCheckAffixes(lmsrLemma);
        QHash<QString, std::int32_t> heads;
        const std::int32_t n = store.GetLemmaVariantCount();
        for (std::int32_t v = 0; v < n; ++v) {
            const T2_Strings pair = store.GetLemmalistVariantWithHeadword(v);
            const QString head = key(pair.first);
            const QString form = key(pair.second);
            if (head.isEmpty() || form.isEmpty() || head == form)
                continue;
            auto h = heads.find(head);
            if (h == heads.end())
                h = heads.insert(head, std::int32_t(heads.size()));
            // A head word keeps its own group even when another head named it as a form.
            members.insert(head, Member{*h, false});
            if (!members.contains(form))
                members.insert(form, Member{*h, true});
        }
    }
};

} // namespace

bool TLXVocabler::LoadedIndexData(const TIndexHandler &index,
                                  const std::array<std::uint8_t, 40> &clusterBlock)
{
    fClusterSettings = clusterBlock;
    fIndexLemmasToAdd = std::make_unique<std::vector<TIndexLemmaToAdd>>();
    Clear();
    smallest_freq = std::numeric_limits<std::int32_t>::max();
    largest_freq = 0;

    TLXBaseHolder *holder = Holder();
    TLemMatchStopRelHolder *store = holder ? &holder->LemMatchStopRelLists() : nullptr;
    // Stop-list words are whole words, compared as the lemma words are (case-folded unless the
    // list keeps case).
    QSet<QString> stopWords;
    const bool foldStops = case_option == 0;
    const bool stopAffixes = store && store->GetLemmaMatchRelationStoplistCheckAffixes(lmsrStop);
    const auto stopKey = [&](const QString &word) {
        const QString w = stopAffixes ? PalavraFromString(word) : word;
        return foldStops ? w.toCaseFolded() : w;
    };
    if (store && IsLMSRListNeeded(*holder, lmsrStop))
        for (std::int32_t i = 0; i < store->GetWordCount(lmsrStop); ++i)
            stopWords.insert(stopKey(store->GetStoplistWord(i)));
    std::unique_ptr<IndexLemmaGroups> lemmas;
    if (store && IsLMSRListNeeded(*holder, lmsrLemma))
        lemmas = std::make_unique<IndexLemmaGroups>(*store);

    const std::int32_t types = index.NumberOfTypes();
    for (std::int32_t t = 0; t < types; ++t) {
        const TIndexTypeRec *type = index.PointerFromWordType(t);
        if (!type || (!stopWords.isEmpty() && stopWords.contains(stopKey(type->word))))
            continue;
        const int entry = AddEntry({type->texts, type->freq, 0, type->word, {}, {}});
        smallest_freq = std::min(smallest_freq, type->freq);
        largest_freq = std::max(largest_freq, type->freq);
        if (lemmas) {
            const auto m = lemmas->members.constFind(lemmas->key(type->word));
            if (m != lemmas->members.cend())
                fIndexLemmasToAdd->push_back({entry, m->group, m->form});
        }
    }

    // Each group is joined once, under its first head record: every other record of the group
    // is joined to it. The records are gathered by group first, so that this is one pass.
    std::vector<TIndexLemmaToAdd> &records = *fIndexLemmasToAdd;
    QHash<std::int32_t, std::vector<size_t>> byGroup;
    for (size_t i = 0; i < records.size(); ++i)
        byGroup[records[i].group].push_back(i);
    bool joined = false;
    for (const TIndexLemmaToAdd &head : records) {
        if (head.group < 0 || head.form)
            continue;
        const auto members = byGroup.constFind(head.group);
        for (const size_t j : *members)
            if (records[j].entry != head.entry)
                joined = Join(head.entry, records[j].entry, uNotUndoable) || joined;
        for (const size_t j : *members)
            records[j].group = -1;
    }
    if (joined)
        Pack();
    fIndexLemmasToAdd.reset();
    return true;
}
