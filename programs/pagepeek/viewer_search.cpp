#include "programs/pagepeek/viewer_search.h"

#include "platform/text/codepages.h"
#include "programs/pagepeek/viewed_file.h"
#include "runtime/search/search_syntax.h"

#include <algorithm>
#include <cstring>
#include <string.h>
#include <vector>

namespace {
constexpr std::int64_t kPiece = 1 << 20;

const std::uint8_t *memFind(const std::uint8_t *hay, std::int64_t n, const QByteArray &needle)
{
    if (needle.isEmpty() || n < needle.size())
        return nullptr;
    return static_cast<const std::uint8_t *>(
        ::memmem(hay, std::size_t(n), needle.constData(), std::size_t(needle.size())));
}
} // namespace

QByteArray SearchBytesOf(const QString &text)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    for (QChar c : text) {
        out += char(c.unicode() & 0xFF);
        if (c.unicode() >> 8)
            out += char(c.unicode() >> 8);
    }
    return out;
}

std::int64_t FindEitherPattern(ViewedFile &file, std::int64_t from, std::int64_t end,
                               const QByteArray &a, const QByteArray &b, const KeepGoing &keepGoing)
{
    end = std::min(end, file.size());
    const std::int64_t longest = std::max(a.size(), b.size());
    if (from < 0 || longest == 0)
        return -1;
    std::vector<std::uint8_t> buf(std::size_t(kPiece + longest));
    for (std::int64_t pos = from; pos < end; pos += kPiece) {
        if (keepGoing && !keepGoing(pos))
            return -1;
        const std::int64_t n =
            file.readDirect(pos, buf.data(), std::min(kPiece + longest - 1, end - pos));
        // A match must start inside this piece; one that starts later is found in the next.
        std::int64_t best = -1;
        for (const QByteArray *p : {&a, &b}) {
            const std::uint8_t *hit = memFind(buf.data(), n, *p);
            if (hit && hit - buf.data() < kPiece && (best < 0 || hit - buf.data() < best))
                best = hit - buf.data();
        }
        if (best >= 0)
            return pos + best;
    }
    return -1;
}

std::int64_t FindUtf16Units(ViewedFile &file, std::int64_t from, std::int64_t end,
                            const QString &text, const KeepGoing &keepGoing)
{
    end = std::min(end, file.size());
    if (from < 0 || text.isEmpty())
        return -1;
    const QByteArray pattern = InterspersedWithBlanks(text);
    // The units end at the first zero unit: bound the search there first, piece by piece.
    const std::int64_t extra = pattern.size();
    std::vector<std::uint8_t> buf(std::size_t(kPiece + extra));
    for (std::int64_t pos = from; pos + 1 < end; pos += kPiece) {
        if (keepGoing && !keepGoing(pos))
            return -1;
        std::int64_t n = file.readDirect(pos, buf.data(), std::min(kPiece + extra - 2, end - pos));
        n &= ~std::int64_t(1);
        // The first zero unit of the piece (kPiece is even, so units stay aligned to from).
        std::int64_t zero = -1;
        for (const std::uint8_t *z = buf.data();
             (z = static_cast<const std::uint8_t *>(
                  std::memchr(z, 0, std::size_t(buf.data() + n - z)))) != nullptr;) {
            const std::int64_t at = (z - buf.data()) & ~std::int64_t(1);
            if (buf[std::size_t(at)] == 0 && buf[std::size_t(at + 1)] == 0) {
                zero = at;
                break;
            }
            z = buf.data() + at + 2;
            if (z >= buf.data() + n)
                break;
        }
        const std::int64_t limit = zero >= 0 ? zero : n;
        const std::uint8_t *start = buf.data();
        while (const std::uint8_t *hit = memFind(start, buf.data() + limit - start, pattern)) {
            const std::int64_t at = hit - buf.data();
            if (at >= kPiece)
                break;
            if ((at & 1) == 0)
                return pos + at;
            start = hit + 1;
        }
        if (zero >= 0 && zero < kPiece)
            return -1;
    }
    return -1;
}

AnomalyScan ScanUnitsForAnomalies(ViewedFile &file, std::int64_t textSize, TDelicacy d,
                                  int codePage, const KeepGoing &keepGoing)
{
    AnomalyScan scan;
    const std::int64_t stop = std::min(textSize, file.size()) - 1;
    const int step = UnitBytes(d);
    std::vector<std::uint8_t> buf(std::size_t(kPiece + 2));
    std::array<std::int64_t, 32> counts{};
    std::int64_t zeroAt = -1;
    for (std::int64_t pos = 0; pos < stop; pos += kPiece) {
        if (keepGoing && !keepGoing(pos)) {
            scan.stopped = true;
            break;
        }
        // The piece's units start below stop; a unit may take one byte past it.
        const std::int64_t units = std::min(kPiece, stop - pos);
        file.readDirect(pos, buf.data(), units + step - 1);
        const std::uint8_t *p = buf.data();
        if (d == TDelicacy::as_bytes) {
            // Four histograms, so that runs of one byte value do not wait on each other.
            std::array<std::array<std::uint32_t, 256>, 4> hist{};
            std::int64_t i = 0;
            for (; i + 4 <= units; i += 4) {
                ++hist[0][p[i]];
                ++hist[1][p[i + 1]];
                ++hist[2][p[i + 2]];
                ++hist[3][p[i + 3]];
            }
            for (; i < units; ++i)
                ++hist[0][p[i]];
            for (int c = 0; c < 32; ++c)
                counts[std::size_t(c)] += std::int64_t(hist[0][std::size_t(c)]) +
                                          hist[1][std::size_t(c)] + hist[2][std::size_t(c)] +
                                          hist[3][std::size_t(c)];
            if (zeroAt < 0 && counts[0] > 0)
                zeroAt =
                    pos +
                    (static_cast<const std::uint8_t *>(std::memchr(p, 0, std::size_t(units))) - p);
        } else {
            for (std::int64_t i = 0; i < units; i += 2) {
                const unsigned u = unsigned(p[i]) | (unsigned(p[i + 1]) << 8);
                if (u < 32) {
                    ++counts[u];
                    if (u == 0 && zeroAt < 0)
                        zeroAt = pos + i;
                }
            }
        }
    }
    for (int c = 1; c < 32; ++c) {
        if (c == 9 || c == 10 || c == 13)
            continue;
        scan.counters[std::size_t(c)] = counts[std::size_t(c)];
        scan.anomalies += counts[std::size_t(c)];
    }
    if (zeroAt >= 0) {
        scan.has_zeroes = true;
        scan.zero_percent = textSize > 0 ? int((zeroAt + step) * 100 / textSize) : 0;
        const std::int64_t from = std::max<std::int64_t>(0, zeroAt - 100);
        std::vector<std::uint8_t> before(std::size_t(zeroAt - from));
        file.readDirect(from, before.data(), zeroAt - from);
        if (d == TDelicacy::as_bytes) {
            scan.text_before_zero = lx::text::DecodeCodePage(
                QByteArrayView(before.data(), qsizetype(before.size())), codePage);
        } else {
            // Whole units only: the bytes before are counted back from the zero unit.
            for (std::size_t i = before.size() % 2; i + 1 < before.size(); i += 2)
                scan.text_before_zero += QChar(char16_t(before[i] | (before[i + 1] << 8)));
        }
    }
    return scan;
}
