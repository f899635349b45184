/*
 * Cuts text files into numbered pieces wherever a line matches a prepared wildcard pattern.
 * RunSplitter walks the source files and hands each to SplitOneFile, which first tries to split it
 * as ASCII bytes read in blocks and decodes the whole file instead when another byte turns up.
 * Both routes meet in splitSource, which pulls lines from a line source, decides where to cut and
 * passes each range to SaveSplitPiece. A failed save is kept in failedToSave, which ends both the
 * file and the run. The separator has to be prepared beforehand, since splitSource only matches
 * against it.
 */
#include "programs/dossierkit/file_splitter.h"

#include "platform/files/file_and_dir_iterator.h"
#include "platform/files/file_name_cleaning.h"
#include "platform/resources/resources.h"
#include "platform/system/globals.h"
#include "platform/system/native_names.h"
#include "platform/system/safe_save.h"
#include "platform/text/char_types.h"
#include "platform/text/codepages.h"
#include "platform/text/text_lines.h"
#include "platform/text/utf16_text.h"
#include "programs/dossierkit/text_reading.h"
#include "runtime/search/search_syntax.h"
#include "runtime/text/text_conversions.h"

#include <QDir>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>
#include <type_traits>
#include <unistd.h>

namespace dossierkit {

namespace {

// Wildcard codes lie below 32 so that Prepare and matchesPrepared can tell them from literal
// characters with a single comparison.
constexpr char16_t kNumber = 27, kAnyOne = 28, kRest = 29, kLetter = 30;

std::uint16_t kindOf(QChar c)
{
    // The table is that of one fixed locale, so a pattern matches the same lines whatever the
    // user's own locale is.
    return lx::text::CharTypesOfLocale(1033)[c.unicode()];
}

bool isLetter(QChar c)
{
    return kindOf(c) & lx::text::C1_ALPHA;
}

bool isDigit(QChar c)
{
    return kindOf(c) & lx::text::C1_DIGIT;
}

// Whether the code page encodes every ASCII character as its own byte.
bool keepsAscii(int codePage)
{
    // All 128 ASCII characters are encoded at once and the bytes compared with the input; a page
    // that changes even one of them rules out the byte route of splitAsciiByBlocks.
    QByteArray ascii(128, Qt::Uninitialized);
    for (int c = 0; c < 128; ++c)
        ascii[c] = char(c);
    bool lossy = false;
    return lx::text::EncodeCodePage(QString::fromLatin1(ascii), codePage, &lossy) == ascii &&
           !lossy;
}

} // namespace

QStringList SplitIntoLines(QStringView text)
{
    return lx::text::LinesOf(text);
}

// For example "Game #*" becomes "Game " followed by codes 27 and 29, with literalStart "Game " and
// an empty literalRest. An empty prepared text matches every line.
TSplitSeparator TSplitSeparator::Prepare(const QString &typed)
{
    using namespace lxsearch;
    TSplitSeparator s;
    s.typed = typed;
    // {CHR(n)} first: the characters it names are literal.
    const QString retained = Parse_Retain(Parse_RetainOne(typed));
    QString out;
    for (qsizetype i = 0; i < retained.size(); ++i) {
        const QChar c = retained[i];
        // The retain code marks the next character as literal: it is copied as it stands, so a
        // retained "#" does not become the number code.
        if (c == QChar(kRetainCode) && i + 1 < retained.size()) {
            out += retained[++i];
            continue;
        }
        switch (c.unicode()) {
        case u'#':
            out += QChar(kNumber);
            break;
        case u'?':
            out += QChar(kAnyOne);
            break;
        case u'*':
            out += QChar(kRest);
            break;
        case u'^':
            out += QChar(kLetter);
            break;
        default:
            out += c;
            break;
        }
    }
    s.prepared = Parse_RestoreOne(out);
    // These two literals let matchesPrepared reject a line before it walks the codes. "[Event*]"
    // gives literalStart "[Event" and literalRest "]".
    qsizetype first = 0;
    while (first < s.prepared.size() && s.prepared[first].unicode() >= 32)
        ++first;
    s.literalStart = s.prepared.left(first);
    for (qsizetype i = first; i < s.prepared.size(); ++i)
        if (s.prepared[i].unicode() >= 32)
            s.literalRest += s.prepared[i];
    return s;
}

namespace {

// A line matched against a prepared separator: QStringView for decoded text, QLatin1StringView
// for the bytes of a plain-ASCII text, which are its characters.
template <typename View> bool matchesPrepared(const TSplitSeparator &s, View line)
{
    const QString &literalStart = s.literalStart;
    const QString &literalRest = s.literalRest;
    const QString &prepared = s.prepared;
    // Most lines differ at once: their first character decides without a string comparison.
    if (!literalStart.isEmpty() && (line.isEmpty() || QChar(line[0]) != literalStart[0]))
        return false;
    if (!line.startsWith(literalStart))
        return false;
    // The literals after the first code are looked for here, anywhere in the line; the walk below
    // steps over them without comparing. With "#. *" the line "12. Title" passes because it
    // contains ". ".
    if (!literalRest.isEmpty() && !line.contains(literalRest))
        return false;
    const View rest = line.mid(literalStart.size());
    qsizetype pos = 0;
    for (qsizetype j = literalStart.size(); j < prepared.size(); ++j) {
        const char16_t code = prepared[j].unicode();
        if (code == kRest)
            return true;
        // The walk goes on past the line's end, so codes left over do not reject it: "Game #" also
        // matches a line that is just "Game ".
        if (pos >= rest.size()) {
            ++pos;
            continue;
        }
        switch (code) {
        case kNumber:
            if (!isDigit(rest[pos]))
                return false;
            // The whole run of digits is taken, so one "#" covers 7 as well as 1234 and the next
            // code is tested after the last digit.
            while (pos < rest.size() && isDigit(rest[pos]))
                ++pos;
            break;
        case kAnyOne:
            // A blank belongs to none of these three kinds, so "?" does not match a space.
            if (!(kindOf(rest[pos]) &
                  (lx::text::C1_ALPHA | lx::text::C1_DIGIT | lx::text::C1_PUNCT)))
                return false;
            ++pos;
            break;
        case kLetter:
            if (!isLetter(rest[pos]))
                return false;
            ++pos;
            break;
        default:
            ++pos;
            break;
        }
    }
    // What follows the last code in the line is not looked at: "Game #" matches "Game 12 of 40"
    // once the digits are passed.
    return true;
}

} // namespace

bool TSplitSeparator::Matches(QStringView line) const
{
    return matchesPrepared(*this, line);
}

bool TSplitSeparator::Matches(QLatin1StringView line) const
{
    return matchesPrepared(*this, line);
}

QString TFileSplitter::PieceFolder(const QString &fileName) const
{
    QString folder = lx::files::WithoutTrailingSlash(destination);
    const QString sub = lx::NewSubFolderFrom(fileName, sourceFolder);
    if (!sub.isEmpty())
        folder += u'/' + sub;
    // A name that is empty without its dots gets "_", because an empty one would put the pieces
    // straight into the parent folder.
    QString name = lx::WithoutDots(fileName.mid(fileName.lastIndexOf(u'/') + 1));
    if (name.isEmpty())
        name = QStringLiteral("_");
    return folder + u'/' + name;
}

namespace {

// Lines held whole: a decoded text's lines, or lines given as a list.
template <typename V> class HeldLines
{
public:
    using View = V;

    // Only a reference is kept, so the vector, and the text its views point into, must outlive
    // this object.
    explicit HeldLines(const std::vector<V> &lines) : m_lines(lines) {}
    bool next(V &line)
    {
        if (m_next >= qsizetype(m_lines.size()))
            return false;
        line = m_lines[std::size_t(m_next++)];
        return true;
    }
    V at(qsizetype i) const { return m_lines[std::size_t(i)]; }
    // Every line stays in memory here, so there is nothing to let go. The method exists because
    // splitSource calls it on either kind of source.
    void keepFrom(qsizetype) {}
    qsizetype count() const { return m_next; }
    qint64 total() const { return qint64(m_lines.size()); }
    bool complete() const { return m_next == qsizetype(m_lines.size()); }

private:
    const std::vector<V> &m_lines;
    qsizetype m_next = 0;
};

// The lines of a plain-ASCII file read block by block. Only the lines from the start of the
// piece in hand on are held, so a large source costs a block and a piece of memory rather than
// the whole file. The reading stops at the first byte that is not ASCII. A file larger than one
// block has its lines counted meanwhile on another thread, for the progress text.
class BlockLines
{
public:
    using View = QLatin1StringView;

    // Takes over the descriptor, which the destructor closes. The block is at least 1 byte, since
    // a read of 0 bytes would return 0 and be taken for the end of the file.
    BlockLines(int fd, qint64 size, qsizetype block)
        : m_fd(fd), m_fileSize(size), m_block(std::max<qsizetype>(block, 1))
    {
        if (size > m_block)
            m_counting = std::jthread([this](std::stop_token stop) { countLines(stop); });
    }
    ~BlockLines()
    {
        // The counting thread reads from m_fd, so it has to be stopped and joined before the
        // descriptor is closed.
        if (m_counting.joinable()) {
            m_counting.request_stop();
            m_counting.join();
        }
        ::close(m_fd);
    }
    BlockLines(const BlockLines &) = delete;
    BlockLines &operator=(const BlockLines &) = delete;

    // Gives the next line, reading more blocks until one is complete. The view points into m_buf,
    // which a later call may move or replace, so a caller must copy what it wants to keep. False
    // means the end, a failed read or a byte that is not ASCII; complete() tells the end from the
    // others.
    bool next(View &line)
    {
        for (;;) {
            const char *const b = m_buf.get();
            const char *const e = b + m_size;
            const char *const q = lx::text::FirstLineBreak(b + m_searched, e);
            // A CR at the end of what is read may be the first half of a CR LF.
            if (q < e && (*q == '\n' || q + 1 < e || m_eof)) {
                // With "ab\r" held and "\nc" in the next block, the CR is left alone at first.
                // After the refill it is found again at offset 2, the line is "ab", and the next
                // one starts at 4, behind the LF.
                m_lines.push_back({m_scan, qsizetype(q - b) - m_scan});
                m_scan = qsizetype(q - b) + 1;
                if (*q == '\r' && m_scan < m_size && b[m_scan] == '\n')
                    ++m_scan;
                m_searched = m_scan;
                line = at(count() - 1);
                return true;
            }
            // A long line may span several blocks; the search resumes here instead of at the
            // line's start. When a CR is waiting for its successor, q points at it, so it is found
            // again.
            m_searched = qsizetype(q - b);
            if (m_eof) {
                // When the text ends with a line end, nothing is left to scan and no empty line is
                // added. Otherwise the remainder becomes the last line.
                if (m_scan == m_size)
                    return false;
                m_lines.push_back({m_scan, m_size - m_scan});
                m_scan = m_searched = m_size;
                line = at(count() - 1);
                return true;
            }
            if (!refill())
                return false;
        }
    }
    View at(qsizetype i) const
    {
        // Line numbers count from the start of the file, while m_lines starts at line m_first. A
        // line dropped by refill can no longer be asked for, so i must not be below the last
        // keepFrom.
        const Line &l = m_lines[std::size_t(i - m_first)];
        return View(m_buf.get() + l.offset, l.length);
    }
    // Lines before i are not asked for again.
    void keepFrom(qsizetype i) { m_keep = std::max(m_keep, i); }
    qsizetype count() const { return m_first + qsizetype(m_lines.size()); }
    // The file's line count, -1 while not yet known.
    qint64 total() const
    {
        // The thread stays joinable until the destructor joins it, even after it has finished, so
        // this test really asks whether the file was larger than one block.
        if (m_counting.joinable())
            return m_counted.load(std::memory_order_relaxed);
        return m_read >= m_fileSize ? m_counter.Lines() : -1;
    }
    // Both a failed read and a byte that is not ASCII leave this false, which is how splitSource
    // knows not to write a last piece from a text cut short.
    bool complete() const { return m_eof && m_scan == m_size && !m_notAscii && !m_failed; }
    bool notAscii() const { return m_notAscii; }
    bool failed() const { return m_failed; }

private:
    struct Line
    {
        qsizetype offset;
        qsizetype length;
    };

    // Appends one block to the buffer after dropping what is no longer needed. It returns true at
    // the end of the file too, so that next() runs once more and can give out a last line or a CR
    // held back.
    bool refill()
    {
        // The lines before the piece in hand and their bytes go.
        if (m_keep > m_first) {
            // keepFrom may name a line not yet read, when a cut falls after the newest line, so no
            // more lines are dropped than are held.
            const qsizetype drop = std::min(m_keep - m_first, qsizetype(m_lines.size()));
            m_lines.erase(m_lines.begin(), m_lines.begin() + drop);
            m_first += drop;
        }
        // With no lines held, the bytes from m_scan on are still needed: they are the start of a
        // line whose end has not been read.
        const qsizetype from = m_lines.empty() ? m_scan : m_lines.front().offset;
        if (from > 0) {
            // The held bytes move to the front, and every stored offset must shift by the same
            // amount or at() would return the wrong text.
            std::memmove(m_buf.get(), m_buf.get() + from, std::size_t(m_size - from));
            m_size -= from;
            m_scan -= from;
            m_searched -= from;
            for (Line &l : m_lines)
                l.offset -= from;
        }
        if (m_capacity - m_size < m_block) {
            // Doubling keeps the copying low when a piece spans many blocks. With blocks of 524288
            // bytes and 10 bytes left over, 524278 are free, so the buffer grows to 1048576.
            const qsizetype capacity = std::max(m_capacity * 2, m_size + m_block);
            std::unique_ptr<char[]> bigger(new char[std::size_t(capacity)]);
            if (m_size > 0)
                std::memcpy(bigger.get(), m_buf.get(), std::size_t(m_size));
            m_buf = std::move(bigger);
            m_capacity = capacity;
        }
        ssize_t n;
        do
            n = ::read(m_fd, m_buf.get() + m_size, std::size_t(m_block));
        while (n < 0 && errno == EINTR);
        // The limit is tested again on the bytes really read, as a file can grow after it was
        // opened.
        if (n < 0 || m_read + n > kMaxTextFileBytes) {
            m_failed = true;
            return false;
        }
        if (n == 0) {
            m_eof = true;
            return true;
        }
        const QByteArrayView added(m_buf.get() + m_size, n);
        // The block is refused before m_size grows, so no line holding such a byte is ever given
        // out.
        if (!lx::text::IsPlainAscii(added)) {
            m_notAscii = true;
            return false;
        }
        // Only one of the two counters runs: this one when no thread was started, otherwise
        // countLines.
        if (!m_counting.joinable())
            m_counter.Add(added);
        m_size += n;
        m_read += n;
        return true;
    }

    void countLines(const std::stop_token &stop)
    {
        constexpr qsizetype kPiece = qsizetype(1) << 18;
        std::unique_ptr<char[]> piece(new char[kPiece]);
        lx::text::LineCounter counter;
        for (off_t at = 0; !stop.stop_requested();) {
            // pread takes its own position and leaves the descriptor's offset alone, so this
            // thread does not disturb the reads in refill.
            const ssize_t n = ::pread(m_fd, piece.get(), kPiece, at);
            if (n < 0 && errno == EINTR)
                continue;
            // On an error m_counted stays at -1, which splitSource treats as an unknown total and
            // shows no progress for.
            if (n < 0)
                return;
            if (n == 0)
                break;
            counter.Add(QByteArrayView(piece.get(), n));
            at += n;
        }
        if (!stop.stop_requested())
            m_counted.store(counter.Lines(), std::memory_order_relaxed);
    }

    const int m_fd;
    const qint64 m_fileSize;
    const qsizetype m_block;
    std::unique_ptr<char[]> m_buf;
    qsizetype m_capacity = 0;
    qsizetype m_size = 0;     // bytes held
    qsizetype m_scan = 0;     // where the next line starts
    qsizetype m_searched = 0; // no line end between m_scan and here
    qint64 m_read = 0;
    std::vector<Line> m_lines; // the lines held, from line m_first on
    qsizetype m_first = 0;
    qsizetype m_keep = 0;
    bool m_eof = false;
    bool m_notAscii = false;
    bool m_failed = false;
    lx::text::LineCounter m_counter; // the lines of a file read in one block
    std::atomic<qint64> m_counted{-1};
    std::jthread m_counting;
};

} // namespace

void TFileSplitter::SplitOneFile(const QString &fileName, TStringAndIntegerRec &result)
{
    result.pieces = 0;
    result.folder = PieceFolder(fileName);
    // The ASCII test depends only on the code page, so it is repeated only when the page differs
    // from that of the previous file.
    if (m_asciiPage != options.codePage) {
        m_asciiPage = options.codePage;
        m_keepsAscii = keepsAscii(options.codePage);
    }
    // A plain-ASCII text decodes to its bytes, and a code page that keeps ASCII as it is
    // encodes its pieces back to the same bytes: such a text is split as bytes, read by blocks.
    if (m_keepsAscii && splitAsciiByBlocks(fileName, result))
        return;
    QByteArray bytes;
    if (!lx::files::ReadFileBytes(fileName, bytes, kMaxTextFileBytes)) {
        notRead.append(fileName);
        SplitResults.append(lx::FormatRes(u"_LXFailedToReadX", {lx::files::DisplayName(fileName)}));
        return;
    }
    // A text with a byte-order mark, or one that is UTF-8 beyond plain ASCII, may hold characters
    // the 8-bit page lacks, so its pieces are written as UTF-16.
    const bool multiByte = lx::text::DetectBom(bytes) != lx::text::Bom::None ||
                           (!lx::text::IsPlainAscii(bytes) && lx::text::IsValidUtf8(bytes));
    const QString text = DecodeTextBytes(bytes, options.codePage);
    // The raw bytes are released before the pieces are built, so that a large source is not held
    // in both forms.
    bytes = QByteArray();
    // The lines are views into the one decoded text: no string per line.
    const std::vector<QStringView> views = lx::text::LineViewsOf(text);
    HeldLines<QStringView> lines(views);
    splitSource(fileName, lines, multiByte, result);
}

bool TFileSplitter::splitAsciiByBlocks(const QString &fileName, TStringAndIntegerRec &result)
{
    qint64 size = 0;
    const int fd = lx::files::OpenRegularFileForReading(fileName, kMaxTextFileBytes, &size);
    // True here means the file is dealt with, not that it was split: the failure is already
    // reported, and SplitOneFile must not try it again.
    if (fd < 0) {
        notRead.append(fileName);
        SplitResults.append(lx::FormatRes(u"_LXFailedToReadX", {lx::files::DisplayName(fileName)}));
        return true;
    }
    const qsizetype reportFrom = SplitResults.size();
    BlockLines lines(fd, size, readBlockBytes);
    splitSource(fileName, lines, false, result);
    if (lines.notAscii()) {
        // The file is split whole instead; pieces written so far are written again under
        // the same names.
        SplitResults.erase(SplitResults.begin() + reportFrom, SplitResults.end());
        result.pieces = 0;
        return false;
    }
    // Pieces cut before the read failed stay on disk and in the report; the failure is added after
    // them.
    if (lines.failed()) {
        notRead.append(fileName);
        SplitResults.append(lx::FormatRes(u"_LXFailedToReadX", {lx::files::DisplayName(fileName)}));
    }
    return true;
}

void TFileSplitter::SplitLines(const QString &fileName, const QStringList &lines, bool multiByte,
                               TStringAndIntegerRec &result)
{
    std::vector<QStringView> views;
    views.reserve(std::size_t(lines.size()));
    // The views point into the caller's strings, which stay alive until this call returns.
    for (const QString &line : lines)
        views.emplace_back(line);
    HeldLines<QStringView> held(views);
    splitSource(fileName, held, multiByte, result);
}

template <typename Source>
void TFileSplitter::splitSource(const QString &fileName, Source &lines, bool multiByte,
                                TStringAndIntegerRec &result)
{
    using View = typename Source::View;
    result.pieces = 0;
    result.folder = PieceFolder(fileName);
    m_multiByte = multiByte;
    m_result = &result;
    m_title.clear();
    m_readyFolder.clear();
    // The report starts with the line count, known once every line is read.
    const qsizetype reportAt = SplitResults.size();

    qsizetype start = 0;
    // After a piece, empty lines at the start of the next are passed over; that is done when
    // the next piece is written, when the lines up to it are known.
    bool skipEmpty = false;
    const auto skipEmptyLines = [&](qsizetype last) {
        if (skipEmpty)
            while (start < last && lines.at(start).isEmpty())
                ++start;
        skipEmpty = false;
    };
    // Counts the lines since the last separator line, whether or not a piece was cut there.
    int counter = 0;
    ThrottledYield yield;
    View line;
    for (qsizetype i = 0; failedToSave.isEmpty() && lines.next(line); ++i) {
        ++counter;
        if (i > 0 && i % 10000 == 0) {
            const qint64 n = lines.total();
            if (status && n >= 0)
                status(lx::Format(QStringLiteral("%.0n/%.0n"), {double(i), double(n)}));
            yield();
        }
        if (line.isEmpty())
            continue;
        // With titleLines 3 the second line after a separator becomes the title. Values 0 and 1
        // give none, because counter is at least 1 here. toString copies the line, whose view may
        // not survive the next read.
        if (counter == options.titleLines - 1)
            m_title = line.toString();
        if (!separator.Matches(line))
            continue;
        // The limits apply to the lines since the last separator, and a refused cut leaves start
        // where it was. With minLines 5, splitAfter set and separators at indexes 2 and 9, the
        // first gives 3 lines and no cut; the second gives 7, and the piece runs from 0 to 9.
        if (i > 0 && counter >= options.minLines && counter <= options.maxLines) {
            skipEmptyLines(i);
            const bool saved = options.splitAfter
                                   ? SaveSplitPiece(lines, result.folder, start, i)
                                   : SaveSplitPiece(lines, result.folder, start, i - 1);
            if (!saved)
                break;
            start = options.splitAfter ? i + 1 : i;
            skipEmpty = true;
            // Must follow the save, which still reads the lines of the old piece; from here on a
            // block source may drop them.
            lines.keepFrom(start);
        }
        counter = 0;
        m_title.clear();
    }
    // The source broke off early. No line count and no last piece are written, and the caller
    // finds out from the source whether to split the file whole or report a failure.
    if (!lines.complete() && failedToSave.isEmpty()) {
        m_result = nullptr;
        return;
    }
    // A run stopped by a piece that could not be saved still reports the whole count when
    // it is known.
    const qint64 known = lines.total();
    const qsizetype n = lines.complete() || known < 0 ? lines.count() : qsizetype(known);
    const QString shortName = lx::files::DisplayName(fileName.mid(fileName.lastIndexOf(u'/') + 1));
    const QString head = lx::FormatRes(u"_LXFilenameNmanyLines", {shortName, double(n)});
    SplitResults.insert(reportAt, head);
    if (failedToSave.isEmpty() && result.pieces > 0) {
        // The lines after the last cut form a piece only if something was cut before. Its limits
        // are tested on its real length, with leading empty lines already taken off. When the last
        // of 20 lines is the separator and splitAfter is set, start is 20 and nothing remains.
        skipEmptyLines(n - 1);
        const qsizetype rest = n - start;
        if (rest >= options.minLines && rest <= options.maxLines)
            (void)SaveSplitPiece(lines, result.folder, start, n - 1);
    }
    if (result.pieces == 0)
        SplitResults.append(head + QStringLiteral(" (") +
                            lx::FormatRes(u"_LXXNotFound", {separator.typed}) + u')');
    m_result = nullptr;
}

template <typename Source>
bool TFileSplitter::SaveSplitPiece(const Source &lines, const QString &folder, qsizetype first,
                                   qsizetype last)
{
    const qsizetype from = std::max<qsizetype>(first, 0);
    const qsizetype to = std::min<qsizetype>(last, lines.count() - 1);
    QString firstLine;
    if (from <= to) {
        firstLine = lines.at(from).toString();
        // Only the piece's copy of the line changes: "Title" and "<Title" both become "<Title>",
        // and an empty line becomes "<>".
        if (options.bracketFirstLine) {
            firstLine = firstLine.trimmed();
            if (!firstLine.startsWith(u'<'))
                firstLine.prepend(u'<');
            if (!firstLine.endsWith(u'>'))
                firstLine.append(u'>');
        }
    }
    // The first piece is 0001 when the separator ends a text and 0000 when it starts one. A title
    // "Abc" gives "Abc 0001.txt"; from 10000 on the number simply takes five digits.
    const int number = options.splitAfter ? m_result->pieces + 1 : m_result->pieces;
    const QString numberText = QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'));
    const QString title = lx::CleanedForFileName(m_title.left(50));
    const QString name =
        (title.isEmpty() ? numberText : title + u' ' + numberText) + QStringLiteral(".txt");
    const QString target = folder + u'/' + name;
    // Names come from the texts: the piece must stay under the destination. The cleaned name
    // is one plain name, so the check and the folder are needed once per folder.
    if (folder != m_readyFolder) {
        if (!lx::FolderIsInside(folder, destination) || !QDir().mkpath(folder)) {
            failedToSave = target;
            return false;
        }
        m_readyFolder = folder;
    }
    QByteArray bytes;
    if constexpr (std::is_same_v<typename Source::View, QLatin1StringView>) {
        // Plain ASCII in a code page that keeps it: the bytes are the encoded text.
        const QByteArray head = firstLine.toLatin1();
        QByteArray &piece = m_pieceBytes;
        // Resizing to 0 keeps the allocated memory, so successive pieces reuse one buffer.
        piece.resize(0);
        for (qsizetype i = from; i <= to; ++i) {
            if (i == from) {
                piece.append(head);
            } else {
                const QLatin1StringView line = lines.at(i);
                piece.append(line.data(), line.size());
            }
            piece.append("\r\n", 2);
        }
    } else if (m_multiByte) {
        QStringList piece;
        if (from <= to)
            piece.append(firstLine);
        for (qsizetype i = from + 1; i <= to; ++i)
            piece.append(lines.at(i).toString());
        bytes = lx::Utf16LinesWithBom(piece);
    } else {
        // The piece's text, built once, then encoded at once.
        qsizetype size = 0;
        // The 2 is for each line's CR LF. Reserving the whole size first avoids repeated growth
        // while the text is put together.
        for (qsizetype i = from; i <= to; ++i)
            size += lines.at(i).size() + 2;
        QString text;
        text.reserve(size + firstLine.size());
        for (qsizetype i = from; i <= to; ++i) {
            text.append(i == from ? QStringView(firstLine) : lines.at(i));
            text.append(u"\r\n");
        }
        bytes = lx::text::EncodeCodePage(text, options.codePage);
    }
    const QByteArrayView written = std::is_same_v<typename Source::View, QLatin1StringView>
                                       ? QByteArrayView(m_pieceBytes)
                                       : QByteArrayView(bytes);
    if (!lx::SaveNewFileOrReplace(target, {written})) {
        failedToSave = target;
        return false;
    }
    // Counted only after the save succeeded, so the piece numbers and RunSplitter's total cover
    // written files only.
    ++m_result->pieces;
    SplitResults.append(lx::Res(u"_LXChunk") + QStringLiteral(" (") +
                        QString::number(m_result->pieces) + QStringLiteral(") ") +
                        lx::FormatRes(u"_LXLineNtoN", {double(first + 1), double(last + 1)}));
    return true;
}

int RunSplitter(TFileAndDirIterator &walker, TFileSplitter &splitter, const QString &mask,
                bool subFolders,
                const std::function<void(int index, int count, const QString &dir)> &folderful,
                const std::function<void(const QStringList &lines)> &fileDone)
{
    walker.Clear();
    walker.HeadDir = splitter.sourceFolder;
    walker.FileMask = mask;
    walker.SubFolders = subFolders;
    walker.ReadZips = false;
    int total = 0;
    if (walker.IterateFindingFiles() == 0)
        return 0;
    const int count = walker.FolderfulCount();
    // Both loops test failedToSave, and nothing here clears it: a splitter that still carries an
    // earlier failure splits no file.
    for (int f = 0; f < count && splitter.failedToSave.isEmpty(); ++f) {
        const TFolderful *folder = walker.fGetOneFolderful(f);
        if (folderful)
            folderful(f + 1, count, folder->fGetDirName());
        for (int i = 0; i < folder->fGetTotalFiles() && splitter.failedToSave.isEmpty(); ++i) {
            // After a Stop the loops run on without splitting, so folderful is still called for
            // the remaining folders but fileDone is not.
            if (global_panic_state != 0)
                continue;
            MyYieldProcess();
            // The report belongs to one file; without this, fileDone would get the lines of the
            // earlier files again.
            splitter.SplitResults.clear();
            TStringAndIntegerRec result;
            splitter.SplitOneFile(folder->fGetAFullname(i), result);
            total += result.pieces;
            QStringList lines{
                lx::FormatRes(u"_LXAdjNoun", {lx::Res(u"_LXFolder"), result.folder}).toUpper()};
            lines += splitter.SplitResults;
            if (fileDone)
                fileDone(lines);
        }
    }
    return total;
}

} // namespace dossierkit
