/*
 * Fills the store from text files or from words in memory and answers look-ups by index or by
 * word. A load clears the kind, reads and decodes the file, and passes each line to addLine, which
 * keeps a word or splits a lemma line into pairs. Lemma pairs have a list of their own, while the
 * other kinds share an array indexed by kind. The stop list also has a hash of positions, which
 * must be rebuilt whenever its words change.
 */
#include "runtime/lists/lem_match_stop_rel_lists.h"

#include "platform/settings_library/pivotlib.h"
#include "platform/system/logging.h"
#include "platform/system/native_names.h"
#include "platform/text/text_lines.h"
#include "platform/text/text_loader.h"

#include <QFileInfo>

namespace {
bool validKind(int kind)
{
    return kind >= 0 && kind < kLMSRListKinds;
}

const QString kLemmaArrow = QStringLiteral(" -> ");
} // namespace

std::int32_t TLemMatchStopRelHolder::GetWordCount(int kind) const
{
    if (!validKind(kind))
        return 0;
    if (kind == lmsrLemma)
        return std::int32_t(m_lemmas.size());
    return std::int32_t(m_words[size_t(kind)].size());
}

// The file name goes with the words, but the affix setting stays as it was.
void TLemMatchStopRelHolder::ClearList(int kind)
{
    if (!validKind(kind))
        return;
    m_words[size_t(kind)].clear();
    m_fileNames[size_t(kind)].clear();
    if (kind == lmsrLemma)
        m_lemmas.clear();
    // The index must go with the words, or StoplistPosition would still find the old ones.
    if (kind == lmsrStop)
        m_stopIndex.clear();
}

bool TLemMatchStopRelHolder::StartUpAndLoadList(const QString &fileName, int kind)
{
    if (!validKind(kind))
        return false;
    // Cleared before anything can fail, so a refused or unreadable file never leaves the previous
    // list in place.
    ClearList(kind);
    if (fileName.isEmpty())
        return false;
    const QFileInfo info(fileName);
    // A missing file passes this test and fails at the read below without a log line.
    if (info.isFile() && info.size() > kMaxListFileBytes) {
        AddToLogFile(QStringLiteral("List file refused, larger than %1 bytes: %2")
                         .arg(kMaxListFileBytes)
                         .arg(fileName));
        return false;
    }
    QByteArray bytes;
    if (!lx::files::ReadFileBytes(fileName, bytes, kMaxListFileBytes))
        return false;
    const QString text = lx::text::DecodeWholeText(bytes, GetSystemAnsiCodePage());
    // Frees the raw bytes before the words are copied out of the decoded text.
    bytes = QByteArray();
    for (const QStringView line : lx::text::LineViewsOf(text))
        addLine(kind, line);
    if (kind == lmsrStop)
        indexStops();
    // Recorded even when the file gave no word, so a file name alone does not mean that the list
    // holds words.
    m_fileNames[size_t(kind)] = fileName;
    return GetWordCount(kind) > 0;
}

void TLemMatchStopRelHolder::addLine(int kind, QStringView line)
{
    // Measured before trimming, so the blanks around a word count towards the limit.
    if (line.size() > kMaxListLineChars)
        return;
    line = line.trimmed();
    if (line.isEmpty())
        return;
    if (kind != lmsrLemma) {
        m_words[size_t(kind)].append(line.toString());
        return;
    }
    const qsizetype arrow = line.indexOf(kLemmaArrow);
    if (arrow < 0)
        return;
    const QString head = line.left(arrow).trimmed().toString();
    if (head.isEmpty())
        return;
    // "go -> goes, went" gives the pairs go/goes and go/went; an empty form, as after a trailing
    // comma, is passed over.
    for (const QStringView form : line.mid(arrow + kLemmaArrow.size()).split(u',')) {
        const QStringView f = form.trimmed();
        if (!f.isEmpty())
            m_lemmas.append(T2_Strings{head, f.toString()});
    }
}

QString TLemMatchStopRelHolder::LoadedFilename(int kind) const
{
    return validKind(kind) ? m_fileNames[size_t(kind)] : QString();
}

bool TLemMatchStopRelHolder::GetLemmaMatchRelationStoplistCheckAffixes(int kind) const
{
    return validKind(kind) && m_checkAffixes[size_t(kind)];
}

void TLemMatchStopRelHolder::SetLemmaMatchRelationStoplistCheckAffixes(int kind, bool on)
{
    if (validKind(kind))
        m_checkAffixes[size_t(kind)] = on;
}

T2_Strings TLemMatchStopRelHolder::GetLemmalistVariantWithHeadword(std::int32_t i) const
{
    return i >= 0 && i < m_lemmas.size() ? m_lemmas[i] : T2_Strings{};
}

void TLemMatchStopRelHolder::GetLemmalistVariantWithHeadword(std::int32_t i, QString &headword,
                                                             QString &variant) const
{
    const T2_Strings v = GetLemmalistVariantWithHeadword(i);
    headword = v.first;
    variant = v.second;
}

void TLemMatchStopRelHolder::indexStops()
{
    // The first place of a word listed twice is its position.
    const QStringList &stops = m_words[lmsrStop];
    m_stopIndex.clear();
    // Inserting replaces an existing entry, so running backwards lets the lowest index win: "a",
    // "b", "a" leaves "a" at 0.
    for (std::int32_t i = std::int32_t(stops.size()) - 1; i >= 0; --i)
        m_stopIndex.insert(stops[i], i);
}

// The word is looked up as given; the affix setting is not applied here.
std::int32_t TLemMatchStopRelHolder::StoplistPosition(const QString &word) const
{
    return m_stopIndex.value(word, -1);
}

void TLemMatchStopRelHolder::SetWords(int kind, const QStringList &words)
{
    if (!validKind(kind) || kind == lmsrLemma)
        return;
    ClearList(kind);
    for (const QString &w : words)
        addLine(kind, w);
    // Indexed after the loop because addLine drops blank and overlong words, so positions may
    // differ from those in the list passed in.
    if (kind == lmsrStop)
        indexStops();
}

// The pairs are stored as given, without the trimming and checks of addLine.
void TLemMatchStopRelHolder::SetLemmaVariants(const QList<T2_Strings> &variants)
{
    ClearList(lmsrLemma);
    m_lemmas = variants;
}

bool LemmaMatchStopRelInUse(tool_type tool, int kind)
{
    TLMSRLoadedRec rec{};
    GetLemmaMatchStopRelLoaded(tool, kind, &rec);
    return rec.in_use != 0;
}

std::int32_t EnsureLemmaMatchStopRelListLoaded(tool_type tool, TLemMatchStopRelHolder &store,
                                               int kind, bool wanted)
{
    if (!LemmaMatchStopRelInUse(tool, kind))
        return 0;
    // Words already held are kept whatever file the settings now name; a list that is still empty
    // is tried again at the next call.
    const std::int32_t n = store.GetWordCount(kind);
    if (n != 0)
        return n;
    (void)store.StartUpAndLoadList(GetLemmaMatchStopRelFilename(tool, kind, wanted), kind);
    return store.GetWordCount(kind);
}

QString PalavraFromString(const QString &word)
{
    auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || c.isMark(); };
    qsizetype first = 0;
    while (first < word.size() && !isWordChar(word[first]))
        ++first;
    if (first == word.size())
        return word;
    qsizetype last = word.size() - 1;
    // Needs no lower bound, since the character at first already stops it: "(don't)" gives
    // "don't", with the inner apostrophe kept.
    while (!isWordChar(word[last]))
        --last;
    return word.mid(first, last - first + 1);
}
