// SPDX-License-Identifier: GPL-3.0-or-later
#include "rectifier/rectifier_input.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kLowVoltage =
    "Выходное напряжение < 3 В.\nТочность расчета снижается.\n\nПродолжить?";
constexpr std::string_view kHighPower =
    "Выходная мощность превышает 500 Вт.\nТочность расчета снижается.\n\nПродолжить?";
constexpr std::string_view kHighFrequency =
    "Частота > 5 кГц. Точность расчета снижается.\n\nПродолжить?";

RectifierInput Defaults() {
    return RectifierInput{220, 50, 9, 1, 0.03};
}

} // namespace

struct WarningCase {
    const char *name;
    double E;
    double A;
    int F;
    std::vector<std::string_view> expected;
};

void PrintTo(const WarningCase &c, std::ostream *os) {
    *os << c.name;
}

class Warnings : public testing::TestWithParam<WarningCase> {};

TEST_P(Warnings, AskedInOrder) {
    RectifierInput in = Defaults();
    in.E = GetParam().E;
    in.A = GetParam().A;
    in.F = GetParam().F;
    EXPECT_EQ(RectifierWarnings(in), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, Warnings,
    testing::Values(WarningCase{"defaults", 9, 1, 50, {}},
                    WarningCase{"E_3_is_not_low", 3, 1, 50, {}},
                    WarningCase{"E_2_5", 2.5, 1, 50, {kLowVoltage}},
                    WarningCase{"E_2_5_A_300", 2.5, 300, 50, {kLowVoltage, kHighPower}},
                    WarningCase{"power_500_is_not_high", 100, 5, 50, {}},
                    WarningCase{"power_501", 100, 5.01, 50, {kHighPower}},
                    WarningCase{"F_5000_is_not_high", 9, 1, 5000, {}},
                    WarningCase{"F_5001", 9, 1, 5001, {kHighFrequency}},
                    WarningCase{
                        "all_three", 2, 300, 6000, {kLowVoltage, kHighPower, kHighFrequency}}),
    [](const testing::TestParamInfo<WarningCase> &info) { return info.param.name; });

TEST(RectifierInputPositive, EveryFieldMustBeStrictlyPositive) {
    EXPECT_TRUE(RectifierInputPositive(Defaults()));
    for (int field = 0; field < 5; ++field) {
        for (const double bad : {0.0, -1.0}) {
            RectifierInput in = Defaults();
            switch (field) {
            case 0:
                in.U = bad;
                break;
            case 1:
                in.F = static_cast<int>(bad);
                break;
            case 2:
                in.E = bad;
                break;
            case 3:
                in.A = bad;
                break;
            case 4:
                in.P = bad;
                break;
            }
            EXPECT_FALSE(RectifierInputPositive(in)) << "field " << field << " = " << bad;
        }
    }
}
