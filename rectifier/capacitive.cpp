// SPDX-License-Identifier: GPL-3.0-or-later
#include "rectifier/capacitive.h"

#include "report/numeric.h"
#include "report/report_line.h"

#include <cmath>
#include <numbers>

// clang-format off
const std::array<CapacitiveRow, kCapacitiveSchemes.size()> CapacitiveCoefficients = {{
    //    k1     k2    k3 k4     k5     k6     k7    k8 k9     k10
    {0.0, 1.0,   2.3,  1, 1.0,   1.0,   1.0,   2.0,  1, 2.828, 1.84},
    {0.0, 0.5,   4.7,  2, 1.0,   0.5,   1.0,   1.8,  1, 2.828, 1.63},
    {0.0, 0.5,   3.5,  2, 1.0,   0.707, 0.707, 1.5,  2, 1.414, 1.63},
    {0.0, 1.0,   0.9,  1, 0.5,   1.414, 0.707, 1.5,  1, 2.828, 2.95},
    {0.0, 0.333, 6.9,  3, 1.0,   0.333, 1.0,   2.15, 1, 2.828, 0.72},
    {0.0, 0.333, 4.5,  6, 0.578, 0.333, 0.707, 1.25, 2, 2.44,  0.92},
    {0.0, 0.333, 13.5, 6, 1.0,   0.193, 1.23,  1.25, 2, 1.414, 0.53},
}};
// clang-format on

bool CapacitiveAsksRipple(int s, double P) {
    return (s == 5 || s == 6) && P > 0.07;
}

CutoffAngleResult CutoffAngle(double Ath, std::vector<double> *trace) {
    double lo = 0;
    double hi = std::numbers::pi / 2;
    CutoffAngleResult result;
    for (;;) {
        const double theta = (hi + lo) * 0.5;
        // Once lo and hi are neighbouring doubles the midpoint repeats: no pass
        // can come closer to the root.
        if (result.midpoints > 0 && theta == result.theta)
            return result;
        result.theta = theta;
        ++result.midpoints;
        if (trace)
            trace->push_back(theta);
        const double f = std::tan(theta) - theta - Ath;
        // The residual is tested relative to Ath; the width of the interval is not.
        if (std::fabs(f) <= 0.001 * Ath || f == 0 || std::isnan(f))
            return result;
        if (f > 0)
            hi = theta;
        else
            lo = theta;
    }
}

CapacitiveResult ComputeCapacitive(int s, const RectifierInput &in) {
    const CapacitiveRow &k = CapacitiveCoefficients.at(static_cast<std::size_t>(s));
    const double U = in.U;
    const double F = in.F;
    const double E = in.E;
    const double A = in.A;
    const double P = in.P;
    const double m = k[3]; // pulses of the rectified voltage per mains period
    constexpr double pi = std::numbers::pi;

    CapacitiveResult r;
    // Induction in the transformer core, T.
    r.B = 1.2 - 0.4 * std::sin(0.003 * E * A);
    // (F·B/(E·A))^(1/4), as the square root of a square root.
    r.W = std::sqrt(std::sqrt(F * r.B / (E * A)));
    // Winding resistance, Ohm.
    r.Rw = k[2] * E / (F * r.B * A) * r.W;
    // Average forward current of a diode, A.
    r.Id = k[1] * A;
    // Resistance of the rectifier phase, Ohm: the winding plus k8 diodes of 0.2/Id.
    r.r = r.Rw + 0.2 * k[8] / r.Id;
    // Right-hand side of the cut-off equation tan θ − θ = Ath.
    r.Ath = pi * r.r * A / (m * E);
    // Cut-off angle, rad.
    const CutoffAngleResult cutoff = CutoffAngle(r.Ath);
    r.theta = cutoff.theta;
    r.midpoints = cutoff.midpoints;
    const double th = r.theta;
    // RMS current coefficient.
    r.D = std::sqrt(pi * (th * (1 + 0.5 * std::cos(2 * th)) - 0.75 * std::sin(2 * th))) /
          (std::sin(th) - th * std::cos(th));
    // Peak current coefficient.
    r.Fth = pi * (1 - std::cos(th)) / (std::sin(th) - th * std::cos(th));
    // Capacitance coefficient; the one-pulse schemes (half-wave and doubler) have
    // their own formula.
    if (m > 1)
        r.H = 101000 * (std::cos(th) * std::sin(m * th) - m * std::sin(th) * std::cos(m * th)) /
              ((m * m - 1) * m * std::cos(th));
    else
        r.H = 25330 * (2 * th - std::sin(2 * th)) * std::cos(th);
    // Secondary winding EMF, V.
    r.E2 = k[4] * E / (1.41 * std::cos(th));
    // Diode reverse voltage, V.
    r.Ur = k[9] * r.E2;
    // Primary RMS current, A.
    r.I1 = k[10] * A * r.E2 / U;
    // Secondary RMS current, A.
    r.I2 = k[5] * A * r.D;
    // Diode RMS current, A.
    r.Iar = k[6] * r.I2;
    // Diode pulse forward current, A.
    r.Ip = r.Fth * A / m;
    // Capacitance, uF.
    r.C = r.H / (r.r * P * F);
    // Power dissipated in a diode, W: its RMS current through 0.2/Id.
    r.Pd = r.Iar * r.Iar * 0.2 / r.Id;
    // Overall power, W.
    r.Pg = k[7] * E * A;
    // Voltage of the intermediate point of the load characteristic, V.
    r.Um = 1.41 * r.E2 * std::cos(th / 2) / k[4];
    // Current of the intermediate point, A.
    r.Im = 0.45 * m * r.E2 * (std::sin(th / 2) - (th / 2) * std::cos(th / 2)) / (k[4] * r.r);
    // Internal resistance, Ohm: the slope from the intermediate point to (A, E).
    r.Ri = (r.Um - E) / (A - r.Im);

    RequireFinite({r.Pg, r.E2, r.I2, r.I1, r.Ur, r.Id, r.Ip, r.Pd, r.Im, r.Um, r.C, r.Ri});
    return r;
}

std::vector<ReportItem> CapacitiveReport(const CapacitiveResult &r) {
    constexpr std::string_view transformer = "\r\n ТРЕБОВАНИЯ К ПАРАМЕТРАМ ТРАНСФОРМАТОРА:\r\n";
    constexpr std::string_view diodes = "\r\n ТРЕБОВАНИЯ К ПАРАМЕТРАМ ДИОДОВ:\r\n";
    constexpr std::string_view intermediate =
        "\r\n ПРОМЕЖУТОЧНАЯ ТОЧКА НАГРУЗОЧНОЙ ХАРАКТЕРИСТИКИ:\r\n";
    return {
        Item(transformer, "Pg", "Габаритная мощность, Вт", r.Pg, 1),
        Item({}, "E2", "ЭДС вторичной обмотки, В", r.E2, 1),
        Item({}, "I2", "Эффективный ток вторичной обмотки, А", r.I2, 2),
        Item({}, "I1", "Эффективный ток первичной обмотки, А", r.I1, 3),
        Item(diodes, "Ur", "Обратное напряжение, В", r.Ur, 1),
        Item({}, "Id", "Средний прямой ток, А", r.Id, 2),
        Item({}, "Ip", "Импульсный прямой ток, А", r.Ip, 2),
        Item({}, "Pd", "Выделяемая мощность, Вт", r.Pd, 2),
        Item(intermediate, "Im", "Ток, А", r.Im, 3, kCrLf, "Ток промежуточной точки, А"),
        Item({}, "Um", "Напряжение, В", r.Um, 1, "\r\n\r\n", "Напряжение промежуточной точки, В"),
        Item({}, "C", "Емкость конденсатора, мкФ", r.C, 0),
        Item({}, "Ri", "Внутреннее сопротивление выпрямителя, Ом", r.Ri, 2),
    };
}

std::string FormatCapacitiveResult(const CapacitiveResult &r) {
    return ComposeReport(CapacitiveReport(r));
}
