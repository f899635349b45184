// The collocates of a concordance: counted from its lines through the collocate tree, related
// to a reference word list, and the word batch that writes one collocate file per word.

#include "concordance/collocate_list.h"
#include "concordance/collocate_relations.h"
#include "concordance/collocate_tree.h"
#include "concordance/concordance_holder.h"
#include "framework/chosenfilesbaseU_new.h"
#include "framework/lantro_minimal_progress.h"
#include "platform/files/file_name_cleaning.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/system/logging.h"
#include "platform/text/utf16_text.h"
#include "runtime/lists/headingsu.h"
#include "runtime/lists/percent_cells.h"
#include "runtime/stats/maths_routines.h"
#include "runtime/text/text_conversions.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <memory>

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
// was typed otherwise than it is sought and its sought form holds a letter or digit, else that
// sought form; without markup either way.
QString hitText(const TKwickerEntryRec &line, const TSearchWordItems &sws)
{
    const int sw = line.base.sw_number;
    QString text;
    if (sw >= 0 && sw < sws.Count()) {
        const TSearchWordRec &r = sws.GetSWR(sw);
        const bool plainHoldsWordCharacter = std::any_of(
            r.second.cbegin(), r.second.cend(), [](QChar c) { return c.isLetterOrNumber(); });
        const int start = line.base.sw_starts;
        const int end = line.base.sw_finishes;
        if (start > 0 && r.first != r.second && plainHoldsWordCharacter && end > start &&
            end <= line.conc_line.size())
            text = line.conc_line.mid(start, end - start);
        else
            text = r.second;
    }
    return WithoutMarkup(text, u'<', u'>', int(text.size()) + 1);
}

void hideMeasureColumns(TCollocateList &list, bool hidden)
{
    for (int c = lxcolloc::FirstMeasure; c <= lxcolloc::LastMeasure; ++c)
        if (TGrid_head32 *h = list.GridHeadings().At(c))
            h->visible = !hidden;
}

} // namespace

void TConcordanceHolder::collectLineCollocates(TCollocateTree &tree, const TConcordanceEntry &entry)
{
    const TKwickerEntryRec &line = entry.data();
    if (line.conc_line.isEmpty())
        return;
    const TConcordanceList &lines = *Concordance();
    TCollocateList &list = *Collocates();
    const bool caseSensitive = fSettings.case_sensitive != 0;
    const bool keepNumbers = TextSettings().numbers_included != 0;
    const bool wide = lines.IsUnicode();
    const int stopLevel = fSettings.collocates_stop_at;
    const Tdouble_colloc_span spans = list.CollocateSettings.setting_of_spans;
    const int first = CollocateSpanLimit(false, spans.left, stopLevel, line);
    const int last = CollocateSpanLimit(true, spans.right, stopLevel, line);
    tree.temp_textnum = line.base.filenum_1_based_original;
    // The hit's text in the form of the line's words (upper case unless case-sensitive), so
    // that one search word's hits differing in case count together.
    QString searchWord = hitText(line, fSWs);
    if (!caseSensitive)
        Capitalised(searchWord, wide);
    const bool merged = tree.merge_sws_for_collocs;
    const std::size_t spanLength = std::size_t(std::max(0, tree.SpanLength()));
    for (int p = first; p <= last; ++p) {
        if (p < spans.left || p > spans.right)
            continue;
        const TConcordanceList::TWordWithLemma at =
            lines.WordAtSpanWithLemma(line, TConcordance_span(p), int(line.conc_line.size()));
        if (at.word.isEmpty())
            continue;
        auto candidate = std::make_unique<TCollocTreeRec>();
        QString word = at.word;
        if (!caseSensitive)
            Capitalised(word, wide);
        // The word's own form, to tell a lemma form from a word left as it is.
        bool lemmatised = false;
        if (Using_List(lmsrLemma)) {
            if (const auto own =
                    lines.WordAtSpan(line, TConcordance_span(p), int(line.conc_line.size())))
                lemmatised = line.conc_line.mid(own->start, own->end - own->start) != at.word;
        }
        candidate->wd = !keepNumbers && holdsADigit(word) ? QStringLiteral("#") : word;
        candidate->prefix_or_tag = at.tagText;
        candidate->search_w = searchWord;
        candidate->tag_number_1Based = at.tagNumber;
        candidate->is_lemmatised = lemmatised;
        candidate->ignore_freq = p == lxspan::Centre && lemmatised;
        candidate->s_w_number = candidate->ignore_freq ? lxcolloc::HitItself
                                : merged               ? lxcolloc::MergedSearchWords
                                                       : line.base.sw_number;
        candidate->textnumbers.Add(line.base.filenum_1_based_original);
        candidate->freqs.assign(spanLength, 0);
        const std::size_t k = std::size_t(p - spans.left);
        if (k < spanLength)
            candidate->freqs[k] = 1;
        tree.temp_counter = int(k);
        // A word already in the tree is counted there (Do_Found_Match) and this copy goes.
        if (tree.Add_One(candidate.get()))
            candidate.release();
    }
}

bool TConcordanceHolder::ComputeCollocates()
{
    TConcordanceList &lines = *Concordance();
    TCollocateList *list = Collocates();
    if (!list || lines.Count() == 0)
        return false;
    CheckWhetherLMSRListNeeded();
    list->Clear();
    TTextsett_rec32 text{};
    GetTextSettings(&text);
    SetTextSettings(text);
    fSettings.stop_list_in_use = Using_List(lmsrStop) ? 1 : 0;
    TConcSettingsRec32 current{};
    GetConcSaveRec(&current);
    fSettings.collocates_stop_at = current.collocates_stop_at;

    list->Clear();
    list->CollocateSettings.current_has_set_column = true;
    list->ComputeLeftAndRightSpan();
    list->GridHeadings() = CopyOfBaseHeadings(lxcolloc::ListKind, GetTimelineChoice());
    hideMeasureColumns(*list, true);
    if (global_progress)
        global_progress->ProgressShortMessage(lx::Res(u"_LXCollocates"));

    {
        TCollocateTree tree(this);
        const int n = lines.Count();
        ThrottledYield yield;
        for (int i = 0; i < n; ++i) {
            if (lines.GetDeleted(i))
                continue;
            if (i % 256 == 0 && global_progress)
                global_progress->OverallPercent(std::int32_t(std::int64_t(i) * 100 / n));
            yield();
            collectLineCollocates(tree, *lines.Line(i));
        }
        tree.FillCollocateList();
    } // the tree records the search words found and frees its items

    if (TGrid_head32 *with = list->GridHeadings().At(lxcolloc::With))
        with->visible = list->NodeSWCount() > 1;
    work_done.CollocatesComputed = list->Count() > 0;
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

bool TConcordanceHolder::LoadedAReferenceCorpusVocabler(const QString &AFilename)
{
    if (LoadReferenceWordLists(AFilename)) {
        ReferenceCorpusVocablerFilename = AFilename;
        return true;
    }
    SetReferenceWordLists(nullptr);
    return false;
}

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
    if (list->GridHeadings().Count() < OfficialStandardNOfHeaders(lxcolloc::ListKind))
        list->GridHeadings() = CopyOfBaseHeadings(lxcolloc::ListKind, GetTimelineChoice());
    if (global_keeping_log)
        AddToLogFile(
            QStringLiteral("using %1 to compute relationships").arg(aReferenceCorpusVLName));
    if (global_progress) {
        global_progress->ClearBarsOnly();
        global_progress->ProgressLongMessage(lx::Res(u"_LXCollocateRelationship"));
    }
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

bool PassesScriptRequirements(const QString &word, std::int64_t frequency, std::int64_t texts,
                              const TCollocateScriptSettings &script)
{
    if (global_panic_state != 0)
        return false;
    const auto within = [](std::int64_t v, std::int32_t smallest, std::int32_t largest) {
        return v >= smallest && v <= largest;
    };
    return within(word.size(), script.min_word_length, script.max_word_length) &&
           within(frequency, script.min_word_frequency, script.max_word_frequency) &&
           within(texts, script.min_texts, script.max_texts);
}

QString CollocateBatchFilename(const QString &SaveFolder, const QString &word,
                               QSet<QString> &usedNames)
{
    const QString stem = lx::AcceptableFilename(word);
    QString name = stem + QStringLiteral(".txt");
    for (int n = 2; usedNames.contains(name); ++n)
        name = stem + QStringLiteral("_%1.txt").arg(n);
    const QString path = QDir(SaveFolder).filePath(name);
    if (!lx::FolderIsInside(QFileInfo(path).absolutePath(),
                            QFileInfo(SaveFolder).absoluteFilePath()))
        return {};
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
    for (int c = lxcolloc::Word; c <= lastColumn; ++c)
        if (c != lxcolloc::With)
            head << list.GridHeadings().GetDatum(c).text;
    for (int k = 0; k < RelationshipStatsCount; ++k)
        head << RelationshipAsString(k);
    rows << head.join(u'\t');
    if (!list.CollocateSettings.saved_relationships_computed)
        return rows;
    for (int r = 0; r < list.Count(); ++r) {
        const TCollocateEntryRec32 &d = list.At(r)->data;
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

std::int32_t TConcordanceHolder::ComputeAndSaveCollocatesForWholeVocabler(
    const QString &SaveFolder, TConcordanceWordLists &aVocabler, TLXFileDetails &ChosenTexts)
{
    std::int32_t saved = 0;
    if (SaveFolder.isEmpty() || !QDir().mkpath(SaveFolder))
        return 0;
    TCollocateScriptSettings script{};
    GetCollocateScriptSettings(&script);
    TConcgramMutualChecks checks{};
    GetConcgramMutualChecks(&checks);
    if (ChosenTexts.ChosenFileCount() <= 0)
        return 0;
    const QString requirements = RelationshipRequirements(checks);
    TConcSettingsRec32 current{};
    GetConcSaveRec(&current);
    const TCollocHorizons horizons = HorizonsOf(current.collocate_horizons);
    QSet<QString> usedNames;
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
        if (!one.CollocatesComputed())
            one.ComputeCollocates();
        TCollocateList &list = *one.Collocates();
        if (list.Count() > script.max_collocates || list.Count() < script.min_collocates)
            continue;
        TCollocateRelationResults results;
        QString noDetails;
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
        if (lines.size() <= headLines)
            continue;
        const QString path = CollocateBatchFilename(SaveFolder, word, usedNames);
        if (path.isEmpty() || !lx::SaveLinesAsUtf16(path, lines))
            continue;
        ++saved;
        if (ShowProgressNOutOfandMessageProc) {
            QString msg = lx::FormatRes(u"_LXXSavedOK", {word.left(100)});
            ShowProgressNOutOfandMessageProc(saved, entries, msg);
        }
    }
    return saved;
}
