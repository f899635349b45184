// The collocates of a concordance: counted from its lines through the collocate tree, related
// to a reference word list, and the word batch that writes one collocate file per word.

#include "concordance/collocate_list.h"
#include "concordance/collocate_relations.h"
#include "concordance/collocate_tree.h"
#include "concordance/concordance_holder.h"
#include "framework/chosenfilesbaseU_new.h"
#include "framework/lantro_minimal_progress.h"
#include "framework/tag_handling_general.h"
#include "model/model_hooks.h"
#include "model/stats_unit.h"
#include "platform/files/file_name_cleaning.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/system/logging.h"
#include "platform/text/codepages.h"
#include "platform/text/utf16_text.h"
#include "runtime/lists/headingsu.h"
#include "runtime/lists/percent_cells.h"
#include "runtime/stats/maths_routines.h"
#include "runtime/text/text_conversions.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

// Whether a word holds a digit.
bool holdsADigit(const QString &w)
{
    for (const QChar c : w)
        if (c.isDigit())
            return true;
    return false;
}

// The text of a line's hit: the line's own characters of the search word when the search word
// was typed otherwise than its plain form (with wildcards, say) and that plain form holds a
// letter or digit, else the plain form; without markup either way.
QString hitText(const TKwickerEntryRec &line, const TSearchWordItems &sws,
                const QStringList &plainForms)
{
    // The search word's number indexes two lists, so it is checked against both; a number outside
    // either leaves the text empty.
    const int sw = line.base.sw_number;
    QString text;
    if (sw >= 0 && sw < sws.Count() && sw < plainForms.size()) {
        const QString &plain = plainForms[sw];
        // A plain form made of punctuation alone fails this test and is used as it stands, even if
        // it was typed differently.
        const bool plainHoldsWordCharacter =
            std::any_of(plain.cbegin(), plain.cend(), [](QChar c) { return c.isLetterOrNumber(); });
        const int start = line.base.sw_starts;
        const int end = line.base.sw_finishes;
        // The line's own characters are taken only for a non-empty range that starts above 0 and
        // ends inside the line; otherwise the plain form stands in.
        if (start > 0 && sws.TypedInWord(sw) != plain && plainHoldsWordCharacter && end > start &&
            end <= line.conc_line.size())
            text = line.conc_line.mid(start, end - start);
        else
            text = plain;
    }
    return WithoutMarkup(text, u'<', u'>', int(text.size()) + 1);
}

// Shows or hides the columns FirstMeasure to LastMeasure, both included, passing over a column the
// headings lack.
void hideMeasureColumns(TCollocateList &list, bool hidden)
{
    for (int c = lxcolloc::FirstMeasure; c <= lxcolloc::LastMeasure; ++c)
        if (TGrid_head32 *h = list.GridHeadings().At(c))
            h->visible = !hidden;
}

} // namespace

namespace {

// Feeds the words of each line within its collocate span to the collocate tree. What stays
// the same over the lines is taken once: the settings, the saved tags' texts in the list's form,
// and the upper case of each word met (words repeat, the upper-casing by locale is slow).
class TLineCollocator
{
public:
    // Keeps references to the holder, its lines and the tree, so all three must outlive this
    // object. The spans are copied here, so the list's spans must be settled before construction;
    // a later change to them goes unseen.
    TLineCollocator(TConcordanceHolder &holder, TCollocateTree &tree)
        : m_holder(holder), m_lines(*holder.Concordance()), m_tree(tree),
          m_spans(holder.Collocates()->CollocateSettings.setting_of_spans),
          m_plainSearchWords(holder.SearchWords().ComputePlainSearchWords())
    {
        m_caseSensitive = holder.fSettings.case_sensitive != 0;
        m_keepNumbers = holder.TextSettings().numbers_included != 0;
        m_wide = m_lines.IsUnicode();
        m_stopLevel = holder.fSettings.collocates_stop_at;
        m_lemmas = holder.Using_List(lmsrLemma);
        // A negative length is raised to 0 first, since converting it to size_t would ask for an
        // enormous vector.
        m_spanLength = std::size_t(std::max(0, tree.SpanLength()));
        // Tag number n finds its text at index n - 1. For a list that is not Unicode the text is
        // encoded in the system code page and each byte becomes one character.
        for (const TVisibleTagRec &tag : holder.fArrayOfSavedTags)
            m_tagTexts << (m_wide ? tag.stored.tag
                                  : QString::fromLatin1(lx::text::EncodeCodePage(
                                        tag.stored.tag, GetSystemAnsiCodePage())));
    }

    // Walks the span positions of one line. A word goes either straight to its known tree item
    // through m_found, or through a candidate record offered to Add_One, which reports whether the
    // tree took it.
    void collect(const TKwickerEntryRec &line)
    {
        if (line.conc_line.isEmpty())
            return;
        const int limit = int(line.conc_line.size());
        const int first = CollocateSpanLimit(false, m_spans.left, m_stopLevel, line);
        const int last = CollocateSpanLimit(true, m_spans.right, m_stopLevel, line);
        // Do_Found_Match is given just a node, so the text number here and the position in
        // temp_counter below are set on the tree before the call.
        m_tree.temp_textnum = line.base.filenum_1_based_original;
        // The hit's text in the form of the line's words (upper case unless case-sensitive),
        // so that one search word's hits differing in case count together.
        const QString searchWord = upper(hitText(line, m_holder.SearchWords(), m_plainSearchWords));
        const bool merged = m_tree.merge_sws_for_collocs;
        // With merged search words all lines share one table, under an empty text; otherwise each
        // search word and hit text has its own. The reference stays valid through the loop because
        // nothing else is inserted into m_found meanwhile.
        TFoundItems &found = m_found[{merged ? lxcolloc::MergedSearchWords : line.base.sw_number,
                                      merged ? QString() : searchWord}];
        // Positions are held within both the line's limits and the set span. With a span of -5 to
        // 5 and limits of -7 and 3, p runs from -5 to 3.
        for (int p = std::max(first, int(m_spans.left)); p <= last && p <= m_spans.right; ++p) {
            const auto span = TConcordance_span(p);
            QString word;
            const QString *wordKey = nullptr; // the word's entry in the table of words met
            int tagNumber = 0;
            QString tagText;
            bool lemmatised = false;
            if (m_lemmas) {
                const TConcordanceList::TWordWithLemma at =
                    m_lines.WordAtSpanWithLemma(line, span, limit);
                word = at.word;
                tagNumber = at.tagNumber;
                tagText = at.tagText;
                // A form of the lemma list comes back as its head word.
                if (const auto own = m_lines.WordAtSpan(line, span, limit))
                    lemmatised =
                        QStringView(line.conc_line).mid(own->start, own->end - own->start) !=
                        at.word;
            } else if (const auto at = m_lines.WordAtSpan(line, span, limit)) {
                // The key's address is kept as well as its text, because m_found looks words up by
                // address. The lemma branch leaves wordKey null, so its words go through the tree
                // every time.
                wordKey = &keyOf(QStringView(line.conc_line).mid(at->start, at->end - at->start));
                word = *wordKey;
                // Tag numbers count from 1; 0 or a number beyond the saved tags leaves the word
                // untagged.
                if (at->tagNumber >= 1 && at->tagNumber <= m_tagTexts.size()) {
                    tagNumber = at->tagNumber;
                    tagText = m_tagTexts[at->tagNumber - 1];
                    // The table of found items knows nothing of tags, so a tagged word must not
                    // use it: it would be counted on the untagged word's item.
                    wordKey = nullptr;
                }
            }
            if (word.isEmpty())
                continue;
            // Turns the position into an index from 0: with a left limit of -5, position -2 gives
            // 3. It cannot be negative, as p starts no lower than the left limit.
            const std::size_t k = std::size_t(p - m_spans.left);
            m_tree.temp_counter = int(k);
            // A word without a tag counted before for this search word is counted on its item
            // at once, as the tree would when it finds it.
            if (wordKey) {
                // Comparing addresses is enough for a repeated form. "Walk" and "walk" have
                // separate entries in m_keys even when both give the key "WALK", so each is looked
                // up in the tree once and then points to the same item.
                const auto item = found.find(wordKey);
                if (item != found.end()) {
                    // Do_Found_Match takes a node, not an item, so a local node is wrapped round
                    // the known item for the call.
                    anything node;
                    node.this_ = item->second;
                    anything_ptr at = &node;
                    m_tree.Do_Found_Match(at);
                    continue;
                }
            }
            // A new record is needed only at the start and after the tree has taken the previous
            // one.
            if (!m_candidate)
                m_candidate = std::make_unique<TCollocTreeRec>();
            TCollocTreeRec &c = *m_candidate;
            // Without lemmas the word is already a key; a head word from the lemma list still has
            // to be made into one.
            c.wd = m_lemmas ? keyOf(word) : word;
            c.prefix_or_tag = tagText;
            c.suffix.clear();
            c.search_w = searchWord;
            c.tag_number_1Based = tagNumber;
            c.is_lemmatised = lemmatised;
            // At the centre, a form replaced by its head word is the hit itself: it is marked to
            // be left out of the frequencies and filed under HitItself, not under its search word.
            c.ignore_freq = p == lxspan::Centre && lemmatised;
            c.s_w_number = c.ignore_freq                  ? lxcolloc::HitItself
                           : m_tree.merge_sws_for_collocs ? lxcolloc::MergedSearchWords
                                                          : line.base.sw_number;
            // The record may have been used for an earlier word, so every field is set afresh, the
            // text numbers and frequencies included.
            c.textnumbers.clear();
            c.textnumbers.Add(line.base.filenum_1_based_original);
            c.freqs.assign(m_spanLength, 0);
            // A position beyond the span length leaves all the frequencies at 0 instead of writing
            // past the vector's end.
            if (k < m_spanLength)
                c.freqs[k] = 1;
            // A word already in the tree is counted there (Do_Found_Match) and the candidate
            // serves the next word; an added one belongs to the tree.
            TCollocTreeRec *item = &c;
            // True means the tree now owns the record, so it is released here; keeping it would
            // free it twice. The plain pointer in item stays good for the table below.
            if (m_tree.Add_One(&c)) {
                m_candidate.release();
            } else if (wordKey) {
                // The word was in the tree already, perhaps through another form with the same
                // key, so its item is fetched for the table. Without a node nothing is remembered
                // and the next occurrence takes this path again.
                const anything_ptr node = m_tree.WhereIs(&c);
                item = node ? static_cast<TCollocTreeRec *>(node->this_) : nullptr;
            }
            if (wordKey && item)
                found.emplace(wordKey, item);
        }
    }

private:
    // The tree's key of a word of the lines: its upper case unless case-sensitive, "#" for a
    // word holding a digit unless numbers are kept. Taken from a table of the words met, which
    // also spares a copy of each word's characters.
    const QString &keyOf(QStringView word)
    {
        // The view lets a known word be looked up without building a string; it points into the
        // line's text and is not kept.
        const std::u16string_view view(word.utf16(), std::size_t(word.size()));
        const auto found = m_keys.find(view);
        if (found != m_keys.end())
            return found->second;
        // With numbers not kept, "1984" and "A4" both become "#" and so share one item. The digit
        // test comes first, as such a word needs no upper-casing.
        QString k = word.toString();
        if (!m_keepNumbers && holdsADigit(k))
            k = QStringLiteral("#");
        else
            k = upper(k);
        // The table stores its own copy of the characters, since the line's text may not last. The
        // reference returned stays valid as the table grows.
        return m_keys.emplace(std::u16string(view), k).first->second;
    }

    // Both this hash and std::equal_to<> must be transparent for find to accept a view.
    struct ViewHash
    {
        using is_transparent = void;
        std::size_t operator()(std::u16string_view v) const
        {
            // The standard gives a string and a view of the same characters the same hash, so
            // stored words and looked-up views meet.
            return std::hash<std::u16string_view>{}(v);
        }
    };

    // Returns the word unchanged when case counts. Otherwise Capitalised alters a copy in place,
    // and the result is remembered under the original spelling.
    QString upper(const QString &word)
    {
        if (m_caseSensitive)
            return word;
        const auto found = m_upper.constFind(word);
        if (found != m_upper.cend())
            return *found;
        QString u = word;
        m_holder.Capitalised(u, m_wide);
        m_upper.insert(word, u);
        return u;
    }

    TConcordanceHolder &m_holder;
    const TConcordanceList &m_lines;
    TCollocateTree &m_tree;
    Tdouble_colloc_span m_spans;
    QStringList m_plainSearchWords;
    bool m_caseSensitive = false;
    bool m_keepNumbers = false;
    bool m_wide = true;
    bool m_lemmas = false;
    int m_stopLevel = 0;
    std::size_t m_spanLength = 0;
    QStringList m_tagTexts;
    QHash<QString, QString> m_upper;
    // Node-based, so that the address of a word's entry stays while words are added.
    std::unordered_map<std::u16string, QString, ViewHash, std::equal_to<>> m_keys;
    // Per search word (and its hit text), the tree's item of each word without a tag counted.
    using TFoundItems = std::unordered_map<const QString *, TCollocTreeRec *>;
    QHash<std::pair<int, QString>, TFoundItems> m_found;
    // A record not yet given to the tree, kept for reuse from one line to the next; whatever is
    // left here at the end is freed with this object.
    std::unique_ptr<TCollocTreeRec> m_candidate;
};

} // namespace

// Rebuilds the collocate list from the concordance lines: settings and headings first, then
// counting through the tree, then the lemma and stop lists, then the sort. Returns whether the
// tree yielded any collocate.
bool TConcordanceHolder::ComputeCollocates()
{
    TConcordanceList &lines = *Concordance();
    TCollocateList *list = Collocates();
    // Leaves before anything is cleared, so an existing list keeps its rows when there are no
    // lines to count.
    if (!list || lines.Count() == 0)
        return false;
    CheckWhetherLMSRListNeeded();
    list->Clear();
    TTextsett_rec32 text{};
    GetTextSettings(&text);
    // The text settings and the stop level below go into the holder before the collocator is
    // built, because its constructor reads both once.
    SetTextSettings(text);
    fSettings.stop_list_in_use = Using_List(lmsrStop) ? 1 : 0;
    TConcSettingsRec32 current{};
    GetConcSaveRec(&current);
    fSettings.collocates_stop_at = current.collocates_stop_at;

    list->Clear();
    list->CollocateSettings.current_has_set_column = true;
    // Has to come before the collocator is built, which copies the list's spans.
    list->ComputeLeftAndRightSpan();
    list->GridHeadings() = CopyOfBaseHeadings(lxcolloc::ListKind, GetTimelineChoice());
    // The measures stay hidden until REComputeCollocateAssociation has computed them against a
    // reference list.
    hideMeasureColumns(*list, true);
    if (global_progress)
        global_progress->ProgressShortMessage(lx::Res(u"_LXCollocates"));

    {
        TCollocateTree tree(this);
        // Declared after the tree, so it is destroyed first, while the tree it refers to still
        // exists.
        TLineCollocator collocator(*this, tree);
        const int n = lines.Count();
        ThrottledYield yield;
        for (int i = 0; i < n; ++i) {
            if (lines.GetDeleted(i))
                continue;
            if (i % 256 == 0 && global_progress)
                global_progress->OverallPercent(std::int32_t(std::int64_t(i) * 100 / n));
            yield();
            collocator.collect(lines.Line(i)->data());
        }
        // The list must be filled before the block ends, because the tree's items go with the
        // tree.
        tree.FillCollocateList();
    } // the tree records the search words found and frees its items

    // With a single search word the column would say the same on each row, so it is shown from two
    // upwards.
    if (TGrid_head32 *with = list->GridHeadings().At(lxcolloc::With))
        with->visible = list->NodeSWCount() > 1;
    // Taken before the lemma and stop lists are applied, so it tells whether counting found
    // anything, whatever they do afterwards.
    work_done.CollocatesComputed = list->Count() > 0;
    // The second-lowest byte of the lemma setting is passed on: 0x0102 gives 1. The stop-list
    // setting below is used by its top byte, as a yes or no.
    if (Using_List(lmsrLemma))
        list->CheckLemmas(LemMatchStopRelLists(),
                          std::uint8_t(GetLemmaListSettings(current_tool_var) >> 8), false, false);
    if (Using_List(lmsrStop))
        list->CheckStops(LemMatchStopRelLists(),
                         (GetStopListSettings(current_tool_var) >> 24) != 0);
    list->Set1Sort(0, lxcolloc::Total, false);
    list->CompleteResort(TextSettings().lang.lcid, lxcolloc::Total);
    if (global_progress)
        global_progress->ProgressShortMessage(QString());
    return work_done.CollocatesComputed;
}

// The file name is recorded only after a successful load; on failure the holder's reference lists
// are set to none.
bool TConcordanceHolder::LoadedAReferenceCorpusVocabler(const QString &AFilename)
{
    if (LoadReferenceWordLists(AFilename)) {
        ReferenceCorpusVocablerFilename = AFilename;
        return true;
    }
    SetReferenceWordLists(nullptr);
    return false;
}

// Relates the existing collocates to a reference word list read from disk and shows the measure
// columns on success. The result stays at its defaults when there are no collocates or the file
// does not exist.
TIntegerAndBooleanRec TConcordanceHolder::REComputeCollocateAssociation(
    const QString &aReferenceCorpusVLName, QString &aExportDetailsFilename,
    std::int32_t Acolumn_for_joint, bool case_sensitively, bool Full_lemma_processing,
    const TMultiWordFreq &AGetUserSpecifiedFrequency)
{
    TIntegerAndBooleanRec result;
    preferred_column_for_joint = Acolumn_for_joint;
    TCollocateList *list = Collocates();
    if (!list || list->Count() == 0 || !QFileInfo(aReferenceCorpusVLName).isFile())
        return result;
    // A list with fewer columns than the standard has its headings replaced as a whole, so that
    // the measures have columns to go in.
    if (list->GridHeadings().Count() < OfficialStandardNOfHeaders(lxcolloc::ListKind))
        list->GridHeadings() = CopyOfBaseHeadings(lxcolloc::ListKind, GetTimelineChoice());
    if (global_keeping_log)
        AddToLogFile(
            QStringLiteral("using %1 to compute relationships").arg(aReferenceCorpusVLName));
    if (global_progress) {
        global_progress->ClearBarsOnly();
        global_progress->ProgressLongMessage(lx::Res(u"_LXCollocateRelationship"));
    }
    // The loader is optional: without one there is no reference list, and the run ends with an
    // invalid result.
    std::unique_ptr<TConcordanceWordLists> reference =
        m_loader ? m_loader(OnGetCentreOfMainForm()) : nullptr;
    if (reference && reference->LoadSavedWordList(aReferenceCorpusVLName)) {
        TCollocateRelationResults results;
        RelateCollocatesToReferenceList(*reference, *list, results, aExportDetailsFilename,
                                        AGetUserSpecifiedFrequency, Full_lemma_processing,
                                        case_sensitively ? 1 : 0, preferred_column_for_joint,
                                        HorizonsOf(fSettings.collocate_horizons), fSWs);
        result.value = results.code;
        result.valid = results.computed;
        WriteSettingsToLog(result.valid, QStringLiteral("ComputeLXsCollocateAssociation"));
        if (result.valid) {
            hideMeasureColumns(*list, false);
            list->EnsureMIHeadingsIncludeWith();
        }
    }
    // Records the outcome either way; collocateFileRows writes no data rows while this is false.
    list->CollocateSettings.saved_relationships_computed = result.valid;
    if (global_keeping_log)
        AddToLogFile(QStringLiteral("result: %1")
                         .arg(result.valid ? QStringLiteral("True") : QStringLiteral("False")));
    if (result.valid)
        list->AddModification(3);
    work_done.CollocateAssociationsComputed = true;
    Global_Busy_Dont_Show_Data = false;
    return result;
}

// Tells whether the batch should handle a word, by its length in UTF-16 units, its frequency and
// its number of texts.
bool PassesScriptRequirements(const QString &word, std::int64_t frequency, std::int64_t texts,
                              const TCollocateScriptSettings &script)
{
    // Once the panic state is set every word is refused, so the batch loop runs to its end without
    // starting further concordances.
    if (global_panic_state != 0)
        return false;
    // Both bounds count as inside: with 2 and 5, the values 2 and 5 pass while 1 and 6 fail. A
    // smallest above the largest lets nothing through.
    const auto within = [](std::int64_t v, std::int32_t smallest, std::int32_t largest) {
        return v >= smallest && v <= largest;
    };
    return within(word.size(), script.min_word_length, script.max_word_length) &&
           within(frequency, script.min_word_frequency, script.max_word_frequency) &&
           within(texts, script.min_texts, script.max_texts);
}

// Chooses a file name not yet used in this batch and returns its full path, or an empty string
// when the path would fall outside the folder.
QString CollocateBatchFilename(const QString &SaveFolder, const QString &word,
                               QSet<QString> &usedNames)
{
    const QString stem = lx::AcceptableFilename(word);
    QString name = stem + QStringLiteral(".txt");
    // Different words can clean to the same stem. Three words with the stem "ab" get "ab.txt",
    // "ab_2.txt" and "ab_3.txt".
    for (int n = 2; usedNames.contains(name); ++n)
        name = stem + QStringLiteral("_%1.txt").arg(n);
    const QString path = QDir(SaveFolder).filePath(name);
    if (!lx::FolderIsInside(QFileInfo(path).absolutePath(),
                            QFileInfo(SaveFolder).absoluteFilePath()))
        return {};
    // The name is reserved as soon as it is handed out, so it stays taken even if the caller's
    // save then fails.
    usedNames.insert(name);
    return path;
}

namespace {

// The text lines of a computed collocate list as the word batch saves them: the heading row,
// then each row that passes, its cells from column 1 on (the search-word column left out) and
// its eleven measures.
QStringList collocateFileRows(TCollocateList &list, const QString &searchWord,
                              const TCollocateScriptSettings &script,
                              const TConcgramMutualChecks &checks)
{
    QStringList rows;
    const int lastColumn = list.GridHeadings().Count() - 1;
    QStringList head;
    // The search-word column is skipped here and in the rows alike, which keeps headings and cells
    // aligned.
    for (int c = lxcolloc::Word; c <= lastColumn; ++c)
        if (c != lxcolloc::With)
            head << list.GridHeadings().GetDatum(c).text;
    for (int k = 0; k < RelationshipStatsCount; ++k)
        head << RelationshipAsString(k);
    rows << head.join(u'\t');
    // Without computed measures the heading row stands alone, and the caller then writes no file.
    if (!list.CollocateSettings.saved_relationships_computed)
        return rows;
    for (int r = 0; r < list.Count(); ++r) {
        const TCollocateEntryRec32 &d = list.At(r)->data;
        // The search word is not listed as its own collocate; case is ignored because the list's
        // words may be in upper case. Totals equal to either limit pass.
        if (d.word.compare(searchWord, Qt::CaseInsensitive) == 0 ||
            d.total > script.max_collocate_frequency || d.total < script.min_collocate_frequency ||
            !PassesRelationshipThresholdTests(checks, d.measures))
            continue;
        QStringList cells;
        for (int c = lxcolloc::Word; c <= lastColumn; ++c) {
            if (c == lxcolloc::With)
                continue;
            if (c == lxcolloc::Word) {
                cells << d.prefix + d.word + d.suffix;
                continue;
            }
            const TNumberDisplayAndSinglesRec v = list.NumericalData(c, r);
            // Each column has its own number of decimals: with 2, the value 12 is written as
            // 12.00. QString::number writes a point whatever the locale.
            cells << QString::number(double(v.value), 'f',
                                     list.GridHeadings().GetDatum(c).decimals);
        }
        for (const float m : d.measures)
            cells << QString::number(double(m), 'f', 3);
        rows << cells.join(u'\t');
    }
    return rows;
}

} // namespace

// For each passing word of the list, makes a concordance over the chosen texts, counts and relates
// its collocates and saves them as one file. A word that fails at some step is skipped and the
// batch goes on; the return value counts the files saved.
std::int32_t TConcordanceHolder::ComputeAndSaveCollocatesForWholeVocabler(
    const QString &SaveFolder, TConcordanceWordLists &aVocabler, const TLXStatsList &aStatsList)
{
    std::int32_t saved = 0;
    if (SaveFolder.isEmpty() || !QDir().mkpath(SaveFolder))
        return 0;
    // The texts are read with the tags the settings hold now.
    if (TTextTagHandler *tags = TextTagHandler()) {
        // An installed hook takes the place of the direct refresh.
        if (const auto &refresh = lx::modelHooks().refreshTagHandlerFromSettings)
            refresh(tags, TextTranslateTagHandler);
        else
            RefreshTagHandlerFromSettings(tags, TextTranslateTagHandler);
    }
    TLXFileDetails ChosenTexts(false, 1);
    TCollocateScriptSettings script{};
    GetCollocateScriptSettings(&script);
    TConcgramMutualChecks checks{};
    GetConcgramMutualChecks(&checks);
    if (!aStatsList.BuildLXFileDetails(&ChosenTexts) || ChosenTexts.ChosenFileCount() <= 0)
        return 0;
    const QString requirements = RelationshipRequirements(checks);
    TConcSettingsRec32 current{};
    GetConcSaveRec(&current);
    const TCollocHorizons horizons = HorizonsOf(current.collocate_horizons);
    QSet<QString> usedNames;
    // The total for progress covers every entry, including those the requirements turn away.
    const int entries = aVocabler.MainListCount();
    for (int i = 0; i < entries; ++i) {
        MyYieldProcess();
        const QString word = aVocabler.EntryWord(i);
        if (!PassesScriptRequirements(word, aVocabler.EntryFrequency(i), aVocabler.EntryTexts(i),
                                      script))
            continue;
        if (Global_batch_mode)
            HandleScriptProgress(i, entries);
        QStringList lines{lx::FormatRes(u"_LXCollocatesOfX", {word})};
        if (!requirements.isEmpty())
            lines << lx::FormatRes(u"_LXRequirementsEqX", {requirements});

        // Each word gets its own holder, freed at the end of its turn, so no lines or collocates
        // carry over. The tag handlers are shared with this holder.
        TConcordanceHolder one(nullptr, nullptr, TextTagHandler(), TextTranslateTagHandler);
        one.SetTextSettings(TextSettings());
        TSearchWordItems sws(TextSettings().lang.lcid);
        sws.AddedSearchWords(word);
        TContextWordItems cw(TextSettings().lang.lcid);
        TExclusionWordItems ew(TextSettings().lang.lcid);
        TTagContextWordItems tw(TextSettings().lang.lcid);
        std::int32_t converted = 0;
        if (!one.MakeConcordance({}, {}, ChosenTexts, sws, cw, ew, tw, 0, converted,
                                 lxlist::Concordance, TBatchMode::bm_none, false, false))
            continue;
        // Making the concordance may already have computed the collocates; they are not counted a
        // second time.
        if (!one.CollocatesComputed())
            one.ComputeCollocates();
        TCollocateList &list = *one.Collocates();
        if (list.Count() > script.max_collocates || list.Count() < script.min_collocates)
            continue;
        TCollocateRelationResults results;
        QString noDetails;
        // The word list being worked through also serves as the reference list, so no file is
        // loaded for it.
        RelateCollocatesToReferenceList(aVocabler, list, results, noDetails, {}, true, 0,
                                        lxcolloc::Total, horizons, one.SearchWords());
        if (!results.computed)
            continue;
        list.Set1Sort(0, 7, false);
        list.Set1Sort(1, lxcolloc::Word, false);
        list.DoASort(lxcolloc::Total, 0, list.Count() - 1);
        // Only a file with some collocate row is written (the head lines alone are not).
        const qsizetype headLines = lines.size() + 1;
        lines << collocateFileRows(list, word, script, checks);
        // The head is the title, the requirements if there are any, and the heading row. With all
        // three, headLines is 3 and a fourth line is needed for a file to be written.
        if (lines.size() <= headLines)
            continue;
        const QString path = CollocateBatchFilename(SaveFolder, word, usedNames);
        // A refused path or a failed save leaves the count as it was.
        if (path.isEmpty() || !lx::SaveLinesAsUtf16(path, lines))
            continue;
        ++saved;
        if (ShowProgressNOutOfandMessageProc) {
            // The word is cut to 100 characters for the message; the file name is made from the
            // whole word.
            QString msg = lx::FormatRes(u"_LXXSavedOK", {word.left(100)});
            ShowProgressNOutOfandMessageProc(saved, entries, msg);
        }
    }
    return saved;
}
