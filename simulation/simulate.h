// SPDX-License-Identifier: GPL-3.0-or-later
// The simulation check of a done calculation: the designed circuit is run in
// ngspice until its steady state, measured over whole periods, and set beside the
// calculated values.
#pragma once

#include "simulation/circuit_design.h"
#include "simulation/netlist.h"

#include <functional>
#include <limits>
#include <stop_token>
#include <string>
#include <vector>

struct SimulationOptions {
    double wallSeconds = 20;  // the run is halted after this much wall time
    int maxPeriods = 0;       // bound on simulated time; 0: 300 supply periods of a
                              // rectifier, 40 input-ripple periods of a stabilizer
    double tolerance = 0.001; // steady: the mean over a period changes less than this
    int stablePeriods = 4;    // ... over so many periods
    int measurePeriods = 0;   // 0: the last 4 supply periods, or 1 input-ripple period
    // With silicon diodes: the junction's .model parameters ("IS=… RS=… N=…") in
    // place of the built-in part's, one junction per diode, shown as diodeName.
    std::string diodeModel;
    std::string diodeName;
};

// One quantity: what the calculation gives and what the simulation measures.
struct Comparison {
    std::string key;   // Uout, ripple, Id_peak, Id_avg, Ur_peak, I2_rms, ...
    std::string label; // Russian, with the unit
    double calculated = 0;
    double simulated = 0;
    // (simulated − calculated) / |calculated|, in per cent.
    double Deviation() const;
};

// The last few periods, for a plot; time in seconds from the first point shown.
struct Waveforms {
    std::vector<double> time;
    std::vector<double> output; // V
    std::vector<double> diode;  // A, through the measured diode
};

enum class SimulationStatus { Done, Stopped, Failed };

struct SimulationResult {
    SimulationStatus status = SimulationStatus::Failed;
    std::string message; // Russian: why the run stopped or failed; empty when done
    DiodeModel diodes = DiodeModel::Method;
    std::string diodeName;
    std::vector<Comparison> rows; // in the order of the table
    Waveforms waves;
    double simulatedTime = 0; // s
    int periods = 0;          // whole periods simulated
    // The measured diode's largest reverse current (its recovery), A; NaN when not run.
    double diodeReversePeak = std::numeric_limits<double>::quiet_NaN();

    // The simulated value of a row by its key; NaN when there is none.
    double Simulated(const std::string &key) const;
};

// Called on the calling thread with the share of the bound simulated so far.
using SimulationProgress = std::function<void(double fraction)>;

// Never throws for a design that cannot be simulated or a run that fails: the
// result says why. Runs are serialised: a second caller waits for the first.
SimulationResult Simulate(const CircuitDesign &design, DiodeModel diodes,
                          const SimulationOptions &options = {},
                          const SimulationProgress &progress = {}, std::stop_token stop = {});

// The diode model as the user names it: "method" or "silicon".
const char *DiodeModelKey(DiodeModel m);
