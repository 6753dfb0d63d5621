// SPDX-License-Identifier: GPL-3.0-or-later
// Rectifier whose transformer is fed by a rectangular-waveform (pulse) voltage,
// with an inductive or a capacitive load reaction.
#pragma once

#include "rectifier/rectifier_input.h"
#include "report/report_items.h"

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The load reactions in the order of the reaction list.
inline constexpr std::array<std::string_view, 2> kRectFormReactions = {"индуктивная", "ёмкостная"};

// Item 0 of the reaction list is the inductive reaction; any other is capacitive.
constexpr bool RectFormInductive(int reaction) {
    return reaction == 0;
}

// The schemes of each reaction, in the order of the scheme list.
inline constexpr std::array<std::string_view, 2> kRectFormInductiveSchemes = {
    "со средней точкой",
    "мостовая",
};
inline constexpr std::array<std::string_view, 4> kRectFormCapacitiveSchemes = {
    "однополупериодная",
    "однополупериодная двухфазная С.Т.",
    "двухполупериодная однофазная мостовая",
    "двухполупериодная однофазная удвоения",
};

// The scheme list that belongs to the reaction.
std::span<const std::string_view> RectFormSchemes(bool inductive);

inline constexpr std::string_view kDutyRatioTooSmall = "Скважность должна быть не меньше 1";

// Whether duty ratio Q (period over pulse duration) can be calculated: it is at
// least 1 by definition, and below that the formulas divide by zero or take
// roots of negative numbers.
bool DutyRatioAccepted(double Q);

struct RectFormResult {
    double rb = 0; // resistance base, Ohm
    double Rs = 0; // resistance term of the scheme, Ohm
    double Pg = 0; // overall power of the transformer, W
    double E2 = 0; // EMF of the secondary winding, V
    double I2 = 0; // RMS current of the secondary winding, A
    double I1 = 0; // RMS current of the primary winding, A
    double Ur = 0; // diode reverse voltage, V
    double Id = 0; // diode average forward current, A
    double Ip = 0; // diode pulse forward current, A
    double Pd = 0; // dissipated power, W
    double C = 0;  // filter capacitance, uF
    double L = 0;  // filter choke inductance, H (inductive reaction only)
    double Ri = 0; // internal resistance, Ohm (inductive reaction only)
};

// All quantities for scheme `s` of the reaction's list (0 to 1 inductive, 0 to 3
// capacitive) with duty ratio Q; throws NumericError when a printed one is not a
// finite number.
RectFormResult ComputeRectForm(bool inductive, int s, const RectifierInput &in, double Q);

// The printed values in report order, with the sections around them.
std::vector<ReportItem> RectFormReport(const RectFormResult &r, bool inductive);

// The result text: transformer and diode sections, then the filter lines; the
// choke and internal-resistance lines only for the inductive reaction.
std::string FormatRectFormResult(const RectFormResult &r, bool inductive);
