// SPDX-License-Identifier: GPL-3.0-or-later
// The cost of one "РАСЧЁТ" click of each calculation with the default texts:
// the shipped flow (conversion, checks, calculation, result text and header) that
// the window's handlers call; then the parts of the inductive and capacitive
// clicks one by one, to show what dominates.
#include "calculation/flow.h"
#include "calculation/report.h"
#include "platform/convert.h"
#include "rectifier/capacitive.h"
#include "rectifier/inductive.h"
#include "rectifier/rectform.h"
#include "report/report_line.h"
#include "stabilizer/stabilizer.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <vector>

namespace {

const RectifierInput kRectifierInput{220, 50, 9, 1, 0.03};
const StabilizerInput kStabilizerInput{27, 5, 10, 0.01, 1, 3, 0.1};

// The shipped flow with every warning answered "Да", as the window runs it.
void Click(benchmark::State &state, const Request &request) {
    ConfirmAll yes;
    for (auto _ : state) {
        const Outcome outcome = Calculate(request, yes);
        benchmark::DoNotOptimize(outcome.header.data());
        benchmark::DoNotOptimize(outcome.result.data());
    }
}

// Whole clicks.

void ClickInductive(benchmark::State &state) {
    Click(state, DefaultRequest(Calculation::Inductive));
}
BENCHMARK(ClickInductive);

void ClickCapacitive(benchmark::State &state) {
    Click(state, DefaultRequest(Calculation::Capacitive));
}
BENCHMARK(ClickCapacitive);

void ClickRectForm(benchmark::State &state) {
    Click(state, DefaultRequest(Calculation::RectForm));
}
BENCHMARK(ClickRectForm);

void ClickStabilizer(benchmark::State &state) {
    Click(state, DefaultRequest(Calculation::Stabilizer));
}
BENCHMARK(ClickStabilizer);

// One point of a sweep: the values without the report texts.
void SweepPointInductive(benchmark::State &state) {
    const Request request = DefaultRequest(Calculation::Inductive);
    ConfirmAll yes;
    for (auto _ : state)
        benchmark::DoNotOptimize(Calculate(request, yes, Detail::Values).quantities.data());
}
BENCHMARK(SweepPointInductive);

// Parts.

void PartConvertRectifierTexts(benchmark::State &state) {
    // The five fields of the click, each converted once.
    const Request request = DefaultRequest(Calculation::Inductive);
    for (auto _ : state) {
        benchmark::DoNotOptimize(StrToFloat(request.texts[0]));
        benchmark::DoNotOptimize(StrToInt(request.texts[1]));
        benchmark::DoNotOptimize(StrToFloat(request.texts[3]));
        benchmark::DoNotOptimize(StrToFloat(request.texts[2]));
        benchmark::DoNotOptimize(StrToFloat(request.texts[4]));
    }
}
BENCHMARK(PartConvertRectifierTexts);

void PartComputeInductive(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(ComputeInductive(0, kRectifierInput));
}
BENCHMARK(PartComputeInductive);

void PartFormatInductiveResult(benchmark::State &state) {
    const InductiveResult r = ComputeInductive(0, kRectifierInput);
    for (auto _ : state)
        benchmark::DoNotOptimize(FormatInductiveResult(r).data());
}
BENCHMARK(PartFormatInductiveResult);

void PartRectifierHeader(benchmark::State &state) {
    RectifierEcho echo;
    echo.U = 220;
    echo.F = 50;
    echo.E = 9;
    echo.A = 1;
    echo.P = 0.03;
    for (auto _ : state)
        benchmark::DoNotOptimize(RectifierHeader(RectifierTitle(RectifierKind::Inductive, true),
                                                 kInductiveSchemes[0], echo)
                                     .data());
}
BENCHMARK(PartRectifierHeader);

void PartComputeCapacitive(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(ComputeCapacitive(0, kRectifierInput));
}
BENCHMARK(PartComputeCapacitive);

void PartCutoffAngle(benchmark::State &state) {
    const double Ath = ComputeCapacitive(0, kRectifierInput).Ath;
    for (auto _ : state)
        benchmark::DoNotOptimize(CutoffAngle(Ath));
}
BENCHMARK(PartCutoffAngle);

void PartFormatCapacitiveResult(benchmark::State &state) {
    const CapacitiveResult r = ComputeCapacitive(0, kRectifierInput);
    for (auto _ : state)
        benchmark::DoNotOptimize(FormatCapacitiveResult(r).data());
}
BENCHMARK(PartFormatCapacitiveResult);

void PartComputeStabilizer(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(ComputeStabilizer(kStabilizerInput, StabilizerType::StepDown));
}
BENCHMARK(PartComputeStabilizer);

void PartFormatStabilizerResult(benchmark::State &state) {
    const StabilizerCalculation c = ComputeStabilizer(kStabilizerInput, StabilizerType::StepDown);
    for (auto _ : state)
        benchmark::DoNotOptimize(FormatStabilizerResult(StabilizerType::StepDown, c).data());
}
BENCHMARK(PartFormatStabilizerResult);

// One report line, the unit every result text and header is made of.
void PartReportLine(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(ReportLine("Габаритная мощность, Вт", 17.27, 2).data());
}
BENCHMARK(PartReportLine);

// With repetitions, only the median of each benchmark is shown: the machine's
// noise lands in the mean, and the median is what a reader compares.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    MedianReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_None) {}

    void ReportRuns(const std::vector<Run> &runs) override {
        std::vector<Run> shown;
        for (const Run &run : runs)
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name == "median")
                shown.push_back(run);
        ConsoleReporter::ReportRuns(shown);
    }
};

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
