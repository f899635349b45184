/*
 * Finds tags in a text buffer and records the outcome in a parallel array of kinds, one per
 * character: excluded sections are blanked, kept tags get a kind of their own, and entities become
 * single characters. Lists are loaded first and turned by PrepareTag into search strings in 16-bit
 * and 8-bit form; the buffer passes then choose one form by character width. Text is overwritten
 * in place and never shortened, so positions in the buffer, the kinds and the file stay in step.
 * The keep and translation passes share an index of character positions that is valid for one pass
 * over one buffer. Reloading from the settings rebuilds only the lists flagged as modified.
 */
#include "framework/tag_handling_general.h"

#include "framework/lantro_minimal.h"
#include "framework/tag_handling_text.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/system/logging.h"
#include "platform/text/codepages.h"
#include "runtime/search/fast_str_pos.h"
#include "runtime/search/search_syntax.h"
#include "runtime/section_starts.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

namespace {

using lx::tagtext::eightBit;
using lx::tagtext::findIn;

void logIfKeeping(const QString &line)
{
    if (global_keeping_log)
        AddToLogFile(line);
}

// The byte of one character in the code page; -1 when it has none.
int eightBitChar(char16_t c, int codePage)
{
    // A character that takes more than one byte in the code page also gives -1. The byte goes
    // through unsigned char so that results are 0 to 255 and cannot be mistaken for -1.
    const QByteArray b = eightBit(QStringView(&c, 1), codePage);
    return b.size() == 1 ? static_cast<unsigned char>(b[0]) : -1;
}

template <typename Ch> Ch asChar(int c)
{
    return static_cast<Ch>(c);
}

} // namespace

TTextTagHandler::TTextTagHandler(std::uint32_t lcid, std::uint16_t codepage)
    : TTagsToKeepList(lcid, codepage),
      FExcludeTagList(std::make_unique<TTagsToDeleteList>(lcid, codepage))
{
    // The keep strings are not set here; PrepareKeepTags fills them, and while they are empty
    // markupImpl returns at once for keep tags.
    LoadUnwantedTags();
    ftag_starter_chars[ttho_exclude] = QStringLiteral("<");
    ftag_ender_chars[ttho_exclude] = QStringLiteral(">");
}

TTextTagHandler::~TTextTagHandler() = default;

void TTextTagHandler::LoadUnwantedTags()
{
    TTextsett_rec32 settings{};
    GetTextSettings(&settings);
    fUnwantedTags = settings.ignore_tags;
}

// Turns one stored tag into its search form and, when it can be searched for, adds its index to
// FirstArrayOfTags. On false the record still holds the stored tag, so the arrays stay parallel to
// the lists, but the passes never visit it. An exclude tag is split into an opening and a closing
// part; a keep tag only needs its literal beginning, as its end is found through switch_off_wchar.
bool TTextTagHandler::PrepareTag(TTagHandleOperation op, const TStoredTagRec &rec, int index,
                                 TextTagRec &t)
{
    t = TextTagRec{};
    t.FromSwapFile = rec;
    t.copy_of_tag = rec.tag;
    if (t.copy_of_tag.isEmpty())
        return false;
    QString &tag = t.copy_of_tag;
    t.switch_off_wchar = tag.back().unicode();
    QString compared = tag;
    if (op == ttho_exclude) {
        // For "<script>*</script>" the star is dropped, leaving "<script></script>", which is then
        // split at "</" into the opening "<script>" and the closing "</script>". The form written
        // without the star ends up the same.
        const qsizetype star = tag.indexOf(u">*</", 1);
        if (star >= 1) {
            t.delete_all_middle = true;
            tag.remove(star + 1, 1);
        }
        if (tag.indexOf(u"></", 1) >= 1)
            t.delete_all_middle = true;
        const qsizetype close = tag.indexOf(u"</", 1);
        compared = tag;
        if (close >= 1) {
            t.compare_string_restW = tag.mid(close);
            compared = tag.left(close);
        }
    }
    // The starter and ender strings collect each distinct first and last character once, over all
    // tags of the operation.
    if (!ftag_ender_chars[op].contains(tag.back()))
        ftag_ender_chars[op].append(tag.back());
    if (!ftag_starter_chars[op].contains(tag.front()))
        ftag_starter_chars[op].append(tag.front());
    // PrepareTag only ever switches these flags on, so PrepareKeepTags has to reset them before
    // its loop.
    if (op == ttho_keep) {
        t.is_section_tag = rec.description == u"section";
        HasMediaTags = HasMediaTags || rec.isMediaTag;
        HasSectionTags = HasSectionTags || t.is_section_tag;
    }
    const QString converted = TagWildcardConverted(compared);
    // w becomes the place of the first wildcard code (below 32). The last character is left out of
    // the search, since it is the tag's ender.
    qsizetype w = -1;
    for (qsizetype k = 0; k + 1 < converted.size(); ++k)
        if (converted[k].unicode() < 32) {
            w = k;
            break;
        }
    if (w < 0) {
        t.compare_stringW = converted;
    } else if (w == converted.size() - 2 && converted[w] == QChar(lxsearch::kWildcardCode)) {
        t.compare_stringW = converted.left(w);
    } else {
        // Otherwise the literal text before the wildcard is searched for, and the part from the
        // wildcard up to but without the ender is stored apart. For "<a*b>" that is "<a" and the
        // wildcard with "b".
        t.compare_stringW = converted.left(w);
        t.has_tag_wildcards = true;
        t.wildcard_widestring_section = converted.mid(w, converted.size() - 1 - w);
    }
    // An exclude tag without a closing "</...": its closing part is what follows its last
    // wildcard ("<!--*-->" runs to "-->"); without a wildcard the opening text alone is blanked.
    if (op == ttho_exclude && t.compare_string_restW.isEmpty()) {
        qsizetype last = -1;
        for (qsizetype k = 0; k < converted.size(); ++k)
            if (lxsearch::IsTagWildcardCode(converted[k].unicode()))
                last = k;
        if (last >= 0)
            t.compare_string_restW = converted.mid(last + 1);
    }
    // This length counts 16-bit characters; the 8-bit passes use the size of compare_stringA
    // instead.
    t.tag_comparison_length = static_cast<std::int32_t>(t.compare_stringW.size());
    t.compare_stringA = eightBit(t.compare_stringW, Codepage);
    t.compare_string_restA = eightBit(t.compare_string_restW, Codepage);
    if (t.compare_stringW.isEmpty())
        return false; // a tag that starts with a wildcard has nothing to search for
    FirstArrayOfTags[op].append(index);
    return true;
}

// Rebuilds the search forms of all keep tags from m_items. A tag's index becomes part of a 16-bit
// kind, so the list itself is cut to kMaxKeepTags before anything is prepared, and the tags beyond
// that are gone from m_items too.
void TTextTagHandler::PrepareKeepTags()
{
    if (Count() > kMaxKeepTags) {
        logIfKeeping(QStringLiteral("tags to keep: %1 listed, only the first %2 are used")
                         .arg(Count())
                         .arg(kMaxKeepTags));
        m_items.resize(kMaxKeepTags);
    }
    HasSectionTags = false;
    HasMediaTags = false;
    ftag_starter_chars[ttho_keep].clear();
    ftag_ender_chars[ttho_keep].clear();
    FirstArrayOfTags[ttho_keep].clear();
    ArrayOfTagfileTags.clear();
    // One record per listed tag, searchable or not, so that index i means the same tag here and in
    // m_items.
    ArrayOfTagfileTags.resize(Count());
    for (int i = 0; i < Count(); ++i)
        PrepareTag(ttho_keep, m_items[i], i, ArrayOfTagfileTags[i]);
}

// Unlike the keep strings, these start with "<" and ">" whatever the list holds.
void TTextTagHandler::PrepareExcludeTags()
{
    ftag_starter_chars[ttho_exclude] = QStringLiteral("<");
    ftag_ender_chars[ttho_exclude] = QStringLiteral(">");
    FirstArrayOfTags[ttho_exclude].clear();
    ArrayOfTagFileExcludeTags.clear();
    ArrayOfTagFileExcludeTags.resize(FExcludeTagList->Count());
    for (int i = 0; i < FExcludeTagList->Count(); ++i)
        PrepareTag(ttho_exclude, FExcludeTagList->Item(i), i, ArrayOfTagFileExcludeTags[i]);
}

bool TTextTagHandler::LoadFromSwapFile()
{
    // The search forms are rebuilt even when the load fails, so that they match whatever the list
    // now contains.
    const bool ok = LoadFromTempFile();
    PrepareKeepTags();
    return ok;
}

bool TTextTagHandler::LoadExcludeTagListFromSwapFile()
{
    const bool ok = FExcludeTagList->LoadFromTempFile();
    PrepareExcludeTags();
    return ok;
}

bool TTextTagHandler::LoadTranslationTagsFromSwapFile(TTagsToTranslateList *entities)
{
    // With no list to load into, the handler's present translation tags stay as they are.
    if (!entities)
        return false;
    const bool ok = entities->LoadFromTempFile();
    TakeTranslationTags(*entities);
    return ok;
}

// Copies the entities into three arrays that share one index: the record, its long form in 8 bits
// and its short form as a byte. A short form without a single byte is stored as -1 rather than
// left out, which would shift the entries after it.
void TTextTagHandler::TakeTranslationTags(const TTagsToTranslateList &entities)
{
    ClearTranslationTags();
    for (int i = 0; i < entities.Count(); ++i) {
        MyYieldProcess();
        const TTranslateTagRec &r = entities.Item(i);
        ArrayOfTranslationTagfileTags.append(r);
        m_translationLongA.append(eightBit(r.long_form, Codepage));
        m_translationShortA.append(eightBitChar(r.short_form, Codepage));
    }
}

// Preparing the emptied list also empties the starter characters, and that is what makes later
// keep passes return early.
void TTextTagHandler::ClearKeepTags()
{
    Clear();
    PrepareKeepTags();
}

void TTextTagHandler::ClearExcludeTags()
{
    FExcludeTagList->Clear();
    PrepareExcludeTags();
}

void TTextTagHandler::ClearTranslationTags()
{
    ArrayOfTranslationTagfileTags.clear();
    m_translationLongA.clear();
    m_translationShortA.clear();
}

// ---------------------------------------------------------------------------------------------

namespace {
// Calls f(position) for every occurrence of c in buf[0, count), in order.
template <typename Ch, typename F> void forEachOccurrence(const Ch *buf, qsizetype count, Ch c, F f)
{
    qsizetype i = 0;
    if constexpr (std::is_same_v<Ch, char>) {
        const void *hit;
        while (i < count && (hit = std::memchr(buf + i, c, static_cast<std::size_t>(count - i)))) {
            const qsizetype at = static_cast<const char *>(hit) - buf;
            f(at);
            i = at + 1;
        }
        return;
    } else {
#if defined(__SSE2__)
        // Eight characters are compared at a time, and each match sets two neighbouring bits in
        // the mask. A match in lane 3 sets bits 6 and 7: the lowest set bit, 6, halved gives lane
        // 3, and the two steps after it clear both bits.
        const __m128i needle = _mm_set1_epi16(static_cast<short>(c));
        for (; i + 8 <= count; i += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(buf + i));
            unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(v, needle)));
            while (m) {
                f(i + std::countr_zero(m) / 2);
                m &= m - 1;
                m &= m - 1;
            }
        }
#endif
        // Takes the characters left after the last full block of eight, or the whole buffer where
        // SSE2 is not available. With a count of 20 the blocks cover 0 to 15 and this loop 16 to
        // 19.
        for (; i < count; ++i)
            if (buf[i] == c)
                f(i);
    }
}
} // namespace

// Gives the ascending positions of c, scanning the buffer only the first time c is asked for in a
// pass. Entries are not removed when the buffer is overwritten, so a position is only a candidate
// and must be checked against the text. Adding a character may move the stored entries, so callers
// fetch the reference anew for each tag.
template <typename Ch>
TTextTagHandler::CharPositions &TTextTagHandler::positionsFor(Ch c, const Ch *buf, qsizetype count)
{
    // Going through the unsigned type keeps byte 0xE9 as 0x00E9 instead of 0xFFE9, which
    // notePositionWritten would never match.
    const char16_t key = static_cast<char16_t>(static_cast<std::make_unsigned_t<Ch>>(c));
    for (int i = 0; i < m_positionsUsed; ++i) {
        CharPositions &cp = m_positions[static_cast<std::size_t>(i)];
        if (cp.c != key)
            continue;
        // Positions written since the last request are merged now. Duplicates do occur: replacing
        // "&amp;" by "&" at 10 notes 10 again although it was already listed.
        if (!cp.added.empty()) {
            cp.pos.insert(cp.pos.end(), cp.added.begin(), cp.added.end());
            std::sort(cp.pos.begin(), cp.pos.end());
            cp.pos.erase(std::unique(cp.pos.begin(), cp.pos.end()), cp.pos.end());
            cp.added.clear();
        }
        return cp;
    }
    if (m_positionsUsed == static_cast<int>(m_positions.size()))
        m_positions.emplace_back();
    // Slots from an earlier pass are reused with their memory, so the old contents must be cleared
    // before filling.
    CharPositions &cp = m_positions[static_cast<std::size_t>(m_positionsUsed++)];
    cp.c = key;
    cp.pos.clear();
    cp.added.clear();
    forEachOccurrence(buf, count, c, [&](qsizetype at) { cp.pos.push_back(at); });
    return cp;
}

// Tells the index that c is about to stand at the given position. Only characters already indexed
// need it, since one asked for later is scanned from the buffer as it is then. The note goes to
// the added list, not to pos, because a search may be walking pos at this moment.
void TTextTagHandler::notePositionWritten(char16_t c, qsizetype at)
{
    for (int i = 0; i < m_positionsUsed; ++i)
        if (m_positions[static_cast<std::size_t>(i)].c == c)
            m_positions[static_cast<std::size_t>(i)].added.push_back(at);
}

namespace {
// The first occurrence of pat at or after from among the candidate positions of its first
// character; -1 when none lies wholly within count.
template <typename Ch>
qsizetype nextCandidateHit(const std::vector<qsizetype> &cands, const Ch *buf, qsizetype count,
                           qsizetype from, const Ch *pat, qsizetype len)
{
    auto it = std::lower_bound(cands.begin(), cands.end(), from);
    // Most candidates differ from the pattern at its second character: that is tested first.
    for (; it != cands.end(); ++it) {
        const qsizetype p = *it;
        // Positions ascend, so once the pattern does not fit here it fits at none of the later
        // ones. This also keeps the read of buf[p + 1] below within the buffer.
        if (p + len > count)
            return -1;
        // The first character is tested again because the position may have been overwritten since
        // it was indexed.
        if (buf[p] != pat[0] || (len > 1 && buf[p + 1] != pat[1]))
            continue;
        if (std::equal(pat + 1, pat + len, buf + p + 1))
            return p;
    }
    return -1;
}

// The length of a kept tag found at p: up to and with its ender, which must lie within
// maxTagLength characters and within count; 0 when it does not.
template <typename Ch>
qsizetype keptTagLength(const Ch *buf, qsizetype count, qsizetype p, Ch ender, int maxTagLength)
{
    // The ender counts towards the limit. For "<p>" at 10 the ender is at 12: with a maximum of 3
    // the limit is 13 and the length 3, with a maximum of 2 the limit is 12 and the result 0.
    const qsizetype lim = std::min(count, p + std::max(0, maxTagLength));
    qsizetype e = p;
    while (e < lim && buf[e] != ender)
        ++e;
    return e < lim ? e - p + 1 : 0;
}

// The pointer leads into the string's own storage, so the tag arrays must not change while a
// search uses it.
template <typename Ch> const Ch *patternOf(const QByteArray &a, const QString &w)
{
    if constexpr (std::is_same_v<Ch, char>)
        return a.constData();
    else
        return reinterpret_cast<const char16_t *>(w.utf16());
}
} // namespace

// Positions, lengths and count are in characters, not bytes; kinds must have room for count
// entries. CharSize decides how the buffer is read.
void TTextTagHandler::CheckBufferForTagFileMarkup(TTagHandleOperation op, bool retainSectionStarts,
                                                  int /*flag*/, void *buffer, std::uint16_t *kinds,
                                                  int maxTagLength, qsizetype startOffset,
                                                  qsizetype count)
{
    if (!buffer || !kinds || count <= 0)
        return;
    if (CharSize == 2)
        markupImpl(op, retainSectionStarts, static_cast<char16_t *>(buffer), kinds, maxTagLength,
                   startOffset, count);
    else
        markupImpl(op, retainSectionStarts, static_cast<char *>(buffer), kinds, maxTagLength,
                   startOffset, count);
}

template <typename Ch>
void TTextTagHandler::addSectionStart(const Ch *buf, qsizetype at, qsizetype length,
                                      qsizetype startOffset)
{
    TSectionTagRec rec;
    // The position in the file is worked out in characters and then scaled: at 10, startOffset 5,
    // two bytes per character and FileBytePos 1000 give 1030.
    rec.byte_position = (at + startOffset) * CharSize + FileBytePos;
    rec.text = Above32PointerToWide(buf + at, length, !std::is_same_v<Ch, char>);
    // The test here spares building the line when no log is kept.
    if (global_keeping_log)
        logIfKeeping(QString::number(rec.byte_position) + QStringLiteral(" at ") + rec.text);
    BufsSectionStarts->Add(rec);
}

// Keep tags searched together: the candidates of each first character are walked once, each
// tested against every tag starting with it. The hits are then applied tag by tag, each tag's
// in text order, so that kinds and section starts come out as if each tag had been searched
// alone (a later tag's kind overwrites an earlier one's where their texts overlap).
template <typename Ch>
void TTextTagHandler::flushKeepBatch(std::vector<KeepSearch<Ch>> &batch, Ch *buf,
                                     std::uint16_t *kinds, int maxTagLength, qsizetype startOffset,
                                     qsizetype count, bool retainSectionStarts)
{
    if (batch.empty())
        return;
    struct Hit
    {
        int order; // the tag's place in the batch
        qsizetype at;
        qsizetype length;
    };
    std::vector<Hit> hits;
    // For each tag, the first position where its next hit may begin, so that a tag's hits do not
    // overlap one another. Different tags may still overlap.
    std::vector<qsizetype> nextFrom(batch.size(), 0);
    std::vector<bool> walked(batch.size(), false);
    for (std::size_t first = 0; first < batch.size(); ++first) {
        if (walked[first])
            continue;
        const Ch c0 = batch[first].pat[0];
        std::vector<std::size_t> group;
        for (std::size_t j = first; j < batch.size(); ++j)
            if (!walked[j] && batch[j].pat[0] == c0) {
                walked[j] = true;
                group.push_back(j);
            }
        // The group's tags by their second character (one-character tags match any), so that
        // a position is compared only with the tags that can start there.
        struct Bucket
        {
            Ch second;
            std::vector<std::size_t> tags;
        };
        std::vector<Bucket> buckets;
        std::vector<std::size_t> anySecond;
        for (const std::size_t j : group) {
            if (batch[j].len < 2) {
                anySecond.push_back(j);
                continue;
            }
            auto b = std::find_if(buckets.begin(), buckets.end(),
                                  [&](const Bucket &x) { return x.second == batch[j].pat[1]; });
            if (b == buckets.end())
                b = buckets.insert(buckets.end(), Bucket{batch[j].pat[1], {}});
            b->tags.push_back(j);
        }
        const auto tryTag = [&](std::size_t j, qsizetype p) {
            const KeepSearch<Ch> &t = batch[j];
            if (p < nextFrom[j] || p + t.len > count ||
                !std::equal(t.pat + 1, t.pat + t.len, buf + p + 1))
                return;
            // Moved on even when no ender is found within reach, just as the one-tag search in
            // markupImpl sets pos before it looks at the length.
            nextFrom[j] = p + t.len;
            const qsizetype length =
                keptTagLength(static_cast<const Ch *>(buf), count, p, t.ender, maxTagLength);
            if (length > 0)
                hits.push_back({int(j), p, length});
        };
        forEachOccurrence(static_cast<const Ch *>(buf), count, c0, [&](qsizetype p) {
            for (const std::size_t j : anySecond)
                tryTag(j, p);
            // At the buffer's last character only one-character tags can fit, and those have been
            // tried already.
            if (p + 1 >= count)
                return;
            const Ch c1 = buf[p + 1];
            for (const Bucket &b : buckets)
                if (b.second == c1) {
                    for (const std::size_t j : b.tags)
                        tryTag(j, p);
                    // Each second character has a single bucket, so no other can match.
                    break;
                }
        });
    }
    // Tag by tag, each tag's hits in text order: a counting sort by the tag's place.
    std::vector<std::size_t> firstOf(batch.size() + 1, 0);
    // Counts go one place higher than the tag's number, so that the running sum turns them into
    // start places. Hits of tags 1, 0, 1 give 0, 1, 2 and then 0, 1, 3: tag 0 starts at 0 and tag
    // 1 at 1. Hits are placed in the order found, which keeps each tag's in text order.
    for (const Hit &h : hits)
        ++firstOf[std::size_t(h.order) + 1];
    for (std::size_t j = 1; j < firstOf.size(); ++j)
        firstOf[j] += firstOf[j - 1];
    std::vector<Hit> ordered(hits.size());
    for (const Hit &h : hits)
        ordered[firstOf[std::size_t(h.order)]++] = h;
    hits.swap(ordered);
    for (const Hit &h : hits) {
        const KeepSearch<Ch> &t = batch[std::size_t(h.order)];
        // The added 1 keeps the first tag apart from plain filler: tag 0 gets kFillerKind + 1.
        const std::uint16_t kind = static_cast<std::uint16_t>(kFillerKind + t.tagIndex + 1);
        std::fill(kinds + h.at, kinds + h.at + h.length, kind);
        if (retainSectionStarts && t.sectionOrMedia && BufsSectionStarts)
            addSectionStart(buf, h.at, h.length, startOffset);
    }
    batch.clear();
}

// Runs all prepared tags of one operation over the buffer. Exclude tags are applied at once, each
// seeing the blanks left by those before it. Keep tags are gathered into a batch and searched
// together, except those that must read the buffer directly. When section starts are to be
// retained, only section and media tags are marked and the other keep tags are passed over.
template <typename Ch>
void TTextTagHandler::markupImpl(TTagHandleOperation op, bool retainSectionStarts, Ch *buf,
                                 std::uint16_t *kinds, int maxTagLength, qsizetype startOffset,
                                 qsizetype count)
{
    if (ftag_starter_chars[op].isEmpty())
        return;
    constexpr bool unicode = !std::is_same_v<Ch, char>;
    logIfKeeping(QStringLiteral("tag starter : \"") + ftag_starter_chars[op] + u'"');
    const QList<TextTagRec> &tags =
        op == ttho_keep ? ArrayOfTagfileTags : ArrayOfTagFileExcludeTags;
    int blanked = 0;
    // Empties the position index, which described the buffer of an earlier pass.
    m_positionsUsed = 0;
    std::vector<KeepSearch<Ch>> batch;
    for (const int i : std::as_const(FirstArrayOfTags[op])) {
        const TextTagRec &t = tags[i];
        const bool sectionOrMedia = t.is_section_tag || t.FromSwapFile.isMediaTag;
        if (op == ttho_keep && retainSectionStarts && !sectionOrMedia)
            continue;
        // Zero when the tag has no 8-bit form for an 8-bit buffer; it is then left out of this
        // pass.
        const qsizetype len = unicode ? t.compare_stringW.size() : t.compare_stringA.size();
        if (len == 0)
            continue;
        const Ch *pat = patternOf<Ch>(t.compare_stringA, t.compare_stringW);
        // Blanks written by excluded sections are the only characters this step adds, and the
        // tag handler's callback may change the buffer: those searches scan the buffer itself.
        const bool scan = pat[0] == Ch(' ') || (op == ttho_keep && fTagFoundHandler);
        const std::vector<qsizetype> *cands =
            scan ? nullptr : &positionsFor(pat[0], static_cast<const Ch *>(buf), count).pos;
        const auto nextHit = [&](qsizetype from) {
            return cands ? nextCandidateHit(*cands, static_cast<const Ch *>(buf), count, from, pat,
                                            len)
                         : findIn(buf, count, from, t.compare_stringA, t.compare_stringW);
        };
        qsizetype pos = 0;
        if (op == ttho_exclude) {
            const qsizetype restLen =
                unicode ? t.compare_string_restW.size() : t.compare_string_restA.size();
            const bool hasRest = !t.compare_string_restW.isEmpty();
            if (hasRest && restLen == 0)
                continue; // the closing part has no 8-bit form
            qsizetype hit;
            while ((hit = nextHit(pos)) >= 0) {
                qsizetype end = hit + len;
                if (hasRest) {
                    // The closing part is looked for from the start of the opening, so the two may
                    // share characters: "<!--*-->" blanks "<!-->" whole, as "-->" is found at 2
                    // and the end is 5.
                    const qsizetype r =
                        findIn(buf, count, hit, t.compare_string_restA, t.compare_string_restW);
                    // No closing part after this opening: none after any later one either.
                    if (r < 0)
                        break;
                    end = r + restLen;
                }
                // Blanks take the place of the section instead of removing it, so every later
                // character keeps its position. Old candidates inside it fail the test of their
                // first character.
                for (qsizetype k = hit; k < end; ++k) {
                    buf[k] = asChar<Ch>(' ');
                    kinds[k] = kFillerKind;
                }
                ++blanked;
                pos = end;
            }
            continue;
        }
        // In 8-bit text the ender must be a single byte of the code page; without one the tag's
        // end could not be recognised.
        const int ender = unicode ? t.switch_off_wchar : eightBitChar(t.switch_off_wchar, Codepage);
        if (ender < 0)
            continue;
        if (cands && !fTagFoundHandler) {
            // Searched below, one walk over the candidates for all tags of this first character.
            batch.push_back({i, pat, len, Ch(ender), sectionOrMedia});
            continue;
        }
        // This tag is applied straight away, so the tags waiting from before it must be applied
        // first. Otherwise their kinds would overwrite this one's where the texts overlap, against
        // the list order.
        flushKeepBatch(batch, buf, kinds, maxTagLength, startOffset, count, retainSectionStarts);
        const std::uint16_t kind = static_cast<std::uint16_t>(kFillerKind + i + 1);
        qsizetype hit;
        while ((hit = nextHit(pos)) >= 0) {
            pos = hit + len;
            qsizetype length = keptTagLength(static_cast<const Ch *>(buf), count, hit,
                                             asChar<Ch>(ender), maxTagLength);
            if (length == 0)
                continue;
            if (fTagFoundHandler) {
                // The callback can change the length of the tag or refuse it with a value below 1.
                // A longer one is cut at the end of the buffer, since kinds is written over the
                // whole length next.
                length =
                    fTagFoundHandler(kinds, buf + hit, hit, static_cast<int>(length), unicode, t);
                if (length < 1)
                    continue;
                length = std::min(length, count - hit);
            }
            for (qsizetype k = hit; k < hit + length; ++k)
                kinds[k] = kind;
            if (retainSectionStarts && sectionOrMedia && BufsSectionStarts)
                addSectionStart(buf, hit, length, startOffset);
        }
    }
    flushKeepBatch(batch, buf, kinds, maxTagLength, startOffset, count, retainSectionStarts);
    logIfKeeping(QString::number(blanked) + QStringLiteral(" blanked"));
    // Starts were added tag by tag, so those of different tags are not yet in text order.
    if (op == ttho_keep && retainSectionStarts && BufsSectionStarts)
        BufsSectionStarts->Sort();
}

// Returns the number of entities replaced; 0 also when there is nothing to work on.
int TTextTagHandler::CheckBufferForTranslationTags(void *buffer, std::uint16_t *kinds,
                                                   qsizetype count)
{
    if (!buffer || !kinds || count <= 0)
        return 0;
    if (CharSize == 2)
        return translateImpl(static_cast<char16_t *>(buffer), kinds, count);
    return translateImpl(static_cast<char *>(buffer), kinds, count);
}

// Applies the entities in list order, so a later one sees the text left by those before it. "&gt;"
// at 10 becomes ">" at 10 with the entity's kind, and 11 to 13 become blanks of filler kind, which
// keeps all positions after it unchanged.
template <typename Ch>
int TTextTagHandler::translateImpl(Ch *buf, std::uint16_t *kinds, qsizetype count)
{
    constexpr bool unicode = !std::is_same_v<Ch, char>;
    int replaced = 0;
    m_positionsUsed = 0;
    for (qsizetype k = 0; k < ArrayOfTranslationTagfileTags.size(); ++k) {
        const TTranslateTagRec &e = ArrayOfTranslationTagfileTags[k];
        // 8-bit text takes the character's byte in its code page; without one the entity stays.
        const int shortChar = unicode ? e.short_form : m_translationShortA[k];
        if (shortChar < 0)
            continue;
        const qsizetype len = unicode ? e.long_form.size() : m_translationLongA[k].size();
        if (len == 0)
            continue;
        const Ch *pat = patternOf<Ch>(m_translationLongA[k], e.long_form);
        // Replacements write the short forms and blanks: a long form starting with a blank is
        // searched in the buffer itself, every other through the positions of its first
        // character (which hold the short forms written so far).
        const std::vector<qsizetype> *cands =
            pat[0] == Ch(' ') ? nullptr
                              : &positionsFor(pat[0], static_cast<const Ch *>(buf), count).pos;
        qsizetype pos = 0;
        qsizetype hit;
        while ((hit = cands ? nextCandidateHit(*cands, static_cast<const Ch *>(buf), count, pos,
                                               pat, len)
                            : findIn(buf, count, pos, m_translationLongA[k], e.long_form)) >= 0) {
            // The short form may be the first character of a later entity's long form, so its new
            // place must reach the index.
            notePositionWritten(static_cast<char16_t>(shortChar), hit);
            buf[hit] = asChar<Ch>(shortChar);
            kinds[hit] = e.short_C1;
            for (qsizetype j = hit + 1; j < hit + len; ++j) {
                buf[j] = asChar<Ch>(' ');
                kinds[j] = kFillerKind;
            }
            ++replaced;
            // Going on behind the character just written keeps a short form equal to the start of
            // its long form, as "&" for "&amp;", from being looked at again.
            pos = hit + 1;
        }
    }
    return replaced;
}

namespace {

// Looks from each opening bracket for its closing one and gives up at a second opening, at
// maxTagLength or at text already of a filler kind. In "a < b <i>" the bracket at 2 meets the one
// at 6 and is left alone; 6 to 8 is then taken as a tag.
template <typename Ch>
void unwantedImpl(Ch open, Ch close, Ch *buf, std::uint16_t *kinds, qsizetype count,
                  int maxTagLength, bool marking)
{
    for (qsizetype i = 0; i < count; ++i) {
        if (buf[i] != open)
            continue;
        const qsizetype lim = std::min(count, i + std::max(0, maxTagLength));
        qsizetype found = -1;
        for (qsizetype j = i; j < lim; ++j) {
            const std::uint16_t k = kinds[j];
            // Sentence ends carry a kind of their own that may lie inside a tag; they are let
            // through when marking but stop the search when blanking.
            if ((k & kFillerKind) && !(marking && k == kSentenceEndKind))
                break;
            // The closing character is tested before the opening one and never at i itself, so
            // both may be the same character.
            if (j > i && buf[j] == close) {
                found = j;
                break;
            }
            if (j > i && buf[j] == open)
                break;
        }
        if (found < 0)
            continue;
        // Marking changes only the two brackets into codes and leaves the text between them
        // readable; blanking wipes the whole tag. Either way its kinds become filler.
        if (marking) {
            buf[i] = static_cast<Ch>(kUnwantedOpenCode);
            buf[found] = static_cast<Ch>(kUnwantedCloseCode);
        } else {
            for (qsizetype j = i; j <= found; ++j)
                buf[j] = static_cast<Ch>(' ');
        }
        for (qsizetype j = i; j <= found; ++j)
            kinds[j] = kFillerKind;
        i = found; // nothing inside the tag opens another
    }
}

// Picks the buffer's character width; 8-bit buffers need both brackets in the code page.
void unwantedTags(char16_t opening, char16_t closing, void *buffer, std::uint16_t *kinds,
                  qsizetype count, bool unicode, int maxTagLength, int codePage, bool marking)
{
    if (!buffer || !kinds || count <= 0)
        return;
    if (unicode) {
        unwantedImpl<char16_t>(opening, closing, static_cast<char16_t *>(buffer), kinds, count,
                               maxTagLength, marking);
        return;
    }
    const int o = eightBitChar(opening, codePage);
    const int c = eightBitChar(closing, codePage);
    if (o >= 0 && c >= 0)
        unwantedImpl<char>(static_cast<char>(o), static_cast<char>(c), static_cast<char *>(buffer),
                           kinds, count, maxTagLength, marking);
}

} // namespace

// The codes left here in place of the brackets are what ConvertToTag_on_in_sw_symbols makes keep
// tags search for, and Above32PointerToWide turns them back into "<" and ">".
void TTextTagHandler::MarkUnwantedTags(char16_t opening, char16_t closing, void *buffer,
                                       std::uint16_t *kinds, qsizetype count, bool unicode,
                                       int maxTagLength)
{
    unwantedTags(opening, closing, buffer, kinds, count, unicode, maxTagLength, Codepage, true);
}

void TTextTagHandler::BlankUnwantedTags(char16_t opening, char16_t closing, void *buffer,
                                        std::uint16_t *kinds, qsizetype count, bool unicode,
                                        int maxTagLength)
{
    unwantedTags(opening, closing, buffer, kinds, count, unicode, maxTagLength, Codepage, false);
}

// Makes readable text of a piece of the buffer. Other characters below 32 are dropped, so the
// result can be shorter than count. Bytes are widened one to one without the code page: 0xE9
// becomes U+00E9.
QString TTextTagHandler::Above32PointerToWide(const void *text, qsizetype count, bool unicode)
{
    QString out;
    if (!text || count <= 0)
        return out;
    out.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const char16_t c = unicode ? static_cast<const char16_t *>(text)[i]
                                   : static_cast<const unsigned char *>(text)[i];
        if (c == kUnwantedCloseCode)
            out.append(u'>');
        else if (c == kUnwantedOpenCode)
            out.append(u'<');
        else if (c >= 32)
            out.append(QChar(c));
    }
    return out;
}

// Gives the tags as they were loaded, including those that cannot be searched for; the search
// forms made from them are not used.
QList<TStoredTagRec> TTextTagHandler::TagfileTagsAsStoredArray() const
{
    QList<TStoredTagRec> out;
    out.reserve(ArrayOfTagfileTags.size());
    for (const TextTagRec &t : ArrayOfTagfileTags)
        out.append(t.FromSwapFile);
    return out;
}

// Chooses the text to show: the description if wanted and present, otherwise the second tag part,
// otherwise the fallback.
void TTextTagHandler::StoredTagAsSearchItem(const TTagDisplayStrings &rec, const QString &fallback,
                                            bool unicode, TTagDisplayItem &item,
                                            bool descriptionsWanted) const
{
    item = TTagDisplayItem{};
    item.foreground_colour = rec.foreground_colour;
    item.background_colour = rec.background_colour;
    if (descriptionsWanted && !rec.description.isEmpty())
        item.text = rec.description;
    else if (rec.tag_parts.size() >= 2)
        item.text = rec.tag_parts[1];
    else
        item.text = fallback;
    if (unicode) {
        // The length is in units of the form shown: characters for Unicode, bytes of textA for
        // 8-bit text.
        item.len = static_cast<std::int32_t>(item.text.size());
    } else {
        item.textA = lx::text::EncodeCodePage(item.text, Codepage);
        item.len = static_cast<std::int32_t>(item.textA.size());
    }
}

void TTextTagHandler::TagToDisplay(int index, bool descriptionsWanted, TTagDisplayItem &item) const
{
    // An index outside the list gives an empty item, so nothing from an earlier call remains in
    // it.
    if (index < 0 || index >= Count()) {
        item = TTagDisplayItem{};
        return;
    }
    StoredTagAsSearchItem(StoredTagAsStringRec(m_items[index]), m_items[index].tag, CharSize == 2,
                          item, descriptionsWanted);
}

// Makes the keep tags match text whose brackets MarkUnwantedTags has replaced by codes: "<p>" is
// then searched for as the opening code, "p" and the closing code. Only the search forms change.
// PrepareKeepTags rebuilds them with the plain brackets, so this has to be called again after each
// reload of the list.
void TKwickerTextTagHandler::ConvertToTag_on_in_sw_symbols()
{
    ftag_starter_chars[ttho_keep] = QString(QChar(kUnwantedOpenCode));
    ftag_ender_chars[ttho_keep] = QString(QChar(kUnwantedCloseCode));
    for (TextTagRec &t : ArrayOfTagfileTags) {
        if (!t.compare_stringW.isEmpty()) {
            t.compare_stringW[0] = QChar(kUnwantedOpenCode);
            if (t.compare_stringW.endsWith(u'>'))
                t.compare_stringW.back() = QChar(kUnwantedCloseCode);
            // The 8-bit form was made from the old brackets and has to be encoded anew.
            t.compare_stringA = eightBit(t.compare_stringW, Codepage);
        }
        t.switch_off_wchar = kUnwantedCloseCode;
    }
}

// ---------------------------------------------------------------------------------------------

void ReloadTagListsFromSettings(TTextTagHandler *handler, TTagsToTranslateList *entities)
{
    if (!handler)
        return;
    handler->LoadCurrentTextMarkers();
    // A list not flagged as modified keeps its prepared tags. For a modified one, a wanted count
    // below 1 empties it instead of loading it.
    if (GetTagsExcludeModified()) {
        if (GetTagsExcludeWanted() < 1)
            handler->ClearExcludeTags();
        else
            handler->LoadExcludeTagListFromSwapFile();
    }
    if (GetTagModified()) {
        if (GetTagsWanted() < 1)
            handler->ClearKeepTags();
        else
            handler->LoadFromSwapFile();
        // Both branches above have rebuilt the search forms with plain brackets, so the conversion
        // follows either of them.
        if (auto *kwicker = dynamic_cast<TKwickerTextTagHandler *>(handler))
            kwicker->ConvertToTag_on_in_sw_symbols();
    }
    if (GetTagTranslateModified()) {
        if (GetTagsTranslateWanted() < 1) {
            // The caller's list and the handler's copies are separate, so both are emptied.
            if (entities)
                entities->Clear();
            handler->ClearTranslationTags();
        } else {
            handler->LoadTranslationTagsFromSwapFile(entities);
        }
    }
}

void RefreshTagHandlerFromSettings(TTextTagHandler *handler, TTagsToTranslateList *entities)
{
    // Logging is set up first, as reloading the keep tags can already write to the log.
    SetUpLoggingFromSettings();
    ReloadTagListsFromSettings(handler, entities);
}
