// The word-list holder's lemma consistency: the texts that an index finds a lemma's words in.

#include "lexis/index_contexts.h"
#include "lexis/index_handler.h"
#include "lexis/vocabler_holder.h"
#include "platform/system/globals.h"

#include <QFileInfo>
#include <QSet>

#include <cmath>

bool T_WholeVocablerHolder::CheckLemmasForConsistency(const QString &indexFileName)
{
    if (fIndexHandler)
        return false;
    // A handler of its own, without the holder: opening an index through the holder's would
    // replace the word list's statistics and text settings by the index's, and leave the
    // index's list as the holder's main list.
    TIndexHandler index(nullptr, 2, indexFileName, nullptr, nullptr);
    if (!QFileInfo::exists(index.TokensFileName()) || !QFileInfo::exists(index.TypesFileName()) ||
        !index.LoadedTheFiles())
        return false;
    TLXVocabler &list = *fVLWords;
    ThrottledYield yield;
    for (int i = 0; i < list.Count(); ++i) {
        TVocablerEntry *e = list.At(i);
        if (!e || e->JoinCount() == 0)
            continue;
        yield();
        QSet<std::int32_t> texts;
        const auto addTexts = [&](const QString &word) {
            for (const TTokenAndPlaceRecHolder &c : ListOfAllContextsToAWord(index, word))
                texts.insert(c.second.text);
        };
        addTexts(e->data.word);
        for (const auto &form : e->Joins())
            addTexts(form->MainWordOnly());
        e->data.n_texts = std::int32_t(texts.size());
        e->data.dispersion = std::fabs(e->data.dispersion);
    }
    list.StoredListInfo().Set(lxstored::HasDispersion, true);
    return true;
}
