/*
 * Cuts a text into consecutive windows of a set number of tokens, counts the types in each, and
 * measures how far each window's types overlap with those of the window before. Several runs
 * repeat this from staggered start tokens, each run with its own slot in the plot data's vectors.
 * ComputeMovingWindowOver makes the walk: it counts tokens by dense id, writes a window's kept
 * words into TMovingWindow, and has it compare the last two windows. TMovingWindow can also be fed
 * type by type; those types wait in a pending list until settle turns them into counts for a
 * filter or comparison. The result goes out as binary plot data and a text report.
 */
#include "lexis/moving_window.h"

#include "platform/resources/resources.h"
#include "platform/system/globals.h"
#include "platform/system/large_buffers.h"
#include "platform/system/safe_save.h"
#include "platform/text/utf16_text.h"
#include "runtime/stats/maths_routines.h"
#include "runtime/streams.h"

#include <QBuffer>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <limits>
#include <memory>
#include <new>

namespace {

// Also joins lines inside one list entry, so a single entry of ReportLines can hold several lines
// of text.
const QString kMwLineEnd = QStringLiteral("\r\n");

// The layout is a 32-bit count and then the values, so an array of 3 floats takes 16 bytes and an
// empty one 4. mwReadFloatArray relies on this.
bool mwWriteFloatArray(QIODevice &s, const std::vector<float> &values)
{
    if (!lx::writeLE(s, std::int32_t(values.size())))
        return false;
    for (const float v : values)
        if (!lx::writeLE(s, v))
            return false;
    return true;
}

// Reads a float array; a count below 1 leaves values as they were.
bool mwReadFloatArray(QIODevice &s, std::vector<float> &values)
{
    std::int32_t n = 0;
    if (!lx::readLE(s, n))
        return false;
    if (n < 1)
        return true;
    // Checked before the allocation, so a damaged count cannot ask for more floats than the stream
    // still holds. The product is taken in 64 bits because a count of 536,870,912 or more, times
    // 4, overflows 32.
    if (qint64(n) * 4 > lx::bytesRemaining(s))
        return false;
    // Filled apart from values, so a read that breaks off halfway leaves the caller's array
    // untouched.
    std::vector<float> read(static_cast<size_t>(n));
    for (float &v : read)
        if (!lx::readLE(s, v))
            return false;
    values = std::move(read);
    return true;
}

QString mwFixed3(double v)
{
    return lx::Format(QStringLiteral("%1.3f"), {v});
}

// Room for the windows' words: blocks of whole huge pages, given out in order and handed back
// only when the room goes. The windows are written once and kept, and on the heap their
// first writes cost one page fault per 4 KiB, as much time as counting them.
class MwWordsRoom final : public std::pmr::memory_resource
{
    static constexpr std::size_t kFirstBlock = std::size_t{2} << 20;
    static constexpr std::size_t kLargestBlock = std::size_t{64} << 20;

    // Owns the memory: every window's storage stays valid until the room itself is destroyed.
    std::vector<std::unique_ptr<std::byte[]>> m_blocks;
    // The first free byte of the newest block; m_left counts the free bytes from there on.
    std::byte *m_next = nullptr;
    std::size_t m_left = 0;

    void *do_allocate(std::size_t bytes, std::size_t alignment) override
    {
        void *p = m_next;
        // When the request fits, std::align moves p up to the alignment and takes the padding off
        // m_left; otherwise it changes neither. The null pointer and zero room at the start make
        // the first request open a block.
        if (!std::align(alignment, bytes, p, m_left)) {
            // Blocks grow with their number: 2, 4, 8, 16, 32 and then 64 MiB each. What was left
            // in the previous block is not used again.
            const std::size_t grown =
                std::min(kFirstBlock << std::min<std::size_t>(m_blocks.size(), 5), kLargestBlock);
            // A request larger than the usual block gets a block of its own size, with the
            // alignment added so that it still fits after its start is moved up.
            const std::size_t size = lx::HugePageCapacity(std::max(bytes + alignment, grown), 1);
            // Left uninitialised: each page is first written by the window that takes it.
            m_blocks.emplace_back(new std::byte[size]);
            lx::AdviseWholeBuffer(m_blocks.back().get(), size);
            p = m_blocks.back().get();
            m_left = size;
            if (!std::align(alignment, bytes, p, m_left))
                throw std::bad_alloc();
        }
        m_next = static_cast<std::byte *>(p) + bytes;
        m_left -= bytes;
        return p;
    }
    // Freed memory is not reused, so a container that grows step by step leaves each outgrown copy
    // in the room. Reserving the final size first avoids this.
    void do_deallocate(void *, std::size_t, std::size_t) override {}
    bool do_is_equal(const std::pmr::memory_resource &other) const noexcept override
    {
        // Storage belongs to one room only; containers on two different rooms must copy their
        // elements rather than hand over the buffer.
        return this == &other;
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// The plot data.

bool TMovingWindowPlotDataHolder::SavePlotDataToStream(QIODevice &s) const
{
    // The order of these fields is the file format, and ReadPlotDataFromStream must take them in
    // the same order. The windows and their words are not written, so data read back holds the
    // curves and sections only.
    bool ok = lx::writeLE(s, runs) && lx::writeLE(s, window_size) && lx::writeLE(s, total_tokens) &&
              lx::writeLE(s, near_mean) && lx::writeLE(s, far_mean) && lx::writeLE(s, near_sd) &&
              lx::writeLE(s, far_sd) && mwWriteFloatArray(s, sd) && mwWriteFloatArray(s, mean) &&
              mwWriteFloatArray(s, max) && mwWriteFloatArray(s, min);
    // Writes exactly as many arrays as runs says, an empty one where overlaps is shorter, because
    // the reader takes that number without a further count.
    for (std::int32_t r = 0; ok && r < runs; ++r)
        ok = mwWriteFloatArray(s, size_t(r) < overlaps.size() ? overlaps[size_t(r)]
                                                              : std::vector<float>());
    ok = ok && lx::writeLE(s, std::int32_t(sections.size()));
    for (qsizetype i = 0; ok && i < sections.size(); ++i)
        ok = WriteAString(s, sections[i].first) && lx::writeLE(s, sections[i].second);
    return ok;
}

// Fields are replaced as they are read, so after a false return the holder may be partly
// overwritten and should be dropped. The windows are not touched.
bool TMovingWindowPlotDataHolder::ReadPlotDataFromStream(QIODevice &s)
{
    // The counts are checked against the stream, yet an allocation may still fail; it is reported
    // like any other failed read.
    try {
        std::int32_t nRuns = 0;
        std::int32_t size = 0;
        std::int32_t total = 0;
        if (!lx::readLE(s, nRuns) || !lx::readLE(s, size) || !lx::readLE(s, total) ||
            !lx::readLE(s, near_mean) || !lx::readLE(s, far_mean) || !lx::readLE(s, near_sd) ||
            !lx::readLE(s, far_sd))
            return false;
        // Each run's overlaps take at least their count.
        if (nRuns < 0 || qint64(nRuns) * 4 > lx::bytesRemaining(s))
            return false;
        runs = nRuns;
        window_size = size;
        total_tokens = total;
        if (!mwReadFloatArray(s, sd) || !mwReadFloatArray(s, mean) || !mwReadFloatArray(s, max) ||
            !mwReadFloatArray(s, min))
            return false;
        overlaps.resize(size_t(nRuns));
        for (std::int32_t r = 0; r < nRuns; ++r)
            if (!mwReadFloatArray(s, overlaps[size_t(r)]))
                return false;
        std::int32_t nSections = 0;
        // Each section takes at least its label's count and its token.
        if (!lx::readLE(s, nSections) || nSections < 0 ||
            qint64(nSections) * 8 > lx::bytesRemaining(s))
            return false;
        sections.clear();
        for (std::int32_t i = 0; i < nSections; ++i) {
            QString label;
            std::int32_t token = 0;
            if (!ReadAString(s, label) || !lx::readLE(s, token))
                return false;
            sections.append({label, token});
        }
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// The window.

TMovingWindow::TMovingWindow(std::int32_t windowSize, TTypeWordFunction wordOf, std::int32_t runs)
    : m_room(std::make_shared<MwWordsRoom>()), m_wordOf(std::move(wordOf)), m_windowSize(windowSize)
{
    // A negative number of runs counts as none. Each per-run vector gets the same length n here,
    // and the methods below index them by run mostly without a check.
    const size_t n = size_t(std::max(runs, 0));
    m_plot.runs = std::max(runs, 0);
    m_plot.window_size = windowSize;
    m_plot.windows.resize(n);
    m_plot.overlaps.resize(n);
    m_plot.sd.assign(n, 0.0f);
    m_plot.mean.assign(n, 0.0f);
    // The maximum starts below and the minimum above the range 0 to 1 of a coefficient, so the
    // first overlap replaces both. A run that never compares two windows keeps -1 and 2.
    m_plot.max.assign(n, -1.0f);
    m_plot.min.assign(n, 2.0f);
    m_pending.resize(n);
}

// Turns the types waiting for a run into counts in its last window. Sorting brings equal types
// together: 7, 3, 7 becomes 3, 7, 7 and is added as type 3 once and type 7 twice. If types are
// waiting, the run must already have a window.
void TMovingWindow::settle(int run)
{
    std::vector<std::uint32_t> &pending = m_pending[size_t(run)];
    if (pending.empty())
        return;
    std::sort(pending.begin(), pending.end());
    TCardinalAndFreqList &words = m_plot.windows[size_t(run)].back().words;
    // One allocation for the window's distinct types.
    int distinct = 1;
    for (size_t i = 1; i < pending.size(); ++i)
        distinct += pending[i] != pending[i - 1];
    // The list draws on a room that takes nothing back, so growing it entry by entry would waste
    // memory there.
    words.Reserve(words.Count() + distinct);
    for (size_t i = 0; i < pending.size();) {
        size_t j = i + 1;
        while (j < pending.size() && pending[j] == pending[i])
            ++j;
        // The ascending order in which types are added matters: the comparison of two windows
        // walks both lists in step.
        words.AddOne(pending[i], std::int32_t(j - i));
        i = j;
    }
    // Makes a second call do nothing, so methods can settle freely, and keeps the vector's storage
    // for the next window.
    pending.clear();
}

void TMovingWindow::AddANewWindow(std::int32_t startToken, int run)
{
    // Types still waiting belong to the window that is about to stop being the last, so they are
    // counted before the new one is appended. Before the first window there is nowhere to put
    // them, and they wait for it.
    if (!m_plot.windows[size_t(run)].empty())
        settle(run);
    // overlap_words gets only a plain pointer to the room, so the room must outlive the records.
    // Appending may also move the run's records, which ends references into them.
    m_plot.windows[size_t(run)].push_back(
        TMovingWindowRec{.words = TCardinalAndFreqList(m_room),
                         .start_token = startToken,
                         .overlap_words = std::pmr::vector<std::uint32_t>(m_room.get())});
    // One slot per window, though slot i will hold the overlap of windows i and i + 1. The last
    // slot therefore has no pair, and ComputeMeanAndSD removes it.
    m_plot.overlaps[size_t(run)].push_back(0.0f);
}

void TMovingWindow::AddANumber(std::uint32_t type, int run)
{
    m_pending[size_t(run)].push_back(type);
}

// Must come before the window is compared: the overlap is taken from the words still listed, and
// the previous window is expected to have been filtered in its turn.
void TMovingWindow::FilterLowFreqItems(std::int32_t minimum, int run)
{
    settle(run);
    m_plot.windows[size_t(run)].back().words.RemoveIf(
        [minimum](const TCardinalAndFreq &w) { return w.freq < minimum; });
}

// grammarTypes must be in ascending order, since each word is looked up by binary search.
void TMovingWindow::FilterGrammarItems(int run, const std::vector<std::uint32_t> &grammarTypes)
{
    settle(run);
    if (grammarTypes.empty())
        return;
    m_plot.windows[size_t(run)].back().words.RemoveIf([&grammarTypes](const TCardinalAndFreq &w) {
        return std::binary_search(grammarTypes.begin(), grammarTypes.end(), w.cardinal);
    });
}

// Compares the run's last window with the one before it by type, whatever the frequencies. It is
// meant to be called once per window, after filtering: the shared types are appended to
// overlap_words, so a second call would list them twice.
void TMovingWindow::ComputeOverlapCoefficientWithPrevious(int run, bool final)
{
    settle(run);
    std::vector<TMovingWindowRec> &ws = m_plot.windows[size_t(run)];
    if (ws.size() < 2)
        return;
    TMovingWindowRec &current = ws.back();
    const TMovingWindowRec &previous = ws[ws.size() - 2];
    // Both windows' types are in ascending order: one walk along the two finds the shared ones.
    // It steps without branching on the comparisons, which the processor cannot foretell.
    const auto &a = current.words.Items();
    const auto &b = previous.words.Items();
    // Scratch space kept between calls. The shared types cannot outnumber the shorter list.
    m_shared.resize(std::min(a.size(), b.size()));
    size_t found = 0;
    for (size_t i = 0, j = 0; i < a.size() && j < b.size();) {
        const std::uint32_t x = a[i].cardinal;
        const std::uint32_t y = b[j].cardinal;
        // The type is written each time but kept only when found moves on. With 2, 5, 9 against 5,
        // 7, 9 the 2 is overwritten by 5, then 5 stays as both sides advance, 7 is passed over,
        // and 9 is kept: found ends at 2.
        m_shared[found] = x; // found is at most min(i, j): inside
        found += x == y;
        i += x <= y;
        j += y <= x;
    }
    current.overlap_words.insert(current.overlap_words.end(), m_shared.begin(),
                                 m_shared.begin() + std::ptrdiff_t(found));
    float value = Dice_Coefficient(std::int64_t(current.overlap_words.size()),
                                   current.words.Count(), previous.words.Count());
    std::vector<float> &overlaps = m_plot.overlaps[size_t(run)];
    // The slot belongs to the earlier window of the pair: with three windows present, windows 1
    // and 2 (from 0) write slot 1.
    const size_t at = ws.size() - 2;
    // The last window of a run may be short and share nothing. It then repeats the previous
    // overlap, so the curve does not drop to zero at its end; with no previous overlap the zero
    // stays.
    if (final && value == 0.0f && at > 0)
        value = overlaps[at - 1];
    overlaps[at] = value;
    m_plot.max[size_t(run)] = std::max(m_plot.max[size_t(run)], value);
    m_plot.min[size_t(run)] = std::min(m_plot.min[size_t(run)], value);
}

void TMovingWindow::DeclareWindowEndInfo(int run, std::int32_t endToken, const QString &lastWords,
                                         const QString &firstWords, const QString &sectionLabel)
{
    settle(run);
    TMovingWindowRec &w = m_plot.windows[size_t(run)].back();
    w.end_token = endToken;
    w.last_words = lastWords;
    w.first_words = firstWords;
    w.section_label = sectionLabel;
}

// Call it once per run, after the last window. Each call removes one overlap, so a second would
// drop a real value.
void TMovingWindow::ComputeMeanAndSD(int run)
{
    settle(run);
    std::vector<float> &overlaps = m_plot.overlaps[size_t(run)];
    // Removes the slot of the last window, which has no following window. Three closed windows
    // leave three slots, of which 0 and 1 hold overlaps and 2 goes.
    if (!overlaps.empty())
        overlaps.pop_back();
    const std::vector<double> values(overlaps.begin(), overlaps.end());
    const TMeanAndStdDev m = MeanAndStdDev(values);
    m_plot.mean[size_t(run)] = float(m.mean);
    m_plot.sd[size_t(run)] = float(m.std_dev);
}

// Splits the overlaps of all runs into those near a section start and the rest, and stores the
// mean and standard deviation of each group. ComputeMeanAndSD must have run for every run first,
// or the unused last slots would be counted as zeros. Without sections every overlap is far.
void TMovingWindow::ComputeTTest()
{
    // A tenth of the window in whole tokens: 100 for a window of 1,000, and 0 below 10, where only
    // a section starting exactly at a window's edge counts as near.
    const std::int64_t nearDistance = m_windowSize / 10;
    std::vector<double> nearValues;
    std::vector<double> farValues;
    for (size_t r = 0; r < m_plot.windows.size(); ++r) {
        const std::vector<float> &overlaps = m_plot.overlaps[r];
        const std::vector<TMovingWindowRec> &ws = m_plot.windows[r];
        for (size_t w = 0; w < overlaps.size() && w < ws.size(); ++w) {
            bool near = false;
            for (const auto &section : std::as_const(m_plot.sections)) {
                const std::int64_t p = section.second;
                // The distance from the section start to the nearer edge of the window, in 64
                // bits. A section starting deep inside a window does not make it near.
                const std::int64_t d = std::min(std::abs(std::int64_t(ws[w].end_token) - p),
                                                std::abs(std::int64_t(ws[w].start_token) - p));
                if (d <= nearDistance) {
                    near = true;
                    break;
                }
            }
            (near ? nearValues : farValues).push_back(overlaps[w]);
        }
    }
    const TMeanAndStdDev n = MeanAndStdDev(nearValues);
    const TMeanAndStdDev f = MeanAndStdDev(farValues);
    m_plot.near_mean = float(n.mean);
    m_plot.near_sd = float(n.std_dev);
    m_plot.far_mean = float(f.mean);
    m_plot.far_sd = float(f.std_dev);
}

// Tells whether a type of this window was also in the window before. Run and window count from 0,
// and out-of-range values give false; window 0 has no overlap words.
bool TMovingWindow::IsOverlapWord(int run, int window, std::uint32_t type) const
{
    if (run < 0 || size_t(run) >= m_plot.windows.size())
        return false;
    const std::vector<TMovingWindowRec> &ws = m_plot.windows[size_t(run)];
    if (window < 0 || size_t(window) >= ws.size())
        return false;
    const auto &o = ws[size_t(window)].overlap_words;
    return std::find(o.begin(), o.end(), type) != o.end();
}

// Keeps one entry per label, with the first token given for it; a label met again later is
// ignored.
void TMovingWindow::TryToAddSection(const QString &label, std::int32_t token)
{
    for (const auto &s : std::as_const(m_plot.sections))
        if (s.first == label)
            return;
    m_plot.sections.append({label, token});
}

// run and window count from 0 and must exist, while the text shows them and the tokens from 1.
// lastCount is printed as given; ReportLines passes -1 for a run's first window.
QString TMovingWindow::WindowResultsAsText(int run, int window, int lastCount, int thisCount) const
{
    const TMovingWindowRec &w = m_plot.windows[size_t(run)][size_t(window)];
    const std::vector<float> &overlaps = m_plot.overlaps[size_t(run)];
    // The overlap with the previous window lies in that window's slot, hence window - 1. The first
    // window shows 0.000.
    const double value =
        window > 0 && size_t(window - 1) < overlaps.size() ? overlaps[size_t(window - 1)] : 0.0;
    return lx::Format(QStringLiteral("run %d, window %d, words %0.n-%0.n"),
                      {run + 1, window + 1, double(w.start_token) + 1, double(w.end_token) + 1}) +
           kMwLineEnd + QLatin1Char('\t') +
           lx::Format(QStringLiteral("(%d matches, this: %d, last: %d)"),
                      {int(w.overlap_words.size()), thisCount, lastCount}) +
           kMwLineEnd + QLatin1Char('\t') +
           lx::Format(QStringLiteral("Dice coefficient of overlap: %1.3f"), {value}) + kMwLineEnd +
           QLatin1Char('\t') + w.section_label + QLatin1Char('\t') + QStringLiteral("...") +
           w.first_words + QStringLiteral("......") + w.last_words + QStringLiteral("...");
}

// Breaks a long list at commas into pieces of at most maxChars, with a tab in place of the comma
// at each break. With maxChars 10, "aaaa,bbbb,cccc" becomes "aaaa,bbbb", a tab, and "cccc". An
// item longer than maxChars is not cut and stands as its own piece.
QString ChunkedAtCommas(const QString &list, int maxChars)
{
    if (list.size() <= maxChars)
        return list;
    const QStringList items = list.split(QLatin1Char(','));
    QStringList pieces;
    QString piece;
    for (const QString &item : items) {
        // The 1 is for the comma that would join the item to the piece.
        if (!piece.isEmpty() && piece.size() + 1 + item.size() > maxChars) {
            pieces.append(piece);
            piece.clear();
        }
        piece += piece.isEmpty() ? item : QLatin1Char(',') + item;
    }
    pieces.append(piece);
    return pieces.join(QLatin1Char('\t'));
}

QStringList TMovingWindow::ReportLines() const
{
    const TMovingWindowPlotDataHolder &p = m_plot;
    QStringList lines{QStringLiteral("FOR EXCEL")};
    // The rows stop at the shortest run, since each row reads one overlap from every run. Without
    // runs it must be 0, or the loop would start from the largest size_t.
    size_t rows = p.overlaps.empty() ? 0 : std::numeric_limits<size_t>::max();
    for (const auto &o : p.overlaps)
        rows = std::min(rows, o.size());
    for (size_t w = 0; w < rows; ++w) {
        const bool any = std::any_of(p.overlaps.begin(), p.overlaps.end(),
                                     [w](const std::vector<float> &o) { return o[w] > 0.0f; });
        // Rows where every run has zero are left out, but the others keep their window number, so
        // the first column can skip.
        if (!any)
            continue;
        QString line = QString::number(w + 1);
        for (const auto &o : p.overlaps)
            line += QLatin1Char('\t') + mwFixed3(o[w]);
        lines.append(line);
    }
    lines.append(QString());
    if (!p.sections.isEmpty()) {
        lines.append(QStringLiteral("SECTION\tWord #\tWindow #"));
        for (const auto &s : p.sections)
            lines.append(s.first + QLatin1Char('\t') + QString::number(s.second) +
                         QLatin1Char('\t') +
                         QString::number(m_windowSize > 0 ? s.second / m_windowSize + 1 : 0));
        lines.append(QString());
        lines.append(lx::Format(QStringLiteral("Mean near overlaps %1.3f (sd %1.3f)"),
                                {double(p.near_mean), double(p.near_sd)}) +
                     kMwLineEnd +
                     lx::Format(QStringLiteral("Mean far overlaps %1.3f (sd %1.3f)"),
                                {double(p.far_mean), double(p.far_sd)}));
        lines.append(QString());
    }
    lines.append(QString());
    lines.append(QStringLiteral("DETAILS"));
    const QString overlap = lx::Res(u"_LXOverlap");
    ThrottledYield yield;
    for (size_t r = 0; r < p.windows.size(); ++r) {
        lines.append(
            lx::Format(QStringLiteral("********** Run %d *****************"), {int(r) + 1}));
        lines.append(lx::FormatRes(u"_LXMinX", {overlap}) +
                     mwFixed3(p.min[r]).prepend(QStringLiteral(": ")) + kMwLineEnd +
                     lx::FormatRes(u"_LXMaxX", {overlap}) +
                     mwFixed3(p.max[r]).prepend(QStringLiteral(": ")) + kMwLineEnd +
                     lx::FormatRes(u"_LXMeanX", {overlap}) +
                     mwFixed3(p.mean[r]).prepend(QStringLiteral(": ")) + kMwLineEnd +
                     lx::FormatRes(u"_LXSDX", {overlap}) +
                     mwFixed3(p.sd[r]).prepend(QStringLiteral(": ")));
        const std::vector<TMovingWindowRec> &ws = p.windows[r];
        for (size_t w = 0; w < ws.size(); ++w) {
            yield();
            const int last = w == 0 ? -1 : ws[w - 1].words.Count();
            lines.append(WindowResultsAsText(int(r), int(w), last, ws[w].words.Count()));
            // Sorted in a copy, because the window's own list must stay in type order.
            std::vector<TCardinalAndFreq> words(ws[w].words.Items().begin(),
                                                ws[w].words.Items().end());
            // The most frequent words come first; the stable sort leaves words of equal frequency
            // in type order.
            std::stable_sort(words.begin(), words.end(),
                             [](const TCardinalAndFreq &a, const TCardinalAndFreq &b) {
                                 return a.freq > b.freq;
                             });
            // The overlap words in order, looked up for each word.
            std::vector<std::uint32_t> overlapWords(ws[w].overlap_words.begin(),
                                                    ws[w].overlap_words.end());
            std::sort(overlapWords.begin(), overlapWords.end());
            QStringList overlapList;
            QStringList otherList;
            for (const TCardinalAndFreq &word : words) {
                // Without a word function the item is only the count in brackets.
                const QString item = (m_wordOf ? m_wordOf(word.cardinal) : QString()) +
                                     QLatin1Char('(') + QString::number(word.freq) +
                                     QLatin1Char(')');
                (std::binary_search(overlapWords.begin(), overlapWords.end(), word.cardinal)
                     ? overlapList
                     : otherList)
                    .append(item);
            }
            lines.append(QStringLiteral("OVERLAPS: ") +
                         ChunkedAtCommas(overlapList.join(QLatin1Char(',')).toLower(), 120));
            lines.append(QStringLiteral("OTHER: ") +
                         ChunkedAtCommas(otherList.join(QLatin1Char(',')).toLower(), 120));
        }
        lines.append(
            lx::Format(QStringLiteral("********** END OF Run %d *****************"), {int(r) + 1}));
        lines.append(QString());
    }
    return lines;
}

// The reference holds only until another window is added to the run. Whoever fills the list must
// keep ascending type order and have at least one window in the run.
TCardinalAndFreqList &TMovingWindow::LastWindowWords(int run)
{
    settle(run);
    return m_plot.windows[size_t(run)].back().words;
}

// Writes the plot data first and the report only if that succeeded. When the report fails, the new
// plot data file is already in place.
bool TMovingWindow::SaveToFiles(const QString &reportName, const QString &plotDataName) const
{
    const bool plotted =
        lx::SaveFileAtomically(plotDataName, std::function<bool(QIODevice &)>([this](QIODevice &s) {
                                   return m_plot.SavePlotDataToStream(s);
                               }));
    if (!plotted)
        return false;
    return lx::SaveLinesAsUtf16(reportName, ReportLines());
}

// ---------------------------------------------------------------------------------------------
// The walk.

namespace {

// The tokens' types as small dense numbers ("ids") in the order of the type numbers, so that a
// window's types are counted in a plain array. Type numbers of an index are dense already and
// serve as ids; others are ranked among the distinct types of the text.
struct MwDenseTypes
{
    // Points into the caller's types or into ranked, so the caller's vector must outlive this
    // object and stay unchanged, and a copy of the object would still point into the first one.
    const std::uint32_t *ids = nullptr;
    std::vector<std::uint32_t> ranked;   // the ids when the types are ranked
    std::vector<std::uint32_t> distinct; // the type of each id when ranked; empty otherwise
    size_t id_count = 0;

    explicit MwDenseTypes(const std::vector<std::uint32_t> &types)
    {
        std::uint32_t highest = 0;
        for (const std::uint32_t t : types)
            highest = std::max(highest, t);
        // Numbers serve as they are while an array over them stays modest beside the text: for
        // 1,000 tokens the limit is 67,536, so a highest type of 50,000 is used directly and one
        // of 70,000 leads to ranking.
        if (types.empty() || highest < 2 * types.size() + 65536) {
            ids = types.data();
            id_count = types.empty() ? 0 : size_t(highest) + 1;
            return;
        }
        distinct = types;
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        ranked.resize(types.size());
        // IdOf can be used already because distinct is complete, and each type is found there
        // although id_count is still 0. Types 7, 500000, 90 get ids 0, 2, 1, so ascending ids
        // still mean ascending types.
        for (size_t t = 0; t < types.size(); ++t)
            ranked[t] = IdOf(types[t]);
        ids = ranked.data();
        id_count = distinct.size();
    }
    std::uint32_t TypeOf(std::uint32_t id) const { return distinct.empty() ? id : distinct[id]; }
    // The id of a type, or id_count when no token has it.
    std::uint32_t IdOf(std::uint32_t type) const
    {
        // A type beyond the highest gives id_count. One below it that no token has gives its own
        // number, which is still a valid index.
        if (distinct.empty())
            return type < id_count ? type : std::uint32_t(id_count);
        const auto it = std::lower_bound(distinct.begin(), distinct.end(), type);
        return it != distinct.end() && *it == type ? std::uint32_t(it - distinct.begin())
                                                   : std::uint32_t(id_count);
    }
};

// Counts the ids of a window and gives them back in ascending order, ready for the next.
class MwWindowCounter
{
public:
    explicit MwWindowCounter(size_t idCount) : m_counts(idCount, 0), m_bits((idCount + 63) / 64, 0)
    {
    }

    void Count(const std::uint32_t *ids, size_t n)
    {
        for (size_t i = 0; i < n; ++i) {
            const std::uint32_t id = ids[i];
            // A count of zero marks the first meeting, so each id enters m_seen once, in the order
            // of the text.
            if (m_counts[id]++ == 0)
                m_seen.push_back(id);
        }
    }

    // Calls take(id, count) for each counted id, ascending, and forgets the counts. The ids
    // are ordered through a bit per id when that bitmap is short beside their number, and
    // sorted otherwise.
    template <typename Take> void Drain(const Take &take)
    {
        // With 1,000 ids seen the limit is 8,064 words of bitmap: 100,000 possible ids need 1,563
        // and take this way, 1,000,000 need 15,625 and are sorted.
        if (m_bits.size() <= 8 * m_seen.size() + 64) {
            for (const std::uint32_t id : m_seen)
                m_bits[id / 64] |= std::uint64_t(1) << (id % 64);
            for (size_t w = 0; w < m_bits.size(); ++w) {
                // b &= b - 1 clears the lowest set bit, so the bits come out in ascending order.
                // Bit 5 of word 2 is id 133.
                for (std::uint64_t b = m_bits[w]; b != 0; b &= b - 1) {
                    const auto id = std::uint32_t(w * 64 + size_t(std::countr_zero(b)));
                    take(id, m_counts[id]);
                    // Only the ids seen are set back to zero, which spares clearing the whole
                    // array for every window.
                    m_counts[id] = 0;
                }
                m_bits[w] = 0;
            }
        } else {
            std::sort(m_seen.begin(), m_seen.end());
            for (const std::uint32_t id : m_seen) {
                take(id, m_counts[id]);
                m_counts[id] = 0;
            }
        }
        m_seen.clear();
    }
    size_t Distinct() const { return m_seen.size(); }

private:
    std::vector<std::uint32_t> m_counts;
    std::vector<std::uint64_t> m_bits;
    std::vector<std::uint32_t> m_seen;
};

} // namespace

// Returns null, with the reason in message if one is given, when the arguments do not allow a
// walk. source is taken by value because its types may be filled in and its grammar types sorted
// here.
std::unique_ptr<TMovingWindow> ComputeMovingWindowOver(TMovingWindowSource source,
                                                       std::int32_t windowSize, std::int32_t runs,
                                                       const TTypeWordFunction &wordOf,
                                                       QString *message)
{
    const auto refuse = [message](const QString &why) {
        if (message)
            *message = why;
        return std::unique_ptr<TMovingWindow>();
    };
    if (windowSize < 1)
        return refuse(QStringLiteral("The moving window needs a window of at least 1 word."));
    if (runs < 1)
        return refuse(QStringLiteral("The moving window needs at least 1 run."));
    if (source.token_count < 0 || source.token_count > std::numeric_limits<std::int32_t>::max())
        return refuse(QStringLiteral("The text is too long for a moving window."));
    const QString noText = QStringLiteral("The moving window has no text to walk.");
    // Types given ready must match token_count exactly; a wrong number is refused even when
    // type_of exists. An empty list is filled through type_of, and a text of no tokens with
    // type_of set passes and gives runs of one empty window.
    if (source.types.size() != size_t(source.token_count) ||
        (source.types.empty() && !source.type_of)) {
        if (!source.types.empty() || !source.type_of)
            return refuse(noText);
        lx::ReserveHugePages(source.types, size_t(source.token_count));
        for (std::int64_t t = 0; t < source.token_count; ++t)
            source.types.push_back(source.type_of(t));
    }
    const std::vector<std::uint32_t> &types = source.types;

    // A stop asked for before this computation does not stop it.
    global_panic_state = 0;
    auto mw = std::make_unique<TMovingWindow>(windowSize, wordOf, runs);
    mw->PlotData().total_tokens = std::int32_t(source.token_count);
    std::sort(source.grammar_types.begin(), source.grammar_types.end());
    const bool hasSections = !source.section_starts.empty() && bool(source.position_of);
    // The largest integer closes the starts, so that every position finds its section.
    std::vector<std::int64_t> starts = source.section_starts;
    if (hasSections)
        starts.push_back(std::numeric_limits<std::int32_t>::max());

    // Each window's types are counted by id in one array and read back in type order, the rare
    // and grammar words left out as they are read.
    const MwDenseTypes dense(types);
    // One flag per id, so dropping a grammar word costs one array read. Grammar types for which
    // IdOf returns id_count are skipped.
    std::vector<std::uint8_t> grammar(dense.id_count, 0);
    for (const std::uint32_t g : source.grammar_types)
        if (const std::uint32_t id = dense.IdOf(g); id < dense.id_count)
            grammar[id] = 1;
    MwWindowCounter counter(dense.id_count);
    std::vector<TCardinalAndFreq> kept; // the words of a window that it keeps, in type order

    // The words joined by blanks, then lower-cased at once (in place: one string is made).
    const auto lowerWords = [&](std::int64_t from, std::int64_t to) {
        QString words;
        for (std::int64_t t = std::max<std::int64_t>(from, 0); t <= to && t < source.token_count;
             ++t) {
            if (t > std::max<std::int64_t>(from, 0))
                words += QLatin1Char(' ');
            if (wordOf)
                words += wordOf(types[size_t(t)]);
        }
        return std::move(words).toLower();
    };
    const std::int32_t n = std::int32_t(source.token_count);
    ThrottledYield yield;
    for (int r = 0; r < runs; ++r) {
        // The runs start a whole-number share of the window apart: a window of 1,000 in 3 runs
        // starts at 0, 333 and 666. With more runs than words in a window the share is 0 and all
        // start at token 0.
        const std::int32_t start = (windowSize / runs) * r;
        std::int32_t windowStart = start;
        // Every window of the run, and the slot of each overlap, take one allocation.
        const size_t windows = size_t(std::max(n - start, 0) / windowSize) + 2;
        mw->PlotData().windows[size_t(r)].reserve(windows);
        mw->PlotData().overlaps[size_t(r)].reserve(windows);
        mw->AddANewWindow(start, r);
        std::int32_t inWindow = 0;
        int currentSection = -1;
        QString label;
        // Puts the tokens counted into the run's last window; one that closes loses its rare
        // and grammar words.
        const auto settle = [&](bool closing) {
            kept.clear();
            counter.Drain([&](std::uint32_t id, std::uint32_t count) {
                // Rare and grammar words go only when the window closes. A window still open when
                // the run ends keeps everything counted so far.
                if (!closing || (std::int64_t(count) >= source.low_freq_limit && !grammar[id]))
                    kept.push_back({dense.TypeOf(id), std::int32_t(count)});
            });
            TCardinalAndFreqList &words = mw->LastWindowWords(r);
            // Replaces whatever the window held. The entries arrive in ascending type order, which
            // the comparison with the previous window needs.
            words.Clear();
            words.Reserve(int(kept.size()));
            for (const TCardinalAndFreq &w : kept)
                words.Append(w.cardinal, w.freq);
        };
        const auto close = [&](std::int32_t end, bool final) {
            // The counts must be in the window, and filtered, before it is compared.
            settle(true);
            mw->ComputeOverlapCoefficientWithPrevious(r, final);
            // Up to eleven words from each edge, both ends included; lowerWords keeps the range
            // inside the text.
            mw->DeclareWindowEndInfo(
                r, end, lowerWords(std::int64_t(end) - 10, end),
                lowerWords(windowStart,
                           std::min<std::int64_t>(std::int64_t(windowStart) + 10, end)),
                label);
        };
        // Token t closes the window before it when it is the window size'th since the last
        // close, and is then counted in the next window.
        std::int32_t t = start;
        while (t < n) {
            if ((t & 0x3FF) == 0) {
                yield();
                // Leaves the loop of this run only. The code below still finishes the run, and
                // later runs stop at their own first multiple of 1,024, so the caller gets an
                // object with what was counted, not null.
                if (global_panic_state > 0)
                    break;
            }
            if (hasSections) {
                const std::int64_t pos = source.position_of(t);
                // starts must be ascending. The last start at or before pos is the section: with
                // starts 0, 500 and 900, position 500 gives section 1, and a position before the
                // first start gives -1, which is ignored.
                const auto it = std::upper_bound(starts.begin(), starts.end(), pos);
                const int section = int(it - starts.begin()) - 1;
                if (section != currentSection && section >= 0 &&
                    section < source.section_labels.size()) {
                    currentSection = section;
                    const QString &sectionLabel = source.section_labels[section];
                    // The first run begins at token 0, so it alone meets each section at its first
                    // token; the later runs would only repeat the labels.
                    if (r == 0)
                        mw->TryToAddSection(sectionLabel, t);
                    // Names the sections first met in this window, as in "A-B". This comes before
                    // the close below, so a section starting at token t is named in the window
                    // that t closes. A window with no new section has an empty label.
                    label += (label.isEmpty() ? QString() : QStringLiteral("-")) + sectionLabel;
                }
            }
            // With a window of 5 from token 0, the first pass counts tokens 0 to 3; token 4 is the
            // fifth, closes that window, and is counted in the next with tokens 5 to 8. Token 9
            // closes again.
            if (++inWindow == windowSize) {
                close(t, false);
                windowStart = t + 1;
                mw->AddANewWindow(windowStart, r);
                inWindow = 0;
                label.clear();
            }
            // Token t and those after it that neither close a window, start a block of 1,024
            // nor (with sections) may start a section are counted at once.
            std::int64_t end = hasSections
                                   ? std::int64_t(t) + 1
                                   : std::min({std::int64_t(n), (std::int64_t(t) | 0x3FF) + 1,
                                               std::int64_t(t) + windowSize - inWindow});
            // The block ends at the next multiple of 1,024 at the latest, so that t lands on each
            // multiple and the stop test above is not jumped over: from 1,500 it ends at 2,048 at
            // most.
            counter.Count(dense.ids + t, size_t(end - t));
            // Token t was already added by the increment above, unless it closed a window; then it
            // opens the next one uncounted, as the fifth token there closes it in turn.
            inWindow += std::int32_t(end - t - 1);
            t = std::int32_t(end);
        }
        if (inWindow > 0)
            close(std::max(n - 2, 0), true);
        else
            settle(false);
        // Follows the run's last window, because it removes the final overlap slot, and comes
        // before ComputeTTest, which reads the slots of all runs.
        mw->ComputeMeanAndSD(r);
    }
    mw->ComputeTTest();
    return mw;
}
