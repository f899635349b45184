// The relationships of an index's working words: the collocates within the span on each side,
// counted by distance and text, and the eleven measures of each pair from the statistics module.

#include "lexis/index_contexts.h"
#include "platform/resources/resources.h"
#include "platform/system/globals.h"
#include "runtime/stats/maths_routines.h"

#include <algorithm>
#include <array>

namespace {

// Whether a token's marker ends the words counted with a node: a text end always; then a
// punctuation end (stop-at 1), a sentence end (2), a paragraph end (3 to 5).
bool relationStops(std::uint8_t marker, std::uint8_t stopAt)
{
    if (marker & lxindex::TextEnd)
        return true;
    switch (stopAt) {
    case 1:
        return (marker & lxindex::PunctuationEnd) != 0;
    case 2:
        return (marker & lxindex::SentenceEnd) != 0;
    case 3:
    case 4:
    case 5:
        return (marker & lxindex::ParagraphEnd) != 0;
    default:
        return false;
    }
}

// The collocates of one node, found by type number through a table over all types that is
// reset after each node.
class TIndexCollocates
{
public:
    TIndexCollocates(std::int32_t types, int span) : m_slot(size_t(types), -1), m_span(span) {}

    // Counts the collocate at a distance from the node in a text; with keepPositions its token
    // number is kept too.
    void File(std::int32_t type, int distance, std::int32_t text, std::int32_t token,
              bool keepPositions)
    {
        if (type < 0 || size_t(type) >= m_slot.size())
            return;
        std::int32_t &slot = m_slot[size_t(type)];
        if (slot < 0) {
            slot = std::int32_t(m_used);
            if (m_used == m_items.size())
                m_items.emplace_back();
            TIndexCollocate &c = m_items[m_used++];
            c.type = type;
            c.last_text = text;
            c.texts = 1;
            c.joint = 0;
            c.by_distance.assign(size_t(m_span) + 1, 0);
            c.positions.clear();
        } else {
            TIndexCollocate &c = m_items[size_t(slot)];
            if (c.last_text != text) {
                ++c.texts;
                c.last_text = text;
            }
        }
        TIndexCollocate &c = m_items[size_t(slot)];
        ++c.by_distance[size_t(distance)];
        if (keepPositions)
            c.positions.push_back(token);
    }
    // Visits the collocates in type order, their joint frequencies summed, then resets.
    template <typename Visit> void Drain(Visit &&visit)
    {
        std::sort(
            m_items.begin(), m_items.begin() + std::ptrdiff_t(m_used),
            [](const TIndexCollocate &a, const TIndexCollocate &b) { return a.type < b.type; });
        for (size_t i = 0; i < m_used; ++i) {
            TIndexCollocate &c = m_items[i];
            c.joint = 0;
            for (const std::int32_t n : c.by_distance)
                c.joint += n;
            visit(c);
            m_slot[size_t(c.type)] = -1;
        }
        m_used = 0;
    }

private:
    std::vector<std::int32_t> m_slot;
    std::vector<TIndexCollocate> m_items;
    size_t m_used = 0;
    int m_span;
};

} // namespace

bool ComputeMIAssociation(const TIndexHandler &index, const TRelation_settings32 &settings,
                          const TIndexComputeOptions &options, TRelationshipsList &list,
                          const TIndexPairHook &hook)
{
    list.Clear();
    if (index.NumberOfTypes() == 0)
        return false;
    global_panic_state = 0;
    list.SetSettings(settings);
    list.working_percent_max = options.working_percent_max;
    // A span and the reads around a node are bounded by the block of lxindex::MaxSeveral.
    const int span = std::clamp(RelationshipSpanOf(settings), 1, lxindex::MaxSeveral - 1);
    const std::int64_t total = index.TotalTokensInIndex();
    const std::int32_t types = index.NumberOfTypes();
    // Words holding "#" are left out as collocates when numbers are removed.
    std::vector<std::uint8_t> left_out(size_t(types), 0);
    for (std::int32_t t = 0; t < types; ++t) {
        const TIndexTypeRec *p = index.PointerFromWordType(t);
        if (p && settings.numbers_removed && p->word.contains(QLatin1Char('#')))
            left_out[size_t(t)] = 1;
    }
    TIndexCollocates counts(types, span);
    ThrottledYield yield;

    const std::vector<std::int32_t> working = WorkingWords(index, options);
    TIndexRunProgress progress(
        lx::FormatRes(u"_LXComputingX", {lx::Res(u"_LXRelationships")}) + QStringLiteral(" (") +
            index.WordChoiceCaption(options.chosen_words_mode ? 1 : 0) + QStringLiteral(")"),
        std::int32_t(working.size()), options.chosen_words_mode);
    for (size_t w = 0; w < working.size(); ++w) {
        if (global_panic_state > 0)
            break;
        const std::int32_t node = working[w];
        const TIndexTypeRec *nodeRec = index.PointerFromWordType(node);
        progress.Word(std::int32_t(w), *nodeRec, PercentageOfTotal(nodeRec->freq, double(total)));
        std::int64_t done = 0;
        const auto file = [&](std::int32_t type, int distance, std::int32_t text,
                              std::int32_t token) {
            if (settings.omit_word1_is_word2 && type == node)
                return;
            if (size_t(type) < left_out.size() && left_out[size_t(type)])
                return;
            counts.File(type, distance, text, token, options.dispersion);
        };
        index.ForEachTokenOf(node, [&](std::int32_t t, const TIndexTokenRec &self) {
            yield();
            progress.Occurrences(done++, nodeRec->freq);
            if (global_panic_state > 0)
                return false;
            if (settings.left_and_right) {
                for (int d = 1; d <= span && t - d >= 0; ++d) {
                    const TIndexTokenRec r = index.TokenAt(t - d);
                    // A word that ends its sentence (or text) belongs to the one before.
                    if (relationStops(r.Marker(), settings.stop_at))
                        break;
                    file(r.Type(), d, r.text, t - d);
                }
            }
            // Words after a node that ends its sentence (or text) are in the next one.
            if (relationStops(self.Marker(), settings.stop_at))
                return true;
            for (int d = 1; d <= span && t + d < total; ++d) {
                const TIndexTokenRec r = index.TokenAt(t + d);
                file(r.Type(), d, r.text, t + d);
                if (relationStops(r.Marker(), settings.stop_at))
                    break;
            }
            return true;
        });
        counts.Drain([&](const TIndexCollocate &c) {
            if (c.joint < settings.min_joint)
                return;
            if (hook)
                hook(*nodeRec, c);
            const TIndexTypeRec *coll = index.PointerFromWordType(c.type);
            if (!coll)
                return;
            if (c.texts < settings.min_texts || coll->freq < settings.min_collocate_freq)
                return;
            if (!options.stop_words.isEmpty()) {
                const bool nodeStop = options.stop_words.contains(nodeRec->word);
                const bool collStop = options.stop_words.contains(coll->word);
                const std::uint8_t h = settings.stop_list_handling;
                if ((h == 1 && nodeStop) || (h == 2 && collStop) ||
                    (h == 3 && (nodeStop || collStop)))
                    return;
            }
            TRelationshipStatsRec rec;
            rec.texts = c.texts;
            rec.freq1 = nodeRec->freq;
            rec.freq2 = coll->freq;
            rec.joint = c.joint;
            rec.gap = 1;
            for (int d = 2; d <= span; ++d)
                if (c.by_distance[size_t(d)] > c.by_distance[size_t(rec.gap)])
                    rec.gap = d;
            rec.type1 = node;
            rec.type2 = c.type;
            rec.word1 = nodeRec->word;
            rec.word2 = coll->word;
            bool any = false;
            bool all = true;
            for (int k = 0; k < RelationshipStatsCount; ++k) {
                const double v =
                    RelationshipComputation(k, rec.joint, rec.freq1, rec.freq2, total, span, span);
                rec.measures[size_t(k)] = float(v);
                const bool reaches = v >= double(settings.min_strength[k]);
                any = any || reaches;
                all = all && reaches;
            }
            if (!(settings.one_measure_suffices ? any : all))
                return;
            list.AddRelationship(rec);
            if (settings.show_pairs_both_ways) {
                std::swap(rec.freq1, rec.freq2);
                std::swap(rec.type1, rec.type2);
                std::swap(rec.word1, rec.word2);
                list.AddRelationship(rec);
            }
        });
    }
    if (list.Count() > 0) {
        list.ReportProgressShortMessage(lx::Res(u"_LXSort"));
        list.SetSortSettingsToDefault(false);
        list.Set1Sort(0, lxrelat::N, false);
        list.Set1Sort(1, lxrelat::Joint, false);
        list.Set1Sort(2, lxrelat::Freq2, false);
        list.DoASort(-1, 0, list.Count() - 1);
        // The list's state flags: computed anew.
        list.AddModification(lxmod::Matched);
    }
    return true;
}
