// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

struct RealCase {
    const char *text;
    double expected;
};

void PrintTo(const RealCase &c, std::ostream *os) {
    *os << '"' << c.text << '"';
}

class RealConversion : public testing::TestWithParam<RealCase> {};

TEST_P(RealConversion, Accepts) {
    EXPECT_DOUBLE_EQ(StrToFloat(GetParam().text, ","), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, RealConversion,
                         testing::Values(RealCase{"0,03", 0.03}, RealCase{"0.03", 0.03},
                                         RealCase{"220", 220}, RealCase{" 12,5 ", 12.5},
                                         RealCase{"-7", -7}, RealCase{"+7", 7},
                                         RealCase{"1e3", 1000}, RealCase{"2,5E-2", 0.025},
                                         RealCase{",5", 0.5}, RealCase{"5.", 5},
                                         RealCase{"1e-13", 1e-13}, RealCase{"1e20", 1e20}));

class RealRefusal : public testing::TestWithParam<const char *> {};

TEST_P(RealRefusal, NamesTheText) {
    const std::string text = GetParam();
    try {
        StrToFloat(text, ",");
        FAIL() << "accepted '" << text << "'";
    } catch (const ConvertError &e) {
        EXPECT_EQ(std::string(e.what()), "'" + text + "' is not a valid floating point value");
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, RealRefusal,
                         testing::Values("", " ", "abc", "1,2,3", "1.2.3", "1 000", "1,000.5",
                                         "nan", "inf", "1e", "e5", "--1", "+", "12a", "1e400",
                                         "0x10", ","));

TEST(RealConversion, UserSeparatorOtherThanCommaOrPoint) {
    EXPECT_DOUBLE_EQ(StrToFloat("2\u066B5", "\u066B"), 2.5);
    EXPECT_DOUBLE_EQ(StrToFloat("2,5", "\u066B"), 2.5);
}

struct IntCase {
    const char *text;
    int expected;
};

void PrintTo(const IntCase &c, std::ostream *os) {
    *os << '"' << c.text << '"';
}

class IntConversion : public testing::TestWithParam<IntCase> {};

TEST_P(IntConversion, Accepts) {
    EXPECT_EQ(StrToInt(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, IntConversion,
                         testing::Values(IntCase{"50", 50}, IntCase{"-3", -3}, IntCase{"+8", 8},
                                         IntCase{"007", 7}, IntCase{"2147483647", 2147483647},
                                         IntCase{"-2147483648", -2147483647 - 1},
                                         IntCase{" 50", 50}, IntCase{"60\t ", 60},
                                         IntCase{"  -7  ", -7}));

class IntRefusal : public testing::TestWithParam<const char *> {};

TEST_P(IntRefusal, NamesTheText) {
    const std::string text = GetParam();
    try {
        StrToInt(text);
        FAIL() << "accepted '" << text << "'";
    } catch (const ConvertError &e) {
        EXPECT_EQ(std::string(e.what()), "'" + text + "' is not a valid integer value");
    }
    EXPECT_FALSE(TryStrToInt(text).has_value());
}

INSTANTIATE_TEST_SUITE_P(Texts, IntRefusal,
                         testing::Values("", "50,5", "50.5", "1e3", "abc", "2147483648",
                                         "-2147483649", "99999999999999999999", "-", "5 0"));
