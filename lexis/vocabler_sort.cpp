// The word list's sorting, its frequency order and the values and texts of its grid cells.

#include "framework/lantro_minimal_progress.h"
#include "lexis/vocabler_base.h"
#include "lexis/vocabler_holder.h"
#include "model/model_hooks.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/text/fixed_field_text.h"
#include "runtime/lists/export_cells.h"
#include "runtime/stats/maths_routines.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace {

// Lists longer than this show what they sort and how far the frequency order is.
constexpr int kProgressThreshold = 2048;
// Progress is reported once per this many entries: a list of 10,000 reports at entries 0, 4096 and
// 8192.
constexpr int kProgressStep = 4096;

// A resource text that every cell of a column copies. The resource table is fixed once loaded,
// so the text is looked up once; its copies are raw data, which count no references.
class FixedLabel
{
public:
    // The raw text points into m_text's buffer and owns nothing, so a label must outlive every
    // copy taken of it. The users below therefore keep their labels in function statics.
    explicit FixedLabel(QStringView id)
        : m_text(lx::Res(id)), m_raw(QString::fromRawData(m_text.constData(), m_text.size()))
    {
    }
    const QString &text() const { return m_raw; }

private:
    // Must stay declared before m_raw: members are initialised in declaration order, and m_raw is
    // built from this text's buffer.
    const QString m_text;
    const QString m_raw;
};

template <typename T> int compareValues(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Brings a strcmp result, which may have any magnitude, down to -1, 0 or 1, so that callers can
// negate it and compare it like the other results.
int sign(int c)
{
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// An empty word counts as not capitalised. Capitalised words get 1 and so follow the others in
// ascending order.
int firstLetterIsCaps(const QString &word)
{
    return !word.isEmpty() && word.front().isUpper() ? 1 : 0;
}

// Puts the end of the word first, so that an ordinary comparison groups words by ending: "walking"
// becomes "gniklaw" and lands near "gniklat".
QString reversed(const QString &s)
{
    QString r = s;
    std::reverse(r.begin(), r.end());
    return r;
}

void showLongMessage(const QString &text)
{
    if (!lx::modelProgressHidden() && global_progress)
        global_progress->ProgressLongMessage(text);
}

// The sort keys already made, by word, for one locale and case setting: a batch sorts a list
// per text, and most words come back in every list. The collator makes each key once; the
// words are found through an open-addressing table of their hashes.
class TSortKeyCache
{
public:
    // Forgets the keys of another locale or case setting, or when the cache grew too large.
    void Use(std::int32_t lcid, bool ignoreCase)
    {
        // Must run before Append or Prefetch: a new cache has no slots, and the first call creates
        // them because fLcid starts at a value no real locale uses. The two size limits both stand
        // for 64 MiB, as fWords counts two-byte units. They are checked here only, so a sort in
        // progress never loses its keys.
        if (lcid != fLcid || ignoreCase != fIgnoreCase || fBytes.size() > kMaxBytes ||
            fWords.size() > kMaxBytes / 2) {
            fSlots.assign(1024, Slot{});
            fUsed = 0;
            fWords.clear();
            fBytes.clear();
            fLcid = lcid;
            fIgnoreCase = ignoreCase;
        }
    }
    // Appends word's key to keys: a known one, or one the collator makes; false when the
    // collator cannot make it.
    bool Append(const TLocaleCollator &collator, const QString &word, std::uint64_t hash,
                std::vector<std::uint8_t> &keys)
    {
        const auto units = std::uint32_t(word.size());
        // The slot count is a power of two, so the mask gives the remainder: with 1024 slots a
        // hash uses its low ten bits. Probing then walks forward and wraps round at the end.
        std::size_t at = hash & (fSlots.size() - 1);
        for (;; at = (at + 1) & (fSlots.size() - 1)) {
            const Slot &slot = fSlots[at];
            // An empty slot proves the word is unknown, since slots are not removed one by one. At
            // least half the table stays empty, so the walk ends, and `at` is left where the new
            // word can go.
            if (slot.hash == 0)
                break;
            // Equal hashes alone are not enough: length and text are compared too, so two words
            // that share a hash keep separate keys.
            if (slot.hash == hash && slot.units == units &&
                std::memcmp(fWords.data() + slot.word, word.utf16(), units * 2) == 0) {
                const auto *from = fBytes.data() + slot.key;
                keys.insert(keys.end(), from, from + slot.keyBytes);
                return true;
            }
        }
        // Remembers where the new key begins in keys, because the collator appends to what is
        // already there; the length stored in the slot is measured from here.
        const size_t start = keys.size();
        if (!collator.AppendSortKey(word, keys))
            return false;
        // A full cache keeps the words it has (the frequent ones come first) and takes no
        // more, so that a large list does not hold its keys twice for the rest of the run.
        if (fUsed >= kMaxWords)
            return true;
        // Keeps the table at most half full. With 1024 slots the 513th word gives 1026 > 1024 and
        // doubles it. The mask then changes, so the free slot found earlier is no longer valid and
        // has to be searched for again.
        if ((fUsed + 1) * 2 > fSlots.size()) {
            grow();
            at = hash & (fSlots.size() - 1);
            while (fSlots[at].hash != 0)
                at = (at + 1) & (fSlots.size() - 1);
        }
        // The current ends of fWords and fBytes are the offsets where this word and key are about
        // to go, so the slot is filled before the two appends below.
        fSlots[at] = {hash, std::uint32_t(fWords.size()), units, std::uint32_t(fBytes.size()),
                      std::uint32_t(keys.size() - start)};
        ++fUsed;
        const auto *text = reinterpret_cast<const char16_t *>(word.utf16());
        fWords.insert(fWords.end(), text, text + units);
        fBytes.insert(fBytes.end(), keys.begin() + std::ptrdiff_t(start), keys.end());
        return true;
    }

    // Starts fetching the table slot of a hash, to be looked up a little later.
    void Prefetch(std::uint64_t hash) const
    {
        // Only a hint to the processor: it changes no result, and a prefetch for a word that is
        // never looked up does no harm.
        __builtin_prefetch(&fSlots[hash & (fSlots.size() - 1)]);
    }
    // Mixes the length and then each UTF-16 unit into the hash. Setting the lowest bit at the end
    // keeps the result from being 0, the value that marks an empty slot.
    static std::uint64_t hashOf(const QString &word)
    {
        constexpr std::uint64_t k = 0x9E3779B97F4A7C15ull;
        std::uint64_t h = 0x243F6A8885A308D3ull ^ std::uint64_t(word.size());
        for (const QChar c : word) {
            h = (h ^ c.unicode()) * k;
            h ^= h >> 29;
        }
        return h | 1;
    }

private:
    // Holds offsets instead of pointers, because fWords and fBytes may move in memory as they
    // grow. The two lengths are needed since words and keys are stored end to end with no
    // separator.
    struct Slot
    {
        std::uint64_t hash = 0; // 0: empty
        std::uint32_t word = 0; // where in fWords
        std::uint32_t units = 0;
        std::uint32_t key = 0; // where in fBytes
        std::uint32_t keyBytes = 0;
    };
    static constexpr size_t kMaxBytes = size_t(64) << 20;
    // With the half-full rule this caps the table at 65,536 slots: the last word accepted gives
    // 32,768 * 2, which does not exceed that size.
    static constexpr size_t kMaxWords = 32768;
    // Allocates the doubled table before touching the current one, then puts each slot in its new
    // place. No text is compared, as the stored words are all different, and the offsets stay
    // valid because fWords and fBytes do not change.
    void grow()
    {
        std::vector<Slot> old(fSlots.size() * 2);
        old.swap(fSlots);
        for (const Slot &slot : old) {
            if (slot.hash == 0)
                continue;
            std::size_t at = slot.hash & (fSlots.size() - 1);
            while (fSlots[at].hash != 0)
                at = (at + 1) & (fSlots.size() - 1);
            fSlots[at] = slot;
        }
    }

    std::vector<Slot> fSlots;
    std::size_t fUsed = 0;
    std::vector<char16_t> fWords;
    std::vector<std::uint8_t> fBytes;
    std::int32_t fLcid = std::numeric_limits<std::int32_t>::min();
    bool fIgnoreCase = false;
};

// One cache per thread, so sorts on different threads share no keys and need no lock. It outlives
// the single list, which is what lets the next list reuse the keys.
TSortKeyCache &sortKeyCache()
{
    static thread_local TSortKeyCache cache;
    return cache;
}

} // namespace

// The holder's locale takes precedence over the list's own, so lists under one holder compare
// words alike.
std::int32_t TLXVocabler::holderLCID() const
{
    return Holder() ? Holder()->GetLCID() : GetLCID();
}

// Configures on every call, so a change of locale or case setting takes effect at the next
// comparison. The returned reference is to the list's one collator, which a later call may
// configure differently.
const TLocaleCollator &TLXVocabler::collator() const
{
    m_collator.Configure(holderLCID(), m_ignoreCase);
    return m_collator;
}

int TLXVocabler::CompareWords(QStringView a, QStringView b) const
{
    return collator().Compare(a, b);
}

int TLXVocabler::CompareMainWords(const QString &a, const QString &b) const
{
    return CompareWords(a, b);
}

// Builds keys for all entries in the range or for none. The keys lie end to end in m_keys, m_keyAt
// holds their offsets, and each entry keeps its index into m_keyAt and the first eight key bytes.
// The keys describe the words as they are now, so they serve one sort and are then dropped.
void TLXVocabler::prepareSortKeys(int from, int to)
{
    dropSortKeys();
    from = std::max(from, 0);
    to = std::min(to, Count() - 1);
    // Ranges of 16 entries or fewer get no keys: 0 to 15 gives 15 and returns, 0 to 16 gives 16
    // and goes on. DoASort uses the same limit.
    if (to - from < 16)
        return;
    const TLocaleCollator &c = collator();
    TSortKeyCache &cache = sortKeyCache();
    cache.Use(holderLCID(), m_ignoreCase);
    try {
        m_keys.reserve(size_t(to - from + 1) * 24);
        m_keyAt.reserve(size_t(to - from + 1));
        // The words' hashes first, so that each table slot is fetched a few words ahead of
        // its look-up.
        std::vector<std::uint64_t> hashes(size_t(to - from + 1), 0);
        for (int i = from; i <= to; ++i) {
            if (const TVocablerEntry *e = At(i))
                hashes[size_t(i - from)] = TSortKeyCache::hashOf(e->data.word);
        }
        constexpr int kAhead = 8;
        // Fetches the slots of the first eight words. The main loop then fetches the word eight
        // places on at every step, so while word 0 is looked up, the slot of word 8 is on its way.
        for (int i = from; i <= to && i < from + kAhead; ++i)
            cache.Prefetch(hashes[size_t(i - from)]);
        for (int i = from; i <= to; ++i) {
            if (i + kAhead <= to)
                cache.Prefetch(hashes[size_t(i + kAhead - from)]);
            TVocablerEntry *e = At(i);
            if (!e)
                continue;
            // Offsets in m_keyAt have 32 bits. Stopping at half their range leaves room for the
            // next key, and the exception takes the same way out as a real lack of memory.
            if (m_keys.size() > std::numeric_limits<std::uint32_t>::max() / 2)
                throw std::bad_alloc();
            const size_t at = m_keys.size();
            // Missing entries take no slot, so this index can be smaller than the entry's distance
            // from the start of the range.
            e->sort_slot = int(m_keyAt.size());
            m_keyAt.push_back(std::uint32_t(at));
            if (!cache.Append(c, e->data.word, hashes[size_t(i - from)], m_keys))
                throw std::bad_alloc();
            // Big-endian, so that the prefixes compare as the keys' first bytes do.
            std::uint64_t prefix = 0;
            // Once the key's closing zero is met, the remaining bytes are filled with zeros
            // without reading on into the next key. A key 0E 02 00 gives the prefix
            // 0E02000000000000, and a key of eight or more non-zero bytes leaves the last prefix
            // byte non-zero.
            bool ended = false;
            for (size_t k = 0; k < 8; ++k) {
                const std::uint8_t byte = ended ? 0 : m_keys[at + k];
                ended = byte == 0;
                prefix = (prefix << 8) | byte;
            }
            e->sort_prefix = prefix;
        }
        // Set only after every entry has its key, so an interrupted build is never taken for a
        // complete one.
        m_keysReady = true;
    } catch (const std::bad_alloc &) {
        // Without keys the comparisons ask the collator each time.
        dropSortKeys();
    }
}

void TLXVocabler::dropSortKeys()
{
    // Goes through the whole list, not just the sorted range. A slot left behind would index into
    // keys that are gone, or into those of a later sort.
    if (!m_keyAt.empty()) {
        for (int i = 0; i < Count(); ++i) {
            if (TVocablerEntry *e = At(i))
                e->sort_slot = -1;
        }
    }
    m_keys = {};
    m_keyAt = {};
    m_keysReady = false;
}

// Compares by the stored prefix, then by the rest of the key, and only for equal words by affixes.
// An entry outside the prepared range has slot -1, which sends the comparison to the collator
// instead.
int TLXVocabler::compareAlphabetical(const TVocablerEntry &e, const TVocablerEntry &base) const
{
    int c;
    if (m_keysReady && e.sort_slot >= 0 && base.sort_slot >= 0) {
        if (e.sort_prefix != base.sort_prefix) {
            c = e.sort_prefix < base.sort_prefix ? -1 : 1;
        } else if ((e.sort_prefix & 0xFF) == 0) {
            // Both keys ended within the prefix (a key ends with its only zero byte).
            c = 0;
        } else {
            // Equal prefixes with a non-zero last byte mean that both keys have eight equal
            // non-zero bytes, so both go on and strcmp can start at the ninth.
            const auto *keys = reinterpret_cast<const char *>(m_keys.data());
            c = sign(std::strcmp(keys + m_keyAt[size_t(e.sort_slot)] + 8,
                                 keys + m_keyAt[size_t(base.sort_slot)] + 8));
        }
    } else {
        c = CompareWords(e.data.word, base.data.word);
    }
    if (c == 0 && CanCompareAffix()) {
        c = CompareWords(e.data.prefix, base.data.prefix);
        if (c == 0)
            c = CompareWords(e.data.suffix, base.data.suffix);
    }
    return c;
}

// Takes the head word's own frequency together with that of each joined form. An entry without
// forms gives 0, and negative frequencies count as 0.
double TLXVocabler::LemmasRelativeEntropy(const TVocablerEntry &entry)
{
    const auto &forms = entry.Joins();
    if (forms.empty())
        return 0;
    std::vector<double> freqs;
    freqs.reserve(forms.size() + 1);
    freqs.push_back(std::max(0, entry.data.freq));
    for (const auto &f : forms)
        freqs.push_back(std::max(0, f->MainWordFrequency()));
    return RelativeEntropy(freqs);
}

// Depends on m_extraColumn, which HeaderColumnToSortNeeded records, so the sort column must be
// settled first. There is no grid row during a sort; with row -1 a formula that uses the N column
// gets 0.
double TLXVocabler::extraValueOf(const TVocablerEntry &e) const
{
    return valueOfEntry(m_extraColumn, -1, e).value;
}

// Works out the base entry's side of the costly comparisons once, so that CompareWithBase has to
// derive only the other entry's value each time. Kinds that compare plain fields read them from
// the base entry and store nothing here.
void TLXVocabler::SetBase(const TLXBaseListObject &entry, int level)
{
    TLXEldestSister::SetBase(entry, level);
    if (level < 0 || level >= MaxSortLevels)
        return;
    const auto &e = static_cast<const TVocablerEntry &>(entry);
    Pivot &p = m_pivots[size_t(level)];
    switch (SortSystem(level)) {
    case lxvocsort::Capitals:
        p.caps = firstLetterIsCaps(e.data.word);
        break;
    case lxvocsort::Reverse:
        p.reversed = reversed(e.data.word);
        break;
    case lxvocsort::Category:
        p.category = e.GetCategory();
        break;
    case lxvocsort::Extra:
        p.numeric = extraValueOf(e);
        break;
    case lxvocsort::RelativeEntropy:
        p.numeric = LemmasRelativeEntropy(e);
        break;
    default:
        break;
    }
}

// Uses the reversed base word that SetBase stored, which it does only for a level sorted by
// Reverse; under another sort kind that text would be out of date.
int TLXVocabler::CompareWordsReverse(const TLXBaseListObject &entry, int level) const
{
    if (!SortBase(level) || level < 0 || level >= MaxSortLevels)
        return 0;
    return CompareWords(reversed(entry.MainWordOnly()), m_pivots[size_t(level)].reversed);
}

// Gives a negative result when the entry comes before the base in rising order, and 0 when no base
// is set or the sort kind is unknown. A kind that reads from p here needs a matching case in
// SetBase.
int TLXVocabler::CompareWithBase(const TLXBaseListObject &entry, int level) const
{
    const auto *base = static_cast<const TVocablerEntry *>(SortBase(level));
    if (!base)
        return 0;
    const auto &e = static_cast<const TVocablerEntry &>(entry);
    const Pivot &p = m_pivots[size_t(level)];
    switch (SortSystem(level)) {
    case lxvocsort::Alphabetical: {
        const int c = compareAlphabetical(e, *base);
        // The sign follows the direction of level 0 even when words are only a lower level, so
        // this order depends on how the first column is sorted.
        return reversal_flag && !SortLevelAscending(0) ? -c : c;
    }
    case lxvocsort::Capitals:
        return compareValues(firstLetterIsCaps(e.data.word), p.caps);
    case lxvocsort::Reverse:
        return CompareWordsReverse(entry, level);
    case lxvocsort::Length:
        return CompareWordsByLength(entry, level);
    case lxvocsort::Prefix:
        return CompareWords(e.data.prefix, base->data.prefix);
    case lxvocsort::Suffix:
        return CompareWords(e.data.suffix, base->data.suffix);
    case lxvocsort::Texts:
        return compareValues(e.data.n_texts, base->data.n_texts);
    case lxvocsort::Dispersion:
        return CompareDispersions(entry, level);
    case lxvocsort::Category:
        return Compare2Strings(e.GetCategory(), p.category);
    case lxvocsort::Lemmas:
        return compareValues(e.JoinCount(), base->JoinCount());
    case lxvocsort::Extra:
        return compareValues(extraValueOf(e), p.numeric);
    case lxvocsort::Frequency:
        return compareValues(e.data.freq, base->data.freq);
    case lxvocsort::RelativeEntropy:
        return compareValues(LemmasRelativeEntropy(e), p.numeric);
    case lxvocsort::WordsInCluster:
        return compareValues(e.WordsInMainWord(), base->WordsInMainWord());
    default:
        return 0;
    }
}

// Turns a clicked column into a sort kind. At level 0 the Word column has several kinds, chosen by
// word_sort_mode, and a category heading wins whatever the column's position.
std::uint8_t TLXVocabler::HeaderColumnToSortNeeded(TSortLevel level, int column) const
{
    const std::uint8_t base = TLXEldestSister::HeaderColumnToSortNeeded(level, column);
    const TGrid_head32 h = GridHeadings().GetDatum(column);
    const bool setColumn = h.kind_code == lxvoccol::SetHeading;
    if (level == 0) {
        if (setColumn)
            return lxvocsort::Category;
        switch (column) {
        case lxvoccol::Word:
            switch (word_sort_mode) {
            case 1:
                return lxvocsort::Reverse;
            case 2:
                return multi_word_unit_list ? lxvocsort::WordsInCluster : lxvocsort::Length;
            case 3:
                return lxvocsort::Capitals;
            case 4:
                return lxvocsort::Prefix;
            case 5:
                return lxvocsort::Suffix;
            default:
                return lxvocsort::Alphabetical;
            }
        case lxvoccol::Frequency:
        case lxvoccol::FrequencyPercent:
            return lxvocsort::Frequency;
        case lxvoccol::Texts:
        case lxvoccol::TextsPercent:
            return lxvocsort::Texts;
        case lxvoccol::Dispersion:
            return lxvocsort::Dispersion;
        case lxvoccol::Lemmas:
            return lxvocsort::Lemmas;
        default:
            // Remembered, although the method is const, for extraValueOf, which needs to know
            // whose formula to evaluate.
            m_extraColumn = column;
            if (h.kind_code == lxvoccol::ExtraHeading)
                return lxvocsort::Extra;
            if (h.kind_code == lxvoccol::ExtraHeading + 2)
                return lxvocsort::RelativeEntropy;
            return base;
        }
    }
    // The second and third levels offer fewer kinds: choosing Frequency there, for example, sorts
    // ties alphabetically.
    if (level == 1 || level == 2) {
        if (setColumn)
            return lxvocsort::Category;
        return column == lxvoccol::Lemmas ? lxvocsort::Lemmas : lxvocsort::Alphabetical;
    }
    return base;
}

// Mode 0 is the one in which the Word column means plain alphabetical order.
void TLXVocabler::SetSortAlphAscending()
{
    word_sort_mode = 0;
    SetSortSettingsToDefault(false);
}

void TLXVocabler::DoASort(int column, int from, int to)
{
    bool alphabetical = false;
    for (int level = 0; level < SortLevelsInUse(); ++level)
        alphabetical = alphabetical || SortSystem(level) == lxvocsort::Alphabetical;
    if (alphabetical)
        prepareSortKeys(from, to);
    const std::uint8_t kind = SortSystem(0);
    // The direct way needs a single level, more than 16 entries and a key that fits a number. If
    // the word keys could not be made, m_keysReady is false and the list base sorts through
    // CompareWithBase.
    const bool direct =
        SortLevelsInUse() == 1 && std::min(to, Count() - 1) - std::max(from, 0) >= 16 &&
        (kind == lxvocsort::Frequency || (kind == lxvocsort::Alphabetical && m_keysReady));
    if (direct)
        sortOneLevelDirectly(column, from, to);
    else
        TLXEldestSister::DoASort(column, from, to);
    dropSortKeys();
}

// The list base's sort by one level of word or frequency, made without visiting the entries
// for every comparison: their keys lie side by side. The order is the one the list base gives
// (ties keep their places), and so are the sort's other effects.
void TLXVocabler::sortOneLevelDirectly(int column, int from, int to)
{
    StartSort(column, from, to);
    from = std::max(from, 0);
    to = std::min(to, Count() - 1);
    auto first = m_items.begin() + from;
    auto last = m_items.begin() + to + 1;
    // Moves missing entries to the end of the range and keeps the others in order, so the first n
    // places can be used without null checks.
    const auto filled =
        std::stable_partition(first, last, [](const auto &p) { return p != nullptr; });
    const int n = int(filled - first);

    struct Rec
    {
        std::uint64_t key; // the key's first bytes, or the frequency biased to sort unsigned
        std::int32_t pos;  // place before the sort
    };
    const bool alphabetical = SortSystem(0) == lxvocsort::Alphabetical;
    std::vector<Rec> recs(static_cast<size_t>(n));
    std::vector<TVocablerEntry *> entries(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        auto *e = static_cast<TVocablerEntry *>(m_items[size_t(from + i)].get());
        entries[size_t(i)] = e;
        // Flipping the top bit makes signed frequencies sort correctly as unsigned numbers: -1
        // becomes 7FFFFFFF, 0 becomes 80000000 and 5 becomes 80000005.
        recs[size_t(i)] = {alphabetical ? e->sort_prefix
                                        : std::uint64_t(std::uint32_t(e->data.freq) ^ 0x80000000u),
                           i};
    }
    const bool ascending = GetSortAscending(0);
    // When words sort descending with reversal_flag set, this negation and the descending test
    // below cancel out: "a" against "b" gives -1, turned to 1, which passes c > 0, so "a" still
    // comes first.
    const bool reverse = alphabetical && reversal_flag && !ascending;
    const auto *keys = reinterpret_cast<const char *>(m_keys.data());
    ThrottledYield yield;
    std::uint32_t comparisons = 0;
    auto levelCompare = [&](const Rec &a, const Rec &b) {
        int c = a.key < b.key ? -1 : (b.key < a.key ? 1 : 0);
        if (c == 0 && alphabetical) {
            const TVocablerEntry &x = *entries[size_t(a.pos)];
            const TVocablerEntry &y = *entries[size_t(b.pos)];
            // A zero in the last prefix byte means both keys ended within it, so the words are
            // equal and only the affixes can decide.
            if ((a.key & 0xFF) != 0)
                c = sign(std::strcmp(keys + m_keyAt[size_t(x.sort_slot)] + 8,
                                     keys + m_keyAt[size_t(y.sort_slot)] + 8));
            if (c == 0 && CanCompareAffix()) {
                c = CompareWords(x.data.prefix, y.data.prefix);
                if (c == 0)
                    c = CompareWords(x.data.suffix, y.data.suffix);
            }
        }
        return reverse ? -c : c;
    };
    std::sort(recs.begin(), recs.end(), [&](const Rec &a, const Rec &b) {
        if (++comparisons % 65536 == 0)
            yield();
        const int c = levelCompare(a, b);
        if (c != 0)
            return ascending ? c < 0 : c > 0;
        // std::sort does not keep ties in place, so the former position decides. It ignores the
        // direction: entries from places 3 and 7 with equal frequency stay in that order,
        // ascending or descending.
        return a.pos < b.pos;
    });
    // The owners pass through a second array, since writing straight into m_items would destroy
    // entries not yet moved. Positions count from the start of the range: with from 10, position 4
    // is item 14.
    std::vector<std::unique_ptr<TLXBaseListObject>> sorted(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        sorted[size_t(i)] = std::move(m_items[size_t(from + recs[size_t(i)].pos)]);
    std::move(sorted.begin(), sorted.end(), first);
    AddModification(lxmod::Resorted);
    FinishSort(column);
}

QString TLXVocabler::SortKindName(std::uint8_t kind)
{
    // Indexed by the sort kind, so the names must stay in the order of the lxvocsort numbers, and
    // Last must not pass 13, the index of the final name. A higher kind gives an empty text.
    static const char16_t *const names[] = {
        u"_LXAlphabetical",    u"_LXCaseSensitive", u"_LXReverseAlphabetical",
        u"_LXWordLength",      u"_LXPrefix",        u"_LXSuffix",
        u"_LXConsistency",     u"_LXDispersion",    u"_LXSet",
        u"_LXLemmas",          u"_LXComputed",      u"_LXFrequency",
        u"_LXRelativeEntropy", u"_LXNInCluster"};
    return kind <= lxvocsort::Last ? lx::Res(names[kind]) : QString();
}

void TLXVocabler::SortWithProgress()
{
    T_WholeVocablerHolder *holder = VocablerHolder();
    // Has to come before the sort, because the collator and the key cache take their locale from
    // the holder.
    if (holder)
        holder->SetLCID(holder->TextSettings().lang.lcid);
    if (Count() > kProgressThreshold) {
        QString language;
        if (holder)
            language = lx::fixedFieldText(holder->TextSettings().lang.name);
        showLongMessage(lx::Res(u"_LXSort") + QStringLiteral(": ") + SortKindName(SortSystem(0)) +
                        QStringLiteral(" (") + language + u')');
    }
    DoASort(-1, 0, Count() - 1);
}

// Fills fFreqNums so that element i is the list position of the entry ranked i by frequency,
// joined forms included. The entries themselves do not move; the frequency view reaches them
// through this table.
void TLXVocabler::DoAnyFreqSorting()
{
    TLXEldestSister::DoAnyFreqSorting();
    const int n = Count();
    if (n == 0) {
        fFreqNums.clear();
        return;
    }
    SetListBusy(3);
    const bool show = n > kProgressThreshold && !lx::modelProgressHidden();
    if (show) {
        ReportProgressPercent(0);
        lx::modelShortMessage(lx::Res(u"_LXFrequencyInput"));
    }
    std::vector<std::pair<std::int64_t, std::int32_t>> pairs(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const TVocablerEntry *e = At(i);
        // The pair holds frequency first and position second, so one comparison orders by both.
        // Frequencies 5, 9, 5 at positions 0, 1, 2 give the order 1, 2, 0. A missing entry counts
        // as frequency 0.
        pairs[size_t(i)] = {e ? e->FrequencyWithJoined() : 0, i};
        if (show && i % kProgressStep == 0)
            ReportProgressPercent(int(qint64(i) * 100 / n));
    }
    if (n > kProgressThreshold)
        lx::modelShortMessage(lx::Res(u"_LXFrequencySort"));
    // Highest frequency first; of equal frequencies the later entry first.
    std::sort(pairs.begin(), pairs.end(), [](const auto &a, const auto &b) { return a > b; });
    if (show)
        lx::modelShortMessage(lx::Res(u"_LXFrequencyOutput"));
    fFreqNums.assign(size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        fFreqNums[size_t(i)] = pairs[size_t(i)].second;
        // The percentage runs down from 100 in this pass, after running up while the frequencies
        // were read.
        if (show && i % kProgressStep == 0)
            ReportProgressPercent(int(qint64(n - i) * 100 / n));
    }
    freq_order_in_use = true;
    SetListBusy(0);
}

// ---------------------------------------------------------------------------------------------
// Grid values.

TNumberDisplayAndSinglesRec TLXVocabler::frequencyPercent(std::int32_t freq) const
{
    using namespace lxvoccol;
    // Without a token total the result is the bare frequency, with no label. With one, 50 of
    // 200,000 tokens gives 0.025 percent or 250 per million, and number and total keep the counts
    // behind it.
    TNumberDisplayAndSinglesRec r;
    r.value = float(freq);
    const T_WholeVocablerHolder *holder = VocablerHolder();
    const std::int32_t total =
        holder && holder->StatsList() ? holder->StatsList()->TotalTokens() : 0;
    if (total > 0) {
        const bool ppm = GetDisplayWordsPerMillion();
        r.display_kind = ppm ? PerMillion : Percent;
        static const FixedLabel tokens(u"_LXTokens");
        r.label = tokens.text();
        r.number = freq;
        r.total = total;
        r.value = float(AsPercentOrPPMOfTotal(freq, total, ppm));
    }
    return r;
}

TNumberDisplayAndSinglesRec TLXVocabler::valueOfEntry(int column, int row,
                                                      const TVocablerEntry &e) const
{
    using namespace lxvoccol;
    TNumberDisplayAndSinglesRec r;
    // Stays in place for columns without a number, such as Word, and wherever a condition below is
    // not met.
    r.value = NotApplicable;
    const T_WholeVocablerHolder *holder = VocablerHolder();
    const TLXStatsList *stats = holder ? holder->StatsList() : nullptr;
    switch (column) {
    case N:
        r.value = float(row + 1);
        break;
    case Word:
        break;
    case Frequency:
        r.value = float(e.data.freq);
        r.number = e.data.freq;
        break;
    case FrequencyPercent:
        r = frequencyPercent(e.data.freq);
        break;
    case Texts:
    case TextsPercent: {
        // A list made from one text counts each of its words in that text.
        const std::int32_t texts =
            BasedOnOneTextFile() ? std::max(1, e.data.n_texts) : e.data.n_texts;
        if (column == Texts) {
            r.value = float(texts);
            r.number = texts;
        } else if (stats && stats->Count() > 0) {
            r.value = float(PercentageOfTotal(texts, stats->Count()));
            r.display_kind = Percent;
            static const FixedLabel textFiles(u"_LXTextFiles");
            r.label = textFiles.text();
            r.number = texts;
            r.total = stats->Count();
        }
        break;
    }
    case Dispersion:
        // The value is given only when the stored list says it has dispersions or display_style is
        // 3, and in neither case with a predefined column set.
        if (predefined_column_set == 0 &&
            (StoredListInfo().Has(lxstored::HasDispersion) || display_style == 3)) {
            r.value = e.data.dispersion;
            r.display_kind = Decimal;
        }
        break;
    case Lemmas: {
        const std::int64_t joined = e.FrequencyWithJoined() - e.data.freq;
        const bool starredCluster = e.data.word.contains(u' ') && e.data.word.contains(u'*');
        std::int64_t v = e.data.freq;
        // With a head word of 10 and forms adding 15, this gives 25, or 10 when only the head word
        // counts. A phrase containing "*" leaves out its own frequency and gives 15.
        if (!GetLemmaHeadWordFreqOnly())
            v = joined + (starredCluster ? 0 : e.data.freq);
        r.value = float(v);
        // The count is held within 32 bits, while value keeps the larger sum as a float.
        r.number = std::int32_t(std::clamp<std::int64_t>(v, 0, 0x7FFFFFFF));
        break;
    }
    default:
        // A computed column evaluates its formula by calling back into this method for each column
        // it asks for, with the same row and entry.
        if (column > Set && GridHeadings().GetDatum(column).kind_code == ExtraHeading)
            r = ParsedValueOf(column - StandardNOfHeaders(),
                              [&](int c) { return valueOfEntry(c, row, e).value; });
        break;
    }
    return r;
}

TNumberDisplayAndSinglesRec TLXVocabler::NumericalData(int column, int row) const
{
    // In the frequency view the row is a rank and must be turned into a list position. The
    // original row is still passed on, so column N numbers the rows as displayed.
    const int index = GridAlternative() == lxvoccol::FrequencyView
                          ? Converted_Freq_Overall(row, lxvoccol::FrequencyView)
                          : row;
    const TVocablerEntry *e = At(index);
    if (!e) {
        TNumberDisplayAndSinglesRec r;
        r.value = lxvoccol::NotApplicable;
        return r;
    }
    return valueOfEntry(column, row, *e);
}

// Stores alt first, so that a later NumericalData call reads rows in the same view. Text columns
// return early and so skip the number formatting at the end; a row without an entry returns the
// blank record.
TGrid_data_rec TLXVocabler::DrawgridDataRec(int column, int &row, TGrid_alternatives alt)
{
    using namespace lxvoccol;
    SetGridAlternative(alt);
    TGrid_data_rec rec = BlankGridDataRec();
    rec.column = column;
    rec.row = row;
    const int index = alt == FrequencyView ? Converted_Freq_Overall(row, alt) : row;
    const TVocablerEntry *e = At(index);
    if (!e)
        return rec;
    const TGrid_head32 &h = GridHeadings().DatumRef(column);
    const bool lemmaRow = e->JoinCount() > 0;

    if (column == Word) {
        const T_WholeVocablerHolder *holder = VocablerHolder();
        rec.text = FormatDrawGridDataRecPrefixEtcForTagTreatment(
            e->data.prefix, e->data.word, e->data.suffix,
            holder ? holder->TextSettings_VocablerTagTreatment() : 0);
        rec.is_main_word_column = true;
        return rec;
    }
    if (column == Set || h.kind_code == SetHeading) {
        rec.text = e->GetCategory();
        return rec;
    }
    if (column == Lemmas && lemmaRow) {
        auto formText = [](const TLXBaseListObject &f) {
            // Frequency goes in through arg before the word is appended, so a "%1" within a word
            // is left as it is. A lemma reads like "[10] go [5] goes".
            return QStringLiteral("[%1] ").arg(f.MainWordFrequency()) + f.MainWordPrefix() +
                   f.MainWordOnly() + f.MainWordSuffix() + u' ';
        };
        QString text;
        if (!GetLemmaOmitHeadWordInVocabler())
            text += formText(*e);
        for (const auto &form : e->Joins())
            text += formText(*form);
        while (text.endsWith(u' '))
            text.chop(1);
        rec.text = text;
        return rec;
    }

    TNumberDisplayAndSinglesRec v;
    const bool extraEntropy = column > Set && h.kind_code == ExtraHeading + 2;
    if (extraEntropy && !lemmaRow) {
        v.value = NotApplicable;
    } else if (lemmaRow && display_style != 3) {
        switch (column) {
        case Frequency:
            // A lemma's Frequency cell shows the Lemmas value, so the joined forms and the
            // head-word-only setting count here too. The percentage below starts from the same
            // number and so agrees with it.
            v = valueOfEntry(Lemmas, row, *e);
            v.display_kind = Integer;
            break;
        case FrequencyPercent:
            v = frequencyPercent(valueOfEntry(Lemmas, row, *e).number);
            break;
        case Texts:
        case TextsPercent:
            // A list marked as lemmatised shows text counts for its lemmas only if it is also
            // marked TextsChecked; otherwise the cell does not apply.
            if (!StoredListInfo().Has(lxstored::IsLemmatised) ||
                StoredListInfo().Has(lxstored::TextsChecked))
                v = valueOfEntry(column, row, *e);
            else
                v.value = NotApplicable;
            break;
        case Dispersion:
            v.value = NotApplicable;
            break;
        default:
            if (extraEntropy) {
                v.value = float(LemmasRelativeEntropy(*e));
                v.display_kind = Decimal;
            } else {
                v = valueOfEntry(column, row, *e);
            }
            break;
        }
    } else {
        v = valueOfEntry(column, row, *e);
    }
    // Only the value and its kind go into the cell; the label, number and total in v are not
    // passed on here.
    rec.value = v.value;
    rec.display_kind = v.display_kind;
    CheckForDontShowConstAndDecimals(rec, h);
    ColourPercentageCell(rec);
    return rec;
}

void TLXVocabler::CheckedPPMFormatHeading(int, std::uint8_t kind, TGrid_data_rec &,
                                          TGrid_head32 &heading)
{
    // Follows the same setting as frequencyPercent, so the heading and the figures below it change
    // together; every "%" in the heading is replaced.
    if (kind == lxvoccol::FrequencyPercent && GetDisplayWordsPerMillion())
        heading.text.replace(u'%', QStringLiteral("PPM"));
}
