/*
 * Holds search words with their compiled patterns and runs them over a text buffer. PrepareFirst
 * sets a buffer for a plain search; PrepareForConcordancing also walks the kinds of its characters
 * once, to note word starts and unit ends. SearchAndDo then runs one item and SearchAndDoAll the
 * whole list, giving each match to the found handler. For a text that comes in chunks,
 * ClearTextStats resets the carried unit numbers at the start of the text, and CopyAChunkTextStats
 * carries a chunk's totals over after its search and before the next chunk is prepared.
 */
#include "runtime/search/search_engine.h"

#include "platform/system/globals.h"
#include "platform/text/codepages.h"
#include "runtime/streams.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

// A word character of a kind array: the alpha or digit flag, or exactly "defined"; structure
// marks and tag characters are none.
inline bool isWordKind(std::uint16_t k)
{
    // Either bit of 0x8800 rules a kind out. The value 0x200 counts only when it stands alone, so
    // 0x201 is no word character, while 0x104 needs just one of its two bits.
    return (k & 0x8800) == 0 && ((k & 0x104) != 0 || k == 0x200);
}

// The unit (1 sentence, 2 paragraph, 3 heading, 4 section) whose end a kind marks; 0 for none.
inline int unitEndOf(std::uint16_t k)
{
    // The top five bits must be exactly 0x8800, and the low eleven tell the mark: 0x8811 holds 17
    // there, so it ends a paragraph and gives 2.
    if ((k & 0xF800) != 0x8800)
        return 0;
    switch (k & 0x7FF) {
    case 15:
        return 1;
    case 17:
        return 2;
    case 19:
        return 3;
    case 21:
        return 4;
    default:
        return 0;
    }
}

// A word holds a tag when a "<" is closed by a later ">".
bool holdsATag(const QString &word)
{
    const qsizetype open = word.indexOf(u'<');
    return open >= 0 && word.indexOf(u'>', open + 1) > open;
}

} // namespace

// Copies the text with each unit below 32 turned into a space, one for one, so positions stay the
// same. A negative length means that the text runs up to its zero unit; a null text gives an empty
// result.
std::u16string CleanToTagOnOff(const char16_t *text, qsizetype length)
{
    std::u16string out;
    if (!text)
        return out;
    if (length < 0)
        length = qsizetype(std::char_traits<char16_t>::length(text));
    out.assign(text, std::size_t(length));
    for (char16_t &c : out)
        if (c < 32)
            c = u' ';
    return out;
}

// What a chunk prepared for concordancing keeps: its UTF-16 copy when it is 8-bit, its kinds,
// the word starts and unit ends of its one walk, and what the text carries from chunk to chunk.
struct TSearchAndDoEngine::ConcChunk
{
    bool active = false;
    // One unit a byte and a closing zero. The search reads the 8-bit chunk through this copy, so
    // it must stay unchanged until the search is over.
    std::vector<char16_t> wideCopy;
    // Borrowed from the caller. The search reads the kinds again to accept matches, so the array
    // must live as long as the chunk is searched.
    const std::uint16_t *kinds = nullptr;
    qsizetype kindsCount = 0;
    std::int64_t textSize = 0;
    std::int64_t fileBytePos = 0;
    bool wide = false;
    // The word starts of the chunk: wordCount of them at the start of startsBuffer.
    std::size_t wordCount = 0;
    // The walk's scratch for word starts (one slot a character), kept from chunk to chunk.
    std::unique_ptr<std::int32_t[]> startsBuffer;
    std::size_t startsCapacity = 0;
    // The end of a unit that held words: its place in the chunk, which of the four units it is,
    // its number in the text, the words it held, and the chunk's words counted up to it.
    struct UnitEnd
    {
        std::int32_t pos;
        std::int32_t kind;
        std::int32_t number;
        std::int32_t size;
        std::int32_t wordsBefore;
    };
    std::vector<UnitEnd> ends;
    // Indexed by unit, 1 to 4; slot 0 stays empty. endPos and endWords grow together, so the same
    // index means the same end in both.
    std::array<std::vector<std::int32_t>, 5> endPos;
    std::array<std::vector<std::int32_t>, 5> endWords;
    // How many entries of ends the current search has passed; the next search starts again from 0.
    std::size_t reported = 0;
    TOnSearchStats onStats;
    // From earlier chunks of the text: the current unit numbers and the words each holds so far.
    std::array<std::int32_t, 5> number{1, 1, 1, 1, 1};
    std::array<std::int32_t, 5> wordsInUnit{};
};

TBaseSearchItems::TBaseSearchItems(std::uint32_t anLCID, bool aSplit_SWs_at_slashes)
    : m_lcid(anLCID), m_split(aSplit_SWs_at_slashes)
{
}

bool TBaseSearchItems::AddedSearchWords(const QString &text)
{
    // With splitting on, cat/dog gives two items. An empty part, as in cat//dog, is dropped, and a
    // text with nothing but slashes adds no item.
    const QStringList parts = m_split ? text.split(u'/') : QStringList{text};
    bool added = false;
    for (const QString &part : parts) {
        if (part.isEmpty())
            continue;
        Item item;
        item.rec.first = part;
        item.rec.second = part;
        item.rec.contains_a_tag = holdsATag(part);
        m_items.append(std::move(item));
        added = true;
    }
    return added;
}

void TBaseSearchItems::Clear()
{
    m_items.clear();
}

// The compiled pattern was made from the old record, so it is dropped here and Compiled makes a
// new one when it is next asked for.
void TBaseSearchItems::PutSWR(int i, const TSearchWordRec &rec)
{
    m_items[i].rec = rec;
    m_items[i].compiled.reset();
}

void TBaseSearchItems::SetAFlag(int i, TMySearchFlags flags)
{
    m_items[i].rec.flags = flags;
    m_items[i].compiled.reset();
}

void TBaseSearchItems::SetASpan(int i, int span)
{
    m_items[i].rec.span = span;
    m_items[i].compiled.reset();
}

void TBaseSearchItems::MarkChanged()
{
    for (Item &item : m_items)
        item.compiled.reset();
}

// Hits play no part in a pattern, so the compiled patterns stay.
void TBaseSearchItems::ClearHits()
{
    for (Item &item : m_items)
        item.rec.hits = 0;
}

// Compiles at the first request and keeps the result in the item, so repeated searches pay for it
// once. The setters drop that result, so the reference should not be held across a change to the
// item.
const lxsearch::CompiledPattern &TBaseSearchItems::Compiled(int i) const
{
    const Item &item = m_items[i];
    if (!item.compiled)
        item.compiled =
            lxsearch::CompiledPattern::compile(item.rec.second, item.rec.flags, item.rec.span);
    return *item.compiled;
}

// The order of the fields here is the file layout that ReadFromStream expects, so the two must
// change together. The tag flag is not written, because reading works it out from the first string
// again.
bool TBaseSearchItems::SaveToStream(QIODevice &s) const
{
    if (!lx::writeLE<std::int32_t>(s, Count()))
        return false;
    for (const Item &item : m_items) {
        if (!WriteAString(s, item.rec.first) || !WriteAString(s, item.rec.second) ||
            !lx::writeLE<std::uint8_t>(s, item.rec.flags) ||
            !lx::writeLE<std::int32_t>(s, item.rec.span) ||
            !lx::writeLE<std::int64_t>(s, item.rec.hits))
            return false;
    }
    return true;
}

bool TBaseSearchItems::ReadFromStream(QIODevice &s)
{
    m_items.clear();
    // Of those 21 bytes, flags, span and hits take 1 + 4 + 8 = 13, which leaves 8 for the two
    // strings. The product is taken in 64 bits, so a huge count cannot overflow and pass the test.
    std::int32_t n = 0;
    // Each item takes at least 21 bytes: a count beyond what remains is damage.
    if (!lx::readLE(s, n) || n < 0 || qint64(n) * 21 > lx::bytesRemaining(s))
        return false;
    for (std::int32_t i = 0; i < n; ++i) {
        Item item;
        std::int32_t span = 0;
        if (!ReadAString(s, item.rec.first) || !ReadAString(s, item.rec.second) ||
            !lx::readLE(s, item.rec.flags) || !lx::readLE(s, span) ||
            !lx::readLE(s, item.rec.hits)) {
            // A failure part of the way leaves the list empty rather than half filled; the items
            // held before the call are gone in either case.
            m_items.clear();
            return false;
        }
        item.rec.span = span;
        item.rec.contains_a_tag = holdsATag(item.rec.first);
        m_items.append(std::move(item));
    }
    return true;
}

int TBaseSearchItems::GetSpacesInSW(int i) const
{
    if (i < 0 || i >= Count())
        return 0;
    return int(m_items[i].rec.first.count(u' '));
}

bool TBaseSearchItems::AnyContainsATag() const
{
    return std::any_of(m_items.begin(), m_items.end(),
                       [](const Item &item) { return item.rec.contains_a_tag; });
}

// A negative selected index means the whole list. A selected item counts as one search, and an
// index past the end as none.
int SearchesPlannedCount(const TBaseSearchItems &items)
{
    if (items.SelectedIndex >= 0)
        return items.SelectedIndex < items.Count() ? 1 : 0;
    return items.Count();
}

// The first of several equal words wins.
int TypeInIndexOf(const TBaseSearchItems &items, const QString &word)
{
    for (int i = 0; i < items.Count(); ++i)
        if (items.TypedInWord(i) == word)
            return i;
    return -1;
}

TSearchWordItems::TSearchWordItems(std::uint32_t anLCID, bool aSplit_SWs_at_slashes)
    : TBaseSearchItems(anLCID, aSplit_SWs_at_slashes),
      m_ownContext(std::make_unique<TContextWordItems>(anLCID))
{
}

TSearchWordItems::~TSearchWordItems() = default;

// The copy takes over the words but starts with a new context list for the same LCID and without
// an engine, so the two objects share neither.
TSearchWordItems::TSearchWordItems(const TSearchWordItems &other)
    : TBaseSearchItems(other), m_ownContext(std::make_unique<TContextWordItems>(other.LCID()))
{
}

TSearchWordItems &TSearchWordItems::operator=(const TSearchWordItems &other)
{
    if (this != &other) {
        TBaseSearchItems::operator=(other);
        m_ownContext = std::make_unique<TContextWordItems>(other.LCID());
        // The engine was made for the old LCID; without it, OwnContextEngine makes one for the new
        // LCID at its next call.
        m_ownEngine.reset();
    }
    return *this;
}

TAdditionalSearchAndDoEngine &TSearchWordItems::OwnContextEngine()
{
    if (!m_ownEngine)
        m_ownEngine = std::make_unique<TAdditionalSearchAndDoEngine>(true, LCID());
    return *m_ownEngine;
}

TSearchAndDoEngine::TSearchAndDoEngine(std::uint32_t anLCID)
    : m_lcid(anLCID), m_wordChars(&lxsearch::WordCharacters::standard())
{
}

// Defined here, after ConcChunk, because the owning pointer needs the complete type to delete it.
TSearchAndDoEngine::~TSearchAndDoEngine() = default;

// Makes a UTF-16 view of the chunk, hands it to PrepareFirst, then walks the kinds. Wide text and
// the kinds are not copied, so the caller keeps them alive during the search. The numbers carried
// from earlier chunks are only read here; CopyAChunkTextStats moves them on.
void TSearchAndDoEngine::PrepareForConcordancing(const QString &fileName, const void *text,
                                                 const std::uint16_t *kinds,
                                                 const std::uint16_t *kindsEnd,
                                                 std::int64_t textSize, std::int32_t validChars,
                                                 std::int64_t fileBytePos, bool wide,
                                                 bool skipPunctuation, TOnSearchFound onFound,
                                                 TOnSearchStats onStats)
{
    if (!m_conc)
        m_conc = std::make_unique<ConcChunk>();
    ConcChunk &c = *m_conc;
    m_fileName = fileName;
    m_skipPunctuation = skipPunctuation;
    const qsizetype n = std::max<std::int32_t>(validChars, 0);
    c.kinds = kinds;
    // There are never more kinds than characters, and none when a pointer is null. Without kinds,
    // acceptedAt turns every match down.
    c.kindsCount = kinds && kindsEnd ? std::clamp<qsizetype>(kindsEnd - kinds, 0, n) : 0;
    c.textSize = textSize;
    c.fileBytePos = fileBytePos;
    c.wide = wide;
    const char16_t *chars = nullptr;
    if (wide || !text) {
        chars = static_cast<const char16_t *>(text);
    } else {
        // One UTF-16 unit per byte, so that every index is the same in both.
        c.wideCopy.resize(std::size_t(n) + 1);
        const auto *bytes = static_cast<const unsigned char *>(text);
        // When the decoder answers false, each byte becomes the unit of the same number, which
        // still keeps one unit a byte.
        if (!lx::text::DecodeSingleByteOverlapping(bytes, n, c.wideCopy.data(), m_codePage))
            for (qsizetype i = 0; i < n; ++i)
                c.wideCopy[std::size_t(i)] = char16_t(bytes[i]);
        c.wideCopy[std::size_t(n)] = 0;
        chars = c.wideCopy.data();
    }
    PrepareFirst(chars, chars ? n : 0, std::move(onFound));
    // Must follow PrepareFirst, which marks the chunk as not active.
    c.active = true;
    c.onStats = std::move(onStats);
    // The one walk: word starts and the ends of units that hold words.
    c.wordCount = 0;
    c.ends.clear();
    for (auto &v : c.endPos)
        v.clear();
    for (auto &v : c.endWords)
        v.clear();
    // One class per kind, looked up: 1 a word character, 2 a tag character (it neither starts
    // nor ends a word), 4 a unit end, 0 anything else. Word starts are written without a branch.
    static const std::array<std::uint8_t, 65536> classes = [] {
        std::array<std::uint8_t, 65536> t{};
        for (std::uint32_t k = 0; k < 65536; ++k) {
            const auto kind = std::uint16_t(k);
            t[k] = isWordKind(kind)           ? 1
                   : (kind & 0x8800) == 0x800 ? 2
                   : unitEndOf(kind) != 0     ? 4
                                              : 0;
        }
        return t;
    }();
    // The buffer only grows, so later chunks of a like size allocate nothing. Its slots start
    // unset, which does no harm because readers stop at wordCount.
    if (c.startsCapacity < std::size_t(c.kindsCount) + 1) {
        c.startsCapacity = std::size_t(c.kindsCount) + 1;
        c.startsBuffer.reset(new std::int32_t[c.startsCapacity]);
    }
    std::int32_t *starts = c.startsBuffer.get();
    std::size_t found = 0;
    // Works out the words held by the unit that ends at i: those since the last recorded end of
    // its kind, or, for the first end in the chunk, all so far plus the carried ones. With 7 words
    // so far and the last sentence end at 5, the sentence held 2. An end without words is not
    // recorded and so does not raise the unit's number.
    const auto unitEnd = [&](qsizetype i) {
        const int unit = unitEndOf(kinds[i]);
        const auto words = std::int32_t(found);
        const std::int32_t held = c.endWords[unit].empty() ? words + c.wordsInUnit[unit]
                                                           : words - c.endWords[unit].back();
        if (held > 0) {
            c.ends.push_back({std::int32_t(i), unit,
                              c.number[unit] + std::int32_t(c.endPos[unit].size()), held, words});
            c.endPos[unit].push_back(std::int32_t(i));
            c.endWords[unit].push_back(words);
        }
    };
    // Without tag characters a word starts where a word character follows any other, which
    // each step can tell on its own; a chunk that holds tag characters is walked again keeping
    // whether a word is open across them.
    unsigned prev = 0;
    unsigned any = 0;
    for (qsizetype i = 0; i < c.kindsCount; ++i) {
        const unsigned cls = classes[kinds[i]];
        // The index is written at each step but kept only when found goes up, which needs a word
        // character now and none just before. Word, word, space, word gives the starts 0 and 3.
        starts[found] = std::int32_t(i);
        found += cls & ~prev & 1u;
        prev = cls;
        any |= cls;
        if (cls == 4)
            unitEnd(i);
    }
    if (any & 2u) {
        // The first walk counted a word cut by a tag as two, and the unit ends were reckoned from
        // those counts, so the ends are dropped along with the starts.
        found = 0;
        c.ends.clear();
        for (auto &v : c.endPos)
            v.clear();
        for (auto &v : c.endWords)
            v.clear();
        unsigned inWord = 0;
        for (qsizetype i = 0; i < c.kindsCount; ++i) {
            const unsigned cls = classes[kinds[i]];
            starts[found] = std::int32_t(i);
            found += cls & ~inWord & 1u;
            // A word character sets the flag, a tag character (2, so cls >> 1 is 1) leaves it as
            // it was, and anything else clears it. In word, tag, word the last character therefore
            // starts no new word.
            inWord = (cls & 1u) | (inWord & (cls >> 1));
            if (cls == 4)
                unitEnd(i);
        }
    }
    c.wordCount = found;
    c.reported = 0;
}

void TSearchAndDoEngine::ClearChunkTextStats()
{
    if (m_conc)
        m_conc->reported = 0;
}

// Belongs before the first chunk of a text is prepared, because preparing already writes the unit
// numbers into the recorded ends.
void TSearchAndDoEngine::ClearTextStats()
{
    if (!m_conc)
        m_conc = std::make_unique<ConcChunk>();
    m_conc->number.fill(1);
    m_conc->wordsInUnit.fill(0);
    m_conc->reported = 0;
}

// Carries the open units over to the next chunk. A unit with no end here gathers all the chunk's
// words; otherwise only the words after its last end count. With 10 words, sentence ends after 4
// and 9, and number 3, the next chunk starts with 1 word held and number 5.
void TSearchAndDoEngine::CopyAChunkTextStats()
{
    if (!m_conc || !m_conc->active)
        return;
    ConcChunk &c = *m_conc;
    const auto words = std::int32_t(c.wordCount);
    Global_OneFilesStats[0] += words;
    for (int k = 1; k <= 4; ++k) {
        if (c.endPos[k].empty()) {
            c.wordsInUnit[k] += words;
        } else {
            c.wordsInUnit[k] = words - c.endWords[k].back();
            c.number[k] += std::int32_t(c.endPos[k].size());
        }
    }
    // Keeps a second call from adding the same chunk again.
    c.active = false;
}

// Tells the handler of the units that still hold words at the end of the chunk, in the same value
// slots as a unit that ended. It must run before CopyAChunkTextStats, after which the chunk is no
// longer active and nothing is told.
void TSearchAndDoEngine::ReportOpenUnitEnds()
{
    if (!m_conc || !m_conc->active || !m_conc->onStats)
        return;
    const ConcChunk &c = *m_conc;
    const auto words = std::int32_t(c.wordCount);
    for (int k = 1; k <= 4; ++k) {
        const std::int32_t held =
            c.endWords[k].empty() ? words + c.wordsInUnit[k] : words - c.endWords[k].back();
        if (held <= 0)
            continue;
        TSearchStatsRec st{};
        st.values[0] = words;
        st.values[k] = c.number[k] + std::int32_t(c.endPos[k].size());
        st.values[10 + k] = held;
        c.onStats(st);
    }
}

// Judges the match by the kinds instead of the characters: unless the pattern is open on that
// side, neither edge may fall between two word characters. e is one past the match, so e - 1 is
// its last character. A match that starts beyond the kinds is refused.
bool TSearchAndDoEngine::acceptedAt(qsizetype s, qsizetype e,
                                    const lxsearch::CompiledPattern &p) const
{
    const ConcChunk &c = *m_conc;
    if (s >= c.kindsCount)
        return false;
    if (!p.leftOpen() && isWordKind(c.kinds[s]) && s > 0 && isWordKind(c.kinds[s - 1]))
        return false;
    if (!p.rightOpen() && e > s && e - 1 < c.kindsCount && isWordKind(c.kinds[e - 1]) &&
        e < c.kindsCount && isWordKind(c.kinds[e]))
        return false;
    return true;
}

void TSearchAndDoEngine::fillFound(TSearchFound &hit) const
{
    const ConcChunk &c = *m_conc;
    const auto s = std::int32_t(hit.CharIndex);
    hit.ExactOffset = s;
    hit.BufferByteOffset = c.fileBytePos;
    hit.Percent = c.textSize > 0 ? float(double(c.fileBytePos + qint64(s) * (c.wide ? 2 : 1)) *
                                         100.0 / double(c.textSize))
                                 : 0.0f;
    TSearchStatsRec &st = hit.Stats;
    st = TSearchStatsRec{};
    const std::int32_t *starts = c.startsBuffer.get();
    // Counts the word starts before s, so a hit on the first character of a word does not count
    // that word itself.
    const auto words = std::int32_t(std::lower_bound(starts, starts + c.wordCount, s) - starts);
    st.values[0] = words;
    for (int k = 1; k <= 4; ++k) {
        const auto j = std::int32_t(std::lower_bound(c.endPos[k].begin(), c.endPos[k].end(), s) -
                                    c.endPos[k].begin());
        st.values[k] = c.number[k] + j;
        // The chunk's word count at which the unit began, negative when it began in an earlier
        // chunk. With 6 words carried and 2 before the hit, 2 + 6 + 1 makes it the ninth word of
        // its unit.
        const std::int32_t unitStart =
            j > 0 ? c.endWords[k][std::size_t(j - 1)] : -c.wordsInUnit[k];
        st.values[5 + k] = words - unitStart + 1;
    }
}

// The place in ends only moves forward, so one search tells each end once, however many hits call
// this. Without a handler the ends are still passed over.
void TSearchAndDoEngine::reportUnitEndsBefore(qsizetype pos)
{
    ConcChunk &c = *m_conc;
    while (c.reported < c.ends.size() && c.ends[c.reported].pos < pos) {
        const ConcChunk::UnitEnd &u = c.ends[c.reported++];
        if (!c.onStats)
            continue;
        TSearchStatsRec st{};
        st.values[0] = u.wordsBefore;
        st.values[u.kind] = u.number;
        st.values[10 + u.kind] = u.size;
        c.onStats(st);
    }
}

// The buffer is borrowed and must stay valid while it is searched. A negative length means that
// the text runs up to its zero unit.
void TSearchAndDoEngine::PrepareFirst(const char16_t *chars, qsizetype length,
                                      TOnSearchFound onFound)
{
    m_chars = chars;
    if (length < 0) {
        length = 0;
        if (chars)
            while (chars[length])
                ++length;
    }
    m_length = chars ? length : 0;
    m_onFound = std::move(onFound);
    // A plain search after a concordance chunk must not test its matches against that chunk's
    // kinds.
    if (m_conc)
        m_conc->active = false;
}

// Goes through the matches of one item from left to right without overlap and adds their number to
// its hits. It ends early when the found handler or the keep-going question answers false, or when
// m_enough is set; the match just told is counted all the same. p refers into the item, so a
// handler must not change that item.
qsizetype TSearchAndDoEngine::SearchAndDo(TBaseSearchItems &items, int i)
{
    m_enough = false;
    if (i < 0 || i >= items.Count() || !m_chars)
        return 0;
    const lxsearch::CompiledPattern &p = items.Compiled(i);
    qsizetype found = 0;
    qsizetype from = 0;
    qsizetype s = 0;
    qsizetype e = 0;
    lxsearch::MatchScratch scratch;
    const bool conc = m_conc && m_conc->active;
    if (conc)
        m_conc->reported = 0;
    // Starts are looked for window by window, so that the keep-going question is asked also
    // while a long stretch holds no match; a match may run on past its window.
    qsizetype window = m_keepGoing ? std::min(m_length, m_keepGoingEvery) : m_length;
    for (;;) {
        if (m_enough)
            break;
        if (!p.findNext(m_chars, m_length, from, *m_wordChars, &s, &e, &scratch, window)) {
            if (window >= m_length)
                break;
            // No match starts before the window's end, so the next look begins there, or further
            // on if the last match ran past it. With 2500 characters and a question every 1000,
            // the windows end at 1000, 2000 and 2500.
            from = std::max(from, window);
            window = std::min(m_length, from + m_keepGoingEvery);
            if (!m_keepGoing())
                break;
            continue;
        }
        if (conc && !acceptedAt(s, e, p)) {
            // Only the first character of a refused match is given up, since an acceptable match
            // may start inside it.
            from = s + 1;
            continue;
        }
        ++found;
        TSearchFound hit;
        hit.BufferStart = m_chars;
        hit.Hit = m_chars + s;
        hit.CharIndex = s;
        hit.HitLength = e - s;
        hit.SearchWordIndex = i;
        if (conc) {
            fillFound(hit);
            // The units that ended before the hit are told first, in the text's order.
            reportUnitEndsBefore(s);
        }
        if (m_onFound && !m_onFound(hit))
            break;
        from = e;
    }
    // One past the length takes in the unit ends after the last hit. This runs after an early stop
    // too.
    if (conc)
        reportUnitEndsBefore(m_length + 1);
    items.AddHits(i, found);
    return found;
}

// Finds the items with known first units in one pass over the buffer, then runs the others one by
// one. The pass tells its hits by position, and at one position in list order; hits of the other
// items follow after it. The pass does not use the kinds or fill in chunk statistics, which
// SearchAndDo does.
qsizetype TSearchAndDoEngine::SearchAndDoAll(TBaseSearchItems &items)
{
    m_enough = false;
    if (!m_chars || items.Count() == 0)
        return 0;
    // The items that begin with one of a few known units, listed by unit (offsets into one
    // array, as in a compressed sparse row), so each position of the buffer costs one look-up.
    std::vector<int> passItems;
    std::vector<int> others;
    std::vector<const lxsearch::CompiledPattern *> patterns(std::size_t(items.Count()));
    // One slot more than there are units, so that the end of the row for 0xFFFF can be read as
    // well.
    std::vector<std::uint32_t> rowStart(0x10001, 0);
    for (int i = 0; i < items.Count(); ++i) {
        patterns[std::size_t(i)] = &items.Compiled(i);
        const std::vector<char16_t> &units = patterns[std::size_t(i)]->anchorUnits();
        // An empty pattern joins neither list and so finds nothing.
        if (patterns[std::size_t(i)]->isEmpty())
            continue;
        if (units.empty()) {
            others.push_back(i);
            continue;
        }
        passItems.push_back(i);
        for (const char16_t u : units)
            ++rowStart[std::size_t(u) + 1];
    }
    for (std::size_t u = 1; u < rowStart.size(); ++u)
        rowStart[u] += rowStart[u - 1];
    std::vector<int> byUnit(rowStart.back());
    {
        std::vector<std::uint32_t> fill(rowStart.begin(), rowStart.end() - 1);
        for (const int i : passItems) // in list order, so each row is in list order
            for (const char16_t u : patterns[std::size_t(i)]->anchorUnits())
                byUnit[fill[u]++] = i;
    }
    std::vector<qsizetype> nextFree(std::size_t(items.Count()), 0); // matches do not overlap
    std::vector<qsizetype> found(std::size_t(items.Count()), 0);
    std::vector<lxsearch::MatchScratch> scratch(std::size_t(items.Count()));
    qsizetype total = 0;
    bool stop = false;
    // Without a keep-going function this is the buffer's end, which p never reaches, so the empty
    // function is not called.
    qsizetype nextCheck = m_keepGoing ? m_keepGoingEvery : m_length;
    for (qsizetype p = 0; p < m_length && !stop && !passItems.empty(); ++p) {
        if (p >= nextCheck) {
            nextCheck = p + m_keepGoingEvery;
            if (!m_keepGoing()) {
                stop = true;
                break;
            }
        }
        const char16_t u = m_chars[p];
        const std::uint32_t first = rowStart[u];
        const std::uint32_t last = rowStart[std::size_t(u) + 1];
        int midWord = -1; // whether p lies inside a word, once asked
        for (std::uint32_t k = first; k < last; ++k) {
            const int i = byUnit[k];
            const lxsearch::CompiledPattern &pattern = *patterns[std::size_t(i)];
            if (p < nextFree[std::size_t(i)])
                continue;
            // A quick refusal before the full match: where the pattern knows which units may stand
            // at a fixed distance from its start, one of them must be there.
            if (const std::vector<char16_t> &lasts = pattern.lastUnits(); !lasts.empty()) {
                const qsizetype q = p + pattern.lastUnitOffset();
                if (q >= m_length ||
                    std::find(lasts.begin(), lasts.end(), m_chars[q]) == lasts.end())
                    continue;
            }
            if (!pattern.leftOpen()) {
                // The answer depends on p alone, so the items of the row share it.
                if (midWord < 0)
                    midWord = m_wordChars->wordAt(m_chars, m_length, p) &&
                              m_wordChars->wordBefore(m_chars, m_length, p);
                if (midWord)
                    continue;
            }
            const qsizetype e =
                pattern.matchAt(m_chars, m_length, p, *m_wordChars, &scratch[std::size_t(i)]);
            if (e < 0)
                continue;
            nextFree[std::size_t(i)] = e;
            ++found[std::size_t(i)];
            ++total;
            TSearchFound hit;
            hit.BufferStart = m_chars;
            hit.Hit = m_chars + p;
            hit.CharIndex = p;
            hit.HitLength = e - p;
            hit.SearchWordIndex = i;
            if ((m_onFound && !m_onFound(hit)) || m_enough) {
                stop = true;
                break;
            }
        }
    }
    // Matches found before a stop still count. The other items add their own hits inside
    // SearchAndDo.
    for (int i = 0; i < items.Count(); ++i)
        items.AddHits(i, found[std::size_t(i)]);
    if (stop || others.empty())
        return total;
    // The others one by one; a handler or keep-going answer of false ends them all.
    TOnSearchFound onFound = m_onFound;
    std::function<bool()> keepGoing = m_keepGoing;
    // SearchAndDo returns only a count, so these wrappers note an answer of false in stop;
    // otherwise it would end one item and the next would start.
    m_onFound = [&](const TSearchFound &f) {
        if (onFound && !onFound(f))
            stop = true;
        return !stop;
    };
    // Wrapped only when there is one, because SearchAndDo takes a set function as the sign to work
    // in windows.
    if (keepGoing)
        m_keepGoing = [&] {
            if (!keepGoing())
                stop = true;
            return !stop;
        };
    for (const int i : others) {
        total += SearchAndDo(items, i);
        // SearchAndDo clears m_enough when it starts, so it has to be read here, before the next
        // item.
        if (stop || m_enough)
            break;
    }
    // The wrappers refer to local variables of this call, so the caller's functions must be back
    // in place before it returns.
    m_onFound = std::move(onFound);
    m_keepGoing = std::move(keepGoing);
    return total;
}

TAdditionalSearchAndDoEngine::TAdditionalSearchAndDoEngine(bool anAdditional, std::uint32_t anLCID)
    : TSearchAndDoEngine(anLCID), m_additional(anAdditional)
{
}
