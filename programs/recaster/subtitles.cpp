// The subtitle step of the converter and the lining-up of the run's transcripts.

#include "programs/recaster/subtitles.h"

#include "platform/system/globals.h"
#include "platform/system/native_names.h"
#include "platform/text/text_lines.h"
#include "programs/recaster/converter_parts.h"
#include "programs/recaster/file_conversion.h"
#include "runtime/search/search_pattern.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using recaster::LineEndOf;
using recaster::logLine;

constexpr std::u16string_view kStart = u"<start=";

// Every so many elements of a hot loop, the throttled yield (which reads the clock).
constexpr qsizetype kYieldEvery = 1024;

// Whether all of s reads as a 32-bit integer (an optional sign, then decimal digits).
bool readsAsInteger(QStringView s, std::int32_t *value)
{
    qsizetype i = 0;
    const bool negative = !s.isEmpty() && s[0] == u'-';
    if (!s.isEmpty() && (s[0] == u'-' || s[0] == u'+'))
        i = 1;
    if (i >= s.size())
        return false;
    std::int64_t v = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c - u'0');
        if (v > std::int64_t{1} << 31)
            return false;
    }
    if (negative)
        v = -v;
    if (v > INT32_MAX)
        return false;
    *value = static_cast<std::int32_t>(v);
    return true;
}

// Milliseconds as whole seconds, halves rounded to the even neighbour.
std::int64_t secondsRoundedHalfToEven(std::int64_t ms)
{
    std::int64_t q = ms / 1000;
    std::int64_t r = ms % 1000;
    if (r < 0) {
        r += 1000;
        --q;
    }
    if (r > 500 || (r == 500 && (q & 1) != 0))
        ++q;
    return q;
}

// The seconds of a start line: the digits after "<start=" up to the first ">"; -1 when they
// do not read as an integer.
std::int32_t secondsOfStartLine(std::u16string_view line)
{
    const std::size_t close = line.find(u'>');
    if (close == std::u16string_view::npos || close < kStart.size())
        return -1;
    const std::u16string_view digits = line.substr(kStart.size(), close - kStart.size());
    std::int32_t value = 0;
    return readsAsInteger(QStringView(digits.data(), qsizetype(digits.size())), &value) ? value
                                                                                        : -1;
}

std::u16string_view viewOf(QStringView s)
{
    return {s.utf16(), std::size_t(s.size())};
}

// Where in a text a master line could occur: the rest of a line from each "<start=" in it. A
// master line starts with "<start=" and holds no line end, so it occurs in the text exactly
// when it begins one of these. Views into lines that outlive this object.
class StartOccurrences
{
public:
    // The lines of the text, once.
    void setLines(const std::vector<QStringView> &lines)
    {
        for (const QStringView line : lines)
            addRests(viewOf(line), m_sorted);
        std::sort(m_sorted.begin(), m_sorted.end());
    }
    // A line added to the text later.
    void addLine(std::u16string_view line)
    {
        std::vector<std::u16string_view> rests;
        addRests(line, rests);
        m_added.insert(rests.begin(), rests.end());
    }
    bool occurs(std::u16string_view masterLine) const
    {
        const auto begins = [&](std::u16string_view rest) {
            return rest.substr(0, masterLine.size()) == masterLine;
        };
        // A rest that begins with the line sorts first among those not below it.
        const auto it = std::lower_bound(m_sorted.begin(), m_sorted.end(), masterLine);
        if (it != m_sorted.end() && begins(*it))
            return true;
        const auto added = m_added.lower_bound(masterLine);
        return added != m_added.end() && begins(*added);
    }

private:
    static void addRests(std::u16string_view line, std::vector<std::u16string_view> &to)
    {
        for (std::size_t at = line.find(kStart); at != std::u16string_view::npos;
             at = line.find(kStart, at + 1))
            to.push_back(line.substr(at));
    }

    std::vector<std::u16string_view> m_sorted;
    std::multiset<std::u16string_view> m_added;
};

// The start lines of a translation with their seconds, and for each the end of the
// non-decreasing run of seconds it begins, so that a search in a sorted run is a binary search.
struct StartLines
{
    std::vector<qsizetype> line;
    std::vector<std::int32_t> seconds;
    std::vector<qsizetype> runEnd;

    // The start line (index into these lists) before which a missing master start line with
    // these seconds goes when the search begins at start line `from`: the first one whose
    // seconds exceed the master's while the previous start line's seconds (-1 for the first
    // one searched) are below them. -1 when there is none.
    qsizetype insertionPoint(qsizetype from, std::int32_t masterSeconds) const
    {
        const qsizetype n = qsizetype(seconds.size());
        std::int64_t previous = -1;
        for (qsizetype q = from; q < n;) {
            const qsizetype r = runEnd[std::size_t(q)];
            const auto first = seconds.begin() + q;
            const qsizetype i =
                std::upper_bound(first, seconds.begin() + r + 1, masterSeconds) - seconds.begin();
            // In a non-decreasing run only the first start line past the master's seconds can
            // qualify: every later one follows a start line that is past them already.
            if (i <= r) {
                const std::int64_t before = i == q ? previous : seconds[std::size_t(i - 1)];
                if (before < masterSeconds)
                    return i;
            }
            previous = seconds[std::size_t(r)];
            q = r + 1;
        }
        return -1;
    }
};

} // namespace

std::int32_t recaster::TranscribeSubtitles(QString &text, std::int32_t secondsToAdd)
{
    const QString lineEnd = LineEndOf(text);
    bool endsWithBreak = false;
    const std::vector<QStringView> lines = lx::text::LineViewsOf(text, &endsWithBreak);
    QString out;
    out.reserve(text.size());
    std::int32_t replaced = 0;
    bool first = true;
    ThrottledYield yield;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i % kYieldEvery == 0)
            yield();
        const QStringView line = lines[i];
        const QStringView t = line.trimmed();
        std::int32_t number = 0;
        if (readsAsInteger(t, &number))
            continue;
        if (!first)
            out += lineEnd;
        first = false;
        if (t.contains(u" --> ")) {
            QString milli = t.mid(6, 6).toString();
            milli.remove(u',');
            milli.remove(u'.');
            std::int32_t hours = 0;
            std::int32_t minutes = 0;
            std::int32_t ms = 0;
            if (readsAsInteger(t.mid(0, 2), &hours) && readsAsInteger(t.mid(3, 2), &minutes) &&
                readsAsInteger(milli, &ms)) {
                ++replaced;
                const std::int64_t seconds = secondsRoundedHalfToEven(ms) +
                                             std::int64_t{hours} * 3600 +
                                             std::int64_t{minutes} * 60 + secondsToAdd;
                out += QStringLiteral("<start=");
                out += QString::number(seconds);
                out += u'>';
                continue;
            }
        }
        out += line;
    }
    if (endsWithBreak && !first)
        out += lineEnd;
    text = std::move(out);
    return replaced;
}

int recaster::RenameTranscript(QString &name, const QString &speechLanguage)
{
    // The rule looks at the file part only: dots and dashes of the folders do not count.
    const qsizetype fileLength = name.size() - (name.lastIndexOf(u'/') + 1);
    const qsizetype n = name.size();
    if (fileLength > 4 && QStringView(name).right(4).compare(u".srt", Qt::CaseInsensitive) == 0) {
        name[n - 4] = u'_';
        if (fileLength >= 7 && name[n - 7] == u'-')
            name.remove(n - 7, 3);
    }
    const QString masterExtension = QStringLiteral(".") + speechLanguage + QStringLiteral("_srt");
    return lowerExtension(name).compare(masterExtension, Qt::CaseInsensitive) == 0 ? 0 : 1;
}

QString recaster::LinedUpTranslation(QStringView masterText, const QString &translationText,
                                     qsizetype *inserted)
{
    *inserted = 0;
    bool masterEndsWithBreak = false;
    bool endsWithBreak = false;
    const std::vector<QStringView> master = lx::text::LineViewsOf(masterText, &masterEndsWithBreak);
    const std::vector<QStringView> translation =
        lx::text::LineViewsOf(translationText, &endsWithBreak);
    // The lines are examined up to but not including the translation's last line, which no
    // insertion moves.
    StartLines starts;
    StartOccurrences present;
    present.setLines(translation);
    for (std::size_t j = 0; j + 1 < translation.size(); ++j) {
        const std::u16string_view line = viewOf(translation[j]);
        if (line.substr(0, kStart.size()) == kStart) {
            starts.line.push_back(qsizetype(j));
            starts.seconds.push_back(secondsOfStartLine(line));
        }
    }
    const qsizetype n = qsizetype(starts.seconds.size());
    starts.runEnd.resize(std::size_t(n));
    for (qsizetype i = n - 1; i >= 0; --i)
        starts.runEnd[std::size_t(i)] =
            i + 1 < n && starts.seconds[std::size_t(i)] <= starts.seconds[std::size_t(i + 1)]
                ? starts.runEnd[std::size_t(i + 1)]
                : i;

    // (start line, master line) in the order made; start lines never decrease, since each
    // search begins at the start line of the last insertion.
    std::vector<std::pair<qsizetype, std::size_t>> inserts;
    qsizetype from = 0;
    ThrottledYield yield;
    for (std::size_t m = 0; m < master.size(); ++m) {
        if (m % kYieldEvery == 0)
            yield();
        const std::u16string_view line = viewOf(master[m]);
        if (line.substr(0, kStart.size()) != kStart || present.occurs(line))
            continue;
        const qsizetype at = starts.insertionPoint(from, secondsOfStartLine(line));
        if (at < 0)
            continue;
        inserts.emplace_back(at, m);
        present.addLine(line);
        from = at;
    }
    if (inserts.empty())
        return translationText;

    const QString lineEnd = LineEndOf(translationText);
    static const QString kMissing = QStringLiteral("<***>");
    QString out;
    out.reserve(translationText.size() +
                qsizetype(inserts.size()) * (kMissing.size() + lineEnd.size() + 12));
    auto next = inserts.cbegin();
    for (std::size_t j = 0; j < translation.size(); ++j) {
        for (; next != inserts.cend() && starts.line[std::size_t(next->first)] == qsizetype(j);
             ++next) {
            out += kMissing;
            out += master[next->second];
            out += lineEnd;
        }
        out += translation[j];
        if (j + 1 < translation.size() || endsWithBreak)
            out += lineEnd;
    }
    *inserted = qsizetype(inserts.size());
    return out;
}

std::int32_t TTextConverter::SRTTranscript(QString &outputName)
{
    QString text = plain.TakeText();
    alterations_made += recaster::TranscribeSubtitles(text, SRT_seconds_to_add);
    plain.SetText(std::move(text));
    return recaster::RenameTranscript(outputName, SRT_SpeechLanguage);
}

namespace {

// A transcript as loaded: its text, and the encoding its plain save writes back.
bool loadTranscript(const QString &name, int eightBitPage, lx::PlainTextFile &file)
{
    QByteArray bytes;
    QString reason;
    file.SetEightBitCodePage(eightBitPage);
    if (!lx::files::ReadFileBytes(name, bytes, lx::PlainTextFile::kMaxFileBytes)) {
        logLine(QStringLiteral("FAILED %1: cannot be read (or over 256 MiB)").arg(name));
        return false;
    }
    if (!file.LoadFromBytes(bytes, &reason)) {
        logLine(QStringLiteral("FAILED %1: %2").arg(name, reason));
        return false;
    }
    return true;
}

} // namespace

void TTextConverter::ProcessSRTMasterfiles()
{
    for (const QString &masterName : std::as_const(SRTMasterFiles)) {
        if (!lx::files::FileExists(masterName))
            continue;
        lx::PlainTextFile master;
        if (!loadTranscript(masterName, SystemCodePage, master))
            continue;
        const QString base = recaster::withExtension(masterName, QString());
        for (const QString &name : std::as_const(SRTTranslationFiles)) {
            if (recaster::withExtension(name, QString()).compare(base, Qt::CaseInsensitive) != 0 ||
                !lx::files::FileExists(name))
                continue;
            MyYieldProcess();
            lx::PlainTextFile translation;
            if (!loadTranscript(name, SystemCodePage, translation))
                continue;
            qsizetype inserted = 0;
            const QString text =
                recaster::LinedUpTranslation(master.Text(), translation.Text(), &inserted);
            if (inserted == 0)
                continue; // written back unchanged it would hold the same bytes
            QString reason;
            QString note;
            if (!translation.SaveTextToFile(name, text, &reason, &note)) {
                logLine(QStringLiteral("FAILED %1: %2").arg(name, reason));
                continue;
            }
            if (!note.isEmpty())
                logLine(name + QStringLiteral(": ") + note);
            logLine(QStringLiteral("%1: %2 start times of %3 inserted")
                        .arg(name)
                        .arg(inserted)
                        .arg(masterName));
        }
    }
}
