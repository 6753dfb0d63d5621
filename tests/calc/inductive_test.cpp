// SPDX-License-Identifier: GPL-3.0-or-later
#include "rectifier/inductive.h"
#include "report/numeric.h"

#include "tests/calc/report_values.h"
#include "tests/support/worked_examples.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

RectifierInput Defaults() {
    return RectifierInput{220, 50, 9, 1, 0.03};
}

} // namespace

TEST(Inductive, DefaultInputsSchemeZeroIntermediateValues) {
    const InductiveResult r = ComputeInductive(0, Defaults());
    EXPECT_NEAR(r.B, 1.189201, 1e-6);
    EXPECT_NEAR(r.W, 1.603230, 1e-6);
    EXPECT_NEAR(r.Rw, 1.698677, 1e-6);
    EXPECT_NEAR(r.Ls * 1000, 0.5192591, 1e-7);
    EXPECT_NEAR(r.U0, 11.800603, 1e-6);
    EXPECT_NEAR(r.U2, 13.098670, 1e-6);
    EXPECT_NEAR(r.L * 1000, 19.110, 1e-3);
    EXPECT_NEAR(r.q, 22.33333, 1e-5);
    EXPECT_NEAR(r.C, 2960.248, 1e-3);
    EXPECT_NEAR(r.Icr, 0.4997015, 1e-7);
    EXPECT_NEAR(r.Ri, 2.800603, 1e-6);
    EXPECT_NEAR(r.Ucr, 10.401137, 1e-6);
    EXPECT_NEAR(r.Uc, 18.521519, 1e-6);
}

struct PrintedCase {
    int scheme;
    std::vector<std::string> values;
};

void PrintTo(const PrintedCase &c, std::ostream *os) {
    *os << "scheme " << c.scheme;
}

class InductivePrinted : public testing::TestWithParam<PrintedCase> {};

TEST_P(InductivePrinted, DefaultInputs) {
    const std::string text = FormatInductiveResult(ComputeInductive(GetParam().scheme, Defaults()));
    EXPECT_EQ(PrintedValues(text), GetParam().values);
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, InductivePrinted,
    testing::Values(
        PrintedCase{0,
                    {"15.81", "13.10", "0.707", "0.060", "37.04", "0.50", "1.00", "0.300", "19.11",
                     "11.80", "18.52", "2960", "18.52", "2.80", "0.50", "10.40"}},
        PrintedCase{2,
                    {"15.79", "10.00", "0.580", "0.021", "24.50", "0.33", "1.00", "0.200", "4.78",
                     "11.70", "14.14", "1964", "14.14", "2.70", "0.50", "10.35"}}));

TEST(Inductive, SchemeZeroResultTextByteForByte) {
    EXPECT_EQ(FormatInductiveResult(ComputeInductive(0, Defaults())), worked::kInductiveResult);
}

TEST(Inductive, SixPulseSchemesShareChokeAndCapacitor) {
    for (const RectifierInput in : {Defaults(), RectifierInput{127, 400, 27, 2, 0.1},
                                    RectifierInput{380, 60, 48, 7.5, 0.08}}) {
        const InductiveResult r3 = ComputeInductive(3, in);
        for (const int s : {4, 5}) {
            const InductiveResult r = ComputeInductive(s, in);
            EXPECT_DOUBLE_EQ(r.L, r3.L) << "scheme " << s;
            EXPECT_DOUBLE_EQ(r.C, r3.C) << "scheme " << s;
        }
    }
}

TEST(Inductive, CriticalCurrentIsHalfTheRatedCurrentAndPulseCurrentIsA) {
    for (int s = 0; s < 6; ++s) {
        const RectifierInput in{230, 60, 15, 3.5, 0.1};
        const InductiveResult r = ComputeInductive(s, in);
        EXPECT_NEAR(r.Icr, in.A / (0.637 * 3.141592653589793), 1e-12) << "scheme " << s;
        EXPECT_DOUBLE_EQ(r.Ip, in.A);
    }
}

TEST(Inductive, RippleQuestionOnlyForThreePhaseFullWave) {
    for (int s = 0; s < 6; ++s) {
        EXPECT_EQ(InductiveAsksRipple(s, 0.03), s == 3 || s == 4) << "scheme " << s;
        EXPECT_FALSE(InductiveAsksRipple(s, 0.07)) << "scheme " << s;
        EXPECT_FALSE(InductiveAsksRipple(s, 0.2)) << "scheme " << s;
    }
}

TEST(Inductive, NonFiniteResultIsRefused) {
    // A ripple factor this small drives C beyond the range of a double.
    RectifierInput in = Defaults();
    in.P = 1e-320;
    EXPECT_THROW(ComputeInductive(0, in), NumericError);
}

TEST(Inductive, TinyRippleWidensTheCapacitanceLine) {
    RectifierInput in = Defaults();
    in.P = 1e-6;
    const std::string text = FormatInductiveResult(ComputeInductive(0, in));
    EXPECT_NE(text.find("  Емкость конденсатора, мкФ                    88807431\r\n"),
              std::string::npos)
        << text;
}
