#pragma once

// The moving window: the running text walked in consecutive windows of a fixed number of words,
// each window's vocabulary (rare and grammar words dropped) compared with the window before by
// the Dice coefficient of their distinct words. Several runs start at staggered offsets; windows
// near the start of a marked section are compared with the others. The results are saved as a
// ".plotdata" file for plotting and a UTF-16 text report.

#include "runtime/cardinal_freq_list.h"

#include <QIODevice>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <memory_resource>
#include <vector>

// One window of a run. A window made by a moving window takes the room of its words and shared
// words from it, and its word list keeps that room alive; a copy takes the heap.
struct TMovingWindowRec
{
    TCardinalAndFreqList words; // (type number, frequency), sorted by type number
    std::int32_t end_token = 0;
    std::int32_t start_token = 0;
    std::pmr::vector<std::uint32_t> overlap_words; // types also in the previous window
    QString section_label;
    QString last_words;
    QString first_words;
};

// What is plotted and saved of a moving window.
class TMovingWindowPlotDataHolder
{
public:
    std::vector<std::vector<TMovingWindowRec>> windows; // per run
    float near_sd = 0;
    float far_sd = 0;
    float near_mean = 0;
    float far_mean = 0;
    std::int32_t total_tokens = 0;
    std::int32_t runs = 0;
    std::int32_t window_size = 0;
    // Section labels with the token at which each was first met.
    QList<QPair<QString, std::int32_t>> sections;
    // Per run: value k is the overlap of window k + 1 with window k.
    std::vector<std::vector<float>> overlaps;
    std::vector<float> sd;
    std::vector<float> mean;
    std::vector<float> max;
    std::vector<float> min;

    // The ".plotdata" form (little-endian): runs, window size, total tokens, near mean, far
    // mean, near s.d., far s.d.; the float arrays s.d., mean, max and min per run; each run's
    // overlaps; the section count, then each label with its token. A float array is an int32
    // count and that many floats. False at the first short write.
    [[nodiscard]] bool SavePlotDataToStream(QIODevice &s) const;
    // Reads that form; an array whose count is below 1 is left as it was. Every count is
    // checked against the bytes left: false, without allocating, for a damaged stream.
    [[nodiscard]] bool ReadPlotDataFromStream(QIODevice &s);
};

// The word of a type number (empty when there is none).
using TTypeWordFunction = std::function<QString(std::uint32_t type)>;

class TMovingWindow
{
public:
    TMovingWindow(std::int32_t windowSize, TTypeWordFunction wordOf, std::int32_t runs);

    TMovingWindowPlotDataHolder &PlotData() { return m_plot; }
    const TMovingWindowPlotDataHolder &PlotData() const { return m_plot; }
    std::int32_t WindowSize() const { return m_windowSize; }

    // Appends an empty window starting at the token, and an overlap slot, to the run.
    void AddANewWindow(std::int32_t startToken, int run);
    // Counts the type in the run's last window (gathered, and counted into the window's list
    // before anything reads it).
    void AddANumber(std::uint32_t type, int run);
    // Removes from the run's last window every word whose frequency there is below minimum.
    void FilterLowFreqItems(std::int32_t minimum, int run);
    // Removes from the run's last window every word of the grammar types (sorted ascending).
    void FilterGrammarItems(int run, const std::vector<std::uint32_t> &grammarTypes);
    // The overlap of the run's last window with the one before, stored at the earlier
    // window's index; with final, a value of 0.0 takes the overlap before it.
    void ComputeOverlapCoefficientWithPrevious(int run, bool final);
    void DeclareWindowEndInfo(int run, std::int32_t endToken, const QString &lastWords,
                              const QString &firstWords, const QString &sectionLabel);
    // Drops the run's last overlap slot (no window fills it), then keeps the mean and s.d.
    void ComputeMeanAndSD(int run);
    // The mean and s.d. of the overlaps of windows near a section start (within a tenth of the
    // window size) and of the others.
    void ComputeTTest();
    bool IsOverlapWord(int run, int window, std::uint32_t type) const;
    // The number of runs held.
    int NumberOfWindows() const { return int(m_plot.windows.size()); }
    // Registers a section label with its token unless the label is there already.
    void TryToAddSection(const QString &label, std::int32_t token);
    QString WindowResultsAsText(int run, int window, int lastCount, int thisCount) const;
    void WindowResultsAsXLText() const {}
    // The report's lines.
    QStringList ReportLines() const;
    // Writes the ".plotdata" file, then the report; false, with no report written, when the
    // plot data cannot be written.
    [[nodiscard]] bool SaveToFiles(const QString &reportName, const QString &plotDataName) const;
    // The words of the run's last window, for a walk that counts them itself (nothing that
    // AddANumber gathered stays to be counted).
    TCardinalAndFreqList &LastWindowWords(int run);

private:
    // Counts the run's gathered types into its last window: sorted first, so that each distinct
    // type is appended once instead of inserted in order one token at a time.
    void settle(int run);

    // Where the windows' words are kept: one room for all of them (declared before the plot data,
    // whose windows take from it; each window's list also keeps it alive).
    std::shared_ptr<std::pmr::memory_resource> m_room;
    TMovingWindowPlotDataHolder m_plot;
    TTypeWordFunction m_wordOf;
    std::int32_t m_windowSize;
    std::vector<std::vector<std::uint32_t>> m_pending;
    std::vector<std::uint32_t> m_shared; // the types two windows share, while they are found
};

// The running text a moving window walks: the token count, each token's type number (markers
// removed) and its position, which section starts are compared with.
struct TMovingWindowSource
{
    std::int64_t token_count = 0;
    // Each token's type number; when empty, type_of gives them.
    std::vector<std::uint32_t> types;
    std::function<std::uint32_t(std::int64_t token)> type_of;
    std::function<std::int64_t(std::int64_t token)> position_of;
    // The section starts, ascending, with their labels (none when the text has no sections).
    std::vector<std::int64_t> section_starts;
    QStringList section_labels;
    // The grammar types, left out of every window (sorted by the computation).
    std::vector<std::uint32_t> grammar_types;
    // Words less frequent than this in a window are left out of it.
    std::int32_t low_freq_limit = 0;
};

// Walks the source in windows of windowSize words, in runs starting windowSize div runs tokens
// apart. A window size or number of runs below 1, or a text of more than 2^31 - 1 tokens, is
// refused: null, with the reason in *message.
std::unique_ptr<TMovingWindow> ComputeMovingWindowOver(TMovingWindowSource source,
                                                       std::int32_t windowSize, std::int32_t runs,
                                                       const TTypeWordFunction &wordOf,
                                                       QString *message = nullptr);

// Splits a comma-separated list into pieces of at most maxChars characters, cut only at
// commas, joined by tabs (an item longer than maxChars stays whole).
QString ChunkedAtCommas(const QString &list, int maxChars);
