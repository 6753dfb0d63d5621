// SPDX-License-Identifier: GPL-3.0-or-later
// The simulation check as the user waits for it: one rectifier design (limits
// 0.5 s with the method's diodes, 2 s with silicon ones) and the stabilizers
// (limit 2 s, the duty search included), netlist, ngspice runs to the steady
// state, the no-load and inrush runs, and measurements; and «Уточнить»'s whole
// search.
#include "simulation/refine.h"
#include "simulation/simulate.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

void Check(benchmark::State &state, const CircuitDesign &design, DiodeModel diodes) {
    for (auto _ : state) {
        const SimulationResult r = Simulate(design, diodes);
        if (r.status != SimulationStatus::Done) {
            state.SkipWithError(r.message.c_str());
            return;
        }
        benchmark::DoNotOptimize(r.rows.data());
    }
}

void RectifierCheck(benchmark::State &state) {
    Check(state, CapacitiveDesign(2, {220, 50, 9, 1, 0.03}),
          static_cast<DiodeModel>(state.range(0)));
}
BENCHMARK(RectifierCheck)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("silicon")
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void StabilizerCheck(benchmark::State &state) {
    Check(state, StabilizerDesign(StabilizerType::StepDown, {27, 5, 10, 0.01, 1, 3, 0.1}),
          static_cast<DiodeModel>(state.range(0)));
}
BENCHMARK(StabilizerCheck)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("silicon")
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void StepUpCheck(benchmark::State &state) {
    Check(state, StabilizerDesign(StabilizerType::StepUp, {12, 27, 10, 0.01, 1, 3, 0.1}),
          static_cast<DiodeModel>(state.range(0)));
}
BENCHMARK(StepUpCheck)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("silicon")
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// «Уточнить»: the whole search, up to 10 checks. The half-wave rectifier needs
// its capacitance more than doubled; the step-down stabilizer both its parts.
void Search(benchmark::State &state, const CircuitDesign &design, DiodeModel diodes) {
    for (auto _ : state) {
        const RefineResult r = Refine(design, diodes);
        if (r.status != RefineStatus::Done) {
            state.SkipWithError(RefineStatusKey(r.status));
            return;
        }
        state.counters["runs"] = r.runs;
    }
}

void RectifierRefine(benchmark::State &state) {
    Search(state, CapacitiveDesign(0, {220, 50, 9, 1, 0.03}),
           static_cast<DiodeModel>(state.range(0)));
}
BENCHMARK(RectifierRefine)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("silicon")
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void InvertingCheck(benchmark::State &state) {
    Check(state, StabilizerDesign(StabilizerType::Inverting, {27, 5, 10, 0.01, 1, 3, 0.1}),
          static_cast<DiodeModel>(state.range(0)));
}
BENCHMARK(InvertingCheck)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("silicon")
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void StabilizerRefine(benchmark::State &state) {
    Search(state, StabilizerDesign(StabilizerType::StepDown, {27, 5, 10, 0.01, 1, 3, 0.1}),
           static_cast<DiodeModel>(state.range(0)));
}
BENCHMARK(StabilizerRefine)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("silicon")
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
