// The statistics module against a plain reference written from the published definitions, on
// tables of contingency cells: small, large (totals above 2^31), with empty cells, and bad
// input that must give the defined "no value" instead of a NaN or a division trap.

#include "runtime/stats/maths_routines.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

using Real = long double;

// True when got agrees with want to 1e-9 relative (values within 1e-12 of 0 compare absolute).
::testing::AssertionResult Agrees(double got, Real want)
{
    const Real diff = std::fabs(Real(got) - want);
    // The floor of 1e-3 keeps a want near 0 from demanding an impossible relative match: for want
    // 0.0001 the allowed difference is 1e-9 x 1e-3 = 1e-12, while for want 80 it is 8e-8.
    const Real scale = std::max<Real>(std::fabs(want), 1e-3L);
    // The finiteness test makes a NaN or infinite got fail whatever want is.
    if (std::isfinite(got) && diff <= 1e-9L * scale)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got << ", want " << double(want)
                                         << " (relative " << double(diff / scale) << ")";
}

// ---------------------------------------------------------------------------------------------
// Plain reference of the eleven association measures. The contingency table of surface
// co-occurrence: O11 = f, R1 = f1 x S, C1 = f2, N; the expected counts E = R x C / N.

struct Cell
{
    Real o;
    Real e;
};

// First index: inside the node's spans (1) or outside them (2); second index: the collocate (1) or
// another word (2). The keyness test reuses the table with the study corpus as row 1 and the word
// as column 1.
struct Table
{
    Cell c11, c12, c21, c22;
};

// The joint count, two margins and the total fix the table, so the other cells come by
// subtraction. The small row, with o11 = 3, r1 = 10 x 2 = 20, c1 = 12 and n = 1000, gives observed
// 3, 17, 9, 971 and expected 0.24, 19.76, 11.76, 968.24; both sets add up to n, which must not be
// 0.
Table tableOf(Real o11, Real r1, Real c1, Real n)
{
    // Goes negative when the spans cover more than the corpus: 60 x 10 = 600 against n = 100 gives
    // r2 = -500 and a last cell of -515, which referenceG2 rejects.
    const Real r2 = n - r1;
    const Real c2 = n - c1;
    return {{o11, r1 * c1 / n},
            {r1 - o11, r1 * c2 / n},
            {c1 - o11, r2 * c1 / n},
            {n - r1 - c1 + o11, r2 * c2 / n}};
}

// Dunning's G2 = 2 sum O ln(O / E), or a negative number when a cell is negative.
Real referenceG2(const Table &t)
{
    Real sum = 0;
    for (const Cell &c : {t.c11, t.c12, t.c21, t.c22}) {
        if (c.o < 0)
            return -1;
        // An empty cell adds nothing, since x ln x tends to 0 with x. Skipping it also avoids 0 /
        // 0 when a margin is empty, as with f1 = N, where r2 and both its expected counts are 0.
        if (c.o > 0)
            sum += c.o * std::log(c.o / c.e);
    }
    return 2 * sum;
}

// The reference measure, or NAN where the definition gives no value.
Real referenceMeasure(int k, Real f, Real f1, Real f2, Real n, Real span)
{
    // Dice, the conditional probabilities and the Delta P pair use the plain f1 instead of this
    // widened margin. In the typical row r1 = 1200 x 10 = 12000 and e11 = 12000 x 800 / 1000000 =
    // 9.6.
    const Real r1 = f1 * span;
    const Real e11 = r1 * f2 / n;
    switch (k) {
    case rs_Dice:
        return 2 * f / (f1 + f2);
    case rs_MI:
        // This is log2(O11 / E11); f = 0 would make it minus infinity, hence no value. Small row:
        // 3 x 1000 / (10 x 2 x 12) = 12.5, so about 3.64.
        return f > 0 ? std::log2(f * n / (f1 * span * f2)) : NAN;
    case rs_MI3:
        return f > 0 ? std::log2(f * f * f * n / (f1 * span * f2)) : NAN;
    case rs_Z:
        // Needs no test for f = 0, because the divisor comes from the expected count: zero_joint
        // has e11 = 500 x 70 / 100000 = 0.35 and gets about -0.59.
        return (f - e11) / std::sqrt(e11);
    case rs_LogLikelihood: {
        const Real g2 = referenceG2(tableOf(f, r1, f2, n));
        return g2 >= 0 ? g2 : NAN;
    }
    case rs_T:
        // Here the divisor comes from the observed count, so f = 0 has to be excluded.
        return f > 0 ? (f - e11) / std::sqrt(f) : NAN;
    case rs_LogRatio: {
        // Hardie's log ratio: relative frequency of the collocate inside the node's spans over
        // that outside them; a zero frequency counts as 0.5.
        const Real inside = f > 0 ? f : 0.5L;
        const Real outsideCount = f2 - f;
        // No value when the joint count exceeds the collocate's frequency or when the spans leave
        // nothing outside them: n - r1 is 0 for node_is_whole_corpus and -500 for
        // spans_exceed_corpus.
        if (outsideCount < 0 || n - r1 <= 0)
            return NAN;
        const Real outside = outsideCount > 0 ? outsideCount : 0.5L;
        // Small row: (3 / 20) / (9 / 980) is about 16.3, so the log ratio is about 4.03.
        return std::log2((inside / r1) / (outside / (n - r1)));
    }
    case rs_CondProbA:
        // Divides by f1 and not by R1, so the result can exceed 1 when a node has several
        // collocates in its spans: joint_fills_collocate gives 70 / 50 = 1.4.
        return f / f1;
    case rs_CondProbB:
        return f / f2;
    // With f1 = N nothing is left outside the node and the second term would divide by 0. Small
    // row: 3 / 10 - 9 / 990, about 0.291.
    case rs_DeltaPA:
        // P(collocate | node) - P(collocate | not node).
        return n > f1 ? f / f1 - (f2 - f) / (n - f1) : NAN;
    case rs_DeltaPB:
        return n > f2 ? f / f2 - (f1 - f) / (n - f2) : NAN;
    }
    return NAN;
}

struct RelationRow
{
    const char *name;
    std::int64_t f, f1, f2, n;
    int left, right;
    bool valid; // false: every measure gives NoStatisticValue
};

// In huge_counts f x N is 1.35e22, beyond the signed 64-bit limit of about 9.2e18, so that product
// cannot be taken in integers. The names become test names, so they must be unique and hold just
// letters, digits and underscores.
const RelationRow kRelationRows[] = {
    {"small", 3, 10, 12, 1000, 1, 1, true},
    {"single_pair_no_span", 1, 1, 1, 10, 0, 0, true},
    {"typical", 40, 1200, 800, 1000000, 5, 5, true},
    {"attracted", 250, 400, 900, 2000000, 4, 4, true},
    {"repelled", 2, 30000, 25000, 1000000, 5, 5, true},
    {"total_above_2_to_31", 12000, 30000000, 900000, 5000000000LL, 5, 5, true},
    {"huge_counts", 1500000000LL, 2000000000LL, 2100000000LL, 9000000000000LL, 5, 5, true},
    {"zero_joint", 0, 50, 70, 100000, 5, 5, true},
    {"joint_fills_collocate", 70, 50, 70, 100000, 5, 5, true},  // O21 = 0
    {"joint_fills_node_spans", 20, 2, 500, 100000, 5, 5, true}, // O12 = 0
    {"last_cell_empty", 5, 10, 95, 100, 0, 1, true},            // O22 = 0
    {"node_is_whole_corpus", 3, 100, 3, 100, 0, 1, true},       // f1 = N
    {"spans_exceed_corpus", 5, 60, 20, 100, 5, 5, true},        // R1 > N
    {"asymmetric_span", 9, 300, 200, 50000, 0, 4, true},
    {"negative_spans", 2, 5, 5, 100, -3, -3, true},
    {"zero_total", 1, 1, 1, 0, 5, 5, false},
    {"negative_total", 1, 1, 1, -10, 5, 5, false},
    {"node_frequency_zero", 0, 0, 5, 100, 5, 5, false},
    {"collocate_frequency_zero", 0, 5, 0, 100, 5, 5, false},
    {"node_above_total", 2, 101, 5, 100, 5, 5, false},
    {"collocate_above_total", 2, 5, 101, 100, 5, 5, false},
    {"negative_joint", -1, 5, 5, 100, 5, 5, false},
};

class Relationship : public ::testing::TestWithParam<RelationRow>
{
};

TEST_P(Relationship, AgreesWithTheReferenceOrGivesNoValue)
{
    const RelationRow &r = GetParam();
    // A negative side counts as 0 and the sum is at least 1, so 5 and 5 give 10, 0 and 4 give 4,
    // and both 0 and 0 and -3 and -3 give 1. The tested function receives the raw sides and must
    // reach the same span itself.
    const Real span = std::max<Real>(1, Real(std::max(0, r.left)) + Real(std::max(0, r.right)));
    for (int k = 0; k < RelationshipStatsCount; ++k) {
        SCOPED_TRACE("measure " + std::to_string(k));
        const double got = RelationshipComputation(k, r.f, r.f1, r.f2, r.n, r.left, r.right);
        // "No value" must also come back as an ordinary finite number. Being an ASSERT, a failure
        // here ends the row and leaves its later measures unchecked.
        ASSERT_TRUE(std::isfinite(got));
        if (!r.valid) {
            EXPECT_EQ(got, NoStatisticValue);
            continue;
        }
        const Real want = referenceMeasure(k, r.f, r.f1, r.f2, r.n, span);
        // NaN compares unequal to everything, itself included, so the reference's missing value
        // needs isnan and is then matched to NoStatisticValue.
        if (std::isnan(want)) {
            EXPECT_EQ(got, NoStatisticValue);
        } else {
            EXPECT_TRUE(Agrees(got, want));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cells, Relationship, ::testing::ValuesIn(kRelationRows),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(Relationship, MeasureNumbersOutsideTheTableGiveNoValue)
{
    EXPECT_EQ(RelationshipComputation(-1, 3, 10, 12, 1000, 1, 1), NoStatisticValue);
    // Valid numbers run from 0 to RelationshipStatsCount - 1, so the count itself is the first one
    // past the end.
    EXPECT_EQ(RelationshipComputation(RelationshipStatsCount, 3, 10, 12, 1000, 1, 1),
              NoStatisticValue);
    EXPECT_TRUE(RelationshipAsString(RelationshipStatsCount).isEmpty());
    for (int k = 0; k < RelationshipStatsCount; ++k)
        EXPECT_FALSE(RelationshipAsString(k).isEmpty()) << k;
}

// Equal margins and a span of 1 keep the numbers checkable by hand: E11 = 10 x 10 / 1000 = 0.1,
// Dice is 16 / 20 and MI is log2(8 / 0.1).
TEST(Relationship, NumbersFollowTheMeasureOrder)
{
    // A strongly attracted pair: each measure by its number is the one its name says.
    const auto m = [](int k) { return RelationshipComputation(k, 8, 10, 10, 1000, 0, 1); };
    EXPECT_DOUBLE_EQ(m(rs_Dice), 0.8);
    EXPECT_DOUBLE_EQ(m(rs_MI), std::log2(80.0));
    EXPECT_DOUBLE_EQ(m(rs_MI3), std::log2(512.0 / 0.1));
    EXPECT_DOUBLE_EQ(m(rs_CondProbA), 0.8);
    EXPECT_DOUBLE_EQ(m(rs_CondProbB), 0.8);
    EXPECT_DOUBLE_EQ(m(rs_T), (8 - 0.1) / std::sqrt(8.0));
    EXPECT_DOUBLE_EQ(m(rs_Z), (8 - 0.1) / std::sqrt(0.1));
    EXPECT_DOUBLE_EQ(m(rs_DeltaPA), 0.8 - 2.0 / 990.0);
}

// ---------------------------------------------------------------------------------------------
// Keyness: the 2 x 2 table of a word in a study corpus (a of c) and a reference corpus (b of d).

struct KeynessRow
{
    const char *name;
    std::int64_t a, b, c, d, total64;
    bool valid;
    // Left at 0, these make the test fall back on c and d.
    std::int64_t realC = 0, realD = 0; // the totals used when one stands at the maximum
};

// Where c or d is TotalAtMaximum, total64 carries the true size of that corpus, and realC or realD
// repeats it for the reference.
const KeynessRow kKeynessRows[] = {
    {"positive", 120, 40, 100000, 1000000, 0, true},
    {"negative", 5, 900, 100000, 1000000, 0, true},
    {"small", 2, 1, 10, 20, 0, true},
    {"equal_rates", 10, 100, 1000, 10000, 0, true},
    {"absent_from_reference", 30, 0, 50000, 800000, 0, true},
    {"absent_from_study", 0, 60, 50000, 800000, 0, true},
    {"absent_from_both", 0, 0, 50000, 800000, 0, true},
    {"word_is_whole_study", 500, 10, 500, 9000, 0, true},
    {"study_total_at_maximum", 90000, 3000, TotalAtMaximum, 400000000, 6000000000LL, true,
     6000000000LL, 400000000},
    {"reference_total_at_maximum", 4000, 700000, 3000000, TotalAtMaximum, 7500000000LL, true,
     3000000, 7500000000LL},
    {"zero_study_total", 0, 5, 0, 1000, 0, false},
    {"zero_reference_total", 5, 0, 1000, 0, 0, false},
    {"count_above_study_total", 1001, 5, 1000, 1000, 0, false},
    {"count_above_reference_total", 5, 1001, 1000, 1000, 0, false},
    {"negative_count", -1, 5, 1000, 1000, 0, false},
};

class Keyness : public ::testing::TestWithParam<KeynessRow>
{
};

TEST_P(Keyness, AgreesWithTheReference)
{
    const KeynessRow &r = GetParam();
    TKeynessValues v;
    TSalienta_entry_rec rec;
    // Arbitrary non-zero marks, so that an overwrite by the calculation would show.
    rec.n_texts = 7;
    rec.other_n_texts = 9;
    const bool ok = KeynessCalculated(r.a, r.b, r.c, r.d, r.total64, v);
    // Both entry points get the same input and must agree on success as well as on the values.
    EXPECT_EQ(SLStatsCalculated(r.a, r.b, r.c, r.d, r.total64, rec), ok);
    // The record takes the values and leaves the text counts to its caller.
    EXPECT_EQ(rec.n_texts, 7);
    EXPECT_EQ(rec.other_n_texts, 9);
    // The record is compared after narrowing v to float, which lets the comparison be exact.
    EXPECT_EQ(rec.keyness, float(v.keyness));
    EXPECT_EQ(rec.BIC, float(v.BIC));
    EXPECT_EQ(rec.log_ratio, float(v.log_ratio));
    EXPECT_EQ(rec.negative, v.negative ? 1 : 0);
    // Refused input must yield zeros, and a keyness of 0 has a p-value of 1. The early return also
    // keeps the reference below from dividing by a zero total.
    if (!r.valid) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(v.keyness, 0.0);
        EXPECT_EQ(v.BIC, 0.0);
        EXPECT_EQ(v.log_ratio, 0.0);
        EXPECT_EQ(rec.freq, 0);
        EXPECT_EQ(rec.ref_freq, 0);
        EXPECT_EQ(PValueOfKeyness(rec.keyness), 1.0);
        return;
    }
    ASSERT_TRUE(ok);
    const Real a = r.a;
    const Real b = r.b;
    const Real c = r.realC ? r.realC : r.c;
    const Real d = r.realD ? r.realD : r.d;
    // With row total c and column total a + b, the subtraction in tableOf gives c - a, b and d - b
    // for the other three cells.
    const Real g2 = referenceG2(tableOf(a, c, a + b, c + d));
    // Strictly less, so equal_rates (10 / 1000 against 100 / 10000) counts as not negative.
    const bool negative = a / c < b / d;
    EXPECT_EQ(v.negative, negative);
    EXPECT_TRUE(Agrees(v.keyness, negative ? -g2 : g2));
    // The unsigned G2 goes in here, so under-use and over-use of equal strength get the same BIC.
    EXPECT_TRUE(Agrees(v.BIC, g2 - std::log(c + d)));
    // The positive row gives 0.0012 / 0.00004 = 30, about 4.91. With both counts at 0 the halves
    // cancel and the corpus sizes remain: absent_from_both gives log2(800000 / 50000) = 4 although
    // its keyness is 0.
    EXPECT_TRUE(
        Agrees(v.log_ratio, std::log2(((a > 0 ? a : 0.5L) / c) / ((b > 0 ? b : 0.5L) / d))));
    EXPECT_EQ(rec.freq, r.a);
    EXPECT_EQ(rec.ref_freq, r.b);
    const double p = PValueOfKeyness(v.keyness);
    EXPECT_TRUE(std::isfinite(p));
    // The p-value carries the direction in its sign; signbit still sees it where the value has
    // shrunk to -0.0.
    EXPECT_EQ(std::signbit(p), std::signbit(v.keyness));
    EXPECT_LE(std::fabs(p), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Cells, Keyness, ::testing::ValuesIn(kKeynessRows),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(Keyness, PValuesAreTheChiSquareTailWithOneDegreeOfFreedom)
{
    // The published critical values of chi-square with one degree of freedom.
    const struct
    {
        double statistic;
        double p;
    } rows[] = {{0.0, 1.0},
                {3.841458820694124, 0.05},
                {6.634896601021214, 0.01},
                {10.827566170662733, 0.001},
                {15.136705226623606, 0.0001}};
    for (const auto &r : rows) {
        // The smallest p, 0.0001, lies under the floor in Agrees and so is held to 1e-12 absolute.
        EXPECT_TRUE(Agrees(PValueOfKeyness(r.statistic), r.p)) << r.statistic;
        if (r.statistic > 0) {
            EXPECT_TRUE(Agrees(PValueOfKeyness(-r.statistic), -r.p)) << r.statistic;
        }
    }
    EXPECT_EQ(PValueOfKeyness(NAN), 1.0);
    // The tail is far below the smallest double here and must come out as exactly 0.
    EXPECT_EQ(PValueOfKeyness(1e300), 0.0);
}

// ---------------------------------------------------------------------------------------------

struct ThresholdCase
{
    const char *name;
    std::vector<std::pair<int, float>> tested; // measure, minimum
    bool oneSuffices;
    std::vector<std::pair<int, float>> values; // measures changed from 10
    bool passes;
};

TEST(RelationshipThresholds, PassWhenEveryOrOneTestedMeasureReachesItsMinimum)
{
    const float none = float(NoStatisticValue);
    // The minimum of -1e9 lies below -999998, so a bare comparison would pass "no joint
    // frequency"; such values have to be recognised as not applicable first. With nothing tested,
    // the row passes whatever it holds.
    const std::vector<ThresholdCase> cases{
        {"nothing tested", {}, false, {{1, none}}, true},
        {"all reach", {{1, 3.0f}, {5, 2.0f}}, false, {}, true},
        {"at the minimum", {{1, 10.0f}}, false, {}, true},
        {"one below", {{1, 3.0f}, {5, 20.0f}}, false, {}, false},
        {"one below, one suffices", {{1, 3.0f}, {5, 20.0f}}, true, {}, true},
        {"all below, one suffices", {{1, 30.0f}, {5, 20.0f}}, true, {}, false},
        {"no value", {{1, -1e9f}}, false, {{1, none}}, false},
        {"no joint frequency", {{1, -1e9f}}, true, {{1, -999998.0f}}, false},
        {"untested value ignored", {{2, 0.0f}}, false, {{1, none}}, true},
    };
    for (const ThresholdCase &c : cases) {
        // Value-initialisation clears all the checks, so each case tests just the measures it
        // lists.
        TConcgramMutualChecks checks{};
        for (const auto &[k, minimum] : c.tested) {
            checks.checked[k] = 1;
            checks.minimum[k] = minimum;
        }
        checks.one_measure_suffices = c.oneSuffices ? 1 : 0;
        std::vector<float> values(RelationshipStatsCount, 10.0f);
        for (const auto &[k, v] : c.values)
            values[std::size_t(k)] = v;
        EXPECT_EQ(PassesRelationshipThresholdTests(checks, values), c.passes) << c.name;
    }
    // A short row counts its missing measures as not applicable.
    TConcgramMutualChecks last{};
    // The row holds measures 0 to 2, so measure 10 must be seen as missing instead of being read
    // past the end.
    last.checked[10] = 1;
    EXPECT_FALSE(PassesRelationshipThresholdTests(last, std::vector<float>(3, 1.0f)));
}

TEST(RelationshipThresholds, RequirementsNameEachTestedMeasure)
{
    TConcgramMutualChecks checks{};
    EXPECT_TRUE(RelationshipRequirements(checks).isEmpty());
    checks.checked[rs_MI] = 1;
    checks.minimum[rs_MI] = 3.0f;
    checks.checked[rs_T] = 1;
    checks.minimum[rs_T] = 2.5f;
    // Tested measures appear in number order, with three decimals, joined by the word that matches
    // one_measure_suffices.
    const QString both = RelationshipAsString(rs_MI) + QStringLiteral(" >= 3.000 and ") +
                         RelationshipAsString(rs_T) + QStringLiteral(" >= 2.500");
    EXPECT_EQ(RelationshipRequirements(checks), both);
    checks.one_measure_suffices = 1;
    EXPECT_TRUE(RelationshipRequirements(checks).contains(QStringLiteral(" or ")));
}

TEST(Dice, IsTwiceTheSharedOverTheSum)
{
    EXPECT_FLOAT_EQ(Dice_Coefficient(3, 4, 8), 0.5f);
    EXPECT_FLOAT_EQ(Dice_Coefficient(5, 5, 5), 1.0f);
    EXPECT_FLOAT_EQ(Dice_Coefficient(0, 5, 7), 0.0f);
    // Twice the joint count is 6000000000, more than 32 bits hold; 6 / 8 = 0.75.
    EXPECT_FLOAT_EQ(Dice_Coefficient(3000000000LL, 4000000000LL, 4000000000LL), 0.75f);
    EXPECT_EQ(Dice_Coefficient(0, 0, 0), 0.0f);
    // The frequencies cancel to a sum of 0, which would otherwise be the divisor.
    EXPECT_EQ(Dice_Coefficient(3, -2, 2), 0.0f);
}

// Juilland's D from its definition: 1 - (population sd / mean) / sqrt(n - 1).
Real referenceJuilland(const std::vector<double> &v)
{
    Real mean = 0;
    for (const double x : v)
        mean += x;
    mean /= Real(v.size());
    Real squares = 0;
    for (const double x : v)
        squares += (x - mean) * (x - mean);
    // Needs at least two values and a non-zero mean. For 1, 2, 3, 4 the mean is 2.5 and the
    // deviation about 1.118, so D is 1 - 0.447 / 1.732, about 0.742.
    return 1 - std::sqrt(squares / Real(v.size())) / mean / std::sqrt(Real(v.size() - 1));
}

TEST(Dispersion, IsJuillandsD)
{
    const std::vector<std::vector<double>> rows = {{1, 2, 3, 4}, {10, 10, 10, 10, 10}, {0, 0, 9, 0},
                                                   {5, 0},       {1e9, 3e9, 2e9},      {0.5, 7, 3}};
    for (const auto &v : rows)
        EXPECT_TRUE(Agrees(DispersionValue(v), referenceJuilland(v))) << v.size();
    EXPECT_DOUBLE_EQ(DispersionValue(std::vector<double>{10, 10, 10}), 1.0);
    // All in one part is the lower end: the deviation is sqrt(2) times the mean, and dividing by
    // sqrt(3 - 1) leaves 1 - 1 = 0.
    EXPECT_DOUBLE_EQ(DispersionValue(std::vector<double>{0, 0, 4}), 0.0);
    // Nothing to disperse: no division by a mean or count of 0.
    EXPECT_EQ(DispersionValue(std::vector<double>{}), 0.0);
    // One value would make the divisor sqrt(n - 1) equal to 0.
    EXPECT_EQ(DispersionValue(std::vector<double>{7}), 0.0);
    EXPECT_EQ(DispersionValue(std::vector<double>{0, 0, 0}), 0.0);
}

TEST(RelativeEntropy, RunsFromOneFormToEvenForms)
{
    // Four equal forms have an entropy of 2 bits, and the maximum log2 4 is also 2.
    EXPECT_DOUBLE_EQ(RelativeEntropy(std::vector<double>{5, 5, 5, 5}), 1.0);
    // Forms with a count of 0 must add nothing rather than 0 x log2 0, which is NaN.
    EXPECT_DOUBLE_EQ(RelativeEntropy(std::vector<double>{9, 0, 0}), 0.0);
    // Two forms 3:1: -(3/4 log2 3/4 + 1/4 log2 1/4) over log2 2.
    EXPECT_NEAR(RelativeEntropy(std::vector<double>{3, 1}), 0.8112781244591328, 1e-12);
    // Nothing to spread: no division by log2 1 or by a total of 0.
    EXPECT_EQ(RelativeEntropy(std::vector<double>{4}), 0.0);
    EXPECT_EQ(RelativeEntropy(std::vector<double>{0, 0}), 0.0);
    EXPECT_EQ(RelativeEntropy(std::vector<double>{-3, 0}), 0.0);
}

TEST(Shares, PercentOrPerMillionOfATotal)
{
    EXPECT_DOUBLE_EQ(PercentageOfTotal(1, 4), 25.0);
    // The flag picks the factor: 3 / 1000 is 0.3 with 100 and 3000 with 1000000.
    EXPECT_DOUBLE_EQ(AsPercentOrPPMOfTotal(3, 1000, false), 0.3);
    EXPECT_DOUBLE_EQ(AsPercentOrPPMOfTotal(3, 1000, true), 3000.0);
    EXPECT_DOUBLE_EQ(AsPercentOrPPMOfTotal(5e9, 1e10, true), 500000.0);
    EXPECT_EQ(PercentageOfTotal(5, 0), 0.0);
    // A negative total is treated like 0 and gives no share.
    EXPECT_EQ(AsPercentOrPPMOfTotal(5, -1, true), 0.0);
}

} // namespace
