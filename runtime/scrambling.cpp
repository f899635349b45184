#include "runtime/scrambling.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

enum UnitClass : std::uint8_t { Kept, High, Low, Other };

constexpr std::uint32_t kSurrogates = 1024;

constexpr bool isKept(char16_t u)
{
    return u == 0x0000 || u == 0x000A || u == 0x000D || u == 0xFEFF || u == 0xFFFE || u == 0xFFFF;
}

// How many units are neither kept nor surrogates. A constant, so that taking a step modulo it
// compiles to multiplications rather than a division per unit.
constexpr std::uint32_t kOthers = 65536 - 2 * kSurrogates - 6;
static_assert(!isKept(0xD800) && !isKept(0xDFFF) && isKept(0xFFFF), "six kept units");

// The units that are neither kept nor surrogates, in order, and each unit's place among them.
struct OtherUnits
{
    std::array<char16_t, 65536> unitAt{};
    std::array<std::uint16_t, 65536> placeOf{};
    std::uint32_t count = 0;

    OtherUnits()
    {
        for (std::uint32_t u = 0; u < 65536; ++u) {
            const auto c = char16_t(u);
            if (isKept(c) || (u >= 0xD800 && u <= 0xDFFF))
                continue;
            placeOf[u] = std::uint16_t(count);
            unitAt[count++] = c;
        }
        Q_ASSERT(count == kOthers);
    }
};

const OtherUnits &otherUnits()
{
    static const auto table = std::make_unique<OtherUnits>();
    return *table;
}

UnitClass classOf(char16_t u)
{
    if (isKept(u))
        return Kept;
    if (u >= 0xD800 && u <= 0xDBFF)
        return High;
    if (u >= 0xDC00 && u <= 0xDFFF)
        return Low;
    return Other;
}

std::uint64_t mix(std::uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The key of a scrambling string: FNV-1a over its code units, then mixed.
std::uint64_t keyOf(const QString &scramblingString)
{
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (const QChar c : scramblingString) {
        const char16_t u = c.unicode();
        h = (h ^ (u & 0xFF)) * 0x100000001B3ull;
        h = (h ^ (u >> 8)) * 0x100000001B3ull;
    }
    return mix(h ^ 0x4C58534352414D42ull);
}

// Moves count units forward (Direction 1) or back (Direction -1) within their class; in[i] is the
// unit at place firstPlace + i of the whole text. in and to may be the same.
template <int Direction>
void movedUnitsBy(const char16_t *in, char16_t *to, qsizetype count, qsizetype firstPlace,
                  std::uint64_t key)
{
    const OtherUnits &others = otherUnits();
    std::uint64_t at = key + std::uint64_t(firstPlace) * 0x9E3779B97F4A7C15ull;
    for (qsizetype i = 0; i < count; ++i, at += 0x9E3779B97F4A7C15ull) {
        const char16_t u = in[i];
        const std::uint64_t step = mix(at);
        // Most units lie between the last kept control unit and the surrogates: those need
        // no class test.
        if (std::uint32_t(u) - 0x0Eu < 0xD800u - 0x0Eu || classOf(u) == Other) {
            // place and k are below kOthers, so one subtraction takes the sum modulo kOthers.
            const std::uint32_t k = std::uint32_t(step % kOthers);
            const std::uint32_t place = others.placeOf[u];
            std::uint32_t next = Direction > 0 ? place + k : place + kOthers - k;
            if (next >= kOthers)
                next -= kOthers;
            to[i] = others.unitAt[next];
        } else if (isKept(u)) {
            to[i] = u;
        } else {
            const char16_t base = u >= 0xDC00 ? 0xDC00 : 0xD800;
            const std::uint32_t k = std::uint32_t(step % kSurrogates);
            const std::uint32_t place = u - base;
            const std::uint32_t next =
                Direction > 0 ? (place + k) % kSurrogates : (place + kSurrogates - k) % kSurrogates;
            to[i] = char16_t(base + next);
        }
    }
}

void movedUnits(const char16_t *in, char16_t *to, qsizetype count, qsizetype firstPlace,
                const QString &scramblingString, int direction)
{
    const std::uint64_t key = keyOf(scramblingString);
    if (direction > 0)
        movedUnitsBy<1>(in, to, count, firstPlace, key);
    else
        movedUnitsBy<-1>(in, to, count, firstPlace, key);
}

QString moved(const QString &text, const QString &scramblingString, int direction)
{
    QString out(text.size(), Qt::Uninitialized);
    movedUnits(reinterpret_cast<const char16_t *>(text.constData()),
               reinterpret_cast<char16_t *>(out.data()), text.size(), 0, scramblingString,
               direction);
    return out;
}

} // namespace

QString TextFileContentsEsculhambado(const QString &text, const QString &scramblingString)
{
    return moved(text, scramblingString, 1);
}

QString TextFileContentsDesculhambado(const QString &text, const QString &scramblingString)
{
    return moved(text, scramblingString, -1);
}

void DesculhambadoInPlace(char16_t *units, qsizetype n, qsizetype firstPlace,
                          const QString &scramblingString)
{
    movedUnits(units, units, n, firstPlace, scramblingString, -1);
}

QString ScrambledMarkKey(const char16_t *markUnits)
{
    qsizetype n = 0;
    while (n < kScrambledMarkUnits && markUnits[n] != 0xFFFF)
        ++n;
    return QString::fromUtf16(markUnits, n);
}

QString ScrambledFramed(const QString &text, const QString &key)
{
    // One buffer for the mark and the text, the text scrambled straight into it.
    const QString kept = key.left(kScrambledMarkUnits - 1);
    QString framed(kScrambledMarkUnits + text.size(), Qt::Uninitialized);
    auto *d = reinterpret_cast<char16_t *>(framed.data());
    std::fill(std::copy_n(kept.utf16(), kept.size(), d), d + kScrambledMarkUnits, u'\0');
    d[kept.size()] = 0xFFFF;
    movedUnits(reinterpret_cast<const char16_t *>(text.constData()), d + kScrambledMarkUnits,
               text.size(), 0, kept, 1);
    return framed;
}

bool UnscrambledFrame(const QByteArray &bytes, QString *text)
{
    if (bytes.size() < kScrambledTextStartByte ||
        (bytes.size() - kScrambledTextStartByte) % 2 != 0 || !bytes.startsWith("\xFF\xFE"))
        return false;
    const qsizetype units = bytes.size() / 2 - 1;
    std::vector<char16_t> all(static_cast<std::size_t>(units));
    qFromLittleEndian<char16_t>(bytes.constData() + 2, units, all.data());
    const QString key = ScrambledMarkKey(all.data());
    if (key.isEmpty() || key.size() == kScrambledMarkUnits || key.contains(QChar(0)))
        return false;
    const qsizetype textUnits = units - kScrambledMarkUnits;
    DesculhambadoInPlace(all.data() + kScrambledMarkUnits, textUnits, 0, key);
    *text = QString::fromUtf16(all.data() + kScrambledMarkUnits, textUnits);
    return true;
}
