/*
 * Reads a tab-separated word list, finds the near neighbours of each kept word and saves them as
 * one report. Compute checks the file names, then ReadInputWords decodes the input and feeds its
 * fields to TakeField, which files accepted words by length in m_work. After sortLists has ordered
 * those lists, Compute passes their words to m_work.FindMinimalPairsOfWord, and WriteResultLine
 * copies the finder's current_line into a text held in memory until the final save. The length and
 * frequency limits must be set before reading, because TakeField filters by them. A stop travels
 * through m_work.stop_pressed, which the reading loop, the search loop and the finder check.
 */
#include "programs/duomatch/minimal_pairs_run.h"

#include "platform/dialogs/dialogs.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/system/logging.h"
#include "platform/system/safe_save.h"
#include "platform/text/text_lines.h"
#include "platform/text/text_loader.h"
#include "programs/duomatch/duomatch_dialogs.h"
#include "programs/duomatch/saved_word_list_input.h"

#include <QCollator>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSysInfo>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <new>
#include <numeric>
#include <utility>
#include <vector>

namespace duomatch {
namespace {

const QString kClosingLine = QStringLiteral("**************************");

// Removes every character up to the blank from both ends, as the suite's trim does.
QStringView trimmed(QStringView s)
{
    // For a string of blanks alone b reaches e, the second loop does not start and the result is
    // empty. The result is a view, so the caller's text must outlive it.
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 0x20)
        ++b;
    while (e > b && s[e - 1].unicode() <= 0x20)
        --e;
    return s.sliced(b, e - b);
}

// The results file's lines end in CR LF.
void appendLine(QString &text, QStringView line)
{
    text += line;
    text += u"\r\n";
}

// The text's code units as UTF-16 LE: the string's own storage on a little-endian machine,
// else a swapped copy kept in buffer.
QByteArrayView littleEndianUnits(const QString &text, QByteArray &buffer)
{
    // The view points into text or into buffer, so both must stay alive and unchanged while it is
    // used.
    const qsizetype bytes = text.size() * 2;
    if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        return {reinterpret_cast<const char *>(text.utf16()), bytes};
    } else {
        buffer.resize(bytes);
        qToLittleEndian<quint16>(text.utf16(), text.size(), buffer.data());
        return buffer;
    }
}

bool hasControlLetter(QStringView s)
{
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x20; });
}

// QString::compare(a, b, Qt::CaseInsensitive) < 0. ASCII letters are compared here, folded to
// lower case as Qt folds them, so the first difference among them decides at once; a letter
// beyond ASCII before that hands the whole comparison to Qt.
bool lessWithoutCase(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x == y)
            continue;
        // The OR of two code units stays below 0x80 only when both are ASCII, so one test covers
        // both letters.
        if ((x | y) >= 0x80)
            return a.compare(b, Qt::CaseInsensitive) < 0;
        // Folding to lower case matters for the signs between Z and a: an underscore (95) comes
        // before a (97), though it would come after A (65).
        if (x >= u'A' && x <= u'Z')
            x += u'a' - u'A';
        if (y >= u'A' && y <= u'Z')
            y += u'a' - u'A';
        if (x != y)
            return x < y;
    }
    // One text is the start of the other apart from case, so the shorter goes first: "Cat" before
    // "cats".
    return a.size() < b.size();
}

// A whole decimal 32-bit number, blanks around it allowed; false otherwise.
bool toInt32(QStringView s, std::int32_t &value)
{
    // Up to nine plain digits cannot overflow: read at once, as the general path would.
    if (!s.isEmpty() && s.size() <= 9 &&
        std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        std::int32_t v = 0;
        for (const QChar c : s)
            v = v * 10 + (c.unicode() - u'0');
        value = v;
        return true;
    }
    bool ok = false;
    // This path takes signs, blanks and longer numbers. A number such as 3000000000 does not fit
    // in 32 bits, so it fails and leaves value untouched, which TakeField relies on.
    const int v = s.toInt(&ok, 10);
    if (ok)
        value = v;
    return ok;
}

} // namespace

// What the fields of one input line share. The word waits here until the frequency in the next
// column decides whether it is filed; each line starts with a fresh state.
struct TMinimalPairsRun::LineState
{
    QString word;
    std::int32_t freq = 0;
    bool has_word = false;
};

TMinimalPairsRun::TMinimalPairsRun()
{
    hooks.saved_list_as_text = SavedListAsTextForRun;
}

QString TMinimalPairsRun::DecodeInput(const QByteArray &bytes, int codePage)
{
    return lx::text::DecodeWholeText(bytes, codePage);
}

QStringList TMinimalPairsRun::SplitLines(const QString &text)
{
    return lx::text::LinesOf(text);
}

std::optional<QTime> TMinimalPairsRun::TimeToGo(qint64 seconds, qint64 n_words,
                                                qint64 words_handled)
{
    if (seconds <= 0 || words_handled <= 0)
        return std::nullopt;
    // With 100 of 400 words done in 50 seconds the rate is 2 a second, so the other 300 need 150
    // seconds and the result is 00:02:30.
    const float rate = float(words_handled) / float(seconds);
    const double remaining = std::round(double(n_words - words_handled) / double(rate));
    // The range is tested before the conversion to int, and a QTime cannot hold 24 hours or more.
    // A negative value arises when more words are handled than n_words states.
    if (!std::isfinite(remaining) || remaining < 0 || remaining >= 24 * 3600)
        return std::nullopt;
    const int s = int(remaining);
    return QTime(s / 3600, (s / 60) % 60, s % 60);
}

// Expects the fields of a line in ascending order, numbered from 1. Only the frequency field files
// a word, so a line that ends after its word adds nothing to the lists.
void TMinimalPairsRun::TakeField(QStringView field, int number, LineState &line, int word_col)
{
    if (field.isEmpty() || number < word_col || number > word_col + 1)
        return;
    const MinimalPairsSettings &s = m_settings;
    if (number == word_col) {
        // start_letters works as a set of single letters, matched with case: "AB" admits words
        // that begin with A or with B, but not "apple". An empty set admits no word.
        if (s.all_words && !s.start_letters.contains(field.front())) {
            line.has_word = false;
            return;
        }
        line.word = field.toString();
        line.freq = 0;
        line.has_word = true;
        return;
    }
    // Group and decimal separators are dropped; most fields have none and are read as they are.
    QString digits;
    // "1,234" is read as 1234. digits stays null when there was nothing to strip, and that is how
    // the conversion below knows to take the field itself.
    if (std::any_of(field.begin(), field.end(), [](QChar c) { return c == u',' || c == u'.'; })) {
        digits = field.toString();
        digits.remove(u',');
        digits.remove(u'.');
        if (digits.isEmpty())
            return;
    }
    // A failed conversion leaves the frequency as it was (0), so the word fails the minimum.
    // Every bad field goes to the log; only the first few get a box of their own (a file that
    // is no word list would raise one for each of its fields).
    if (!toInt32(digits.isNull() ? field : QStringView(digits), line.freq)) {
        const QString what = u'"' + line.word + QStringLiteral("\" + (\"") + field.toString() +
                             QStringLiteral("\")");
        AddToLogFile(QStringLiteral("Invalid number: ") + what);
        if (++invalid_numbers <= kInvalidNumberBoxes)
            InvalidNumber(owner, what);
    }
    // Tested after the conversion, so a bad number is logged even when its word was turned down.
    if (!line.has_word)
        return;
    const qsizetype length = line.word.size();
    // Both limits are inclusive. The upper length must be tested here because length_lists clamps
    // its argument: a longer word would otherwise land among the words of max_word_length letters.
    if (length < min_word_length || length > max_word_length || line.freq < min_freq ||
        line.freq > max_freq)
        return;
    if (hasControlLetter(line.word)) {
        ++words_with_control_letters;
        return;
    }
    // Calling the non-const length_lists also discards the finder's index for that length, so no
    // index outlives a change to its list.
    m_work.length_lists(int(length)).append({line.word, line.freq});
}

// Case-insensitive in the user's locale. Words that compare equal keep their input order.
void TMinimalPairsRun::sortLists()
{
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The C locale's sort keys ignore the case setting; its comparison does not.
    const bool plain = locale.language() == QLocale::C;
    ThrottledYield yield;
    std::vector<QCollatorSortKey> keys;
    std::vector<qsizetype> order;
    for (int length = 1; length <= max_word_length; ++length) {
        yield();
        QList<word_and_freq> &list = m_work.length_lists(length);
        if (list.size() < 2)
            continue;
        order.resize(std::size_t(list.size()));
        // Positions are sorted instead of the entries: for pear, Plum, kiwi the order goes from 0,
        // 1, 2 to 2, 0, 1.
        std::iota(order.begin(), order.end(), 0);
        if (plain) {
            std::stable_sort(order.begin(), order.end(), [&list](qsizetype a, qsizetype b) {
                return lessWithoutCase(list[a].w, list[b].w);
            });
        } else {
            // keys[i] must belong to list[i], so the keys of the previous length are cleared
            // first. Making each key once spares a full collation in every comparison.
            keys.clear();
            for (const word_and_freq &w : std::as_const(list))
                keys.push_back(collator.sortKey(w.w));
            std::stable_sort(order.begin(), order.end(), [&keys](qsizetype a, qsizetype b) {
                return keys[std::size_t(a)].compare(keys[std::size_t(b)]) < 0;
            });
        }
        QList<word_and_freq> sorted;
        sorted.reserve(list.size());
        // Each position occurs once in order, so no entry is moved from twice.
        for (const qsizetype i : order)
            sorted.append(std::move(list[i]));
        list = std::move(sorted);
    }
}

bool TMinimalPairsRun::ReadInputWords(const MinimalPairsSettings &settings)
{
    // TakeField reads the word filter from this copy.
    m_settings = settings;
    if (hooks.status_text)
        hooks.status_text(lx::FormatRes(u"_LXReadingS", {settings.input_name}));
    QString name = settings.input_name;
    QString made_text;
    if (hooks.saved_list_as_text) {
        made_text = hooks.saved_list_as_text(name);
        if (!made_text.isEmpty())
            name = made_text;
    }
    // The text made from a saved word list is the run's to remove once read.
    const auto remove_made_text = qScopeGuard([&made_text] {
        if (!made_text.isEmpty())
            QFile::remove(made_text);
    });
    if (!made_text.isEmpty() && !QFileInfo(made_text).isFile()) {
        // Marks the column choice as made, so that Compute reports a failed read and not a
        // cancelled picker.
        columns_chosen = true;
        return false;
    }
    if (hooks.choose_columns_and_rows) {
        first_row = 4;
        word_column = 1;
        columns_chosen = hooks.choose_columns_and_rows(name, first_row, word_column);
    } else {
        columns_chosen = true;
    }
    if (!columns_chosen)
        return false;

    n_words = 0;
    words_with_control_letters = 0;
    invalid_numbers = 0;
    const int word_col = std::max(1, word_column);
    const int freq_col = word_col + 1;
    bool ok = false;
    {
        // lines holds views, not copies, so text is declared first and lives longer. The end of
        // this block also closes the file before the guard removes a made text.
        QString text;
        std::vector<QStringView> lines;
        QFile file(name);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            // readAll does not report a failure itself; it may simply return fewer bytes, so the
            // file's error state is checked.
            ok = file.error() == QFileDevice::NoError;
            if (ok) {
                text = DecodeInput(bytes, GetSystemAnsiCodePage());
                lines = lx::text::LineViewsOf(text);
            }
        }
        ThrottledYield yield;
        const auto count = std::max<qsizetype>(1, qsizetype(lines.size()));
        for (std::size_t n = 0; ok && n < lines.size(); ++n) {
            // ok stays true after a stop, so Compute goes on to write a report with its header and
            // the stopped line.
            if (m_work.stop_pressed)
                break;
            yield();
            const QStringView line = trimmed(lines[n]);
            // Rows count from 1 and include blank lines: with first_row 4 the indexes 0 to 2 are
            // skipped. Blank lines do not count in n_words.
            if (qsizetype(n) + 1 < first_row || line.isEmpty())
                continue;
            ++n_words;
            if (n_words % 256 == 255 && hooks.progress_bar2)
                hooks.progress_bar2(int(qint64(n_words) * 100 / count));
            LineState state;
            qsizetype pos = 0;
            // Walks the columns only as far as the frequency. With the word in column 2, a line of
            // 12, cat, 7 and a remark gives fields 1 to 3, and the remark is not looked at.
            for (int number = 1;; ++number) {
                const auto at = std::find(line.begin() + pos, line.end(), u'\t');
                const qsizetype tab = at == line.end() ? -1 : at - line.begin();
                TakeField(tab < 0 ? line.sliced(pos) : trimmed(line.sliced(pos, tab - pos)), number,
                          state, word_col);
                if (tab < 0 || number >= freq_col)
                    break;
                pos = tab + 1;
            }
        }
    }
    // With 12 bad fields five had their own box, so the question speaks of the other 7.
    if (invalid_numbers > kInvalidNumberBoxes &&
        MoreInvalidNumbers(owner, invalid_numbers - kInvalidNumberBoxes))
        m_work.stop_pressed = true;
    if (words_with_control_letters > 0)
        AddToLogFile(QStringLiteral("%1 words with control characters left out of %2")
                         .arg(words_with_control_letters)
                         .arg(name));
    sortLists();
    if (hooks.status_text)
        hooks.status_text(lx::FormatRes(u"_LXNFound", {double(n_words)}));
    return ok;
}

void TMinimalPairsRun::WriteSettingsHeader(const MinimalPairsSettings &s, QStringList &out) const
{
    const QChar tab = u'\t';
    const QDate date = today.isValid() ? today : QDate::currentDate();
    out.append(lx::Res(u"_LXMinimalPairsAnalysis") + QStringLiteral("  ") +
               locale.toString(date, QLocale::ShortFormat));
    out.append(lx::FormatRes(u"_LXNWordsInFileX", {double(n_words), s.input_name}));
    out.append(lx::Res(u"_LXRules") + u':');
    out.append(tab + lx::FormatRes(u"_LXInsertionDeletionRule", {YesorNo(s.insertions)}));
    out.append(tab + lx::FormatRes(u"_LXSwappedLetterRule", {YesorNo(s.swapped_letters)}));
    out.append(tab +
               lx::FormatRes(u"_LX1LetterDifferenceRule", {YesorNo(s.one_letter_difference)}));
    out.append(tab + lx::FormatRes(u"_LXAnagramsRule", {YesorNo(s.anagrams)}));
    out.append(lx::Res(u"_LXSettings") + u':');
    if (!s.end_letters.isEmpty())
        out.append(tab + lx::FormatRes(u"_LXEndLettersToIgnore", {s.end_letters}));
    out.append(tab + lx::FormatRes(u"_LXMinimumMatchLetters", {s.start_match}));
    out.append(tab + lx::FormatRes(u"_LXMinimumLengthLetters", {s.min_length}));
    // Takes the finder's start, which Compute has raised to at least 1 beforehand: a start of 3
    // disregards 2 letters.
    out.append(tab + lx::FormatRes(u"_LXDisregardingFirstNLetters", {m_work.match_start - 1}));
    if (s.all_words) {
        out.append(tab + lx::FormatRes(u"_LXCheckingAllWordsBeginningWith", {s.start_letters}));
    } else {
        if (min_freq > 1)
            out.append(tab + lx::Res(u"_LXCheckingAllWords") + QStringLiteral(" (") +
                       lx::FormatRes(u"_LXMinFrequencyX", {min_freq}) + u')');
        else
            out.append(tab + lx::Res(u"_LXCheckingAllWords"));
        out.append(tab + lx::FormatRes(u"_LXMaxFreqFor1LetterDifference", {max_freq}));
    }
    out.append(kClosingLine);
}

bool TMinimalPairsRun::WriteResultLine(bool number_output, QString &text)
{
    const QString &line = m_work.current_line;
    if (line.isEmpty())
        return true;
    // If memory runs out after the number was added, cutting back to this length removes the
    // half-written line. lines_saved rises only after success, so the numbering has no gaps.
    const qsizetype before = text.size();
    try {
        if (number_output) {
            DecimalDigits digits;
            text += DecimalText(lines_saved + 1, digits);
            text += u'\t';
        }
        appendLine(text, line);
    } catch (const std::bad_alloc &) {
        text.truncate(before);
        return false;
    }
    ++lines_saved;
    if (hooks.lines_saved)
        hooks.lines_saved(lines_saved);
    return true;
}

TMinimalPairsRun::Outcome TMinimalPairsRun::Compute(const MinimalPairsSettings &settings)
{
    // The run yields to the event loop: a second Compute from there would refill the lists
    // under the first one's feet.
    if (m_busy)
        return Outcome::Busy;
    m_busy = true;
    // Clears both flags on every way out, early returns and exceptions included.
    struct Release
    {
        TMinimalPairsRun *run;
        ~Release()
        {
            run->m_busy = false;
            run->computing = false;
        }
    } release{this};

    min_freq = settings.min_freq;
    max_freq = settings.max_freq;
    min_word_length = settings.min_length;
    m_work.match_start = std::max(1, settings.start_match);
    // Cleared before reading and not again later, so a stop pressed while reading still holds in
    // the search.
    m_work.stop_pressed = false;
    m_work.ClearLengthLists();

    if (!QFileInfo(settings.input_name).isFile()) {
        VocablerTXTFilenameNeeded(owner);
        return Outcome::InputMissing;
    }
    const QString output_name = settings.output_name.trimmed();
    if (output_name.isEmpty() || QFileInfo(output_name).isDir()) {
        OutputFilenameNeeded(owner);
        return Outcome::OutputNeeded;
    }
    if (!ReadInputWords(settings)) {
        if (!columns_chosen)
            return Outcome::Cancelled;
        ProblemWithXOrStopPressed(owner, settings.input_name);
        return Outcome::ReadFailed;
    }

    if (hooks.reset_progress)
        hooks.reset_progress(true);
    computing = true;
    start_time = QDateTime::currentDateTime();
    last_time = start_time;
    m_work.end_letters = settings.end_letters;
    m_work.anagrams_wanted = settings.anagrams;
    m_work.insertions_wanted = settings.insertions;
    m_work.swaps_wanted = settings.swapped_letters;
    m_work.one_letter_wanted = settings.one_letter_difference;
    m_work.show_frequencies = settings.show_frequency;
    m_work.show_rule = settings.show_rule;
    m_work.separator_char = settings.separator_char;

    QStringList header;
    lines_saved = 0;
    words_handled = 0;
    WriteSettingsHeader(settings, header);
    // The results file's text, built line by line as the words are handled.
    QString text;
    for (const QString &line : std::as_const(header))
        appendLine(text, line);

    ThrottledYield yield;
    // The const reference selects the const length_lists. The other overload would discard the
    // index the finder has built for that length.
    const TMinimalPairsWork &lists = m_work;
    // Lengths must rise: while handling a word the finder frees the index two lengths below it.
    for (int length = std::max(1, min_word_length); length <= max_word_length; ++length) {
        if (m_work.stop_pressed)
            continue;
        if (hooks.progress_label)
            hooks.progress_label(
                lx::Format(lx::Res(u"_LXWordLength") + QStringLiteral(": %d"), {length}));
        const QList<word_and_freq> &list = lists.length_lists(length);
        const qsizetype n = list.size();
        int percent = -1;
        // After a stop this loop still runs to the end of its list, but the finder then skips its
        // lists and leaves an empty line, which WriteResultLine ignores.
        for (qsizetype j = 0; j < n; ++j) {
            // Reports only changed values: with 250 words, positions 0 to 2 give 0 and position 3
            // gives 1.
            const int now = int(j * 100 / n);
            if (now != percent && hooks.progress_bar2)
                hooks.progress_bar2(now);
            percent = now;
            yield();
            ++words_handled;
            (void)m_work.FindMinimalPairsOfWord(min_word_length, list[j]);
            if (!WriteResultLine(settings.number_output, text))
                break;
        }
    }
    if (m_work.stop_pressed)
        appendLine(text, QString(QStringLiteral("***** ") + lx::Res(u"_LXStopped")));
    appendLine(text, kClosingLine);

    // Written beside the target and renamed over it, so a failed save leaves no partial file.
    QByteArray swapped;
    // The two leading bytes are the UTF-16 little-endian byte-order mark and must agree with the
    // order littleEndianUnits produces.
    const bool saved = lx::SaveFileAtomically(
        output_name, {QByteArrayView("\xFF\xFE", 2), littleEndianUnits(text, swapped)});
    m_work.current_rule = rule_none;
    // Cleared before a failure box can appear, so the form no longer sees a computation. m_busy
    // holds until the return, and a Compute started meanwhile gets Busy.
    computing = false;
    if (hooks.reset_progress)
        hooks.reset_progress(false);
    if (!saved) {
        lx::FailedToSave(owner, output_name);
        return Outcome::SaveFailed;
    }
    if (hooks.status_text)
        hooks.status_text(lx::FormatRes(u"_LXNLinesOfOutput", {double(lines_saved)}));
    return Outcome::Saved;
}

} // namespace duomatch
