#pragma once

// The suite's one statistics module: shares of a total, the association measures of two words,
// the keyness of a word in a study corpus against a reference corpus with its p value, the Dice
// coefficient and the dispersion of counts over divisions. Every list that shows or filters by
// one of these values takes it from here.
//
// Counts are 64-bit, so totals above 2^31 are taken as they are; all arithmetic is in double.
// No routine divides by zero or returns NaN or an infinity: where a value is undefined for its
// input, the routine gives NoStatisticValue (or the result its comment names).

#include "platform/settings_library/records.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <span>

// The value a statistic gives when it is undefined for its input (a zero total, a frequency
// above its total, a logarithm of 0). It equals the grids' not-applicable value, so a list shows
// it as not applicable and every minimum-strength test rejects it.
inline constexpr double NoStatisticValue = -999999.0;

// part as a percentage of total; 0 when total is 0 or below.
double PercentageOfTotal(double part, double total);
// part as a share of total: per million when perMillion is set (the display setting of words
// per million), otherwise per cent; 0 when total is 0 or below.
double AsPercentOrPPMOfTotal(double part, double total, bool perMillion);
// The same, by the settings library's display setting (GetDisplayWordsPerMillion).
double AsPercentOrPPMOfTotal(double part, double total);

// The association measures, in the order of their numbers.
enum TRelationshipStats : std::uint8_t {
    rs_Dice,
    rs_MI,
    rs_MI3,
    rs_Z,
    rs_LogLikelihood,
    rs_T,
    rs_LogRatio,
    rs_CondProbA,
    rs_CondProbB,
    rs_DeltaPA,
    rs_DeltaPB,
};
inline constexpr int RelationshipStatsCount = 11;

// The display name of a measure; empty for a number outside 0 to 10.
QString RelationshipAsString(int measure);

// Association measure number `measure` of a node word and a collocate:
//   joint       how often the collocate was counted within the span of the node (f),
//   f1, f2      the node's and the collocate's frequencies, N the total of running words,
//   left, right the span in words on each side of the node (S = left + right, at least 1; a
//               negative side counts as 0).
// The window measures use the contingency table of surface co-occurrence: the node's spans
// hold R1 = f1 x S positions, of which O11 = f hold the collocate; C1 = f2, and the expected
// count is E11 = R1 x C1 / N. Then
//   MI       log2(O11 / E11)
//   MI3      log2(O11^3 / E11)
//   Z score  (O11 - E11) / sqrt(E11)
//   T score  (O11 - E11) / sqrt(O11)
//   log-likelihood  G2 = 2 sum O ln(O / E) over the four cells of the table (0 ln 0 = 0)
//   log ratio  log2((O11 / R1) / (O21 / R2)), R2 = N - R1, O21 = C1 - O11, a zero O11 or O21
//              taken as 0.5
// and over the two words' frequencies:
//   Dice     2 f / (f1 + f2)
//   conditional probability A  f / f1 (of the collocate given the node), B  f / f2
//   Delta P A  f / f1 - (f2 - f) / (N - f1),  Delta P B  f / f2 - (f1 - f) / (N - f2)
// Any count below 0, f1 or f2 of 0 or above N, N of 0 or below, and a measure whose formula is
// undefined for the counts (MI, MI3 and T with f = 0; a negative cell of the table for G2; R1
// not below N or O21 below 0 for the log ratio; f1 = N or f2 = N for Delta P) give
// NoStatisticValue. So does a measure number outside 0 to 10.
double RelationshipComputation(int measure, std::int64_t joint, std::int64_t f1, std::int64_t f2,
                               std::int64_t total, int leftSpan, int rightSpan);

// The log ratio of two words' shared count alone: a the first word's count, b the second's, s
// the count they share. log2((s / a) / ((b - s) / b)), the share of the first word's items that
// are shared against the share of the second word's items that are not; a zero s or b - s is
// taken as 0.5, as in the window form. NoStatisticValue when a or b is 0 or below, s is below 0
// or s is above a or b.
double LogRatioOfShared(std::int64_t a, std::int64_t b, std::int64_t s);

// Whether a collocate's eleven measures (in measure order) pass the tested thresholds of
// checks: every tested measure reaching its minimum, or one of them with one_measure_suffices.
// A value that is not applicable (-999998 or below, or NaN) never passes; with no measure
// tested every collocate passes.
[[nodiscard]] bool PassesRelationshipThresholdTests(const TConcgramMutualChecks &checks,
                                                    std::span<const float> measures);
// The tested thresholds as one line, such as "MI >= 3.000 and T score >= 2.000" (joined by
// "or" when one measure suffices); empty when none is tested.
QString RelationshipRequirements(const TConcgramMutualChecks &checks);

// 2 x shared / (a + b); 0 when a + b is 0 or below.
float Dice_Coefficient(std::int64_t shared, std::int64_t a, std::int64_t b);

// The dispersion of counts over divisions: Juilland's D = 1 - V / sqrt(n - 1), V the coefficient
// of variation (population standard deviation / mean) of the n counts. It runs from 0 (all in
// one division) to 1 (even). 0 for fewer than two divisions or a sum of 0 or below.
double DispersionValue(std::span<const double> counts);

// The mean of the values and their sample standard deviation, sqrt(sum of squared deviations
// / (n - 1)); as for the statistics block's deviations, one value (or none) has a deviation of
// 0. No values give a mean of 0.
struct TMeanAndStdDev
{
    double mean = 0;
    double std_dev = 0;
};
TMeanAndStdDev MeanAndStdDev(std::span<const double> values);

// The relative entropy of frequencies: their Shannon entropy (bits) over log2 of their number,
// from 0 (all in one) to 1 (even). Frequencies of 0 or below count as 0; 0 for fewer than two
// frequencies or a sum of 0 or below.
double RelativeEntropy(std::span<const double> freqs);

// The 44-byte key-word record.
struct TSalienta_entry_rec
{
    std::int32_t freq = 0;      // in the study list
    std::int32_t ref_freq = 0;  // in the reference list
    float keyness = 0;          // log-likelihood, negative for a negative key word
    std::int32_t n_texts = 0;   // texts of the list whose pass found the word
    float BIC = 0;              // Bayes information criterion of the keyness
    std::int32_t reserved1 = 0; // not read
    float log_ratio = 0;
    std::uint8_t negative = 0;
    std::uint8_t padding[3] = {};
    std::int32_t other_n_texts = 0; // texts of the other list
    std::uint8_t reserved2[8] = {}; // not read
};
static_assert(sizeof(TSalienta_entry_rec) == 44);
static_assert(offsetof(TSalienta_entry_rec, keyness) == 8);
static_assert(offsetof(TSalienta_entry_rec, n_texts) == 12);
static_assert(offsetof(TSalienta_entry_rec, BIC) == 16);
static_assert(offsetof(TSalienta_entry_rec, log_ratio) == 24);
static_assert(offsetof(TSalienta_entry_rec, negative) == 28);
static_assert(offsetof(TSalienta_entry_rec, other_n_texts) == 32);

// The 32-bit totals of a word list stand at this value when the real total is larger.
inline constexpr std::int32_t TotalAtMaximum = 2147483647;

// The keyness of a word: a its count in the study list, b in the reference list, c and d the
// two totals; a total standing at TotalAtMaximum is replaced by total64 when total64 is larger.
//   keyness    G2 = 2 sum O ln(O / E) over the 2 x 2 table (a, b; c - a, d - b), signed
//              negative when a / c < b / d (a negative key word)
//   BIC        G2 - ln(c + d) (one degree of freedom), whatever the sign
//   log ratio  log2((a / c) / (b / d)), a zero a or b taken as 0.5
struct TKeynessValues
{
    double keyness = 0;
    double BIC = 0;
    double log_ratio = 0;
    bool negative = false;
};
// False, with all values 0 (so the keyness has p value 1), when a count is below 0, a total is
// 0 or below, or a count is above its total.
[[nodiscard]] bool KeynessCalculated(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d,
                                     std::int64_t total64, TKeynessValues &out);

// KeynessCalculated into a key word's record: fills its two frequencies (a and b), keyness,
// BIC, log ratio and negative flag, and nothing else. On false those fields are 0.
[[nodiscard]] bool SLStatsCalculated(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d,
                                     std::int64_t total64, TSalienta_entry_rec &rec);

// The p value of a keyness (a G2 with one degree of freedom: the chi-square upper tail),
// signed like the keyness: 1 for 0, towards 0 (or -0) as |keyness| grows. NaN gives 1.
double PValueOfKeyness(double keyness);
