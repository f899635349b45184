// The saved concordance: the holder's body after the container's header and extra-stuff record.

#include "concordance/concordance_holder.h"
#include "model/model_hooks.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/styles/styles.h"
#include "platform/system/globals.h"
#include "platform/system/logging.h"
#include "runtime/streams.h"

#include <new>

// The settings record is written and read as it lies in memory, its little-endian file layout.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);

namespace {

// The first int32 of a saved-tags block of the current layout.
constexpr std::int32_t kTagsMarker = 0x7FFFFFFF;
// The saved-layout level written into every saved settings record.
constexpr std::uint8_t kSavedLayoutLevel = 3;
// The concordance list's version from which the unused-file list follows the lines.
constexpr int kUnusedFilesVersion = 15;
// The oldest holder version whose settings record has the current 2,580-byte layout.
constexpr std::int32_t kOldestReadableHolderVersion = lxholder::SavedVersion;

// Whether the word holds an opening tag marker followed by its closing marker.
bool ContainsPairedTagMarkup(const QString &word, const TIgnore_tag &markers)
{
    // Tries the six marker pairs by index, so an opening marker is matched just with the closing
    // marker of its own slot.
    for (int i = 0; i < 6; ++i) {
        const char16_t open = markers.opening[i];
        const char16_t close = markers.closing[i];
        // A slot with a zero on either side is skipped; otherwise a null character would be
        // searched for in the word.
        if (open == 0 || close == 0)
            continue;
        const qsizetype at = word.indexOf(QChar(open));
        // Looking for the closing marker from at + 1 lets one character serve as both: with '*'
        // twice, "*a*" gives 0 and 2 and counts, while a lone "*" does not. Trying just the first
        // opening marker is enough, because a closing marker after a later one also lies after the
        // first.
        if (at >= 0 && word.indexOf(QChar(close), at + 1) > at)
            return true;
    }
    return false;
}

// Takes the text up to the first zero, or 81 units when no zero comes earlier, so a completely
// filled field needs no terminator.
QString typedSearchWord(const TConcSettingsRec32 &rec)
{
    const char16_t *w = rec.search_word;
    qsizetype n = 0;
    while (n < 81 && w[n] != 0)
        ++n;
    return QString::fromUtf16(w, n);
}

// Replaces the items of to by copies of those of from (to keeps its own locale).
void copySearchItems(const TBaseSearchItems &from, TBaseSearchItems &to)
{
    // The two lists must be different objects, since the target is emptied before the source is
    // read.
    to.Clear();
    for (int i = 0; i < from.Count(); ++i) {
        // The one-character placeholder creates a new last item, which PutSWR then overwrites with
        // the source's whole record.
        to.AddedSearchWords(QStringLiteral("\u0001"));
        to.PutSWR(to.Count() - 1, from.GetSWR(i));
    }
}

} // namespace

// Mirrors the flag copies SaveToStream makes. Any nonzero value counts as computed. It has to run
// before the derived parts are read, because these flags tell which of them the file holds.
void TConcordanceHolder::WorkDoneFromSettings()
{
    work_done.CollocateAssociationsComputed = fSettings.collocate_associations_computed != 0;
    work_done.ClustersComputed = fSettings.clusters_computed != 0;
    work_done.CollocatesComputed = fSettings.collocates_computed != 0;
    work_done.PatternsComputed = fSettings.patterns_computed != 0;
    work_done.PlotComputed = fSettings.plot_computed != 0;
    work_done.TimeLineComputed = fSettings.timeline_computed != 0;
}

bool TConcordanceHolder::SavedVisibleTags(QIODevice &s)
{
    try {
        // ReadVisibleTags takes 84 bytes per tag for a version above 0 and 12 otherwise, so the
        // layout written here must carry at least 1. The member keeps the raised value.
        fTagFileTagsVersion = std::max(fTagFileTagsVersion, 1);
        if (!lx::writeLE(s, kTagsMarker) || !lx::writeLE(s, std::int32_t(fArrayOfSavedTags.size())))
            return false;
        if (!lx::writeLE(s, fTagFileTagsVersion))
            return false;
        // Each flag is written as one byte, 0 or 1, straight after its tag, as the reader expects.
        // The first failure ends the loop and leaves what was already written in the stream.
        for (const TVisibleTagRec &t : fArrayOfSavedTags)
            if (!SaveStoredTagRec(s, t.stored) ||
                !lx::writeLE(s, std::uint8_t(t.sem_colorir ? 1 : 0)))
                return false;
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool TConcordanceHolder::ReadVisibleTags(QIODevice &s)
{
    try {
        std::int32_t first = 0;
        if (!lx::readLE(s, first))
            return false;
        DataHasColourTags = false;
        std::int32_t count = first;
        // With the marker, the count and the version follow in that order; without it, the number
        // just read is itself the count.
        if (first == kTagsMarker && !(lx::readLE(s, count) && lx::readLE(s, fTagFileTagsVersion)))
            return false;
        // From here on the earlier tags are gone, even if the block turns out to be damaged.
        fArrayOfSavedTags.clear();
        // A tag takes its record, two string counts and the colourless flag.
        const qint64 smallest = (fTagFileTagsVersion > 0 ? 84 : 12) + 4 + 4 + 1;
        // A damaged count is refused before the loop starts. A tag of the 84-byte layout needs at
        // least 84 + 4 + 4 + 1 = 93 bytes, so 930 remaining bytes allow 10 tags at most; in the
        // 12-byte layout the minimum is 21.
        if (count < 0 || count > lx::bytesRemaining(s) / smallest)
            return false;
        const std::int32_t text = ColourAsBGR(GetABaseTMSTextColour_TAGS(Global_TMSStyle));
        const std::int32_t back = ColourAsBGR(GetABaseTMSBackgroundColour_TAGS(Global_TMSStyle));
        for (std::int32_t i = 0; i < count; ++i) {
            TVisibleTagRec t{ZeroedStoredTagRec(), false};
            std::uint8_t colourless = 0;
            if (!ReadStoredTagRec(s, fTagFileTagsVersion, t.stored) || !lx::readLE(s, colourless))
                return false;
            t.sem_colorir = colourless != 0;
            // Text in the colour of its own background could not be seen, so such a tag gets the
            // style's base pair. This comes before the comparison below, so the replaced pair does
            // not count as a colour of its own.
            if (t.stored.foreground_colour == t.stored.background_colour) {
                t.stored.foreground_colour = text;
                t.stored.background_colour = back;
            }
            if (t.stored.foreground_colour != text || t.stored.background_colour != back)
                DataHasColourTags = true;
            // A tag without text is still read to its end, which keeps the stream at the start of
            // the next tag, but it is not kept.
            if (!t.stored.tag.isEmpty())
                fArrayOfSavedTags.append(t);
        }
        // The media flag and the lines list's tag texts are derived from the array, so they are
        // rebuilt once it is complete.
        noteSavedTags();
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

// The items come first, then locale, options byte and the 24 settings bytes; readSearchWords must
// follow the same order.
bool TConcordanceHolder::saveSearchWords(QIODevice &s) const
{
    return fSWs.SaveToStream(s) && lx::writeLE(s, fSWsExtras.lcid) &&
           lx::writeLE(s, fSWsExtras.options) &&
           lx::writeBytes(s, fSWsExtras.search_settings.data(),
                          qint64(fSWsExtras.search_settings.size()));
}

bool TConcordanceHolder::readSearchWords(QIODevice &s)
{
    // Everything is read into locals and handed over at the end, so a block that breaks off leaves
    // the holder's search words and extras unchanged.
    TSearchWordItems items;
    TConcSearchWordExtras extras;
    if (!items.ReadFromStream(s) || !lx::readLE(s, extras.lcid) || !lx::readLE(s, extras.options) ||
        !lx::readBytes(s, extras.search_settings.data(), qint64(extras.search_settings.size())))
        return false;
    // The locale stands after the items in the file, so a list with the right locale can be made
    // only now; copySearchItems then fills it without changing that locale.
    fSWs = TSearchWordItems(extras.lcid);
    copySearchItems(items, fSWs);
    fSWsExtras = extras;
    return true;
}

// The settings record holds a single typed word, so the list is rebuilt from that word alone,
// under the locale held in fSWsExtras.
void TConcordanceHolder::searchWordsFromSettings()
{
    fSWs = TSearchWordItems(fSWsExtras.lcid);
    fSWs.AddedSearchWords(typedSearchWord(fSettings));
}

// Appends one flag per search word, at the word's own index. Both the search words and the text
// settings must be in place first, since the tag markers come from the latter.
void TConcordanceHolder::fillSearchWordHasPairedTags()
{
    m_readContext.SearchWordHasPairedTags.clear();
    for (int i = 0; i < fSWs.Count(); ++i)
        m_readContext.SearchWordHasPairedTags.append(
            ContainsPairedTagMarkup(fSWs.GetSWR(i).second, TextSettings().ignore_tags));
}

bool TConcordanceHolder::SaveToStream(QIODevice &s)
{
    try {
        // The count is handed over before the inherited part is written, because a later change
        // could no longer reach bytes already in the stream.
        SetLantrovexHolderMainListCount(m_concordance->Count());
        if (!TLantrovexholder::SaveToStream(s))
            return false;
        // The reader learns from this record which derived parts follow, so the flags must be
        // copied in before the record is written.
        fSettings.plot_computed = work_done.PlotComputed;
        fSettings.clusters_computed = work_done.ClustersComputed;
        fSettings.patterns_computed = work_done.PatternsComputed;
        fSettings.collocates_computed = work_done.CollocatesComputed;
        fSettings.collocate_associations_computed = work_done.CollocateAssociationsComputed;
        fSettings.saved_layout_level = kSavedLayoutLevel;
        fSettings.timeline_computed = work_done.TimeLineComputed;
        // Tells the reader that the paired-tag flag is stored with the lines and need not be
        // worked out from the search words.
        fSettings.lines_own_paired_tag_flag = 1;
        m_readContext.CollocateRecordLevel = kSavedLayoutLevel;
        // Each derived list whose presence flag is set follows the unused-file list.
        return lx::writeBytes(s, &fSettings, sizeof fSettings) && m_files->SaveToStream(s) &&
               MainNotes().SaveToStream(s) && SavedTextSettings(s) && SavedVisibleTags(s) &&
               saveSearchWords(s) && m_concordance->SaveToStream(s) &&
               m_unused.SaveToStream(s, m_concordance->IsUnicode()) && SaveClustersPart(s) &&
               SaveCollocatePart(s) && SavePlotPart(s) && SavePatternsPart(s) &&
               saveTimeLinePart(s);
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool TConcordanceHolder::ReadWholeFromStream(QIODevice &s)
{
    // The destructor clears the busy flag on every way out of the function, early returns and
    // exceptions included.
    struct BusyCleared
    {
        ~BusyCleared() { Global_Busy_Dont_Show_Data = false; }
    } busyCleared;
    if (!TLantrovexholder::ReadWholeFromStream(s))
        return false;
    // The list type is checked after the inherited read and before the concordance's own state is
    // touched.
    if (ListType() != lxlist::Concordance)
        return false;
    bool ok = false;
    try {
        // Both flags are reset so that an old-layout file read earlier into this holder does not
        // affect this one.
        fLX4data = false;
        m_concordance->fLX4data = false;
        // An older record has a different layout; reading it with the current size would garble
        // the settings and shift every part after it.
        if (LantrovexHolderVersionNumber() < kOldestReadableHolderVersion) {
            AddToLogFile(QStringLiteral("The concordance was saved by an older version (holder "
                                        "version %1) whose settings cannot be read.")
                             .arg(LantrovexHolderVersionNumber()));
            ClearListsModified(false);
            return false;
        }
        // Reading into a local record leaves fSettings untouched when the stream ends too early.
        TConcSettingsRec32 rec{};
        ok = lx::readBytes(s, &rec, sizeof rec);
        if (ok) {
            fSettings = rec;
            WorkDoneFromSettings();
            // A stored distance of 0 is replaced by the settings library's current value. This
            // must happen before SetConcSaveRec below, which makes the file's record the current
            // one.
            if (fSettings.tag_distance == 0) {
                TConcSettingsRec32 current{};
                GetConcSaveRec(&current);
                fSettings.tag_distance = current.tag_distance;
            }
            ok = m_files->ReadFromStream(s);
            AtLeastOneTextFileInPlace = m_files->TextFilesStillInPlace();
        }
        if (ok) {
            MyYieldProcess();
            ok = MainNotes().ReadFromStream(s);
        }
        if (ok) {
            MyYieldProcess();
            ok = ReadTextSettings(s);
        }
        if (ok) {
            MyYieldProcess();
            ok = ReadVisibleTags(s);
        }
        if (ok) {
            // The lists get the file's settings before the lines are read.
            SetConcSaveRec(fSettings);
            settingsToLists();
            m_readContext.CollocateRecordLevel = fSettings.saved_layout_level;
            SetLXBaseListsLCIDToTextSettingsLCID();
            if (!Global_batch_mode) {
                const char16_t *name = TextSettings().lang.name;
                qsizetype n = 0;
                while (n < 51 && name[n] != 0)
                    ++n;
                lx::modelShortMessage(QString::fromUtf16(name, n));
            }
            // Level 0 files have no search-word block, so nothing may be read for it; the word
            // comes from the settings record and the lines carry no flag of their own.
            if (fSettings.saved_layout_level > 0) {
                ok = readSearchWords(s);
                m_readContext.LinesCarryTagFlag = fSettings.lines_own_paired_tag_flag != 0;
            } else {
                m_readContext.LinesCarryTagFlag = false;
                searchWordsFromSettings();
            }
            // The list stays empty when the lines carry their own flag. Otherwise it is filled
            // from the search words, so it has to follow both branches above.
            m_readContext.SearchWordHasPairedTags.clear();
            if (!m_readContext.LinesCarryTagFlag)
                fillSearchWordHasPairedTags();
            // The lines list needs both values before its ReadFromStream below.
            m_concordance->LinesCarryTagFlag = m_readContext.LinesCarryTagFlag;
            m_concordance->SearchWordHasPairedTags = m_readContext.SearchWordHasPairedTags;
        }
        if (ok)
            ok = m_concordance->ReadFromStream(s);
        if (ok && m_concordance->fLX4data) {
            // Lines of the old layout: the derived lists they went with are dropped and the
            // rest of the file is not read.
            fLX4data = true;
            // The read still succeeds here; clearing the flags keeps the holder from claiming
            // derived lists it did not read.
            HasAllDataFields = false;
            work_done = TConcordanceWorkDoneRec{};
        } else if (ok) {
            HasAllDataFields =
                !m_concordance->StoredListInfo().Has(lxstored::SomeDataFieldsMissing);
            // The version is asked for after the lines have been read. A list of version 14 has no
            // unused-file list, and reading one would consume bytes of the derived parts.
            if (m_concordance->GetVersionNumber() >= kUnusedFilesVersion)
                ok = m_unused.ReadFromStream(s, m_concordance->IsUnicode());
            if (m_concordance->IsUnicode())
                texts_in_unicode = 1;
            // Each derived list whose presence flag is set follows, in their order.
            ok = ok && ReadClustersPart(s);
            // Once a part fails, the position in the stream is no longer known, so the remaining
            // parts are skipped.
            ok = ok && ReadCollocatePart(s);
            ok = ok && ReadPlotPart(s);
            ok = ok && ReadPatternsPart(s);
            ok = ok && readTimeLinePart(s);
        }
    } catch (const std::bad_alloc &) {
        ok = false;
    }
    ClearListsModified(ok);
    return ok;
}
