/*
 * Owns the lists of one word-list window (main words, index words, key words, statistics,
 * consistency) and creates, merges, saves, reads and exports them. The constructor makes the
 * lists, then registers them with the base class and applies the settings, steps that need them to
 * exist. The current list type decides which list counts as the main one when the data are saved,
 * read or annotated. Saving and reading are mirror images: both pass the same sections in the same
 * order, so a change to one needs the same change in the other.
 */
#include "lexis/vocabler_holder.h"

#include "lexis/index_handler.h"
#include "lexis/relationships_list.h"
#include "model/model_hooks.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/system/logging.h"
#include "platform/system/safe_save.h"
#include "platform/text/fixed_field_text.h"
#include "platform/text/utf16_text.h"
#include "runtime/streams.h"

#include <QtEndian>

#include <cmath>
#include <limits>
#include <new>

namespace {

// The record is zeroed before GetTextSettings fills it, so a field left untouched there is zero.
// The constructor calls this while building the base class's arguments, when no member of this
// class exists yet.
TTextsett_rec32 currentTextSettings()
{
    TTextsett_rec32 rec{};
    GetTextSettings(&rec);
    return rec;
}

// Gives an empty cell for a missing, infinite or NaN value. Otherwise the decimals of the record
// decide: 3.14159 with two gives "3.14", and 2.5 with none is rounded to "3". QString::number
// writes a decimal point whatever the user's locale.
QString numberText(const TGrid_data_rec &rec)
{
    if (rec.no_value || !std::isfinite(rec.value))
        return {};
    if (rec.decimals == 0)
        return QString::number(qRound64(rec.value));
    return QString::number(rec.value, 'f', rec.decimals);
}

} // namespace

T_WholeVocablerHolder::T_WholeVocablerHolder(TGetCentreOfMainFormEvent aOnCentreOfMainForm,
                                             TOnMainListEntriesKnown aOnMainEntriesKnown,
                                             TTextTagHandler *aTextTagHandler,
                                             TTagsToTranslateList *aTagsToTranslateList)
    : TLantrovexholder(std::move(aOnCentreOfMainForm), std::move(aOnMainEntriesKnown),
                       currentTextSettings(), aTextTagHandler, aTagsToTranslateList)
{
    global_panic_state = 0;
    SetListType(lxlist::WordList);
    fVLWords = std::make_unique<TLXVocabler>(this, false, lxlist::WordList);
    fKeyWords = std::make_unique<TSalientaList>(this);
    fConsistency = std::make_unique<TDetailedConsistencyList>(this);
    fIndexWords = std::make_unique<TLXVocabler>(this, false, lxlist::IndexWordList);
    fStats = std::make_unique<TLXStatsList>(this);
    // This must follow the creation of all five lists: it registers their pointers and asks
    // fConsistency for its relations. The settings update comes last because it writes the case
    // option into fVLWords.
    ClearLXBaseLists();
    SetLXBaseListsLCIDToTextSettingsLCID();
    UpdateSettingsFromTextbuf(lxholder::TagSettingsChanged, fVLWords.get(), lxlist::WordList);
}

// The key-word list refers to the main list, so it goes first.
T_WholeVocablerHolder::~T_WholeVocablerHolder()
{
    // Explicit resets fix the order whatever the order of declaration. With the index handler gone
    // first, EldestSister answers with fVLWords, which lives until the last reset.
    fIndexHandler.reset();
    fStats.reset();
    fKeyWords.reset();
    fConsistency.reset();
    fTempClusterVocablers.clear();
    fIndexWords.reset();
    fVLWords.reset();
}

// Kinds other than IndexWordList, key words included, get the main word list. The holder keeps
// ownership of the returned list.
TLXVocabler *T_WholeVocablerHolder::MainListOfKind(TLantrovexList kind) const
{
    return kind == lxlist::IndexWordList ? fIndexWords.get() : fVLWords.get();
}

TLXEldestSister *T_WholeVocablerHolder::EldestSister() const
{
    // The presence of an index handler decides, not the list type, so a holder with a handler
    // answers with the index words even while its type is WordList.
    return fIndexHandler ? fIndexWords.get() : fVLWords.get();
}

// Gives null for an index outside the list, negative ones included, so callers must test the
// result.
TLXVocabler *T_WholeVocablerHolder::TempClusterVocabler(int i) const
{
    return i >= 0 && size_t(i) < fTempClusterVocablers.size()
               ? fTempClusterVocablers[size_t(i)].get()
               : nullptr;
}

void T_WholeVocablerHolder::DeleteAllTaggedWords(bool mark)
{
    fVLWords->DeleteAllTaggedWords(mark);
}

// Inverts the frequency order: fFreqNums gives the entry at each rank, fRankOrders the rank of
// each entry, counted from 0. With fFreqNums {2, 0, 1}, entry 2 gets rank 0, entry 0 rank 1 and
// entry 1 rank 2, so fRankOrders becomes {1, 2, 0}.
bool T_WholeVocablerHolder::ComputedRankOrdersOfWords()
{
    TLXVocabler &list = *fVLWords;
    const int n = list.Count();
    // An order whose size differs from the entry count belongs to another state of the list, so it
    // is sorted again even if marked as in use.
    if (!list.freq_order_in_use || list.fFreqNums.size() != size_t(n))
        list.DoAnyFreqSorting();
    list.fRankOrders.assign(size_t(n), 0);
    for (size_t i = 0; i < list.fFreqNums.size(); ++i) {
        const std::int32_t index = list.fFreqNums[i];
        // Skips an index outside the list, which would write past the end of fRankOrders.
        if (index >= 0 && index < n)
            list.fRankOrders[size_t(index)] = std::int32_t(i);
    }
    return true;
}

namespace {

// The word-list tag treatments 0 to 3, as the menu names them.
QString VocablerTagTreatmentToString(std::uint8_t treatment)
{
    // Treatment 0 shares the default with values outside the range, so an unexpected setting still
    // gives a text.
    switch (treatment) {
    case 1:
        return QStringLiteral("tags as prefix");
    case 2:
        return QStringLiteral("tags as suffix");
    case 3:
        return QStringLiteral("words hidden");
    default:
        return QStringLiteral("tags hidden");
    }
}

} // namespace

void T_WholeVocablerHolder::AddTextSettingsNotes()
{
    TLantrovexholder::AddTextSettingsNotes();
    if (ListType() == lxlist::DetailedConsistency)
        AddNoteDetails(fConsistency->DetailsOfCurrentSettings(), 1);
    else if (fIndexHandler &&
             (ListType() == lxlist::IndexWordList || ListType() == lxlist::Relationships))
        AddNoteDetails(fIndexHandler->DetailsOfCurrentSettings(false), 1);
    else if (ListType() == lxlist::WordList)
        AddNoteDetails(fVLWords->DetailsOfCurrentSettings(), 1);
    // This asks the main word list, whatever kind of list is current, so the treatment is also
    // noted for index or consistency lists once tags were met.
    if (fVLWords->StoredListInfo().Has(lxstored::TagsMet))
        MainNotes().append(
            QLatin1Char('\t') + lx::Res(u"_LXTagTreatment") +
            lx::Format(QStringLiteral("= %s"),
                       {VocablerTagTreatmentToString(TextSettings_VocablerTagTreatment())}));
    if (clusters_computed) {
        TVocablerIndexSettings index{};
        GetVocablerIndexSettings(&index);
        // The settings are held as a byte block with little-endian numbers at fixed offsets; this
        // conversion gives the right value on a big-endian machine too and needs no alignment.
        const auto sizeAt = [&](int offset) {
            return qFromLittleEndian<std::int32_t>(index.bytes + offset);
        };
        AddOneLaterNote(lx::FormatRes(u"_LXXtoYWordClusters", {sizeAt(lxindexsett::ClusterSizeFrom),
                                                               sizeAt(lxindexsett::ClusterSizeTo)}),
                        lx::Res(u"_LXComputed") + QLatin1Char(':'));
    }
}

// Merges the lists first and leaves the base class to last, which is reached only if the main
// merge succeeded. Another type of holder, or this holder itself, is refused before anything
// changes. The key-word result is dropped on purpose: a failure there does not fail the merge.
bool T_WholeVocablerHolder::MergeWith(TLantrovexholder &another, const QString &anothersFilename)
{
    auto *other = dynamic_cast<T_WholeVocablerHolder *>(&another);
    if (!other || other == this)
        return false;
    // Relationships have a merge of their own; the word, key-word and statistics merges below are
    // not run for them.
    if (ListType() == lxlist::Relationships)
        return MergeRelationships(*other) && TLantrovexholder::MergeWith(another, anothersFilename);
    bool mainMerged = fVLWords->MergeWith(*other->fVLWords);
    if (mainMerged && (fConsistency->Count() > 0 || other->fConsistency->Count() > 0))
        mainMerged = fConsistency->MergeWith(*other->fConsistency);
    (void)fKeyWords->MergeWith(*other->fKeyWords);
    // The statistics need the entry count after the words are merged, so this cannot move above
    // that step. Both bases are passed because the two holders may have been computed with
    // different ones.
    if (mainMerged)
        fStats->MergeWith(*other->fStats, fVLWords->Count(), vocabler_settings.sttr_basis,
                          other->vocabler_settings.sttr_basis);
    running_words += other->running_words;
    types += other->types;
    merged_entry_count = fVLWords->Count();
    return mainMerged && TLantrovexholder::MergeWith(another, anothersFilename);
}

void T_WholeVocablerHolder::ResetAllGridHeadings()
{
    TLantrovexholder::ResetAllGridHeadings();
    if (ListType() != lxlist::IndexWordList)
        return;
    // The headings stay empty during the yield and are filled by the assignment after it.
    fIndexWords->GridHeadings().Clear();
    MyYieldProcess();
    fIndexWords->GridHeadings() =
        fIndexHandler ? fIndexHandler->TypesHeadings()
                      : CopyOfBaseHeadings(lxlist::IndexWordList, GetTimelineChoice());
}

// Empties the base class's register and fills it again with this holder's lists, so it needs them
// all created. The register gets plain pointers while the unique pointers here keep ownership.
// Headings are reset once the register is complete.
void T_WholeVocablerHolder::ClearLXBaseLists()
{
    TLantrovexholder::ClearLXBaseLists();
    LXBaseLists().Add(fVLWords.get(), OnGetCentreOfMainForm());
    LXBaseLists().Add(fIndexWords.get(), OnGetCentreOfMainForm());
    LXBaseLists().Add(fKeyWords.get(), OnGetCentreOfMainForm());
    LXBaseLists().Add(fStats.get(), OnGetCentreOfMainForm());
    LXBaseLists().Add(fConsistency.get(), OnGetCentreOfMainForm());
    LXBaseLists().Add(fConsistency->Relations(), OnGetCentreOfMainForm());
    ResetAllGridHeadings();
}

void T_WholeVocablerHolder::UpdateSettingsFromTextbuf(std::int32_t aTag,
                                                      TLXBaseLemmaMatchCapableList *aList,
                                                      TLantrovexList aListType)
{
    TLantrovexholder::UpdateSettingsFromTextbuf(aTag, aList, aListType);
    if (aTag != lxholder::TagSettingsChanged)
        return;
    GetVocablerSettings(&vocabler_settings);
    min_word_length = vocabler_settings.min_word_length;
    // Zero or a negative maximum means no usable limit was set and becomes 50; a setting of 30
    // stays 30.
    max_word_length =
        vocabler_settings.max_word_length > 0 ? vocabler_settings.max_word_length : 50;
    // The pointer is null before the constructor creates the list and after the destructor
    // releases it.
    if (fVLWords)
        fVLWords->case_option = vocabler_settings.case_sensitive;
}

void T_WholeVocablerHolder::WriteSettingsToLog(bool aResult, const QString &aProcedure)
{
    AddToLogFile(
        lx::Format(lx::Res(u"_LXSettings") + QStringLiteral(": %s success: %s"),
                   {aProcedure, aResult ? QStringLiteral("True") : QStringLiteral("False")}));
}

// ---------------------------------------------------------------------------------------------
// The saved word-list file.

bool T_WholeVocablerHolder::SaveToFile(const QString &fname, std::int32_t cheight,
                                       std::int32_t cwidth, std::int32_t pixels)
{
    // Takes one of three routes: the index handler's format for kinds other than WordList, an
    // atomic save for key words without a handler, and the base class for the rest. Running out of
    // memory is reported as a failed save.
    try {
        if (HasIndexHandler() && ListType() != lxlist::WordList)
            return SaveToFileWithIndexHandler(fname, cheight, cwidth, pixels);
        if (!HasIndexHandler() && ListType() == lxlist::KeyWords) {
            return lx::SaveFileAtomically(fname, [&](QIODevice &f) {
                return StartSaveToFile(f, fname, cheight, cwidth, pixels) && SaveToStream(f);
            });
        }
        return TLantrovexholder::SaveToFile(fname, cheight, cwidth, pixels);
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool T_WholeVocablerHolder::SaveToStream(QIODevice &s)
{
    try {
        const TLantrovexList kind = ListType();
        // The count is set before the base class writes its part, so that it matches the list of
        // the current kind.
        if (kind == lxlist::WordList)
            SetLantrovexHolderMainListCount(fVLWords->Count());
        else if (kind == lxlist::IndexWordList)
            SetLantrovexHolderMainListCount(fIndexWords->Count());
        else if (kind == lxlist::DetailedConsistency)
            SetLantrovexHolderMainListCount(fConsistency->Count());
        else if (kind == lxlist::Relationships && fIndexHandler)
            SetLantrovexHolderMainListCount(fIndexHandler->RelationshipsList()->Count());
        // These sections come first for every kind, in the order ReadWholeFromStream expects.
        // vocabler_settings goes out as raw memory, so changing its size or layout changes the
        // file format.
        bool ok = TLantrovexholder::SaveToStream(s) &&
                  lx::writeBytes(s, &vocabler_settings, sizeof vocabler_settings) &&
                  MainNotes().SaveToStream(s) && SavedTextSettings(s);
        // Raises the version to at least Affixes and never lowers a higher one; it has to happen
        // before the list is written below.
        fVLWords->SetVersionNumber(std::max(fVLWords->GetVersionNumber(), lxvocversion::Affixes));
        if (!ok)
            return false;
        switch (kind) {
        case lxlist::WordList:
            return fVLWords->SaveToStream(s) && fStats->SaveToStream(s) &&
                   fKeyWords->SaveToStream(s) && SLSettingsSaved(s, salienta_settings) &&
                   SavedColours(s);
        case lxlist::DetailedConsistency:
            return fConsistency->SaveToStream(s) && fStats->SaveToStream(s);
        case lxlist::Relationships:
            return fIndexHandler && fIndexHandler->RelationshipsList()->SaveToStream(s);
        default:
            return true;
        }
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool T_WholeVocablerHolder::ReadWholeFromStream(QIODevice &s)
{
    bool ok = false;
    try {
        ok = TLantrovexholder::ReadWholeFromStream(s);
        // The kind is asked after the base class has read its part, and it decides which sections
        // are expected next.
        const TLantrovexList kind = ListType();
        const bool consistency = kind == lxlist::DetailedConsistency;
        if (ok && (kind == lxlist::WordList || consistency)) {
            ok = lx::readBytes(s, &vocabler_settings, sizeof vocabler_settings) &&
                 MainNotes().ReadFromStream(s) && ReadTextSettings(s);
            if (ok) {
                SetLXBaseListsLCIDToTextSettingsLCID();
                lx::modelShortMessage(lx::fixedFieldText(TextSettings().lang.name).left(50));
                if (consistency) {
                    ok = fConsistency->ReadFromStream(s);
                } else {
                    ok = fVLWords->ReadFromStream(s);
                    HasAllDataFields =
                        !fVLWords->StoredListInfo().Has(lxstored::SomeDataFieldsMissing);
                }
            }
            ok = ok && fStats->ReadFromStream(s);
            if (ok) {
                TStoredListInfoHolder &info = fVLWords->StoredListInfo();
                // A list based on a single text file counts as checked. The flag is set here but
                // never cleared.
                if (info.Has(lxstored::TextsChecked) || fVLWords->BasedOnOneTextFile())
                    info.Set(lxstored::TextsChecked, true);
                fStats->Set1Sort(0, 1, false);
            }
            // A consistency file ends with the statistics, whatever the main list's version.
            if (ok && !consistency && fVLWords->GetVersionNumber() > 0) {
                // A main list of version 0 is read no further than its statistics, and fKeyWords
                // then keeps what it held.
                fKeyWords->Clear();
                ok = fKeyWords->ReadFromStream(s) && SLSettingsRead(s, salienta_settings) &&
                     ReadColours(s, LantrovexHolderVersionNumber());
            }
        } else if (ok && kind == lxlist::Relationships && fIndexHandler) {
            ok = ReadRelationshipsBody(s);
        } else {
            // Kind 28 needs the index handler; other kinds are not word-list files.
            ok = false;
        }
    } catch (const std::bad_alloc &) {
        // Falls through instead of returning, so the message and the busy flag below are reset
        // after a failure too.
        ok = false;
    }
    ClearListsModified(ok);
    lx::modelShortMessage(QString());
    if (global_keeping_log)
        WriteSettingsToLog(ok, QStringLiteral("ReadWholeFromStream"));
    Global_Busy_Dont_Show_Data = false;
    return ok;
}

// ---------------------------------------------------------------------------------------------

bool T_WholeVocablerHolder::SaveListAsTXT(TLXBaseLemmaMatchCapableList *aList, const QString &fname)
{
    if (!aList || aList->Count() == 0)
        return false;
    CheckExportSettings();
    const TGridHeaderList &headings = aList->GridHeadings();
    QList<int> columns;
    for (int c = 0; c < headings.Count(); ++c) {
        // A column must be chosen and also be visible, unless hidden fields are included. With
        // columns 0 and 2 chosen and 2 hidden, just column 0 is exported.
        const bool selected =
            export_settings.export_all_columns || export_settings.columns_to_export.contains(c);
        if (selected && (headings.GetDatum(c).visible || export_settings.include_hidden_fields))
            columns.append(c);
    }
    if (columns.isEmpty())
        return false;

    QStringList lines;
    {
        QStringList cells;
        for (const int c : std::as_const(columns))
            cells.append(headings.GetDatum(c).text);
        // The closing tab makes room for the column that marks deleted entries; each row below
        // ends with the same tab, followed by the mark where it applies.
        lines.append(cells.join(u'\t') + u'\t');
    }
    const TGrid_alternatives alt = aList->GridAlternative();
    // Overall rows are counted on top of the entries: 2 of them and 100 entries make r run from 0
    // to 101.
    const int rows = aList->OverallCount(alt) + aList->Count();
    const QString deleted = QStringLiteral("\t<") + lx::Res(u"_LXDeleted") + u'>';
    ThrottledYield yield;
    for (int r = 0; r < rows; ++r) {
        yield();
        QStringList cells;
        for (const int c : std::as_const(columns)) {
            // DrawgridDataRec gets a copy, so r still holds the grid row for the loop and the
            // deleted test.
            int row = r;
            const TGrid_data_rec rec = aList->DrawgridDataRec(c, row, alt);
            const bool text = headings.GetDatum(c).kind_code == lxvoccol::TextHeading ||
                              headings.GetDatum(c).kind_code == lxvoccol::SetHeading;
            // An empty cell in a text or set column stays empty; in other columns an empty text
            // falls back to the number.
            cells.append(text || !rec.text.isEmpty() ? rec.text : numberText(rec));
        }
        // r is a grid row, not an entry index, and must pass through both conversions before
        // GetDeleted can use it.
        const int index =
            aList->Converted_Freq_Overall(aList->ConvertedForOverallCount(r, alt), alt);
        lines.append(cells.join(u'\t') +
                     (aList->GetDeleted(index) ? deleted : QStringLiteral("\t")));
    }

    return lx::SaveLinesAsUtf16(fname, lines);
}
