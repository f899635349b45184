/*
 * Turns grid cells, headings and concordance lines into the text, names and column formats that
 * exports need. A cell's number follows the same rules by two routes: FormatDataAsString stores
 * the text in the record, while AppendDataAsString adds it to the caller's buffer and leaves the
 * record alone. Neither escapes anything, so text bound for XML or tab-delimited output has to go
 * through the XMLSafe or TabDelimitedSafe functions as well. The workbook formats take a heading's
 * own colours where they are usable and the current style's otherwise.
 */
#include "runtime/lists/export_cells.h"

#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/system/tools.h"
#include "platform/workbook/excel_calls.h"

#include <QStringList>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>

namespace {

// The characters that may begin an XML name, without the colon, which XML keeps for namespace
// prefixes. The gaps at 0xD7 and 0xF7 are the multiplication and division signs.
bool isNameStartChar(char32_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' ||
           (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
           (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameChar(char32_t c)
{
    return isNameStartChar(c) || c == u'-' || c == u'.' || (c >= u'0' && c <= u'9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// Tested before isNameChar, so a full stop becomes an underscore although XML allows it inside a
// name.
bool isSeparator(QChar c)
{
    switch (c.unicode()) {
    case u' ':
    case u'"':
    case u'&':
    case u'\'':
    case u'.':
    case u':':
    case u'<':
    case u'>':
        return true;
    default:
        return false;
    }
}

bool isLetterOrDigit(QChar c)
{
    return c.isLetterOrNumber() || c.isMark();
}

} // namespace

// One default record is built on the first call and shared by all callers, so the reference stays
// good while the program runs.
const TGrid_data_rec &BlankGridDataRec()
{
    static const TGrid_data_rec blank;
    return blank;
}

bool IsOKColour(std::int64_t colour, bool asText)
{
    // The range is tested at 64 bits, before DefineExcelColumnFormat narrows the colour to 32.
    if (colour < 0 || colour > 0xFFFFFF)
        return false;
    return !asText || colour != 0x1FFFFFFF;
}

// Heading "% of texts" in column 3 becomes "Col_3_Percent_of_texts". With column 0 or below there
// is no prefix, and names are then unique only if the headings are.
QString ColumnHeadingAsXMLName(const QString &heading, std::int32_t column)
{
    QString name = column > 0 ? QStringLiteral("Col_%1_").arg(column) : QString();
    // Adds nothing at the start or after another underscore, so a run of separators leaves just
    // one.
    const auto addUnderscore = [&name] {
        if (!name.isEmpty() && !name.endsWith(u'_'))
            name += u'_';
    };
    const qsizetype n = heading.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = heading.at(i);
        if (isSeparator(c)) {
            // A separator in the last place is dropped instead of leaving an underscore at the
            // end.
            if (i != n - 1)
                addUnderscore();
        } else if (c == u'#') {
            name += QStringLiteral("Num");
        } else if (c == u'%') {
            // The percent sign is spelt out because XML names cannot hold it, and dropping it
            // would make "%" and an empty heading alike.
            name += QStringLiteral("Percent");
        } else if (c.isHighSurrogate() && i + 1 < n && heading.at(i + 1).isLowSurrogate()) {
            const char32_t cp = QChar::surrogateToUcs4(c, heading.at(i + 1));
            if (isNameChar(cp))
                name += QStringView(heading).sliced(i, 2);
            else
                addUnderscore();
            // Steps over the low half of the pair, which has been dealt with together with the
            // high one.
            ++i;
        } else if (!c.isSurrogate() && isNameChar(c.unicode())) {
            name += c;
        } else if (i != n - 1) {
            addUnderscore();
        }
    }
    if (name.isEmpty())
        return QStringLiteral("_");
    const char32_t first = name.at(0).isHighSurrogate() && name.size() > 1
                               ? QChar::surrogateToUcs4(name.at(0), name.at(1))
                               : char32_t(name.at(0).unicode());
    // Without a column prefix a heading such as "2024" starts with a digit, which XML forbids, so
    // it becomes "_2024".
    if (!isNameStartChar(first))
        name.prepend(u'_');
    return name;
}

QString XMLSafeValue(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    AppendXMLSafeValue(out, text);
    return out;
}

// Adds to what out already holds. text must not be a view of out itself, since the buffer may move
// as it grows.
void AppendXMLSafeValue(QString &out, QStringView text)
{
    // Runs of characters that stay as they are go out whole.
    const qsizetype n = text.size();
    // Start of the stretch not yet copied. In "a<b" the "<" at 1 sends out "a" and "&lt;" and
    // moves run to 2; the last line of the function then adds "b".
    qsizetype run = 0;
    const auto replace = [&](qsizetype i, qsizetype skip, QStringView with) {
        out += text.sliced(run, i - run);
        out += with;
        run = i + skip;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        switch (c) {
        case u'&':
            replace(i, 1, u"&amp;");
            continue;
        case u'<':
        // Codes 0x19 and 0x18 are written as angle brackets, so they must be caught here, before
        // the test below drops the other control characters.
        case 0x19:
            replace(i, 1, u"&lt;");
            continue;
        case u'>':
        case 0x18:
            replace(i, 1, u"&gt;");
            continue;
        case u'"':
            replace(i, 1, u"&quot;");
            continue;
        case u'\t':
        case u'\n':
        case u'\r':
            // Tab and line ends are the only characters below 0x20 that XML 1.0 allows, so they
            // stay in the run.
            continue;
        default:
            break;
        }
        if (c < 0x20 || c == 0xFFFE || c == 0xFFFF) {
            replace(i, 1, {});
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            // A complete pair is one valid character; skipping its low half keeps the next test
            // from taking it for a lone surrogate.
            ++i;
        } else if (QChar::isSurrogate(c)) {
            replace(i, 1, u"\uFFFD");
        }
    }
    out += text.sliced(run);
}

namespace {

bool breaksTabDelimited(QChar c)
{
    return c == u'\t' || c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029);
}

} // namespace

QString TabDelimitedSafe(const QString &text)
{
    // Text with nothing to replace is returned as a shared copy, with no new buffer.
    if (std::none_of(text.cbegin(), text.cend(), breaksTabDelimited))
        return text;
    QString out;
    AppendTabDelimitedSafe(out, text);
    return out;
}

void AppendTabDelimitedSafe(QString &out, QStringView text)
{
    // Only the part added here is changed, so tabs that already separate columns in out survive.
    // Each character is replaced by one space, so a CR LF pair gives two.
    const qsizetype from = out.size();
    out.append(text);
    QChar *c = out.data() + from;
    for (const QChar *end = out.constData() + out.size(); c != end; ++c) {
        if (breaksTabDelimited(*c))
            *c = u' ';
    }
}

// A timeline cell (kind 4) shows its sort value as a number; a plot cell keeps its text.
void FormatDataAsString(TGrid_data_rec &rec)
{
    // Text that is already there wins, which makes a second call harmless but also means that a
    // changed value shows only after the text has been emptied.
    if (!rec.text.isEmpty() || (rec.data_kind != 0 && rec.data_kind != 4) ||
        rec.data_type == kConcLineDataType)
        return;
    if (!rec.numeric || rec.no_value || !std::isfinite(rec.value))
        return;
    // With no decimals 2.5 becomes "3". A missing or infinite value has already left the text
    // empty.
    if (rec.decimals == 0)
        rec.text = QString::number(qRound64(rec.value));
    else
        rec.text = QString::number(rec.value, 'f', rec.decimals);
}

QString RelevantAffixesOfStringData(const TGrid_data_rec &rec)
{
    return rec.text;
}

namespace {

// Appends the ASCII characters from to to, widened straight into out's own buffer.
void appendAscii(QString &out, const char *from, const char *to)
{
    const qsizetype at = out.size();
    const auto n = qsizetype(to - from);
    out.resize(at + n);
    char16_t *p = reinterpret_cast<char16_t *>(out.data()) + at;
    for (qsizetype i = 0; i < n; ++i)
        p[i] = char16_t(static_cast<unsigned char>(from[i]));
}

} // namespace

// Follows the same conditions as FormatDataAsString, and the two must stay in step or a cell would
// read differently depending on the route.
void AppendDataAsString(QString &out, const TGrid_data_rec &rec)
{
    if (!rec.text.isEmpty() || (rec.data_kind != 0 && rec.data_kind != 4) ||
        rec.data_type == kConcLineDataType) {
        out += rec.text;
        return;
    }
    if (!rec.numeric || rec.no_value || !std::isfinite(rec.value))
        return;
    // Numbers are written here without a string of their own.
    if (rec.decimals != 0) {
        AppendFixedNumber(out, rec.value, rec.decimals);
        return;
    }
    // The longest 64-bit integer takes 20 characters with its sign, so to_chars cannot run out of
    // room.
    char digits[24];
    const auto r = std::to_chars(std::begin(digits), std::end(digits), qRound64(rec.value));
    appendAscii(out, digits, r.ptr);
}

namespace {
__extension__ using Unsigned128 = unsigned __int128;
} // namespace

// 0.125 with 2 decimals: the mantissa is 2^52 and shift is 55, so scaled / 2^55 is 12.5. The whole
// part is 12, the bit below it is 1, and the 13 is written as "0.13".
void AppendFixedNumber(QString &out, double value, int decimals)
{
    // value * 10^decimals is rounded from value's exact binary digits, halves away from zero,
    // as QString::number does: with value = m * 2^q, m * 10^decimals is exact in 128 bits and
    // the bit below the last kept one says whether the rest is at least one half. Larger
    // numbers and more decimals go through QString::number.
    static constexpr std::uint64_t kPowersOfTen[] = {1,
                                                     10,
                                                     100,
                                                     1000,
                                                     10000,
                                                     100000,
                                                     1000000,
                                                     10000000,
                                                     100000000,
                                                     1000000000,
                                                     10000000000,
                                                     100000000000,
                                                     1000000000000,
                                                     10000000000000,
                                                     100000000000000,
                                                     1000000000000000,
                                                     10000000000000000,
                                                     100000000000000000};
    const auto fallBack = [&] { out += QString::number(value, 'f', decimals); };
    // Written as a negated "less than" so that NaN, which fails every comparison, also takes the
    // fallback. The limit of 17 is the last index of the table.
    if (decimals < 0 || decimals > 17 || !(std::fabs(value) < 0x1p53)) {
        fallBack();
        return;
    }
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const int biased = int(bits >> 52) & 0x7FF;
    std::uint64_t mantissa = bits & ((std::uint64_t(1) << 52) - 1);
    int shift = 1074; // -q
    // Normal numbers have a leading 1 that is not stored in the bits. Subnormals have none and
    // keep the fixed shift of 1074.
    if (biased != 0) {
        mantissa |= std::uint64_t(1) << 52;
        shift = 1075 - biased;
    }
    // Below 2^53 q is negative; m * 10^17 < 2^110, so a shift past 110 leaves less than a half.
    const Unsigned128 scaled = Unsigned128(mantissa) * kPowersOfTen[decimals];
    Unsigned128 rounded = 0;
    // From 2^52 up the shift is 0, and shift - 1 below would be a negative shift count, which C++
    // leaves undefined.
    if (shift <= 0) {
        fallBack();
        return;
    }
    if (shift <= 110)
        rounded = (scaled >> shift) + ((scaled >> (shift - 1)) & 1);
    // The digits are written from 64 bits, so a larger product goes to the fallback: 1000 with 17
    // decimals would need 10^20.
    if (rounded > std::numeric_limits<std::uint64_t>::max()) {
        fallBack();
        return;
    }
    const auto whole = std::uint64_t(rounded);
    // A negative number keeps its sign even when it rounds to zero; a negative zero has none.
    char digits[48];
    char *p = digits;
    if ((bits >> 63) != 0 && value != 0)
        *p++ = '-';
    const std::uint64_t unit = kPowersOfTen[decimals];
    p = std::to_chars(p, std::end(digits), whole / unit).ptr;
    if (decimals > 0) {
        *p++ = '.';
        std::uint64_t fraction = whole % unit;
        // Filled from the right so that leading zeros are kept: 1.05 with 2 decimals has fraction
        // 5 and must give "05".
        for (int i = decimals - 1; i >= 0; --i) {
            p[i] = char('0' + fraction % 10);
            fraction /= 10;
        }
        p += decimals;
    }
    appendAscii(out, digits, p);
}

// "<b>cat</b>" splits into "<b>", "cat" and "</b>". The three texts joined always give the input
// back, so no character is lost in an export.
std::array<TDataStringSegment, 3> DataStringSegments(const QString &text, std::int32_t affixColour,
                                                     std::int32_t wordColour)
{
    std::array<TDataStringSegment, 3> out{{{{}, affixColour}, {{}, wordColour}, {{}, affixColour}}};
    // Tags ("<...>") at either end belong to the affixes whatever they hold.
    const qsizetype n = text.size();
    qsizetype first = 0;
    while (first < n && !isLetterOrDigit(text.at(first))) {
        const qsizetype close = text.at(first) == u'<' ? text.indexOf(u'>', first) : -1;
        // A "<" with no ">" after it leaves close at -1 and is passed as a single character, so
        // the loop always moves on.
        first = close > first ? close + 1 : first + 1;
    }
    // With no letter or digit outside tags there is no word to find, and the whole text goes in
    // the middle with the word's colour.
    if (first >= n) {
        out[1].text = text;
        return out;
    }
    qsizetype last = n - 1;
    while (last > first && !isLetterOrDigit(text.at(last))) {
        const qsizetype open = text.at(last) == u'>' ? text.lastIndexOf(u'<', last) : -1;
        // Accepting a tag only if it opens after first keeps last from moving in front of the
        // word's first letter.
        last = open > first ? open - 1 : last - 1;
    }
    if (first == 0 && last == n - 1) {
        // All of it is the word: shared, not copied.
        out[1].text = text;
        return out;
    }
    out[0].text = text.first(first);
    out[1].text = text.sliced(first, last - first + 1);
    out[2].text = text.sliced(last + 1);
    return out;
}

int AColumnWidthInChars(int pixelsPerInch, double width)
{
    if (pixelsPerInch <= 0 || !std::isfinite(width))
        return 1;
    // A workbook character is 7 pixels wide at 96 pixels per inch.
    const double chars = width * 96.0 / pixelsPerInch / 7.0;
    // At 96 pixels per inch 140 pixels make 20 characters, at 192 they make 10. Excel accepts
    // widths up to 255.
    return int(std::clamp(std::lround(chars), 1L, 255L));
}

QString ConcordanceSpanStr(TConcordance_span span)
{
    if (span < lxspan::Centre)
        return QStringLiteral("L%1").arg(lxspan::Centre - span);
    if (span > lxspan::Centre)
        return QStringLiteral("R%1").arg(span - lxspan::Centre);
    return QStringLiteral("*");
}

// centre counts from 1: "the cat sat" with centre 5 and length 3 gives "the ", "cat" and " sat".
TThreeSectionsOFConcLine LineInThreeSections(const QString &line, int centre, int length)
{
    const qsizetype n = line.size();
    const qsizetype start = std::clamp<qsizetype>(qsizetype(centre) - 1, 0, n);
    // Limited by what is left after start, so a centre or length beyond the line gives shorter or
    // empty sections instead of reading past the end.
    const qsizetype len = std::clamp<qsizetype>(length, 0, n - start);
    return {line.first(start), line.sliced(start, len), line.sliced(start + len)};
}

// Gives the place of the first space met, or one outside the text: in "the cat" from 5, step -1
// gives 3 and step 1 gives 7. Callers must allow for -1 and the text's size, and step must not be
// 0.
int EndOfSameWord(const QString &text, int from, int step)
{
    int i = from;
    while (i >= 0 && i < text.size() && !text.at(i).isSpace())
        i += step;
    return i;
}

QString LantrovexControllerCaption()
{
    return Tool_Name(lxtool::controller);
}

namespace {

// The workbook's "no border" value.
constexpr std::int32_t kNoBorder = 536870911;

// The style is read on each call, so formats defined after a change of style take the new colours.
std::int32_t styleWordColour(int part)
{
    return GetWordHandling4Colour(GetCurrentTMSStyle(), 0, part);
}

} // namespace

int DefineExcelColumnFormat(const TGrid_head32 &heading)
{
    // Kept in a variable because it decides two things: where the text colour comes from and the
    // last argument of the format call.
    const bool ownText = IsOKColour(heading.text_colour, true);
    const std::int32_t text = ownText ? std::int32_t(heading.text_colour) : styleWordColour(2);
    const std::int32_t background = IsOKColour(heading.background_colour, false)
                                        ? std::int32_t(heading.background_colour)
                                        : styleWordColour(0);
    const int alignment =
        heading.kind_code == 0 || heading.kind_code == 4 || heading.kind_code == 6 ? 1 : 2;
    // Two decimals give "#,##0.00"; at 0 or below the point is left out as well.
    const QString format = heading.decimals > 0
                               ? QStringLiteral("#,##0.") + QString(heading.decimals, u'0')
                               : QStringLiteral("#,##0");
    return DefinedFormatNum0Based(0, format, alignment, 1, background, text, kNoBorder, -1, 0,
                                  ownText ? 0 : 1);
}

int DefineDefaultExcelFormat()
{
    return DefinedFormatNum0Based(0, QStringLiteral("#,##0.00"), 2, 1, styleWordColour(0),
                                  styleWordColour(2), kNoBorder, -1, 0, 1);
}
