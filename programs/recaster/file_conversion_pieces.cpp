// Converting a file a piece at a time. For the steps that need no whole text (line ends,
// mark-up, the code page, Unicode output) the source is read, decoded, converted and written in
// pieces that stay in the processor's cache, instead of being held whole two or three times in
// fresh memory. The bytes written are those of the whole-text conversion; a text the pieces
// cannot finish (one that breaks UTF-8 late, an 8-bit save that would lose characters) is left
// to it.

#include "platform/system/native_names.h"
#include "platform/system/safe_save.h"
#include "platform/text/codepages.h"
#include "platform/text/file_format.h"
#include "platform/text/stream_decoder.h"
#include "programs/recaster/converter_parts.h"
#include "programs/recaster/file_conversion.h"
#include "runtime/search/search_pattern.h"

#include <QStringEncoder>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <unistd.h>

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "UTF-16 LE output writes the units' own bytes");

namespace {
using recaster::logLine;

// The units a step may hold back while a tag is undecided; beyond them the text goes whole.
constexpr qsizetype kMostHeldUnits = qsizetype(1) << 22;

template <typename U> struct Span
{
    const U *data = nullptr;
    qsizetype size = 0;
};

// A buffer of units that grows as needed and is reused from piece to piece; new room is never
// cleared.
template <typename U> class PieceBuffer
{
public:
    const U *data() const { return m_data.get(); }
    qsizetype size() const { return m_size; }
    Span<U> span() const { return {m_data.get(), m_size}; }
    void clear() { m_size = 0; }
    // Room for n more units at the end; write them there, then call grown.
    U *room(qsizetype n)
    {
        if (m_size + n > m_capacity) {
            const qsizetype capacity = std::max(m_size + n, 2 * m_capacity);
            std::unique_ptr<U[]> bigger(new U[static_cast<std::size_t>(capacity)]);
            if (m_size > 0)
                std::memcpy(bigger.get(), m_data.get(),
                            static_cast<std::size_t>(m_size) * sizeof(U));
            m_data = std::move(bigger);
            m_capacity = capacity;
        }
        return m_data.get() + m_size;
    }
    void grown(qsizetype n) { m_size += n; }
    void append(const U *p, qsizetype n)
    {
        if (n <= 0)
            return;
        std::memcpy(room(n), p, static_cast<std::size_t>(n) * sizeof(U));
        m_size += n;
    }
    void dropFront(qsizetype n)
    {
        if (n <= 0)
            return;
        std::memmove(m_data.get(), m_data.get() + n,
                     static_cast<std::size_t>(m_size - n) * sizeof(U));
        m_size -= n;
    }

private:
    std::unique_ptr<U[]> m_data;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
};

enum class SourceForm : std::uint8_t { Utf8, EightBit, Utf16LE, Utf16BE };
enum class TargetForm : std::uint8_t { Utf8, Utf8Bom, EightBit, Utf16LE, Utf16BE };

// Reads [from, end) of a file in pieces of at most pieceBytes (at least 4) that never end inside
// a UTF-8 sequence or a UTF-16 unit (the bytes of one cut open go with the next piece).
class PieceReader
{
public:
    PieceReader(int fd, qint64 from, qint64 end, qsizetype pieceBytes, SourceForm form)
        : m_fd(fd), m_pos(from), m_end(end), m_pieceBytes(std::max<qsizetype>(pieceBytes, 4)),
          m_form(form)
    {
    }
    // The next piece, valid until the next call; *last for the one that ends the file. False at
    // the end, and when a read fails or the file ends early (failed()).
    bool next(Span<unsigned char> *piece, bool *last)
    {
        m_buffer.dropFront(m_handed);
        m_handed = 0;
        if (m_pos >= m_end)
            return false;
        const auto want =
            static_cast<qsizetype>(std::min<qint64>(m_end - m_pos, m_pieceBytes - m_buffer.size()));
        unsigned char *to = m_buffer.room(want);
        qsizetype got = 0;
        while (got < want) {
            const ssize_t r = ::pread(m_fd, to + got, static_cast<std::size_t>(want - got),
                                      static_cast<off_t>(m_pos + got));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0) {
                m_failed = true;
                return false;
            }
            got += r;
        }
        m_buffer.grown(got);
        m_pos += got;
        *last = m_pos >= m_end;
        m_handed = *last ? m_buffer.size() : cutAt(m_buffer.data(), m_buffer.size());
        *piece = {m_buffer.data(), m_handed};
        return true;
    }
    bool failed() const { return m_failed; }

private:
    // Where a piece of n bytes (not the last) ends.
    qsizetype cutAt(const unsigned char *b, qsizetype n) const
    {
        if (m_form == SourceForm::Utf16LE || m_form == SourceForm::Utf16BE)
            return n & ~qsizetype(1);
        if (m_form != SourceForm::Utf8)
            return n;
        // Back to the start of the last sequence; it goes with the next piece when cut open.
        qsizetype s = n - 1;
        for (int back = 0; s > 0 && back < 3 && (b[s] & 0xC0) == 0x80; ++back)
            --s;
        if ((b[s] & 0xC0) == 0x80)
            return n; // four continuation bytes in a row are ill-formed wherever it is cut
        const unsigned char lead = b[s];
        const qsizetype length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        return s + length <= n ? n : s;
    }

    int m_fd;
    qint64 m_pos;
    qint64 m_end;
    qsizetype m_pieceBytes;
    SourceForm m_form;
    PieceBuffer<unsigned char> m_buffer;
    qsizetype m_handed = 0;
    bool m_failed = false;
};

qsizetype findLineFeed(const unsigned char *t, qsizetype n, qsizetype from)
{
    const void *at = std::memchr(t + from, '\n', static_cast<std::size_t>(n - from));
    return at ? static_cast<const unsigned char *>(at) - t : n;
}

qsizetype findLineFeed(const char16_t *t, qsizetype n, qsizetype from)
{
    const char16_t lf = u'\n';
    return lxsearch::FindAnyUnit(t, n, from, &lf, 1);
}

// Line feeds that follow no CR get one, as UnixStringToWindowsStringInPlace does, across the
// boundaries of pieces.
template <typename U> class LineEndStep
{
public:
    qsizetype added = 0;

    void push(Span<U> in, PieceBuffer<U> &out)
    {
        out.clear();
        U *const d0 = out.room(2 * in.size);
        U *d = d0;
        const U *t = in.data;
        const qsizetype n = in.size;
        qsizetype from = 0;
        for (qsizetype i = findLineFeed(t, n, 0); i < n; i = findLineFeed(t, n, i + 1)) {
            if (i > 0 ? t[i - 1] == U('\r') : m_afterCr)
                continue;
            d = std::copy(t + from, t + i, d);
            *d++ = U('\r');
            ++added;
            from = i;
        }
        d = std::copy(t + from, t + n, d);
        out.grown(d - d0);
        if (n > 0)
            m_afterCr = t[n - 1] == U('\r');
    }

private:
    bool m_afterCr = false;
};

// The text of a step with its held-back part in front: the held part and the new piece, or the
// piece alone when nothing is held.
Span<char16_t> withHeld(PieceBuffer<char16_t> &held, Span<char16_t> in)
{
    if (held.size() == 0)
        return in;
    held.append(in.data, in.size);
    return held.span();
}

// Keeps [keep, n) of the step's text for the next piece.
void holdFrom(PieceBuffer<char16_t> &held, Span<char16_t> text, qsizetype keep)
{
    if (text.data == held.data()) {
        held.dropFront(keep);
    } else {
        held.clear();
        held.append(text.data + keep, text.size - keep);
    }
}

// The end tags of paragraphs, divisions and headings become CR LF, as
// ParaDivHeadingEndToCRLFInPlace does; a tag the piece ends in is held back until it is decided.
class ParaEndStep
{
public:
    bool changed = false;
    qsizetype held() const { return m_held.size(); }

    void push(Span<char16_t> in, bool last, PieceBuffer<char16_t> &out)
    {
        const Span<char16_t> text = withHeld(m_held, in);
        const char16_t *t = text.data;
        const qsizetype n = text.size;
        const char16_t lt = u'<';
        const char16_t slash = u'/';
        const auto nextEndTag = [&](qsizetype at) {
            return lxsearch::FindUnitPair(t, n, at, n, &lt, 1, &slash, 1, 1);
        };
        out.clear();
        qsizetype from = 0;
        qsizetype keep = n;
        for (qsizetype i = nextEndTag(0); i < n; i = nextEndTag(i + 1)) {
            qsizetype close = 0;
            const Match m = match(t, n, i, last, &close);
            if (m == Match::No)
                continue;
            if (m == Match::NeedMore) {
                keep = i;
                break;
            }
            static constexpr char16_t crlf[2] = {u'\r', u'\n'};
            out.append(t + from, i - from);
            out.append(crlf, 2);
            from = close + 1;
            i = close;
            changed = true;
        }
        // A "<" that ends the piece may begin an end tag.
        if (keep == n && !last && n > from && t[n - 1] == u'<')
            keep = n - 1;
        out.append(t + from, keep - from);
        holdFrom(m_held, text, keep);
    }

private:
    enum class Match { No, Yes, NeedMore };

    // Whether an end tag starts at i (*close: its ">"); NeedMore when the text ends before it
    // is decided and more follows.
    static Match match(const char16_t *t, qsizetype n, qsizetype i, bool last, qsizetype *close)
    {
        const Match open = last ? Match::No : Match::NeedMore;
        if (i + 1 >= n)
            return open;
        if (t[i + 1] != u'/')
            return Match::No;
        qsizetype j = i + 2;
        if (j >= n)
            return open;
        const auto lower = [&](qsizetype k) { return static_cast<char16_t>(t[k] | 0x20); };
        if (lower(j) == u'p') {
            j += 1;
        } else if (lower(j) == u'd') {
            if (j + 1 >= n)
                return open;
            if (lower(j + 1) != u'i')
                return Match::No;
            if (j + 2 >= n)
                return open;
            if (lower(j + 2) != u'v')
                return Match::No;
            j += 3;
        } else if (lower(j) == u'h') {
            if (j + 1 >= n)
                return open;
            if (t[j + 1] < u'1' || t[j + 1] > u'6')
                return Match::No;
            j += 2;
        } else {
            return Match::No;
        }
        while (j < n && (t[j] == u' ' || t[j] == u'\t'))
            ++j;
        if (j >= n)
            return open;
        if (t[j] != u'>')
            return Match::No;
        *close = j;
        return Match::Yes;
    }

    PieceBuffer<char16_t> m_held;
};

// Tags go, as WithoutMarkupInPlace does with "<" and ">"; from an opening "<" whose fate the
// piece does not decide (no ">" yet, and fewer than maxTag units after it) the text is held.
class TagStep
{
public:
    explicit TagStep(int maxTag) : m_maxTag(maxTag) {}
    bool changed = false;
    qsizetype held() const { return m_held.size(); }

    void push(Span<char16_t> in, bool last, PieceBuffer<char16_t> &out)
    {
        const Span<char16_t> text = withHeld(m_held, in);
        const char16_t *t = text.data;
        const qsizetype n = text.size;
        const char16_t open = u'<';
        const char16_t close = u'>';
        out.clear();
        qsizetype from = 0;
        qsizetype keep = n;
        qsizetype nextClose = -1; // the first close at or after the current open
        for (qsizetype i = lxsearch::FindAnyUnit(t, n, 0, &open, 1); i < n;
             i = lxsearch::FindAnyUnit(t, n, i + 1, &open, 1)) {
            if (nextClose < i)
                nextClose = lxsearch::FindAnyUnit(t, n, i + 1, &close, 1);
            if (nextClose >= n) {
                if (!last && n - i < m_maxTag) {
                    keep = i;
                    break;
                }
                continue;
            }
            if (nextClose - i >= m_maxTag)
                continue;
            out.append(t + from, i - from);
            from = nextClose + 1;
            i = nextClose;
            changed = true;
        }
        out.append(t + from, keep - from);
        holdFrom(m_held, text, keep);
    }

private:
    int m_maxTag;
    PieceBuffer<char16_t> m_held;
};

// The text without white space (units up to U+0020) at either end: white space is held back
// until something follows it.
template <typename U> class TrimStep
{
public:
    // Hands the text decided so far to emit, which answers false to stop (then so does push).
    template <typename Emit> bool push(Span<U> in, Emit &&emit)
    {
        const U *t = in.data;
        qsizetype b = 0;
        const qsizetype e = in.size;
        if (!m_started) {
            while (b < e && t[b] <= 0x20)
                ++b;
            if (b == e)
                return true;
            m_started = true;
        }
        qsizetype k = e;
        while (k > b && t[k - 1] <= 0x20)
            --k;
        if (k == b) {
            m_white.append(t + b, e - b);
            return true;
        }
        if (m_white.size() > 0 && !emit(m_white.span()))
            return false;
        m_white.clear();
        if (!emit(Span<U>{t + b, k - b}))
            return false;
        m_white.append(t + k, e - k);
        return true;
    }

private:
    bool m_started = false;
    PieceBuffer<U> m_white;
};

struct PieceJob
{
    int fd = -1;
    qint64 from = 0; // the first byte after a byte-order mark
    qint64 end = 0;
    SourceForm source = SourceForm::Utf8;
    int sourcePage = 0;
    TargetForm target = TargetForm::Utf8;
    int targetPage = 0;
    bool lineEnds = false;
    bool markup = false;
    int tagSpan = 0;
    qsizetype pieceBytes = 0;
};

struct PieceRun
{
    enum class End { Done, NotByPieces, WriteFailed };
    End end = End::Done;
    qsizetype addedCrs = 0;
    bool changed = false; // a step changed the text
    qsizetype undecodable = 0;
};

QByteArrayView bytesOf(Span<unsigned char> s)
{
    return QByteArrayView(reinterpret_cast<const char *>(s.data), s.size);
}

// UTF-8 written back as UTF-8: the bytes themselves are converted, never decoded.
PieceRun runUtf8Bytes(const PieceJob &job, const lx::ChunkSink *sink)
{
    PieceRun run;
    PieceReader reader(job.fd, job.from, job.end, job.pieceBytes, job.source);
    LineEndStep<unsigned char> lineEnds;
    TrimStep<unsigned char> trim;
    PieceBuffer<unsigned char> withCrs;
    const auto emit = [&](Span<unsigned char> s) { return (*sink)(bytesOf(s)); };
    if (sink && job.target == TargetForm::Utf8Bom && !(*sink)(QByteArrayView("\xEF\xBB\xBF", 3)))
        return {PieceRun::End::WriteFailed};
    lx::text::Utf8Checker checker;
    Span<unsigned char> piece;
    bool last = false;
    while (reader.next(&piece, &last)) {
        checker.feed(bytesOf(piece));
        if (!checker.wellFormedSoFar() || (last && !checker.valid()))
            return {PieceRun::End::NotByPieces};
        Span<unsigned char> text = piece;
        if (job.lineEnds) {
            lineEnds.push(piece, withCrs);
            text = withCrs.span();
        }
        run.addedCrs = lineEnds.added;
        run.changed = lineEnds.added > 0;
        if (!sink) {
            if (run.changed)
                return run;
            continue;
        }
        if (!trim.push(text, emit))
            return {PieceRun::End::WriteFailed};
    }
    if (reader.failed())
        return {PieceRun::End::NotByPieces};
    return run;
}

// Decodes a piece into out; false when UTF-8 is ill-formed.
bool decodedPiece(const PieceJob &job, Span<unsigned char> piece, PieceBuffer<char16_t> &out,
                  qsizetype *undecodable)
{
    out.clear();
    char16_t *d = out.room(piece.size);
    switch (job.source) {
    case SourceForm::Utf8: {
        const qsizetype units = lx::text::DecodeUtf8Overlapping(piece.data, piece.size, d);
        if (units < 0)
            return false;
        out.grown(units);
        return true;
    }
    case SourceForm::EightBit: {
        qsizetype bad = 0;
        if (!lx::text::DecodeSingleByteOverlapping(piece.data, piece.size, d, job.sourcePage, &bad))
            return false;
        *undecodable += bad;
        out.grown(piece.size);
        return true;
    }
    case SourceForm::Utf16LE:
        std::memcpy(d, piece.data, static_cast<std::size_t>(piece.size));
        out.grown(piece.size / 2);
        return true;
    case SourceForm::Utf16BE:
        for (qsizetype i = 0; i < piece.size / 2; ++i)
            d[i] = static_cast<char16_t>((piece.data[2 * i] << 8) | piece.data[2 * i + 1]);
        out.grown(piece.size / 2);
        return true;
    }
    return false;
}

// Encodes text in the target's form and hands it to the sink.
class UnitEncoder
{
public:
    UnitEncoder(const PieceJob &job, const lx::ChunkSink &sink) : m_job(job), m_sink(sink) {}
    bool lossy = false; // the 8-bit page lacks a character: the text must be saved otherwise

    bool start()
    {
        switch (m_job.target) {
        case TargetForm::Utf16LE:
            return m_sink(QByteArrayView("\xFF\xFE", 2));
        case TargetForm::Utf16BE:
            return m_sink(QByteArrayView("\xFE\xFF", 2));
        case TargetForm::Utf8Bom:
            return m_sink(QByteArrayView("\xEF\xBB\xBF", 3));
        case TargetForm::Utf8:
        case TargetForm::EightBit:
            break;
        }
        return true;
    }

    bool operator()(Span<char16_t> s)
    {
        switch (m_job.target) {
        case TargetForm::Utf16LE:
            return m_sink(QByteArrayView(reinterpret_cast<const char *>(s.data), s.size * 2));
        case TargetForm::Utf16BE: {
            m_bytes.clear();
            unsigned char *d = m_bytes.room(s.size * 2);
            for (qsizetype i = 0; i < s.size; ++i) {
                d[2 * i] = static_cast<unsigned char>(s.data[i] >> 8);
                d[2 * i + 1] = static_cast<unsigned char>(s.data[i]);
            }
            m_bytes.grown(s.size * 2);
            return m_sink(bytesOf(m_bytes.span()));
        }
        case TargetForm::Utf8:
        case TargetForm::Utf8Bom: {
            const QStringView text(s.data, s.size);
            m_bytes.clear();
            char *d = reinterpret_cast<char *>(m_bytes.room(m_utf8.requiredSpace(s.size)));
            const char *end = m_utf8.appendToBuffer(d, text);
            return m_sink(QByteArrayView(d, end - d));
        }
        case TargetForm::EightBit: {
            const QByteArray bytes =
                lx::text::EncodeCodePage(QStringView(s.data, s.size), m_job.targetPage, &lossy);
            return !lossy && m_sink(bytes);
        }
        }
        return false;
    }

private:
    const PieceJob &m_job;
    const lx::ChunkSink &m_sink;
    QStringEncoder m_utf8{QStringEncoder::Utf8};
    PieceBuffer<unsigned char> m_bytes;
};

// Any other text: decoded to UTF-16, converted and encoded piece by piece.
PieceRun runUnits(const PieceJob &job, const lx::ChunkSink *sink)
{
    PieceRun run;
    PieceReader reader(job.fd, job.from, job.end, job.pieceBytes, job.source);
    PieceBuffer<char16_t> decoded;
    PieceBuffer<char16_t> withCrs;
    PieceBuffer<char16_t> withoutEnds;
    PieceBuffer<char16_t> withoutTags;
    LineEndStep<char16_t> lineEnds;
    ParaEndStep paraEnds;
    TagStep tags(job.tagSpan);
    TrimStep<char16_t> trim;
    const lx::ChunkSink none = [](QByteArrayView) { return true; };
    UnitEncoder encoder(job, sink ? *sink : none);
    if (sink && !encoder.start())
        return {PieceRun::End::WriteFailed};
    Span<unsigned char> piece;
    bool last = false;
    while (reader.next(&piece, &last)) {
        if (!decodedPiece(job, piece, decoded, &run.undecodable))
            return {PieceRun::End::NotByPieces};
        Span<char16_t> text = decoded.span();
        if (job.lineEnds) {
            lineEnds.push(text, withCrs);
            text = withCrs.span();
        }
        if (job.markup) {
            paraEnds.push(text, last, withoutEnds);
            tags.push(withoutEnds.span(), last, withoutTags);
            text = withoutTags.span();
            if (paraEnds.held() > kMostHeldUnits || tags.held() > kMostHeldUnits)
                return {PieceRun::End::NotByPieces};
        }
        run.addedCrs = lineEnds.added;
        run.changed = lineEnds.added > 0 || paraEnds.changed || tags.changed;
        if (!sink) {
            if (run.changed)
                return run;
            continue;
        }
        if (!trim.push(text, encoder))
            return {encoder.lossy ? PieceRun::End::NotByPieces : PieceRun::End::WriteFailed};
    }
    if (reader.failed())
        return {PieceRun::End::NotByPieces};
    return run;
}

// Converts the text and hands the result to sink; without a sink it only looks for a change,
// and stops at the first.
PieceRun runPieces(const PieceJob &job, const lx::ChunkSink *sink)
{
    const bool utf8Out = job.target == TargetForm::Utf8 || job.target == TargetForm::Utf8Bom;
    if (job.source == SourceForm::Utf8 && utf8Out && !job.markup)
        return runUtf8Bytes(job, sink);
    return runUnits(job, sink);
}

class DescriptorCloser
{
public:
    explicit DescriptorCloser(int fd) : m_fd(fd) {}
    ~DescriptorCloser() { ::close(m_fd); }
    DescriptorCloser(const DescriptorCloser &) = delete;
    DescriptorCloser &operator=(const DescriptorCloser &) = delete;

private:
    int m_fd;
};

bool readFully(int fd, char *to, qint64 n)
{
    qint64 got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd, to + got, static_cast<std::size_t>(n - got), got);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        got += r;
    }
    return true;
}
} // namespace

std::optional<TTextConversionResult> TTextConverter::convertedByPieces(const QString &fullname,
                                                                       std::int32_t tag_span,
                                                                       bool ConvertToOtherDir)
{
    const TSetOfTFileConvertType &acts = conversion_actions;
    constexpr TSetOfTFileConvertType byPieces{TC_from_Unix, TC_from_Codepage, TC_into_Unicode,
                                              TC_clearing_Markup, TC_adding_TXT};
    if ((acts.bits() & ~byPieces.bits()) != 0)
        return std::nullopt;
    const bool fromCodePage = acts.contains(TC_from_Codepage);
    if (fromCodePage && !lx::text::IsSingleByteCodePage(fWinCodepageConvert))
        return std::nullopt;
    // The whole-text conversion fails a file it cannot read, with its reasons.
    qint64 size = 0;
    const int fd =
        lx::files::OpenRegularFileForReading(fullname, lx::PlainTextFile::kMaxFileBytes, &size);
    if (fd < 0)
        return std::nullopt;
    const DescriptorCloser closer(fd);

    // The source's form, judged as the whole-text load judges it.
    PieceJob job;
    job.fd = fd;
    job.end = size;
    QByteArray start(static_cast<qsizetype>(std::min(size, lx::text::kFirstChunkBytes)),
                     Qt::Uninitialized);
    if (!readFully(fd, start.data(), start.size()))
        return std::nullopt;
    if (fromCodePage) {
        // A text with a byte-order mark is loaded as such and left alone by the code page.
        if (start.startsWith("\xEF\xBB\xBF") || start.startsWith("\xFF\xFE") ||
            start.startsWith("\xFE\xFF"))
            return std::nullopt;
        job.source = SourceForm::EightBit;
        job.sourcePage = fWinCodepageConvert;
    } else {
        int bom = 0;
        const TLXFileFormat format =
            lx::text::FileBufferType(start, size > lx::text::kFirstChunkBytes, &bom);
        job.from = bom;
        if (format == lx::text::detected::Utf16LE || format == lx::text::detected::Utf16BE) {
            if ((size - bom) % 2 != 0)
                return std::nullopt;
            job.source =
                format == lx::text::detected::Utf16LE ? SourceForm::Utf16LE : SourceForm::Utf16BE;
            job.target =
                format == lx::text::detected::Utf16LE ? TargetForm::Utf16LE : TargetForm::Utf16BE;
        } else if (format != lx::text::detected::EightBit) {
            job.source = SourceForm::Utf8;
            job.target = bom != 0 ? TargetForm::Utf8Bom : TargetForm::Utf8;
        } else {
            if (!lx::text::IsSingleByteCodePage(SystemCodePage))
                return std::nullopt;
            job.source = SourceForm::EightBit;
            job.sourcePage = SystemCodePage;
            job.target = TargetForm::EightBit;
            job.targetPage = SystemCodePage;
        }
    }
    if (size <= job.from) // an empty text fails
        return std::nullopt;
    job.lineEnds = acts.contains(TC_from_Unix);
    job.markup = acts.contains(TC_clearing_Markup);
    job.tagSpan = tag_span;
    job.pieceBytes = ConversionPieceBytes;

    const bool asUnicode = fromCodePage || acts.contains(TC_into_Unicode);
    const auto logUndecodable = [&](qsizetype bad) {
        if (bad > 0 && fromCodePage)
            logLine(QStringLiteral("%1 bytes could not be decoded in code page %2")
                        .arg(bad)
                        .arg(fWinCodepageConvert));
        else if (bad > 0)
            logLine(
                QStringLiteral("%1: %2 characters could not be decoded").arg(fullname).arg(bad));
    };

    // In place, a text that no step changes is left as it was: a first pass looks for a change
    // without writing anything.
    const bool addsTxt = acts.contains(TC_adding_TXT) &&
                         (force_TXT_regardless || recaster::lowerExtension(fullname).isEmpty());
    if (!ConvertToOtherDir && alterations_made == 0 && !asUnicode && !addsTxt) {
        const PieceRun look = runPieces(job, nullptr);
        if (look.end != PieceRun::End::Done)
            return std::nullopt;
        if (!look.changed) {
            logUndecodable(look.undecodable);
            return tcr_unchanged;
        }
    }

    SaveInUnicode = asUnicode;
    m_decodedOnLoad = fromCodePage;
    PieceRun run;
    bool ran = false;
    const auto write = [&](const QString &name, ResultForm form, QString *reason, QString *) {
        if (form == ResultForm::Unicode)
            job.target = TargetForm::Utf16LE;
        const bool ok = lx::SaveFileAtomically(
            name,
            [&](const lx::ChunkSink &sink) {
                run = runPieces(job, &sink);
                ran = true;
                return run.end == PieceRun::End::Done;
            },
            reason);
        if (ran && run.end == PieceRun::End::NotByPieces)
            return WriteOutcome::NotByPieces;
        return ok ? WriteOutcome::Written : WriteOutcome::Failed;
    };
    const WriteOutcome outcome = writtenResult(fullname, fullname, ConvertToOtherDir, write);
    if (outcome == WriteOutcome::NotByPieces) {
        SaveInUnicode = false;
        m_decodedOnLoad = false;
        return std::nullopt;
    }
    alterations_made += static_cast<std::int32_t>(run.addedCrs) + (fromCodePage ? 1 : 0);
    if (run.end == PieceRun::End::Done && ran)
        logUndecodable(run.undecodable);
    return outcome == WriteOutcome::Written ? tcr_looksOK : tcr_failed;
}
