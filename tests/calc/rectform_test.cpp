// SPDX-License-Identifier: GPL-3.0-or-later
#include "rectifier/rectform.h"
#include "report/numeric.h"

#include "tests/calc/report_values.h"
#include "tests/support/worked_examples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

RectifierInput Defaults() {
    return RectifierInput{220, 50, 9, 1, 0.03};
}
constexpr double kDefaultQ = 2;

// The second worked set, where A ≠ 1 shows every factor of A.
RectifierInput SecondSet() {
    return RectifierInput{127, 400, 27, 2, 0.01};
}
constexpr double kSecondSetQ = 3;

struct Combination {
    bool inductive;
    int scheme;
};

// Every reaction with every scheme of its list.
constexpr Combination kCombinations[] = {{true, 0},  {true, 1},  {false, 0},
                                         {false, 1}, {false, 2}, {false, 3}};

} // namespace

TEST(RectForm, SchemeListsFollowTheReaction) {
    EXPECT_TRUE(RectFormInductive(0));
    EXPECT_FALSE(RectFormInductive(1));
    EXPECT_EQ(kRectFormReactions[0], "индуктивная");
    EXPECT_EQ(kRectFormReactions[1], "ёмкостная");
    const std::vector<std::string_view> inductive(RectFormSchemes(true).begin(),
                                                  RectFormSchemes(true).end());
    const std::vector<std::string_view> capacitive(RectFormSchemes(false).begin(),
                                                   RectFormSchemes(false).end());
    EXPECT_EQ(inductive, (std::vector<std::string_view>{"со средней точкой", "мостовая"}));
    EXPECT_EQ(capacitive, (std::vector<std::string_view>{"однополупериодная",
                                                         "однополупериодная двухфазная С.Т.",
                                                         "двухполупериодная однофазная мостовая",
                                                         "двухполупериодная однофазная удвоения"}));
}

struct RectFormCase {
    const char *name;
    RectifierInput in;
    double Q;
    bool inductive;
    int scheme;
    std::optional<double> Rs; // given to six decimals for the default inputs
    std::vector<std::string> values;
};

void PrintTo(const RectFormCase &c, std::ostream *os) {
    *os << c.name;
}

class RectFormPrinted : public testing::TestWithParam<RectFormCase> {};

TEST_P(RectFormPrinted, WorkedInputs) {
    const RectFormCase &c = GetParam();
    const RectFormResult r = ComputeRectForm(c.inductive, c.scheme, c.in, c.Q);
    if (c.Rs) {
        EXPECT_NEAR(r.rb, 0.464758, 1e-6);
        EXPECT_NEAR(r.Rs, *c.Rs, 1e-6);
    }
    EXPECT_EQ(PrintedValues(FormatRectFormResult(r, c.inductive)), c.values);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, RectFormPrinted,
    testing::Values(
        RectFormCase{"defaults_inductive_0",
                     Defaults(),
                     kDefaultQ,
                     true,
                     0,
                     2.556169,
                     {"17.27", "12.65", "1.00", "0.09", "50.58", "0.50", "2.00", "0.50", "5973",
                      "0.0360", "7.29"}},
        RectFormCase{"defaults_inductive_1",
                     Defaults(),
                     kDefaultQ,
                     true,
                     1,
                     1.896213,
                     {"14.28", "12.99", "1.41", "0.13", "25.97", "0.71", "2.00", "0.50", "5973",
                      "0.0360", "3.99"}},
        RectFormCase{"defaults_capacitive_0",
                     Defaults(),
                     kDefaultQ,
                     false,
                     0,
                     0.883040,
                     {"20.98", "14.53", "2.00", "0.09", "29.06", "1.00", "4.00", "2.00", "20951"}},
        RectFormCase{"defaults_capacitive_1",
                     Defaults(),
                     kDefaultQ,
                     false,
                     1,
                     1.812556,
                     {"19.01", "14.63", "1.00", "0.07", "29.25", "0.50", "2.00", "1.00", "7407"}},
        RectFormCase{"defaults_capacitive_2",
                     Defaults(),
                     kDefaultQ,
                     false,
                     2,
                     1.347798,
                     {"24.63", "22.39", "1.41", "0.11", "44.78", "0.50", "2.00", "1.00", "7407"}},
        RectFormCase{"defaults_capacitive_3",
                     Defaults(),
                     kDefaultQ,
                     false,
                     3,
                     0.348569,
                     {"12.99", "5.90", "2.83", "0.06", "11.81", "1.00", "4.00", "2.00", "20951"}},
        RectFormCase{"second_set_inductive_0",
                     SecondSet(),
                     kSecondSetQ,
                     true,
                     0,
                     std::nullopt,
                     {"88.13", "29.38", "2.45", "1.08", "176.26", "1.22", "6.00", "1.00", "1493",
                      "0.0088", "2.38"}},
        RectFormCase{"second_set_inductive_1",
                     SecondSet(),
                     kSecondSetQ,
                     true,
                     1,
                     std::nullopt,
                     {"66.20", "30.09", "3.46", "1.56", "90.27", "1.73", "6.00", "1.00", "1493",
                      "0.0088", "1.55"}},
        RectFormCase{"second_set_capacitive_0",
                     SecondSet(),
                     kSecondSetQ,
                     false,
                     0,
                     std::nullopt,
                     {"93.96", "31.74", "4.90", "0.71", "63.49", "2.00", "12.00", "4.90", "5556"}},
        RectFormCase{"second_set_capacitive_1",
                     SecondSet(),
                     kSecondSetQ,
                     false,
                     1,
                     std::nullopt,
                     {"82.69", "31.80", "2.45", "0.55", "63.61", "1.00", "6.00", "2.45", "2406"}},
        RectFormCase{"second_set_capacitive_2",
                     SecondSet(),
                     kSecondSetQ,
                     false,
                     2,
                     std::nullopt,
                     {"88.66", "40.30", "3.46", "0.70", "80.60", "1.00", "6.00", "2.45", "2406"}},
        RectFormCase{
            "second_set_capacitive_3",
            SecondSet(),
            kSecondSetQ,
            false,
            3,
            std::nullopt,
            {"70.89", "16.11", "6.93", "0.56", "32.22", "2.00", "12.00", "4.90", "5556"}}));

TEST(RectForm, InductiveSchemeZeroResultTextByteForByte) {
    EXPECT_EQ(FormatRectFormResult(ComputeRectForm(true, 0, Defaults(), kDefaultQ), true),
              worked::kRectFormInductiveResult);
}

TEST(RectForm, CapacitiveTextHasNoChokeOrResistanceLine) {
    for (int s = 0; s < 4; ++s) {
        const std::string text =
            FormatRectFormResult(ComputeRectForm(false, s, Defaults(), kDefaultQ), false);
        EXPECT_EQ(text.find("Индуктивность дросселя"), std::string::npos) << "scheme " << s;
        EXPECT_EQ(text.find("Внутреннее сопротивление"), std::string::npos) << "scheme " << s;
        EXPECT_EQ(PrintedValues(text).size(), 9u) << "scheme " << s;
        // The capacitance line closes the text.
        ASSERT_TRUE(text.ends_with("\r\n")) << text;
        const std::size_t lastLine = text.rfind("\r\n", text.size() - 3) + 2;
        EXPECT_TRUE(text.substr(lastLine).starts_with("  Емкость конденсатора, мкФ  ")) << text;
    }
}

TEST(RectForm, DutyRatioOfOneGivesZeroChokeAndFiniteValues) {
    for (const Combination c : kCombinations) {
        const RectFormResult r = ComputeRectForm(c.inductive, c.scheme, Defaults(), 1);
        const std::vector<std::string> printed =
            PrintedValues(FormatRectFormResult(r, c.inductive));
        for (const double v : {r.Pg, r.E2, r.I2, r.I1, r.Ur, r.Id, r.Ip, r.Pd, r.C, r.L, r.Ri})
            EXPECT_TRUE(std::isfinite(v)) << "scheme " << c.scheme;
        if (c.inductive) {
            ASSERT_EQ(printed.size(), 11u);
            EXPECT_EQ(printed[9], "0.0000") << "scheme " << c.scheme;
        } else {
            ASSERT_EQ(printed.size(), 9u);
            if (c.scheme == 1 || c.scheme == 2)
                EXPECT_EQ(printed[8], "0") << "scheme " << c.scheme;
            else
                EXPECT_GT(r.C, 1) << "scheme " << c.scheme;
        }
    }
}

TEST(RectForm, DoublingTheCurrentDoublesTheSecondaryCurrent) {
    for (const RectifierInput in : {Defaults(), SecondSet()}) {
        RectifierInput doubled = in;
        doubled.A = 2 * in.A;
        for (const Combination c : kCombinations) {
            const double I2 = ComputeRectForm(c.inductive, c.scheme, in, 2.5).I2;
            const double I2doubled = ComputeRectForm(c.inductive, c.scheme, doubled, 2.5).I2;
            EXPECT_DOUBLE_EQ(I2doubled, 2 * I2)
                << (c.inductive ? "inductive " : "capacitive ") << c.scheme;
        }
    }
}

struct DutyRatioCase {
    double Q;
    bool accepted;
};

void PrintTo(const DutyRatioCase &c, std::ostream *os) {
    *os << "Q " << c.Q;
}

class RectFormDutyRatio : public testing::TestWithParam<DutyRatioCase> {};

TEST_P(RectFormDutyRatio, AcceptedFromOne) {
    EXPECT_EQ(DutyRatioAccepted(GetParam().Q), GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Values, RectFormDutyRatio,
    testing::Values(DutyRatioCase{1, true}, DutyRatioCase{2, true}, DutyRatioCase{1e6, true},
                    DutyRatioCase{0.999, false}, DutyRatioCase{0.5, false}, DutyRatioCase{0, false},
                    DutyRatioCase{-2, false},
                    DutyRatioCase{std::numeric_limits<double>::quiet_NaN(), false}));

TEST(RectForm, DutyRatioMessage) {
    EXPECT_EQ(kDutyRatioTooSmall, "Скважность должна быть не меньше 1");
}

TEST(RectForm, NonFiniteResultIsRefused) {
    // Q = 0 divides by zero: without the duty-ratio check the calculation must
    // still not hand a non-finite value to the report.
    for (const Combination c : kCombinations)
        EXPECT_THROW(ComputeRectForm(c.inductive, c.scheme, Defaults(), 0), NumericError)
            << (c.inductive ? "inductive " : "capacitive ") << c.scheme;
}
