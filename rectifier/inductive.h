// SPDX-License-Identifier: GPL-3.0-or-later
// Rectifier with an inductive-input (L-C) filter.
#pragma once

#include "rectifier/rectifier_input.h"
#include "report/report_items.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

// The schemes in the order of the scheme list; the index selects the row of
// InductiveCoefficients.
inline constexpr std::array<std::string_view, 6> kInductiveSchemes = {
    "однополупериодная двухфазная С.Т.",
    "двухполупериодная однофазная мостовая",
    "однополупериодная трехфазная",
    "двухполупериодная трехфазная звезда",
    "двухполупериодная трехфазная треугольник",
    "однополупериодная шестифазная звезда",
};

// One row per scheme: entry 0 is unused, then k1 ... k14.
using InductiveRow = std::array<double, 15>;
extern const std::array<InductiveRow, kInductiveSchemes.size()> InductiveCoefficients;

struct InductiveResult {
    double B = 0;   // induction in the transformer core, T
    double W = 0;   // auxiliary factor (F·B/(E·A))^(1/4)
    double Rw = 0;  // winding resistance, Ohm
    double Ls = 0;  // leakage inductance, H
    double U0 = 0;  // rectified no-load voltage without capacitor, V
    double U2 = 0;  // secondary no-load voltage, V
    double I1 = 0;  // primary RMS current, A
    double I2 = 0;  // secondary RMS current, A
    double Pg = 0;  // overall power, W
    double Id = 0;  // average forward current of a diode, A
    double Ur = 0;  // diode reverse voltage, V
    double Ip = 0;  // diode pulse forward current, A
    double Pd = 0;  // power dissipated in a diode, W
    double L = 0;   // minimum choke inductance, H
    double q = 0;   // smoothing factor
    double C = 0;   // capacitance, uF
    double Icr = 0; // current of the critical point, A
    double Ri = 0;  // internal resistance, Ohm
    double Ucr = 0; // voltage of the critical point, V
    double Uc = 0;  // rectified no-load voltage with capacitor, V
};

// Whether scheme `s` with ripple factor P asks the ripple question first: the
// three-phase full-wave schemes want P of 0.07 or more.
bool InductiveAsksRipple(int s, double P);

inline constexpr std::string_view kInductiveRippleQuestion =
    "Коэффициент пульсаций д.б. > 0.07\n\nПродолжить?";

// All twenty quantities for scheme `s` (0 to 5); throws NumericError when one is
// not a finite number.
InductiveResult ComputeInductive(int s, const RectifierInput &in);

// The printed values in report order, with the sections around them.
std::vector<ReportItem> InductiveReport(const InductiveResult &r);

// The result text: three sections of report lines, CR LF line ends.
std::string FormatInductiveResult(const InductiveResult &r);
