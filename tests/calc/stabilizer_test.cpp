// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/numeric.h"
#include "stabilizer/stabilizer.h"

#include "tests/calc/report_values.h"
#include "tests/support/worked_examples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

StabilizerInput Defaults() {
    return StabilizerInput{27, 5, 10, 0.01, 1, 3, 0.1};
}

StabilizerInput StepUpExample() {
    StabilizerInput in = Defaults();
    in.E2 = 12;
    in.E1 = 27;
    return in;
}

// The worked examples carry about six significant digits.
double Tolerance(double expected) {
    return 1e-6 * std::max(1.0, std::abs(expected));
}

// The values of the report lines; the top rule of the filter table begins with two
// blanks as well but carries none.
std::vector<std::string> ReportValues(const std::string &text) {
    std::vector<std::string> values = PrintedValues(text);
    std::erase(values, "");
    return values;
}

const char *TypeName(StabilizerType type) {
    switch (type) {
    case StabilizerType::StepDown:
        return "step-down";
    case StabilizerType::Inverting:
        return "inverting";
    case StabilizerType::StepUp:
        return "step-up";
    }
    return "?";
}

} // namespace

struct WorkedCase {
    const char *name;
    StabilizerType type;
    StabilizerInput in;
    // L, IL, ICmax, IC, ID, dIL, UCE, PT, PD, UR, Iin, Eta
    std::vector<double> values;
    std::optional<double> Cin;
    std::optional<double> Cf;
    std::vector<std::string> printed;
};

void PrintTo(const WorkedCase &c, std::ostream *os) {
    *os << c.name;
}

class StabilizerWorkedExample : public testing::TestWithParam<WorkedCase> {};

TEST_P(StabilizerWorkedExample, ValuesAndPrintedFields) {
    const WorkedCase &c = GetParam();
    const StabilizerCalculation calc = ComputeStabilizer(c.in, c.type);
    const StabilizerResult &r = calc.result;
    const std::vector<double> got = {r.L,   r.IL, r.ICmax, r.IC, r.ID,  r.dIL,
                                     r.UCE, r.PT, r.PD,    r.UR, r.Iin, r.Eta};
    const char *names[] = {"L",   "IL", "ICmax", "IC", "ID",  "dIL",
                           "UCE", "PT", "PD",    "UR", "Iin", "Eta"};
    ASSERT_EQ(c.values.size(), got.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], c.values[i], Tolerance(c.values[i])) << names[i];
    if (c.Cin) {
        EXPECT_NEAR(r.Cin, *c.Cin, Tolerance(*c.Cin)) << "Cin";
    }
    if (c.Cf) {
        EXPECT_NEAR(r.Cf, *c.Cf, Tolerance(*c.Cf)) << "Cf";
    }
    EXPECT_EQ(calc.filter.has_value(), c.type == StabilizerType::StepDown);

    EXPECT_EQ(ReportValues(FormatStabilizerResult(c.type, calc)), c.printed);
}

INSTANTIATE_TEST_SUITE_P(
    Types, StabilizerWorkedExample,
    testing::Values(WorkedCase{"step_down_defaults",
                               StabilizerType::StepDown,
                               Defaults(),
                               {0.203704, 3, 4, 1.290994, 2.444444, 1, 27, 2.918126, 1.593416, 27,
                                0.722650, 0.768776},
                               {},
                               {},
                               {"993.52", "0.20", "3.00", "4.00", "1.29", "2.44", "1.00", "27.00",
                                "2.92", "1.59", "27.00", "0.72", "0.77"}},
                    // PD = 2.025 in decimal: the double computed lies just below it.
                    WorkedCase{"inverting_defaults",
                               StabilizerType::Inverting,
                               Defaults(),
                               {0.177979, 4.885909, 6.071094, 1.405457, 3, 1.185185, 32, 3.587428,
                                2.025, 32, 0.763423, 0.727716},
                               17.361111,
                               4687.5,
                               {"17", "4688", "0.18", "4.89", "6.07", "1.41", "3.00", "1.19",
                                "32.00", "3.59", "2.02", "32.00", "0.76", "0.73"}},
                    WorkedCase{"step_up_12_to_27",
                               StabilizerType::StepUp,
                               StepUpExample(),
                               {0.148148, 9.517978, 11.767978, 5.031153, 3, 2.25, 27, 32.149067,
                                1.066667, 27, 9.517978, 0.709184},
                               {},
                               16666.667,
                               {"16667", "0.15", "9.52", "11.77", "5.03", "3.00", "2.25", "27.00",
                                "32.15", "1.07", "27.00", "9.52", "0.71"}}),
    [](const testing::TestParamInfo<WorkedCase> &info) { return info.param.name; });

TEST(Stabilizer, StepUpChokeCurrentEqualsInputCurrent) {
    for (const StabilizerInput in :
         {StepUpExample(), StabilizerInput{5, 12, 50, 0.05, 0.2, 1.5, 0.1},
          StabilizerInput{24, 48, 100, 0.1, 0.5, 2, 0.05}}) {
        const StabilizerResult r = ComputeStabilizer(in, StabilizerType::StepUp).result;
        EXPECT_NEAR(r.IL, r.Iin, 1e-12 * r.Iin);
    }
}

TEST(Stabilizer, InvertingPdIsTheDoubleBelowTheTie) {
    // 2.025 has no exact double: the nearest, 2.02499999999999991..., prints 2.02,
    // the next one up, 2.02500000000000036..., would print 2.03.
    const StabilizerResult r = ComputeStabilizer(Defaults(), StabilizerType::Inverting).result;
    EXPECT_EQ(r.PD, 2.025);
}

struct TextCase {
    const char *name;
    StabilizerType type;
    StabilizerInput in;
    std::vector<std::string> accepted; // more than one where a tie may print either way
};

void PrintTo(const TextCase &c, std::ostream *os) {
    *os << c.name;
}

class StabilizerText : public testing::TestWithParam<TextCase> {};

TEST_P(StabilizerText, ByteForByte) {
    const TextCase &c = GetParam();
    const std::string text = FormatStabilizerResult(c.type, ComputeStabilizer(c.in, c.type));
    EXPECT_NE(std::find(c.accepted.begin(), c.accepted.end(), text), c.accepted.end()) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Types, StabilizerText,
    testing::Values(TextCase{"step_down_defaults",
                             StabilizerType::StepDown,
                             Defaults(),
                             {worked::StepDownResult(worked::kStepDownRow2Of40),
                              worked::StepDownResult(worked::kStepDownRow2Of41)}},
                    TextCase{"inverting_defaults",
                             StabilizerType::Inverting,
                             Defaults(),
                             {std::string(worked::kInvertingResult)}},
                    TextCase{"step_up_12_to_27",
                             StabilizerType::StepUp,
                             StepUpExample(),
                             {std::string(worked::kStepUpResult)}}),
    [](const testing::TestParamInfo<TextCase> &info) { return info.param.name; });

TEST(Stabilizer, EfficiencyLineIsLabelBlanksAndValue) {
    const std::string text = FormatStabilizerResult(
        StabilizerType::StepDown, ComputeStabilizer(Defaults(), StabilizerType::StepDown));
    const std::string last = "  КПД" + std::string(42 + 2, ' ') + "0.77\r\n";
    ASSERT_GE(text.size(), last.size());
    EXPECT_EQ(text.substr(text.size() - last.size()), last);
}

TEST(Stabilizer, OutputTooCloseToInputIsRefused) {
    StabilizerInput in = Defaults();
    in.E2 = 10;
    in.E1 = 9.9;
    ASSERT_TRUE(StabilizerInputPositive(in));
    ASSERT_FALSE(StabilizerVoltageError(in, StabilizerType::StepDown).has_value());
    try {
        ComputeStabilizer(in, StabilizerType::StepDown);
        FAIL() << "no refusal";
    } catch (const StabilizerRefused &e) {
        EXPECT_STREQ(e.what(), "Выходное напряжение слишком близко к входному: коэффициент "
                               "сглаживания фильтра не положителен");
    }
    // The other types have no filter and compute these voltages.
    EXPECT_NO_THROW(ComputeStabilizer(in, StabilizerType::Inverting));
}

enum class Outcome { Result, Refused, NotFinite };

struct ExtremeCase {
    const char *name;
    StabilizerType type;
    StabilizerInput in;
    Outcome outcome;
};

void PrintTo(const ExtremeCase &c, std::ostream *os) {
    *os << c.name << " (" << TypeName(c.type) << ")";
}

class StabilizerExtreme : public testing::TestWithParam<ExtremeCase> {};

TEST_P(StabilizerExtreme, EndsInAResultOrAnError) {
    const ExtremeCase &c = GetParam();
    switch (c.outcome) {
    case Outcome::Result: {
        const StabilizerCalculation calc = ComputeStabilizer(c.in, c.type);
        const std::string text = FormatStabilizerResult(c.type, calc);
        // The coefficient or the capacitor lines, then the twelve shared lines.
        const std::size_t lines = c.type == StabilizerType::Inverting ? 14 : 13;
        const std::vector<std::string> values = ReportValues(text);
        EXPECT_EQ(values.size(), lines) << text;
        for (const std::string &v : values)
            EXPECT_EQ(v.find_first_not_of("0123456789.-"), std::string::npos) << v;
        break;
    }
    case Outcome::Refused:
        EXPECT_THROW(ComputeStabilizer(c.in, c.type), StabilizerRefused);
        break;
    case Outcome::NotFinite:
        EXPECT_THROW(ComputeStabilizer(c.in, c.type), NumericError);
        break;
    }
}

namespace {

StabilizerInput With(StabilizerInput in, int F, double UP) {
    in.F = F;
    in.UP = UP;
    return in;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(
    Inputs, StabilizerExtreme,
    testing::Values(ExtremeCase{"max_F_down", StabilizerType::StepDown,
                                With(Defaults(), INT_MAX, 0.01), Outcome::Result},
                    ExtremeCase{"max_F_inv", StabilizerType::Inverting,
                                With(Defaults(), INT_MAX, 0.01), Outcome::Result},
                    ExtremeCase{"max_F_up", StabilizerType::StepUp,
                                With(StepUpExample(), INT_MAX, 0.01), Outcome::Result},
                    ExtremeCase{"tiny_UP_down", StabilizerType::StepDown,
                                With(Defaults(), 10, 1e-300), Outcome::Result},
                    ExtremeCase{"tiny_UP_inv", StabilizerType::Inverting,
                                With(Defaults(), 10, 1e-300), Outcome::Result},
                    ExtremeCase{"tiny_UP_up", StabilizerType::StepUp,
                                With(StepUpExample(), 10, 1e-300), Outcome::Result},
                    ExtremeCase{"max_F_tiny_UP_down", StabilizerType::StepDown,
                                With(Defaults(), INT_MAX, 1e-300), Outcome::Result},
                    ExtremeCase{"max_F_tiny_UP_inv", StabilizerType::Inverting,
                                With(Defaults(), INT_MAX, 1e-300), Outcome::Result},
                    ExtremeCase{"least_UP_down", StabilizerType::StepDown,
                                With(Defaults(), 10, 5e-324), Outcome::NotFinite},
                    ExtremeCase{"least_UP_inv", StabilizerType::Inverting,
                                With(Defaults(), 10, 5e-324), Outcome::NotFinite},
                    ExtremeCase{"least_UP_up", StabilizerType::StepUp,
                                With(StepUpExample(), 10, 5e-324), Outcome::NotFinite},
                    ExtremeCase{"least_YM_down", StabilizerType::StepDown,
                                StabilizerInput{27, 5, 10, 0.01, 5e-324, 3, 0.1},
                                Outcome::NotFinite},
                    ExtremeCase{"close_voltages_max_F_down", StabilizerType::StepDown,
                                StabilizerInput{10, 9.9, INT_MAX, 1e-300, 1, 3, 0.1},
                                Outcome::Refused}),
    [](const testing::TestParamInfo<ExtremeCase> &info) { return info.param.name; });

TEST(Stabilizer, MaximumFrequencyDoublesWithoutOverflow) {
    // 2F = 4294967294 kHz, beyond the int range.
    const StabilizerResult r =
        ComputeStabilizer(With(Defaults(), INT_MAX, 0.01), StabilizerType::StepDown).result;
    EXPECT_NEAR(r.L, 110.0 / (4294967294.0 * 27), 1e-6 * r.L);
    EXPECT_NEAR(r.dIL, 1, 1e-12);
    EXPECT_NEAR(r.ICmax, 4, 1e-12);
}

TEST(Stabilizer, TinyRippleWidensTheCapacitorLines) {
    const StabilizerCalculation down =
        ComputeStabilizer(With(Defaults(), 10, 1e-300), StabilizerType::StepDown);
    EXPECT_NEAR(down.filter->Q, 9.935185185e300, 1e-9 * 9.935185185e300);
    EXPECT_NEAR(down.filter->U[0], 1e-300, 1e-310);

    // Cf = (1000·3·5)/((10·32)·1e-300) = 4.6875·10^301: 302 digits.
    const StabilizerCalculation inv =
        ComputeStabilizer(With(Defaults(), 10, 1e-300), StabilizerType::Inverting);
    EXPECT_NEAR(inv.result.Cf, 4.6875e301, 1e-12 * 4.6875e301);
    const std::vector<std::string> values =
        ReportValues(FormatStabilizerResult(StabilizerType::Inverting, inv));
    ASSERT_GE(values.size(), 2u);
    EXPECT_EQ(values[1].size(), 302u);
    EXPECT_EQ(values[1].substr(0, 4), "4687");
}
