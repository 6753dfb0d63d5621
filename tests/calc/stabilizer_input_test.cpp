// SPDX-License-Identifier: GPL-3.0-or-later
#include "stabilizer/stabilizer_input.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace {

constexpr std::string_view kLower = "Выходное напряжение должно быть меньше входного";
constexpr std::string_view kHigher = "Выходное напряжение должно быть больше входного";

StabilizerInput Defaults() {
    return StabilizerInput{27, 5, 10, 0.01, 1, 3, 0.1};
}

} // namespace

TEST(StabilizerTypes, ListItemsInTheOrderOfTheType) {
    ASSERT_EQ(kStabilizerTypes.size(), 3u);
    EXPECT_EQ(kStabilizerTypes[static_cast<int>(StabilizerType::StepDown)], "понижающий");
    EXPECT_EQ(kStabilizerTypes[static_cast<int>(StabilizerType::Inverting)],
              "полярно-инвертирующий");
    EXPECT_EQ(kStabilizerTypes[static_cast<int>(StabilizerType::StepUp)], "повышающий");
}

TEST(StabilizerInputPositive, MessageHasItsLineBreak) {
    EXPECT_EQ(kStabilizerNotPositive, "Входные данные должны быть\nположительными числами!");
}

TEST(StabilizerInputPositive, EveryFieldMustBeStrictlyPositive) {
    EXPECT_TRUE(StabilizerInputPositive(Defaults()));
    for (int field = 0; field < 7; ++field) {
        for (const double bad : {0.0, -1.0}) {
            StabilizerInput in = Defaults();
            switch (field) {
            case 0:
                in.E2 = bad;
                break;
            case 1:
                in.E1 = bad;
                break;
            case 2:
                in.F = static_cast<int>(bad);
                break;
            case 3:
                in.UP = bad;
                break;
            case 4:
                in.YM = bad;
                break;
            case 5:
                in.Y0 = bad;
                break;
            case 6:
                in.A = bad;
                break;
            }
            EXPECT_FALSE(StabilizerInputPositive(in)) << "field " << field << " = " << bad;
        }
    }
}

TEST(StabilizerInputPositive, SmallestPositiveValuesPass) {
    EXPECT_TRUE(StabilizerInputPositive(
        StabilizerInput{1e-300, 1e-300, 1, 1e-300, 1e-300, 1e-300, 1e-300}));
}

struct VoltageCase {
    const char *name;
    StabilizerType type;
    double E2;
    double E1;
    std::optional<std::string_view> expected;
};

void PrintTo(const VoltageCase &c, std::ostream *os) {
    *os << c.name;
}

class VoltageCheck : public testing::TestWithParam<VoltageCase> {};

TEST_P(VoltageCheck, MessageByType) {
    StabilizerInput in = Defaults();
    in.E2 = GetParam().E2;
    in.E1 = GetParam().E1;
    EXPECT_EQ(StabilizerVoltageError(in, GetParam().type), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Types, VoltageCheck,
    testing::Values(VoltageCase{"step_down_defaults", StabilizerType::StepDown, 27, 5, {}},
                    VoltageCase{"inverting_defaults", StabilizerType::Inverting, 27, 5, {}},
                    VoltageCase{"step_up_defaults", StabilizerType::StepUp, 27, 5, kHigher},
                    VoltageCase{"step_down_equal", StabilizerType::StepDown, 12, 12, kLower},
                    VoltageCase{"inverting_equal", StabilizerType::Inverting, 12, 12, {}},
                    VoltageCase{"step_up_equal", StabilizerType::StepUp, 12, 12, kHigher},
                    VoltageCase{"step_down_higher_output", StabilizerType::StepDown, 12, 27,
                                kLower},
                    VoltageCase{"inverting_higher_output", StabilizerType::Inverting, 12, 27, {}},
                    VoltageCase{"step_up_higher_output", StabilizerType::StepUp, 12, 27, {}},
                    VoltageCase{"step_down_close", StabilizerType::StepDown, 10, 9.9, {}}),
    [](const testing::TestParamInfo<VoltageCase> &info) { return info.param.name; });
