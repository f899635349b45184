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
QString bareName(const QString &fileName)
{
    return QFileInfo(fileName).completeBaseName();
}

// Names a grid column of the list, when it has one.
void nameColumn(TLXBaseDataClass &list, int column, const QString &text)
{
    if (TGrid_head32 *h = list.GridHeadings().At(column))
        h->text = text;
}

// A copy of the key-word list that belongs to holder: written in its own string width and read
// back into a list of the holder, so that nothing in it refers to the run that made it.
std::unique_ptr<TSalientaList> keyWordListFor(TLXBaseHolder *holder, TSalientaList &made)
{
    QBuffer buffer;
    if (!buffer.open(QIODevice::ReadWrite) || !made.SaveToStream(buffer) || !buffer.seek(0))
        return nullptr;
    auto list = std::make_unique<TSalientaList>(holder);
    if (!list->ReadFromStream(buffer))
        return nullptr;
    list->SetUnicode(made.StringKind() == 4);
    list->SetTextFormat(made.GetTextFormat());
    list->has_BIC_Scores = made.has_BIC_Scores;
    list->has_LOGR_scores = made.has_LOGR_scores;
    list->n_actually_obtained = made.n_actually_obtained;
    list->wds_considered_for_Dice = made.wds_considered_for_Dice;
    list->DiceCoefficient = made.DiceCoefficient;
    list->SLSettings = made.SLSettings;
    list->smallest_freq = made.smallest_freq;
    list->largest_freq = made.largest_freq;
    list->SetSourceName(made.SourceName());
    list->SetReferenceName(made.ReferenceName());
    list->GridHeadings() = made.GridHeadings();
    return list;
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
        std::unique_ptr<TSalientaList> made = run.SetSLsToNil();
        if (outcome.ok && made) {
            // The list's strings are as wide as its own text format says.
            made->SetUnicode(made->GetTextFormat() == lxformat::Unicode);
            std::unique_ptr<TSalientaList> mine = keyWordListFor(this, *made);
            if (!mine) {
                outcome.ok = false;
            } else {
                mine->n_actually_obtained = made->n_actually_obtained;
                salienta_settings = mine->SLSettings;
                fKeyWords = std::move(mine);
                ClearLXBaseLists();
                MainNotes().append(
                    QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat) +
                    QLatin1Char('\t') +
                    lx::FormatRes(u"_LXDiceCoefficientIs",
                                  {fKeyWords->wds_considered_for_Dice[0],
                                   fKeyWords->wds_considered_for_Dice[1], run.counters.found,
                                   double(fKeyWords->DiceCoefficient)}));
                nameColumn(*fKeyWords, lxslcol::Freq,
                           lx::FormatRes(u"_LXFreqInX", {bareName(studyName)}));
                nameColumn(*fKeyWords, lxslcol::RefFreq,
                           lx::FormatRes(u"_LXFreqInX", {bareName(referenceName)}));
            }
        }
    } catch (const std::exception &e) {
        AddToLogFile(QStringLiteral("ComparedVocablers: ") + QString::fromLocal8Bit(e.what()));
        outcome.ok = false;
    }
    Global_Busy_Dont_Show_Data = false;
    return outcome.ok;
}

bool T_WholeVocablerHolder::ComputedDispersion()
{
    return false;
}

bool T_WholeVocablerHolder::ComputedDetConsistRelations()
{
    return true;
}
