// SPDX-License-Identifier: GPL-3.0-or-later
#include "stabilizer/stabilizer.h"

#include "report/numeric.h"
#include "report/report_line.h"
#include "stabilizer/wide.h"

#include <cmath>
#include <iterator>
#include <stdexcept>

namespace {

// The inputs as they enter the formulas.
struct Inputs {
    explicit Inputs(const StabilizerInput &in)
        : E2(in.E2), E1(in.E1), F(in.F), F2(static_cast<Wide>(in.F) + in.F), UP(in.UP), YM(in.YM),
          Y0(in.Y0), A(in.A) {}
    Wide E2, E1;
    Wide F;  // kHz
    Wide F2; // 2F, kHz: F + F, which as an int would overflow from F = 2^30 on
    Wide UP, YM, Y0, A;
};

void ComputeStepDown(const StabilizerInput &in, const Inputs &v, StabilizerCalculation &c) {
    const Wide E2 = v.E2, E1 = v.E1, Y0 = v.Y0;
    StabilizerResult &r = c.result;
    // Choke inductance, mH.
    r.L = ((E2 - E1) * E1) / ((v.F2 * v.YM) * E2);
    // Average current through the choke, A: the load current.
    r.IL = in.Y0;
    c.filter = ComputeOutputFilter(in, r.L);
    // Alternating component of the choke current, A.
    r.dIL = ((E2 - E1) * E1) / ((v.F2 * E2) * r.L);
    // Collector-emitter and diode reverse voltage, V: the input voltage.
    r.UCE = in.E2;
    r.UR = in.E2;
    // RMS collector current, A.
    r.IC = std::sqrt(E1 / E2) * Y0;
    // Average diode current, A.
    r.ID = ((E2 - E1) * Y0) / E2;
    // Power dissipated in the transistor, W.
    r.PT = (0.07 * E2 + (2 * E1) / E2) * r.IC;
    // Power dissipated in the diode, W.
    r.PD = ((0.8 * Wide{r.ID}) * (E2 - E1)) / E2;
}

void ComputeInverting(const Inputs &v, StabilizerResult &r) {
    const Wide E2 = v.E2, E1 = v.E1, Y0 = v.Y0;
    // Sum of the input and output voltages, V.
    const Wide S = E1 + E2;
    // Choke inductance, mH.
    r.L = ((E1 * E2) * E2) / (std::pow(S, 2) * (v.F2 * v.YM));
    // RMS collector current, A.
    r.IC = (std::sqrt(S * E1) * Y0) / E2;
    // Average diode current, A: the load current.
    r.ID = v.Y0;
    // Alternating component of the choke current, A.
    r.dIL = (E1 * E2) / ((v.F2 * S) * r.L);
    // Collector-emitter and diode reverse voltage, V: input plus output voltage.
    r.UCE = S;
    r.UR = S;
    // Input capacitor, uF (F in kHz).
    r.Cin = ((1000 * Y0) * E1) / (((v.F * E2) * S) * v.A);
    // Filter capacitor, uF.
    r.Cf = ((1000 * Y0) * E1) / ((v.F * S) * v.UP);
    // Power dissipated in the transistor, W.
    r.PT = (0.07 * S + (2 * E1) / S) * r.IC;
    // Power dissipated in the diode, W.
    r.PD = ((0.8 * Y0) * E2) / S;
}

void ComputeStepUp(const Inputs &v, StabilizerResult &r) {
    const Wide E2 = v.E2, E1 = v.E1, Y0 = v.Y0;
    // Choke inductance, mH.
    r.L = ((E2 * E2) * (E1 - E2)) / (((v.F2 * v.YM) * E1) * E1);
    // RMS collector current, A.
    r.IC = (std::sqrt((E1 - E2) * E1) * Y0) / E2;
    // Average diode current, A: the load current.
    r.ID = v.Y0;
    // Alternating component of the choke current, A.
    r.dIL = ((E1 - E2) * E2) / ((v.F2 * E1) * r.L);
    // Collector-emitter and diode reverse voltage, V: the output voltage.
    r.UCE = E1;
    r.UR = E1;
    // Filter capacitor, uF (F in kHz).
    r.Cf = ((1000 * Y0) * (E1 - E2)) / ((v.F * E1) * v.UP);
    // Power dissipated in the transistor, W.
    r.PT = ((r.IC * E1) * (0.07 * E2 + 2)) / E2;
    // Power dissipated in the diode, W.
    r.PD = ((0.8 * Y0) * E2) / E1;
}

} // namespace

StabilizerCalculation ComputeStabilizer(const StabilizerInput &in, StabilizerType type) {
    const Inputs v(in);
    StabilizerCalculation c;
    StabilizerResult &r = c.result;
    switch (type) {
    case StabilizerType::StepDown:
        ComputeStepDown(in, v, c);
        break;
    case StabilizerType::Inverting:
        ComputeInverting(v, r);
        break;
    case StabilizerType::StepUp:
        ComputeStepUp(v, r);
        break;
    default:
        throw std::invalid_argument("unknown stabilizer type");
    }

    const Wide E2 = v.E2, E1 = v.E1, Y0 = v.Y0;
    // Input current, A: output power and both losses over the input voltage.
    r.Iin = (((E1 * Y0) + r.PT) + r.PD) / E2;
    // Efficiency, a fraction.
    r.Eta = ((E1 * Y0) / E2) / r.Iin;
    // Average current through the choke, A; the step-down type keeps Y0.
    if (type == StabilizerType::Inverting)
        r.IL = (((E1 + E2) * Y0) / E2) / r.Eta;
    else if (type == StabilizerType::StepUp)
        r.IL = ((Y0 * E1) / E2) / r.Eta;
    // Peak collector current, A.
    r.ICmax = Wide{r.IL} + r.dIL;

    RequireFinite({r.L, r.IL, r.ICmax, r.IC, r.ID, r.dIL, r.UCE, r.PT, r.PD, r.UR, r.Iin, r.Eta,
                   r.Cin, r.Cf});
    return c;
}

std::vector<ReportItem> StabilizerReport(StabilizerType type, const StabilizerCalculation &c) {
    const StabilizerResult &r = c.result;
    std::vector<ReportItem> items;
    if (type == StabilizerType::StepDown)
        items = OutputFilterReport(c.filter.value());
    // The capacitor lines, and the filter block, are closed by the CR LF that
    // opens the next line.
    if (type == StabilizerType::Inverting)
        items.push_back(Item(kCrLf, "Cin", "Емкость входного конденсатора, мкФ", r.Cin, 0, ""));
    if (type == StabilizerType::Inverting || type == StabilizerType::StepUp)
        items.push_back(Item(kCrLf, "Cf", "Емкость фильтра, мкФ", r.Cf, 0, ""));
    const ReportItem common[] = {
        Item(kCrLf, "L", "Индуктивность дросселя, мГн", r.L, 2),
        Item({}, "IL", "Среднее значение тока через дроссель, А", r.IL, 2),
        Item({}, "ICmax", "Амплитуда коллекторного тока, А", r.ICmax, 2),
        Item({}, "IC", "Действующее значение коллекторного тока, А", r.IC, 2),
        Item({}, "ID", "Средний ток диода, А", r.ID, 2),
        Item({}, "dIL", "Переменная составляющая тока дросселя, А", r.dIL, 2),
        Item({}, "UCE", "Напряжение коллектор-эмиттер, В", r.UCE, 2),
        Item({}, "PT", "Мощность рассеивания на транзисторе, Вт", r.PT, 2),
        Item({}, "PD", "Мощность рассеивания на диоде, Вт", r.PD, 2),
        Item({}, "UR", "Обратное напряжение диода, В", r.UR, 2),
        Item({}, "Iin", "Входной ток стабилизатора, А", r.Iin, 2),
        Item({}, "Eta", "КПД", r.Eta, 2),
    };
    items.insert(items.end(), std::begin(common), std::end(common));
    return items;
}

std::string FormatStabilizerResult(StabilizerType type, const StabilizerCalculation &c) {
    std::string text;
    if (type == StabilizerType::StepDown)
        text = FilterTable(c.filter.value());
    text += ComposeReport(StabilizerReport(type, c));
    return text;
}
