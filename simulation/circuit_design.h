// SPDX-License-Identifier: GPL-3.0-or-later
// A done calculation as the simulation check takes it: which calculation, its
// scheme, the inputs as read and the calculation's own unrounded quantities.
#pragma once

#include "rectifier/capacitive.h"
#include "rectifier/inductive.h"
#include "rectifier/rectform.h"
#include "stabilizer/stabilizer.h"

#include <variant>

// The alternative held names the calculation: rectifier with an inductive-input
// filter, with a capacitive-input filter, fed by a rectangular-waveform voltage,
// or a switching stabilizer.
using DesignResult =
    std::variant<InductiveResult, CapacitiveResult, RectFormResult, StabilizerCalculation>;

struct CircuitDesign {
    DesignResult result;
    int scheme = 0;             // index in the calculation's scheme list (rectifiers)
    int reaction = 0;           // rectangular supply: 0 inductive, any other capacitive
    RectifierInput rectifier;   // rectifiers
    double Q = 0;               // rectangular supply: duty ratio, period over pulse
    StabilizerInput stabilizer; // stabilizers
    StabilizerType type = StabilizerType::StepDown;
};

// Designs straight from the calculations, for the tests, the benchmarks and the
// accuracy table; they throw what the calculations throw.
CircuitDesign InductiveDesign(int scheme, const RectifierInput &in);
CircuitDesign CapacitiveDesign(int scheme, const RectifierInput &in);
CircuitDesign RectFormDesign(int reaction, int scheme, const RectifierInput &in, double Q);
CircuitDesign StabilizerDesign(StabilizerType type, const StabilizerInput &in);

bool IsStabilizer(const CircuitDesign &d);
