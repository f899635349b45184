// The word-list holder's index handler: starting it and saving the index it holds.

#include "lexis/index_handler.h"
#include "lexis/relationships_list.h"
#include "lexis/vocabler_holder.h"
#include "platform/system/safe_save.h"
#include "runtime/streams.h"

// Starts and frees the holder's index handler, and sends saving, reading, merging and modification
// checks through it. A save writes one of two things: a relationships result file that carries its
// index's base name, or the index itself with its lemmas and notes. The handler must have been
// started before a save or a relationships read, since both use it directly, while the
// modification check and the merge test for it first.
bool T_WholeVocablerHolder::StartAnIndexHandler(const QString &fileName, std::uint8_t mode)
{
    // Reset first, so that the old handler is destroyed before the new one is built; the
    // assignment alone would let both live for a moment.
    fIndexHandler.reset();
    fIndexHandler =
        std::make_unique<TIndexHandler>(this, mode, fileName, fStats.get(), fIndexWords.get());
    return true;
}

void T_WholeVocablerHolder::FreeIndexHandler()
{
    fIndexHandler.reset();
}

bool T_WholeVocablerHolder::SaveToFileWithIndexHandler(const QString &fname, std::int32_t cheight,
                                                       std::int32_t cwidth, std::int32_t pixels)
{
    // Kind 28: a result file that names its index as its parent.
    if (ListType() == lxlist::Relationships) {
        SaveAParentFilenameInExtraStuff(fIndexHandler->BaseFileName());
        return lx::SaveFileAtomically(fname, [&](QIODevice &f) {
            return StartSaveToFile(f, fname, cheight, cwidth, pixels) && SaveToStream(f);
        });
    }
    if (ListType() != lxlist::IndexWordList)
        return false;
    // The index files take the name as their base name; the notes travel in ".types".
    fIndexHandler->SetIndexFileNames(fname);
    fIndexHandler->SetupSortedWords();
    fIndexWords->CopyLemmasToIndex(*fIndexHandler);
    TMyStreamableStringlist notes = fIndexHandler->TypesStrings();
    // A note goes in only when no equal line is there: A, B from the handler and B, C here give A,
    // B, C.
    for (const QString &line : MainNotes())
        if (!notes.contains(line))
            notes.append(line);
    if (!fIndexHandler->Save(&notes, &fIndexWords->GridHeadings()))
        return false;
    // Cleared only after a successful save, so a failed one leaves the list marked as modified.
    fIndexWords->SetModifications(0);
    return true;
}

TLantrovexList_set T_WholeVocablerHolder::ModifiedListKinds() const
{
    TLantrovexList_set kinds = TLantrovexholder::ModifiedListKinds();
    if (fIndexHandler) {
        const TRelationshipsList *list = fIndexHandler->RelationshipsList();
        // The kind is used as a position in the set, so one beyond its size is skipped.
        if (list->ListType() < kinds.size() && DoesListModifiedMatter(list->Modifications()))
            kinds.set(list->ListType());
    }
    return kinds;
}

bool T_WholeVocablerHolder::ReadRelationshipsBody(QIODevice &s)
{
    // Reads in stream order and stops at the first failure; parts already read stay replaced.
    if (!lx::readBytes(s, &vocabler_settings, sizeof vocabler_settings) ||
        !MainNotes().ReadFromStream(s) || !ReadTextSettings(s) ||
        !fIndexHandler->RelationshipsList()->ReadFromStream(s))
        return false;
    SetLXBaseListsLCIDToTextSettingsLCID();
    fIndexHandler->RelationshipsList()->SetLCID(TextSettings().lang.lcid);
    return true;
}

bool T_WholeVocablerHolder::MergeRelationships(T_WholeVocablerHolder &other)
{
    return fIndexHandler && other.fIndexHandler &&
           fIndexHandler->RelationshipsList()->MergeWith(*other.fIndexHandler->RelationshipsList());
}
