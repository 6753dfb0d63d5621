// SPDX-License-Identifier: GPL-3.0-or-later
#include "rectifier/inductive.h"

#include "report/numeric.h"
#include "report/report_line.h"

#include <cmath>
#include <numbers>

// clang-format off
const std::array<InductiveRow, kInductiveSchemes.size()> InductiveCoefficients = {{
    //    k1     k2     k3 k4  k5     k6     k7     k8     k9     k10    k11    k12  k13     k14
    {0.0, 0.5,   1.0,   2, 1,  2.828, 1.11,  0.707, 0.707, 1.34,  0.67,  1.414, 7.0, 0.0055, 1.0},
    {0.0, 0.5,   1.0,   2, 2,  1.414, 1.11,  1.0,   0.707, 1.11,  0.67,  1.414, 5.2, 0.0064, 1.0},
    {0.0, 0.333, 1.0,   3, 1,  2.449, 0.855, 0.58,  0.58,  1.35,  0.25,  1.414, 6.6, 0.0033, 0.47},
    {0.0, 0.333, 2.0,   6, 2,  2.449, 0.43,  0.82,  0.58,  1.045, 0.057, 2.449, 2.5, 0.001,  0.82},
    {0.0, 0.333, 0.667, 6, 2,  1.449, 0.74,  0.41,  0.58,  1.045, 0.057, 1.414, 7.6, 0.0033, 0.47},
    {0.0, 0.167, 1.0,   6, 1,  2.828, 0.74,  0.41,  0.41,  1.43,  0.057, 1.414, 6.0, 0.0033, 0.47},
}};
// clang-format on

bool InductiveAsksRipple(int s, double P) {
    return (s == 3 || s == 4) && P < 0.07;
}

InductiveResult ComputeInductive(int s, const RectifierInput &in) {
    const InductiveRow &k = InductiveCoefficients.at(static_cast<std::size_t>(s));
    const double U = in.U;
    const double F = in.F;
    const double E = in.E;
    const double A = in.A;
    const double P = in.P;
    const double m = k[3]; // pulses of the rectified voltage per mains period
    constexpr double pi = std::numbers::pi;

    InductiveResult r;
    // Induction in the transformer core, T.
    r.B = 1.2 - 0.4 * std::sin(0.003 * E * A);
    // (F·B/(E·A))^(1/4), as the square root of a square root.
    r.W = std::sqrt(std::sqrt(F * r.B / (E * A)));
    // Winding resistance, Ohm.
    r.Rw = k[12] * E / (F * r.B * A) * r.W;
    // Leakage inductance, H.
    r.Ls = k[13] * E / (F * r.B * A) / r.W;
    // Rectified no-load voltage without capacitor, V: winding drop, leakage
    // drop and k4 diode drops of 0.6 V on top of E.
    r.U0 = E + k[2] * A * r.Rw + F * m * r.Ls * A + 0.6 * k[4] + 0.05 * E;
    // Secondary no-load voltage, V.
    r.U2 = k[6] * r.U0;
    // Primary RMS current, A.
    r.I1 = k[14] * r.U2 * A / U;
    // Secondary RMS current, A.
    r.I2 = k[7] * A;
    // Overall power, W.
    r.Pg = k[9] * r.U0 * A;
    // Average forward current of a diode, A.
    r.Id = k[1] * A;
    // Diode reverse voltage, V.
    r.Ur = k[5] * r.U2;
    // Diode pulse forward current, A.
    r.Ip = A;
    // Power dissipated in a diode, W.
    r.Pd = 0.6 * r.Id;
    // Minimum choke inductance, H.
    r.L = 0.637 * E / ((m * m - 1) * m * F * A);
    // Smoothing factor.
    r.q = k[10] / P;
    // Capacitance, uF.
    r.C = 25330 * r.q / (m * m * (F * F) * r.L);
    // Current of the critical point, A.
    r.Icr = E / ((m * m - 1) * m * pi * F * r.L);
    // Internal resistance, Ohm.
    r.Ri = (r.U0 - E) / A;
    // Voltage of the critical point, V.
    r.Ucr = (A - r.Icr) * r.Ri + E;
    // Rectified no-load voltage with capacitor, V (also the least working
    // voltage of the capacitor).
    r.Uc = k[11] * r.U2;

    RequireFinite({r.Pg, r.U2, r.I2, r.I1, r.Ur, r.Id, r.Ip, r.Pd, r.L * 1000, r.U0, r.Uc, r.C,
                   r.Ri, r.Icr, r.Ucr});
    return r;
}

std::vector<ReportItem> InductiveReport(const InductiveResult &r) {
    constexpr std::string_view transformer = "\r\n ТРЕБОВАНИЯ К ПАРАМЕТРАМ ТРАНСФОРМАТОРА:\r\n";
    constexpr std::string_view diodes = "\r\n ТРЕБОВАНИЯ К ПАРАМЕТРАМ ДИОДОВ:\r\n";
    constexpr std::string_view critical = "\r\n КРИТИЧЕСКАЯ ТОЧКА НАГРУЗОЧНОЙ ХАРАКТЕРИСТИКИ:\r\n";
    return {
        Item(transformer, "Pg", "Габаритная мощность, Вт", r.Pg, 2),
        Item({}, "U2", "Напряжение холостого хода, В", r.U2, 2),
        Item({}, "I2", "Эффективный ток вторичной обмотки, А", r.I2, 3),
        Item({}, "I1", "Эффективный ток первичной обмотки, А", r.I1, 3),
        Item(diodes, "Ur", "Обратное напряжение, В", r.Ur, 2),
        Item({}, "Id", "Средний прямой ток, А", r.Id, 2),
        Item({}, "Ip", "Импульсный прямой ток, А", r.Ip, 2),
        Item({}, "Pd", "Выделяемая мощность, Вт", r.Pd, 3, "\r\n\r\n"),
        Item({}, "L", "Минимальная индуктивность дросселя, мГн", 1000 * r.L, 2),
        Item({}, "U0", "Выпрямленное напряжение при Х.Х. и С = 0, В", r.U0, 2),
        Item({}, "Uc", "Выпрямленное напряжение при Х.Х. и С > 0, В", r.Uc, 2),
        Item({}, "C", "Емкость конденсатора, мкФ", r.C, 0),
        Item({}, "UcW", "Рабочее напряжение конденсатора >=, В", r.Uc, 2),
        Item({}, "Ri", "Внутреннее сопротивление выпрямителя, Ом", r.Ri, 2),
        Item(critical, "Icr", "Ток, А", r.Icr, 2, kCrLf, "Ток критической точки, А"),
        Item({}, "Ucr", "Напряжение, В", r.Ucr, 2, kCrLf, "Напряжение критической точки, В"),
    };
}

std::string FormatInductiveResult(const InductiveResult &r) {
    return ComposeReport(InductiveReport(r));
}
