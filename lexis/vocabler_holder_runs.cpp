// The word-list holder's smaller runs: comparing two saved word lists through a key-words run,
// opening an index into the index word list, the moving window over an index, and the two
// fixed answers kept for the holder's interface.

#include "lexis/index_contexts.h"
#include "lexis/index_handler.h"
#include "lexis/moving_window.h"
#include "lexis/salienta_holder.h"
#include "lexis/vocabler_holder.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/system/logging.h"

#include <QBuffer>
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>

namespace {

// Turns fast minimal processing on for the lifetime of the object and gives the user's own
// value back at its end, also when the run fails or throws: the setting is shared by every
// tool, and a comparison must not change how later runs behave.
class FastMinimalProcessingForRun
{
public:
    FastMinimalProcessingForRun() : m_userValue(GetFastMinimalProcessing())
    {
        if (!m_userValue)
            SetFastMinimalProcessing(true);
    }
    ~FastMinimalProcessingForRun()
    {
        if (GetFastMinimalProcessing() != m_userValue)
            SetFastMinimalProcessing(m_userValue);
    }
    FastMinimalProcessingForRun(const FastMinimalProcessingForRun &) = delete;
    FastMinimalProcessingForRun &operator=(const FastMinimalProcessingForRun &) = delete;

private:
    bool m_userValue;
};

// The file's name without folder and extension.
QString comparedListName(const QString &fileName)
{
    return QFileInfo(fileName).completeBaseName();
}

// Names a grid column of the list, when it has one.
void nameKeyWordColumn(TLXBaseDataClass &list, int column, const QString &text)
{
    if (TGrid_head32 *h = list.GridHeadings().At(column))
        h->text = text;
}

// Copies the key-word list made by a run into the holder's own key-word list: written in its
// own string width and read back, so that nothing in the copy refers to the run that made it.
// The copy is read into a scratch list first; false leaves the holder's list as it was.
bool copiedKeyWordList(TSalientaList &mine, TSalientaList &made)
{
    QBuffer buffer;
    if (!buffer.open(QIODevice::ReadWrite) || !made.SaveToStream(buffer) || !buffer.seek(0))
        return false;
    TSalientaList scratch(mine.Holder());
    if (!scratch.ReadFromStream(buffer) || !buffer.seek(0) || !mine.ReadFromStream(buffer))
        return false;
    mine.SetUnicode(made.StringKind() == 4);
    mine.SetTextFormat(made.GetTextFormat());
    mine.has_BIC_Scores = made.has_BIC_Scores;
    mine.has_LOGR_scores = made.has_LOGR_scores;
    mine.n_actually_obtained = made.n_actually_obtained;
    mine.wds_considered_for_Dice = made.wds_considered_for_Dice;
    mine.DiceCoefficient = made.DiceCoefficient;
    mine.SLSettings = made.SLSettings;
    mine.smallest_freq = made.smallest_freq;
    mine.largest_freq = made.largest_freq;
    mine.SetSourceName(made.SourceName());
    mine.SetReferenceName(made.ReferenceName());
    mine.GridHeadings() = made.GridHeadings();
    return true;
}

} // namespace

bool T_WholeVocablerHolder::ComparedVocablers(const QString &studyName,
                                              const QString &referenceName, std::uint8_t secondPass,
                                              TSalientaRunOutcome &outcome)
{
    outcome = TSalientaRunOutcome{};
    try {
        const QStringList studyNames{studyName};
        T_WholeSalientaHolder run(OnGetCentreOfMainForm(), nullptr, TextTagHandler(),
                                  TextTranslateTagHandler);
        run.CopyUnicodeSettingsFrom(*this);
        const FastMinimalProcessingForRun fast;
        run.ComputeSLs(studyNames, referenceName, QString(), 0, secondPass, lxlist::KeyWords, 0,
                       outcome);
        // The run goes on past a study list it cannot read; here that list is all there is,
        // so the comparison has failed.
        if (!run.failed_sources.isEmpty())
            outcome.ok = false;
        std::unique_ptr<TSalientaList> made = run.SetSLsToNil();
        if (outcome.ok && made) {
            // The list's strings are as wide as its own text format says.
            made->SetUnicode(made->GetTextFormat() == lxformat::Unicode);
            if (!copiedKeyWordList(*fKeyWords, *made)) {
                outcome.ok = false;
            } else {
                salienta_settings = fKeyWords->SLSettings;
                MainNotes().append(
                    QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat) +
                    QLatin1Char('\t') +
                    lx::FormatRes(u"_LXDiceCoefficientIs",
                                  {fKeyWords->wds_considered_for_Dice[0],
                                   fKeyWords->wds_considered_for_Dice[1], run.counters.found,
                                   double(fKeyWords->DiceCoefficient)}));
                nameKeyWordColumn(*fKeyWords, lxslcol::Freq,
                                  lx::FormatRes(u"_LXFreqInX", {comparedListName(studyName)}));
                nameKeyWordColumn(*fKeyWords, lxslcol::RefFreq,
                                  lx::FormatRes(u"_LXFreqInX", {comparedListName(referenceName)}));
            }
        }
    } catch (const std::exception &e) {
        AddToLogFile(QStringLiteral("ComparedVocablers: ") + QString::fromLocal8Bit(e.what()));
        outcome.ok = false;
    }
    Global_Busy_Dont_Show_Data = false;
    return outcome.ok;
}

std::uint16_t T_WholeVocablerHolder::OpenAnIndexAndLoadWords(const QString &indexName)
{
    CheckWhetherLMSRListNeeded();
    // The index loads into lists of its own, which take the holder's places only when all of
    // it loaded: a failure leaves the holder's lists, text settings and index as they were.
    const TTextsett_rec32 formerTextSettings = TextSettings();
    auto stats = std::make_unique<TLXStatsList>(this);
    auto words = std::make_unique<TLXVocabler>(this, false, lxlist::IndexWordList);
    bool loaded = false;
    std::unique_ptr<TIndexHandler> handler;
    try {
        handler = std::make_unique<TIndexHandler>(this, 2, indexName, stats.get(), words.get());
        if (QFileInfo(handler->TokensFileName()).isFile() &&
            QFileInfo(handler->TypesFileName()).isFile() && handler->LoadedTheFiles()) {
            // The cluster settings in force: loading gave the settings library the index's.
            TVocablerIndexSettings settings{};
            GetVocablerIndexSettings(&settings);
            std::array<std::uint8_t, 40> clusterBlock{};
            std::memcpy(clusterBlock.data(), settings.bytes + lxindexsett::ClusterBlock,
                        clusterBlock.size());
            loaded = words->LoadedIndexData(*handler, clusterBlock);
        }
    } catch (const std::exception &e) {
        AddToLogFile(QStringLiteral("OpenAnIndexAndLoadWords: ") +
                     QString::fromLocal8Bit(e.what()));
        loaded = false;
    }
    if (!loaded) {
        handler.reset();
        SetTextSettings(formerTextSettings);
        return 0;
    }
    fIndexHandler = std::move(handler);
    fStats = std::move(stats);
    fIndexWords = std::move(words);
    SetListType(lxlist::IndexWordList);
    ClearLXBaseLists();
    SetLXBaseListsLCIDToTextSettingsLCID();
    OpenedFilename = indexName;
    MainNotes().clear();
    MainNotes().append(fIndexHandler->TypesStrings());
    if (fIndexHandler->TypesHeadings().Count() > 0)
        fIndexWords->GridHeadings() = fIndexHandler->TypesHeadings();
    fIndexWords->DoAlphabeticalAscendingSort();
    fIndexWords->SetModifications(0);
    return 1;
}

namespace {

// The name with "_moving_window" put before a new extension.
QString movingWindowFileName(const QString &name, const QString &extension)
{
    const QFileInfo info(name);
    return info.path() + QLatin1Char('/') + info.completeBaseName() +
           QStringLiteral("_moving_window") + extension;
}

} // namespace

void T_WholeVocablerHolder::MakeAndSaveMovingWindow(std::int32_t windowSize, std::int32_t runs,
                                                    TMovingWindowFileNames &names)
{
    names = TMovingWindowFileNames{};
    if (!fIndexHandler)
        return;
    TIndexHandler &index = *fIndexHandler;
    index.chosen_words.clear();
    TMovingWindowSettings settings{};
    GetMovingWindowSettings(&settings);
    // The most frequent words of the list, in the order of its frequency view.
    TLXVocabler &list = *MainListOfKind(ListType());
    if (list.fFreqNums.size() != size_t(list.Count()))
        list.DoAnyFreqSorting();
    const std::int64_t wanted = std::min<std::int64_t>(std::max(settings.word_count, 0),
                                                       std::int64_t(list.fFreqNums.size()));
    for (std::int64_t row = 0; row < wanted; ++row)
        if (const TVocablerEntry *e = list.At(list.fFreqNums[size_t(row)]))
            index.chosen_words.append(e->data.word);

    QString message;
    const std::unique_ptr<TMovingWindow> window =
        ComputeMovingWindow(index, windowSize, runs, index.chosen_words, &message);
    if (!window) {
        if (!message.isEmpty())
            AddToLogFile(QStringLiteral("MakeAndSaveMovingWindow: ") + message);
        return;
    }
    if (window->NumberOfWindows() <= 1)
        return;
    // Beside the holder's file; a holder that has none yet is its index's.
    const QString beside = OpenedFilename.isEmpty() ? index.BaseFileName() : OpenedFilename;
    const QString report = movingWindowFileName(beside, QStringLiteral(".txt"));
    const QString plotData = movingWindowFileName(beside, QStringLiteral(".plotdata"));
    if (window->SaveToFiles(report, plotData)) {
        names.report = report;
        names.plot_data = plotData;
    }
}

bool T_WholeVocablerHolder::ComputedDispersion()
{
    return false;
}

bool T_WholeVocablerHolder::ComputedDetConsistRelations()
{
    return true;
}
