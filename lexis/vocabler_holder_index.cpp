// The word-list holder's index handler: starting it and saving the index it holds.

#include "lexis/index_handler.h"
#include "lexis/vocabler_holder.h"

bool T_WholeVocablerHolder::StartAnIndexHandler(const QString &fileName, std::uint8_t mode)
{
    fIndexHandler.reset();
    fIndexHandler =
        std::make_unique<TIndexHandler>(this, mode, fileName, fStats.get(), fIndexWords.get());
    return true;
}

void T_WholeVocablerHolder::FreeIndexHandler()
{
    fIndexHandler.reset();
}

bool T_WholeVocablerHolder::SaveToFileWithIndexHandler(const QString &fname)
{
    if (ListType() != lxlist::IndexWordList)
        return false;
    // The index files take the name as their base name; the notes travel in ".types".
    fIndexHandler->SetIndexFileNames(fname);
    fIndexHandler->SetupSortedWords();
    TMyStreamableStringlist notes = fIndexHandler->TypesStrings();
    for (const QString &line : MainNotes())
        if (!notes.contains(line))
            notes.append(line);
    if (!fIndexHandler->Save(&notes, &fIndexWords->GridHeadings()))
        return false;
    fIndexWords->SetModifications(0);
    return true;
}
