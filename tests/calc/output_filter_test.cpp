// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/numeric.h"
#include "report/report_line.h"
#include "stabilizer/output_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace {

StabilizerInput Defaults() {
    return StabilizerInput{27, 5, 10, 0.01, 1, 3, 0.1};
}

// The step-down choke of the default inputs, ((27 - 5)·5)/((2·10·1)·27) mH.
constexpr double kDefaultL = 110.0 / 540.0;

std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find("\r\n", start);
        lines.emplace_back(text.substr(start, end - start));
        if (end == std::string_view::npos)
            return lines;
        start = end + 2;
    }
}

// Character positions (from 0) of the bars and crossings of a table line.
std::vector<std::size_t> Rules(std::string_view line) {
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < line.size(); ++i)
        if (line[i] == '|' || line[i] == '+')
            at.push_back(CharCount(line.substr(0, i)));
    return at;
}

} // namespace

struct FilterRowCase {
    int n;
    double k; // the truncated quotient C·L·n²
    double C;
    std::vector<std::string> printedC; // a tie may print either neighbour
    double U;
    std::string printedU;
};

void PrintTo(const FilterRowCase &c, std::ostream *os) {
    *os << c.n << " section(s)";
}

class FilterWorkedExample : public testing::TestWithParam<FilterRowCase> {};

TEST_P(FilterWorkedExample, DefaultInputs) {
    const FilterRowCase &c = GetParam();
    const std::size_t i = static_cast<std::size_t>(c.n - 1);
    const OutputFilter f = ComputeOutputFilter(Defaults(), kDefaultL);
    EXPECT_NEAR(f.Q, 993.5185, 1e-4);
    EXPECT_NEAR(f.C[i], c.C, 1e-4);
    EXPECT_NEAR(f.C[i] * kDefaultL * c.n * c.n, c.k, 1e-9);
    EXPECT_NEAR(f.U[i], c.U, 1e-5);

    const std::string row = Lines(FormatOutputFilter(f)).at(3 + i + 1);
    const std::string printedC = row.substr(24, 6);
    EXPECT_NE(std::find(c.printedC.begin(), c.printedC.end(), printedC), c.printedC.end())
        << "printed [" << printedC << "] in " << row;
    EXPECT_EQ(row.substr(44, 4), c.printedU) << row;
}

INSTANTIATE_TEST_SUITE_P(
    Sections, FilterWorkedExample,
    testing::Values(FilterRowCase{1, 248, 1217.4545, {"  1217"}, 0.01, "0.01"},
                    FilterRowCase{2, 33, 40.5, {"    40", "    41"}, 0.31520, "0.32"},
                    FilterRowCase{3, 26, 14.1818, {"    14"}, 0.99567, "1.00"}));

TEST(OutputFilter, FirstSectionRippleIsTheAllowedRipple) {
    for (const double UP : {0.01, 0.05, 0.2}) {
        StabilizerInput in = Defaults();
        in.UP = UP;
        EXPECT_NEAR(ComputeOutputFilter(in, kDefaultL).U[0], UP, UP * 1e-15);
    }
}

TEST(OutputFilter, EveryTableLineIs54CharactersWithItsRulesInPlace) {
    const std::vector<std::string> lines =
        Lines(FormatOutputFilter(ComputeOutputFilter(Defaults(), kDefaultL)));
    ASSERT_EQ(lines.size(), 10u); // eight table lines, the empty line, the coefficient
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(CharCount(lines[i]), 54u) << "line " << i + 1 << ": " << lines[i];
    EXPECT_EQ(lines[0], "  " + std::string(51, '_') + " ");
    const std::vector<std::size_t> rules = {1, 18, 37, 53};
    for (std::size_t i = 1; i < 8; ++i)
        EXPECT_EQ(Rules(lines[i]), rules) << "line " << i + 1 << ": " << lines[i];
    for (std::size_t n = 1; n <= 3; ++n)
        EXPECT_EQ(lines[3 + n].substr(9, 1), std::to_string(n)) << lines[3 + n];
    EXPECT_EQ(lines[8], "");
}

TEST(OutputFilter, BlockByteForByte) {
    const std::string head = "  ___________________________________________________ \r\n"
                             " | Кол-во звеньев | Емкость фильтра, |  Напряжение   |\r\n"
                             " |    фильтра     |       мкФ        |  пульсаций, В |\r\n"
                             " |----------------+------------------+---------------|\r\n"
                             " |       1        |       1217       |      0.01     |\r\n";
    const std::string tail = " |       3        |         14       |      1.00     |\r\n"
                             " |________________|__________________|_______________|\r\n"
                             "\r\n"
                             "  Коэффициент сглаживания фильтра              993.52";
    const std::string text = FormatOutputFilter(ComputeOutputFilter(Defaults(), kDefaultL));
    const std::string even =
        head + " |       2        |         40       |      0.32     |\r\n" + tail;
    const std::string away =
        head + " |       2        |         41       |      0.32     |\r\n" + tail;
    EXPECT_TRUE(text == even || text == away) << text;
}

TEST(OutputFilter, WideValuesPushTheirLineRight) {
    const OutputFilter f{1234567.891, {1234567, 40.5, 14.18}, {0.01, 0.32, 12345.678}};
    const std::vector<std::string> lines = Lines(FormatOutputFilter(f));
    EXPECT_EQ(lines[4], " |       1        |     1234567       |      0.01     |");
    EXPECT_EQ(lines[6], " |       3        |         14       |      12345.68     |");
    EXPECT_EQ(lines[9], "  Коэффициент сглаживания фильтра              1234567.89");
    EXPECT_EQ(CharCount(lines[4]), 55u);
    EXPECT_EQ(CharCount(lines[6]), 58u);
}

TEST(OutputFilter, SmallRippleGivesASevenDigitCapacitance) {
    // Q = 993518.5, k = trunc(993520.5·1000/4000) = 248380, C = 248380·540/110.
    StabilizerInput in = Defaults();
    in.UP = 1e-5;
    const OutputFilter f = ComputeOutputFilter(in, kDefaultL);
    EXPECT_NEAR(f.C[0], 1219320, 1e-6);
    EXPECT_EQ(Lines(FormatOutputFilter(f))[4],
              " |       1        |     1219320       |      0.00     |");
}

TEST(OutputFilter, CoefficientNotPositiveIsRefused) {
    StabilizerInput in = Defaults();
    in.E2 = 10;
    in.E1 = 9.9; // Q about -24.75/UP
    try {
        ComputeOutputFilter(in, 0.0005);
        FAIL() << "no refusal";
    } catch (const StabilizerRefused &e) {
        EXPECT_STREQ(e.what(), "Выходное напряжение слишком близко к входному: коэффициент "
                               "сглаживания фильтра не положителен");
    }
}

TEST(OutputFilter, InfiniteCoefficientIsANumericError) {
    StabilizerInput in = Defaults();
    in.UP = 5e-324; // the smallest positive double: Q beyond the range of a double
    EXPECT_THROW(ComputeOutputFilter(in, kDefaultL), NumericError);
}

TEST(OutputFilter, LargeFrequencyLeavesNoWholeCapacitance) {
    // 40·F² is about 1.8·10^20: every quotient is far below 1, so k = 0.
    StabilizerInput in = Defaults();
    in.F = 2147483647;
    const OutputFilter f = ComputeOutputFilter(in, 1e-9);
    EXPECT_NEAR(f.Q, 993.5185, 1e-4);
    for (const double C : f.C)
        EXPECT_EQ(C, 0.0);
}

TEST(OutputFilter, FrequencyWhere40F2LeavesTheIntRange) {
    // 40·7328² = 2147983360 just above 2^31 - 1: the quotient is still exact.
    StabilizerInput in = Defaults();
    in.F = 7328;
    in.UP = 1e-9; // Q = 9.935185·10^9
    const OutputFilter f = ComputeOutputFilter(in, 1.0);
    const double expectedK = std::trunc((f.Q + 2) * 1000 / 2147983360.0);
    EXPECT_EQ(expectedK, 4625.0);
    EXPECT_EQ(f.C[0], expectedK);
}
