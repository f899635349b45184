// The keyness of one study word list against a reference word list: the two passes, the
// filters and trims, and what a run does with each computed key-word list.

#include "framework/lantro_minimal_progress.h"
#include "lexis/salienta_holder.h"
#include "lexis/salienta_workbook.h"
#include "lexis/vocabler_holder.h"
#include "platform/dialogs/dialogs.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "runtime/stats/maths_routines.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace {

std::int32_t slPrimaryLanguage(std::int32_t lcid)
{
    return lcid & 0x3FF;
}

QString slAffixKey(const QString &prefix, const QString &word, const QString &suffix)
{
    return prefix + QChar(0) + word + QChar(0) + suffix;
}

// The state of one computation.
struct SLPasses
{
    TSalientaList &SLs;
    T_WholeSalientaHolder &run;
    TLXVocabler &study;
    TLXVocabler &reference;
    std::int64_t studyTotal = 0;
    std::int64_t referenceTotal = 0;
    std::int32_t studyTexts = 0;
    bool byTexts = false;
    bool fullLemma = false;
    bool affixMatching = false;
    float maxP = 0;
    float minLogRatio = 0;
    float minBic = 0;
    std::int32_t minFreq = 0;
    float minTextPercent = 0;
    bool negativesExcluded = false;
    QSet<QString> firstPass;
    // Look-ups of a word in the other list: the reference's, the study's.
    const TMainWordFinder *referenceFinder = nullptr;
    // The reference's rows kept by the run (none: read from the list).
    const std::vector<TSLReferenceRow> *referenceRows = nullptr;
    TMainWordFinder studyFinder;
    // Each study place's reference place (-1: none), looked up once for both passes.
    std::vector<int> referenceOf;
    // When both lists answer with the first place of a word: for each reference place that
    // first holds its word, the first study place with that word (-1: none), so that the
    // second pass finds a reference word's study place without a look-up.
    std::vector<int> studyAt;
    bool studyByReference = false;
    // Whether each study word was seen to sort after the one before it.
    bool studyInOrder = false;
    // The values of a word absent from the study side, by its reference count: with the totals
    // fixed they depend on that count alone, and most reference words are absent.
    struct AbsentValues
    {
        bool ok = false;
        TSalienta_entry_rec out{};
        double p = 0;
    };
    std::unordered_map<std::int32_t, AbsentValues> absent;
    // Keyness (either sign) below which the p value is surely above maxP: such a word is
    // dropped without working its p value out (0: every p value is worked out).
    double keynessSurelyDropped = 0;
};

// A keyness below which PValueOfKeyness is surely above maxP, found by halving on the p value
// itself and kept a thousandth below the last keyness seen above maxP, far beyond any rounding
// of the p value; 0 when maxP leaves no such room.
double slKeynessSurelyDropped(float maxP)
{
    const double limit = double(maxP);
    if (!(limit > 0) || limit >= 1)
        return 0;
    double above = 0;   // its p value is above the limit
    double below = 1e4; // its p value is not
    if (std::fabs(PValueOfKeyness(below)) > limit)
        return 0;
    for (int i = 0; i < 100; ++i) {
        const double mid = (above + below) / 2;
        (std::fabs(PValueOfKeyness(mid)) > limit ? above : below) = mid;
    }
    return above * 0.999;
}

// The positions equal to the found one by word (prefix and suffix ignored), in list order.
std::vector<int> slEqualNeighbours(const TLXVocabler &list, int found)
{
    std::vector<int> out;
    const QString word = list.At(found)->data.word;
    int from = found;
    while (from > 0 && list.At(from - 1) &&
           list.CompareWords(list.At(from - 1)->data.word, word) == 0)
        --from;
    for (int i = from; i < list.Count(); ++i) {
        const TVocablerEntry *e = list.At(i);
        if (!e || list.CompareWords(e->data.word, word) != 0)
            break;
        out.push_back(i);
    }
    return out;
}

int slMostFrequentNeighbour(const TLXVocabler &list, int found)
{
    int best = found;
    std::int32_t bestFreq = 0;
    for (const int i : slEqualNeighbours(list, found)) {
        if (list.At(i)->data.freq > bestFreq) {
            bestFreq = list.At(i)->data.freq;
            best = i;
        }
    }
    return best;
}

int slAffixMatchingNeighbour(const TLXVocabler &list, int found, const TVocabler_entry_rec &rec)
{
    for (const int i : slEqualNeighbours(list, found)) {
        const TVocabler_entry_rec &d = list.At(i)->data;
        if (d.word == rec.word && d.prefix == rec.prefix && d.suffix == rec.suffix)
            return i;
    }
    return found;
}

bool slCarriesAffixes(const TLXVocabler &list)
{
    return list.StoredListInfo().Has(lxstored::HasAffixes);
}

} // namespace

TSLReferenceRow SLRowOfPlace(const TLXVocabler &list, int i, bool withJoined)
{
    const TVocablerEntry *e = list.At(i);
    if (!e)
        return {};
    return {list.CorrectFreq(i, withJoined), e->data.n_texts,
            std::uint8_t(e->JoinedTo() != nullptr ? 1 : 2)};
}

namespace {

// One walk over a list, looking each word up in the other. secondPass: the reference list is
// walked. The study count and total always come first, so a word's values never depend on
// the pass.
void slComputeOnePass(SLPasses &p, bool secondPass)
{
    TLXVocabler &walked = secondPass ? p.reference : p.study;
    TLXVocabler &other = secondPass ? p.study : p.reference;
    const auto otherPlace = [&](int i, const QString &word) {
        if (!secondPass)
            return p.referenceOf[size_t(i)];
        if (!p.studyByReference)
            return p.studyFinder.Find(word);
        const int first = p.referenceFinder->FirstPlaceOf(i);
        return first < 0 ? -1 : p.studyAt[size_t(first)];
    };
    const std::vector<TSLReferenceRow> *walkedRows = secondPass ? p.referenceRows : nullptr;
    const std::vector<TSLReferenceRow> *otherRows = secondPass ? nullptr : p.referenceRows;
    const auto rowOf = [&](const TLXVocabler &list, const std::vector<TSLReferenceRow> *rows,
                           int i) {
        return rows ? (*rows)[size_t(i)] : SLRowOfPlace(list, i, p.fullLemma);
    };
    TSalientaRunCounters &c = p.run.counters;
    c.found = 0;
    c.not_found = 0;
    c.too_few_texts = 0;
    const auto minTexts = std::int32_t(std::trunc(double(p.studyTexts) * p.minTextPercent / 100.0));
    const bool mostFrequent =
        !p.affixMatching && !slCarriesAffixes(walked) && slCarriesAffixes(other);
    ThrottledYield yield;
    const int n = walked.Count();
    for (int i = 0; i < n; ++i) {
        if (i % 1024 == 0)
            p.SLs.ReportProgressPercent(int(qint64(i) * 100 / std::max(1, n)));
        // Asking the clock for every word costs more than the word's own work.
        if (i % 256 == 0)
            yield();
        const TSLReferenceRow row = rowOf(walked, walkedRows, i);
        if (row.kind == 0)
            continue;
        if (row.kind == 1 && !p.fullLemma) {
            lxsal::PutFlag(p.SLs.SLSettings, lxsalsett::LemmaFormSkipped, true);
            continue;
        }
        ++c.words_considered;
        if (row.texts < minTexts) {
            ++c.too_few_texts;
            continue;
        }
        const std::int32_t count = row.count;
        const std::int32_t texts = row.texts;
        if ((p.byTexts ? texts : count) < p.minFreq)
            continue;
        // The entry itself is read only where its words are needed.
        const TVocabler_entry_rec &rec = walked.At(i)->data;
        int j = otherPlace(i, rec.word);
        if (j >= 0 && p.affixMatching)
            j = slAffixMatchingNeighbour(other, j, rec);
        else if (j >= 0 && mostFrequent)
            j = slMostFrequentNeighbour(other, j);
        std::int32_t otherCount = 0;
        std::int32_t otherTexts = 0;
        if (j >= 0) {
            ++c.found;
            const TSLReferenceRow found = rowOf(other, otherRows, j);
            otherCount = found.count;
            otherTexts = found.texts;
        } else {
            ++c.not_found;
        }

        const std::int32_t studyCount = secondPass ? otherCount : count;
        const std::int32_t refCount = secondPass ? count : otherCount;
        const std::int32_t studyTexts = secondPass ? otherTexts : texts;
        const std::int32_t refTexts = secondPass ? texts : otherTexts;
        const std::int64_t studyValue = p.byTexts ? studyTexts : studyCount;
        const std::int64_t refValue = p.byTexts ? refTexts : refCount;
        const auto values = [&](SLPasses::AbsentValues &into) {
            into.ok = SLStatsCalculated(studyValue, refValue, p.studyTotal, p.referenceTotal,
                                        std::max(p.studyTotal, p.referenceTotal), into.out);
            if (!into.ok)
                into.p = 0;
            else if (std::fabs(double(into.out.keyness)) < p.keynessSurelyDropped)
                into.p = 1;
            else
                into.p = PValueOfKeyness(into.out.keyness);
        };
        SLPasses::AbsentValues computed;
        const SLPasses::AbsentValues *v = &computed;
        if (studyValue == 0) {
            const auto [at, isNew] = p.absent.try_emplace(std::int32_t(refValue));
            if (isNew)
                values(at->second);
            v = &at->second;
        } else {
            values(computed);
        }
        if (!v->ok)
            continue;
        TSalienta_entry_rec out = v->out;
        if (p.byTexts) {
            out.freq = studyCount;
            out.ref_freq = refCount;
        }
        if (std::abs(v->p) > double(p.maxP))
            continue;
        if (!out.negative && (out.log_ratio < p.minLogRatio || out.BIC < p.minBic))
            continue;

        // The key word itself.
        if (p.negativesExcluded && out.negative)
            continue;
        const QString key = slAffixKey(rec.prefix, rec.word, rec.suffix);
        if (secondPass && p.firstPass.contains(key))
            continue;
        out.n_texts = texts;
        out.other_n_texts = otherTexts;
        p.SLs.AddSalientaEntry(out, rec.word, rec.prefix, rec.suffix);
        if (!secondPass)
            p.firstPass.insert(key);
    }
}

// Readies the second pass's look-ups of reference words in the study list: read back from the
// first pass's when both lists answer with a word's first place, else a finder over the list.
void slStudyLookUps(SLPasses &p)
{
    p.studyByReference =
        p.referenceFinder->Direct() && TMainWordFinder::AnswersFirstPlace(p.study, p.studyInOrder);
    if (!p.studyByReference) {
        p.studyFinder.Build(p.study, false);
        return;
    }
    p.studyAt.assign(size_t(p.reference.Count()), -1);
    for (size_t i = 0; i < p.referenceOf.size(); ++i) {
        const int r = p.referenceOf[i];
        if (r >= 0 && p.studyAt[size_t(r)] < 0)
            p.studyAt[size_t(r)] = int(i);
    }
}

// Both passes and the trims; gives the number of key words added, -1 when stopped by an
// exception (what was found stays).
std::int32_t slComputeSalientaPasses(SLPasses &p, bool secondPass)
{
    TSalientaList &SLs = p.SLs;
    const int start = SLs.Count();
    try {
        TTextsett_rec32 text{};
        GetTextSettings(&text);
        p.affixMatching = reinterpret_cast<const std::uint8_t *>(&text)[1040] != 0 &&
                          slCarriesAffixes(p.study) && slCarriesAffixes(p.reference);
        TSalientaRunCounters &c = p.run.counters;
        if (secondPass)
            lx::modelShortMessage(lx::Res(u"_LXFirstPass"));
        p.referenceOf.assign(size_t(p.study.Count()), -1);
        for (int i = 0; i < p.study.Count(); ++i)
            if (const TVocablerEntry *e = p.study.At(i))
                p.referenceOf[size_t(i)] = p.referenceFinder->Find(e->data.word);
        slComputeOnePass(p, false);
        lxsal::PutInt32(SLs.SLSettings, lxsalsett::FoundPercent,
                        std::int32_t(std::lround(double(c.found) * 100.0 /
                                                 std::max(1, c.found + c.not_found))));
        const std::int32_t firstCount = c.found + c.not_found;
        if (secondPass) {
            lx::modelShortMessage(lx::Res(u"_LXSecondPass"));
            SLs.wds_considered_for_Dice[0] = firstCount;
            slStudyLookUps(p);
            slComputeOnePass(p, true);
            SLs.wds_considered_for_Dice[1] = c.found + c.not_found;
            SLs.DiceCoefficient =
                Dice_Coefficient(c.found, firstCount, SLs.wds_considered_for_Dice[1]);
        } else {
            SLs.wds_considered_for_Dice = {firstCount, firstCount};
            SLs.DiceCoefficient = Dice_Coefficient(c.found, firstCount, firstCount);
        }
        SLs.n_actually_obtained = SLs.Count();
        p.firstPass.clear();

        if (SLs.Count() > 0) {
            if (p.run.IsLMSRListNeeded(lmsrLemma))
                SLs.CheckLemmas(p.run.LemMatchStopRelLists(),
                                std::uint8_t(GetLemmaListSettings(current_tool_var) >> 8), false,
                                false);
            if (p.run.IsLMSRListNeeded(lmsrStop))
                SLs.CheckStops(p.run.LemMatchStopRelLists(),
                               (GetStopListSettings(current_tool_var) >> 24) != 0);
        }
        const std::int32_t wanted =
            std::max(1, std::abs(lxsal::GetInt32(SLs.SLSettings, lxsalsett::MaxWanted)));
        bool byBic = false;
        if (SLs.Count() > wanted) {
            byBic = current_tool_var == 0 || current_tool_var == 2;
            SLs.SetSortKind(0, byBic ? lxslsort::SignedBIC : lxslsort::Positive, false);
            SLs.DoASort(-1, 0, SLs.Count() - 1);
            for (int i = SLs.Count() - 1; i >= wanted; --i)
                SLs.Put(i, nullptr);
            SLs.Pack();
        }
        if (!byBic && SLs.Count() > 1) {
            SLs.SetSortKind(0, lxslsort::Positive, false);
            SLs.DoASort(-1, 0, SLs.Count() - 1);
        }
    } catch (...) {
        return -1;
    }
    return SLs.Count() - start;
}

void slAnyWordsNotPresentMessage(std::int32_t minTexts, std::int32_t texts, float percent)
{
    lx::BoxRequest r;
    r.text = lx::Format(QStringLiteral("Words not present in at least %.0n of the %.0n text "
                                       "files (%g%%) are ignored."),
                        {double(minTexts), double(texts), double(percent)});
    lx::ShowBox(r);
}

// Yes (6) when the user wants the run to stop.
int slRefCorpusAndSLMismatch(const QString &source, std::int32_t found, std::int32_t entries)
{
    lx::BoxRequest r;
    r.icon = lx::BoxIcon::Warning;
    r.buttons = lx::bbYes | lx::bbNo;
    r.defaultResult = lx::mrYes;
    r.text = lx::Format(QStringLiteral("%s: %.0n of its %.0n words were found in the reference "
                                       "corpus. Stop?"),
                        {source, double(found), double(entries)});
    return lx::ShowBox(r);
}

// Whether no place is empty and each word sorts strictly before the next (prefix, then
// suffix, deciding between equal words where the list compares them): then an alphabetical
// sort leaves every entry where it is.
bool slStrictlyAscending(const TLXVocabler &list)
{
    const bool affixes = list.CanCompareAffix();
    const TVocablerEntry *previous = nullptr;
    for (int i = 0; i < list.Count(); ++i) {
        const TVocablerEntry *e = list.At(i);
        if (!e)
            return false;
        if (previous) {
            int c = list.CompareWords(previous->data.word, e->data.word);
            if (c == 0 && affixes) {
                c = list.CompareWords(previous->data.prefix, e->data.prefix);
                if (c == 0)
                    c = list.CompareWords(previous->data.suffix, e->data.suffix);
            }
            if (c >= 0)
                return false;
        }
        previous = e;
    }
    return true;
}

} // namespace

bool EnsureAlphabeticalOrder(TLXBaseLemmaMatchCapableList &list, bool frequencyOrder)
{
    const TListSortBlock &b = list.SortBlock();
    const bool byWord =
        b.sort_system[0] == 0 && b.levels[0].ascending != 0 && b.whole_list_ascending != 0;
    const bool affixes = list.StoredListInfo().Has(lxstored::HasAffixes);
    if (byWord && (!affixes || list.GetVersionNumber() >= 11))
        return false;
    list.SetSortAlphAscending();
    // Saved word lists are mostly in word order already: checking neighbours costs far less
    // than the sort's keys, and the sort would leave such a list as it is.
    const auto *words = dynamic_cast<const TLXVocabler *>(&list);
    if (words && slStrictlyAscending(*words)) {
        list.StartSort(-1, 0, list.Count() - 1);
        list.AddModification(lxmod::Resorted);
        if (frequencyOrder)
            list.FinishSort(-1);
        else
            list.SetLastSortBlock(list.SortBlock());
        return true;
    }
    list.DoASort(-1, 0, list.Count() - 1);
    return false;
}

void ReportLanguageMismatch(T_WholeSalientaHolder &run)
{
    const QString text =
        lx::FormatRes(u"_LXCannotComputeXIfLangsDiffer", {lx::Res(u"_LXSalientas")});
    if (Global_run_without_error_messages) {
        Global_FailureMessage = text;
        return;
    }
    if (run.counters.language_message_shown)
        return;
    run.counters.language_message_shown = true;
    lx::ErrorMessage(nullptr, text);
}

bool ComputeOneSalientaList(const QString &sourceName, std::int32_t listsRead, TSalientaList &SLs,
                            T_WholeSalientaHolder &run, TSLExcelTree *tree, TLXVocabler &reference,
                            T_WholeVocablerHolder &study, std::uint8_t runMode,
                            const QDateTime &fileDate, bool secondPass,
                            bool canWarnAboutConsistency, const TPerListStep &perListStep,
                            std::int32_t &mismatches, std::int32_t &textTotal, bool &stopFlag)
{
    TLXVocabler &studyList = *study.MainListOfKind(lxlist::WordList);
    TLXStatsList &studyStats = *study.StatsList();
    // The study list's frequency order is not read in a computation.
    const bool studyInOrder = EnsureAlphabeticalOrder(studyList, false);
    // Each side's own 64-bit running words: a 32-bit total at its maximum is recounted.
    const std::int64_t studyTokens = studyStats.TotalTokens() == TotalAtMaximum
                                         ? studyList.ComputedCurrentTokens()
                                         : std::int64_t(studyStats.TotalTokens());
    SLs.GetRunningWordsIntoSettings(studyStats, studyTokens, 0);
    // Lists of other text formats are converted and sorted again: the order seen above is
    // then no longer the one to trust.
    const bool converted = SLMatchTextFormats(run, SLs, studyList, reference);

    bool outcome = reference.TextFormatByte() != 0;
    const std::int32_t n = studyStats.Count();
    textTotal += n;
    const float minTextPercent = [] {
        TLX_salienta_settings_type32 lib{};
        GetSalientaSettings(current_tool_var, &lib);
        return lxsal::GetFloat(lib, lxsalsett::MinTextPercent);
    }();
    if (SLs.SLStats()->Count() == 0) {
        SLs.SLStats()->SetGridAlternative(9);
        QString name;
        if (n > 1) {
            lxsal::PutFlag(SLs.SLSettings, lxsalsett::MultiText, true);
            const auto minTexts = std::int32_t(std::trunc(double(n) * minTextPercent / 100.0));
            if (canWarnAboutConsistency && minTexts >= 1)
                slAnyWordsNotPresentMessage(minTexts, n, minTextPercent);
            name = QFileInfo(studyStats.StatsRowFullFilename(0)).completeBaseName() +
                   lx::Res(u"_LXEtc");
        } else if (n == 1) {
            name = studyStats.StatsRowFullFilename(0);
        } else {
            name = sourceName;
        }
        SLs.SetSourceName(name);
    }
    SLs.TakeStatsRowsFrom(studyStats);

    if (slPrimaryLanguage(lxsal::GetInt32(SLs.SLSettings, lxsalsett::Lcid)) !=
        slPrimaryLanguage(run.counters.reference_lcid)) {
        ReportLanguageMismatch(run);
        // In a batch the next list must not inherit these texts.
        if (runMode > 0)
            SLs.SLStats()->Clear();
        return false;
    }

    TLX_salienta_settings_type32 lib{};
    GetSalientaSettings(current_tool_var, &lib);
    for (const auto &[offset, width] :
         {std::pair{lxsalsett::MinTextPercent, 4}, std::pair{lxsalsett::MaxP, 4},
          std::pair{lxsalsett::MinFreq, 2}, std::pair{lxsalsett::MaxWanted, 4},
          std::pair{lxsalsett::NegativesExcluded, 1}})
        std::memcpy(SLs.SLSettings.bytes + offset, lib.bytes + offset, size_t(width));
    lxsal::PutFlag(SLs.SLSettings, lxsalsett::SecondPass, secondPass);
    const bool byTexts = lxsal::GetFlag(SLs.SLSettings, lxsalsett::TextDispersion);
    if (!byTexts && studyTokens < 600 && lxsal::GetInt16(SLs.SLSettings, lxsalsett::MinFreq) > 2)
        lxsal::PutInt16(SLs.SLSettings, lxsalsett::MinFreq, 2);

    SLs.Clear();
    SLPasses p{SLs, run, studyList, reference};
    p.byTexts = byTexts;
    p.studyTexts = lxsal::GetInt32(SLs.SLSettings, lxsalsett::StudyTexts);
    p.studyTotal = byTexts ? p.studyTexts : studyTokens;
    p.referenceTotal = byTexts ? lxsal::GetInt32(SLs.SLSettings, lxsalsett::ReferenceTexts)
                               : run.counters.reference_tokens;
    p.fullLemma = lxsal::GetFlag(SLs.SLSettings, lxsalsett::FullLemma);
    p.maxP = lxsal::GetFloat(SLs.SLSettings, lxsalsett::MaxP);
    p.keynessSurelyDropped = slKeynessSurelyDropped(p.maxP);
    p.minLogRatio = lxsal::GetFloat(SLs.SLSettings, lxsalsett::MinLogRatio);
    p.minBic = lxsal::GetFloat(SLs.SLSettings, lxsalsett::MinBic);
    p.minFreq = lxsal::GetInt16(SLs.SLSettings, lxsalsett::MinFreq);
    p.minTextPercent = lxsal::GetFloat(SLs.SLSettings, lxsalsett::MinTextPercent);
    p.negativesExcluded = lxsal::GetFlag(SLs.SLSettings, lxsalsett::NegativesExcluded);
    p.studyInOrder = studyInOrder && !converted;
    // The run keeps the look-up over its own reference list from one study list to the next.
    TMainWordFinder ownReferenceFinder;
    if (&reference == run.ReferenceList()) {
        p.referenceFinder = &run.ReferenceFinder();
        p.referenceRows = &run.ReferenceRows(p.fullLemma);
    } else {
        ownReferenceFinder.Build(reference, false);
        p.referenceFinder = &ownReferenceFinder;
    }
    const std::int32_t added = slComputeSalientaPasses(p, secondPass);
    run.counters.last_added = added;
    if (added == 0) {
        if (runMode > 0)
            SLs.SLStats()->Clear();
        return false;
    }

    bool mismatchStop = false;
    if (run.counters.found == 0 && studyTokens >= 100) {
        ++mismatches;
        if (Global_run_without_error_messages ||
            slRefCorpusAndSLMismatch(sourceName, run.counters.found, studyList.Count()) ==
                lx::mrYes) {
            stopFlag = true;
            outcome = false;
            mismatchStop = true;
        }
    }

    if (outcome) {
        if (runMode > 0)
            run.StartStandardNotes(listsRead, lxlist::KeyWords,
                                   lx::FormatRes(u"_LXXList", {lx::Res(u"_LXSalienta")}),
                                   lx::FormatRes(u"_LXBasedOnNmanyFiles", {double(n)}));
        if (runMode == 0) {
            if (SLs.Count() > 0 && perListStep)
                perListStep(runMode);
            run.AddATimingNote(1);
            if (!GetFastMinimalProcessing())
                run.AddATimingNote(11);
        } else if (runMode <= 2) {
            if (SLs.Count() > 0 && perListStep)
                perListStep(runMode);
            if (!run.BatchSaveToTempDir(sourceName, listsRead, run.TotalFilesToProcess, fileDate))
                outcome = false;
            else if (tree && SalientaWorkbookOpen(run))
                ExportSalientaListToWorkbook(run, SLs, *tree);
            SLs.SLStats()->Clear();
            SLs.Clear();
        }
    }
    if (mismatchStop) {
        SLs.SLStats()->Clear();
        SLs.Clear();
    }
    return outcome;
}
