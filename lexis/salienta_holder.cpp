/*
 * Owns the key-word list of one run together with its plots, links, clusters and, when needed, a
 * key-word database, and keeps them in step. The key-word list is the centre: the other lists are
 * built with a pointer to it, and its settings block is what gets saved, logged and described in
 * the notes. Saving and reading go through the same sections in the same order, and the list type
 * decides whether the body is a set of key-word lists or a database. Whenever the key-word list is
 * replaced, the table of base lists has to be rebuilt and the database pointed at the new
 * statistics.
 */
#include "lexis/salienta_holder.h"

#include "lexis/salienta_database.h"
#include "lexis/vocabler_base.h"
#include "lexis/vocabler_holder.h"
#include "model/model_hooks.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/system/logging.h"
#include "platform/zip/zip_archive.h"
#include "runtime/stats/saturated_sum.h"
#include "runtime/streams.h"

#include <QBuffer>
#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Returns a copy, so the constructor can pass it to the base class before any member of this class
// exists.
TTextsett_rec32 slCurrentTextSettings()
{
    TTextsett_rec32 rec{};
    GetTextSettings(&rec);
    return rec;
}

// The leading part of the text settings that the key-words settings carry.
constexpr size_t kLanguagePart = 1040;
// Every copy of kLanguagePart bytes out of a text settings record relies on this; with a smaller
// record it would read past the end.
static_assert(sizeof(TTextsett_rec32) >= kLanguagePart);

} // namespace

// Builds the lists in order of dependence: the key-word list first, because the others take its
// address, and the plots before the links, which take theirs.
T_WholeSalientaHolder::T_WholeSalientaHolder(TGetCentreOfMainFormEvent aOnCentreOfMainForm,
                                             TOnMainListEntriesKnown aOnMainEntriesKnown,
                                             TTextTagHandler *aTextTagHandler,
                                             TTagsToTranslateList *aTagsToTranslateList)
    : TLantrovexholder(std::move(aOnCentreOfMainForm), std::move(aOnMainEntriesKnown),
                       slCurrentTextSettings(), aTextTagHandler, aTagsToTranslateList)
{
    // Making any holder, even a temporary one, clears a pending stop, so callers that care must
    // test the flag beforehand.
    global_panic_state = 0;
    SetListType(lxlist::KeyWords);
    fSLList = std::make_unique<TSalientaList>(this);
    const std::int32_t signature = CurrentSignature(current_tool_var);
    fPlots = std::make_unique<TSLPlotList>(this, fSLList.get(), signature);
    fSLLinks = std::make_unique<TSLLinkList>(this, fSLList.get(), signature, fPlots.get());
    fClusterList = std::make_unique<TSLClusterList>(this, fSLList.get(), signature);
    TLX_salienta_settings_type32 lib{};
    GetSalientaSettings(current_tool_var, &lib);
    fSLList->SLSettings = lib;
    fmax_link_span = lxsal::GetInt32(lib, 1080);
    fmin_link_span = lxsal::GetInt32(lib, 1076);
    // Comes after the library settings are copied in, so the current text settings win in the
    // first 1040 bytes; everything beyond, such as the link spans at 1076 and 1080, stays as the
    // library gave it.
    std::memcpy(fSLList->SLSettings.bytes, &TextSettings(), kLanguagePart);
    ClearLXBaseLists();
}

// Releases the lists in reverse order of dependence: the links before the plots they point to, and
// the key-word list last, since the others were given its address and the database its statistics.
T_WholeSalientaHolder::~T_WholeSalientaHolder()
{
    fSLDB.reset();
    fReferenceFinder.reset();
    fReference.reset();
    fClusterList.reset();
    fSLLinks.reset();
    fPlots.reset();
    fSLList.reset();
}

// Returns a copy, all zeros when there is no key-word list, so changing the result does not alter
// the run.
TLX_salienta_settings_type32 T_WholeSalientaHolder::SLSettings() const
{
    return fSLList ? fSLList->SLSettings : TLX_salienta_settings_type32{};
}

TOne_text_stats_rec T_WholeSalientaHolder::Overall_stats() const
{
    return fSLList && fSLList->SLStats() ? fSLList->SLStats()->Overall_stats
                                         : TOne_text_stats_rec{};
}

// Hands the key-word list over to the caller, who owns it from then on; this holder carries on
// without one until SetSLsToThis is called.
std::unique_ptr<TSalientaList> T_WholeSalientaHolder::SetSLsToNil()
{
    std::unique_ptr<TSalientaList> out = std::move(fSLList);
    // The statistics belong to the departing list, so the database must let go of them before the
    // caller can destroy it.
    if (fSLDB)
        fSLDB->SetStatsFileList(nullptr);
    ClearLXBaseLists();
    return out;
}

// Takes ownership of the new list and destroys the one held before. Null is accepted, and the
// database then gets no statistics list.
void T_WholeSalientaHolder::SetSLsToThis(std::unique_ptr<TSalientaList> aSLList)
{
    fSLList = std::move(aSLList);
    if (fSLDB)
        fSLDB->SetStatsFileList(fSLList ? fSLList->SLStats() : nullptr);
    ClearLXBaseLists();
}

// Empties the table of base lists and then fills it again from the lists now held, so it has to be
// called after each change of fSLList. The database is not entered here.
void T_WholeSalientaHolder::ClearLXBaseLists()
{
    TLantrovexholder::ClearLXBaseLists();
    if (fSLList)
        LXBaseLists().Add(fSLList.get(), OnGetCentreOfMainForm());
    // The constructor makes plots, links and clusters together, so testing the plots is enough for
    // all three.
    if (fPlots) {
        LXBaseLists().Add(fPlots.get(), OnGetCentreOfMainForm());
        LXBaseLists().Add(fSLLinks.get(), OnGetCentreOfMainForm());
        LXBaseLists().Add(fClusterList.get(), OnGetCentreOfMainForm());
    }
    if (fSLList)
        LXBaseLists().Add(fSLList->SLStats(), OnGetCentreOfMainForm());
    ResetAllGridHeadings();
}

// Adds the run's settings and results to the notes. A database gets the base class's notes only,
// since the rest describes a single key-words run.
void T_WholeSalientaHolder::AddTextSettingsNotes()
{
    // The language is taken back from the run's own settings before the base class writes its
    // notes, so that they name the language of this run. The copy is limited by the smaller of the
    // two sizes.
    if (fSLList) {
        Tfixed_lang_details32 lang{};
        std::memcpy(&lang, fSLList->SLSettings.bytes, std::min(sizeof lang, kLanguagePart));
        SetTextSettings_Language(lang);
    }
    TLantrovexholder::AddTextSettingsNotes();
    if (ListType() != lxlist::KeyWords || !fSLList)
        return;
    const TLX_salienta_settings_type32 &s = fSLList->SLSettings;
    AddNoteDetails(fSLList->DetailsOfCurrentSettings(), 1);
    // With 30 of 200 considered words dropped for occurring in too few texts, the note says 15 per
    // cent; the test on words_considered also prevents a division by zero.
    if (lxsal::GetFlag(s, lxsalsett::MultiText) && counters.too_few_texts > 0 &&
        counters.words_considered > 0)
        MainNotes() << QStringLiteral("\t") +
                           lx::FormatRes(u"_LXPercentSLsIgnoredforConsistency",
                                         {double(counters.too_few_texts) * 100.0 /
                                              double(counters.words_considered),
                                          double(lxsal::GetFloat(s, lxsalsett::MinTextPercent))});
    // After minimal processing the notes end here, without the counts of stop-listed words, links,
    // clusters and plots.
    if (GetFastMinimalProcessing()) {
        MainNotes() << QStringLiteral("\t") + lx::Res(u"_LXMinimalProcessing");
        return;
    }
    auto found = [](const QString &what, double n) {
        return QStringLiteral("\t") + lx::FormatRes(u"_LXFunctionNFound", {what, n});
    };
    if (fSLList->stop_listed_types > 0) {
        const QString stop = lx::Res(u"_LXStopList");
        MainNotes() << found(lx::FormatRes(u"_LXAdjNoun", {stop, lx::Res(u"_LXTypes")}),
                             fSLList->stop_listed_types)
                    << found(lx::FormatRes(u"_LXAdjNoun", {stop, lx::Res(u"_LXTokens")}),
                             fSLList->stop_listed_tokens);
    }
    if (!lxsal::GetFlag(s, lxsalsett::MultiText)) {
        const QString kw = lx::Res(u"_LXSalienta");
        MainNotes() << found(lx::FormatRes(u"_LXAdjNoun", {kw, lx::Res(u"_LXLinks")}),
                             fSLLinks->Count())
                    << found(lx::FormatRes(u"_LXAdjNoun", {kw, lx::Res(u"_LXClusters")}),
                             fClusterList->Count())
                    << found(lx::FormatRes(u"_LXAdjNoun", {kw, lx::Res(u"_LXPlots")}),
                             fPlots->Count());
    }
}

// Merges list by list and stops at the first failure. Lists merged before that point are not put
// back, so after false this holder should not be taken as unchanged.
bool T_WholeSalientaHolder::MergeWith(TLantrovexholder &another, const QString &anothersFilename)
{
    auto *other = dynamic_cast<T_WholeSalientaHolder *>(&another);
    // Merging a holder with itself is refused, as the same lists would be both source and target.
    if (!other || other == this || !fSLList || !other->fSLList)
        return false;
    if (!fSLList->MergeWith(*other->fSLList))
        return false;
    TLXStatsList &stats = *fSLList->SLStats();
    TLXStatsList &otherStats = *other->fSLList->SLStats();
    // Worked out before the statistics are merged, while both totals still stand for their own
    // side; the sum saturates, so it cannot wrap to a negative number.
    const std::int32_t types = lx::saturatedAdd(stats.Overall_stats.Int(lxstats::Types),
                                                otherStats.Overall_stats.Int(lxstats::Types));
    if (!stats.MergeWith(otherStats, types, 0, 0) || !fSLLinks->MergeWith(*other->fSLLinks) ||
        !fClusterList->MergeWith(*other->fClusterList) || !fPlots->MergeWith(*other->fPlots))
        return false;
    // SLDB() creates a database on either side that lacks one, so an absent database merges as an
    // empty one.
    if (ListType() == lxlist::KeyWordDatabase && !SLDB()->MergeWith(*other->SLDB()))
        return false;
    return TLantrovexholder::MergeWith(another, anothersFilename);
}

// ---------------------------------------------------------------------------------------------
// The saved key-words file.

bool T_WholeSalientaHolder::SaveToStream(QIODevice &s)
{
    // Exceptions thrown while writing are turned into false, so callers have a single way to learn
    // of failure.
    try {
        if (!fSLList)
            return false;
        const bool database = ListType() == lxlist::KeyWordDatabase;
        // A database file carries no key-word list, so its count is 0. It has to be set before the
        // base class saves its part.
        SetLantrovexHolderMainListCount(database ? 0 : fSLList->Count());
        if (!TLantrovexholder::SaveToStream(s))
            return false;
        // The settings go first because the reader needs the version they contain before it can
        // read the colours.
        if (!(SLSettingsSaved(s, fSLList->SLSettings) && SavedColours(s) &&
              MainNotes().SaveToStream(s) && SavedTextSettings(s)))
            return false;
        if (database)
            return SLDB()->SaveToStream(s);
        // This order is the file format: ReadWholeFromStream expects key words, clusters, plots,
        // links and then the spare word count.
        return fSLList->SaveToStream(s) && fClusterList->SaveToStream(s) &&
               fPlots->SaveToStream(s) && fSLLinks->SaveToStream(s) &&
               lx::writeLE<std::int32_t>(s, fPlots->spare_words_in_the_file);
    } catch (...) {
        return false;
    }
}

// Reads what SaveToStream wrote, with ok guarding each section so that nothing is read after a
// failure. Both saved forms are accepted, and callers that want only one must check ListType()
// afterwards.
bool T_WholeSalientaHolder::ReadWholeFromStream(QIODevice &s)
{
    bool ok = false;
    try {
        // Remembered now because reading the file replaces the text settings; it is compared with
        // the new value below.
        const std::int32_t lcid = TextSettings().lang.lcid;
        ok = TLantrovexholder::ReadWholeFromStream(s) && fSLList;
        const TLantrovexList kind = ListType();
        ok = ok && (kind == lxlist::KeyWords || kind == lxlist::KeyWordDatabase);
        ok = ok && SLSettingsRead(s, fSLList->SLSettings) &&
             ReadColours(s, lxsal::GetInt32(fSLList->SLSettings, lxsalsett::SettingsVersion)) &&
             MainNotes().ReadFromStream(s) && ReadTextSettings(s);
        if (ok) {
            SetLXBaseListsLCIDToTextSettingsLCID();
            // The low ten bits of a Windows locale identifier are the primary language. 0x0409 and
            // 0x0809 both give 9, so two kinds of English cause no message, while 0x0407 gives 7
            // and does.
            if ((TextSettings().lang.lcid & 0x3FF) != (lcid & 0x3FF))
                lx::modelShortMessage(
                    QString::fromUtf16(
                        TextSettings().lang.name,
                        qsizetype(std::char_traits<char16_t>::length(TextSettings().lang.name)))
                        .left(51));
        }
        if (ok && kind == lxlist::KeyWords) {
            ok = fSLList->ReadFromStream(s) && fClusterList->ReadFromStream(s) &&
                 fPlots->ReadFromStream(s) && fSLLinks->ReadFromStream(s);
            HasAllDataFields = !fSLList->StoredListInfo().Has(lxstored::SomeDataFieldsMissing);
            ok = ok && lx::readLE(s, fPlots->spare_words_in_the_file);
            if (ok) {
                // The flags are set from what was actually read, whatever the saved settings said.
                // Clusters alone are enough to set the links flag.
                lxsal::PutFlag(fSLList->SLSettings, lxslplot::PlotsPresent, fPlots->Count() > 0);
                lxsal::PutFlag(fSLList->SLSettings, lxslplot::LinksPresent,
                               fSLLinks->Count() > 0 || fClusterList->Count() > 0);
                fSLList->SLStats()->Set1Sort(0, 1, false);
            }
        } else if (ok) {
            // A database file has no key words of its own, so any held from before are dropped.
            fSLList->Clear();
            ok = SLDB()->ReadFromStream(s);
        }
    } catch (...) {
        ok = false;
    }
    // A file that fails halfway must not leave some lists filled and others not, so all of them
    // are emptied.
    if (!ok && fSLList) {
        fSLList->Clear();
        fSLList->SLStats()->Clear();
        fPlots->EmptyPlots();
        fSLLinks->Clear();
        fClusterList->Clear();
    }
    // Placed after the catch, so the busy flag is lowered whether the reading succeeded, failed or
    // threw.
    Global_Busy_Dont_Show_Data = false;
    if (global_keeping_log)
        WriteSettingsToLog(ok, QStringLiteral("ReadWholeFromStream"));
    ClearListsModified(ok);
    lx::modelShortMessage(QString());
    return ok;
}

// Builds the complete saved file in memory and adds it to the archive as one entry. Databases are
// refused, with a line in the log.
bool T_WholeSalientaHolder::AddToZipFile(lx::zip::ZipArchive &aZip, const QString &fname)
{
    if (ListType() == lxlist::KeyWordDatabase) {
        AddToLogFile(
            QStringLiteral("AddToZipFile: a key-word database is not added to %1").arg(fname));
        return false;
    }
    if (!fSLList || !aZip.isOpen())
        return false;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // The header takes the current tool's signature and the key-word list's list signature.
    SetListType(lxlist::KeyWords);
    // The header must be written before the body. If fewer than 57 bytes are there after it, the
    // body is not written and nothing reaches the archive.
    if (!StartSaveToFile(buffer, fname, CheckHeight(), CheckWidth(), std::abs(CheckDPI())) ||
        buffer.pos() < 57 || !SaveToStream(buffer))
        return false;
    if (!aZip.addBuffer(fname, buffer.data(), 32, QDateTime::currentDateTime()))
        return false;
    return aZip.entryCount() > 0;
}

// Both arguments are ignored. A source name that still exists is kept; otherwise the first text in
// the statistics takes its place, provided that file exists.
void T_WholeSalientaHolder::UpdateSearchReplaceFilenames(const QString &, const QString &)
{
    if (!fSLList)
        return;
    if (QFileInfo::exists(fSLList->SourceName()))
        return;
    TOne_text_stats_rec rec;
    if (fSLList->SLStats()->Count() < 1 || !fSLList->SLStats()->StatsEntryRecordWithPath(0, rec))
        return;
    if (QFileInfo::exists(rec.file_name))
        fSLList->SetSourceName(rec.file_name.left(260));
}

// Brings changed library settings into the present run. Other tags are left to the base class.
void T_WholeSalientaHolder::UpdateSettingsFromTextbuf(std::int32_t aTag,
                                                      TLXBaseLemmaMatchCapableList *aList,
                                                      TLantrovexList aListType)
{
    TLantrovexholder::UpdateSettingsFromTextbuf(aTag, aList, aListType);
    if (aTag != lxholder::TagSettingsChanged || !fSLList)
        return;
    TLX_salienta_settings_type32 lib{};
    GetSalientaSettings(current_tool_var, &lib);
    std::uint8_t *to = fSLList->SLSettings.bytes;
    // These 24 bytes run from 1060 to 1083 and so include both link spans, which are also kept as
    // members and must be refreshed with them.
    std::memcpy(to + 1060, lib.bytes + 1060, 24);
    fmax_link_span = lxsal::GetInt32(lib, 1080);
    fmin_link_span = lxsal::GetInt32(lib, 1076);
    const TTextsett_rec32 text = slCurrentTextSettings();
    std::memcpy(to, &text, kLanguagePart);
    // Beyond the two blocks above, just these fields are taken over, each at its own width; other
    // settings of the run stay as they were.
    for (const auto &[offset, width] :
         {std::pair{lxsalsett::MaxP, 4}, std::pair{lxsalsett::MinFreq, 2},
          std::pair{lxsalsett::MaxWanted, 4}, std::pair{lxsalsett::NegativesExcluded, 1},
          std::pair{lxsalsett::MinBic, 4}, std::pair{lxsalsett::MinLogRatio, 4}})
        std::memcpy(to + offset, lib.bytes + offset, size_t(width));
}

// Ignores both arguments, so a failed reading logs the same lines as a successful one.
void T_WholeSalientaHolder::WriteSettingsToLog(bool, const QString &)
{
    const TLX_salienta_settings_type32 s = SLSettings();
    AddToLogFile(lx::Res(u"_LXSettings") + QLatin1Char(':'));
    // Offset 936 lies within the first 1040 bytes, the part copied from the text settings.
    AddToLogFile(lx::Res(u"_LXLanguage") + QStringLiteral(": ") + lxsal::GetText(s, 936, 51));
    AddToLogFile(lx::Res(u"_LXReferenceCorpus") + QStringLiteral(": ") +
                 lxsal::GetText(s, lxsalsett::ReferenceName, lxsal::NameChars));
    AddToLogFile(lx::Res(u"_LXSourceText") + QStringLiteral(": ") +
                 lxsal::GetText(s, lxsalsett::SourceName, lxsal::NameChars));
}
