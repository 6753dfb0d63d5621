// SPDX-License-Identifier: GPL-3.0-or-later
// The seven requirements of a switching stabilizer, its type, and their checks.
#pragma once

#include <array>
#include <optional>
#include <string_view>

struct StabilizerInput {
    double E2 = 0; // input voltage, V
    double E1 = 0; // output voltage, V
    int F = 0;     // working frequency, kHz (a whole number throughout)
    double UP = 0; // output ripple voltage, V
    double YM = 0; // minimum load current, A
    double Y0 = 0; // nominal load current, A
    double A = 0;  // ripple factor of the input voltage, a fraction
};

// The index of the type list; the values are the positions of its items.
enum class StabilizerType { StepDown = 0, Inverting = 1, StepUp = 2 };

// The items of the type list, in the order of StabilizerType.
inline constexpr std::array<std::string_view, 3> kStabilizerTypes = {
    "понижающий",
    "полярно-инвертирующий",
    "повышающий",
};

inline constexpr std::string_view kStabilizerNotPositive =
    "Входные данные должны быть\nположительными числами!";
inline constexpr std::string_view kStabilizerOutputNotLower =
    "Выходное напряжение должно быть меньше входного";
inline constexpr std::string_view kStabilizerOutputNotHigher =
    "Выходное напряжение должно быть больше входного";

// True when all seven inputs are strictly positive.
bool StabilizerInputPositive(const StabilizerInput &in);

// The message to show when the voltages do not suit the type: a step-down type
// needs E1 below E2, a step-up type E1 above E2; the inverting type takes any.
std::optional<std::string_view> StabilizerVoltageError(const StabilizerInput &in,
                                                       StabilizerType type);
