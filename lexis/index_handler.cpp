/*
 * Builds, loads, queries and saves a word-list index held in four files that share one stem.
 * LoadedTheFiles must come first: it either starts an empty index or maps ".tokens", copies the
 * types into memory and checks both against each other. HandleAWord then appends tokens in text
 * order, linking each to the previous token of its type. Tokens already on disk are never edited
 * in place: a changed link is kept aside as a patch, which TokenAt merges for look-ups and Save
 * merges when it writes ".tokens" anew. Modes below 2 may add words and rewrite everything; from
 * mode 2 upwards words are refused, rare types may be left out of memory, and saving leaves the
 * token and type records alone.
 */
#include "lexis/index_handler.h"

#include "framework/lantro_minimal_progress.h"
#include "lexis/relationships_list.h"
#include "lexis/vocabler_base.h"
#include "lexis/vocabler_holder.h"
#include "model/stats_unit.h"
#include "platform/dialogs/dialogs.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/system/safe_save.h"
#include "platform/text/codepages.h"
#include "platform/text/locales.h"
#include "runtime/conc_spans.h"
#include "runtime/streams.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr std::int32_t kMaxInt = std::numeric_limits<std::int32_t>::max();

QString yesNo(bool b)
{
    return b ? QStringLiteral("yes") : QStringLiteral("no");
}

// Whether the file is a saved result of the suite of the list kind.
bool isFileOfKind(const QString &name, TLantrovexList kind)
{
    TLX_MainFile_rec rec;
    rec.filename = name;
    return QFileInfo(name).isFile() && IsALantrovex32BitFile(rec) && rec.list_type == kind;
}

// A relationship span of 0 reads as 5 and a working percent maximum of 0 as 1.5, in an index
// read and in one made alike.
void withDefaults(TVocablerIndexSettings &block)
{
    if (lx::getInt32(block.bytes, lxindex::RelationshipSpan) == 0)
        lx::putInt32(block.bytes, lxindex::RelationshipSpan, 5);
    float percent = 0;
    // The value is copied through memcpy because the settings block is a plain byte array and a
    // float pointer into it could be misaligned.
    std::memcpy(&percent, block.bytes + lxindex::WorkingPercentMax, 4);
    if (percent == 0.0f) {
        const float p = 1.5f;
        std::memcpy(block.bytes + lxindex::WorkingPercentMax, &p, 4);
    }
}

} // namespace

// The ".tokens" file of an opened index, mapped.
struct TIndexHandler::Mapped
{
    // The mapping lives only as long as this QFile, so bytes must not be used once m_map has been
    // reset or replaced.
    QFile file;
    const std::uint8_t *bytes = nullptr;
    qint64 size = 0;
};

// The order matters here. The defaults must be in m_settings before the relationship settings are
// copied out of it, and m_unicodeSet is put back to false after SetIndexHandlerUnicode, which
// raises it, so that the initial 8-bit state does not count as a choice. An empty file name leaves
// the handler unavailable, and HandleAWord then refuses every word.
TIndexHandler::TIndexHandler(T_WholeVocablerHolder *holder, std::uint8_t mode,
                             const QString &fileName, TLXStatsList *stats, TLXVocabler *indexWords)
    : m_holder(holder), m_stats(stats), m_indexWords(indexWords), m_mode(mode)
{
    SetIndexFileNames(fileName);
    GetVocablerIndexSettings(&m_settings);
    withDefaults(m_settings);
    global_panic_state = 0;
    m_lowestFrequency = kMaxInt;
    m_minLoadFrequency = std::max(1, SettingInt(lxindex::MinFrequencyLoading));
    SetIndexHandlerUnicode(false);
    m_unicodeSet = false;
    m_typesHeadings = CopyOfBaseHeadings(lxlist::IndexWordList);
    TRelation_settings32 relation{};
    std::memcpy(&relation, m_settings.bytes + lxindex::RelationshipSettings, sizeof relation);
    m_relationships = std::make_unique<TRelationshipsList>(
        holder, indexWords, CurrentSignature(current_tool_var), relation, fileName, this);
    m_available = !fileName.isEmpty();
}

// Defined here and not in the class, because deleting m_map needs the complete Mapped type, which
// exists only in this source file.
TIndexHandler::~TIndexHandler() = default;

// Only the last extension is dropped, so "a.b.tokens" gives the stem "a.b", and a name whose only
// dot is its first character is kept whole. The four file names are the folder and stem with a new
// extension. m_baseNameChanged compares stems alone, without regard to case or folder, and is also
// true the first time a name is set.
void TIndexHandler::SetIndexFileNames(const QString &fileName)
{
    const QFileInfo info(fileName);
    const QString dir = info.path();
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString base = dir + u'/' + stem;
    const QString former = QFileInfo(m_baseName).fileName();
    const qsizetype fdot = former.lastIndexOf(u'.');
    const QString formerStem = fdot > 0 ? former.left(fdot) : former;
    m_baseNameChanged = m_baseName.isEmpty() || formerStem.toLower() != stem.toLower();
    m_baseName = fileName;
    m_tokensName = base + QStringLiteral(".tokens");
    m_typesName = base + QStringLiteral(".types");
    m_statsName = base + QStringLiteral(".stats");
    m_markupName = base + QStringLiteral(".markup");
}

std::int32_t TIndexHandler::SettingInt(int offset) const
{
    return lx::getInt32(m_settings.bytes, offset);
}

void TIndexHandler::SetSettingInt(int offset, std::int32_t v)
{
    lx::putInt32(m_settings.bytes, offset, v);
}

float TIndexHandler::SettingFloat(int offset) const
{
    float f = 0;
    const std::uint32_t u = qFromLittleEndian<std::uint32_t>(m_settings.bytes + offset);
    std::memcpy(&f, &u, 4);
    return f;
}

std::int32_t TIndexHandler::NumberOfTexts() const
{
    return m_stats ? m_stats->Count() : 0;
}

// Sets the flag in the settings block, which is where IndexHandlerUnicode reads it and what Save
// writes, and keeps the word list in step. It converts no words already held;
// ConvertTokenTreeToUnicode does that and calls this last.
void TIndexHandler::SetIndexHandlerUnicode(bool unicode)
{
    m_unicodeSet = true;
    if (m_indexWords)
        m_indexWords->SetUnicode(unicode);
    m_settings.bytes[lxindex::UnicodeFlag] = unicode ? 1 : 0;
}

bool TIndexHandler::IndexHandlerUnicode() const
{
    return m_settings.bytes[lxindex::UnicodeFlag] != 0;
}

// Words of an 8-bit index are held with one character per byte, so toLatin1 gives the stored bytes
// back and these are decoded with the code page of the word list's language. For example, byte
// 0xE8 is held as U+00E8 and becomes U+0438 under code page 1251. The early return keeps the
// conversion from running twice, which would lose characters.
void TIndexHandler::ConvertTokenTreeToUnicode()
{
    if (IndexHandlerUnicode())
        return;
    const std::int32_t lcid = m_indexWords ? m_indexWords->GetLCID() : 0;
    const int codePage = lx::text::LCIDToCodePage(std::uint32_t(lcid));
    // The map is keyed by word, and the words change below, so it has to be rebuilt from nothing.
    // Types that were not loaded stay out of it.
    m_wordToType.clear();
    ThrottledYield yield;
    for (TIndexTypeRec &t : m_types) {
        yield();
        if (t.type_number < 0)
            continue;
        t.word = lx::text::DecodeCodePage(t.word.toLatin1(), codePage);
        m_wordToType.insert(t.word, t.type_number);
    }
    SetIndexHandlerUnicode(true);
}

// ---------------------------------------------------------------------------------------------
// Loading.

bool TIndexHandler::failRead(const QString &fileName)
{
    // From here HandleAWord and ReadyToStartComputing refuse to work. The counts go to zero
    // together with the mapping, so that the range checks of the look-ups keep them from reaching
    // into bytes that are no longer mapped.
    m_available = false;
    m_lastError = lx::FormatRes(u"_LXFailedToReadX", {fileName});
    m_map.reset();
    m_types.clear();
    m_wordToType.clear();
    m_oldTokens = 0;
    m_totalTokens = 0;
    return false;
}

// The two main files must both be valid or both be missing; one without the other is reported and
// nothing is loaded. With neither, a mode below 2 starts a new index, while higher modes have
// nothing to open and fail. Mode 0 turns into 1 when an index is found, so the words that follow
// are added to it and ProcessAfterWordHandling notes the addition.
bool TIndexHandler::LoadedTheFiles()
{
    m_lastError.clear();
    const bool typesValid = isFileOfKind(m_typesName, lxlist::IndexWordList);
    const bool tokensValid = isFileOfKind(m_tokensName, lxlist::IndexWordList);
    if (typesValid != tokensValid) {
        lx::BoxRequest box;
        box.caption = lx::Res(u"_LXError");
        box.text = lx::FormatRes(u"_LXXORYNotFoundOrFaulty", {m_typesName, m_tokensName});
        box.icon = lx::BoxIcon::Warning;
        (void)lx::ShowBox(box);
        m_lastError = box.text;
        return false;
    }
    if (!typesValid) {
        if (m_mode >= 2)
            return false;
        return createNew();
    }
    if (m_mode == 0)
        m_mode = 1;
    return loadExisting();
}

bool TIndexHandler::createNew()
{
    // The statistics of an index made anew start empty; a ".stats" left by another index
    // goes only when this one is saved over it.
    m_runningWordOffset = 0;
    m_oldTokens = 0;
    m_totalTokens = 0;
    m_textOffset = 0;
    m_types.clear();
    m_wordToType.clear();
    m_newTokens.clear();
    m_oldNextPatches.clear();
    m_map.reset();
    m_sections.Clear();
    if (m_stats)
        m_stats->Clear();
    return m_available;
}

bool TIndexHandler::loadExisting()
{
    m_map = std::make_unique<Mapped>();
    TTokenFileStream tokens(m_tokensName, lxindex::OpenReadShared, false);
    const std::int64_t count = tokens.ReadNEntries();
    if (count < 0)
        return failRead(m_tokensName);
    // The settings block starts right behind the last record: with 10 tokens that is 61 + 160 =
    // 221, and the file must then hold at least 221 + 3,352 = 3,573 bytes.
    const qint64 settingsAt = lxindex::FrameBytes + lxindex::TokenBytes * count;
    if (tokens.File().size() < settingsAt + lxindex::SettingsBytes)
        return failRead(m_tokensName);
    m_map->file.setFileName(m_tokensName);
    if (!m_map->file.open(QIODevice::ReadOnly))
        return failRead(m_tokensName);
    m_map->size = m_map->file.size();
    m_map->bytes = m_map->file.map(0, m_map->size);
    if (!m_map->bytes)
        return failRead(m_tokensName);

    // The settings block.
    TVocablerIndexSettings block{};
    std::memcpy(block.bytes, m_map->bytes + settingsAt, sizeof block.bytes);
    const auto intAt = [&](int offset) { return lx::getInt32(block.bytes, offset); };
    withDefaults(block);
    TVocablerIndexSettings current{};
    // The current settings are fetched before SetVocablerIndexSettings replaces them, since they
    // supply the three frequency limits that are 0 in the block.
    GetVocablerIndexSettings(&current);
    for (const int offset :
         {lxindex::MinJointFrequency, lxindex::MinFrequencyComputing, lxindex::MinFrequencyLoading})
        if (intAt(offset) == 0)
            lx::putInt32(block.bytes, offset, lx::getInt32(current.bytes, offset));
    m_settings = block;
    if (current_tool_var != 4)
        SetVocablerIndexSettings(m_settings);
    const bool unicode = m_settings.bytes[lxindex::UnicodeFlag] != 0;
    if (m_indexWords)
        m_indexWords->SetUnicode(unicode);

    // The running-word offset: stored negated in the first int32 and as the index's total.
    const std::int32_t first = intAt(lxindex::RunningWordOffset);
    TTextsett_rec32 currentText{};
    GetTextSettings(&currentText);
    TTextsett_rec32 ts{};
    IndexTextSettings(block.bytes, IndexTextSettingsLayout(first, tokens.CheckSaveWidth()),
                      currentText, ts);
    if (m_holder)
        m_holder->SetTextSettings(ts);
    const std::int32_t total = intAt(lxindex::RunningWordsTotal);
    // The larger of the two stored forms wins. The first int32 counts only when negative: -1201
    // stands for 1200, because -(-1201 + 1) = 1200, while 0 or more belongs to the older block
    // layout and gives 0.
    m_runningWordOffset = std::max(total, first < 0 ? -(first + 1) : 0);
    m_lowestFrequency = kMaxInt;
    // Below mode 2 every type has to be loaded, whatever limit the index names. Save rewrites
    // ".types" from memory there, so a type left out would be lost, and HandleAWord would enter
    // its word a second time under a new number.
    m_minLoadFrequency = m_mode >= 2 ? std::max(1, SettingInt(lxindex::MinFrequencyLoading)) : 1;

    // The statistics and section starts.
    if (m_stats) {
        m_stats->Clear();
        m_sections.Clear();
        if (QFileInfo::exists(m_statsName)) {
            if (!m_stats->ReadFromFile(m_statsName))
                return failRead(m_statsName);
            QFile markup(m_markupName);
            if (markup.exists() &&
                (!markup.open(QIODevice::ReadOnly) || !m_sections.LoadFromStream(markup)))
                return failRead(m_markupName);
        } else if (m_map->size > settingsAt + lxindex::SettingsBytes) {
            // Older indexes hold their statistics behind the settings block.
            const qint64 from = settingsAt + lxindex::SettingsBytes;
            // The array refers to the mapped bytes without copying them, so the mapping has to
            // stay in place until the statistics have been read.
            QByteArray raw = QByteArray::fromRawData(
                reinterpret_cast<const char *>(m_map->bytes + from), m_map->size - from);
            QBuffer in(&raw);
            if (!in.open(QIODevice::ReadOnly) || !m_stats->ReadFromStream(in)) {
                m_stats->Clear();
                return failRead(m_tokensName);
            }
        }
    }
    // The count of texts is taken after the statistics are in. HandleAWord adds it to the number
    // of each new text: with 20 texts loaded, text 1 of the new batch is stored as 21. checkTokens
    // also relies on the statistics being loaded by now.
    m_textOffset = NumberOfTexts();
    m_oldTokens = std::int32_t(count);
    m_totalTokens = m_oldTokens;
    m_newTokens.clear();
    m_oldNextPatches.clear();
    if (!readTypes(m_oldTokens))
        return failRead(m_typesName);
    // This has to follow readTypes, as the tokens are compared with the number of types and with
    // the first and last token of each loaded type.
    if (!checkTokens())
        return failRead(m_tokensName);
    if (m_indexWords && unicode)
        ConvertTokenTreeToUnicode();
    return true;
}

// Fills m_types so that a type's number is its place in the vector, and m_wordToType with the way
// back from word to number. A type below m_minLoadFrequency keeps its place with type_number -1,
// so the numbers of the others do not shift. The file is mapped only for the length of this call,
// hence the words are copied out of it.
bool TIndexHandler::readTypes(std::int32_t tokenCount)
{
    QFile f(m_typesName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = f.size();
    const uchar *bytes = size > 0 ? f.map(0, size) : nullptr;
    if (!bytes || size < lxindex::FrameBytes)
        return false;
    const TCheckSignature h = CheckSignatureFromBytes(bytes);
    if (h.signature != CurrentSignature(current_tool_var) ||
        DiskFileType(h) != lxlist::IndexWordList)
        return false;
    const std::int32_t n = qFromLittleEndian<std::int32_t>(bytes + 57);
    // Computed in 64 bits so that a large count from the file cannot wrap. The test below also
    // asks for at least 28 bytes per type, the shortest record plus its character count, before
    // memory for n entries is taken.
    const qint64 tableEnd = lxindex::FrameBytes + 4 * qint64(n);
    // An index holds at least one type; the count sizes the table and the type array.
    if (n <= 0 || n > lxindex::MaxTypes || tableEnd > size ||
        qint64(n) * (lxindex::OldTypeBytes + 4) > size)
        return false;
    const bool unicode = IndexHandlerUnicode();
    const int width = h.height != 0 ? int(lxindex::TypeBytes) : int(lxindex::OldTypeBytes);
    // An index that can be extended must have the 36-byte records; the 24-byte form is accepted
    // only from mode 2 upwards.
    if (m_mode < 2 && width != int(lxindex::TypeBytes))
        return false;
    if (global_progress)
        global_progress->ProgressLongMessage(lx::Res(u"_LXReadingIndex"));
    m_types.assign(size_t(n), TIndexTypeRec{});
    m_wordToType.clear();
    m_wordToType.reserve(n);
    std::int64_t sum = 0;
    qint64 end = tableEnd;
    ThrottledYield yield;
    for (std::int32_t t = 0; t < n; ++t) {
        yield();
        const qint64 offset = qFromLittleEndian<std::int32_t>(bytes + lxindex::FrameBytes + 4 * t);
        // Entry 0 (or any place in the frame or the table) marks an absent type.
        if (offset < tableEnd || offset + width + 4 > size)
            return false;
        // The record is followed by a 4-byte character count and the characters. With 36-byte
        // records, a record at 200 has its count at 236 and its word at 240, and a three-letter
        // UTF-16 word ends at 246.
        TIndexTypeRec rec = TypeRecFromBytes(bytes + offset, width);
        const std::int32_t units = qFromLittleEndian<std::int32_t>(bytes + offset + width);
        const qint64 wordAt = offset + width + 4;
        const qint64 wordBytes = qint64(units) * (unicode ? 2 : 1);
        if (rec.type_number != t || units < 0 || wordBytes > size - wordAt || rec.freq <= 0 ||
            rec.freq > tokenCount || rec.texts <= 0 || rec.texts > rec.freq ||
            rec.first_token < 0 || rec.first_token > rec.last_token || rec.last_token >= tokenCount)
            return false;
        rec.word = unicode
                       ? QString(reinterpret_cast<const QChar *>(bytes + wordAt), units)
                       : QString::fromLatin1(reinterpret_cast<const char *>(bytes + wordAt), units);
        if (unicode && QSysInfo::ByteOrder != QSysInfo::LittleEndian)
            for (QChar &c : rec.word)
                c = QChar(qFromLittleEndian<std::uint16_t>(c.unicode()));
        // The headings and strings begin after the furthest word, so the end is taken over all
        // records, including those the frequency limit drops just below. The frequency sum must
        // cover the dropped ones as well, or it could not match the token count.
        end = std::max(end, wordAt + wordBytes);
        sum += rec.freq;
        if (rec.freq < m_minLoadFrequency) {
            m_types[size_t(t)].type_number = -1;
            continue;
        }
        // Two types with the same word would make the way from word to number ambiguous, so such a
        // file is refused.
        if (m_wordToType.contains(rec.word))
            return false;
        m_wordToType.insert(rec.word, t);
        m_lowestFrequency = std::min(m_lowestFrequency, rec.freq);
        m_types[size_t(t)] = std::move(rec);
    }
    // The types must account for every token: a ".types" of another ".tokens" is refused.
    if (sum != tokenCount)
        return false;
    QBuffer tail;
    const QByteArray raw =
        QByteArray::fromRawData(reinterpret_cast<const char *>(bytes + end), size - end);
    tail.setData(raw);
    if (!tail.open(QIODevice::ReadOnly) || !ReadIndexHeadings(tail, m_typesHeadings) ||
        !m_typesStrings.ReadFromStream(tail))
        return false;
    if (global_progress)
        global_progress->ClearBarsOnly();
    return true;
}

// Goes through the mapped records once, before any patch exists. Requiring each link to point to a
// later token is what makes a loop impossible, and ForEachTokenOf depends on that. Types the
// frequency limit left out are still valid targets for a token; only their first and last tokens
// go unchecked.
bool TIndexHandler::checkTokens()
{
    // Every token names a type of the index, its next link goes forward to a token of the same
    // type, and its text is one of the statistics' texts; so every chain ends.
    const std::int32_t n = m_oldTokens;
    const std::int32_t types = NumberOfTypes();
    const std::int32_t texts = NumberOfTexts();
    ThrottledYield yield;
    for (std::int32_t i = 0; i < n; ++i) {
        if ((i & 0xFFFF) == 0)
            yield();
        const TIndexTokenRec r = oldToken(i);
        const std::int32_t t = r.Type();
        if (t >= types || r.text < 1 || (texts > 0 && r.text > texts))
            return false;
        if (r.next != -1 && (r.next <= i || r.next >= n || oldToken(r.next).Type() != t))
            return false;
    }
    for (std::int32_t t = 0; t < types; ++t) {
        const TIndexTypeRec &rec = m_types[size_t(t)];
        if (rec.type_number < 0)
            continue;
        // The chain must start and end on tokens of this type, and the last one must have no
        // successor, because HandleAWord hangs the next occurrence on exactly that token.
        if (oldToken(rec.first_token).Type() != t || oldToken(rec.last_token).Type() != t ||
            oldToken(rec.last_token).next != -1)
            return false;
    }
    return true;
}

// Does no range check and needs the mapping, so n must lie from 0 to below m_oldTokens. Record 3
// starts at 61 + 3 * 16 = 109. The link is the one on disk; TokenAt is the call that takes patches
// into account.
TIndexTokenRec TIndexHandler::oldToken(std::int64_t n) const
{
    return TokenRecFromBytes(m_map->bytes + lxindex::FrameBytes + lxindex::TokenBytes * n);
}

// ---------------------------------------------------------------------------------------------
// Making.

bool TIndexHandler::ReadyToStartComputing()
{
    m_firstOccurrences = 0;
    m_dropped = 0;
    m_secondCounter = 0;
    return m_available;
}

// Must be called before the words of each text are handled, with a running-word number below that
// of every word in the text. HandleAWord compares against this mark to tell whether a type is new
// to the text. The sum is made in 64 bits and held at the int32 maximum instead of wrapping.
void TIndexHandler::SetRunningWordsAtFileStart(std::int32_t n)
{
    MyYieldProcess();
    m_firstOccurrences = 0;
    m_textStartRunningWord = n;
    m_textStartWithOffset =
        std::int32_t(std::min<std::int64_t>(std::int64_t(n) + m_runningWordOffset, kMaxInt));
}

// Appends one token and brings its type up to date. Both limits are tested before anything is
// changed, so after a false the index is as it was, apart from m_lastError. Words must come in
// text order, because the token number is simply the current total and links may only point
// forward.
bool TIndexHandler::HandleAWord(std::int32_t &newTypes, const QString &word, std::uint8_t marker,
                                std::int32_t runningWord, std::int32_t position,
                                std::int32_t textNumber)
{
    if (!m_available || m_mode >= 2)
        return false;
    if (m_totalTokens >= lxindex::MaxTokens) {
        m_lastError =
            QStringLiteral("The index cannot hold more than %1 tokens.").arg(lxindex::MaxTokens);
        return false;
    }
    const std::int32_t token = m_totalTokens;
    const std::int32_t rw = std::int32_t(
        std::min<std::int64_t>(std::int64_t(runningWord) + m_runningWordOffset, kMaxInt));
    TIndexTokenRec rec;
    rec.text =
        std::int32_t(std::min<std::int64_t>(std::int64_t(textNumber) + m_textOffset, kMaxInt));
    rec.position = position;
    rec.next = -1;
    auto found = m_wordToType.constFind(word);
    std::int32_t type = 0;
    if (found == m_wordToType.constEnd()) {
        if (std::int64_t(m_types.size()) >= lxindex::MaxTypes) {
            m_lastError =
                QStringLiteral("The index cannot hold more than %1 types.").arg(lxindex::MaxTypes);
            return false;
        }
        // A new type takes the next place in m_types, which keeps the rule that a type's number is
        // its index there.
        type = std::int32_t(m_types.size());
        TIndexTypeRec t;
        t.first_token = token;
        t.last_token = token;
        t.type_number = type;
        t.last_running_word = rw;
        t.texts = 1;
        t.freq = 1;
        t.word = word;
        m_types.push_back(std::move(t));
        m_wordToType.insert(word, type);
        ++newTypes;
        ++m_firstOccurrences;
    } else {
        type = *found;
        TIndexTypeRec &t = m_types[size_t(type)];
        ++t.freq;
        // If the type was last seen at or before the start of this text, this is its first
        // occurrence in it. With a text start of 1200, a type last seen at 1150 counts one more
        // text; once seen at 1205, a further occurrence at 1230 does not.
        if (t.last_running_word <= m_textStartWithOffset) {
            ++t.texts;
            ++m_firstOccurrences;
        }
        t.last_running_word = rw;
        // With 100 tokens on disk, a type whose last token is 40 and that occurs again as token
        // 100 gets the patch 40 to 100, since the mapping is read-only. Its next occurrence, 105,
        // is written straight into m_newTokens[0]. An old token is therefore patched at most once.
        if (t.last_token >= m_oldTokens)
            m_newTokens[size_t(t.last_token - m_oldTokens)].next = token;
        else
            m_oldNextPatches.insert(t.last_token, token);
        t.last_token = token;
    }
    rec.type_and_marker = TypeWithMarker(type, marker);
    m_newTokens.push_back(rec);
    ++m_totalTokens;
    // Save stores this as the offset for later additions, so that running-word numbers go on
    // rising when the index is next extended.
    m_lastRunningWord = std::max(m_lastRunningWord, rw);
    return true;
}

// Replaces the whole marker of the newest token, so sentence or paragraph bits set earlier are
// gone, while its type number is kept. It reaches only tokens added since loading and answers
// false when there are none.
bool TIndexHandler::MakeLastEntryEOT()
{
    if (m_newTokens.empty())
        return false;
    TIndexTokenRec &last = m_newTokens.back();
    last.type_and_marker = TypeWithMarker(last.Type(), lxindex::TextEnd);
    return true;
}

// Copies the sections into the index's own list and empties the caller's, so the same list can be
// filled again without entries being added twice.
bool TIndexHandler::UpdatedMarkupSections(TSectionStartsList &list)
{
    for (int i = 0; i < list.Count(); ++i)
        m_sections.Add(list.Item(i).data);
    list.Clear();
    return true;
}

bool TIndexHandler::ProcessAfterWordHandling(const QString &note)
{
    if (m_mode == 1)
        m_typesStrings.append(lx::Res(u"_LXAddingToIndex"));
    if (!note.isEmpty())
        m_typesStrings.append(note);
    // Save is given the handler's own members here, and its address checks keep it from assigning
    // them to themselves.
    const bool ok = Save(&m_typesStrings, &m_typesHeadings);
    if (global_progress)
        global_progress->ClearBarsOnly();
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Look-ups.

std::int32_t TIndexHandler::WordNumberFromWord(const QString &word) const
{
    return m_wordToType.value(word, -1);
}

// Gives null for a number out of range and also for a type left out by the frequency limit. The
// pointer goes into m_types, so a later HandleAWord that adds a type may invalidate it.
const TIndexTypeRec *TIndexHandler::PointerFromWordType(std::int32_t n) const
{
    if (n < 0 || n >= NumberOfTypes() || m_types[size_t(n)].type_number < 0)
        return nullptr;
    return &m_types[size_t(n)];
}

const QString *TIndexHandler::WordFromWordType(std::int32_t n) const
{
    const TIndexTypeRec *p = PointerFromWordType(n);
    return p ? &p->word : nullptr;
}

// Presents old and new tokens as one sequence: with 100 old tokens, number 105 is m_newTokens[5].
// The number is not checked; callers with an unchecked number should use IndexTokenRecFromN.
TIndexTokenRec TIndexHandler::TokenAt(std::int64_t n) const
{
    if (n >= m_oldTokens)
        return m_newTokens[size_t(n - m_oldTokens)];
    TIndexTokenRec r = oldToken(n);
    if (!m_oldNextPatches.isEmpty()) {
        auto p = m_oldNextPatches.constFind(std::int32_t(n));
        if (p != m_oldNextPatches.constEnd())
            r.next = *p;
    }
    return r;
}

bool TIndexHandler::IndexTokenRecFromN(std::int64_t n, TIndexTokenRec &rec) const
{
    if (n < 0 || n >= m_totalTokens)
        return false;
    rec = TokenAt(n);
    return true;
}

QString TIndexHandler::TypeRecArrayToString(const TIndexTokenRec *recs, int count, bool *ok) const
{
    bool good = true;
    QStringList words;
    for (int i = 0; i < count; ++i) {
        const std::int32_t t = recs[i].Type();
        // A type field with all 28 bits set means no type, as in a record filled with 0xFF bytes,
        // and shows as "*". No real type has it, since the limit on types makes 0x0FFFFFFE the
        // highest number. An unknown or unloaded type instead leaves an empty word in its place
        // and sets ok to false.
        if (std::uint32_t(t) == lxindex::TypeMask) {
            words.append(QStringLiteral("*"));
            continue;
        }
        const QString *w = WordFromWordType(t);
        if (!w) {
            good = false;
            words.append(QString());
        } else {
            words.append(*w);
        }
    }
    if (ok)
        *ok = good;
    return words.join(u' ');
}

// Calls f for each token of the type in text order until f returns false. An unknown or unloaded
// type gives no calls at all.
void TIndexHandler::ForEachTokenOf(
    std::int32_t type, const std::function<bool(std::int32_t, const TIndexTokenRec &)> &f) const
{
    const TIndexTypeRec *t = PointerFromWordType(type);
    if (!t)
        return;
    std::int32_t n = t->first_token;
    // Links only go forward (checked at loading), so the walk ends.
    while (n >= 0 && n < m_totalTokens) {
        const TIndexTokenRec r = TokenAt(n);
        if (!f(n, r) || r.next <= n)
            break;
        n = r.next;
    }
}

std::vector<std::int32_t> TIndexHandler::TokensOfType(std::int32_t type) const
{
    std::vector<std::int32_t> out;
    if (const TIndexTypeRec *t = PointerFromWordType(type))
        out.reserve(size_t(t->freq));
    ForEachTokenOf(type, [&](std::int32_t n, const TIndexTokenRec &) {
        out.push_back(n);
        return true;
    });
    return out;
}

// The sorted list is a snapshot of the types held now; HandleAWord does not add to it. m_wordOrder
// gets an entry for every place in m_types, empty for types not loaded, so it can still be indexed
// by type number.
void TIndexHandler::SetupSortedWords()
{
    const std::int32_t lcid = m_indexWords ? m_indexWords->GetLCID() : 0;
    m_sorted = std::make_unique<TIndexTypeList>(lcid, IndexHandlerUnicode());
    m_wordOrder.clear();
    ThrottledYield yield;
    for (const TIndexTypeRec &t : m_types) {
        yield();
        m_wordOrder.append(t.type_number >= 0 ? t.word : QString());
        if (t.type_number >= 0)
            m_sorted->Add(t);
    }
    m_sorted->Sort();
}

// The result is a place in the sorted list, not a type number, and words match when the locale's
// comparison finds them equal. AddHeadWordToExtras differs on both points: it needs the exact
// spelling and gives the type number.
int TIndexHandler::AddVariantToExtras(bool is8bit, const QString &word)
{
    if (!m_sorted)
        SetupSortedWords();
    return m_sorted->Find(is8bit ? QString::fromLatin1(word.toLatin1()) : word);
}

std::int32_t TIndexHandler::AddHeadWordToExtras(bool is8bit, const QString &word)
{
    return WordNumberFromWord(is8bit ? QString::fromLatin1(word.toLatin1()) : word);
}

void TIndexHandler::SetGetAllTypes()
{
    SetSettingInt(lxindex::MinFrequencyLoading, 1);
    m_minLoadFrequency = 1;
}

// With no type loaded the result stays at the int32 maximum, the same starting value loading uses.
void TIndexHandler::recountLowest()
{
    m_lowestFrequency = kMaxInt;
    for (const TIndexTypeRec &t : m_types)
        if (t.type_number >= 0)
            m_lowestFrequency = std::min(m_lowestFrequency, t.freq);
}

// ---------------------------------------------------------------------------------------------
// Settings.

void TIndexHandler::ResetTheSettingsFromTextbuf()
{
    TVocablerIndexSettings current{};
    GetVocablerIndexSettings(&current);
    lx::putInt32(m_settings.bytes, lxindex::MinFrequencyLoading,
                 lx::getInt32(current.bytes, lxindex::MinFrequencyLoading));
    std::memcpy(m_settings.bytes + lxindex::RelationshipSettings,
                current.bytes + lxindex::RelationshipSettings, lxindex::RelationshipSettingsBytes);
    std::memcpy(m_settings.bytes + lxindex::ClusterBlock, current.bytes + lxindex::ClusterBlock,
                40);
    lx::putInt32(m_settings.bytes, lxindex::ConcordanceValue,
                 lx::getInt32(current.bytes, lxindex::ConcordanceValue));
}

QStringList TIndexHandler::DetailsOfCurrentSettings(bool full) const
{
    QStringList lines;
    lines.append(
        lx::FormatRes(u"_LXMinimumXIs", {lx::Res(u"_LXIndexFrequency"),
                                         double(SettingInt(lxindex::MinFrequencyLoading))}));
    if (!full) {
        lines += m_relationships->DetailsOfCurrentSettings();
        return lines;
    }
    const auto including = [&](QStringView what, bool on) {
        lines.append(lx::FormatRes(u"_LXIncludingXY", {lx::Res(what), yesNo(on)}));
    };
    including(u"_LXStopList", SettingByte(lxindex::StopList) != 0);
    lines.append(lx::FormatRes(u"_LXXContainingYWillBEExcludedQ",
                               {lx::Res(u"_LXClusters"), lx::Res(u"_LXStopListWords")}) +
                 QStringLiteral(": ") + yesNo(SettingByte(lxindex::ExcludeStopClusters) != 0));
    TTextsett_rec32 ts{};
    GetTextSettings(&ts);
    std::uint8_t numbersAsWords = 0;
    std::memcpy(&numbersAsWords, reinterpret_cast<const std::uint8_t *>(&ts) + 1047, 1);
    including(u"_LXNumbers", numbersAsWords != 0);
    including(u"_LXDispersion", SettingByte(lxindex::Dispersion) != 0);
    // This byte is stored the other way round from its neighbours: 0 means that phrase frames are
    // included.
    including(u"_LXPhraseFrames", SettingByte(lxindex::NoPhraseFrames) == 0);
    lines.append(lx::FormatRes(u"_LXMaximumXIs", {lx::Res(u"_LXSecondsPerWord"),
                                                  double(SettingInt(lxindex::SecondsPerWordMax))}));
    lines.append(lx::FormatRes(u"_LXMinimumXIs", {lx::Res(u"_LXClusterSize"),
                                                  double(SettingInt(lxindex::ClusterSizeMin))}));
    lines.append(lx::FormatRes(u"_LXMaximumXIs", {lx::Res(u"_LXClusterSize"),
                                                  double(SettingInt(lxindex::ClusterSizeMax))}));
    lines.append(
        lx::FormatRes(u"_LXMaximumFloatIs", {lx::Res(u"_LXWorkingPercent"),
                                             double(SettingFloat(lxindex::WorkingPercentMax))}));
    lines.append(
        lx::FormatRes(u"_LXMinimumXIs", {lx::Res(u"_LXFrequency"),
                                         double(SettingInt(lxindex::MinFrequencyComputing))}));
    lines.append(
        lx::FormatRes(u"_LXStopAt", {CollocateStopAtStr(m_relationships->Settings().stop_at)}));
    return lines;
}

QString TIndexHandler::WordChoiceCaption(int kind) const
{
    switch (kind) {
    case 0:
        return lx::Res(u"_LXAll");
    case 1:
        return chosen_words.size() == 1 ? chosen_words.first() : lx::Res(u"_LXSelected");
    case 2:
        return lx::Res(u"_LXTextFile");
    default:
        return lx::Res(u"_LXOther");
    }
}

// ---------------------------------------------------------------------------------------------
// Saving.

namespace {

// Writes records through a block so that the file gets few large writes.
class ChunkedWriter
{
public:
    explicit ChunkedWriter(lx::AtomicFileWriter &w) : m_w(w) { m_buf.reserve(kBlock); }
    // Data is gathered until the buffer holds 1 MiB or more and then goes out in one write. A true
    // result can therefore mean only that the bytes are buffered, and an error in writing them may
    // show at a later Put or at Flush.
    bool Put(const void *data, qsizetype n)
    {
        m_buf.append(static_cast<const char *>(data), n);
        return m_buf.size() < kBlock || Flush();
    }
    bool Flush()
    {
        const bool ok = m_buf.isEmpty() || m_w.Write(m_buf);
        // The buffer is emptied even when the write failed, so the error is reported once and the
        // caller has to stop at the first false.
        m_buf.clear();
        return ok;
    }

private:
    static constexpr qsizetype kBlock = qsizetype(1) << 20;
    lx::AtomicFileWriter &m_w;
    QByteArray m_buf;
};

// The 57 header bytes and the int32 count make up the 61 bytes of FrameBytes, from which all
// offsets in both files are reckoned.
QByteArray frameBytes(std::int32_t n)
{
    const auto h = CheckSignatureToBytes(TIndexFileStream::IndexHeader());
    QByteArray b(reinterpret_cast<const char *>(h.data()), qsizetype(h.size()));
    std::uint8_t c[4];
    qToLittleEndian<std::int32_t>(n, c);
    b.append(reinterpret_cast<const char *>(c), 4);
    return b;
}

QByteArray wordBytes(const QString &word, bool unicode)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    (void)WriteUnknownLengthPointer(b, word, unicode);
    return b.data();
}

} // namespace

// Every new file is opened and filled before the first Commit, so an error while preparing them
// returns without any having been committed. Strings and headings passed in replace the handler's
// own; null keeps those it has.
bool TIndexHandler::Save(const TMyStreamableStringlist *strings, const TGridHeaderList *headings)
{
    if (global_progress)
        global_progress->ProgressShortMessage(lx::Res(u"_LXSaving"));
    m_lastError.clear();
    if (strings && strings != &m_typesStrings)
        m_typesStrings = *strings;
    if (headings && headings != &m_typesHeadings)
        m_typesHeadings = *headings;
    const bool unicode = IndexHandlerUnicode();
    const auto fail = [&](const QString &why) {
        m_lastError = lx::FormatRes(u"_LXFailedToSaveX", {lx::Res(u"_LXIndex")});
        if (!why.isEmpty())
            m_lastError += QStringLiteral(": ") + why;
        return false;
    };

    // The statistics and the section starts.
    lx::AtomicFileWriter statsFile;
    lx::AtomicFileWriter markupFile;
    if (m_stats) {
        if (global_progress)
            global_progress->ProgressShortMessage(lx::Res(u"_LXStatistics"));
        QBuffer stats;
        stats.open(QIODevice::WriteOnly);
        TCheckSignature h{};
        h.signature = CurrentSignature(current_tool_var);
        SetListSignature(h, lxlist::TextStatistics);
        QBuffer markup;
        markup.open(QIODevice::WriteOnly);
        if (!WriteCheckSignature(stats, h) || !m_stats->SaveToStream(stats) ||
            !m_sections.SaveToStream(markup) || !statsFile.Open(m_statsName) ||
            !statsFile.Write(stats.data()) || !markupFile.Open(m_markupName) ||
            !markupFile.Write(markup.data()))
            return fail(m_statsName);
    }

    // The types in memory may be incomplete here, so rewriting ".types" from them would lose the
    // rest. Only the statistics, the section starts and the tail of ".types" are saved.
    if (m_mode >= 2) {
        if (m_stats && (!statsFile.Commit() || !markupFile.Commit()))
            return fail(m_statsName);
        TTypeFileStream types(m_typesName, lxindex::OpenReadWriteShared, unicode);
        // The tail begins after the last record: found again from the loaded types.
        if (!types.IsOpen() || types.ReadNEntries() < 0)
            return fail(m_typesName);
        // The search starts with the end of the offset table, which is also the right answer when
        // no type has a record. Records lie in ascending type number, so the first usable entry
        // found from the back is the last record in the file, and the tail follows its word.
        qint64 end = lxindex::FrameBytes + 4 * qint64(types.TypeCount());
        for (std::int32_t t = types.TypeCount() - 1; t >= 0; --t) {
            if (!types.File().seek(lxindex::FrameBytes + 4 * qint64(t)))
                return fail(m_typesName);
            std::int32_t offset = 0;
            if (!lx::readLE(types.File(), offset) || offset < end)
                continue;
            std::int32_t units = 0;
            const int width = types.RecordWidthField() != 0 ? 36 : 24;
            if (!types.File().seek(offset + width) || !lx::readLE(types.File(), units) || units < 0)
                return fail(m_typesName);
            end = offset + width + 4 + qint64(units) * (unicode ? 2 : 1);
            break;
        }
        types.after_records = end;
        if (!types.RewriteHeadings(m_typesHeadings, m_typesStrings))
            return fail(m_typesName);
        if (global_progress)
            global_progress->ProgressShortMessage(lx::Res(u"_LXDone"));
        return true;
    }

    // ".tokens": the frame, every token with its chain, then the settings block.
    const std::int32_t total = m_totalTokens;
    lx::AtomicFileWriter tokensFile;
    QString error;
    if (!tokensFile.Open(m_tokensName, &error))
        return fail(error);
    {
        ChunkedWriter out(tokensFile);
        const QByteArray frame = frameBytes(total);
        if (!out.Put(frame.constData(), frame.size()))
            return fail(m_tokensName);
        std::uint8_t b[16];
        ThrottledYield yield;
        // With no patches the old records are unchanged and can be copied from the mapping in one
        // piece. Otherwise each goes through TokenAt, which puts in its new link. The test for old
        // tokens also keeps a new index, which has no mapping, away from m_map.
        if (m_oldNextPatches.isEmpty() && m_oldTokens > 0) {
            if (!out.Put(m_map->bytes + lxindex::FrameBytes,
                         qsizetype(lxindex::TokenBytes) * m_oldTokens))
                return fail(m_tokensName);
        } else {
            for (std::int32_t i = 0; i < m_oldTokens; ++i) {
                if ((i & 0xFFFF) == 0)
                    yield();
                TokenRecToBytes(TokenAt(i), b);
                if (!out.Put(b, 16))
                    return fail(m_tokensName);
            }
        }
        for (size_t i = 0; i < m_newTokens.size(); ++i) {
            if ((i & 0xFFFF) == 0)
                yield();
            TokenRecToBytes(m_newTokens[i], b);
            if (!out.Put(b, 16))
                return fail(m_tokensName);
        }
        // The values of this save go into a copy, so m_settings keeps the state it had.
        TVocablerIndexSettings block = m_settings;
        const std::int32_t offset = std::max(m_runningWordOffset, m_lastRunningWord);
        lx::putInt32(block.bytes, lxindex::SavedAtLeastOnce,
                     std::max(1, lx::getInt32(block.bytes, lxindex::SavedAtLeastOnce)));
        // An offset of 1200 is stored as -1201 and 0 as -1. The value is thus always negative,
        // which tells loadExisting that it holds an offset, and even the largest int32 still fits.
        lx::putInt32(block.bytes, lxindex::RunningWordOffset, -offset - 1);
        lx::putInt32(block.bytes, lxindex::RunningWordsTotal, offset);
        if (m_holder)
            std::memcpy(block.bytes + lxindex::TextSettings, &m_holder->TextSettings(),
                        lxindex::TextSettingsBytes);
        if (!out.Put(block.bytes, sizeof block.bytes) || !out.Flush())
            return fail(m_tokensName);
    }

    // ".types": the frame, the offset table, the records with their words, the tail.
    lx::AtomicFileWriter typesFile;
    if (!typesFile.Open(m_typesName, &error))
        return fail(error);
    {
        const std::int32_t n = NumberOfTypes();
        // The words are encoded first because the table stands before the records and needs their
        // sizes. With two UTF-16 types, "a" and "the", the table ends at 61 + 8 = 69; the first
        // record starts there and takes 36 + 4 + 2 = 42 bytes, so the second starts at 111.
        std::vector<QByteArray> words(m_types.size());
        QByteArray table(qsizetype(4) * n, '\0');
        qint64 at = lxindex::FrameBytes + 4 * qint64(n);
        for (std::int32_t t = 0; t < n; ++t) {
            words[size_t(t)] = wordBytes(m_types[size_t(t)].word, unicode);
            // Checked before the offset is narrowed to int32, so no table entry can wrap.
            if (at + lxindex::TypeBytes + words[size_t(t)].size() > lxindex::MaxTypesFileBytes)
                return fail(QStringLiteral("the types file would pass 2 GiB"));
            qToLittleEndian<std::int32_t>(std::int32_t(at), table.data() + 4 * t);
            at += lxindex::TypeBytes + words[size_t(t)].size();
        }
        ChunkedWriter out(typesFile);
        const QByteArray frame = frameBytes(n);
        if (!out.Put(frame.constData(), frame.size()) || !out.Put(table.constData(), table.size()))
            return fail(m_typesName);
        std::uint8_t b[lxindex::TypeBytes];
        for (std::int32_t t = 0; t < n; ++t) {
            TIndexTypeRec rec = m_types[size_t(t)];
            rec.type_number &= std::int32_t(lxindex::TypeMask);
            TypeRecToBytes(rec, b);
            if (!out.Put(b, sizeof b) ||
                !out.Put(words[size_t(t)].constData(), words[size_t(t)].size()))
                return fail(m_typesName);
        }
        // The tail must directly follow the last word, in the order headings then strings, as
        // readTypes reads it from that position.
        QBuffer tail;
        tail.open(QIODevice::WriteOnly);
        if (!WriteIndexHeadings(tail, m_typesHeadings) || !m_typesStrings.SaveToStream(tail) ||
            !out.Put(tail.data().constData(), tail.data().size()) || !out.Flush())
            return fail(m_typesName);
    }

    // The new files take their names in a fixed order, ".types" last.
    if (m_stats && (!statsFile.Commit(&error) || !markupFile.Commit(&error)))
        return fail(error);
    if (!tokensFile.Commit(&error) || !typesFile.Commit(&error))
        return fail(error);
    if (global_progress)
        global_progress->ProgressShortMessage(lx::Res(u"_LXDone"));
    return true;
}
