/*
 * Builds one detailed consistency list out of many saved word lists, which may be plain files or
 * members of zip archives. MakeDetailedConsistencyList counts the inputs, then passes each opened
 * stream to ConsistencyRun::readOne, which checks it, adds its words to a shared tree as one more
 * column and merges the rest of its holder into the main one. The size of the run's table is the
 * column number of the next word list, so a rejected one leaves no gap. When reading ends, the
 * tree is traversed first, and the names, totals and coefficients of the word-list pairs are
 * filled in after it. Panic and busy state are globals that called code also changes, so their
 * order around the calls matters.
 */
#include "lexis/detailed_consistency_make.h"

#include "lexis/vocabler_holder.h"
#include "model/model_hooks.h"
#include "platform/dialogs/dialogs.h"
#include "platform/files/file_tests.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/zip/zip_archive.h"
#include "runtime/run_notes.h"
#include "runtime/shuffled_numbers.h"
#include "runtime/stats/maths_routines.h"
#include "runtime/stats/saturated_sum.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <new>
#include <vector>

QStringList SortedListOfShortFilenamesWithin(const lx::zip::ZipArchive &archive)
{
    QStringList lines;
    const qint64 n = archive.entryCount();
    for (qint64 i = 0; i < n; ++i) {
        if (archive.isFolderEntry(i))
            continue;
        const QString stored = archive.entryName(i);
        // Without a slash lastIndexOf gives -1, so mid starts at 0 and keeps the whole name.
        const QString shortName = stored.mid(stored.lastIndexOf(u'/') + 1);
        lines.append(shortName + u'\t' + stored);
    }
    std::sort(lines.begin(), lines.end(), [](const QString &a, const QString &b) {
        // The whole line is compared, tab included. A tab sorts before printable characters, so
        // "ab" comes before "abc". The exact comparison settles lines that differ only in case,
        // which makes the order the same on every run.
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return lines;
}

bool SamePrimaryLanguage(std::int32_t lcid1, std::int32_t lcid2)
{
    // US English 0x0409 and UK English 0x0809 both leave 0x009 and so match.
    return (lcid1 & 0x3FF) == (lcid2 & 0x3FF);
}

QString DetailedConsistencyResultName(const QString &name, int wordLists, const QDateTime &when)
{
    // "lists/a.zip" gives the folder "lists/"; a name without a slash gives an empty folder and so
    // a bare file name.
    const qsizetype slash = name.lastIndexOf(u'/');
    const QString folder = slash >= 0 ? name.left(slash + 1) : QString();
    // 5 March, 14:07 becomes 05031407. Year and seconds are left out, so two runs in one minute
    // with the same folder and count get the same name.
    return lx::Format(QStringLiteral("%s%s_(%d_%s)_%s"),
                      {folder, lx::Res(u"_LXConsistency"), wordLists, lx::Res(u"_LXFiles"),
                       when.toString(QStringLiteral("ddMMhhmm"))});
}

namespace {

// One word list taken in.
struct WordListRecord
{
    QString label; // the name without folder
    // Taken before the words are cleared; it later serves as the file's total in each relation.
    std::int32_t entries = 0;
};

// The state of one run of MakeDetailedConsistencyList.
struct ConsistencyRun
{
    ConsistencyRun(T_WholeVocablerHolder &h, TDetailedConsistencyList &l,
                   TDetailedConsistencyTree &t)
        : holder(h), list(l), tree(t)
    {
    }

    // The three references belong to the caller and have to outlive the run.
    T_WholeVocablerHolder &holder;
    TDetailedConsistencyList &list;
    TDetailedConsistencyTree &tree;
    // A word list's place here is its column number in the tree, the headings and the per-file
    // counts.
    std::vector<WordListRecord> table;
    QStringList labels;
    QSet<QString> sourceTexts;
    bool distinctTexts = true;
    bool capitalise = true;
    std::int32_t minimumFrequency = 0;
    // Kept in 64 bits while adding, and narrowed only when it goes into merged_entry_count.
    std::int64_t typeSum = 0;
    int expected = 0;
    // The tree's item of each word met so far, as the word lists spell it: a word is
    // capitalised (a locale call) and looked up in the tree once. Kept for one language.
    QHash<QString, TDetailedConsistencyTreeItem *> items;
    std::int32_t itemsLcid = 0;

    // Reads one word list from s under name (k: its number from 1). Gives false when it was
    // not taken in; fails names it.
    bool readOne(const QString &name, int k, QIODevice &s);
};

// Every check that can reject a word list comes before the table and tree are touched. From the
// push into the table onwards the list counts as taken in, even if a stop cuts its words short.
bool ConsistencyRun::readOne(const QString &name, int k, QIODevice &s)
{
    if (global_panic_state > 1)
        return false;
    // A new holder clears the panic state; a stop asked for stays.
    const int panic = global_panic_state;
    T_WholeVocablerHolder temp({}, {}, holder.TextTagHandler());
    global_panic_state = panic;
    TCheckSignature header{};
    // The signature is read from the start of the stream, so the header has to be given to temp by
    // SetCheck before the rest is read.
    if (!s.seek(0) || !ReadCheckSignature(s, header) ||
        header.signature != CurrentSignature(current_tool_var))
        return false;
    temp.SetCheck(header);
    const bool read = temp.ReadWholeFromStream(s);
    // Reading a holder clears the busy flag; the run is still busy.
    Global_Busy_Dont_Show_Data = true;
    if (!read || temp.ListType() != lxlist::WordList)
        return false;
    TLXVocabler &words = *temp.MainListOfKind(lxlist::WordList);
    TLXStatsList &stats = *temp.StatsList();

    // Texts met in an earlier word list clear the distinct-texts flag.
    if (distinctTexts) {
        // Texts are told apart by their full filename, and rows without one are passed over. Once
        // the flag has dropped, later word lists skip this scan.
        for (int i = 0; i < stats.Count(); ++i) {
            const QString text = stats.StatsRowFullFilename(i);
            if (text.isEmpty())
                continue;
            if (!table.empty() && sourceTexts.contains(text))
                distinctTexts = false;
            sourceTexts.insert(text);
        }
    }

    // The first word list decides the language: one in a favourite language other than the
    // holder's switches the holder to it. Later word lists of another language are left out.
    const Tfixed_lang_details32 lang = temp.TextSettings().lang;
    const std::int32_t holderLcid = holder.TextSettings().lang.lcid;
    if (!SamePrimaryLanguage(lang.lcid, holderLcid)) {
        // If the first word list's language is no favourite, the holder stays as it was and the
        // list is rejected. The table is then still empty, so the next word list is treated as the
        // first.
        if (table.empty()) {
            const int favourite = GetIndexOfFavouriteLanguageLCID(lang.lcid);
            Tfixed_lang_details32 rec{};
            if (favourite >= 0 && GetAFavouriteLanguage(favourite, &rec))
                holder.SetTextSettings_Language(rec);
        }
        if (!table.empty() || !SamePrimaryLanguage(lang.lcid, holder.TextSettings().lang.lcid))
            return false;
    }

    lx::modelShortMessage(name);
    // The product is formed in 64 bits before dividing: the third of 8 word lists shows 300 / 8 =
    // 37 percent. The lower bound of 1 keeps zero out of the division.
    list.ReportProgressPercent(int(qint64(k) * 100 / std::max(expected, 1)));
    MyYieldProcess();
    const QString label = QFileInfo(name).fileName();
    typeSum += stats.Overall_stats.Int(lxstats::Types);
    // This must come before the push: the size is still the number of earlier word lists, so the
    // first one gets column 0.
    tree.current_file = std::int32_t(table.size());
    table.push_back({label, words.Count()});

    // The full locale is compared, not just the primary language, because capitalising depends on
    // it.
    if (itemsLcid != holder.TextSettings().lang.lcid) {
        items.clear();
        itemsLcid = holder.TextSettings().lang.lcid;
    }
    const bool countTexts = list.settings.count_texts != 0;
    // Words are visited in shuffled order, so a sorted word list does not reach the tree in sorted
    // order, the case in which an unbalanced search tree grows into a chain.
    const TShuffledNumbers order(words.Count());
    for (std::int32_t place = 0; place < order.Count(); ++place) {
        if (global_panic_state != 0)
            break;
        if (place % 1024 == 0)
            list.ReportProgressPercent(int(qint64(place) * 100 / std::max(order.Count(), 1)));
        const int index = order.Number(place);
        const TVocablerEntry *e = words.At(index);
        // The minimum is tested against the entry's own frequency, before its joined forms are
        // added.
        if (!e || e->data.freq < minimumFrequency)
            continue;
        // An entry with frequency 10 and joined forms of 4 and 3 gives value 17 and lemmas 7. When
        // texts are counted, the same sums are made from text counts.
        std::int64_t value = countTexts ? e->data.n_texts : e->data.freq;
        std::int64_t lemmas = 0;
        for (const auto &form : words.GetJoinListAndDetails(index))
            lemmas += countTexts ? form->MainNTexts() : form->MainWordFrequency();
        value += lemmas;
        // The key is the spelling before capitalising, so several keys may lead to one item. A
        // null item is remembered too, and its word is then passed over without a second lookup.
        auto it = items.constFind(e->data.word);
        if (it == items.constEnd()) {
            QString word = e->data.word;
            if (capitalise)
                holder.Capitalised(word, true);
            it = items.insert(e->data.word, tree.ItemOfWord(word));
        }
        if (it.value())
            tree.AddToItem(*it.value(), lx::saturatedAdd(0, value), lx::saturatedAdd(0, lemmas));
    }

    labels.append(QFileInfo(label).completeBaseName());
    list.per_file_counts.push_back(stats.TotalTokens());
    // The entries are already in the tree, so they are dropped before the merge. The statistics
    // have to be read before this point.
    words.Clear();
    (void)holder.MergeWith(temp, name);
    return true;
}

} // namespace

// One unreadable input does not end the run: its name goes into dud_compute_files and from there
// into the notes. A stop keeps the word lists read so far and still finishes the list, with a true
// result if there was at least one.
bool T_WholeVocablerHolder::MakeDetailedConsistencyList(const QStringList &names)
{
    // Every way out of this method has to clear this flag again.
    Global_Busy_Dont_Show_Data = true;
    Global_FailureMessage.clear();
    CheckWhetherLMSRListNeeded();
    TDetailedConsistencyList &list = *fConsistency;
    list.Clear();
    list.Relations()->Clear();
    (void)list.SetNFiles(0);
    list.per_file_counts.clear();
    list.SetUnicode(true);
    list.SetTextFormat(lxformat::Unicode);
    list.StoredListInfo().Set(lxstored::TextsChecked, false);
    dud_compute_files.clear();
    global_panic_state = 0;
    // Taken once, so that all names suggested during this run carry the same time.
    const QDateTime started = RunClockNow();

    // First pass: how many word lists there are, for the memory check and the name.
    qint64 counted = 0;
    for (const QString &name : names) {
        if (IsAZipFile(name))
            counted += ZipMemberCount(name);
        else if (QFileInfo(name).isFile())
            ++counted;
    }
    const auto refuse = [&](qint64 n) {
        lx::ErrorMessage(nullptr, lx::FormatRes(u"_LXTooManyVocablersX",
                                                {double(n), double(lxconsist::MaxWordLists)}));
        Global_Busy_Dont_Show_Data = false;
        return false;
    };
    // Relations are kept per pair, so their number grows with the square of n: 100 word lists make
    // 100 * 99 / 2 = 4950 pairs. That is why bytes are limited as well as the count.
    const auto tooMany = [](qint64 n) {
        return n > lxconsist::MaxWordLists ||
               RelationsBytesNeeded(n) > lxconsist::MaxRelationsBytes;
    };
    if (tooMany(counted))
        return refuse(counted);
    if (!names.isEmpty())
        SuggestedFilename = DetailedConsistencyResultName(names.first(), int(counted), started);

    GetDetailedConsistencySettings(&list.settings);
    // The tree is given at least one column, even when the first pass counted nothing.
    TDetailedConsistencyTree tree(&list, std::int32_t(std::max<qint64>(counted, 1)),
                                  list.Relations());
    ConsistencyRun run(*this, list, tree);
    run.capitalise = vocabler_settings.case_sensitive == 0;
    run.minimumFrequency = list.settings.min_individual_frequency;
    run.expected = int(counted);
    run.table.reserve(size_t(counted));

    int k = 0;
    const auto failed = [&](const QString &name) { dud_compute_files.append(name); };
    bool ok = true;
    try {
        for (const QString &name : names) {
            if (global_panic_state != 0)
                break;
            if (IsAZipFile(name)) {
                lx::zip::ZipArchive archive;
                if (!archive.open(name)) {
                    failed(name);
                    continue;
                }
                const QStringList members = SortedListOfShortFilenamesWithin(archive);
                // Each archive that opens replaces the suggested name, so with several archives
                // the last one decides it.
                SuggestedFilename =
                    DetailedConsistencyResultName(name, int(members.size()), started);
                // Sorting the member lines loses the entry numbers that extract needs; this table
                // brings them back from the stored name.
                QHash<QString, qint64> indexOf;
                for (qint64 i = 0; i < archive.entryCount(); ++i)
                    indexOf.insert(archive.entryName(i), i);
                for (const QString &line : members) {
                    if (global_panic_state != 0)
                        break;
                    const QString shortName = line.section(u'\t', 0, 0);
                    const QString stored = line.section(u'\t', 1);
                    const QString memberName = name + u'/' + lx::zip::SanitisedEntryPath(stored);
                    // Once the limit is reached the loop goes on, so that each remaining member is
                    // listed as failed.
                    if (run.table.size() >= size_t(lxconsist::MaxWordLists)) {
                        failed(memberName);
                        continue;
                    }
                    QByteArray bytes;
                    if (!archive.extract(indexOf.value(stored, -1), bytes) || bytes.isEmpty()) {
                        failed(memberName);
                        continue;
                    }
                    // The buffer reads straight from bytes without copying, so bytes must stay
                    // alive and unchanged until readOne returns.
                    QBuffer buffer(&bytes);
                    buffer.open(QIODevice::ReadOnly);
                    // k counts attempts, including rejected ones, and drives only the progress.
                    // With a panic state above 1 the run is being abandoned, so the member is not
                    // blamed.
                    if (!run.readOne(shortName, ++k, buffer) && global_panic_state <= 1)
                        failed(memberName);
                }
                continue;
            }
            QFile file(name);
            if (run.table.size() >= size_t(lxconsist::MaxWordLists) || !QFileInfo(name).isFile() ||
                !file.open(QIODevice::ReadOnly)) {
                failed(name);
                continue;
            }
            if (!run.readOne(name, ++k, file) && global_panic_state <= 1)
                failed(name);
        }
    } catch (const std::bad_alloc &) {
        // Running out of memory here gives up the whole run, including the word lists already
        // read.
        ok = false;
    }

    // The table is sized by what was read, which may differ from the first count.
    const std::int32_t n = std::int32_t(run.table.size());
    if (!ok || n == 0 || tooMany(n)) {
        tree.Clear();
        list.Clear();
        Global_Busy_Dont_Show_Data = false;
        // Only too many word lists brings up the message; having read nothing, or lack of memory,
        // just returns false.
        if (ok && n > 0)
            return refuse(n);
        return false;
    }
    (void)list.SetNFiles(n);
    list.per_file_counts.resize(size_t(n), 0);
    try {
        TDetailedConsistencyRelationsList &relations = *list.Relations();
        // The relations are sized and given their file count before the tree is walked, because
        // the loop below reads the matches found for each pair.
        relations.MakeRelations(SingleArrayLengthForXInterRelationships(n));
        relations.n_files = n;
        tree.Traverse();
        tree.FinishRelations();
        tree.Clear();
        for (std::int32_t i = 0; i < n; ++i) {
            const std::int32_t nameI = relations.NameIndex(run.table[size_t(i)].label);
            // Starting at i + 1 visits each pair once and never pairs a file with itself: 4 files
            // give 6 pairs.
            for (std::int32_t j = i + 1; j < n; ++j) {
                auto *rel = relations.At(int(SingleArrayPosForXYValue(i, j, n)));
                if (!rel)
                    continue;
                rel->data.file1_Total = run.table[size_t(i)].entries;
                rel->data.file2_total = run.table[size_t(j)].entries;
                rel->data.file1_name = nameI;
                rel->data.file2_name = relations.NameIndex(run.table[size_t(j)].label);
                // The Dice coefficient is twice the matches over the sum of both totals: 30
                // matches between lists of 100 and 50 words come to 60 / 150 = 0.4.
                rel->data.relation = Dice_Coefficient(rel->data.word_type_matches,
                                                      rel->data.file1_Total, rel->data.file2_total);
            }
        }
    } catch (const std::bad_alloc &) {
        tree.Clear();
        list.Clear();
        // The relations may be partly filled at this point, so they are emptied along with the
        // list.
        list.Relations()->Clear();
        Global_Busy_Dont_Show_Data = false;
        return false;
    }
    // Entries carry one slot per word list that was read.
    for (int i = 0; i < list.Count(); ++i)
        if (TDetailedConsistencyEntry *e = list.At(i))
            e->data.freqs.resize(size_t(n), 0);

    list.per_file_column_totals.assign(size_t(n), 0);
    list.FinalUpdate(n);
    list.GridHeadings() = CopyOfBaseHeadings(lxlist::DetailedConsistency, GetTimelineChoice());
    // Labels and table entries are added in the same order, one each per accepted word list, so
    // heading f belongs to column f.
    for (std::int32_t f = 0; f < n; ++f) {
        TGrid_head32 heading;
        heading.text = run.labels.value(f);
        heading.kind_code = 1;
        heading.pixel_size = 64;
        list.GridHeadings().Add(heading);
    }
    list.StoredListInfo().Set(lxstored::TextsChecked, run.distinctTexts);

    TotalFilesToProcess = std::int32_t(std::min<qint64>(names.size(), 0x7FFFFFFF));
    SetListType(lxlist::DetailedConsistency);
    StartStandardNotes(0, lxlist::DetailedConsistency,
                       lx::FormatRes(u"_LXXList", {lx::Res(u"_LXDetailedConsistency")}),
                       lx::FormatRes(u"_LXBasedOnStr", {names.join(QStringLiteral(", "))}));
    if (!dud_compute_files.isEmpty()) {
        QStringList lines;
        for (const QString &name : std::as_const(dud_compute_files))
            lines.append(lx::FormatRes(u"_LXFailedToReadX", {name}));
        AddNoteDetails(lines, 1);
    }
    merged_entry_count = lx::saturatedAdd(0, run.typeSum);

    list.DoASort(-1, 0, list.Count() - 1);
    if (IsLMSRListNeeded(0))
        list.CheckLemmas(LemMatchStopRelLists(),
                         std::uint8_t(GetLemmaListSettings(current_tool_var) & 0xFF), false, false);
    if (IsLMSRListNeeded(2))
        list.CheckStops(LemMatchStopRelLists(),
                        (GetStopListSettings(current_tool_var) & 0xFF) != 0);
    // The stop-list figures are passed on only after CheckStops has had its turn.
    fStats->SetStopListInfo(list.stop_listed_types, list.stop_listed_tokens,
                            list.stop_listed_by_length);
    list.SetModifications(8);
    Global_Busy_Dont_Show_Data = false;
    return true;
}
