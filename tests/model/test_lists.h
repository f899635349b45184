/*
 * Gives tests a word-and-frequency entry, two list classes made from one template, and a holder
 * that owns a main list and a further one. The template adds frequency order, appending and
 * reading of the words to whichever base it is given. The holder registers both lists, and its
 * save and read methods pass through the same blocks in the same order, so a change to one needs
 * the same change in the other. A save also notes where its blocks start and can be stopped at a
 * chosen one.
 */
#pragma once

// Small list, entry and holder classes that exercise the result model's bases the way the
// tools' own classes do.

#include "model/work_derived.h"
#include "runtime/streams.h"

#include <QList>
#include <QString>

namespace lxtest {

// An entry with a word and a frequency.
class WordEntry : public TLXBaseListObject
{
public:
    using TLXBaseListObject::TLXBaseListObject;

    QString word;
    std::int32_t freq = 0;

    QString MainWordOnly() const override { return word; }
    // The view points into word's own buffer, so it holds until word changes or the entry is
    // destroyed.
    QStringView MainWordAsPointer() const override { return word; }
    std::int32_t MainWordFrequency() const override { return freq; }
    void SetAWordAsString(int, int, const QString &text) override { word = text; }
    void ZeroTheDataRec() override
    {
        TLXBaseListObject::ZeroTheDataRec();
        word.clear();
        freq = 0;
    }
    bool SaveToStream(QIODevice &s) const override
    {
        return WriteAString(s, word) && lx::writeLE(s, freq);
    }
    bool ReadFromStream(QIODevice &s) override
    {
        // Same order as SaveToStream. If the frequency can't be read, word has already been
        // replaced, so a failed read can leave the entry half filled.
        return ReadAString(s, word) && lx::readLE(s, freq);
    }
};

inline TLXEntryClass wordEntryClass()
{
    // WordListOf casts entries to WordEntry without a check; handing this function to both list
    // classes keeps those casts valid.
    return [](TLXBaseDataClass *list, TLXBaseHolder *holder) {
        return std::make_unique<WordEntry>(list, holder);
    };
}

// Sort systems of the test lists: 0 the word, 2 the frequency.
template <class Base> class WordListOf : public Base
{
public:
    using Base::Base;

    std::uint8_t HeaderColumnToSortNeeded(TSortLevel level, int column) const override
    {
        return column == 2 ? 2 : Base::HeaderColumnToSortNeeded(level, column);
    }
    int CompareWithBase(const TLXBaseListObject &entry, int level) const override
    {
        if (this->SortSystem(level) == 2) {
            const auto *base = static_cast<const WordEntry *>(this->SortBase(level));
            const auto &e = static_cast<const WordEntry &>(entry);
            // Frequency 3 against a base of 10 gives -1, 10 against 3 gives 1. Comparing instead
            // of subtracting cannot overflow.
            return e.freq < base->freq ? -1 : (e.freq > base->freq ? 1 : 0);
        }
        return Base::CompareWithBase(entry, level);
    }

    WordEntry *At(int i) const { return static_cast<WordEntry *>(this->Get(i)); }
    int AddWord(const QString &word, std::int32_t freq)
    {
        auto e = std::make_unique<WordEntry>(this, this->Holder());
        e->word = word;
        e->freq = freq;
        return this->Add(std::move(e));
    }
    QStringList Words() const
    {
        QStringList out;
        // An empty slot still adds an item, so positions in the result match positions in the
        // list.
        for (int i = 0; i < this->Count(); ++i)
            out.append(At(i) ? At(i)->word : QStringLiteral("<empty>"));
        return out;
    }
};

class TestEldest : public WordListOf<TLXEldestSister>
{
public:
    explicit TestEldest(TLXBaseHolder *holder, TLantrovexList kind = 5)
        : WordListOf<TLXEldestSister>(holder, wordEntryClass(), CurrentSignature(0), kind, 0)
    {
    }
};

class TestYounger : public WordListOf<TLXYoungerSister>
{
public:
    TestYounger(TLXBaseHolder *holder, TLXEldestSister *elder, TLantrovexList kind = 14)
        : WordListOf<TLXYoungerSister>(holder, elder, wordEntryClass(), CurrentSignature(0), kind,
                                       0)
    {
    }
};

// A holder with a main list and a further list whose body uses every building block.
class TestHolder : public TLantrovexholder
{
public:
    explicit TestHolder(const TTextsett_rec32 &settings = {}, TOnMainListEntriesKnown known = {})
        : TLantrovexholder({}, std::move(known), settings, nullptr, nullptr), main(this),
          further(this, &main)
    {
        SetListType(lxlist::WordList);
        // Called here because both lists now exist and their addresses can be registered.
        ClearLXBaseLists();
    }

    void ClearLXBaseLists() override
    {
        TLantrovexholder::ClearLXBaseLists();
        LXBaseLists().Add(&main, OnGetCentreOfMainForm());
        LXBaseLists().Add(&further, OnGetCentreOfMainForm());
    }
    TLXEldestSister *EldestSister() const override { return const_cast<TestEldest *>(&main); }

    // Where each block of the body began in the last save.
    QList<std::pair<QString, qint64>> blocks;
    TLX_salienta_settings_type32 keyWordSettings{};
    // Fails the save once this block has been written (empty: never).
    QString failAfter;

    bool SaveToStream(QIODevice &s) override
    {
        blocks.clear();
        SetLantrovexHolderMainListCount(main.Count());
        // Notes the block's start, then returns false for the name in failAfter, which ends the &&
        // chain below: with "notes", the base's part is written and the notes are not. "end" has
        // no block of its own; it marks where the keywords stop.
        auto mark = [&](const char *name) {
            blocks.append({QString::fromLatin1(name), s.pos()});
            return failAfter != QString::fromLatin1(name);
        };
        return mark("extra") && TLantrovexholder::SaveToStream(s) && mark("notes") &&
               MainNotes().SaveToStream(s) && mark("text") && SavedTextSettings(s) &&
               mark("main") && main.SaveToStream(s) && mark("further") && further.SaveToStream(s) &&
               mark("colours") && SavedColours(s) && mark("keywords") &&
               SLSettingsSaved(s, keyWordSettings) && mark("end");
    }

    bool ReadWholeFromStream(QIODevice &s) override
    {
        main.Clear();
        further.Clear();
        // The && order matters: the version number for ReadColours is fetched after the base has
        // read its part.
        return TLantrovexholder::ReadWholeFromStream(s) && MainNotes().ReadFromStream(s) &&
               ReadTextSettings(s) && main.ReadFromStream(s) && further.ReadFromStream(s) &&
               ReadColours(s, LantrovexHolderVersionNumber()) && SLSettingsRead(s, keyWordSettings);
    }

    // Declared before further, which is built with a pointer to it and is destroyed first.
    TestEldest main;
    TestYounger further;
};

} // namespace lxtest
