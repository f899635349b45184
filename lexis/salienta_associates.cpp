// Associates of the key-key words, related clusters, follow-up words and clumps.

#include "lexis/salienta_database.h"
#include "platform/resources/resources.h"
#include "platform/system/globals.h"
#include "runtime/stats/maths_routines.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

// Links key words that are key in the same texts and derives further lists from those links.
// ComputeAllAssociates indexes the words by text, picks each word's best partners and stores them
// with a strength from AssociateStrength. FillAListOfAssociatesOf_KSLDnumber copies one word's
// stored associates into a list, and GenerateAssocFollowupWords needs the shown list filled that
// way before it can widen it to associates of associates. Separately, ComputeRelatedClusters links
// words to longer phrases containing them, and ComputeFilenumbersOfAssocClump turns a word set
// into per-text figures. Associates are stored by word number, not by row, so the links outlive a
// re-sort.
double TSLDBList::AssociateStrength(std::int64_t S, std::int64_t A, std::int64_t B,
                                    std::int64_t T) const
{
    const int code = fSettings.associate_statistic;
    // Dice and Z give 0 for every pair here. The log ratio works from the two text counts and the
    // shared count alone, so T matters only in the default case.
    switch (code) {
    case rs_Dice:
    case rs_Z:
        return 0;
    case rs_LogRatio:
        return LogRatioOfShared(A, B, S);
    default:
        return RelationshipComputation(code, S, A, B, T, 0, 0);
    }
}

namespace {

// The texts found in both ascending lists.
std::vector<std::int32_t> sharedTexts(const std::vector<std::int32_t> &mine,
                                      const std::vector<std::int32_t> &theirs)
{
    std::vector<std::int32_t> shared;
    if (mine.empty() || theirs.empty())
        return shared;
    // Walking mine in order keeps the result ascending. With mine {2, 5, 9} and theirs {5, 7, 9},
    // 2 is dropped by the range test before any search, and 5 and 9 are found.
    for (const std::int32_t t : mine) {
        if (t < theirs.front() || t > theirs.back())
            continue;
        if (std::binary_search(theirs.begin(), theirs.end(), t))
            shared.push_back(t);
    }
    return shared;
}

// A partner of a word while its associates are chosen: its row and the texts both share.
struct Partner
{
    int row = 0;
    std::int32_t shared = 0;
};

// The associate list's order: more shared texts first, then the partner met first (a lower
// row), as the list's stable sort on shared texts leaves them.
bool betterPartner(const Partner &a, const Partner &b)
{
    // Rows are unique among a word's partners, so the row settles every tie. ComputeAllAssociates
    // depends on that, because its partial sort does not preserve the order of equal elements.
    if (a.shared != b.shared)
        return a.shared > b.shared;
    return a.row < b.row;
}

} // namespace

// Handles a single pair and records it on both sides: each word's list gets the other word's
// number, with the same strength and the same shared texts. This word supplies A and the other B,
// so swapping the two can change a measure that treats them differently.
void TSLDBEntry::ComputeAssociateMatchesIn(TSLDBEntry &other)
{
    std::vector<std::int32_t> shared =
        sharedTexts(SLDB_file_numbers_1Based, other.SLDB_file_numbers_1Based);
    if (shared.empty())
        return;
    TSLDBList *db = Database();
    const double strength = db->AssociateStrength(
        std::int64_t(shared.size()), std::int64_t(SLDB_file_numbers_1Based.size()),
        std::int64_t(other.SLDB_file_numbers_1Based.size()), db->database_total_text_files);
    TSLDBAssociate_rec rec;
    rec.n_text_files = std::int32_t(shared.size());
    rec.association_strength = float(strength);
    rec.parent_base_word_entry_number = other.data.base_word_entry_number;
    // The shared texts are passed on intact here because the second call still needs them; only
    // that last call gives the vector away.
    associates->AddAssociate(rec, shared);
    rec.parent_base_word_entry_number = data.base_word_entry_number;
    other.associates->AddAssociate(rec, std::move(shared));
}

// Rebuilds the associates of every word from nothing. It sorts the words, indexes them by text,
// then for each row counts shared texts, keeps the best partners and computes their strengths. The
// row numbers held in the index are valid only until the closing sort.
void TSLDBList::ComputeAllAssociates(std::int32_t texts)
{
    ReloadSettings();
    related_clusters_present = false;
    for (int i = 0; i < Count(); ++i)
        if (TSLDBEntry *e = At(i)) {
            e->associates->Clear();
            e->associates->fpatraoList = this;
        }
    // The alphabetical order fixes the row numbers used below, and with them which partner wins a
    // tie and which word of a pair supplies A.
    SetSortAlphAscending();
    DoASort(-1, 0, Count() - 1);
    const int n = Count();
    // Only words key in more texts than this are named in the progress message. For 1000 texts the
    // limit is 5; for 100 texts the rounded value is 1, so the floor of 2 applies.
    const std::int32_t named = std::max<std::int32_t>(2, std::int32_t(std::lround(texts / 200.0)));
    ThrottledYield yield;
    const std::int32_t maxKept = fSettings.max_associates;

    // The rows of the words key in each text, ascending: a word meets only the words that
    // share a text with it, each once per shared text, instead of trying every pair.
    static const std::vector<std::int32_t> none;
    auto textsOf = [this](int row) -> const std::vector<std::int32_t> & {
        const TSLDBEntry *e = At(row);
        return e ? e->SLDB_file_numbers_1Based : none;
    };
    std::int32_t lastText = 0;
    for (int i = 0; i < n; ++i)
        for (const std::int32_t t : textsOf(i))
            lastText = std::max(lastText, t);
    // Two extra slots let text t be counted at t + 1 and leave an end position for the last text.
    // Text numbers below 1 are left out of the index.
    std::vector<std::int32_t> firstOfText(std::size_t(lastText) + 2, 0);
    for (int i = 0; i < n; ++i)
        for (const std::int32_t t : textsOf(i))
            if (t >= 1)
                ++firstOfText[std::size_t(t) + 1];
    // The running sum turns counts into start positions: the rows of text t lie from
    // firstOfText[t] up to, but not including, firstOfText[t + 1]. With row 0 in texts 1 and 3 and
    // row 1 in text 3, the array becomes 0, 0, 1, 1, 3, so text 3 owns positions 1 and 2.
    for (std::size_t t = 1; t < firstOfText.size(); ++t)
        firstOfText[t] += firstOfText[t - 1];
    std::vector<int> rowsOfTexts(std::size_t(firstOfText.back()));
    {
        // A separate copy serves as write positions, since firstOfText must keep the starts for
        // the lookups below. Filling by rising row leaves each text's rows ascending.
        std::vector<std::int32_t> next(firstOfText.begin(), firstOfText.end() - 1);
        for (int i = 0; i < n; ++i)
            for (const std::int32_t t : textsOf(i))
                if (t >= 1)
                    rowsOfTexts[std::size_t(next[std::size_t(t)]++)] = i;
    }

    // Both scratch arrays are shared by all rows and must be all zero when a row begins. Each row
    // undoes only the slots it touched, which avoids clearing the full arrays every time.
    std::vector<std::int32_t> sharedWith(std::size_t(std::max(0, n)), 0);
    std::vector<Partner> partners;
    std::vector<std::uint8_t> inMine(std::size_t(lastText) + 1, 0);
    // A stop leaves the pairs of the rows met before it; a later row gets only those.
    int stoppedAt = n;
    for (int i = 0; i < n; ++i) {
        TSLDBEntry *a = At(i);
        if (!a)
            continue;
        if (global_panic_state > 1 && stoppedAt == n)
            stoppedAt = i;
        if (i < stoppedAt && a->data.n_files > named)
            ReportProgressShortMessage(a->MainWordOnly());
        // After a stop at row 10 of 50, row 30 still collects partners from rows 0 to 9, which had
        // been free to choose it, but none from rows 10 to 49.
        const int partnerEnd = i < stoppedAt ? n : stoppedAt;
        const std::vector<std::int32_t> &mine = a->SLDB_file_numbers_1Based;
        partners.clear();
        for (const std::int32_t t : mine) {
            yield();
            if (t < 1)
                continue;
            const int *r = rowsOfTexts.data() + firstOfText[std::size_t(t)];
            const int *end = rowsOfTexts.data() + firstOfText[std::size_t(t) + 1];
            // Since a text's rows ascend, the scan can end at the first row not below partnerEnd.
            // A partner is listed when its count leaves 0, so it appears once however many texts
            // are shared.
            for (; r != end && *r < partnerEnd; ++r)
                if (*r != i && sharedWith[std::size_t(*r)]++ == 0)
                    partners.push_back({*r, 0});
        }
        for (Partner &p : partners) {
            p.shared = sharedWith[std::size_t(p.row)];
            sharedWith[std::size_t(p.row)] = 0;
        }
        // The first of the whole sorted list, as many as may be kept; a single associate is
        // never trimmed.
        std::size_t kept = partners.size();
        // A negative maximum keeps all partners. With 40 partners and a maximum of 25, 25 are
        // kept.
        if (partners.size() > 1 && maxKept >= 0)
            kept = std::min(kept, std::size_t(maxKept));
        std::partial_sort(partners.begin(), partners.begin() + std::ptrdiff_t(kept), partners.end(),
                          betterPartner);
        for (const std::int32_t t : mine)
            if (t >= 1)
                inMine[std::size_t(t)] = 1;
        TSLDBAssociateList &list = *a->associates;
        for (std::size_t k = 0; k < kept; ++k) {
            const int j = partners[k].row;
            const std::vector<std::int32_t> &theirs = textsOf(j);
            std::vector<std::int32_t> shared;
            shared.reserve(std::size_t(partners[k].shared));
            // Picks the cheaper way to intersect; both give ascending texts. If this word has 5
            // texts, a partner with up to 40 is scanned against the inMine flags, while one with
            // 41 or more is searched.
            if (theirs.size() <= 8 * mine.size()) {
                for (const std::int32_t t : theirs)
                    if (t >= 1 && t <= lastText && inMine[std::size_t(t)])
                        shared.push_back(t);
            } else {
                // A long list of the other's: each of this word's few texts is looked up in it.
                auto from = theirs.begin();
                // Both lists ascend, so each search resumes where the last one ended, and reaching
                // the end of theirs means no later text can match.
                for (const std::int32_t t : mine) {
                    from = std::lower_bound(from, theirs.end(), t);
                    if (from == theirs.end())
                        break;
                    if (*from == t)
                        shared.push_back(t);
                }
            }
            // The same strength for both words of a pair: the word met first gives A.
            const std::int64_t A = std::int64_t((j < i ? theirs : mine).size());
            const std::int64_t B = std::int64_t((j < i ? mine : theirs).size());
            TSLDBAssociate_rec rec;
            // At(j) cannot be null here: a row without an entry has no texts and so never entered
            // the index.
            rec.parent_base_word_entry_number = At(j)->data.base_word_entry_number;
            rec.n_text_files = std::int32_t(shared.size());
            rec.association_strength = float(
                AssociateStrength(std::int64_t(shared.size()), A, B, database_total_text_files));
            list.AddAssociate(rec, std::move(shared));
        }
        for (const std::int32_t t : mine)
            if (t >= 1)
                inMine[std::size_t(t)] = 0;
        list.Pack();
        if (list.Count() > 1) {
            list.SetSortSettingsToDefault(false);
            list.DoASort(-1, 0, list.Count() - 1);
        }
        list.ForgetWorthDisplaying();
    }
    // From here on the rows gathered above no longer identify the same words.
    SetSortKind(0, 2, false);
    SetSortKind(0, 1, false);
    DoASort(-1, 0, Count() - 1);
}

namespace {

// A strength as the follow-up words keep it: times 1000, rounded, held within int32.
std::int32_t strengthTimes1000(float s)
{
    const double v = std::round(double(s) * 1000.0);
    // Written as a negated comparison so that NaN, which fails every comparison, also ends at the
    // minimum instead of reaching the integer conversion. In the normal case 12.3456 becomes
    // 12346.
    if (!(v > double(std::numeric_limits<std::int32_t>::min())))
        return std::numeric_limits<std::int32_t>::min();
    if (v >= double(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return std::int32_t(v);
}

// Whether word occurs in text as a whole word: bounded by the text's ends or spaces.
bool containsAsWholeWord(const QString &text, const QString &word)
{
    // A text equal to the word is refused along with shorter ones, so a word never counts as its
    // own cluster.
    if (word.isEmpty() || text.size() <= word.size())
        return false;
    // The search moves on by one character after a rejected hit. For "cat" in "concat cat", the
    // hit at 3 fails because "n" precedes it, and the one at 7 passes.
    for (qsizetype at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1)) {
        const bool startOk = at == 0 || text[at - 1] == u' ';
        const qsizetype end = at + word.size();
        const bool endOk = end == text.size() || text[end] == u' ';
        if (startOk && endOk)
            return true;
    }
    return false;
}

} // namespace

void TSLDBList::ComputeRelatedClusters()
{
    related_cluster_count = 0;
    // Only words holding a space can contain another word; the shorter word is tried against
    // every such word, wherever it comes in the list.
    std::vector<int> multiWord;
    for (int i = 0; i < Count(); ++i)
        if (const TSLDBEntry *e = At(i); e && e->MainWordOnly().contains(u' '))
            multiWord.push_back(i);
    ThrottledYield yield;
    // The count is of links, not of words. With "prime", "prime minister" and "the prime
    // minister", the first gets two clusters and the second one, giving 3. The match is
    // case-sensitive.
    for (int i = 0; i < Count(); ++i) {
        TSLDBEntry *a = At(i);
        if (!a)
            continue;
        a->related_clusters.clear();
        const QString word = a->MainWordOnly();
        for (const int j : multiWord) {
            yield();
            if (j == i)
                continue;
            const QString longer = At(j)->MainWordOnly();
            if (containsAsWholeWord(longer, word)) {
                a->related_clusters << longer;
                ++related_cluster_count;
            }
        }
    }
    fSettings.n_cluster_links = related_cluster_count;
    related_clusters_present = related_cluster_count > 0;
}

// Replaces the contents of list with copies of a row's associates and gives their number. A result
// of -1 means the row has no entry, while 0 means an entry with nothing to copy.
int TSLDBList::FillAListOfAssociatesOf_KSLDnumber(TSLDBAssociateList &list, int row) const
{
    list.Clear();
    const TSLDBEntry *e = At(row);
    if (!e) {
        list.order_in_ParentList = -1;
        list.Base_SLDB_entry_rec = {};
        return -1;
    }
    list.order_in_ParentList = row;
    list.Base_SLDB_entry_rec = e->data;
    // Only associates that pass Counts are copied, so the result may be smaller than the number
    // stored.
    for (int i = 0; i < e->associates->Count(); ++i)
        if (e->associates->Counts(i)) {
            const TSLDBAssociateEntry *a = e->associates->At(i);
            list.AddAssociate(a->data, a->linked_file_numbers);
        }
    return list.Count();
}

int TSLDBList::FillAListOfAssociatesOf_KSLDnumber(int row)
{
    return FillAListOfAssociatesOf_KSLDnumber(*fShowingAssociatesList, row);
}

// Gathers words in two rounds: the shown word's own strong associates, then words that are strong
// associates of those and at least half strong enough for the shown word. The two sets are merged,
// sorted by strength and cut to the maximum. With nothing shown, the result stays empty.
void TSLDBList::GenerateAssocFollowupWords(TWord_string_numsList &result, const QString &prompt)
{
    result.Clear();
    TSLDBAssociateList &shown = *fShowingAssociatesList;
    if (shown.Count() == 0 || shown.order_in_ParentList < 0)
        return;
    ReloadSettings();
    const float minStrength = fSettings.min_associate_strength;
    const int shownWord = BaseWords.IndexOf(prompt);
    if (shownWord >= 0)
        shown.Base_SLDB_entry_rec.base_word_entry_number = shownWord;
    // Strengths of the shown word's associates by word number.
    std::unordered_map<std::int32_t, float> shownStrength;
    // All shown associates go in, including those below the minimum, because the second round
    // looks up exactly these weaker ones.
    for (int i = 0; i < shown.Count(); ++i)
        if (const TSLDBAssociateEntry *a = shown.At(i))
            shownStrength.emplace(a->data.parent_base_word_entry_number,
                                  a->data.association_strength);
    std::vector<std::pair<std::int32_t, float>> first;
    std::unordered_set<std::int32_t> inFirst;
    for (int i = 0; i < shown.Count() && global_panic_state == 0; ++i) {
        const TSLDBAssociateEntry *a = shown.At(i);
        if (a && a->data.association_strength > lxsldb::NoValue &&
            a->data.association_strength >= minStrength) {
            first.emplace_back(a->data.parent_base_word_entry_number, a->data.association_strength);
            inFirst.insert(a->data.parent_base_word_entry_number);
        }
    }
    std::vector<std::pair<std::int32_t, float>> second;
    std::unordered_set<std::int32_t> inSecond;
    TSLDBAssociateList temp(this);
    ThrottledYield yield;
    for (const auto &[k, strength] : first) {
        if (global_panic_state != 0)
            break;
        yield();
        // Skipping -1 and 0 also protects the division by c below.
        const int c = FillAListOfAssociatesOf_KSLDnumber(temp, RowOfWordNumber(k));
        if (c <= 0)
            continue;
        int overlap = 0;
        for (int i = 0; i < temp.Count(); ++i)
            overlap += inFirst.count(temp.At(i)->data.parent_base_word_entry_number) ? 1 : 0;
        // The percentage is a whole-number division: 1 shared word out of 3 gives 33, which fails
        // a minimum of 34.
        if (overlap * 100 / c < fSettings.min_overlap_percent)
            continue;
        for (int i = 0; i < temp.Count(); ++i) {
            const TSLDBAssociateEntry *a = temp.At(i);
            const std::int32_t w = a->data.parent_base_word_entry_number;
            const auto it = shownStrength.find(w);
            // With a minimum of 4, a word at 2.5 for the shown word and 5 for this associate is
            // added with strength 5. If a later associate also leads to it, the first strength
            // stands.
            if (a->data.association_strength >= minStrength && !inFirst.count(w) &&
                it != shownStrength.end() && it->second > lxsldb::NoValue &&
                it->second >= minStrength / 2 && !inSecond.count(w)) {
                second.emplace_back(w, a->data.association_strength);
                inSecond.insert(w);
            }
        }
    }
    for (const auto *set : {&first, &second})
        for (const auto &[w, s] : *set)
            result.Add({strengthTimes1000(s), w, 0, 0, -1});
    // The sort must precede the cut, as Truncate would otherwise drop words by the round they came
    // from. A negative maximum leaves the list whole.
    result.SortOnField(TWord_string_numsList::Strength1000, true);
    if (fSettings.max_follow_ups >= 0)
        result.Truncate(fSettings.max_follow_ups);
    // Row, texts and frequency are looked up only now, so words already cut cost no lookup.
    for (int i = 0; i < result.Count(); ++i) {
        const int row = RowOfWordNumber(result.Value(i, TWord_string_numsList::WordNumber));
        const TSLDBEntry *e = At(row);
        result.SetValue(i, TWord_string_numsList::Row, row);
        result.SetValue(i, TWord_string_numsList::NTexts, e ? e->data.n_files : 0);
        result.SetValue(i, TWord_string_numsList::TotalFreq,
                        e ? e->data.overall_tokenfreq : -999999);
    }
}

std::vector<TSLDBClumpTextRec>
TSLDBList::ComputeFilenumbersOfAssocClump(const TWord_string_numsList &clump) const
{
    std::vector<TSLDBClumpTextRec> out;
    // Text t sits at index t - 1. A stop can end this loop early, which is why the text number is
    // checked against the size of out below.
    for (std::int32_t t = 1; t <= database_total_text_files && global_panic_state == 0; ++t)
        out.push_back({t, -999, 0, 0});
    for (int c = 0; c < clump.Count(); ++c) {
        const TSLDBEntry *e =
            At(RowOfWordNumber(clump.Value(c, TWord_string_numsList::WordNumber)));
        if (!e)
            continue;
        for (std::size_t k = 0; k < e->SLDB_file_numbers_1Based.size(); ++k) {
            const std::int32_t t = e->SLDB_file_numbers_1Based[k];
            if (t < 1 || std::size_t(t) > out.size())
                continue;
            TSLDBClumpTextRec &r = out[std::size_t(t - 1)];
            // The maximum with 0 discards the starting -999 at the first addition; a text that no
            // clump word reaches keeps -999.
            r.count = std::max(r.count, 0) + e->data.n_files;
            r.freq += k < e->SL_freqs_0Based.size() ? e->SL_freqs_0Based[k] : 0;
        }
    }
    // A text without running words, or without clump words, has no share.
    for (TSLDBClumpTextRec &r : out) {
        TOne_text_stats_rec text{};
        // The statistics list counts texts from 0, hence the - 1. A missing list or a failed
        // lookup gives 0 tokens, which leads to NoValue below instead of a division by zero.
        const std::int32_t tokens = fStatsFileList && fStatsFileList->StatsEntryRecordWithPath(
                                                          r.file_number_1Based - 1, text)
                                        ? text.Int(lxstats::Tokens)
                                        : 0;
        // A frequency of 5 in 2000 running words gives 0.25.
        r.percent = tokens > 0 && r.freq > 0 ? double(r.freq) * 100.0 / double(tokens)
                                             : double(lxsldb::NoValue);
    }
    return out;
}

// Appends a title, a heading line and one line per word to lines, and gives the number of lines
// added, the two heading lines included. Without lines or words nothing is written and the result
// is 0.
int TWord_string_numsList::CopiedToStringlist(const QString &prompt, QStringList *lines,
                                              const TLanguageStringlist *words) const
{
    if (!lines || !words)
        return 0;
    const int before = int(lines->size());
    auto title = [](const QString &s) {
        return s.isEmpty() ? s : s.left(1).toUpper() + s.mid(1).toLower();
    };
    *lines << QStringLiteral("\t//\t") +
                  title(lx::FormatRes(u"_LXAssociatesOfS", {prompt.toUpper()}));
    const QString db = QStringLiteral(" (") + lx::Res(u"_LXSLDB") + QStringLiteral(")");
    *lines << title(lx::Res(u"_LXRow")) + db + u'\t' + title(lx::Res(u"_LXTexts")) + db + u'\t' +
                  title(lx::Res(u"_LXFrequency")) + db + u'\t' + title(lx::Res(u"_LXStrength")) +
                  QStringLiteral("\t//\t");
    for (int i = 0; i < Count(); ++i) {
        const TWord_string_nums r = Nums(i);
        // A word number outside the word list has no text to print, so its line is left out and
        // the returned count is lower.
        if (r.word_number < 0 || r.word_number >= words->Count())
            continue;
        *lines << words->At(r.word_number) + u'='
               << QStringLiteral("%1\t%2\t%3\t%4\t\t//\t")
                      .arg(r.row)
                      .arg(r.n_texts)
                      .arg(r.total_freq)
                      .arg(double(r.strength1000) / 1000.0, 4, 'f', 2);
    }
    return int(lines->size()) - before;
}
