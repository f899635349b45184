/*
 * Computes the statistics shown with word lists, collocates and key words. The measures are plain
 * functions of counts; a case without a defined result gives NoStatisticValue, 0 or false,
 * depending on the function. Collocation strength and keyness share one log-likelihood routine,
 * which takes a 2 x 2 table by its totals. RelationshipComputation produces a value for a measure
 * number, and the threshold test and the text of the requirements use the same numbers as indexes.
 */
#include "runtime/stats/maths_routines.h"

#include "platform/settings_library/pivotlib.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

// O ln(O / E) of one cell, 0 for an empty cell.
double cellTerm(double o, double e)
{
    // ln 0 is minus infinity and 0 times that is NaN, which would spoil the whole sum, so an empty
    // cell is left out of the logarithm.
    return o > 0 ? o * std::log(o / e) : 0.0;
}

// G2 of a 2 x 2 table given by its first cell, row and column totals and grand total; negative
// when a cell is negative or an expected value of a filled cell is 0 (then undefined).
double logLikelihood(double o11, double r1, double c1, double n)
{
    // The other three cells follow from the totals. With o11 = 10, r1 = 100, c1 = 20 and n = 1000
    // they are 90, 10 and 890; the first expected value is 100 * 20 / 1000 = 2, and G2 comes to
    // about 21.18.
    const double o12 = r1 - o11;
    const double o21 = c1 - o11;
    const double o22 = n - r1 - c1 + o11;
    if (o11 < 0 || o12 < 0 || o21 < 0 || o22 < 0 || n <= 0)
        return -1;
    const double r2 = n - r1;
    const double c2 = n - c1;
    const std::array<double, 4> o{o11, o12, o21, o22};
    const std::array<double, 4> e{r1 * c1 / n, r1 * c2 / n, r2 * c1 / n, r2 * c2 / n};
    double sum = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        // A filled cell always has a filled row and column, so its expected value is above 0.
        sum += cellTerm(o[i], e[i]);
    }
    // Rounding can leave a tiny negative sum for a table that fits its expectation exactly.
    return std::max(0.0, 2.0 * sum);
}

double finiteOrNoValue(double v)
{
    return std::isfinite(v) ? v : NoStatisticValue;
}

} // namespace

double PercentageOfTotal(double part, double total)
{
    return total > 0 ? part * 100.0 / total : 0.0;
}

// 5 of 200 gives 2.5 as a percentage and 25000 per million; a total of 0 or less gives 0.
double AsPercentOrPPMOfTotal(double part, double total, bool perMillion)
{
    return total > 0 ? part * (perMillion ? 1e6 : 100.0) / total : 0.0;
}

// Takes the unit from the global display setting, so the same counts can give another figure once
// that setting changes.
double AsPercentOrPPMOfTotal(double part, double total)
{
    return AsPercentOrPPMOfTotal(part, total, GetDisplayWordsPerMillion());
}

QString RelationshipAsString(int measure)
{
    // Indexed by measure number, so the order must agree with the rs_ constants used in
    // RelationshipComputation.
    static const std::array<const char16_t *, RelationshipStatsCount> names{
        u"Dice coefficient",
        u"MI",
        u"MI3",
        u"Z score",
        u"log likelihood",
        u"T score",
        u"log ratio",
        u"conditional probability A",
        u"conditional probability B",
        u"Delta P A",
        u"Delta P B",
    };
    if (measure < 0 || measure >= RelationshipStatsCount)
        return {};
    return QString::fromUtf16(names[std::size_t(measure)]);
}

// The span widens the first word's row to the places where a collocate could stand. With joint 10,
// f1 100, f2 50, total 10000 and spans of 4 and 4, r1 is 800 and e11 is 4, so MI is log2(10 / 4) =
// 1.32, Z is 6 / 2 = 3 and T is 6 / sqrt(10) = 1.90. Dice, the conditional probabilities and Delta
// P use the plain frequencies and ignore the span.
double RelationshipComputation(int measure, std::int64_t joint, std::int64_t f1, std::int64_t f2,
                               std::int64_t total, int leftSpan, int rightSpan)
{
    if (joint < 0 || f1 <= 0 || f2 <= 0 || total <= 0 || f1 > total || f2 > total)
        return NoStatisticValue;
    const double f = double(joint);
    const double n1 = double(f1);
    const double n2 = double(f2);
    const double n = double(total);
    // A negative span counts as 0, and the sum is at least 1, so e11 stays above 0 and the
    // divisions by it hold.
    const double span =
        std::max<double>(1.0, double(std::max(0, leftSpan)) + std::max(0, rightSpan));
    const double r1 = n1 * span;
    const double e11 = r1 * n2 / n;

    switch (measure) {
    case rs_Dice:
        return 2.0 * f / (n1 + n2);
    case rs_MI:
        return f > 0 ? finiteOrNoValue(std::log2(f / e11)) : NoStatisticValue;
    case rs_MI3:
        return f > 0 ? finiteOrNoValue(std::log2(f * f * f / e11)) : NoStatisticValue;
    case rs_Z:
        return (f - e11) / std::sqrt(e11);
    case rs_T:
        // Divides by the root of the joint frequency, so 0 has no T score, while Z remains defined
        // there.
        return f > 0 ? (f - e11) / std::sqrt(f) : NoStatisticValue;
    case rs_LogLikelihood: {
        // A wide span can make r1 larger than the text; a cell then turns negative and the -1
        // becomes NoStatisticValue.
        const double g2 = logLikelihood(f, r1, n2, n);
        return g2 >= 0 ? finiteOrNoValue(g2) : NoStatisticValue;
    }
    case rs_LogRatio: {
        const double r2 = n - r1;
        const double o21 = n2 - f;
        if (r2 <= 0 || o21 < 0)
            return NoStatisticValue;
        // Half a count stands in for an empty cell, which keeps the logarithm finite. In the
        // example above, (10 / 800) / (40 / 9200) = 2.875, a log ratio of about 1.52.
        const double a = f > 0 ? f : 0.5;
        const double b = o21 > 0 ? o21 : 0.5;
        return finiteOrNoValue(std::log2((a / r1) / (b / r2)));
    }
    case rs_CondProbA:
        return f / n1;
    case rs_CondProbB:
        return f / n2;
    case rs_DeltaPA:
        // When the word makes up the whole text there is nothing outside it to compare with, and
        // the divisor would be 0.
        return n1 < n ? f / n1 - (n2 - f) / (n - n1) : NoStatisticValue;
    case rs_DeltaPB:
        return n2 < n ? f / n2 - (n1 - f) / (n - n2) : NoStatisticValue;
    default:
        return NoStatisticValue;
    }
}

// Tests the checked measures against their minimums: one pass is enough when one_measure_suffices
// is set, otherwise the first failure decides. With nothing checked, everything passes.
bool PassesRelationshipThresholdTests(const TConcgramMutualChecks &checks,
                                      std::span<const float> measures)
{
    bool anyTested = false;
    bool anyPassed = false;
    for (int k = 0; k < RelationshipStatsCount; ++k) {
        if (checks.checked[k] == 0)
            continue;
        anyTested = true;
        // The span may be shorter than the list of measures; a missing one counts as
        // NoStatisticValue.
        const std::size_t at = std::size_t(k);
        const float value = at < measures.size() ? measures[at] : float(NoStatisticValue);
        // -999998 marks a collocate without a joint frequency, below it not applicable.
        const bool passes = value > -999998.0f && value >= checks.minimum[k];
        if (passes)
            anyPassed = true;
        else if (checks.one_measure_suffices == 0)
            return false;
    }
    return !anyTested || anyPassed;
}

// Puts the checked minimums into words, such as "MI >= 3.000 and T score >= 2.000"; the joining
// word follows the same flag as the test above. Nothing checked gives an empty string.
QString RelationshipRequirements(const TConcgramMutualChecks &checks)
{
    QStringList parts;
    for (int k = 0; k < RelationshipStatsCount; ++k) {
        if (checks.checked[k] != 0)
            parts << QStringLiteral("%1 >= %2")
                         .arg(RelationshipAsString(k))
                         .arg(double(checks.minimum[k]), 0, 'f', 3);
    }
    return parts.join(checks.one_measure_suffices != 0 ? QStringLiteral(" or ")
                                                       : QStringLiteral(" and "));
}

float Dice_Coefficient(std::int64_t shared, std::int64_t a, std::int64_t b)
{
    // Converted before adding, so two large counts can't overflow. Shared 10 of 30 and 50 gives 20
    // / 80 = 0.25.
    const double sum = double(a) + double(b);
    return sum > 0 ? float(2.0 * double(shared) / sum) : 0.0f;
}

// Entropy divided by its maximum for this number of entries, so an even spread gives 1. Zero
// entries still count in the divisor: 1, 1, 0, 0 gives 1 / 2 = 0.5. A single entry returns early
// because log2(1) is 0.
double RelativeEntropy(std::span<const double> freqs)
{
    if (freqs.size() < 2)
        return 0;
    double total = 0;
    for (const double f : freqs)
        total += std::max(0.0, f);
    if (total <= 0)
        return 0;
    double h = 0;
    for (const double f : freqs) {
        if (f > 0)
            h -= (f / total) * std::log2(f / total);
    }
    return h / std::log2(double(freqs.size()));
}

// 1 means evenly spread, 0 all in one part. For 8, 0, 0, 0 the mean is 2 and the deviation
// sqrt(12), so d is 1 - 1.732 / 1.732 = 0.
double DispersionValue(std::span<const double> counts)
{
    const std::size_t n = counts.size();
    if (n < 2)
        return 0.0;
    double sum = 0;
    for (const double c : counts)
        sum += c;
    // Written as a negated test so that a NaN sum is caught as well.
    if (!(sum > 0) || !std::isfinite(sum))
        return 0.0;
    const double mean = sum / double(n);
    double squares = 0;
    for (const double c : counts)
        squares += (c - mean) * (c - mean);
    const double sd = std::sqrt(squares / double(n));
    const double d = 1.0 - (sd / mean) / std::sqrt(double(n - 1));
    // The population coefficient of variation is at most sqrt(n - 1); clamp rounding.
    return std::clamp(d, 0.0, 1.0);
}

TMeanAndStdDev MeanAndStdDev(std::span<const double> values)
{
    TMeanAndStdDev out;
    const std::size_t n = values.size();
    if (n == 0)
        return out;
    double sum = 0;
    for (const double v : values)
        sum += v;
    out.mean = sum / double(n);
    if (n > 1) {
        double squares = 0;
        for (const double v : values)
            squares += (v - out.mean) * (v - out.mean);
        // Divides by n - 1, unlike DispersionValue, which divides by n: 2, 4, 6 gives 8 / 2 and a
        // deviation of 2. A single value skips this and keeps the default.
        out.std_dev = std::sqrt(squares / double(n - 1));
    }
    return out;
}

// Compares a occurrences in c words with b in d words. The output is reset first, so a false
// result leaves default values in it.
bool KeynessCalculated(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d,
                       std::int64_t total64, TKeynessValues &out)
{
    out = TKeynessValues{};
    // A total at TotalAtMaximum is replaced by the larger 64-bit one, before the range checks
    // below use it.
    if (c == TotalAtMaximum && total64 > c)
        c = total64;
    if (d == TotalAtMaximum && total64 > d)
        d = total64;
    if (a < 0 || b < 0 || c <= 0 || d <= 0 || a > c || b > d)
        return false;
    const double fa = double(a);
    const double fb = double(b);
    const double fc = double(c);
    const double fd = double(d);
    // Compares a / c with b / d by cross-multiplying, so no division is needed.
    out.negative = fa * fd < fb * fc;
    const double g2 = std::max(0.0, logLikelihood(fa, fc, fa + fb, fc + fd));
    out.keyness = out.negative ? -g2 : g2;
    // Uses the unsigned G2, so the direction of the difference doesn't affect BIC.
    out.BIC = g2 - std::log(fc + fd);
    // A zero frequency counts as half an occurrence: 20 against 0 in 1000 words each gives
    // log2(40) = 5.32.
    const double ra = (a > 0 ? fa : 0.5) / fc;
    const double rb = (b > 0 ? fb : 0.5) / fd;
    out.log_ratio = std::log2(ra / rb);
    return true;
}

bool SLStatsCalculated(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d,
                       std::int64_t total64, TSalienta_entry_rec &rec)
{
    TKeynessValues v;
    const bool ok = KeynessCalculated(a, b, c, d, total64, v);
    // The record holds 32-bit frequencies, so larger ones stop at 2147483647; the statistics have
    // already been worked out from the full counts.
    const auto toInt32 = [](std::int64_t n) {
        return std::int32_t(std::min<std::int64_t>(n, std::numeric_limits<std::int32_t>::max()));
    };
    rec.freq = ok ? toInt32(a) : 0;
    rec.ref_freq = ok ? toInt32(b) : 0;
    rec.keyness = float(v.keyness);
    rec.BIC = float(v.BIC);
    rec.log_ratio = float(v.log_ratio);
    rec.negative = v.negative ? 1 : 0;
    return ok;
}

// The upper tail of chi-square with one degree of freedom, so 3.84 gives about 0.05. The sign of
// the keyness is carried over: -3.84 gives about -0.05, and callers comparing with a limit need
// the absolute value.
double PValueOfKeyness(double keyness)
{
    if (std::isnan(keyness))
        return 1.0;
    const double p = std::erfc(std::sqrt(std::fabs(keyness) / 2.0));
    return keyness < 0 ? -p : p;
}

// Sets the shared part of a against the unshared part of b, with half a count for an empty one.
// With a = 100, b = 1000 and s = 10 this is log2(0.1 / 0.99), about -3.31.
double LogRatioOfShared(std::int64_t a, std::int64_t b, std::int64_t s)
{
    if (a <= 0 || b <= 0 || s < 0 || s > a || s > b)
        return NoStatisticValue;
    const double shared = s > 0 ? double(s) : 0.5;
    const double unshared = b - s > 0 ? double(b - s) : 0.5;
    return std::log2((shared / double(a)) / (unshared / double(b)));
}
