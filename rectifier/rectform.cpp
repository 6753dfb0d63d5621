// SPDX-License-Identifier: GPL-3.0-or-later
#include "rectifier/rectform.h"

#include "report/numeric.h"
#include "report/report_line.h"

#include <cmath>
#include <numbers>

namespace {

// Constants of the inductive schemes, in the order of their list.
struct InductiveSchemeConstants {
    double cs; // resistance constant: Rs = cs·rb
    double nd; // diode count term of the EMF
    double mw; // winding factor
};

constexpr std::array<InductiveSchemeConstants, kRectFormInductiveSchemes.size()>
    kInductiveConstants = {{
        {5.5, 1, 2},  // centre-tapped
        {4.08, 2, 1}, // bridge
    }};

// Resistance constant cs of the capacitive schemes, in the order of their list.
constexpr std::array<double, kRectFormCapacitiveSchemes.size()> kCapacitiveCs = {1.9, 3.9, 2.9,
                                                                                 0.75};

constexpr double pi = std::numbers::pi;

void ComputeInductiveReaction(int s, const RectifierInput &in, double Q, RectFormResult &r) {
    const InductiveSchemeConstants &k = kInductiveConstants.at(static_cast<std::size_t>(s));
    const double U = in.U;
    const double F = in.F;
    const double E = in.E;
    const double A = in.A;
    const double P = in.P;

    // Resistance term of the scheme, Ohm.
    r.Rs = k.cs * r.rb;
    // EMF of the secondary winding, V.
    r.E2 = 1.01 * E + r.Rs * A + k.nd;
    // Internal resistance, Ohm.
    r.Ri = k.mw * (r.E2 - E) / A;
    // Overall power of the transformer, W.
    if (s == 0)
        r.Pg = 0.5 * (std::sqrt(Q + 1) + 1) * r.E2 * A;
    else
        r.Pg = 1.1 * r.E2 * A;
    // RMS current of the secondary winding, A.
    r.I2 = std::sqrt(Q / k.mw) * A;
    // Diode reverse voltage, V.
    r.Ur = k.mw * r.E2 * Q;
    // RMS current of the primary winding, A.
    r.I1 = 1.1 * r.E2 * r.I2 * std::sqrt(Q) / U;
    // Diode average forward current, A.
    r.Id = 0.5 * r.I2;
    // Diode pulse forward current, A.
    r.Ip = A * Q;
    // Dissipated power, W.
    r.Pd = 0.5 * A;
    // Filter choke inductance, H.
    r.L = std::sin(pi / Q) * 0.1 * Q * E / (F * A);
    // Filter capacitance, uF.
    r.C = 2.5e6 * A / (pi * pi * pi * P * E * F);
}

void ComputeCapacitiveReaction(int s, const RectifierInput &in, double Q, RectFormResult &r) {
    const double cs = kCapacitiveCs.at(static_cast<std::size_t>(s));
    const double U = in.U;
    const double F = in.F;
    const double E = in.E;
    const double A = in.A;
    const double P = in.P;

    // Resistance term of the scheme, Ohm.
    r.Rs = cs * r.rb;
    // EMF of the secondary winding (V), overall power (W), primary and secondary
    // RMS currents (A), per scheme.
    switch (s) {
    case 0: // half-wave
        r.E2 = (std::sqrt(2 / Q) / (2 * A) + r.Rs) * 2 * A * Q + E;
        r.Pg = (0.5 * std::sqrt((2 * Q - 1) / Q) + 0.7) * 1.1 * r.E2 * A;
        r.I1 = std::sqrt((2 * Q - 1) / Q) * 1.1 * r.E2 * A / U;
        r.I2 = std::sqrt(2 * Q) * A;
        break;
    case 1: // half-wave two-phase, centre tap
        r.E2 = (std::sqrt(2 / Q) / A + r.Rs) * A * Q + E;
        r.Pg = 1.3 * A * r.E2;
        r.I1 = 1.1 * A * r.E2 / U;
        r.I2 = std::sqrt(0.5 * Q) * A;
        break;
    case 2: // full-wave single-phase bridge
        r.E2 = (2 * std::sqrt(2 / Q) / A + r.Rs) * 2 * A * Q + E;
        r.Pg = 1.1 * A * r.E2;
        r.I1 = 1.1 * A * r.E2 / U;
        r.I2 = std::sqrt(Q) * A;
        break;
    case 3: // full-wave single-phase voltage doubler
        r.E2 = (0.5 * A * std::sqrt(1 / Q) + r.Rs) * 2 * A + 0.5 * E;
        r.Pg = 2.2 * A * r.E2;
        r.I1 = 2.2 * A * r.E2 / U;
        r.I2 = 2 * std::sqrt(Q) * A;
        break;
    }
    // Diode reverse voltage, V.
    r.Ur = 2 * r.E2;
    // Diode currents (A), dissipated power (W) and filter capacitance (uF): a diode
    // of the half-wave scheme and of the doubler carries the whole rectified
    // current, one of the other two schemes half of it.
    if (s == 0 || s == 3) {
        r.Id = A;
        r.Ip = 2 * Q * A;
        r.Pd = std::sqrt(2 * Q) * A;
        r.C = std::sin(pi / (2 * Q)) * 2e6 * Q * A / (10 * E * P * F);
    } else {
        r.Id = 0.5 * A;
        r.Ip = Q * A;
        r.Pd = std::sqrt(0.5 * Q) * A;
        r.C = std::sin(pi / Q) * 1e5 * Q * A / (2 * E * P * F);
    }
}

} // namespace

std::span<const std::string_view> RectFormSchemes(bool inductive) {
    if (inductive)
        return kRectFormInductiveSchemes;
    return kRectFormCapacitiveSchemes;
}

bool DutyRatioAccepted(double Q) {
    return Q >= 1;
}

RectFormResult ComputeRectForm(bool inductive, int s, const RectifierInput &in, double Q) {
    const double F = in.F;
    const double E = in.E;
    const double A = in.A;

    RectFormResult r;
    // Resistance base, Ohm.
    r.rb = std::sqrt(1.2 * E / (A * A * A * F));
    if (inductive)
        ComputeInductiveReaction(s, in, Q, r);
    else
        ComputeCapacitiveReaction(s, in, Q, r);

    RequireFinite({r.Pg, r.E2, r.I2, r.I1, r.Ur, r.Id, r.Ip, r.Pd, r.C, r.L, r.Ri});
    return r;
}

std::vector<ReportItem> RectFormReport(const RectFormResult &r, bool inductive) {
    constexpr std::string_view transformer = "\r\n ТРЕБОВАНИЯ К ПАРАМЕТРАМ ТРАНСФОРМАТОРА:\r\n";
    constexpr std::string_view diodes = "\r\n ТРЕБОВАНИЯ К ПАРАМЕТРАМ ДИОДОВ:\r\n";
    std::vector<ReportItem> items = {
        Item(transformer, "Pg", "Габаритная мощность, Вт", r.Pg, 2),
        Item({}, "E2", "ЭДС вторичной обмотки, В", r.E2, 2),
        Item({}, "I2", "Эффективный ток вторичной обмотки, А", r.I2, 2),
        Item({}, "I1", "Эффективный ток первичной обмотки, А", r.I1, 2),
        Item(diodes, "Ur", "Обратное напряжение, В", r.Ur, 2),
        Item({}, "Id", "Средний прямой ток, А", r.Id, 2),
        Item({}, "Ip", "Импульсный прямой ток, А", r.Ip, 2),
        Item({}, "Pd", "Выделяемая мощность, Вт", r.Pd, 2, "\r\n\r\n"),
        Item({}, "C", "Емкость конденсатора, мкФ", r.C, 0),
    };
    // The choke and the internal resistance belong to the inductive reaction only.
    if (inductive) {
        items.push_back(Item({}, "L", "Индуктивность дросселя, Гн", r.L, 4, "\r\n\r\n"));
        items.push_back(Item({}, "Ri", "Внутреннее сопротивление выпрямителя, Ом", r.Ri, 2));
    }
    return items;
}

std::string FormatRectFormResult(const RectFormResult &r, bool inductive) {
    return ComposeReport(RectFormReport(r, inductive));
}
