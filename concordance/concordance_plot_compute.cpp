// The dispersion plots of a concordance: computed from its lines, and saved and read as a part
// of its file.

#include "concordance/concordance_holder.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/system/logging.h"
#include "runtime/string_lists.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <vector>

namespace {

// Group names are listed while shorter than this; then the group's numbers stand for them.
constexpr qsizetype kGroupNamesShown = 20;

// What one row gathers before it becomes an entry.
struct TPlotSetDataRec
{
    // Names joined by " ,", or the group's numbers as one text once fnames_full is set.
    QString fnames;
    QString swnames;
    bool fnames_full = false;
    bool swNames_full = false;
    // Words in the longest text that has a line in this row; the hits of a grouped row are scaled
    // to it.
    std::int32_t largest_in_set = 0;
    // Set at the row's first usable hit in the second pass. Rows that never get there are left out
    // of the plot list.
    bool started = false;
    TVersion21PlotEntryRec rec;
};

struct TRelevantFileData
{
    // Without sign and capped at the 32-bit maximum; lines of a text with 0 here are not plotted.
    std::int32_t wordcount = 0;
    QString abbreviated_fname;
};

// The index of the first group that lists n, or -1.
int groupOf(const QList<QList<std::int32_t>> &groups, std::int32_t n)
{
    for (qsizetype g = 0; g < groups.size(); ++g)
        if (groups[g].contains(n))
            return int(g);
    return -1;
}

// Adds name to a group's names unless it is there; once the names reach the limit they become
// the group's numbers (from 1) in the given text.
void addGroupName(QString &names, bool &full, const QString &name, QStringView fullText,
                  const QList<std::int32_t> &group)
{
    if (full)
        return;
    // The length is tested before a name is added, so the list can pass the limit once: 15
    // characters plus a name of 10 make 27, and the next call puts the numbers in their place.
    if (names.size() >= kGroupNamesShown) {
        QList<std::int32_t> numbers;
        for (const std::int32_t n : group)
            numbers.append(n + 1);
        names = lx::FormatRes(fullText, {HumanAbbreviatedNumberListString(numbers)});
        full = true;
        return;
    }
    // Compares whole names, so that "art" is not taken as present because "party" is.
    if (names.split(QStringLiteral(" ,")).contains(name))
        return;
    names = names.isEmpty() ? name : names + QStringLiteral(" ,") + name;
}

} // namespace

// Goes over the lines twice: the first pass finds the rows, their names and their longest text,
// the second adds the hits, which need that length for scaling. True means that at least one row
// came out; error is filled only when there are no search words.
bool TConcordanceHolder::ComputePlot(bool After_Options_Chosen, QString *error)
{
    TConcPlotList &plots = *m_plot;
    TRulerPlotWordCloudFeatures features{};
    GetRulerPlotWordCloudFeatures(&features);
    const std::int32_t divisions =
        std::clamp<std::int32_t>(features.divisions, 2, lxplot::MaxDivisions);
    // Cleared ahead of the early returns, so that a call that stops there leaves no earlier plot
    // behind.
    plots.Clear();
    plots.Overall_PlotEntry->Clear();
    plots.overall_row_wanted = false;

    const TConcordanceList &lines = *m_concordance;
    const TKwickerFilenamelist &files = *m_files;
    if (files.Count() == 0 || lines.Count() == 0)
        return false;
    if (fSWs.Count() == 0) {
        const QString message = QStringLiteral("ComputePlot error: no search-words");
        AddToLogFile(message);
        if (error)
            *error = message;
        return false;
    }

    const int nTexts = files.Count();
    const int nSearchWords = fSWs.Count();
    const bool groups = After_Options_Chosen;
    const int textCount =
        groups ? int(std::min<qsizetype>(plot_options.text_groups.size(), nTexts)) : nTexts;
    const int swCount = groups
                            ? int(std::min<qsizetype>(plot_options.sw_groups.size(), nSearchWords))
                            : nSearchWords;
    // The row of a text and a search word, or -1 when the pair has none.
    std::vector<int> textIndex(static_cast<std::size_t>(nTexts), -1);
    std::vector<int> swIndex(static_cast<std::size_t>(nSearchWords), -1);
    for (int t = 0; t < nTexts; ++t) {
        // Without groups each text is its own group. A text in no group, or in one beyond
        // textCount, gets -1 and so no row.
        const int g = groups ? groupOf(plot_options.text_groups, t) : t;
        textIndex[std::size_t(t)] = g < textCount ? g : -1;
    }
    for (int w = 0; w < nSearchWords; ++w) {
        const int g = groups ? groupOf(plot_options.sw_groups, w) : w;
        swIndex[std::size_t(w)] = g < swCount ? g : -1;
    }
    // With text_order the rows of one text lie together: text 2 and word 1 with 3 words give 1 + 2
    // * 3 = 7. Otherwise the rows of one word do: with 4 texts the pair gives 2 + 1 * 4 = 6. The
    // products are 64-bit because both counts may be large.
    const auto rowOf = [&](int t, int w) -> std::int64_t {
        const int ti = textIndex[std::size_t(t)];
        const int wi = swIndex[std::size_t(w)];
        if (ti < 0 || wi < 0)
            return -1;
        return plot_options.text_order ? std::int64_t(wi) + std::int64_t(ti) * swCount
                                       : std::int64_t(ti) + std::int64_t(wi) * textCount;
    };

    plots.ReportProgressShortMessage(lx::Res(u"_LXPlots"));
    plots.Overall_PlotEntry->Clear();
    plots.words_in_all_relevant_files = 0;
    plots.words_in_largest_file = 0;
    TVersion21PlotEntryRec overall;
    overall.fixed.IsOverallEntryRec = 1;
    overall.fixed.plot_file_number = -1;
    overall.fixed.plot_search_word_number = -1;
    overall.fixed.divisions = divisions;
    // The length is 0 for now; it is set once the hits are in.
    overall.general_PlotEntryList = std::make_shared<TGeneralPlotDataList>(0, divisions);

    std::vector<TRelevantFileData> texts(static_cast<std::size_t>(nTexts));
    std::int64_t allWords = 0;
    for (int t = 0; t < nTexts; ++t) {
        const TKwickerFilenameEntryRecPlus rec = files.FilenameRecordAt(t, true);
        // Widened before taking the absolute value, since that of the lowest 32-bit number does
        // not fit in 32 bits.
        const std::int64_t words = std::llabs(std::int64_t(rec.words_in_source_file));
        texts[std::size_t(t)].wordcount =
            std::int32_t(std::min<std::int64_t>(words, std::numeric_limits<std::int32_t>::max()));
        texts[std::size_t(t)].abbreviated_fname = QFileInfo(rec.full_filename).completeBaseName();
        allWords += words;
        plots.words_in_largest_file =
            std::max(plots.words_in_largest_file, texts[std::size_t(t)].wordcount);
    }
    plots.words_in_all_relevant_files =
        std::int32_t(std::min<std::int64_t>(allWords, std::numeric_limits<std::int32_t>::max()));
    const QStringList swNames = PlotSearchWordNames(fSWs);

    // Rows are kept by number, in row order; only rows that get data exist.
    std::map<std::int64_t, TPlotSetDataRec> rows;
    // Both passes pick their lines here, so they agree on which ones count. Text numbers in the
    // lines start at 1 and search-word numbers at 0. t and w are usable only when the result is
    // not null.
    const auto lineTarget = [&](int i, int &t, int &w) -> const TConcordanceEntry * {
        const TConcordanceEntry *line = lines.Line(i);
        if (!line || line->deleted)
            return nullptr;
        t = line->data().base.filenum_1_based_original - 1;
        w = line->data().base.sw_number;
        if (t < 0 || t >= nTexts || w < 0 || w >= nSearchWords)
            return nullptr;
        return line;
    };
    for (int i = 0; i < lines.Count() && global_panic_state < 2; ++i) {
        int t = 0;
        int w = 0;
        if (!lineTarget(i, t, w))
            continue;
        const std::int64_t row = rowOf(t, w);
        if (row < 0)
            continue;
        TPlotSetDataRec &set = rows[row];
        // Names are gathered just for grouped rows, and stay empty where there is a single text or
        // search word.
        if (groups) {
            if (nTexts > 1)
                addGroupName(set.fnames, set.fnames_full, texts[std::size_t(t)].abbreviated_fname,
                             u"_LXTextsNString",
                             plot_options.text_groups[textIndex[std::size_t(t)]]);
            if (nSearchWords > 1)
                addGroupName(set.swnames, set.swNames_full, swNames[w], u"_LXSearchWordsNString",
                             plot_options.sw_groups[swIndex[std::size_t(w)]]);
        }
        set.largest_in_set = std::max(set.largest_in_set, texts[std::size_t(t)].wordcount);
    }

    const TGeneralPlotSettings &settings = plot_settings;
    // Context is stored per hit, so it is dropped for the whole plot when the concordance has more
    // lines than the settings allow.
    const bool withContext =
        PlotCarriesContext(settings) && lines.Count() <= PlotContextMaxLines(settings);
    const qsizetype contextChars = std::max<std::int32_t>(0, PlotContextChars(settings));
    std::int64_t overallHits = 0;
    // The loop yields to the message loop every few milliseconds, not on every line.
    ThrottledYield yield;
    for (int i = 0; i < lines.Count() && global_panic_state < 2; ++i) {
        int t = 0;
        int w = 0;
        const TConcordanceEntry *line = lineTarget(i, t, w);
        if (!line)
            continue;
        if ((i & 255) == 0)
            plots.ReportProgressPercent(int(qint64(i) * 100 / lines.Count()));
        yield();
        const std::int32_t count = texts[std::size_t(t)].wordcount;
        // Such a text has no length to place a hit on, so its lines count neither overall nor in a
        // row.
        if (count <= 0)
            continue;
        const TKwickerEntryRecBase &base = line->data().base;
        // Added before the row is looked up, so the overall plot also takes hits whose text or
        // search word is in no group. The scaling uses the largest text's length, as texts of
        // different lengths share this one plot.
        overall.general_PlotEntryList->Add(TV2GeneralPlotDataRec{
            ScaledPlotPosition(base.word_num, plots.words_in_largest_file, count), {}});
        ++overallHits;
        const std::int64_t row = rowOf(t, w);
        const auto found = row < 0 ? rows.end() : rows.find(row);
        if (found == rows.end())
            continue;
        TPlotSetDataRec &set = found->second;
        TPlotEntryFixedRec &d = set.rec.fixed;
        // The first hit fills the fixed part. A grouped row stands for no single text or word and
        // has -2 for both numbers; its length is largest_in_set, which the first pass has
        // completed by now.
        if (!set.started) {
            set.started = true;
            if (groups) {
                d.plot_file_number = -2;
                d.plot_search_word_number = -2;
                d.words_in_file = set.largest_in_set;
                set.rec.plot_filename = set.fnames;
                set.rec.plot_sw_string = set.swnames;
            } else {
                d.plot_file_number = base.filenum_1_based_original;
                d.plot_search_word_number = base.sw_number;
                d.words_in_file = count;
                set.rec.plot_filename = texts[std::size_t(t)].abbreviated_fname;
                set.rec.plot_sw_string = swNames[w];
            }
            set.rec.general_PlotEntryList =
                std::make_shared<TGeneralPlotDataList>(d.words_in_file, divisions);
            d.divisions = divisions;
            d.dispersion_value = 0;
        }
        if (d.hits < std::numeric_limits<std::int32_t>::max())
            ++d.hits;
        // A row of one text keeps the plain word number, because its length is that text's own
        // word count; a grouped row needs the scaled one.
        TV2GeneralPlotDataRec datum;
        datum.position =
            groups ? ScaledPlotPosition(base.word_num, set.largest_in_set, count) : base.word_num;
        if (withContext) {
            const QString &text = line->data().conc_line;
            // Centres the context on midpoint: with 60 characters and midpoint 100 it covers 70 to
            // 129. With midpoint 10 the start is held at 0, and near the end of the line mid
            // returns fewer characters.
            const qsizetype start =
                std::clamp<qsizetype>(qsizetype(base.midpoint) - contextChars / 2, 0, text.size());
            datum.context = text.mid(start, contextChars);
        }
        set.rec.general_PlotEntryList->Add(datum);
    }

    overall.fixed.hits =
        std::int32_t(std::min<std::int64_t>(overallHits, std::numeric_limits<std::int32_t>::max()));
    overall.fixed.words_in_file = plots.words_in_all_relevant_files;
    // Replaces the 0 given at creation, before the dispersion is computed. The entry's
    // words_in_file is the sum over the texts, while this length is that of the largest one.
    overall.general_PlotEntryList->length_in_words = plots.words_in_largest_file;
    overall.general_PlotEntryList->SortByPosition();
    overall.plot_filename = nSearchWords == 1 ? lx::Format(QStringLiteral("%s (%s)"),
                                                           {swNames[0], lx::Res(u"_LXOverall")})
                                              : lx::Res(u"_LXOverall");
    overall.fixed.dispersion_value = overall.general_PlotEntryList->ComputedDispersion();
    plots.Overall_PlotEntry->data = std::move(overall);

    // The map runs through row numbers in ascending order, so rows are added in display order and
    // numbers without hits leave no gap.
    for (auto &[row, set] : rows) {
        MyYieldProcess();
        if (!set.started)
            continue;
        set.rec.general_PlotEntryList->SortByPosition();
        set.rec.fixed.dispersion_value = set.rec.general_PlotEntryList->ComputedDispersion();
        plots.Add(std::make_unique<TConcordancePlotEntry>(&plots, this, std::move(set.rec), false));
    }

    plots.SetVersionNumber(std::max(lxversion::ComputedPlotList, plots.GetVersionNumber()));
    // One text with one search word gives at most one row, and an overall row would only repeat
    // its hits.
    plots.overall_row_wanted = nTexts > 1 || nSearchWords > 1;
    // Set even when no row came out; from here on SavePlotPart writes the list.
    work_done.PlotComputed = true;
    plots.ReportProgressShortMessage(QString());
    return plots.Count() > 0;
}

bool TConcordanceHolder::SavePlotPart(QIODevice &s)
{
    // With no plot computed nothing is written and the result is still true. The file then has no
    // plot part, which a reader can tell only from the same flag.
    return !work_done.PlotComputed || m_plot->SaveToStream(s);
}

bool TConcordanceHolder::ReadPlotPart(QIODevice &s)
{
    // PlotComputed must already hold the value it had at saving, or the read would skip a part
    // that is there or look for one that is not.
    if (!work_done.PlotComputed)
        return true;
    if (!m_plot->ReadFromStream(s))
        return false;
    // The overall entry is made again from the rows just read, so an empty list has nothing to
    // build it from.
    if (m_plot->Count() > 0)
        m_plot->RebuildOverallEntry();
    return true;
}
