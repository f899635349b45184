/*
 * Finds resource texts by identifier and turns patterns into text. The table is parsed once, on
 * first use, and is constant from then on. Format copies a pattern and hands each placeholder to a
 * PlaceholderReader, all of them advancing one shared argument index; floating-point values pass
 * through Decimal, so that rounding happens on decimal digits. FormatDateTime lets a
 * DateTimeWriter walk its pattern, calling itself for the short forms that stand for a whole
 * format. Separators, names and currency are constants here, so the results do not follow the
 * system's locale.
 */
#include "platform/resources/resources.h"

#include "platform/system/logging.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace lx::detail {
// The text of platform/resources/strings.tsv, embedded at build time.
extern const char kResourceStringsTsv[];
} // namespace lx::detail

namespace lx {

namespace {

// ---------------------------------------------------------------------------------------------
// The resource table

struct ResourceTable
{
    // In the order of the text; both indexes below hold positions in this list.
    QList<ResourceRow> rows;
    // Serves loadTable to notice an identifier given twice; look-ups go through byView.
    QHash<QString, qsizetype> byId;
    QStringList problems;
    // The rows again, found by views of their identifiers, so that a look-up makes no string.
    struct ViewHash
    {
        std::size_t operator()(QStringView v) const noexcept { return qHash(v); }
    };
    std::unordered_map<QStringView, qsizetype, ViewHash> byView;
};

// Parses lines of identifier, text and optional argument kinds, separated by tabs. A line that
// does not fit is noted in problems with its 1-based number, comments and empty lines counted, and
// loading goes on.
ResourceTable loadTable()
{
    ResourceTable table;
    const QString all = QString::fromUtf8(detail::kResourceStringsTsv);
    const QStringList lines = all.split(QLatin1Char('\n'));
    bool headerSeen = false;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QString line = lines[n];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        // One header is accepted; a second "id" line falls through to the check below and is
        // listed as a problem.
        if (!headerSeen && fields.value(0) == u"id") {
            headerSeen = true;
            continue;
        }
        if (fields.size() < 2 || fields.size() > 3 || !fields[0].startsWith(u"_LX")) {
            table.problems << QStringLiteral("line %1: %2").arg(n + 1).arg(line);
            continue;
        }
        ResourceRow row;
        row.id = fields[0];
        row.text = fields[1];
        // An empty third field must leave argKinds empty, while splitting it would give a list
        // with one empty string.
        if (fields.size() == 3 && !fields[2].isEmpty())
            row.argKinds = fields[2].split(QLatin1Char(','));
        // The first row with an identifier wins; later ones are only reported.
        if (table.byId.contains(row.id)) {
            table.problems << QStringLiteral("line %1: %2 given twice").arg(n + 1).arg(row.id);
            continue;
        }
        // The size before the append is the new row's position, so this has to come before the row
        // is added.
        table.byId.insert(row.id, table.rows.size());
        table.rows << row;
    }
    // The rows are not changed after this: views of their identifiers stay valid.
    table.byView.reserve(std::size_t(table.rows.size()));
    for (qsizetype i = 0; i < table.rows.size(); ++i)
        table.byView.emplace(QStringView(table.rows[i].id), i);
    // The views in byView point at the characters held by the identifiers, not at the QString
    // objects, so they survive the table being moved out.
    return table;
}

// The static is initialised by the first caller, and the language makes threads arriving meanwhile
// wait for it. Later reads need no lock because nothing changes the table.
const ResourceTable &table()
{
    static const ResourceTable loaded = loadTable();
    return loaded;
}

// Logs an unknown identifier once per run.
void logUnknownId(const QString &id)
{
    static std::mutex mutex;
    static QSet<QString> logged;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (logged.contains(id))
            return;
        logged.insert(id);
    }
    // Called with the lock released, so other threads need not wait for the log, and an unknown
    // identifier met during logging could not block on the same mutex.
    AddToLogFile(QStringLiteral("Unknown resource string %1").arg(id));
}

// ---------------------------------------------------------------------------------------------
// Numbers

// The user's default format settings.
constexpr char16_t kThousandSeparator = u',';
constexpr char16_t kDecimalSeparator = u'.';
constexpr char16_t kCurrencyString[] = u"$";
constexpr int kCurrencyDecimals = 2;

// Limits that keep a stray width or precision from allocating without bound.
constexpr int kMaxWidth = 4096;
constexpr int kMaxFixedDecimals = 100;
// One more than the 17 digits toDecimal yields; digitAt fills the last place with 0.
constexpr int kMaxSignificantDigits = 18;

// A finite double as decimal digits: value = 0.d1 d2 d3 ... x 10^(exponent + 1), that is
// d1.d2d3... x 10^exponent. No digits means zero.
struct Decimal
{
    // Kept for -0.0 too, and when rounding leaves no digits, so code that writes the sign also
    // looks at digits.
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

// 17 significant digits identify every double; later rounding is done on these decimal digits,
// half away from zero, as the suite's runtime rounds.
Decimal toDecimal(double v)
{
    // The value must be finite: the loop below stops at the "e", which the text of an infinity
    // lacks. The float branch of convert turns such values away first.
    Decimal d;
    d.negative = std::signbit(v);
    v = std::fabs(v);
    if (v == 0.0)
        return d;
    char buf[64];
    // One digit before the point and 16 after it. 1234.5 gives "1.2345000000000000e+03", hence
    // digits "12345" and exponent 3. Only digits are picked up, so the decimal point of the C
    // locale does not matter.
    std::snprintf(buf, sizeof buf, "%.16e", v);
    const char *p = buf;
    for (; *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9')
            d.digits += *p;
    }
    d.exponent = std::atoi(p + 1);
    // Without trailing zeros the number of digits tells where the value really ends; generalText
    // derives its decimals from that.
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

// Keeps the first `keep` significant digits, rounding half away from zero.
void roundToDigits(Decimal &d, int keep)
{
    if (d.digits.empty() || keep >= static_cast<int>(d.digits.size()))
        return;
    // The place to round to lies more than one position above the first digit, so the value is
    // less than half of it: 0.004 with one decimal has exponent -3, giving keep -1 and zero.
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    // The digits carry no sign, so rounding up moves away from zero. 0.125 with two decimals has
    // digits "125" and keep 2, giving "13", that is 0.13.
    const bool up = d.digits[static_cast<size_t>(keep)] >= '5';
    d.digits.resize(static_cast<size_t>(keep));
    if (up) {
        // Carries over nines: "9996" kept to 3 becomes "000", then "1000" with the exponent one
        // higher, and the zeros are stripped below. With keep 0 the loop is skipped and the
        // inserted 1 is the whole result: 0.06 to one decimal becomes 0.1.
        int i = keep - 1;
        while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9') {
            d.digits[static_cast<size_t>(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++d.digits[static_cast<size_t>(i)];
        } else {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
}

// The digit at the decimal position 10^power.
char digitAt(const Decimal &d, int power)
{
    // Digit 0 stands at 10^exponent. For 1234.5 (exponent 3), power 0 is index 3, the "4", and
    // power -1 is the "5". Powers outside the stored digits read as 0, which supplies leading and
    // trailing zeros.
    const int index = d.exponent - power;
    if (index < 0 || index >= static_cast<int>(d.digits.size()))
        return '0';
    return d.digits[static_cast<size_t>(index)];
}

// Takes digits without a sign. A separator goes where the digits left are a multiple of three: for
// "1234567" before index 1 (6 left) and index 4 (3 left), giving 1,234,567.
QString groupThousands(const std::string &integerDigits)
{
    QString out;
    const int n = static_cast<int>(integerDigits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += QChar(kThousandSeparator);
        out += QLatin1Char(integerDigits[static_cast<size_t>(i)]);
    }
    return out;
}

// Fixed notation with `decimals` places; grouped thousands when asked. The sign is dropped when
// the rounded value is zero.
QString fixedText(double v, int decimals, bool grouped)
{
    Decimal d = toDecimal(v);
    // The digits to keep are those before the point plus the decimals: 1234.567 with 2 has
    // exponent 3, so 6 digits stay, 1234.57.
    roundToDigits(d, d.exponent + 1 + decimals);
    std::string integer;
    // The exponent is read after rounding, as a carry can add an integer digit: 9.996 with two
    // decimals becomes 10.00. Starting at 0 or above writes the "0" of 0.05.
    for (int power = std::max(d.exponent, 0); power >= 0; --power)
        integer += digitAt(d, power);
    QString out = grouped ? groupThousands(integer) : QString::fromLatin1(integer);
    if (decimals > 0) {
        out += QChar(kDecimalSeparator);
        for (int power = -1; power >= -decimals; --power)
            out += QLatin1Char(digitAt(d, power));
    }
    if (d.negative && !d.digits.empty())
        out.prepend(QLatin1Char('-'));
    return out;
}

// Scientific notation with `significant` digits: "d.dddE+ddd" (at least three exponent digits).
QString scientificText(double v, int significant)
{
    Decimal d = toDecimal(v);
    roundToDigits(d, significant);
    QString out;
    if (d.negative && !d.digits.empty())
        out += QLatin1Char('-');
    // For zero there are no digits, and digitAt supplies the 0 here and after the point.
    out += QLatin1Char(digitAt(d, d.exponent));
    if (significant > 1) {
        out += QChar(kDecimalSeparator);
        for (int i = 1; i < significant; ++i)
            out += QLatin1Char(digitAt(d, d.exponent - i));
    }
    const int exponent = d.digits.empty() ? 0 : d.exponent;
    out += exponent < 0 ? QStringLiteral("E-") : QStringLiteral("E+");
    out += QStringLiteral("%1").arg(std::abs(exponent), 3, 10, QLatin1Char('0'));
    return out;
}

// The shorter of fixed and scientific notation with up to `significant` digits and no trailing
// zeros; scientific when the integer part needs more digits than that or the value is below
// 0.00001.
QString generalText(double v, int significant)
{
    Decimal d = toDecimal(v);
    roundToDigits(d, significant);
    // Returns before the sign is written, so -0.0 gives "0".
    if (d.digits.empty())
        return QStringLiteral("0");
    QString out;
    if (d.negative)
        out += QLatin1Char('-');
    const int n = static_cast<int>(d.digits.size());
    // exponent + 1 is the number of integer digits. With 15 significant digits, 1E15 needs 16 and
    // is written so, while 0.00001 (exponent -5) stays fixed and a tenth of it becomes 1E-6. This
    // exponent is not padded, unlike in scientificText.
    if (d.exponent + 1 > significant || d.exponent < -5) {
        out += QLatin1Char(d.digits[0]);
        if (n > 1) {
            out += QChar(kDecimalSeparator);
            out += QString::fromLatin1(d.digits.substr(1));
        }
        out += QLatin1Char('E') + QString::number(d.exponent);
        return out;
    }
    for (int power = std::max(d.exponent, 0); power >= 0; --power)
        out += QLatin1Char(digitAt(d, power));
    // The power of the last digit kept. 12.5 has exponent 1 and 3 digits, giving -1 and one
    // decimal; 1200 has digits "12" and exponent 3, giving 2, so no decimal point follows.
    const int lastPower = d.exponent - (n - 1);
    if (lastPower < 0) {
        out += QChar(kDecimalSeparator);
        for (int power = -1; power >= lastPower; --power)
            out += QLatin1Char(digitAt(d, power));
    }
    return out;
}

QString nonFiniteText(double v)
{
    if (std::isnan(v))
        return QStringLiteral("NAN");
    return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// Decimal digits of an integer, zero-padded to `minDigits`, the sign in front.
QString integerText(std::int64_t v, int minDigits)
{
    const bool negative = v < 0;
    // Via unsigned so that the most negative value has a magnitude.
    const std::uint64_t magnitude =
        negative ? std::uint64_t{0} - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    QString digits = QString::number(magnitude);
    // The sign is not counted: -5 with 3 digits gives "-005".
    if (digits.size() < minDigits)
        digits.prepend(QString(minDigits - digits.size(), QLatin1Char('0')));
    return negative ? QLatin1Char('-') + digits : digits;
}

QString unsignedText(std::uint64_t v, int base, int minDigits)
{
    QString digits = QString::number(v, base).toUpper();
    if (digits.size() < minDigits)
        digits.prepend(QString(minDigits - digits.size(), QLatin1Char('0')));
    return digits;
}

// ---------------------------------------------------------------------------------------------
// Format

std::optional<std::int64_t> asInteger(const FormatArg &arg)
{
    if (const auto *i = std::get_if<std::int64_t>(&arg.value()))
        return *i;
    if (const auto *d = std::get_if<double>(&arg.value())) {
        // 2^63 as a double: the first value out of range.
        constexpr double limit = 9223372036854775808.0;
        // The ends differ because -2^63 fits a 64-bit integer and 2^63 does not. Without this test
        // llround could get a value it cannot represent.
        if (!std::isfinite(*d) || *d >= limit || *d < -limit)
            return std::nullopt;
        // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
        return std::llround(*d);
    }
    return std::nullopt;
}

std::optional<double> asFloat(const FormatArg &arg)
{
    if (const auto *d = std::get_if<double>(&arg.value()))
        return *d;
    // Integers beyond 2^53 may land on a neighbouring double.
    if (const auto *i = std::get_if<std::int64_t>(&arg.value()))
        return static_cast<double>(*i);
    return std::nullopt;
}

// Reads the next placeholder of a pattern and converts its argument. Returns false when the
// placeholder is not valid or its argument is missing or of the wrong kind; the caller then
// copies the placeholder text unchanged.
class PlaceholderReader
{
public:
    // args and argIndex belong to the running Format call. An argument taken before a failure
    // stays taken: "%d %d" with "a" and 7 gives "%d 7".
    PlaceholderReader(const QString &pattern, std::span<const FormatArg> args, size_t &argIndex)
        : m_pattern(pattern), m_args(args), m_argIndex(argIndex)
    {
    }

    // `pos` is at the character after "%"; on return it is after the placeholder (when valid).
    bool read(qsizetype &pos, QString &out)
    {
        // Works on its own position, so a failed read leaves the caller's pos and out as they
        // were.
        m_pos = pos;
        std::optional<int> number;
        if (!readNumber(number))
            return false;
        // The number was an argument index, counted from 0. It also moves the shared index: "%1:d
        // %d" takes the second argument, then the third. The width, if there is one, is read
        // afresh.
        if (peek() == u':') {
            ++m_pos;
            if (!number)
                return false;
            m_argIndex = static_cast<size_t>(*number);
            number.reset();
            if (!readNumber(number))
                return false;
        }
        bool left = false;
        // The minus is accepted before the width, not after it: "%-5d" and "%0:-5d" are valid,
        // while in "%5-d" the "-" is taken for the type and refused.
        if (!number && peek() == u'-') {
            left = true;
            ++m_pos;
            if (!readNumber(number))
                return false;
        }
        const int width = std::clamp(number.value_or(0), 0, kMaxWidth);
        std::optional<int> precision;
        if (peek() == u'.') {
            ++m_pos;
            if (!readNumber(precision))
                return false;
            // A point without a number means precision 0, which is not the same as no precision:
            // "%.f" writes no decimals, "%f" writes two.
            if (!precision)
                precision = 0;
        }
        const char16_t type = static_cast<char16_t>(QChar::toLower(peek()));
        // At the end of the pattern peek gives a zero character, which is not among these letters,
        // so an unfinished placeholder is refused here.
        if (std::u16string_view(u"duxpefgnms").find(type) == std::u16string_view::npos)
            return false;
        ++m_pos;
        if (m_argIndex >= m_args.size())
            return false;
        const FormatArg &arg = m_args[m_argIndex++];
        std::optional<QString> text = convert(type, arg, precision);
        if (!text)
            return false;
        // The width pads but does not cut: 42 in "%5d" gets three spaces in front, in "%-5d" three
        // behind.
        if (text->size() < width) {
            const QString pad(width - text->size(), QLatin1Char(' '));
            *text = left ? *text + pad : pad + *text;
        }
        out += *text;
        pos = m_pos;
        return true;
    }

private:
    char16_t peek() const { return m_pos < m_pattern.size() ? m_pattern[m_pos].unicode() : u'\0'; }

    // An optional number: digits, or "*" taking an integer argument. False when "*" has no
    // integer argument.
    bool readNumber(std::optional<int> &number)
    {
        if (peek() == u'*') {
            ++m_pos;
            if (m_argIndex >= m_args.size())
                return false;
            const auto *i = std::get_if<std::int64_t>(&m_args[m_argIndex++].value());
            if (!i)
                return false;
            // A negative argument becomes 0; it does not switch to left alignment as in C.
            number = static_cast<int>(std::clamp<std::int64_t>(*i, 0, kMaxWidth));
            return true;
        }
        // No number is not an error: number stays empty and the caller chooses the default.
        if (peek() < u'0' || peek() > u'9')
            return true;
        std::int64_t value = 0;
        while (peek() >= u'0' && peek() <= u'9') {
            // Capping at each step keeps a long run of digits from overflowing: 99999 goes 9, 99,
            // 999, 4096, 4096.
            value = std::min<std::int64_t>(value * 10 + (peek() - u'0'), kMaxWidth);
            ++m_pos;
        }
        number = static_cast<int>(value);
        return true;
    }

    // Converts one argument without padding it to the width. An empty result means the kind of
    // argument does not suit the type.
    static std::optional<QString> convert(char16_t type, const FormatArg &arg,
                                          std::optional<int> precision)
    {
        switch (type) {
        case u'd': {
            const auto v = asInteger(arg);
            if (!v)
                return std::nullopt;
            // For integers the precision is the least number of digits: "%.3d" of 7 gives "007".
            return integerText(*v, precision.value_or(0));
        }
        case u'u':
        case u'x': {
            const auto v = asInteger(arg);
            if (!v)
                return std::nullopt;
            // A negative value wraps to 64 bits: -1 becomes 18446744073709551615, or sixteen F
            // digits.
            return unsignedText(static_cast<std::uint64_t>(*v), type == u'u' ? 10 : 16,
                                precision.value_or(0));
        }
        case u'p': {
            const auto *i = std::get_if<std::int64_t>(&arg.value());
            if (!i)
                return std::nullopt;
            // Two hexadecimal digits for each byte of a pointer, so 16 where pointers have 8
            // bytes; a given precision is ignored.
            return unsignedText(static_cast<std::uint64_t>(*i), 16,
                                static_cast<int>(sizeof(void *) * 2));
        }
        case u'e':
        case u'f':
        case u'g':
        case u'n':
        case u'm': {
            const auto v = asFloat(arg);
            if (!v)
                return std::nullopt;
            // Has to come before the digit code, which needs a finite value.
            if (!std::isfinite(*v))
                return nonFiniteText(*v);
            // Here the precision counts all significant digits, not decimals: "%.3e" of 1234.5
            // gives 1.23E+003.
            if (type == u'e')
                return scientificText(*v,
                                      std::clamp(precision.value_or(15), 1, kMaxSignificantDigits));
            if (type == u'g') {
                const int p = precision.value_or(15);
                return generalText(*v, std::clamp(p == 0 ? 15 : p, 1, kMaxSignificantDigits));
            }
            if (type == u'm') {
                const int decimals =
                    std::clamp(precision.value_or(kCurrencyDecimals), 0, kMaxFixedDecimals);
                QString text = fixedText(*v, decimals, true);
                // The currency sign goes between minus and digits: -1234.5 gives -$1,234.50.
                const qsizetype at = text.startsWith(u'-') ? 1 : 0;
                return text.insert(at, QString::fromUtf16(kCurrencyString));
            }
            const int decimals = std::clamp(precision.value_or(2), 0, kMaxFixedDecimals);
            return fixedText(*v, decimals, type == u'n');
        }
        case u's': {
            const auto *s = std::get_if<QString>(&arg.value());
            if (!s)
                return std::nullopt;
            if (!precision || *precision >= s->size())
                return *s;
            // The precision counts UTF-16 units, so a cut can fall inside a character outside the
            // basic plane.
            qsizetype keep = *precision;
            // Never split a surrogate pair.
            if (keep > 0 && (*s)[keep - 1].isHighSurrogate())
                --keep;
            return s->left(keep);
        }
        default:
            return std::nullopt;
        }
    }

    const QString &m_pattern;
    std::span<const FormatArg> m_args;
    // A reference to Format's own counter: this is how one placeholder's reader goes on where the
    // last one stopped.
    size_t &m_argIndex;
    qsizetype m_pos = 0;
};

// ---------------------------------------------------------------------------------------------
// FormatDateTime

const char16_t *const kShortMonthNames[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                            u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
const char16_t *const kLongMonthNames[] = {u"January",   u"February", u"March",    u"April",
                                           u"May",       u"June",     u"July",     u"August",
                                           u"September", u"October",  u"November", u"December"};
// Sunday first, as the suite counts days.
const char16_t *const kShortDayNames[] = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
const char16_t *const kLongDayNames[] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                         u"Thursday", u"Friday", u"Saturday"};

constexpr char16_t kDateSeparator = u'/';
constexpr char16_t kTimeSeparator = u':';
constexpr char16_t kShortDateFormat[] = u"dd/mm/yyyy";
constexpr char16_t kLongDateFormat[] = u"dddd, d mmmm yyyy";
constexpr char16_t kShortTimeFormat[] = u"hh:nn";
constexpr char16_t kLongTimeFormat[] = u"hh:nn:ss";
constexpr char16_t kTimeAMString[] = u"AM";
constexpr char16_t kTimePMString[] = u"PM";

// Nested formats (c, ddddd, t ...) expand at most this deep.
constexpr int kMaxDateNesting = 2;

// Writes one date and time by a pattern in which a run of one letter is a token and its length
// selects the form. Characters without a meaning are copied.
class DateTimeWriter
{
public:
    DateTimeWriter(const QDate &date, const QTime &time) : m_date(date), m_time(time) {}

    // depth is 0 for the caller's pattern and one more for each built-in format expanded inside
    // it. At kMaxDateNesting such tokens write nothing, which bounds the recursion.
    void write(const QString &pattern, QString &out, int depth)
    {
        char16_t lastToken = u' ';
        qsizetype pos = 0;
        const qsizetype size = pattern.size();
        while (pos < size) {
            const QChar starter = pattern[pos];
            auto token = static_cast<char16_t>(QChar::toUpper(starter.unicode()));
            ++pos;
            if (token >= u'A' && token <= u'Z') {
                // An "m" whose previous letter token was an hour means minutes. In "hh:mm" the ":"
                // does not change lastToken, so the minutes are written; in "dd/mm" it is the
                // month.
                if (token == u'M' && lastToken == u'H')
                    token = u'N';
                lastToken = token;
            }
            // Moves pos past the rest of the run, in either letter case, and gives its length
            // including the first letter.
            const auto count = [&]() {
                qsizetype n = 1;
                while (pos < size && QChar::toUpper(pattern[pos].unicode()) ==
                                         QChar::toUpper(starter.unicode())) {
                    ++pos;
                    ++n;
                }
                return n;
            };
            switch (token) {
            case u'Y': {
                const qsizetype n = count();
                // For 2007, "yy" gives "07" and "yyyy" gives "2007".
                if (n <= 2)
                    appendNumber(out, m_date.year() % 100, 2);
                else
                    appendNumber(out, m_date.year(), 4);
                break;
            }
            case u'M': {
                const qsizetype n = count();
                const int month = m_date.month();
                if (n <= 2)
                    appendNumber(out, month, static_cast<int>(n));
                else
                    out += QString::fromUtf16(n == 3 ? kShortMonthNames[month - 1]
                                                     : kLongMonthNames[month - 1]);
                break;
            }
            case u'D': {
                const qsizetype n = count();
                // Qt counts Monday as 1 and Sunday as 7; the remainder makes Sunday 0, matching
                // the name tables.
                const int weekday = m_date.dayOfWeek() % 7; // Sunday 0
                if (n <= 2)
                    appendNumber(out, m_date.day(), static_cast<int>(n));
                else if (n == 3)
                    out += QString::fromUtf16(kShortDayNames[weekday]);
                else if (n == 4)
                    out += QString::fromUtf16(kLongDayNames[weekday]);
                else if (depth < kMaxDateNesting)
                    write(QString::fromUtf16(n == 5 ? kShortDateFormat : kLongDateFormat), out,
                          depth + 1);
                break;
            }
            case u'H': {
                const qsizetype n = count();
                int hour = m_time.hour();
                // The run of "h" must be consumed by now: the scan from pos stops at the next hour
                // letter and would otherwise find this one.
                if (twelveHourClockAhead(pattern, pos)) {
                    if (hour == 0)
                        hour = 12;
                    else if (hour > 12)
                        hour -= 12;
                }
                appendNumber(out, hour, static_cast<int>(std::min<qsizetype>(n, 2)));
                break;
            }
            case u'N':
                appendNumber(out, m_time.minute(),
                             static_cast<int>(std::min<qsizetype>(count(), 2)));
                break;
            case u'S':
                appendNumber(out, m_time.second(),
                             static_cast<int>(std::min<qsizetype>(count(), 2)));
                break;
            case u'Z':
                appendNumber(out, m_time.msec(), static_cast<int>(std::min<qsizetype>(count(), 3)));
                break;
            case u'T': {
                const qsizetype n = count();
                if (depth < kMaxDateNesting)
                    write(QString::fromUtf16(n == 1 ? kShortTimeFormat : kLongTimeFormat), out,
                          depth + 1);
                break;
            }
            case u'C':
                // The length does not matter, but the run must be consumed, or "cc" would write
                // the date twice.
                count();
                if (depth < kMaxDateNesting) {
                    write(QString::fromUtf16(kShortDateFormat), out, depth + 1);
                    // Exactly midnight is left out, so a pure date is written without a time.
                    if (m_time != QTime(0, 0)) {
                        out += QLatin1Char(' ');
                        write(QString::fromUtf16(kLongTimeFormat), out, depth + 1);
                    }
                }
                break;
            case u'A':
                writeAmPm(pattern, pos, out);
                break;
            case u'/':
                out += QChar(kDateSeparator);
                break;
            case u':':
                out += QChar(kTimeSeparator);
                break;
            case u'\'':
            case u'"': {
                // Text runs to the next quote of the same kind, so the other kind can stand inside
                // it. Without a closing quote the rest of the pattern is copied.
                const qsizetype close = pattern.indexOf(starter, pos);
                const qsizetype end = close < 0 ? size : close;
                out += QStringView(pattern).mid(pos, end - pos);
                pos = close < 0 ? size : close + 1;
                break;
            }
            default:
                out += starter;
                break;
            }
        }
    }

private:
    // digits is a minimum: 7 with 3 gives "007", while longer numbers are written whole.
    static void appendNumber(QString &out, int value, int digits)
    {
        out += QStringLiteral("%1").arg(value, digits, 10, QLatin1Char('0'));
    }

    // Whether an am/pm marker follows before the next hour (quoted text aside): then hours are
    // written on the 12-hour clock.
    static bool twelveHourClockAhead(const QString &pattern, qsizetype pos)
    {
        bool quoted = false;
        for (; pos < pattern.size(); ++pos) {
            const char16_t c = pattern[pos].unicode();
            if (c == u'\'' || c == u'"') {
                quoted = !quoted;
            } else if (!quoted && (c == u'a' || c == u'A')) {
                const QStringView rest = QStringView(pattern).mid(pos);
                return rest.startsWith(u"am/pm", Qt::CaseInsensitive) ||
                       rest.startsWith(u"a/p", Qt::CaseInsensitive) ||
                       rest.startsWith(u"ampm", Qt::CaseInsensitive);
            } else if (!quoted && (c == u'h' || c == u'H')) {
                return false;
            }
        }
        return false;
    }

    // `pos` is just after the "a" that starts the marker.
    void writeAmPm(const QString &pattern, qsizetype &pos, QString &out) const
    {
        // Steps back to include the "a". The first two markers are copied from the pattern and
        // keep its letter case: at 15:00 "AM/PM" gives "PM" and "am/pm" gives "pm". pos then
        // advances by one less than the marker's length.
        const QStringView marker = QStringView(pattern).mid(pos - 1);
        const bool pm = m_time.hour() >= 12;
        if (marker.startsWith(u"am/pm", Qt::CaseInsensitive)) {
            out += marker.mid(pm ? 3 : 0, 2);
            pos += 4;
        } else if (marker.startsWith(u"a/p", Qt::CaseInsensitive)) {
            out += marker.mid(pm ? 2 : 0, 1);
            pos += 2;
        } else if (marker.startsWith(u"ampm", Qt::CaseInsensitive)) {
            out += QString::fromUtf16(pm ? kTimePMString : kTimeAMString);
            pos += 3;
        } else {
            out += marker.first(1);
        }
    }

    QDate m_date;
    QTime m_time;
};

} // namespace

QString Res(QStringView id)
{
    const ResourceTable &t = table();
    const auto it = t.byView.find(id);
    if (it == t.byView.end()) {
        // The identifier becomes a string only on this path; it stands in for the text, so the gap
        // shows wherever the text is used.
        const QString key = id.toString();
        logUnknownId(key);
        return key;
    }
    return t.rows[it->second].text;
}

bool HasRes(QStringView id)
{
    // Unlike Res, this logs nothing when the identifier is unknown.
    return table().byView.contains(id);
}

const QList<ResourceRow> &ResourceRows()
{
    return table().rows;
}

const QStringList &ResourceTableProblems()
{
    return table().problems;
}

QString Format(const QString &pattern, std::initializer_list<FormatArg> args)
{
    return Format(pattern, std::span<const FormatArg>(args.begin(), args.size()));
}

QString Format(const QString &pattern, std::span<const FormatArg> args)
{
    QString out;
    out.reserve(pattern.size() + 16);
    // Lives outside the loop because each placeholder gets a new reader and the position among the
    // arguments must carry over.
    size_t argIndex = 0;
    qsizetype pos = 0;
    const qsizetype size = pattern.size();
    while (pos < size) {
        const qsizetype percent = pattern.indexOf(QLatin1Char('%'), pos);
        if (percent < 0) {
            out += QStringView(pattern).mid(pos);
            break;
        }
        out += QStringView(pattern).mid(pos, percent - pos);
        pos = percent + 1;
        if (pos < size && pattern[pos] == u'%') {
            out += QLatin1Char('%');
            ++pos;
            continue;
        }
        PlaceholderReader reader(pattern, args, argIndex);
        qsizetype after = pos;
        if (!reader.read(after, out)) {
            // Left as written: the "%" is copied and scanning goes on after it.
            out += QLatin1Char('%');
            continue;
        }
        pos = after;
    }
    return out;
}

QString FormatRes(QStringView id, std::initializer_list<FormatArg> args)
{
    // For an unknown identifier Res gives the identifier itself, which is then what gets
    // formatted.
    return Format(Res(id), args);
}

QString FormatDateTime(const QString &pattern, const QDateTime &when)
{
    // Used when the given time is not valid: the pattern is still written, and "c" gives
    // 30/12/1899 without a time.
    QDate date(1899, 12, 30);
    QTime time(0, 0);
    if (when.isValid()) {
        date = when.date();
        time = when.time();
    }
    QString out;
    DateTimeWriter(date, time).write(pattern, out, 0);
    return out;
}

} // namespace lx
