/*
 * Counts the words of a run of texts and turns them into list entries with frequencies, text
 * counts and running statistics. The buffer processor prepares a chunk of text with a parallel
 * array of character kinds, processBuffer cuts it into words, and addWord finds each counted
 * word's item or makes a new one in an arena. Items sit in a vector beside a hash index until
 * words must be compared by tag number, when they move into the base tree. StartText must precede
 * a text's buffers; Do_In_Order, run over the items in key order, fills the list.
 */
#include "lexis/vocabler_tree.h"

#include "framework/chosenfilesbase_types.h"
#include "framework/lantro_minimal_progress.h"
#include "framework/tag_handling_general.h"
#include "lexis/vocabler_holder.h"
#include "model/work_base.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/system/logging.h"
#include "platform/text/codepages.h"
#include "runtime/stats/maths_routines.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace {

// Bits of a character's kind. When the marker bit is set, the low eleven bits are a marker code
// (0x800F is code 15) and the character belongs to no word.
constexpr std::uint16_t kMarkerBit = 0x8000;
constexpr std::uint16_t kTagBit = 0x800;
// The same value as the tag bit on purpose of meaning: the low eleven bits hold the tag's number,
// so 0x803 is a character of tag 3, while 0x800 with no number is a boundary.
constexpr std::uint16_t kTagBoundary = 0x800;
constexpr std::uint16_t kDigitBit = 0x4;

// Clamps instead of wrapping, so 3,000,000,000 is stored as 2,147,483,647. Sums are made in 64
// bits first and narrowed here when they go into a 32-bit field.
std::int32_t saturated32(std::int64_t v)
{
    return std::int32_t(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max()));
}

// Where a word may start: a letter or digit, or a character of a numbered tag.
inline bool wordStart(std::uint16_t k)
{
    return (k & kMarkerBit) == 0 && ((k & 0x104) != 0 || ((k & kTagBit) && (k & 0x7FF) != 0));
}

// What a word runs on over: word characters, tag characters and tag boundaries (the rule of
// the concordance scanner).
inline bool wordGoesOn(std::uint16_t k)
{
    return (k & kMarkerBit) == 0 && ((k & 0x904) != 0 || k == 0x200);
}

// Counts code units up to the ending zero, not characters; a null pointer gives 0.
template <typename C> std::size_t unitsOf(const C *s)
{
    std::size_t n = 0;
    while (s && s[n])
        ++n;
    return n;
}

// Null compares as an empty text. Units are compared as unsigned, so byte 0xE9 sorts after "z"
// (0x7A) whether or not char is signed on the platform.
template <typename C> int compareUnits(const C *a, const C *b)
{
    a = a ? a : reinterpret_cast<const C *>(u"");
    b = b ? b : reinterpret_cast<const C *>(u"");
    for (;; ++a, ++b) {
        using U = std::make_unsigned_t<C>;
        const U x = U(*a), y = U(*b);
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
}

// Short keys are compared in place, 8 bytes at a time.
inline bool sameBytes(const void *a, const void *b, std::size_t n)
{
    const auto *x = static_cast<const unsigned char *>(a);
    const auto *y = static_cast<const unsigned char *>(b);
    while (n >= 8) {
        std::uint64_t u, v;
        // Copied rather than read through a cast pointer, since a word need not start at a
        // multiple of 8.
        std::memcpy(&u, x, 8);
        std::memcpy(&v, y, 8);
        if (u != v)
            return false;
        x += 8;
        y += 8;
        n -= 8;
    }
    while (n-- > 0)
        if (*x++ != *y++)
            return false;
    return true;
}

TTextsett_rec32 currentTextSettings()
{
    TTextsett_rec32 t{};
    GetTextSettings(&t);
    return t;
}

} // namespace

// Keeps a count, a mean and a sum of squared deviations in three neighbouring 4-byte fields,
// without storing the values. Adding 2 and then 4 to an empty triple gives count 2, mean 3 and sum
// 0 + (4 - 2)² * 1 / 2 = 2. The old mean is needed for both updates, so the three fields are read
// before one is written.
void AddToRunningTriple(TOne_text_stats_rec &rec, int offset, double x)
{
    const double n = rec.Int(offset);
    const double mean = rec.Single(offset + 4);
    const double m2 = rec.Single(offset + 8);
    const double n1 = n + 1;
    rec.SetInt(offset, saturated32(std::int64_t(n1)));
    rec.SetSingle(offset + 8, float(m2 + (x - mean) * (x - mean) * n / n1));
    rec.SetSingle(offset + 4, float((n * mean + x) / n1));
}

// The low ten bits of a language identifier are the primary language, so regional variants fall
// together: 0x0401 and 0x0801 both give 0x01.
bool LanguageHasCombiningCharacters(std::uint32_t lcid)
{
    switch (lcid & 0x3FF) {
    case 0x01: // Arabic
    case 0x0D: // Hebrew
    case 0x1E: // Thai
    case 0x20: // Urdu
    case 0x29: // Persian
    case 0x2A: // Vietnamese
    case 0x39: // Hindi
    case 0x45: // Bengali
    case 0x46: // Punjabi
    case 0x47: // Gujarati
    case 0x48: // Odia
    case 0x49: // Tamil
    case 0x4A: // Telugu
    case 0x4B: // Kannada
    case 0x4C: // Malayalam
    case 0x4D: // Assamese
    case 0x4E: // Marathi
    case 0x4F: // Sanskrit
    case 0x51: // Tibetan
    case 0x53: // Khmer
    case 0x54: // Lao
    case 0x55: // Burmese
    case 0x57: // Konkani
    case 0x5B: // Sinhala
    case 0x61: // Nepali
    case 0x8C: // Dari
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------

TVocablerParentTree::TVocablerParentTree(T_WholeVocablerHolder *holder, TLXVocabler *eldest,
                                         const TOne_text_stats_rec &overall)
    : TLXGeneralTree(holder), overall_stats(overall), fHolder(holder), fList(eldest),
      fLcid(holder ? std::uint32_t(holder->TextSettings().lang.lcid) : 1033u)
{
    // Do_In_Order writes its entries into this list, so a tree without one is refused at
    // construction and not when the first entry is made.
    if (!eldest) {
        ReportAssertionFailure(QStringLiteral("No eldest sister"), __FILE__, __LINE__);
        throw std::invalid_argument("No eldest sister");
    }
    one_text_stats = TOne_text_stats_rec{};
}

// Runs after the derived destructor has emptied the tree, so the library is unloaded once no more
// words can be passed to it.
TVocablerParentTree::~TVocablerParentTree()
{
    user_filter_active = false;
    fFilterLibrary.Unload();
}

// ---------------------------------------------------------------------------------------------

TVocablerTree::TVocablerTree(T_WholeVocablerHolder *holder, TLXVocabler *mainList,
                             const TOne_text_stats_rec &overall,
                             std::vector<std::int64_t> divisions)
    : TVocablerParentTree(holder, mainList, overall), fDivisions(std::move(divisions))
{
    // The settings are read once for the run: a getter checks its file each time.
    const TTextsett_rec32 text = holder ? holder->TextSettings() : currentTextSettings();
    // A stored value above 3 is taken as 3.
    tag_treatment = TVocablerTagTreatment(std::min<int>(text.vocabler_tag_treatment, 3));
    // With no divisions given, one division reaches to the largest position, so words at position
    // 0 and up land in division 0 and an item has at least one count.
    if (fDivisions.empty())
        fDivisions.push_back(std::numeric_limits<std::int64_t>::max());
    TVocabler_settings_rec v{};
    GetVocablerSettings(&v);
    case_option = v.case_sensitive;
    sttr_basis = holder ? holder->vocabler_settings.sttr_basis : v.sttr_basis;
    fLimits.min_length = v.min_word_length;
    // A maximum below 1 (damaged settings) is no limit, as for the text settings.
    fLimits.max_length = v.max_word_length;
    fLimits.exact_length = GetExactWordLength();
    fLimits.numbers_as_words = text.numbers_included != 0;
    fLimits.min_freq = v.min_freq;
    fLimits.max_freq = v.max_freq;
    fLimits.min_texts = v.min_texts;
    fLimits.max_texts = text.max_texts;
    code_page = GetSystemAnsiCodePage();
    loadUserFilter();
    // The order matters here. The number of divisions fixes an item's size and the Unicode flag
    // fixes the width of its text, so both are settled before Seed_Tree makes the first items.
    // Seed_Tree leaves their lengths and hashes unset; rebuildIndex fills these in.
    SetTreeInUnicode(false);
    Seed_Tree();
    rebuildIndex();
}

TVocablerTree::~TVocablerTree()
{
    Clear();
}

// Failing to load the library and finding no function in it end the same way: a note with the
// reason, and a run that goes on with the words as they stand.
void TVocablerTree::loadUserFilter()
{
    if (!GetUseUserFilter(0))
        return;
    const QString file = GetUserDLLFileName();
    QString why;
    if (fFilterLibrary.Load(file, &why)) {
        fFilter = reinterpret_cast<VocablerChangeWordFunction>(
            fFilterLibrary.Function("VocablerChangeWord"));
        if (!fFilter)
            why = QStringLiteral("it has no VocablerChangeWord");
    }
    user_filter_active = fFilter != nullptr;
    if (user_filter_active)
        return;
    // A library that did load but lacks the function is let go as well. fFilter is null here, and
    // that is what Do_In_Order tests before it calls the filter.
    fFilterLibrary.Unload();
    // Said once: the log, the status line and (through the run) the notes.
    filter_note = QStringLiteral("The user filter %1 was not used: %2").arg(file, why);
    AddToLogFile(filter_note, true);
    if (global_progress)
        global_progress->ProgressShortMessage(filter_note);
}

// Hands out zeroed memory that is given back only as a whole, by Reset. Callers rely on the zeros
// for the ending zero of a text and for division counts that start at 0.
void *TVocablerArena::Take(std::size_t bytes)
{
    // Sizes are rounded up to a multiple of 8, so the next piece starts at one too: 13 becomes 16.
    bytes = (bytes + 7) & ~std::size_t(7);
    // A request above a quarter of a block gets a block of its own. What is left unused at the end
    // of an ordinary block is therefore less than a quarter of it.
    if (bytes > kBlockBytes / 4) {
        Block b{std::make_unique<std::byte[]>(bytes), bytes};
        void *p = b.bytes.get();
        fLarge.push_back(std::move(b));
        return p;
    }
    // fInUse counts the blocks taken since the last Reset and fOffset is the fill of the last of
    // them. Blocks beyond fInUse are left from an earlier list and are used again before new ones
    // are made.
    if (fInUse == 0 || fOffset + bytes > fBlocks[fInUse - 1].size) {
        if (fInUse == fBlocks.size())
            fBlocks.push_back({std::make_unique<std::byte[]>(kBlockBytes), kBlockBytes});
        ++fInUse;
        fOffset = 0;
    }
    std::byte *p = fBlocks[fInUse - 1].bytes.get() + fOffset;
    fOffset += bytes;
    // A reused block holds the last list's bytes.
    std::memset(p, 0, bytes);
    return p;
}

// Large blocks are freed, ordinary ones kept for the next list. Pointers handed out before this
// call are stale after it, so the items and the index must be emptied first, as ClearAndSeed does.
void TVocablerArena::Reset()
{
    fLarge.clear();
    fInUse = 0;
    fOffset = 0;
}

// One shared text for both widths: a single zero char16_t ends a byte string as well. Do_In_Order
// recognises it by its address, so an empty prefix or suffix should point here and nothing may
// write to it.
void *TVocablerTree::emptyText() const
{
    static char16_t empty[1] = {0};
    return empty;
}

// The copy gets one unit more than the text, which the arena has already zeroed. An earlier text
// of the item is not released; it stays in the arena until Reset.
void *TVocablerTree::copyText(const void *text, int units)
{
    if (units <= 0)
        return emptyText();
    const std::size_t unit = fTreeInUnicode ? 2 : 1;
    auto *copy = static_cast<char *>(fArena.Take((size_t(units) + 1) * unit));
    std::memcpy(copy, text, size_t(units) * unit);
    return copy;
}

TVocablerItem *TVocablerTree::newItem(const void *word, int units, const void *tag, int tagUnits,
                                      std::uint16_t tagNumber)
{
    // One block: the item, its division counts, its word and its tag, each zero-ended.
    const std::size_t unit = fTreeInUnicode ? 2 : 1;
    tagUnits = tag ? std::max(0, tagUnits) : 0;
    units = std::max(0, units);
    // The word follows the division counts directly, and findIndexed works out its address from
    // the item's address alone. This layout and inlineWordAt must change together.
    const std::size_t wordAt = inlineWordAt();
    const std::size_t tagAt = wordAt + (size_t(units) + 1) * unit;
    const std::size_t bytes = tagAt + (tagUnits > 0 ? (size_t(tagUnits) + 1) * unit : 0);
    auto *block = static_cast<std::byte *>(fArena.Take(bytes));
    auto *item = new (block) TVocablerItem;
    item->divisions = reinterpret_cast<std::int32_t *>(block + sizeof(TVocablerItem));
    item->division_count = std::int32_t(fDivisions.size());
    item->word = block + wordAt;
    if (units > 0)
        std::memcpy(item->word, word, size_t(units) * unit);
    if (tagUnits > 0) {
        item->prefix = block + tagAt;
        std::memcpy(item->prefix, tag, size_t(tagUnits) * unit);
    } else {
        item->prefix = emptyText();
    }
    item->suffix = emptyText();
    // The frequency, the unit counts and the hash are left to the caller: addWord sets them
    // itself, and rebuildIndex measures the seeds.
    item->tag_number = tagNumber;
    return item;
}

// Hashes the word and then its tag. Equal hashes are only a first test, as findIndexed compares
// the bytes afterwards. The value lives in memory alone, so the machine's byte order does not
// matter.
std::uint64_t TVocablerTree::hashOf(const void *word, int wordBytes, const void *tag, int tagBytes)
{
    // A multiply-and-shift mix over 8 bytes at a time.
    constexpr std::uint64_t k = 0x9E3779B97F4A7C15ull;
    std::uint64_t h = 0x243F6A8885A308D3ull ^ std::uint64_t(wordBytes);
    auto mix = [&](const void *data, int n) {
        const auto *p = static_cast<const unsigned char *>(data);
        while (n >= 8) {
            std::uint64_t v;
            std::memcpy(&v, p, 8);
            h = (h ^ v) * k;
            h ^= h >> 32;
            p += 8;
            n -= 8;
        }
        if (n > 0) {
            // The last 1 to 7 bytes in two overlapping loads, without a call.
            std::uint64_t v;
            // With 5 bytes left, lo takes bytes 0 to 3 and hi bytes 1 to 4. Below 4 the first,
            // middle and last byte are taken: for 2 bytes these are bytes 0, 1 and 1, for 3 bytes
            // 0, 1 and 2.
            if (n >= 4) {
                std::uint32_t lo, hi;
                std::memcpy(&lo, p, 4);
                std::memcpy(&hi, p + n - 4, 4);
                v = lo | std::uint64_t(hi) << 32;
            } else {
                v = std::uint64_t(p[0]) | std::uint64_t(p[n / 2]) << 8 |
                    std::uint64_t(p[n - 1]) << 16;
            }
            // The number of bytes left, 1 to 7, goes into the top bits, so tails that load alike
            // but differ in length still hash apart.
            h = (h ^ v ^ (std::uint64_t(n) << 59)) * k;
            h ^= h >> 32;
        }
    };
    mix(word, wordBytes);
    if (tag && tagBytes > 0) {
        // Changes the state between word and tag, so the tag does not simply go on from the word's
        // bytes.
        h ^= 0xFF;
        mix(tag, tagBytes);
    }
    h *= k;
    return h ^ (h >> 29);
}

// Linear probing from the hash's own slot. The table's size is a power of two, so the mask
// replaces a division, and insertIndexed keeps at least half of it empty, so the search ends at an
// empty slot. The key is word and tag text; the tag number takes no part.
TVocablerItem *TVocablerTree::findIndexed(std::uint64_t hash, const void *word, int units,
                                          const void *tag, int tagUnits) const
{
    if (fSlots.empty())
        return nullptr;
    const std::size_t unit = fTreeInUnicode ? 2 : 1;
    const std::size_t mask = fSlots.size() - 1;
    const std::size_t wordAt = inlineWordAt();
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const IndexSlot &slot = fSlots[at];
        if (!slot.item)
            return nullptr;
        // The lowest bit of a stored hash is a flag, not part of the hash, so a difference of that
        // bit alone does not rule the slot out.
        if ((slot.hash ^ hash) > 1)
            continue;
        TVocablerItem *item = slot.item;
        // A word kept in the item's own block is read there, so that reading it need not
        // wait for the item.
        const void *itemWord =
            slot.hash & 1 ? reinterpret_cast<const std::byte *>(item) + wordAt : item->word;
        if (item->word_units == units && item->prefix_units == tagUnits &&
            sameBytes(itemWord, word, size_t(units) * unit) &&
            (tagUnits == 0 || sameBytes(item->prefix, tag, size_t(tagUnits) * unit)))
            return item;
    }
}

// Offset of the word in an item's block, made even for UTF-16 text. It depends on the number of
// divisions, which must therefore not change while items exist.
std::size_t TVocablerTree::inlineWordAt() const
{
    return (sizeof(TVocablerItem) + fDivisions.size() * sizeof(std::int32_t) + 1) & ~std::size_t(1);
}

// Adds without looking for an equal key, so the caller must have searched first or know that the
// keys differ.
void TVocablerTree::insertIndexed(TVocablerItem *item)
{
    // The table starts at 1024 slots and doubles before it would be more than half full: with 512
    // items, the 513th gives 1026 > 1024 and the table grows to 2048. Items go in again by the
    // full hash kept in the item, since the slot's copy has lost its lowest bit.
    if ((fUsedSlots + 1) * 2 > fSlots.size()) {
        std::vector<IndexSlot> old(std::max<std::size_t>(1024, fSlots.size() * 2));
        old.swap(fSlots);
        fUsedSlots = 0;
        for (const IndexSlot &i : old)
            if (i.item)
                insertIndexed(i.item);
    }
    const std::size_t mask = fSlots.size() - 1;
    std::size_t at = item->hash & mask;
    while (fSlots[at].item)
        at = (at + 1) & mask;
    // The hash's lowest bit marks a word in the item's own block.
    const bool inlineWord = item->word == reinterpret_cast<std::byte *>(item) + inlineWordAt();
    fSlots[at] = {(item->hash & ~std::uint64_t(1)) | (inlineWord ? 1 : 0), item};
    ++fUsedSlots;
}

void TVocablerTree::clearIndex()
{
    // The table keeps its size: a batch run clears it for every list, and growing it again from
    // fresh memory each time costs more than clearing it.
    std::fill(fSlots.begin(), fSlots.end(), IndexSlot{});
    fUsedSlots = 0;
}

// Null gives an empty string. Bytes are read in the tree's code page, so the Unicode flag must
// match the width in which the text was stored.
QString TVocablerTree::textOf(const void *text) const
{
    if (!text)
        return {};
    if (fTreeInUnicode) {
        const auto *s = static_cast<const char16_t *>(text);
        return QString::fromUtf16(s, qsizetype(unitsOf(s)));
    }
    const auto *s = static_cast<const char *>(text);
    return lx::text::DecodeCodePage(QByteArrayView(s, qsizetype(unitsOf(s))), code_page);
}

// Measures each item's texts again up to their ending zeros, hashes them and fills the table
// afresh. It is needed after seeding and after a conversion to Unicode, when stored lengths and
// hashes do not match the texts.
void TVocablerTree::rebuildIndex()
{
    clearIndex();
    const int unit = fTreeInUnicode ? 2 : 1;
    forEachItem([&](TVocablerItem *item) {
        item->word_units = fTreeInUnicode ? int(unitsOf(static_cast<const char16_t *>(item->word)))
                                          : int(unitsOf(static_cast<const char *>(item->word)));
        item->prefix_units = fTreeInUnicode
                                 ? int(unitsOf(static_cast<const char16_t *>(item->prefix)))
                                 : int(unitsOf(static_cast<const char *>(item->prefix)));
        item->hash =
            hashOf(item->word, item->word_units * unit, item->prefix, item->prefix_units * unit);
        insertIndexed(item);
    });
}

// Works once for the life of the tree; later calls return at once. The items keep their addresses
// and counts, and only their texts are replaced.
void TVocablerTree::ConvertTreeToUnicode()
{
    if (already_converted_to_Unicode)
        return;
    already_converted_to_Unicode = true;
    // The items change their keys, and a code page's order is not UTF-16's: they are taken
    // out in key order, converted and put back in that order. Two that become one key are one
    // item, found again as the tree would find it.
    std::vector<TVocablerItem *> items;
    items.reserve(size_t(Count()));
    Traverse([&](anything_ptr &n) { items.push_back(static_cast<TVocablerItem *>(n->this_)); });
    if (fInTree) {
        // Only the nodes are to go, as the items are held in the local vector and go back in
        // below. The deleting function is replaced by an empty one for that time and then
        // restored.
        const TDo_Something deleting = DoDeletingFunction;
        DoDeletingFunction = [](anything_ptr &) {};
        TBase_Tree::Clear();
        DoDeletingFunction = deleting;
    }
    fItems.clear();
    for (TVocablerItem *item : items) {
        anything node;
        node.this_ = item;
        anything_ptr p = &node;
        ReplaceWithUnicode(p);
    }
    // The flag changes between the two halves: the loop above still reads bytes, while the
    // comparisons and the index below must read UTF-16.
    TLXGeneralTree::SetTreeInUnicode(true);
    if (fInTree) {
        for (TVocablerItem *item : items)
            Add_One(item);
    } else {
        // The first of equal keys in the old order stays (a stable sort keeps that order).
        std::vector<std::pair<TVocablerItem *, std::size_t>> byKey;
        byKey.reserve(items.size());
        for (std::size_t i = 0; i < items.size(); ++i)
            byKey.emplace_back(items[i], i);
        std::stable_sort(byKey.begin(), byKey.end(), [this](const auto &a, const auto &b) {
            return TVocablerTree::CompareItems(a.first, b.first) < 0;
        });
        // Runs of equal keys are found in sorted order, with "first" at the head of the run, but
        // the items are marked by their old position. The vector thus keeps its former order, less
        // the repeats.
        std::vector<bool> kept(items.size(), true);
        for (std::size_t i = 1, first = 0; i < byKey.size(); ++i) {
            if (TVocablerTree::CompareItems(byKey[first].first, byKey[i].first) != 0) {
                first = i;
                continue;
            }
            anything node;
            node.this_ = byKey[first].first;
            anything_ptr p = &node;
            DoFoundMatchFunction(p);
            kept[byKey[i].second] = false;
        }
        for (std::size_t i = 0; i < items.size(); ++i)
            if (kept[i])
                fItems.push_back(items[i]);
    }
    rebuildIndex();
}

// Changing the flag alone would make stored bytes be read as UTF-16, so a tree with items in it is
// converted. An empty one only changes the flag.
void TVocablerTree::SetTreeInUnicode(bool value)
{
    if (value && !fTreeInUnicode && Count() > 0) {
        ConvertTreeToUnicode();
        return;
    }
    TLXGeneralTree::SetTreeInUnicode(value);
}

// The texts are normalised to composed form, so a letter followed by a combining accent and the
// single accented letter become one key. The new word no longer lies in the item's own block, and
// lengths and hash are out of date until rebuildIndex runs.
void TVocablerTree::ReplaceWithUnicode(anything_ptr &node)
{
    auto *item = static_cast<TVocablerItem *>(node->this_);
    auto convert = [&](void *&text) {
        const auto *s = static_cast<const char *>(text);
        const QString w =
            lx::text::DecodeCodePage(QByteArrayView(s, qsizetype(unitsOf(s))), code_page)
                .normalized(QString::NormalizationForm_C);
        if (w.isEmpty()) {
            text = emptyText();
            return;
        }
        auto *copy = static_cast<char16_t *>(fArena.Take((size_t(w.size()) + 1) * 2));
        std::memcpy(copy, w.utf16(), size_t(w.size()) * 2);
        text = copy;
    };
    convert(item->word);
    convert(item->prefix);
    convert(item->suffix);
}

// The order of the items: by word, then by prefix and suffix. When tag numbers are compared,
// prefix and suffix are left out and the number decides between equal words.
int TVocablerTree::CompareItems(const void *a, const void *b)
{
    const auto *x = static_cast<const TVocablerItem *>(a);
    const auto *y = static_cast<const TVocablerItem *>(b);
    auto cmp = [&](const void *p, const void *q) {
        return fTreeInUnicode
                   ? compareUnits(static_cast<const char16_t *>(p),
                                  static_cast<const char16_t *>(q))
                   : compareUnits(static_cast<const char *>(p), static_cast<const char *>(q));
    };
    int c = cmp(x->word, y->word);
    if (compare_with_tag_numbers) {
        // Numbers 0 and 65535 agree with every number. The same word with tags 3 and 5 gives two
        // items, but with 3 and 0, or 3 and 65535, it compares as equal.
        if (c == 0 && x->tag_number != 0 && y->tag_number != 0 && x->tag_number != y->tag_number &&
            x->tag_number != 65535 && y->tag_number != 65535)
            c = x->tag_number < y->tag_number ? -1 : 1;
        return c;
    }
    if (c == 0)
        c = cmp(x->prefix, y->prefix);
    if (c == 0)
        c = cmp(x->suffix, y->suffix);
    return c;
}

// Puts in the starting items, in the width the tree has at the time. Their seed flag keeps them
// out of the list until countFound meets a word with the same key. They carry their text as prefix
// and suffix too, and tag number 65535.
void TVocablerTree::Seed_Tree()
{
    for (int i = 0; i < SeedCount; ++i) {
        TVocablerItem *item;
        if (fTreeInUnicode) {
            const QString s = GetASeedW(i, Lcid());
            item = newItem(s.utf16(), int(s.size()), nullptr, 0, 65535);
            item->prefix = copyText(s.utf16(), int(s.size()));
            item->suffix = copyText(s.utf16(), int(s.size()));
        } else {
            const QByteArray s = GetASeedA(i, code_page);
            item = newItem(s.constData(), int(s.size()), nullptr, 0, 65535);
            item->prefix = copyText(s.constData(), int(s.size()));
            item->suffix = copyText(s.constData(), int(s.size()));
        }
        item->seed = true;
        // Seed keys differ from each other; one that did not would be found, as in the tree.
        const auto same =
            fInTree ? fItems.end() : std::find_if(fItems.begin(), fItems.end(), [&](void *other) {
                return TVocablerTree::CompareItems(item, other) == 0;
            });
        if (same != fItems.end()) {
            anything node;
            node.this_ = *same;
            anything_ptr p = &node;
            DoFoundMatchFunction(p);
            continue;
        }
        addItem(item);
    }
}

// The items are in one of two holders, and fInTree says which; code that counts, adds or walks has
// to ask it.
std::int64_t TVocablerTree::Count() const
{
    return fInTree ? counter : std::int64_t(fItems.size());
}

void TVocablerTree::Traverse()
{
    Traverse(DoInOrderFunction);
}

void TVocablerTree::Traverse(const TDo_Something &callback)
{
    if (fInTree) {
        TBase_Tree::Traverse(callback);
        return;
    }
    // Sorted by the word's first eight bytes first (its first four units, or bytes, high
    // first, zeros after its end: the order of the units themselves), the full comparison
    // only between words that begin alike.
    std::vector<std::pair<std::uint64_t, TVocablerItem *>> ordered;
    ordered.reserve(fItems.size());
    for (TVocablerItem *item : fItems)
        ordered.emplace_back(leadingUnits(item->word), item);
    std::sort(ordered.begin(), ordered.end(), [this](const auto &a, const auto &b) {
        if (a.first != b.first)
            return a.first < b.first;
        return TVocablerTree::CompareItems(a.second, b.second) < 0;
    });
    std::uint32_t tick = 0;
    for (const auto &[lead, item] : ordered) {
        if ((++tick & 1023) == 0)
            fYield();
        // The node is a temporary one on the stack, made so that callbacks see the same thing as
        // in the tree. A callback may change the item, but must not keep the node.
        anything node;
        node.this_ = item;
        anything_ptr p = &node;
        if (callback)
            callback(p);
    }
}

// Packs the start of a word into a number that sorts like the word. The bytes "ab" give
// 0x6162000000000000, which is below "abc" with 0x6162630000000000, so a shorter word comes first.
// In UTF-16 "ab" gives 0x0061006200000000.
std::uint64_t TVocablerTree::leadingUnits(const void *text) const
{
    std::uint64_t key = 0;
    if (fTreeInUnicode) {
        const auto *s = static_cast<const char16_t *>(text);
        for (int i = 0, shift = 48; i < 4 && s[i]; ++i, shift -= 16)
            key |= std::uint64_t(s[i]) << shift;
    } else {
        const auto *s = static_cast<const unsigned char *>(text);
        for (int i = 0, shift = 56; i < 8 && s[i]; ++i, shift -= 8)
            key |= std::uint64_t(s[i]) << shift;
    }
    return key;
}

// Empties both holders but leaves the index and the arena as they are, so the index still points
// to the old items until it is cleared or rebuilt.
void TVocablerTree::Clear()
{
    TBase_Tree::Clear();
    fItems.clear();
}

// Visits the items without sorting the vector, for work where order is of no account. The function
// must not add items to the vector while this runs.
template <typename F> void TVocablerTree::forEachItem(F &&f)
{
    if (fInTree)
        TBase_Tree::Traverse([&](anything_ptr &n) { f(static_cast<TVocablerItem *>(n->this_)); });
    else
        for (TVocablerItem *item : fItems)
            f(item);
}

// The vector takes an item without a search, so there the caller must have looked in the index
// first; in the tree, Add_One does the comparing.
bool TVocablerTree::addItem(TVocablerItem *item)
{
    if (fInTree)
        return Add_One(item);
    fItems.push_back(item);
    return true;
}

// Goes one way: once in the tree, later items are added there too. The tag number comparison is
// switched off during the move, so items that were told apart by their tag text stay apart, and is
// put back afterwards.
void TVocablerTree::moveItemsIntoTree()
{
    if (fInTree)
        return;
    fInTree = true;
    // The tree's comparison at this point is the one the items were met under.
    const bool tagNumbers = compare_with_tag_numbers;
    compare_with_tag_numbers = false;
    for (TVocablerItem *item : fItems)
        Add_One(item);
    fItems.clear();
    compare_with_tag_numbers = tagNumbers;
}

// Makes the tree ready for another list. The items and index slots that point into the arena must
// be gone before Reset hands its blocks out again, and the seeds must exist before the index is
// rebuilt.
void TVocablerTree::ClearAndSeed()
{
    Clear();
    clearIndex();
    fArena.Reset();
    Seed_Tree();
    rebuildIndex();
}

void TVocablerTree::Do_Deleting(anything_ptr &node)
{
    // The item's memory belongs to the arena.
    node->this_ = nullptr;
}

// Starts the per-text counters afresh, so a ratio chunk left unfinished by the last text is
// dropped. Text numbers must rise from text to text, because countFound takes a smaller last_text
// to mean a new text. running_words goes on across texts.
void TVocablerTree::StartText(std::int32_t textNumber)
{
    counters = TVocablerTextCounters{};
    counters.text_number = textNumber;
    fInHeading = false;
}

// Finds the division that holds a position. The values are exclusive ends in rising order: with
// 100 and 200, position 99 is in division 0, 100 in division 1, and 200 in none, which gives -1.
std::int32_t TVocablerTree::CorrectDivision(std::int64_t position)
{
    // Positions come in order: the last division found usually holds the next one too.
    if (position >= fDivisionFrom && position < fDivisionTo) {
        counters.current_division = fDivisionAt;
        return fDivisionAt;
    }
    const auto at = std::upper_bound(fDivisions.begin(), fDivisions.end(), position);
    counters.current_division =
        position < 0 || at == fDivisions.end() ? -1 : std::int32_t(at - fDivisions.begin());
    // The range is remembered only for a division that was found. After a miss the last good range
    // stays valid, as the divisions do not change.
    if (counters.current_division >= 0) {
        fDivisionAt = counters.current_division;
        fDivisionFrom = fDivisionAt == 0 ? 0 : fDivisions[size_t(fDivisionAt) - 1];
        fDivisionTo = *at;
    }
    return counters.current_division;
}

void TVocablerTree::Do_Found_Match(anything_ptr &node)
{
    countFound(static_cast<TVocablerItem *>(node->this_));
}

// Counts one more occurrence of a known item. addWord calls it directly for a word found in the
// index, and Do_Found_Match for a match met in the tree.
inline void TVocablerTree::countFound(TVocablerItem *item)
{
    TVocablerTextCounters &c = counters;
    if (item->seed) {
        // A word equal to a seed key: the seed becomes the word's item.
        item->seed = false;
        item->freq = 1;
        item->texts = 1;
        item->last_text = c.text_number;
        item->last_running_word = running_words;
        if (c.current_division >= 0)
            item->divisions[size_t(c.current_division)] = 1;
        ++c.types_in_text;
        return;
    }
    ++item->freq;
    if (c.current_division >= 0 && c.current_division < item->division_count)
        ++item->divisions[size_t(c.current_division)];
    // First time in this text: the item counts as one more type and one more text. The chunk's
    // increment from addWord stands, since a new text begins a new chunk.
    if (item->last_text < c.text_number) {
        ++c.types_in_text;
        item->last_text = c.text_number;
        ++item->texts;
    } else if (item->last_running_word > c.chunk_start) {
        // Already met in this chunk, so addWord's increment is taken back. With chunk_start at
        // 1000, an item last met at word 1005 is a repeat, while one last met at 990 is a new type
        // for this chunk.
        --c.types_in_chunk;
    }
    item->last_running_word = running_words;
}

// Counts one occurrence of a word. The division is set first, since both the found and the new
// item record it. The units are those of the tree, bytes or UTF-16, so the caller has to convert
// the text beforehand.
void TVocablerTree::addWord(const void *word, int units, const void *tag, int tagUnits,
                            std::uint16_t tagNumber, std::int64_t position)
{
    CorrectDivision(position);
    // Raised before it is known whether the word is new to the chunk; countFound lowers it again
    // for a repeat.
    ++counters.types_in_chunk;
    const int unit = fTreeInUnicode ? 2 : 1;
    if (!tag)
        tagUnits = 0;
    const std::uint64_t hash = hashOf(word, units * unit, tag, tagUnits * unit);
    // The index knows nothing of tag numbers, so once these count, the lookup is left to the tree
    // and its comparison.
    if (compare_with_tag_numbers)
        moveItemsIntoTree();
    else {
        if (TVocablerItem *found = findIndexed(hash, word, units, tag, tagUnits)) {
            countFound(found);
            return;
        }
    }
    TVocablerItem *item = newItem(word, units, tag, tagUnits, tagNumber);
    item->freq = 1;
    item->texts = 1;
    item->last_text = counters.text_number;
    item->last_running_word = running_words;
    if (counters.current_division >= 0)
        item->divisions[size_t(counters.current_division)] = 1;
    item->word_units = units;
    item->prefix_units = tagUnits;
    item->hash = hash;
    // A word that the tree matched to an existing item is not a new type here; its counting is
    // done in countFound.
    if (addItem(item)) {
        ++counters.types_in_text;
        if (!compare_with_tag_numbers)
            insertIndexed(item);
    }
}

// Closes a unit of kind 1 to 4: its length is the number of tokens since the last one of that kind
// ended. The length goes into the figures for the text and for the whole run.
void TVocablerTree::recordUnit(int unit)
{
    const std::int64_t length = counters.tokens - counters.unit_end[size_t(unit - 1)];
    // A triple takes 12 bytes, so unit 1 is at offset 0 from TextUnits, unit 2 at 12 and unit 4 at
    // 36.
    const int at = lxstats::TextUnits + 12 * (unit - 1);
    AddToRunningTriple(one_text_stats, at, double(length));
    AddToRunningTriple(overall_stats, at, double(length));
    counters.unit_end[size_t(unit - 1)] = counters.tokens;
}

// Acts on marker codes 14 to 21, in pairs of an even opening and an odd closing code. For example,
// 0x8011 has code 17, which closes unit 2.
void TVocablerTree::handleMarker(std::uint16_t kind)
{
    const int code = kind & 0x7FF;
    if (code < 14 || code > 21)
        return;
    const int unit = (code - 14) / 2 + 1;
    const bool odd = (code & 1) != 0;
    if (code == 18)
        fInHeading = true;
    const bool sentenceInHeading = unit == 1 && fInHeading;
    // A closing marker ends its unit. An opening marker does so only if the text has no closing
    // markers of that kind, as otherwise the unit would be counted twice. Sentences within a
    // heading are not recorded, but their end is moved on, so the next sentence does not include
    // the heading's words.
    if (!sentenceInHeading && (odd || tags_found[size_t(2 * unit - 1)] == 0))
        recordUnit(unit);
    else if (sentenceInHeading)
        counters.unit_end[0] = counters.tokens;
    if (code == 19)
        fInHeading = false;
    if (!odd || code == 15)
        fYield();
}

// Chooses the unit width and passes the buffer on; "wide" must agree with how the text is stored.
// Words are cut in place, so the text is changed afterwards. A word may run to the last unit, and
// its ending zero is then written at text[length], so the buffer needs one unit more than length.
bool TVocablerTree::Processed_Buffer(void *buffer, std::uint16_t *kinds, std::int32_t length,
                                     std::int64_t bufferPos, bool wide)
{
    if (!buffer || !kinds || length <= 0)
        return true;
    if (wide)
        processBuffer(static_cast<char16_t *>(buffer), kinds, length, bufferPos);
    else
        processBuffer(static_cast<unsigned char *>(buffer), kinds, length, bufferPos);
    return true;
}

template <typename C>
void TVocablerTree::processBuffer(C *text, std::uint16_t *kinds, std::int32_t length,
                                  std::int64_t bufferPos)
{
    constexpr bool wide = sizeof(C) == 2;
    const double unitBytes = bytes_per_unit;
    // 8-bit words for a tree that is UTF-16 already are converted first.
    QString wideWord;
    QString wideTag;
    std::int32_t i = 0;
    while (i < length) {
        const std::uint16_t k = kinds[i];
        // A kind of 0 ends the text, even before length is reached.
        if (k == 0)
            break;
        if (k & kMarkerBit) {
            handleMarker(k);
            ++i;
            continue;
        }
        if (!wordStart(k)) {
            ++i;
            continue;
        }
        const std::int32_t from = i;
        std::int32_t firstBoundary = -1;
        std::uint16_t tagNumber = 0;
        // Tag characters and digits count up to the first tag boundary.
        std::int32_t tagChars = 0;
        bool digit = false;
        while (i < length && wordGoesOn(kinds[i])) {
            const std::uint16_t w = kinds[i];
            if (w == kTagBoundary) {
                if (firstBoundary < 0)
                    firstBoundary = i;
            } else if ((w & kTagBit) && tagNumber == 0) {
                // The word keeps the first tag number it meets. The tag bit is tested before the
                // digit bit below because the number's own bits can look like a digit: 0x804 is
                // tag 4.
                tagNumber = std::uint16_t(w & 0x7FF);
            }
            if (firstBoundary < 0) {
                if (w & kTagBit)
                    ++tagChars;
                else if (w & kDigitBit)
                    digit = true;
            }
            ++i;
        }
        const std::int32_t end = i;
        ++counters.tokens;
        // A marker that ends the word closes its unit once the word's own count is settled
        // (a number or a short word is no token), so the word belongs to that unit.
        const bool endedByMarker = end < length && (kinds[end] & kMarkerBit);
        if (endedByMarker)
            ++i;
        // The run is being stopped: the length counts gathered so far are still saved, but the
        // word just read is not added.
        if (global_panic_state >= 2) {
            flushLengthCounts();
            return;
        }
        if ((++fYieldTick & 0xFFF) == 0)
            fYield();
        // Cut at the first tag boundary; tag characters are not counted in the length.
        std::int32_t stop = firstBoundary >= 0 ? firstBoundary : end;
        C *word = text + from;
        // The scan goes by the kinds and not by the text, and i is already past the word, so
        // overwriting this unit does not disturb what follows.
        text[stop] = 0;
        // A word that begins with a tag ("<w>word"): the tag becomes the word's tag text.
        C *tag = nullptr;
        std::int32_t tagUnits = 0;
        // For "<w>word" the tag is the first 3 units and the word the 4 after it. The tag has no
        // ending zero, so it is passed on with its length. Finding one also turns on the
        // comparison by tag number for the words that follow.
        if (tagChars > 0 && word[0] == C('<')) {
            for (std::int32_t j = 0; from + j < stop; ++j)
                if (word[j] == C('>')) {
                    tag = word;
                    tagUnits = j + 1;
                    word += j + 1;
                    tags_met = true;
                    compare_with_tag_numbers = true;
                    break;
                }
        }
        std::int32_t units = std::int32_t(text + stop - word);
        // Tag characters left inside the word do not count towards its length. If the three
        // characters of "<w>" in "<w>word" have the tag bit, tagChars and tagUnits are both 3 and
        // the length is 4 - 0 = 4.
        std::int32_t wordLength = units - (tag ? tagChars - tagUnits : tagChars);
        wordLength = std::max(0, wordLength);

        // The chunk of the standardised type/token ratio.
        ++running_words;
        ++counters.words_in_chunk;

        // A number is one "#", whatever its digits or letters; it is no token of the text.
        static const C hash[2] = {C('#'), C(0)};
        bool number = false;
        if (digit && !fLimits.numbers_as_words) {
            if constexpr (wide) {
                if (std::int32_t(unitsOf(word)) != units)
                    ReportAssertionFailure(QStringLiteral("Yikes: word length mismatch"), __FILE__,
                                           __LINE__);
            }
            --counters.tokens;
            ++counters.numbers;
            // This text is a shared constant and must not be written to. The cutting to a maximum
            // length, which does write, is therefore kept to words that are not numbers.
            word = const_cast<C *>(hash);
            units = 1;
            wordLength = 1;
            number = true;
        }
        bool counted = true;
        if (!number) {
            if (fLimits.max_length >= 1 && wordLength > fLimits.max_length &&
                !fLimits.exact_length) {
                // Cut to the maximum with "+" last, between code points.
                std::int32_t keep = fLimits.max_length - 1 + (units - wordLength);
                if constexpr (wide) {
                    if (keep > 0 && QChar::isHighSurrogate(char16_t(word[keep - 1])))
                        --keep;
                }
                // With a maximum of 5, "elephants" keeps 4 letters and becomes "elep+". As the
                // word was longer than the maximum, the "+" and the new zero both fall inside its
                // old extent.
                word[keep] = C('+');
                word[keep + 1] = 0;
                units = keep + 1;
                wordLength = fLimits.max_length;
            }
            if (wordLength < fLimits.min_length) {
                --counters.tokens;
                --running_words;
                counted = false;
            } else if (wordLength <= 50) {
                // Words of more than 50 characters are still listed, but they have no place in the
                // table of lengths.
                ++fLengthCounts[size_t(wordLength)];
            }
        } else if (wordLength < fLimits.min_length) {
            // Taken off the tokens once already.
            counted = false;
        }
        if (endedByMarker)
            handleMarker(kinds[end]);
        // Untagged words are dropped only once a tag has been met, so texts without tags still
        // give a list. The word has already been counted among the tokens and lengths.
        if (counted && tag_treatment == TVocablerTagTreatment::tagged_only && tags_met && !tag)
            counted = false;
        if (counted && index_handler) {
            // The boundary that ends the word: punctuation, a sentence, a larger unit.
            std::uint8_t marker = 0;
            if (end < length && !(kinds[end] & kMarkerBit) && (kinds[end] & 0x10))
                marker |= 1;
            if (endedByMarker) {
                const int code = kinds[end] & 0x7FF;
                marker |= code == 15 ? 2 : (code == 17 || code == 19 || code == 21) ? 4 : 0;
            }
            // The index is given the position within the file, while addWord below is given it
            // with the bytes of the earlier texts added, as the divisions run over the whole run.
            indexWord(word, units, wide, marker, bufferPos + std::int64_t(from * unitBytes));
        } else if (counted) {
            const void *w = word;
            const void *t = tag;
            int wUnits = units;
            std::uint16_t tn =
                tag_treatment == TVocablerTagTreatment::ignore_tags ? 65535 : tagNumber;
            // Without its tag text and with number 65535, a word joins the item of the same
            // spelling whatever its tag was.
            if (tag_treatment == TVocablerTagTreatment::ignore_tags) {
                t = nullptr;
                tagUnits = 0;
            } else if (tag_treatment == TVocablerTagTreatment::tag_as_word && tag) {
                w = tag;
                wUnits = tagUnits;
                t = nullptr;
                tagUnits = 0;
            }
            // Happens when an 8-bit text follows a Unicode one. The decoded strings are members of
            // the whole call, so the pointers passed on stay valid while addWord copies the text.
            if (!wide && fTreeInUnicode) {
                wideWord = lx::text::DecodeCodePage(
                    QByteArrayView(static_cast<const char *>(w), wUnits), code_page);
                wideTag = t ? lx::text::DecodeCodePage(
                                  QByteArrayView(static_cast<const char *>(t), tagUnits), code_page)
                            : QString();
                addWord(wideWord.utf16(), int(wideWord.size()), t ? wideTag.utf16() : nullptr,
                        int(wideTag.size()), tn,
                        text_start_position + bufferPos + std::int64_t(from * unitBytes));
            } else if (wide || !fTreeInUnicode) {
                addWord(w, wUnits, t, tagUnits, tn,
                        text_start_position + bufferPos + std::int64_t(from * unitBytes));
            }
        }
        // The ratio chunk is full once this word is in it.
        if (sttr_basis > 0 && counters.words_in_chunk >= sttr_basis) {
            // With a basis of 1000, a chunk with 420 different words adds the value 420 to the
            // triple. What is averaged is thus the number of types per full chunk.
            AddToRunningTriple(one_text_stats, lxstats::StandardisedCount, counters.types_in_chunk);
            AddToRunningTriple(overall_stats, lxstats::StandardisedCount, counters.types_in_chunk);
            counters.types_in_chunk = 0;
            counters.words_in_chunk = 0;
            // Words from here on have a higher running number, which is how countFound tells this
            // chunk's words from those before.
            counters.chunk_start = running_words;
        }
    }
    flushLengthCounts();
    overall_stats.SetInt(lxstats::Types, saturated32(Count()));
}

// Adds the lengths gathered in a small local table to the text's statistics and empties the table.
// It has to run on each way out of processBuffer after words were read, or their lengths would be
// credited to a later buffer.
void TVocablerTree::flushLengthCounts()
{
    for (std::size_t n = 0; n < fLengthCounts.size(); ++n) {
        if (fLengthCounts[n] == 0)
            continue;
        const int at = lxstats::Lengths + 4 * int(n);
        one_text_stats.SetInt(at,
                              saturated32(std::int64_t(one_text_stats.Int(at)) + fLengthCounts[n]));
        fLengthCounts[n] = 0;
    }
}

// Passes a word through the user's function and gives back the result as a QString. False means
// the word is to be left out: the function returned null, threw, or gave a text over the limit.
// Without a filter the answer is true and "word" is not set.
bool TVocablerTree::filtered(TVocablerItem &item, QString &word)
{
    if (!fFilter)
        return true;
    const void *result = nullptr;
    try {
        result = fFilter(item.word, Lcid(), fTreeInUnicode ? 1 : 0);
    } catch (...) {
        result = nullptr;
    }
    if (!result)
        return false;
    // The library's text is copied at once, and only up to its limit.
    std::size_t n = 0;
    if (fTreeInUnicode) {
        const auto *s = static_cast<const char16_t *>(result);
        // Reads at most one unit past the limit, which is enough to tell a text that just fits
        // from one that is too long.
        while (n <= std::size_t(kMaxFilteredWordUnits) && s[n])
            ++n;
        if (n > std::size_t(kMaxFilteredWordUnits))
            return false;
        word = QString::fromUtf16(s, qsizetype(n));
        // The library owns its result, so a changed word is copied into the arena before the item
        // points to it.
        if (compareUnits(s, static_cast<const char16_t *>(item.word)) != 0)
            item.word = copyText(s, int(n));
    } else {
        const auto *s = static_cast<const char *>(result);
        while (n <= std::size_t(kMaxFilteredWordUnits) && s[n])
            ++n;
        if (n > std::size_t(kMaxFilteredWordUnits))
            return false;
        word = lx::text::DecodeCodePage(QByteArrayView(s, qsizetype(n)), code_page);
        if (compareUnits(s, static_cast<const char *>(item.word)) != 0)
            item.word = copyText(s, int(n));
    }
    return true;
}

// Turns an item into a list entry, unless it is an unused seed or outside the limits. The limits
// are tested on the item's own counts, before the filter may rename it and join it to another.
void TVocablerTree::Do_In_Order(anything_ptr &node)
{
    auto *item = static_cast<TVocablerItem *>(node->this_);
    if (!item || item->seed)
        return;
    const Limits &l = fLimits;
    // A maximum below 1 means no upper limit. With a minimum of 2 and a maximum of 0, an item met
    // once is left out and one met 5,000 times is kept.
    if (item->freq < l.min_freq || (l.max_freq >= 1 && item->freq > l.max_freq) ||
        item->texts < l.min_texts || (l.max_texts >= 1 && item->texts > l.max_texts))
        return;
    QString word;
    if (fFilter) {
        if (!filtered(*item, word))
            return;
    } else {
        word = textOf(item->word);
    }
    // Most items have no prefix, and none has a suffix: the empty text is made once.
    const int mode = fTreeInUnicode ? 1 : 0;
    // The shared empty text is decoded again only when the tree's width has changed since the last
    // time.
    if (fEmptyTextMode != mode) {
        fEmptyText = textOf(emptyText());
        fEmptyTextMode = mode;
    }
    auto textOrEmpty = [&](const void *text) {
        return text == emptyText() ? fEmptyText : textOf(text);
    };
    const QString prefix = textOrEmpty(item->prefix);
    const std::int32_t freq = saturated32(item->freq);
    if (fFilter) {
        // A renamed word joins the entry made for the same word so far (by its exact key,
        // while the list is still in tree order), whichever came first.
        std::string key = word.toStdString();
        // Two zeros separate word and prefix, so "ab" with "c" and "a" with "bc" stay two
        // different keys.
        key.append(2, '\0');
        key += prefix.toStdString();
        const auto made = fMade.find(key);
        if (made != fMade.end()) {
            TVocablerEntry *e = fList->At(made->second);
            e->data.freq = saturated32(std::int64_t(e->data.freq) + freq);
            // The larger text count is taken, not the sum, because the two words may share texts:
            // 3 and 5 give 5.
            e->data.n_texts = std::max(e->data.n_texts, item->texts);
            fList->largest_freq = std::max(fList->largest_freq, e->data.freq);
            ++filter_merged;
            return;
        }
        // Remembers the position the new entry is about to get, which is the present length of the
        // list. The positions hold as long as entries are only added at the end.
        fMade.emplace(std::move(key), fList->Count());
    }
    fCounts.assign(item->divisions, item->divisions + item->division_count);
    TVocabler_entry_rec rec;
    rec.n_texts = item->texts;
    rec.freq = freq;
    rec.dispersion = float(DispersionValue(fCounts));
    rec.word = word;
    rec.prefix = prefix;
    rec.suffix = textOrEmpty(item->suffix);
    // The first entry sets both extremes, whatever values the list held before.
    if (fList->Count() == 0 || freq < fList->smallest_freq)
        fList->smallest_freq = freq;
    if (fList->Count() == 0 || freq > fList->largest_freq)
        fList->largest_freq = freq;
    const int at = fList->AddEntry(std::move(rec));
    // A word met as a known tag shows that tag's category and colour in the set column.
    const TTextTagHandler *tags = fHolder ? fHolder->TextTagHandler() : nullptr;
    if (item->tag_number > 0 && item->tag_number != 65535 && tags &&
        item->tag_number <= tags->Count()) {
        // Tag numbers start at 1 and the handler's tags at 0, so tag 5 is asked for as 4. The test
        // above keeps out 0, 65535 and numbers beyond the handler's count.
        TTagDisplayItem shown;
        tags->TagToDisplay(item->tag_number - 1, fHolder->ReplaceTagsWithDescriptions, shown);
        fList->At(at)->SetACategoryAndColourAndTagnumber(shown.text, shown.foreground_colour,
                                                         item->tag_number);
    }
}

// ---------------------------------------------------------------------------------------------

TVocablerBufferProcessor::TVocablerBufferProcessor(
    T_WholeVocablerHolder *holder, const QString &fullFilename,
    const TChosenFileDetailsFullRec &details, TLantrovexList listKind, bool combiningCharacters,
    bool firstFile, TVocablerTree *tree, TTextTagHandler *tagHandler, std::int64_t bytesReadSoFar)
    : TBufferProcessor(
          holder, firstFile, combiningCharacters, details.base.scrambled, listKind, nullptr,
          fullFilename, details.base.zip_entry, details.base.text_date,
          QDateTime::fromMSecsSinceEpoch(qint64((details.base.last_write - 25569.0) * 86400000.0),
                                         QTimeZone::utc()),
          tagHandler, [this](TLXFileFormat f) { UnicodeDeterminedMatchTo(f); },
          [holder](bool first) {
              if (holder)
                  holder->UpdateAllFileHandledInfo(first);
          }),
      fVH(holder), fTree(tree)
{
    // Prepares the tree for this file: positions go on from the bytes of the files before it, and
    // the figures for a single text start from nothing.
    fTree->text_start_position = bytesReadSoFar;
    fTree->one_text_stats = TOne_text_stats_rec{};
    fTree->one_text_stats.SetInt(lxstats::Basis, fTree->sttr_basis);
    fTree->one_text_stats.file_name = details.base.name;
    fCutLowerCase = GetCutLowerCaseWordsFromVocablers();
}

void TVocablerBufferProcessor::NoteCurrentFile()
{
    TBufferProcessor::NoteCurrentFile();
    // Keeps the part after the last "/", so "a/b/c.txt" is recorded as "c.txt".
    fTree->one_text_stats.file_name = FullFilename().section(u'/', -1);
}

std::int32_t TVocablerBufferProcessor::SetupTheBuffer()
{
    const std::int32_t result = TBufferProcessor::SetupTheBuffer();
    if (result == 1 && fVH) {
        // The size is added only when the set-up gave 1. The field is read as unsigned and the sum
        // made in 64 bits, then held at the top: 3,000,000,000 + 2,000,000,000 is stored as
        // 4,294,967,295.
        const qint64 size = fVH->filechanges.text_size;
        fTree->overall_stats.SetInt(
            lxstats::Size,
            std::int32_t(std::uint32_t(std::min<qint64>(
                std::uint32_t(fTree->overall_stats.Int(lxstats::Size)) + size, UINT32_MAX))));
    }
    return result;
}

bool TVocablerBufferProcessor::ProcessAChunkOfFile(std::int32_t /*fileNum*/, std::int32_t chunk,
                                                   std::int32_t /*lastChunk*/)
{
    if (global_panic_state >= 2)
        return true;
    // Has to come before the capitals are made, as afterwards no lower-case words could be told
    // apart.
    if (fCutLowerCase)
        CutLowerCaseWords();
    if (!fTree->case_option && !capitalisedAscii())
        Capitalise();
    fTree->SetArrayOfTagsFound(BufferDetailsRec.Arr_OfTextMarkersFound);
    fTree->chunk_number = chunk;
    // The average number of file bytes for a unit of this chunk, by which processBuffer turns a
    // unit's index into a file position. For 2,000 bytes giving 1,000 units it is 2, so unit 100
    // is 200 bytes in. Where characters differ in byte length the position is an estimate.
    fTree->bytes_per_unit = ValidBufferCharacters > 0
                                ? double(ChunkSource().count) / double(ValidBufferCharacters)
                                : 1.0;
    return fTree->Processed_Buffer(StartOfText, fwchar_kinds, ValidBufferCharacters,
                                   ChunkSource().fileByte, CharSize == 2);
}

bool TVocablerBufferProcessor::capitalisedAscii()
{
    // Turkic languages capitalise "i" otherwise.
    const std::uint32_t primary = fTree->Lcid() & 0x3FF;
    // False tells the caller to use the general Capitalise instead; the text has not been changed
    // at that point.
    if (primary == 0x1F || primary == 0x2C || !StartOfText || ValidBufferCharacters <= 0)
        return false;
    const std::int32_t n = ValidBufferCharacters;
    if (CharSize == 2) {
        auto *text = static_cast<char16_t *>(StartOfText);
        // All units are joined by "or", so one test at the end shows whether a single one lies
        // outside ASCII.
        char16_t any = 0;
        for (std::int32_t i = 0; i < n; ++i)
            any |= text[i];
        if (any >= 0x80)
            return false;
        // The subtraction wraps for units below "a", so one comparison covers both ends of the
        // range: "e" gives 4 and becomes "E" (101 - 32 = 69), while "A" gives 65504 and is left
        // alone.
        for (std::int32_t i = 0; i < n; ++i)
            text[i] = char16_t(text[i] - (char16_t(text[i] - u'a') < 26 ? 32 : 0));
        return true;
    }
    auto *text = static_cast<unsigned char *>(StartOfText);
    unsigned char any = 0;
    for (std::int32_t i = 0; i < n; ++i)
        any |= text[i];
    if (any >= 0x80)
        return false;
    for (std::int32_t i = 0; i < n; ++i)
        text[i] = static_cast<unsigned char>(
            text[i] - (static_cast<unsigned char>(text[i] - 'a') < 26 ? 32 : 0));
    return true;
}

// Called when a file's format is known. One Unicode text makes the list and the tree Unicode, and
// a later 8-bit text does not change them back; its words are decoded one by one instead.
void TVocablerBufferProcessor::UnicodeDeterminedMatchTo(TLXFileFormat format)
{
    TLXVocabler *list = fTree->MainList();
    const bool unicode = format == lxformat::Unicode;
    if (list->TextFormatByte() != format) {
        // An 8-bit format is recorded only while the list has none, so the first such text
        // decides.
        if (list->TextFormatByte() == 0 && !unicode)
            list->SetTextFormat(format);
        else if (unicode)
            list->SetUnicode(true);
    }
    if (unicode) {
        // Converts the words counted from earlier 8-bit texts, so that this file's UTF-16 words
        // can be compared with them.
        fTree->ConvertTreeToUnicode();
        if (fVH)
            fVH->texts_in_unicode = 1;
    }
}
