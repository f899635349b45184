/*
 * Builds the timeline from the concordance's dated lines and carries it to and from a saved
 * concordance. The flag work_done.TimeLineComputed joins the two halves: computing sets it, while
 * saving and reading pass over the timeline part when it is false. The computing steps run in
 * their numbered order, and the first decides whether the others run.
 */
#include "concordance/concordance_holder.h"
#include "framework/lantro_minimal_progress.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/logging.h"

namespace {

// The settings library's procedure switch that turns the concordance timeline on.
constexpr int kTimelineProcedure = 58;

void showShortMessage(const QString &message)
{
    if (global_progress)
        global_progress->ProgressShortMessage(message);
}

} // namespace

bool TConcordanceList::OKtoAddTimelineEntry(int i) const
{
    const TConcordanceEntry *line = Line(i);
    return line && !GetDeleted(i);
}

QString TConcordanceList::TimelineSearchword(int i) const
{
    const TConcordanceEntry *line = Line(i);
    const auto *holder = dynamic_cast<const TConcordanceHolder *>(Holder());
    if (!line || !holder)
        return {};
    // The number stored in the line is checked against the holder's present search words, so one
    // outside them gives an empty string.
    const int sw = line->data().base.sw_number;
    return sw >= 0 && sw < holder->SearchWords().Count() ? holder->SearchWords().TypedInWord(sw)
                                                         : QString();
}

bool TConcordanceHolder::ComputedTimeline()
{
    if (!GetCarryoutProcedureTagBoolean(kTimelineProcedure) || m_concordance->Count() == 0)
        return false;
    showShortMessage(lx::Res(u"_LXTimelines"));
    TTimelineSettings settings{};
    GetTimeLineSettings(&settings);
    m_timeline->SetTimeLineSettings(settings);
    // The settings are read back from the timeline and stored, so both sides hold the same values.
    SetTimeLineSettings(m_timeline->GetTimelineSettings());
    m_timeline->ClearButNotGridHeadings();
    bool dated = m_timeline->ComputingTimeline_1_SetupDates(*m_concordance);
    if (dated) {
        QStringList words;
        for (int i = 0; i < fSWs.Count(); ++i)
            words.append(fSWs.TypedInWord(i));
        m_timeline->ComputingTimeline_2_InitEntries(words);
        m_timeline->ComputingTimeline_3_AddWordCounts(*m_files);
        m_timeline->ComputingTimeline_4_InsertTimeData(*m_concordance);
        m_timeline->FinalCompute();
    } else {
        // No dated line, or a range of more periods than a timeline may have: no timeline.
        m_timeline->ClearButNotGridHeadings();
        const QString refusal = m_timeline->RefusalMessage();
        if (!refusal.isEmpty()) {
            AddOneDuringMainComputationNote(refusal);
            AddToLogFile(refusal);
        }
    }
    m_timeline->ClearModifications();
    work_done.TimeLineComputed = dated;
    showShortMessage(QString());
    // Usable dates alone are not enough: a timeline left without entries gives false here although
    // TimeLineComputed is true.
    return dated && m_timeline->Count() > 0;
}

bool TConcordanceHolder::saveTimeLinePart(QIODevice &s)
{
    return !work_done.TimeLineComputed || m_timeline->SaveToStream(s);
}

bool TConcordanceHolder::readTimeLinePart(QIODevice &s)
{
    // The flag must be set before this call, since it decides whether anything is read from the
    // stream.
    if (!work_done.TimeLineComputed) {
        m_timeline->ClearButNotGridHeadings();
        return true;
    }
    return m_timeline->ReadFromStream(s);
}
