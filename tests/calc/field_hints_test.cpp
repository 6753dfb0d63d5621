// SPDX-License-Identifier: GPL-3.0-or-later
// The hints on typed fields, case by case: which field is marked, how, and why.
#include "hints/field_hints.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

namespace {

const RectifierTexts kRectifierDefaults = {"220", "50", "9", "1", "0,03", "2"};
const StabilizerTexts kStabilizerDefaults = {"27", "5", "10", "0,01", "1", "3", "0,1"};

// The field at `marked` carries `level` with `reason` in its text; every other
// field has no hint at all.
template <std::size_t Count>
void ExpectOnlyMarked(const std::array<FieldHint, Count> &hints, std::size_t marked,
                      HintLevel level, const char *reason) {
    for (std::size_t i = 0; i < Count; ++i) {
        if (i == marked) {
            EXPECT_EQ(hints[i].level, level) << "field " << i;
            EXPECT_NE(hints[i].reason.find(reason), std::string::npos) << hints[i].reason;
            EXPECT_EQ(hints[i].reason.empty(), level == HintLevel::None);
        } else {
            EXPECT_EQ(hints[i], FieldHint{}) << "field " << i << ": " << hints[i].reason;
        }
    }
}

struct RectifierCase {
    const char *name;
    RectifierField field;
    const char *text;
    HintLevel level;
    const char *reason;    // a part of the reason; "" when there is none
    RectifierField marked; // the field that carries the hint
};

void PrintTo(const RectifierCase &c, std::ostream *os) {
    *os << c.name;
}

class RectifierHintTest : public ::testing::TestWithParam<RectifierCase> {};

TEST_P(RectifierHintTest, MarksTheFieldItConcerns) {
    const RectifierCase &c = GetParam();
    RectifierTexts texts = kRectifierDefaults;
    texts[Index(c.field)] = c.text;
    const RectifierHints hints = HintRectifierFields(texts);
    ExpectOnlyMarked(hints, Index(c.marked), c.level, c.reason);
}

constexpr auto N = HintLevel::None;
constexpr auto I = HintLevel::Invalid;
constexpr auto S = HintLevel::Suspicious;
using RF = RectifierField;

INSTANTIATE_TEST_SUITE_P(
    Cases, RectifierHintTest,
    ::testing::Values(RectifierCase{"defaults", RF::U, "220", N, "", RF::U},
                      RectifierCase{"letters", RF::A, "abc", I, "не число", RF::A},
                      RectifierCase{"empty", RF::U, "", I, "пусто", RF::U},
                      RectifierCase{"blanks", RF::P, "  ", I, "пусто", RF::P},
                      RectifierCase{"fraction_in_whole", RF::F, "50,5", I, "целое число", RF::F},
                      RectifierCase{"letters_in_whole", RF::F, "5x", I, "не число", RF::F},
                      RectifierCase{"blanks_around_whole", RF::F, " 50 ", N, "", RF::F},
                      RectifierCase{"comma_and_point", RF::U, "2,2.0", I, "не число", RF::U},
                      RectifierCase{"point_accepted", RF::P, "0.03", N, "", RF::P},
                      RectifierCase{"blanks_around_real", RF::E, " 9 ", N, "", RF::E},
                      RectifierCase{"zero", RF::E, "0", S, "больше нуля", RF::E},
                      RectifierCase{"negative_whole", RF::F, "-50", S, "больше нуля", RF::F},
                      RectifierCase{"percent", RF::P, "3", S, "3 % = 0,03", RF::P},
                      RectifierCase{"ripple_one", RF::P, "1", N, "", RF::P},
                      RectifierCase{"low_voltage", RF::E, "2,5", S, "Выходное напряжение < 3 В.",
                                    RF::E},
                      RectifierCase{"three_volts", RF::E, "3", N, "", RF::E},
                      RectifierCase{"frequency", RF::F, "5001", S, "Частота > 5 кГц.", RF::F},
                      RectifierCase{"frequency_bound", RF::F, "5000", N, "", RF::F},
                      RectifierCase{"duty_below_one", RF::Q, "0,5", S, "меньше 1", RF::Q},
                      RectifierCase{"duty_one", RF::Q, "1", N, "", RF::Q},
                      RectifierCase{"duty_letters", RF::Q, "два", I, "не число", RF::Q}),
    [](const auto &info) { return std::string(info.param.name); });

// The one rule that marks two fields.
TEST(RectifierHints, PowerMarksBothVoltageAndCurrent) {
    RectifierTexts texts = kRectifierDefaults;
    texts[Index(RF::E)] = "100";
    texts[Index(RF::A)] = "5,01";
    const RectifierHints hints = HintRectifierFields(texts);
    EXPECT_EQ(hints[Index(RF::E)].level, S);
    EXPECT_EQ(hints[Index(RF::A)].level, S);
    EXPECT_EQ(hints[Index(RF::A)].reason,
              "Выходная мощность превышает 500 Вт. Точность расчета снижается.");
    texts[Index(RF::A)] = "5";
    EXPECT_EQ(HintRectifierFields(texts)[Index(RF::A)], FieldHint{});
}

TEST(RectifierHints, ReasonsAddUpOnOneField) {
    RectifierTexts texts = kRectifierDefaults;
    texts[Index(RF::E)] = "2";
    texts[Index(RF::A)] = "300";
    const FieldHint e = HintRectifierFields(texts)[Index(RF::E)];
    EXPECT_EQ(e.level, S);
    EXPECT_EQ(e.reason, "Выходное напряжение < 3 В. Точность расчета снижается.\n"
                        "Выходная мощность превышает 500 Вт. Точность расчета снижается.");
}

TEST(RectifierHints, AFieldThatDoesNotConvertRaisesNoCrossFieldHint) {
    RectifierTexts texts = kRectifierDefaults;
    texts[Index(RF::E)] = "abc";
    texts[Index(RF::A)] = "1000";
    const RectifierHints hints = HintRectifierFields(texts);
    EXPECT_EQ(hints[Index(RF::E)].level, I);
    EXPECT_EQ(hints[Index(RF::E)].reason, "Это не число: расчёт его не примет.");
    EXPECT_EQ(hints[Index(RF::A)], FieldHint{});
}

TEST(RectifierHints, TheUsersSeparatorIsAccepted) {
    RectifierTexts texts = kRectifierDefaults;
    texts[Index(RF::P)] = "0·03";
    EXPECT_EQ(HintRectifierFields(texts, "·")[Index(RF::P)], FieldHint{});
    EXPECT_EQ(HintRectifierFields(texts, ",")[Index(RF::P)].level, I);
}

struct StabilizerCase {
    const char *name;
    StabilizerType type;
    StabilizerField field;
    const char *text;
    HintLevel level;
    const char *reason;
    StabilizerField marked;
};

void PrintTo(const StabilizerCase &c, std::ostream *os) {
    *os << c.name;
}

class StabilizerHintTest : public ::testing::TestWithParam<StabilizerCase> {};

TEST_P(StabilizerHintTest, MarksTheFieldItConcerns) {
    const StabilizerCase &c = GetParam();
    StabilizerTexts texts = kStabilizerDefaults;
    texts[Index(c.field)] = c.text;
    const StabilizerHints hints = HintStabilizerFields(texts, c.type);
    ExpectOnlyMarked(hints, Index(c.marked), c.level, c.reason);
}

using SF = StabilizerField;
constexpr auto Down = StabilizerType::StepDown;
constexpr auto Inv = StabilizerType::Inverting;
constexpr auto Up = StabilizerType::StepUp;

INSTANTIATE_TEST_SUITE_P(
    Cases, StabilizerHintTest,
    ::testing::Values(
        StabilizerCase{"defaults", Down, SF::E2, "27", N, "", SF::E2},
        StabilizerCase{"letters", Down, SF::Y0, "три", I, "не число", SF::Y0},
        StabilizerCase{"fraction_in_whole", Down, SF::F, "10,5", I, "целое число", SF::F},
        StabilizerCase{"zero_frequency", Down, SF::F, "0", S, "больше нуля", SF::F},
        StabilizerCase{"hertz", Down, SF::F, "20000", S, "килогерцах", SF::F},
        StabilizerCase{"kilohertz_bound", Down, SF::F, "1000", N, "", SF::F},
        StabilizerCase{"ripple_above_output", Down, SF::UP, "6", S, "не меньше выходного", SF::UP},
        StabilizerCase{"ripple_equal_output", Down, SF::UP, "5", S, "не меньше выходного", SF::UP},
        StabilizerCase{"ripple_below_output", Down, SF::UP, "4,9", N, "", SF::UP},
        StabilizerCase{"minimum_above_nominal", Down, SF::YM, "3,5", S, "больше номинального",
                       SF::YM},
        StabilizerCase{"minimum_equal_nominal", Down, SF::YM, "3", N, "", SF::YM},
        StabilizerCase{"percent", Down, SF::A, "10", S, "3 % = 0,03", SF::A},
        StabilizerCase{"step_down_output_higher", Down, SF::E1, "30", S,
                       "Выходное напряжение должно быть меньше входного", SF::E1},
        StabilizerCase{"inverting_output_higher", Inv, SF::E1, "30", N, "", SF::E1},
        StabilizerCase{"step_up_defaults", Up, SF::E1, "5", S,
                       "Выходное напряжение должно быть больше входного", SF::E1},
        StabilizerCase{"step_up_output_higher", Up, SF::E1, "30", N, "", SF::E1},
        StabilizerCase{"negative_input", Inv, SF::E2, "-27", S, "больше нуля", SF::E2}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(StabilizerHints, RippleAboveANegativeOutputIsOnlyTheSignsFault) {
    StabilizerTexts texts = kStabilizerDefaults;
    texts[Index(SF::E1)] = "-5";
    const StabilizerHints hints = HintStabilizerFields(texts, Inv);
    EXPECT_EQ(hints[Index(SF::E1)].reason, "Нужно число больше нуля: расчёт откажет.");
    EXPECT_EQ(hints[Index(SF::UP)], FieldHint{});
}

} // namespace
