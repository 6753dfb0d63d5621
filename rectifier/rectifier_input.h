// SPDX-License-Identifier: GPL-3.0-or-later
// The five requirements shared by every rectifier calculation, and their checks.
#pragma once

#include <string_view>
#include <vector>

struct RectifierInput {
    double U = 0; // mains voltage, V
    int F = 0;    // mains frequency, Hz
    double E = 0; // rectified voltage, V
    double A = 0; // rectified current, A
    double P = 0; // ripple factor, a fraction (0.03 means 3 %)
};

inline constexpr std::string_view kRectifierNotPositive =
    "Входные данные должны быть\nположительными числами!";

// The three warnings, each asking whether to go on although the method is less
// accurate there.
inline constexpr std::string_view kLowVoltageWarning =
    "Выходное напряжение < 3 В.\nТочность расчета снижается.\n\nПродолжить?";
inline constexpr std::string_view kHighPowerWarning =
    "Выходная мощность превышает 500 Вт.\nТочность расчета снижается.\n\nПродолжить?";
inline constexpr std::string_view kHighFrequencyWarning =
    "Частота > 5 кГц. Точность расчета снижается.\n\nПродолжить?";

// True when all five inputs are strictly positive.
bool RectifierInputPositive(const RectifierInput &in);

// The warnings that apply to the inputs, in the order they are asked. Each asks
// whether to go on although the method is less accurate there.
std::vector<std::string_view> RectifierWarnings(const RectifierInput &in);
