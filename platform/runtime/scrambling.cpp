#include "platform/runtime/scrambling.h"

#include <QtEndian>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

enum UnitClass : std::uint8_t { Kept, High, Low, Other };

constexpr std::uint32_t kSurrogates = 1024;

bool isKept(char16_t u)
{
    return u == 0x0000 || u == 0x000A || u == 0x000D || u == 0xFEFF || u == 0xFFFE || u == 0xFFFF;
}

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

// Moves count units forward (direction 1) or back (direction -1) within their class; in[i] is the
// unit at place firstPlace + i of the whole text. in and to may be the same.
void movedUnits(const char16_t *in, char16_t *to, qsizetype count, qsizetype firstPlace,
                const QString &scramblingString, int direction)
{
    const std::uint64_t key = keyOf(scramblingString);
    const OtherUnits &others = otherUnits();
    for (qsizetype i = 0; i < count; ++i) {
        const char16_t u = in[i];
        const std::uint64_t step = mix(key + std::uint64_t(firstPlace + i) * 0x9E3779B97F4A7C15ull);
        switch (classOf(u)) {
        case Kept:
            to[i] = u;
            break;
        case High:
        case Low: {
            const char16_t base = u >= 0xDC00 ? 0xDC00 : 0xD800;
            const std::uint32_t k = std::uint32_t(step % kSurrogates);
            const std::uint32_t place = u - base;
            const std::uint32_t next =
                direction > 0 ? (place + k) % kSurrogates : (place + kSurrogates - k) % kSurrogates;
            to[i] = char16_t(base + next);
            break;
        }
        case Other: {
            const std::uint32_t n = others.count;
            const std::uint32_t k = std::uint32_t(step % n);
            const std::uint32_t place = others.placeOf[u];
            const std::uint32_t next = direction > 0 ? (place + k) % n : (place + n - k) % n;
            to[i] = others.unitAt[next];
            break;
        }
        }
    }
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
    QString framed = key.left(kScrambledMarkUnits - 1);
    framed += QChar(0xFFFF);
    framed += QString(kScrambledMarkUnits - framed.size(), QChar(0));
    framed += TextFileContentsEsculhambado(text, key.left(kScrambledMarkUnits - 1));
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
