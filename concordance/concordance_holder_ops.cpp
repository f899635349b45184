// The concordance holder's operations on its file lists, notes, search words and merges.

#include "concordance/concordance_holder.h"
#include "framework/chosenfilesbaseU_new.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <cstdlib>

namespace {

// A text's name as file names are compared: ignoring case.
QString nameKey(const QString &name)
{
    // Both sides of a lookup have to pass through here. A key made from the raw name would miss an
    // entry stored under its folded form.
    return name.toCaseFolded();
}

// The places of a file-name list by original number, as its PlaceOf finds them: a number at or
// beyond the order table's length is its own place; one the table lacks has none (-1).
class PlacesByOriginal
{
public:
    // The table is read once, here. A later change to the list's order table does not reach this
    // object, so a method that changes the list must not rely on one built before. With the table
    // [2, 0, 1], placeOf(2) is 0, placeOf(0) is 1 and placeOf(5) is 5.
    explicit PlacesByOriginal(const TKwickerFilenamelist &files)
        : m_tableSize(int(files.OriginalFilenumbers.size()))
    {
        // Walked from the end, so that the first place of a number is the one kept.
        m_places.reserve(m_tableSize);
        for (int p = m_tableSize - 1; p >= 0; --p)
            m_places.insert(files.OriginalFilenumbers[p], p);
    }
    int placeOf(int original) const
    {
        // Negative numbers also come back unchanged. A line with file number 0 asks for -1 and
        // gets -1, the same answer as for a number the table lacks.
        if (original < 0 || original >= m_tableSize)
            return original;
        return m_places.value(original, -1);
    }

private:
    int m_tableSize;
    QHash<int, int> m_places;
};

// The full name of the file of a line (its 1-based original number), or an empty text.
QString fileNameOfLine(const TKwickerFilenamelist &files, const PlacesByOriginal &places,
                       const TKwickerEntryRecBase &line)
{
    // Lines count files from 1 and the order table counts from 0, hence the subtraction. The name
    // is reached in two steps, number to place and place to entry; without an entry the empty text
    // tells callers that the line has no known text.
    const TKwickerFilenameEntry *e = files.Entry(places.placeOf(line.filenum_1_based_original - 1));
    return e ? e->FullFilename() : QString();
}

// The first place of each name in a file-name list.
QHash<QString, int> firstPlacesByName(const TKwickerFilenamelist &files)
{
    QHash<QString, int> out;
    out.reserve(files.Count());
    // Walked backwards because insert replaces an earlier value: with one name at places 2 and 7,
    // 7 is stored first and 2 then overwrites it. Names that differ only in case share a key.
    for (int p = files.Count() - 1; p >= 0; --p)
        if (const TKwickerFilenameEntry *e = files.Entry(p))
            out.insert(nameKey(e->FullFilename()), p);
    return out;
}

// A hit as a file-name repair matches it: byte position, word number and original file.
struct HitKey
{
    std::int32_t byte_position;
    std::int32_t word_num;
    // Compared as the bare number, not as a name, so two hits match only where both concordances
    // number that text alike.
    std::int32_t filenum;
    bool operator==(const HitKey &) const = default;
};

// QHash needs this beside operator==. Both must use the same three fields, or equal keys could
// hash differently and lookups would miss them.
size_t qHash(const HitKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.byte_position, k.word_num, k.filenum);
}

QString withoutTrailingZeros(const char16_t *text, int capacity)
{
    // The scan stops at the first zero or at the capacity, whichever comes first, so a completely
    // filled array without a closing zero is not read past its end.
    int n = 0;
    while (n < capacity && text[n] != 0)
        ++n;
    return QString::fromUtf16(text, n);
}

QString KwickerTagTreatmentToString(const TTextsett_rec32 &text)
{
    return QString::number(text.kwicker_tag_handling[0]);
}

} // namespace

// Recounts the hits of each text from the concordance lines. A line leads to its text by number,
// then name, then the first place of that name, so entries with the same name are counted together
// at the first. Texts that no line names stay in the list with 0 hits and have their names added
// to the unused texts.
void TConcordanceHolder::CheckBothTextFileListsUptoDate()
{
    TKwickerFilenamelist &files = *m_files;
    const bool showFull = m_concordance->ShowFullFilenamePath;
    // Full paths are switched on while names are compared, and the old setting is put back at the
    // end. A return added in between would leave the concordance changed.
    m_concordance->ShowFullFilenamePath = true;
    for (int p = 0; p < files.Count(); ++p)
        if (TKwickerFilenameEntry *e = files.Entry(p)) {
            // Marks and counts from an earlier run are wiped first. Otherwise a text whose lines
            // have all gone would still look used.
            e->SetStillInConcordance(false);
            e->SetHits(0);
        }
    const PlacesByOriginal places(files);
    const QHash<QString, int> byName = firstPlacesByName(files);
    // Hits are gathered by place in the list, so the list must not be reordered until they have
    // been written to the entries.
    QList<std::int32_t> lines(files.Count(), 0);
    ThrottledYield yield;
    for (int i = 0; i < m_concordance->Count(); ++i) {
        yield();
        const TConcordanceEntry *line = m_concordance->Line(i);
        if (!line)
            continue;
        const QString name = fileNameOfLine(files, places, line->data().base);
        const auto found = byName.constFind(nameKey(name));
        if (name.isEmpty() || found == byName.constEnd())
            continue;
        files.Entry(*found)->SetStillInConcordance(true);
        ++lines[*found];
    }
    // A text already among the unused ones is not added again.
    QSet<QString> unused;
    for (int i = 0; i < m_unused.Count(); ++i)
        unused.insert(nameKey(m_unused.Items(i)->data.filename));
    // The walk runs from the last place to the first, so newly unused texts are appended in
    // reverse list order. Each added name joins the set at once, which keeps a second entry of the
    // same name from being added.
    for (int p = files.Count() - 1; p >= 0; --p) {
        TKwickerFilenameEntry *e = files.Entry(p);
        if (!e)
            continue;
        if (e->EntryRec().other_data.StillInConcordance) {
            e->SetHits(lines[p]);
            continue;
        }
        if (unused.contains(nameKey(e->FullFilename())))
            continue;
        TUnusedFileRec rec;
        rec.filename = e->FullFilename();
        m_unused.Add(rec);
        unused.insert(nameKey(rec.filename));
    }
    // Sorting comes last because the counts above are tied to places, which the sort may change.
    files.Set1Sort(0, 1, false);
    files.DoASort(1, 0, files.Count() - 1);
    m_concordance->ShowFullFilenamePath = showFull;
}

// Gives lines back their text names by finding the same hits in a good concordance. The order
// matters: line names are noted first, then the placeholder entry is removed and places become the
// file numbers, and then each line is renumbered. A text known only to the good concordance is
// added to this list.
void TConcordanceHolder::repairFilenamesFrom(const QString &goodConcFilename)
{
    // This holder lives only until the method returns, so whatever is to be kept from it has to be
    // copied into this one.
    TConcordanceHolder good(OnGetCentreOfMainForm(), nullptr, TextTagHandler(),
                            TextTranslateTagHandler);
    good.CopyUnicodeSettingsFrom(*this);
    (void)good.ReadWholeFromFile(goodConcFilename, 1);
    for (TConcordanceList *list : {m_concordance.get(), good.m_concordance.get()}) {
        list->Set2ConcSorts(30, 18, 1);
        list->CompleteResort(TConcordanceList::HeaderColumnFromConcSort(30));
    }
    TKwickerFilenamelist &files = *m_files;
    // Each line's text by name, before the list changes: a line without a counterpart in the
    // good concordance keeps its own text.
    QStringList lineNames;
    {
        const PlacesByOriginal places(files);
        // One name is stored per line, an empty one for a missing line, so that lineNames[i]
        // belongs to line i. The sorting above therefore has to be finished before this point.
        lineNames.reserve(m_concordance->Count());
        for (int i = 0; i < m_concordance->Count(); ++i) {
            const TConcordanceEntry *line = m_concordance->Line(i);
            lineNames.append(line ? fileNameOfLine(files, places, line->data().base) : QString());
        }
    }
    // Only the file part of the name is compared, so the placeholder is recognised in whatever
    // folder it stands. At most one entry is removed, the last one of that name.
    for (int p = files.Count() - 1; p >= 0; --p)
        if (const TKwickerFilenameEntry *e = files.Entry(p))
            if (QFileInfo(e->FullFilename())
                    .fileName()
                    .compare(QStringLiteral("lost_filename.txt"), Qt::CaseInsensitive) == 0) {
                files.Remove(p);
                break;
            }
    // From here on a line names its text by place.
    for (int p = 0; p < files.Count(); ++p)
        files.SetOriginalFilenumber(p);

    // The first good line of each hit, in the good concordance's order: one pass over each
    // list gives the matches a search from the top for every line would give.
    QHash<HitKey, int> goodLines;
    TConcordanceList &goodList = *good.m_concordance;
    goodLines.reserve(goodList.Count());
    for (int g = goodList.Count() - 1; g >= 0; --g)
        if (const TConcordanceEntry *line = goodList.Line(g)) {
            const TKwickerEntryRecBase &b = line->data().base;
            goodLines.insert(HitKey{b.byte_position, b.word_num, b.filenum_1_based_original}, g);
        }
    const PlacesByOriginal goodPlaces(*good.m_files);
    // Not const, because texts added in the loop below are entered here too. The next line from
    // the same text then finds it instead of adding it again.
    QHash<QString, int> byName = firstPlacesByName(files);
    ThrottledYield yield;
    for (int i = 0; i < m_concordance->Count(); ++i) {
        yield();
        TConcordanceEntry *line = m_concordance->Line(i);
        if (!line)
            continue;
        // The key below uses the line's old file number, so the match must be looked up before
        // that number is overwritten.
        TKwickerEntryRecBase &b = line->mutableData().base;
        const auto match =
            goodLines.constFind(HitKey{b.byte_position, b.word_num, b.filenum_1_based_original});
        // Stays null both when no good line matches and when the matching line has no file entry.
        // The two cases are then treated alike.
        const TKwickerFilenameEntry *goodEntry = nullptr;
        if (match != goodLines.constEnd()) {
            const TKwickerEntryRecBase &goodBase = goodList.Line(*match)->data().base;
            goodEntry =
                good.m_files->Entry(goodPlaces.placeOf(goodBase.filenum_1_based_original - 1));
        }
        if (!goodEntry) {
            // No counterpart: the line stays with its own text, or with none when that was the
            // lost one.
            const auto own = byName.constFind(nameKey(lineNames[i]));
            // Places count from 0 and line numbers from 1, so place 4 is written as 5. The
            // placeholder's name was removed before byName was built, so its lines are not found
            // and get 0, which no text has.
            b.filenum_1_based_original = own == byName.constEnd() ? 0 : *own + 1;
            continue;
        }
        const QString key = nameKey(goodEntry->FullFilename());
        auto place = byName.constFind(key);
        if (place == byName.constEnd()) {
            // The entry is made from the good record but belongs to this list. The iterator is
            // taken anew from insert, since inserting can rehash the table and invalidate the old
            // one.
            const int added =
                files.Add(TKwickerFilenameEntry::CreateCopy(&files, goodEntry->EntryRec()));
            place = byName.insert(key, added);
        }
        b.filenum_1_based_original = *place + 1;
        files.SetOriginalFilenumber(*place);
    }
    m_concordance->Dud_CNC_Filenames_found = false;
    files.EnsureOrderTableAllocated();
}

// Builds a report of the texts with hits and the texts without, then hands it over as a list of
// lines. Chosen from the menu, it first repairs the names if a good file is given and then
// recounts; the repair must come first because the recount finds texts through the lines' file
// numbers. Otherwise both lists are reported as they stand.
void TConcordanceHolder::CopyFilenameDetailsToNotepad(const QString &AGoodConcFilename,
                                                      bool as_menu_choice)
{
    if (as_menu_choice) {
        if (!AGoodConcFilename.isEmpty() && QFileInfo(AGoodConcFilename).isFile())
            repairFilenamesFrom(AGoodConcFilename);
        CheckBothTextFileListsUptoDate();
    }
    QStringList typed;
    for (int i = 0; i < fSWs.Count(); ++i)
        typed.append(fSWs.TypedInWord(i));
    // All search words share one pair of quotes: cat and dog become "cat dog".
    const QString quoted = QLatin1Char('"') + typed.join(QLatin1Char(' ')) + QLatin1Char('"');
    QStringList lines;
    lines.append(lx::FormatRes(u"_LXConcordancingX", {quoted}));
    lines.append(lx::FormatRes(u"_LXNTextsContainX", {double(m_files->Count()), quoted}));
    for (int i = 0; i < m_files->Count(); ++i) {
        const TKwickerFilenameEntry *e = m_files->Entry(i);
        if (!e)
            continue;
        const std::int32_t hits = e->EntryRec().other_data.hits_this_file;
        // One row per text, with tabs between its number and name, its word count and its hits. A
        // single hit has a wording of its own.
        lines.append(
            lx::Format(QStringLiteral("(%0.n) %s"), {double(i + 1), e->FullFilename()}) +
            QLatin1Char('\t') +
            lx::FormatRes(u"_LXNmanyWords", {double(e->EntryRec().words_in_source_file)}) +
            QLatin1Char('\t') +
            (hits == 1 ? lx::Res(u"_LX1hit") : lx::FormatRes(u"_LXNHits", {double(hits)})));
    }
    lines.append(lx::FormatRes(u"_LXNTextsDoNotContainX", {double(m_unused.Count()), quoted}));
    for (int i = 0; i < m_unused.Count(); ++i) {
        const TUnusedFileRec &u = m_unused.Items(i)->data;
        QString line = lx::Format(QStringLiteral("(%0.n) %s"), {double(i + 1), u.filename});
        // The word count is left out unless it is above 0; the recount, for one, adds unused texts
        // by setting the file name alone.
        if (u.old.wordcount > 0)
            line += QLatin1Char('\t') + lx::FormatRes(u"_LXNmanyWords", {double(u.old.wordcount)});
        lines.append(line);
    }
    // An empty name means there is nothing to refer to later, so no note is added.
    const QString name = CopyFilenamesInfoToNotepad(lines);
    if (!name.isEmpty())
        AddOneLaterNote(ListTypeAsString(lxlist::TextStatistics) + QStringLiteral(": ") + name,
                        QStringLiteral("CopyFilenameDetailsToNotepad"));
}

// Replaces the chosen texts with the texts of this concordance. True needs at least one addition,
// no text refused or missing from disk, and a final file count equal to the additions. With three
// texts of which one is gone, the other two are still added but the result is false.
bool TConcordanceHolder::CopyFilenamesToChosenTexts(TLXFileDetails &ChosenTexts)
{
    ChosenTexts.ClearThem();
    int added = 0;
    bool allAdded = true;
    ThrottledYield yield;
    for (int i = 0; i < m_files->Count(); ++i) {
        yield();
        const TKwickerFilenameEntry *e = m_files->Entry(i);
        if (!e)
            continue;
        const QFileInfo info(e->FullFilename());
        if (info.isFile() && ChosenTexts.ToolAddAFile(e->FullFilename()))
            ++added;
        else
            allAdded = false;
    }
    return added > 0 && allAdded && ChosenTexts.FileCount() == added;
}

// Replaces the holder's search words with a list without repeats, keeping the first of each, and
// tells the concordance how many searches to expect.
void TConcordanceHolder::CopySearchWordItemsToFSWSEtc(const TSearchWordItems &Asearchworditems,
                                                      const TConcSearchWordExtras &extras)
{
    fSWs = TSearchWordItems(extras.lcid);
    fSWsExtras = extras;
    for (int i = 0; i < Asearchworditems.Count(); ++i) {
        const TSearchWordRec &rec = Asearchworditems.GetSWR(i);
        if (TypeInIndexOf(fSWs, rec.first) >= 0)
            continue;
        // The one-character text only makes a new last place; PutSWR then overwrites it with the
        // complete record.
        fSWs.AddedSearchWords(QStringLiteral("\u0001"));
        fSWs.PutSWR(fSWs.Count() - 1, rec);
    }
    // Counted on the list passed in, repeats included, and not on the shortened copy.
    // TConcordanceList::EnoughLines multiplies by this number.
    const int planned = SearchesPlannedCount(Asearchworditems);
    m_concordance->fsearch_words_to_seek = planned;
    // The counters only grow, and existing counts stay: 3 counters with 5 searches planned gain
    // two zeros, while 2 planned leaves all 3.
    if (m_concordance->sws_found_counter.size() < planned)
        m_concordance->sws_found_counter.resize(planned, 0);
}

// Joins another concordance to this one: lines first, then file names, then search words, and last
// the numbers in the added lines that refer to both. The other holder is altered on the way: its
// lines get merge numbers and its file list loses the texts held here.
bool TConcordanceHolder::MergeWith(TLantrovexholder &another, const QString &anothersFilename)
{
    auto *other = dynamic_cast<TConcordanceHolder *>(&another);
    if (!other || other == this)
        return false;
    TConcordanceList &theirLines = *other->m_concordance;
    TKwickerFilenamelist &theirFiles = *other->m_files;
    // Lines from this index on are taken to be the added ones, so the count must be read before
    // the merge.
    const int before = m_concordance->Count();

    // What is kept of each of their lines, by its place there counted from 1.
    TConcEntryMergeRecList kept;
    {
        const PlacesByOriginal theirPlaces(theirFiles);
        for (int j = 0; j < theirLines.Count(); ++j) {
            TConcordanceEntry *line = theirLines.Line(j);
            if (!line)
                continue;
            TKwickerEntryRecBase &b = line->mutableData().base;
            // Counting from 1 leaves 0 and below to mean a line without a kept record. The text
            // name and search word are kept as texts because the list merge shifts both numbers,
            // after which they no longer lead to the other holder's entries.
            b.merge_num = j + 1;
            const int sw = b.sw_number;
            kept.Add(TConcEntryMergeRec{
                j + 1, fileNameOfLine(theirFiles, theirPlaces, b),
                sw >= 0 && sw < other->fSWs.Count() ? other->fSWs.TypedInWord(sw) : QString()});
        }
    }
    // A failure here leaves before this holder's file names, search words and settings are
    // touched.
    if (!m_concordance->MergeWith(theirLines))
        return false;

    // Their texts that this list holds already are not added again; the others take numbers
    // after this list's, which are the places they are appended at.
    const QHash<QString, int> mine = firstPlacesByName(*m_files);
    // Going backwards, a removal moves only places already visited. This must precede the
    // numbering below, so that the remaining texts get consecutive numbers: with 10 texts here and
    // 3 left there, they become 10, 11 and 12.
    for (int p = theirFiles.Count() - 1; p >= 0; --p)
        if (const TKwickerFilenameEntry *e = theirFiles.Entry(p))
            if (mine.contains(nameKey(e->FullFilename())))
                theirFiles.Remove(p);
    for (int p = 0; p < theirFiles.Count(); ++p)
        if (TKwickerFilenameEntry *e = theirFiles.Entry(p))
            e->SetOriginalNumber(m_files->Count() + p);
    // The result is kept rather than acted on at once, so the lines are still renumbered after a
    // failure; it counts in the return value.
    const bool filesMerged = m_files->MergeWith(theirFiles);
    m_files->EnsureOrderTableAllocated();

    // The added lines take this list's file numbers and search-word numbers, each from the
    // record kept under its merge number.
    for (int i = 0; i < other->fSWs.Count(); ++i)
        if (TypeInIndexOf(fSWs, other->fSWs.TypedInWord(i)) < 0) {
            fSWs.AddedSearchWords(QStringLiteral("\u0001"));
            fSWs.PutSWR(fSWs.Count() - 1, other->fSWs.GetSWR(i));
        }
    QHash<QString, int> searchWords;
    // Backwards again, so that the lowest index wins if two words are typed alike.
    for (int i = fSWs.Count() - 1; i >= 0; --i)
        searchWords.insert(fSWs.TypedInWord(i), i);
    // Built after the file merge, so it covers the texts of both lists.
    const QHash<QString, int> byName = firstPlacesByName(*m_files);
    ThrottledYield yield;
    for (int i = before; i < m_concordance->Count(); ++i) {
        yield();
        TConcordanceEntry *line = m_concordance->Line(i);
        if (!line || line->data().base.merge_num <= 0)
            continue;
        TKwickerEntryRecBase &b = line->mutableData().base;
        const int k = kept.IndexOfN(b.merge_num);
        if (k < 0)
            continue;
        const TConcEntryMergeRec &rec = kept.Items(k)->data;
        const auto place = byName.constFind(nameKey(rec.full_filename));
        if (place != byName.constEnd())
            if (const TKwickerFilenameEntry *e = m_files->Entry(*place))
                b.filenum_1_based_original = e->EntryRec().other_data.zero_based_filename_num + 1;
        // A word found in neither list gives -1, and so does an empty text unless such a word is
        // listed.
        b.sw_number = searchWords.value(rec.search_word, -1);
    }

    // Running words and merge counts are summed, but the line count is read from the merged list
    // itself. The list then gets a copy, so its settings agree with the holder's.
    fSettings.running_words += other->fSettings.running_words;
    fSettings.merge_count += other->fSettings.merge_count;
    fSettings.n_lines = m_concordance->Count();
    m_concordance->concSettings = fSettings;
    // Every entry now carries a number of its own that the lines name.
    m_files->OriginalFilenumbersKnown = true;
    // With the numbers marked as known, this call returns at once and the numbers given above
    // stand.
    m_concordance->RebuildFilenameFilenumbersFromConcLines(*m_files);
    m_files->EnsureOrderTableAllocated();
    // Needs the final file numbers, since it counts the hits of old and added lines alike through
    // them.
    CheckBothTextFileListsUptoDate();
    // The base class's merge is reached only if the file names were merged.
    return filesMerged && TLantrovexholder::MergeWith(another, anothersFilename);
}

// Writes the settings and findings as notes, after those of the base class. Optional parts appear
// only when in use, and minimal processing ends the notes before the collocate settings and the
// result counts.
void TConcordanceHolder::AddTextSettingsNotes()
{
    TLantrovexholder::AddTextSettingsNotes();
    const TConcSettingsRec32 &r = fSettings;
    AddNoteDetails(m_concordance->DetailsOfCurrentSettings(), 1);
    if (m_unused.Count() > 0) {
        QStringList unused{
            lx::Res(u"_LXTextFiles") + QStringLiteral(": ") +
            lx::FormatRes(u"_LXTotalXEquals",
                          {lx::FormatRes(u"_LXXNotFound", {lx::Res(u"_LXSearchWord")}),
                           double(m_unused.Count())})};
        for (const QString &name : NotFoundFilesForNotesList)
            unused.append(lx::FormatRes(u"_LXNotFoundIn", {name}));
        unused.append(lx::Res(u"_LXSaveTextFileDataCanList"));
        AddNoteDetails(unused, 2);
    }
    const auto one = [this](const QString &line) { AddNoteDetails({line}, 2); };
    one(lx::FormatRes(u"_LXNmanyCharactersSavedPerEntry", {double(r.characters_to_save_on_disk)}));
    const TCollocHorizons colloc = HorizonsOf(r.collocate_horizons);
    const TCollocHorizons context = HorizonsOf(r.context_horizons);
    one(lx::FormatRes(u"_LXNounXToY", {lx::Res(u"_LXCollocateHorizons"),
                                       lx::Res(u"_LXL") + QString::number(colloc.left),
                                       lx::Res(u"_LXR") + QString::number(colloc.right)}));
    if (r.context_words_in_use) {
        one(lx::Res(u"_LXContextPlain") + QStringLiteral(": ") +
            withoutTrailingZeros(r.context_words, 81));
        const QString horizons = lx::Res(u"_LXContextHorizons") + QStringLiteral(": ");
        // A single horizon lies on one side, its sign giving the side: 5 is shown as 5 on the
        // right, -3 as 3 on the left. Zero means that the separate left and right horizons apply.
        // The value is widened to 64 bits before its sign is changed, because the lowest 32-bit
        // number has no positive counterpart.
        if (r.context_horizon > 0)
            one(lx::FormatRes(u"_LXAdjNoun",
                              {horizons, lx::Res(u"_LXR") + QString::number(r.context_horizon)}));
        else if (r.context_horizon < 0)
            one(lx::FormatRes(
                u"_LXAdjNoun",
                {horizons, lx::Res(u"_LXL") + QString::number(-qint64(r.context_horizon))}));
        else
            one(lx::FormatRes(u"_LXNounXToY",
                              {horizons, lx::Res(u"_LXL") + QString::number(context.left),
                               lx::Res(u"_LXR") + QString::number(context.right)}));
    }
    if (r.exclusion_words_in_use)
        one(lx::Res(u"_LXExcluding") + QStringLiteral(":") +
            withoutTrailingZeros(r.exclusion_words, 81));
    one(lx::FormatRes(u"_LXXWordClusters",
                      {int(r.cluster_window_left), int(r.cluster_window_right)}));
    if (TextSettings().ignore_tags.opening[0] != 0)
        one(lx::Res(u"_LXTagTreatment") +
            lx::Format(QStringLiteral("= %s"), {KwickerTagTreatmentToString(TextSettings())}));
    // Everything below concerns collocates, patterns, clusters, plots and timelines, and is
    // skipped after minimal processing.
    if (GetFastMinimalProcessing()) {
        one(lx::Res(u"_LXMinimalProcessing"));
        return;
    }
    one(lx::FormatRes(u"_LXCurrentXSettings", {lx::Res(u"_LXCollocate")}));
    AddNoteDetails(
        {QString(), CollocateStopAtStr(r.collocates_stop_at),
         lx::FormatRes(u"_LXMinimumLengthLetters", {int(r.min_collocate_length)}),
         lx::FormatRes(u"_LXMinimumXIs",
                       {lx::Res(u"_LXFrequency"), double(r.min_collocate_frequency)}),
         lx::FormatRes(u"_LXMinimumXIs", {lx::Res(u"_LXTexts"), double(r.min_collocate_texts)}),
         lx::FormatRes(u"_LXFunctionNFound",
                       {lx::Res(u"_LXCollocates"), double(m_collocates->Count())})},
        2);
    const std::pair<const char16_t *, int> found[] = {{u"_LXPatterns", m_patterns->Count()},
                                                      {u"_LXClusters", m_clusters->Count()},
                                                      {u"_LXPlots", m_plot->Count()},
                                                      {u"_LXTimelines", m_timeline->Count()}};
    for (const auto &[list, count] : found)
        one(lx::FormatRes(u"_LXFunctionNFound", {lx::Res(list), double(count)}));
}
