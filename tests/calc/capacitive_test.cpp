// SPDX-License-Identifier: GPL-3.0-or-later
#include "rectifier/capacitive.h"
#include "report/numeric.h"

#include "tests/calc/report_values.h"
#include "tests/support/worked_examples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

RectifierInput Defaults() {
    return RectifierInput{220, 50, 9, 1, 0.03};
}

} // namespace

TEST(Capacitive, CoefficientRowsStartWithTheUnusedEntry) {
    ASSERT_EQ(CapacitiveCoefficients.size(), 7u);
    for (const CapacitiveRow &row : CapacitiveCoefficients)
        EXPECT_EQ(row[0], 0.0);
    // The values that differ from their neighbours.
    EXPECT_EQ(CapacitiveCoefficients[5][9], 2.44);
    EXPECT_EQ(CapacitiveCoefficients[5][4], 0.578);
    EXPECT_EQ(CapacitiveCoefficients[6][5], 0.193);
    EXPECT_EQ(CapacitiveCoefficients[6][6], 1.23);
    // The doubler counts as one pulse, like the half-wave scheme.
    EXPECT_EQ(CapacitiveCoefficients[3][3], 1.0);
    EXPECT_EQ(CapacitiveCoefficients[0][3], 1.0);
}

struct CapacitiveBisectionCase {
    int scheme;
    std::vector<double> midpoints; // every midpoint visited, in order
};

void PrintTo(const CapacitiveBisectionCase &c, std::ostream *os) {
    *os << "scheme " << c.scheme;
}

class CapacitiveBisection : public testing::TestWithParam<CapacitiveBisectionCase> {};

TEST_P(CapacitiveBisection, DefaultInputsVisitTheStatedMidpoints) {
    const CapacitiveResult r = ComputeCapacitive(GetParam().scheme, Defaults());
    std::vector<double> trace;
    const CutoffAngleResult cutoff = CutoffAngle(r.Ath, &trace);
    const std::vector<double> &expected = GetParam().midpoints;
    ASSERT_EQ(trace.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(trace[i], expected[i], 1e-7) << "midpoint " << i + 1;
    EXPECT_EQ(trace.front(), std::numbers::pi / 4);
    EXPECT_EQ(cutoff.midpoints, static_cast<int>(expected.size()));
    EXPECT_EQ(cutoff.theta, trace.back());
    EXPECT_EQ(r.midpoints, cutoff.midpoints);
    EXPECT_EQ(r.theta, cutoff.theta);
}

// Scheme 1 and scheme 6 halve the same intervals as scheme 0 while their roots
// (0.8344855 and 0.8275826) lie in them; the later midpoints of scheme 6 are the
// halves of its last brackets.
INSTANTIATE_TEST_SUITE_P(
    Schemes, CapacitiveBisection,
    testing::Values(
        CapacitiveBisectionCase{0,
                                {0.7853982, 1.1780972, 0.9817477, 0.8835729, 0.8344855, 0.8099419,
                                 0.8222137, 0.8283496, 0.8314176, 0.8298836, 0.8306506, 0.8310341}},
        CapacitiveBisectionCase{1, {0.7853982, 1.1780972, 0.9817477, 0.8835729, 0.8344855}},
        CapacitiveBisectionCase{6,
                                {0.7853982, 1.1780972, 0.9817477, 0.8835729, 0.8344855, 0.8099419,
                                 0.8222137, 0.8283496, 0.8252817, 0.8268156, 0.8275826}}));

TEST(Capacitive, DefaultInputsSchemeZeroIntermediateValues) {
    const CapacitiveResult r = ComputeCapacitive(0, Defaults());
    EXPECT_NEAR(r.Rw, 0.5581368, 1e-7);
    EXPECT_NEAR(r.r, 0.7581368, 1e-7);
    EXPECT_NEAR(r.Ath, 0.2646397, 1e-7);
    EXPECT_NEAR(r.theta, 0.8310341, 1e-7);
    EXPECT_NEAR(r.D, 2.137214, 1e-6);
    EXPECT_NEAR(r.Fth, 5.738228, 1e-6);
    EXPECT_NEAR(r.H, 11376.06, 1e-2);
    EXPECT_NEAR(r.E2, 9.468717, 1e-6);
    EXPECT_NEAR(r.C, 10003.53, 1e-2);
    EXPECT_NEAR(r.Um, 12.21483, 1e-5);
    EXPECT_NEAR(r.Im, 0.1320944, 1e-7);
}

TEST(Capacitive, DefaultInputsSchemeOneUsesTheMultiPulseCapacitanceCoefficient) {
    const CapacitiveResult r = ComputeCapacitive(1, Defaults());
    EXPECT_NEAR(r.theta, 0.8344855, 1e-7);
    EXPECT_NEAR(r.H, 20393.17, 1e-2);
}

TEST(Capacitive, DefaultInputsSchemeSixGiveANegativeCapacitance) {
    const CapacitiveResult r = ComputeCapacitive(6, Defaults());
    EXPECT_NEAR(r.theta, 0.8275826, 1e-7);
    EXPECT_EQ(r.midpoints, 11);
    EXPECT_LT(r.H, 0);
    const std::vector<std::string> printed = PrintedValues(FormatCapacitiveResult(r));
    ASSERT_EQ(printed.size(), 12u);
    EXPECT_EQ(printed[10], "-186");
}

struct CapacitivePrintedCase {
    int scheme;
    std::vector<std::string> values;
};

void PrintTo(const CapacitivePrintedCase &c, std::ostream *os) {
    *os << "scheme " << c.scheme;
}

class CapacitivePrinted : public testing::TestWithParam<CapacitivePrintedCase> {};

TEST_P(CapacitivePrinted, DefaultInputs) {
    const std::string text =
        FormatCapacitiveResult(ComputeCapacitive(GetParam().scheme, Defaults()));
    EXPECT_EQ(PrintedValues(text), GetParam().values);
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, CapacitivePrinted,
    testing::Values(CapacitivePrintedCase{0,
                                          {"18.0", "9.5", "2.14", "0.079", "26.8", "1.00", "5.74",
                                           "0.91", "0.132", "12.2", "10004", "3.70"}},
                    CapacitivePrintedCase{1,
                                          {"16.2", "9.5", "1.07", "0.070", "26.9", "0.50", "2.86",
                                           "0.45", "0.132", "12.3", "8825", "3.75"}}));

TEST(Capacitive, SchemeZeroResultTextByteForByte) {
    EXPECT_EQ(FormatCapacitiveResult(ComputeCapacitive(0, Defaults())), worked::kCapacitiveResult);
}

TEST(Capacitive, RippleQuestionOnlyForThreePhaseFullWaveAboveSevenPercent) {
    for (int s = 0; s < 7; ++s) {
        const bool threePhaseFullWave = s == 5 || s == 6;
        EXPECT_FALSE(CapacitiveAsksRipple(s, 0.03)) << "scheme " << s;
        EXPECT_FALSE(CapacitiveAsksRipple(s, 0.07)) << "scheme " << s;
        EXPECT_EQ(CapacitiveAsksRipple(s, 0.0701), threePhaseFullWave) << "scheme " << s;
        EXPECT_EQ(CapacitiveAsksRipple(s, 0.5), threePhaseFullWave) << "scheme " << s;
    }
}

TEST(Capacitive, RippleQuestionText) {
    EXPECT_EQ(kCapacitiveRippleQuestion, "Коэффициент пульсаций д.б. < 0.07\n\nПродолжить?");
}

TEST(Capacitive, ResidualThatIsNotANumberStopsAtTheFirstMidpoint) {
    for (const double Ath :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        const CutoffAngleResult c = CutoffAngle(Ath);
        EXPECT_EQ(c.midpoints, 1) << Ath;
        EXPECT_EQ(c.theta, std::numbers::pi / 4) << Ath;
    }
}

struct CapacitiveAthCase {
    double Ath;
    bool residualReachable; // whether double precision meets the residual test there
};

void PrintTo(const CapacitiveAthCase &c, std::ostream *os) {
    *os << "Ath " << c.Ath;
}

class CapacitiveExtremeAth : public testing::TestWithParam<CapacitiveAthCase> {};

TEST_P(CapacitiveExtremeAth, EndsAfterABoundedNumberOfMidpoints) {
    const double Ath = GetParam().Ath;
    std::vector<double> trace;
    const CutoffAngleResult c = CutoffAngle(Ath, &trace);
    EXPECT_LT(c.midpoints, 2000);
    ASSERT_EQ(trace.size(), static_cast<std::size_t>(c.midpoints));
    EXPECT_GT(c.theta, 0.0);
    EXPECT_LE(c.theta, std::numbers::pi / 2);
    // No midpoint is visited twice: the loop ends as soon as one repeats.
    for (std::size_t i = 1; i < trace.size(); ++i)
        EXPECT_NE(trace[i], trace[i - 1]) << "midpoint " << i + 1;
    const double f = std::tan(c.theta) - c.theta - Ath;
    if (!GetParam().residualReachable) {
        EXPECT_GT(std::fabs(f), 0.001 * Ath) << "the loop ended on the residual";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, CapacitiveExtremeAth,
    testing::Values(CapacitiveAthCase{1e13, true}, CapacitiveAthCase{1e-20, true},
                    CapacitiveAthCase{1e20, false}, CapacitiveAthCase{1e300, false},
                    CapacitiveAthCase{1e-300, false}, CapacitiveAthCase{0, true}));

struct CapacitiveVoltageCase {
    int scheme;
    double E;
};

void PrintTo(const CapacitiveVoltageCase &c, std::ostream *os) {
    *os << "scheme " << c.scheme << ", E " << c.E;
}

class CapacitiveExtremeVoltage : public testing::TestWithParam<CapacitiveVoltageCase> {};

TEST_P(CapacitiveExtremeVoltage, FiniteResultOrNumericError) {
    RectifierInput in = Defaults();
    in.E = GetParam().E;
    try {
        const CapacitiveResult r = ComputeCapacitive(GetParam().scheme, in);
        EXPECT_LT(r.midpoints, 2000);
        const std::string text = FormatCapacitiveResult(r);
        EXPECT_EQ(PrintedValues(text).size(), 12u);
        EXPECT_EQ(text.find("nan"), std::string::npos) << text;
        EXPECT_EQ(text.find("inf"), std::string::npos) << text;
    } catch (const NumericError &) {
        SUCCEED();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, CapacitiveExtremeVoltage,
    testing::Values(CapacitiveVoltageCase{0, 1e-13}, CapacitiveVoltageCase{0, 1e20},
                    CapacitiveVoltageCase{6, 1e-13}, CapacitiveVoltageCase{6, 1e20},
                    CapacitiveVoltageCase{0, 1e80}, CapacitiveVoltageCase{0, 1e-300}));
