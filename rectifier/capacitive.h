// SPDX-License-Identifier: GPL-3.0-or-later
// Rectifier with a capacitive-input filter (the load is the smoothing capacitor).
#pragma once

#include "rectifier/rectifier_input.h"
#include "report/report_items.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

// The schemes in the order of the scheme list; the index selects the row of
// CapacitiveCoefficients.
inline constexpr std::array<std::string_view, 7> kCapacitiveSchemes = {
    "однополупериодная",
    "однополупериодная двухфазная С.Т.",
    "двухполупериодная однофазная мостовая",
    "двухполупериодная однофазная удвоения",
    "однополупериодная трехфазная",
    "двухполупериодная трехфазная звезда",
    "двухполупериодная трехфазная треугольник",
};

// One row per scheme: entry 0 is unused, then k1 ... k10.
using CapacitiveRow = std::array<double, 11>;
extern const std::array<CapacitiveRow, kCapacitiveSchemes.size()> CapacitiveCoefficients;

// The root of tan θ − θ = Ath found by bisection, and how many midpoints it took.
struct CutoffAngleResult {
    double theta = 0;  // cut-off angle, rad
    int midpoints = 0; // midpoints visited, the last one included
};

// Bisection of tan θ − θ = Ath over (0, π/2), first midpoint π/4. Stops when the
// residual is within 0.001·Ath, exactly zero or not a number, and also when the
// midpoint no longer changes: for extreme Ath (1e20, 1e-300) double precision
// cannot meet the residual test, and the loop would not end otherwise. Every
// midpoint visited is appended to `trace` when it is given.
CutoffAngleResult CutoffAngle(double Ath, std::vector<double> *trace = nullptr);

struct CapacitiveResult {
    double B = 0;      // induction in the transformer core, T
    double W = 0;      // auxiliary factor (F·B/(E·A))^(1/4)
    double Rw = 0;     // winding resistance, Ohm
    double Id = 0;     // average forward current of a diode, A
    double r = 0;      // resistance of the rectifier phase, Ohm
    double Ath = 0;    // right-hand side of the cut-off equation
    double theta = 0;  // cut-off angle, rad
    int midpoints = 0; // midpoints the bisection visited
    double D = 0;      // RMS current coefficient
    double Fth = 0;    // peak current coefficient
    double H = 0;      // capacitance coefficient
    double E2 = 0;     // secondary winding EMF, V
    double Ur = 0;     // diode reverse voltage, V
    double I1 = 0;     // primary RMS current, A
    double I2 = 0;     // secondary RMS current, A
    double Iar = 0;    // diode RMS current, A
    double Ip = 0;     // diode pulse forward current, A
    double C = 0;      // capacitance, uF
    double Pd = 0;     // power dissipated in a diode, W
    double Pg = 0;     // overall power, W
    double Um = 0;     // voltage of the intermediate point, V
    double Im = 0;     // current of the intermediate point, A
    double Ri = 0;     // internal resistance, Ohm
};

// Whether scheme `s` with ripple factor P asks the ripple question first: the
// three-phase full-wave schemes want P of 0.07 or less.
bool CapacitiveAsksRipple(int s, double P);

inline constexpr std::string_view kCapacitiveRippleQuestion =
    "Коэффициент пульсаций д.б. < 0.07\n\nПродолжить?";

// All quantities for scheme `s` (0 to 6); throws NumericError when a printed one
// is not a finite number.
CapacitiveResult ComputeCapacitive(int s, const RectifierInput &in);

// The printed values in report order, with the sections around them.
std::vector<ReportItem> CapacitiveReport(const CapacitiveResult &r);

// The result text: three sections of report lines, CR LF line ends.
std::string FormatCapacitiveResult(const CapacitiveResult &r);
