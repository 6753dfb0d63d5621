// SPDX-License-Identifier: GPL-3.0-or-later
// Switching DC voltage stabilizers: step-down, polarity-inverting and step-up.
#pragma once

#include "stabilizer/output_filter.h"
#include "stabilizer/stabilizer_input.h"

#include <optional>
#include <string>
#include <vector>

struct StabilizerResult {
    double L = 0;     // choke inductance, mH
    double IL = 0;    // average current through the choke, A
    double ICmax = 0; // peak collector current, A
    double IC = 0;    // RMS collector current, A
    double ID = 0;    // average diode current, A
    double dIL = 0;   // alternating component of the choke current, A
    double UCE = 0;   // collector-emitter voltage, V
    double PT = 0;    // power dissipated in the transistor, W
    double PD = 0;    // power dissipated in the diode, W
    double UR = 0;    // diode reverse voltage, V
    double Iin = 0;   // input current, A
    double Eta = 0;   // efficiency, a fraction
    double Cin = 0;   // input capacitor, uF (inverting type only)
    double Cf = 0;    // filter capacitor, uF (inverting and step-up types)
};

struct StabilizerCalculation {
    StabilizerResult result;
    std::optional<OutputFilter> filter; // step-down type only
};

// Every quantity for inputs that passed StabilizerInputPositive and
// StabilizerVoltageError. Throws StabilizerRefused for a step-down filter whose
// smoothing coefficient is not positive, NumericError when a printed value is
// not a finite number.
StabilizerCalculation ComputeStabilizer(const StabilizerInput &in, StabilizerType type);

// The printed values in report order: for the step-down type the filter table's
// values and its smoothing line first.
std::vector<ReportItem> StabilizerReport(StabilizerType type, const StabilizerCalculation &c);

// The result text: for the step-down type the filter block first, for the others
// an empty line and the capacitors; then twelve report lines, CR LF line ends.
std::string FormatStabilizerResult(StabilizerType type, const StabilizerCalculation &c);
