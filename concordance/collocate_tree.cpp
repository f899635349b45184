/*
 * Counts how often each word stands at each position around a search word, then turns the counts
 * that pass the minimums into rows of the holder's collocate list. A word already in the tree is
 * counted by Do_Found_Match at temp_counter and temp_textnum, so both must be set before it is
 * called. FillCollocateList comes after all counting and works once only, because the walk moves
 * the words and counts out of the records. The destructor then reports the search words gathered
 * on that walk.
 */
#include "concordance/collocate_tree.h"

#include "concordance/collocate_list.h"
#include "concordance/concordance_holder.h"

#include <algorithm>
#include <memory>

namespace {

// Settings-record bytes the collocate computation reads beside the named fields.
constexpr int kCollocMergeSearchWordsByte = 1770;

std::uint8_t collocSettingsByte(const TConcordanceHolder &h, int offset)
{
    // The offset counts bytes from the start of the settings record, so a change to that record's
    // layout above the byte read changes what this returns.
    return reinterpret_cast<const std::uint8_t *>(&h.fSettings)[offset];
}

TCollocTreeRec *collocRec(void *item)
{
    return static_cast<TCollocTreeRec *>(item);
}

// A text as an 8-bit list keeps it: characters above U+00FF become "?".
int compareColloc8Bit(const QString &a, const QString &b)
{
    // Different characters above U+00FF compare equal here: two words that differ only in such
    // characters share one item and one count.
    const auto unit = [](QChar c) { return c.unicode() > 0xFF ? char16_t('?') : c.unicode(); };
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = unit(a[i]);
        const char16_t y = unit(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

int compareCollocSearchWords(const TCollocTreeRec &a, const TCollocTreeRec &b, bool merged)
{
    // With merging, one item serves every search word and keeps the index and search word it was
    // added with.
    if (merged)
        return 0;
    if (a.s_w_number != b.s_w_number)
        return a.s_w_number < b.s_w_number ? -1 : 1;
    return Compare2Strings(a.search_w, b.search_w);
}

} // namespace

Tdouble_colloc_span CollocSpanOf(const TCollocHorizons &h)
{
    return {CollocSpan(h, false), CollocSpan(h, true)};
}

int CompareTreeItemsW(const TCollocTreeRec &a, const TCollocTreeRec &b, bool merged)
{
    if (int c = CompareWdPrefixSuffixPchar(a.wd, a.prefix_or_tag, a.suffix, b.wd, b.prefix_or_tag,
                                           b.suffix))
        return c;
    return compareCollocSearchWords(a, b, merged);
}

int CompareTreeItemsA(const TCollocTreeRec &a, const TCollocTreeRec &b, bool merged)
{
    if (int c = compareColloc8Bit(a.wd, b.wd))
        return c;
    if (int c = compareColloc8Bit(a.prefix_or_tag, b.prefix_or_tag))
        return c;
    if (int c = compareColloc8Bit(a.suffix, b.suffix))
        return c;
    return compareCollocSearchWords(a, b, merged);
}

TCollocateTree::TCollocateTree(TConcordanceHolder *APatrao)
    : TLXGeneralTree(APatrao), fpatrao(APatrao)
{
    if (fpatrao) {
        colloc_spans = CollocSpanOf(HorizonsOf(fpatrao->fSettings.collocate_horizons));
        // Lemma variants force merging even when the settings byte is 0.
        merge_sws_for_collocs = collocSettingsByte(*fpatrao, kCollocMergeSearchWordsByte) != 0 ||
                                fpatrao->LemMatchStopRelLists().GetLemmaVariantCount() > 0;
        fminimum_colloc_texts = fpatrao->fSettings.min_collocate_texts;
        fminimum_frequency = fpatrao->fSettings.min_collocate_frequency;
        fMinimum_length = fpatrao->fSettings.min_collocate_length;
    }
    const TCollocateList *list = fpatrao ? fpatrao->Collocates() : nullptr;
    // The width comes before seeding because it decides both the seed keys and the comparison that
    // places them; the spans are set earlier because they size each seed's freqs.
    SetTreeInUnicode(!list || list->GetTextFormat() == lxformat::Unicode);
    Seed_Tree();
}

TCollocateTree::~TCollocateTree()
{
    if (fpatrao && fpatrao->Collocates())
        fpatrao->Collocates()->SetNodeSWCount(int(sws_found.size()));
    // Clear has to run here: once the base destructor is reached, a virtual call no longer finds
    // this class's Do_Deleting.
    Clear();
}

int TCollocateTree::SpanLength() const
{
    // Both ends and the centre count: 5 left to 5 right gives 5 + 5 + 1 = 11. Horizons in reverse
    // order give 0, not a negative size.
    return std::max(0, int(colloc_spans.right) - int(colloc_spans.left) + 1);
}

int TCollocateTree::CompareItems(const void *a, const void *b)
{
    const auto &x = *static_cast<const TCollocTreeRec *>(a);
    const auto &y = *static_cast<const TCollocTreeRec *>(b);
    return TreeInUnicode() ? CompareTreeItemsW(x, y, merge_sws_for_collocs)
                           : CompareTreeItemsA(x, y, merge_sws_for_collocs);
}

void TCollocateTree::Seed_Tree()
{
    const std::uint32_t lcid = fpatrao ? fpatrao->TextSettings().lang.lcid : 0;
    for (int i = 0; i < SeedCount; ++i) {
        auto seed = std::make_unique<TCollocTreeRec>();
        seed->wd = TreeInUnicode() ? GetASeedW(i, lcid) : QString::fromLatin1(GetASeedA(i));
        // Index -1 keeps a seed apart from an equal word of a search word numbered 0 or above,
        // unless search words are merged.
        seed->s_w_number = -1;
        seed->freqs.assign(size_t(SpanLength()), 0);
        const TCollocTreeRec *p = seed.get();
        // The tree owns the seed only if Add_One accepts it; otherwise the unique_ptr frees it.
        if (Add_One(seed.get())) {
            seed.release();
            m_seeds.push_back(p);
        }
    }
}

bool TCollocateTree::IsASeed(const void *item)
{
    // A seed that a text's word reached (a word equal to a seed key, with merged search
    // words) has texts and stays a word.
    const auto *r = static_cast<const TCollocTreeRec *>(item);
    return r->textnumbers.isEmpty() &&
           std::find(m_seeds.begin(), m_seeds.end(), r) != m_seeds.end();
}

void TCollocateTree::Do_Found_Match(anything_ptr &item)
{
    TCollocTreeRec *r = collocRec(item->this_);
    // An occurrence outside the span adds to no position, yet its text is still recorded below.
    if (temp_counter >= 0 && size_t(temp_counter) < r->freqs.size())
        ++r->freqs[size_t(temp_counter)];
    // The last number is tried first, which spares the full search while one text is being
    // counted. Texts 3, 3, 5 leave 3 and 5.
    if (r->textnumbers.isEmpty() ||
        (r->textnumbers.back() != temp_textnum && !r->textnumbers.contains(temp_textnum)))
        r->textnumbers.Add(temp_textnum);
}

void TCollocateTree::Do_In_Order(anything_ptr &item)
{
    TCollocTreeRec *r = collocRec(item->this_);
    TCollocateList *list = fpatrao ? fpatrao->Collocates() : nullptr;
    // A plain walk meets the seeds too.
    if (!r || !list || IsASeed(r))
        return;
    TCollocateEntryRec32 d;
    for (size_t k = 0; k < r->freqs.size(); ++k) {
        const std::int32_t count = r->freqs[k];
        // With a left horizon of 2, index 2 is the centre, which counts in the total but on
        // neither side: counts 1, 0, 4, 2, 0 give total 7, left 1, right 2 and highest 4.
        const int p = int(colloc_spans.left) + int(k);
        d.total += count;
        if (p < lxspan::Centre)
            d.left_count += count;
        else if (p > lxspan::Centre)
            d.right_count += count;
        d.max_position_count = std::max(d.max_position_count, count);
    }
    // The stop list also drops a candidate that marks the hit itself, which the minimums below let
    // through.
    if (fpatrao->fSettings.stop_list_in_use != 0 &&
        fpatrao->LemMatchStopRelLists().StoplistPosition(r->wd) >= 0)
        return;
    d.text_count = r->textnumbers.Count();
    if (!r->ignore_freq && (d.text_count < fminimum_colloc_texts || d.total < fminimum_frequency ||
                            r->wd.size() < fMinimum_length))
        return;
    d.is_lemmatised = r->is_lemmatised;
    // The moves wait until every test has passed, since the tests read wd and a rejected record
    // stays whole.
    d.word = std::move(r->wd);
    d.prefix = std::move(r->prefix_or_tag);
    d.suffix = std::move(r->suffix);
    d.sw_index = r->ignore_freq ? lxcolloc::HitItself : r->s_w_number;
    d.search_word = r->search_w;
    if (!sws_found.contains(r->search_w))
        sws_found.append(r->search_w);
    d.position_counts = std::move(r->freqs);
    // A moved-from container has no promised content, so each is emptied explicitly.
    r->freqs.clear();
    r->wd.clear();
    r->prefix_or_tag.clear();
    r->suffix.clear();
    auto entry = std::make_unique<TCollocateEntry>(list, fpatrao, std::move(d));
    const std::int32_t t = r->tag_number_1Based;
    // Tag numbers start at 1, so 3 reads element 2 and 0 means no tag.
    if (t >= 1 && t <= fpatrao->fArrayOfSavedTags.size()) {
        const TStoredTagRec &tag = fpatrao->fArrayOfSavedTags[t - 1].stored;
        entry->SetCategoryString(tag.description.isEmpty() ? tag.tag : tag.description);
    }
    list->Add(std::move(entry));
}

void TCollocateTree::Do_Deleting(anything_ptr &item)
{
    delete collocRec(item->this_);
    item->this_ = nullptr;
}

void TCollocateTree::FillCollocateList()
{
    BuildPtrArray({}, [this](anything_ptr &node) { Do_In_Order(node); });
}
