// SPDX-License-Identifier: GPL-3.0-or-later
// Impossible printed values on the command line: a line each on stderr, an entry
// each in the JSON's warnings; the report itself unchanged and the exit code 0.
#include "tests/cli/process.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ImpossibleCase {
    const char *name;
    std::vector<std::string> args;
    std::vector<std::string> warnings; // in report order; none for a plausible design
};

void PrintTo(const ImpossibleCase &c, std::ostream *os) {
    *os << c.name;
}

ProcessRun Timbral(std::vector<std::string> args) {
    args.insert(args.begin(), TIMBRAL_PROGRAM);
    return RunProcess(args, {});
}

const std::string kTail = " Метод расчёта не применим к этим входным данным.";

class ImpossibleValues : public testing::TestWithParam<ImpossibleCase> {};

TEST_P(ImpossibleValues, OnStderrAndInJson) {
    const ImpossibleCase &c = GetParam();
    std::string err;
    for (const std::string &warning : c.warnings)
        err += warning + kTail + '\n';

    const ProcessRun text = Timbral(c.args);
    ASSERT_TRUE(text.exited);
    EXPECT_EQ(text.code, 0);
    EXPECT_EQ(text.err, err);
    EXPECT_NE(text.out, "");

    std::vector<std::string> args = c.args;
    args.emplace_back("--json");
    const ProcessRun json = Timbral(args);
    ASSERT_TRUE(json.exited);
    EXPECT_EQ(json.code, 0);
    EXPECT_EQ(json.err, err);
    const QJsonObject object =
        QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object();
    // The report in JSON is the one printed without --json.
    EXPECT_EQ(object.value("report").toString().toStdString(), text.out);
    std::vector<std::string> listed;
    for (const auto &warning : object.value("warnings").toArray())
        listed.push_back(warning.toString().toStdString());
    std::vector<std::string> expected;
    for (const std::string &warning : c.warnings)
        expected.push_back(warning + kTail);
    EXPECT_EQ(listed, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Designs, ImpossibleValues,
    testing::Values(
        ImpossibleCase{"delta_initial",
                       {"capacitive", "scheme=7"},
                       {"Емкость конденсатора, мкФ = -186: отрицательное значение."}},
        ImpossibleCase{"delta_380V",
                       {"capacitive", "scheme=7", "U=380", "E=12", "A=0,1"},
                       {"Емкость конденсатора, мкФ = -22: отрицательное значение."}},
        ImpossibleCase{"step_down_100kHz",
                       {"stabilizer", "E2=24", "E1=5", "Y0=3", "F=100"},
                       {"Емкость фильтра из 2 звеньев, мкФ = 0: звено фильтра без ёмкости.",
                        "Емкость фильтра из 3 звеньев, мкФ = 0: звено фильтра без ёмкости."}},
        ImpossibleCase{"step_down_1MHz",
                       {"stabilizer", "E2=24", "E1=1", "F=1000", "UP=1", "YM=0,01", "Y0=1"},
                       {"Емкость фильтра из 1 звена, мкФ = 0: звено фильтра без ёмкости.",
                        "Емкость фильтра из 2 звеньев, мкФ = 0: звено фильтра без ёмкости.",
                        "Емкость фильтра из 3 звеньев, мкФ = 0: звено фильтра без ёмкости."}},
        // A doubler's EMF is below its output, and its design is sound.
        ImpossibleCase{"doubler", {"capacitive", "scheme=4"}, {}},
        ImpossibleCase{"bridge_12V_2A", {"capacitive", "scheme=3", "U=230", "E=12", "A=2"}, {}},
        ImpossibleCase{"step_down_10kHz", {"stabilizer", "E2=24", "E1=5", "Y0=3"}, {}}),
    [](const testing::TestParamInfo<ImpossibleCase> &info) {
        return std::string(info.param.name);
    });

} // namespace
