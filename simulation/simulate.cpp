// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulation/simulate.h"

#include "simulation/measure.h"
#include "simulation/ngspice.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace {

// What the calculation promises, row by row, in the order of the table.
struct Expected {
    const char *key;
    const char *label;
    double value;
};

std::vector<Expected> Calculated(const CircuitDesign &d) {
    const RectifierInput &in = d.rectifier;
    const auto rectifier = [&](double Id, double Ip, double Ur, double I2) {
        return std::vector<Expected>{
            {"Uout", "Выходное напряжение, В", in.E},
            {"ripple", "Коэффициент пульсаций", in.P},
            {"Id_avg", "Средний прямой ток диода, А", Id},
            {"Id_peak", "Импульсный прямой ток диода, А", Ip},
            {"Ur_peak", "Обратное напряжение диода, В", Ur},
            {"I2_rms", "Эффективный ток вторичной обмотки, А", I2},
        };
    };
    return std::visit(
        [&](const auto &r) -> std::vector<Expected> {
            using T = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<T, StabilizerCalculation>) {
                const StabilizerInput &s = d.stabilizer;
                const StabilizerResult &c = r.result;
                return {
                    {"Uout", "Выходное напряжение, В", s.E1},
                    {"ripple", "Коэффициент пульсаций (UP / E1)", s.UP / s.E1},
                    {"Id_avg", "Средний ток диода, А", c.ID},
                    {"Id_peak", "Амплитуда тока диода, А", c.ICmax},
                    {"Ur_peak", "Обратное напряжение диода, В", c.UR},
                    {"Isw_rms", "Действующее значение тока ключа, А", c.IC},
                    {"Isw_peak", "Амплитуда тока ключа, А", c.ICmax},
                    {"IL_avg", "Среднее значение тока через дроссель, А", c.IL},
                    {"IL_ripple", "Переменная составляющая тока дросселя, А", c.dIL},
                };
            } else {
                return rectifier(r.Id, r.Ip, r.Ur, r.I2);
            }
        },
        d.result);
}

// Steady-state watch on ngspice's thread: the mean output over each period, and
// whether the last few periods agree.
class SteadyWatch {
public:
    SteadyWatch(double period, const SimulationOptions &o) : period_(period), options_(o) {}

    bool Point(double t, double v) {
        if (!started_) {
            started_ = true;
            prevT_ = t;
            prevV_ = v;
            return false;
        }
        while (t >= (index_ + 1) * period_) {
            const double edge = (index_ + 1) * period_;
            const double ve = prevV_ + (v - prevV_) * (edge - prevT_) / (t - prevT_);
            sum_ += 0.5 * (prevV_ + ve) * (edge - prevT_);
            means_.push_back(sum_ / period_);
            sum_ = 0;
            prevT_ = edge;
            prevV_ = ve;
            ++index_;
        }
        sum_ += 0.5 * (prevV_ + v) * (t - prevT_);
        prevT_ = t;
        prevV_ = v;
        const bool steady = Steady();
        if (steady && steadyAt_ == 0)
            steadyAt_ = t;
        return steady;
    }

    // The time of the point found steady, 0 before. ngspice is halted some steps
    // later, when the poll sees it: measuring up to here makes a run repeatable.
    double SteadyAt() const { return steadyAt_; }

private:
    bool Steady() const {
        const std::size_t n = static_cast<std::size_t>(options_.stablePeriods);
        if (means_.size() < n + 2) // the first period starts from the initial guess
            return false;
        const double last = means_.back();
        for (std::size_t i = means_.size() - 1 - n; i < means_.size() - 1; ++i)
            if (std::fabs(means_[i] - last) > options_.tolerance * std::fabs(last))
                return false;
        return true;
    }

    double period_;
    SimulationOptions options_;
    bool started_ = false;
    double prevT_ = 0, prevV_ = 0, sum_ = 0, steadyAt_ = 0;
    long index_ = 0;
    std::vector<double> means_;
};

std::string Seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3g", s);
    std::string out(buf);
    std::replace(out.begin(), out.end(), '.', ',');
    return out;
}

std::string Branch(const std::string &source) {
    return source + "#branch";
}

// The junction of every diode replaced by the given model, one junction each.
void UseDiodeModel(Circuit &c, const std::string &model, const std::string &name) {
    for (std::string &line : c.lines) {
        if (line.starts_with(".model djunction "))
            line = ".model djunction D(" + model + ")";
        else if (line.starts_with("dj ")) {
            const std::size_t m = line.rfind(" m=");
            if (m != std::string::npos)
                line.resize(m);
        }
    }
    c.diodeName = name;
}

SimulationResult Failed(SimulationResult r, std::string message) {
    r.status = SimulationStatus::Failed;
    r.message = std::move(message);
    return r;
}

} // namespace

double Comparison::Deviation() const {
    if (calculated == 0)
        return std::numeric_limits<double>::quiet_NaN();
    return (simulated - calculated) / std::fabs(calculated) * 100;
}

double SimulationResult::Simulated(const std::string &key) const {
    for (const Comparison &c : rows)
        if (c.key == key)
            return c.simulated;
    return std::numeric_limits<double>::quiet_NaN();
}

const char *DiodeModelKey(DiodeModel m) {
    return m == DiodeModel::Method ? "method" : "silicon";
}

SimulationResult Simulate(const CircuitDesign &design, DiodeModel diodes,
                          const SimulationOptions &options, const SimulationProgress &progress,
                          std::stop_token stop) {
    SimulationResult result;
    result.diodes = diodes;
    Circuit circuit;
    try {
        circuit = BuildCircuit(design, diodes);
    } catch (const CircuitError &e) {
        return Failed(result, e.what());
    }
    if (diodes == DiodeModel::Silicon && !options.diodeModel.empty())
        UseDiodeModel(circuit, options.diodeModel, options.diodeName);
    result.diodeName = circuit.diodeName;
    const bool stabilizer = IsStabilizer(design);
    const int maxPeriods = options.maxPeriods > 0 ? options.maxPeriods : stabilizer ? 40 : 300;
    const int measure = options.measurePeriods > 0 ? options.measurePeriods : stabilizer ? 1 : 4;
    const double tstop = maxPeriods * circuit.period;

    TransientRun run;
    run.netlist = circuit.lines;
    std::vector<std::string> saved = {circuit.outPlus, circuit.outMinus, circuit.diodeAnode,
                                      circuit.diodeCathode};
    std::string save = ".save";
    for (const std::string &node : saved)
        if (node != "0")
            save += " v(" + node + ")";
    save += " i(" + circuit.diodeAmmeter + ") i(" + circuit.currentAmmeter + ")";
    if (!circuit.chokeAmmeter.empty())
        save += " i(" + circuit.chokeAmmeter + ")";
    run.netlist.push_back(save);
    run.netlist.push_back(".options reltol=1e-4 rshunt=1e8 " + circuit.options);
    run.netlist.push_back(".tran " + SpiceNumber(circuit.period / 200) + " " + SpiceNumber(tstop) +
                          " 0 " + SpiceNumber(circuit.maxStep) + " uic");
    run.netlist.push_back(".end");
    run.watched = {"time", circuit.outPlus, circuit.outMinus};
    SteadyWatch watch(circuit.period, options);
    run.onPoint = [&](std::span<const double> v) { return watch.Point(v[0], v[1] - v[2]); };
    if (progress)
        run.onPoll = [&](std::span<const double> v) {
            progress(std::clamp(v[0] / tstop, 0.0, 1.0));
        };
    run.stop = stop;
    run.wallSeconds = options.wallSeconds;
    run.read = {"time"};
    for (const std::string &node : saved)
        if (node != "0")
            run.read.push_back(node);
    run.read.push_back(Branch(circuit.diodeAmmeter));
    run.read.push_back(Branch(circuit.currentAmmeter));
    if (!circuit.chokeAmmeter.empty())
        run.read.push_back(Branch(circuit.chokeAmmeter));

    TransientResult tr;
    try {
        tr = RunTransient(run);
    } catch (const NgSpiceError &e) {
        return Failed(result, e.what());
    }
    using End = TransientResult::End;
    switch (tr.end) {
    case End::Stopped:
        result.status = SimulationStatus::Stopped;
        result.message = "Моделирование остановлено.";
        return result;
    case End::WallTime:
        return Failed(result, "Моделирование прервано: оно шло дольше " +
                                  Seconds(options.wallSeconds) + " с.");
    case End::Failed: {
        std::string why = tr.error;
        const std::size_t nl = why.find('\n');
        if (nl != std::string::npos)
            why.resize(nl);
        return Failed(result, "ngspice не смог рассчитать схему" +
                                  (why.empty() ? std::string(".") : ": " + why));
    }
    case End::Finished:
    case End::Enough:
        break;
    }

    const auto vec = [&](const std::string &name) -> std::vector<double> {
        if (name == "0")
            return {};
        const auto it = tr.vectors.find(name);
        return it == tr.vectors.end() ? std::vector<double>{} : it->second;
    };
    const std::vector<double> t = vec("time");
    if (t.size() < 2)
        return Failed(result, "ngspice не вернул результатов моделирования.");
    const auto node = [&](const std::string &name) {
        std::vector<double> v = vec(name);
        if (v.empty())
            v.assign(t.size(), 0);
        return v;
    };
    const std::size_t n = t.size();
    std::vector<double> out(n), reverse(n);
    {
        const std::vector<double> p = node(circuit.outPlus), m = node(circuit.outMinus);
        const std::vector<double> a = node(circuit.diodeAnode), k = node(circuit.diodeCathode);
        for (std::size_t i = 0; i < n; ++i) {
            out[i] = p[i] - m[i];
            reverse[i] = k[i] - a[i];
        }
    }
    const std::vector<double> id = node(Branch(circuit.diodeAmmeter));
    const std::vector<double> isec = node(Branch(circuit.currentAmmeter));

    result.simulatedTime = t.back();
    const double end = tr.end == End::Enough && watch.SteadyAt() > 0
                           ? std::min(t.back(), watch.SteadyAt())
                           : t.back();
    const long whole = static_cast<long>(std::floor(end / circuit.period * (1 + 1e-9)));
    result.periods = static_cast<int>(whole);
    if (tr.end == End::Finished)
        return Failed(result, "Установившийся режим не достигнут за " + std::to_string(maxPeriods) +
                                  " периодов (" + Seconds(tstop * 1000) + " мс моделирования).");
    if (whole < measure)
        return Failed(result, "ngspice не вернул результатов моделирования.");
    const Window w{(whole - measure) * circuit.period, whole * circuit.period};

    std::vector<double> simulated;
    const double Uout = Mean(t, out, w);
    simulated.push_back(Uout);
    simulated.push_back(Harmonic(t, out, w, circuit.rippleFrequency) / std::fabs(Uout));
    simulated.push_back(Mean(t, id, w));
    simulated.push_back(Peak(t, id, w));
    simulated.push_back(Peak(t, reverse, w));
    simulated.push_back(Rms(t, isec, w));
    result.diodeReversePeak = std::max(0.0, -Trough(t, id, w));
    if (stabilizer) {
        const std::vector<double> il = node(Branch(circuit.chokeAmmeter));
        simulated.push_back(Peak(t, isec, w));
        simulated.push_back(Mean(t, il, w));
        // Half the swing of the choke current within each switching period.
        double swing = 0;
        const long cycles = std::lround((w.b - w.a) / circuit.switchPeriod);
        for (long c = 0; c < cycles; ++c) {
            const Window p{w.a + c * circuit.switchPeriod, w.a + (c + 1) * circuit.switchPeriod};
            swing += (Peak(t, il, p) - Trough(t, il, p)) / 2;
        }
        simulated.push_back(cycles > 0 ? swing / cycles : 0);
    }

    const std::vector<Expected> expected = Calculated(design);
    for (std::size_t i = 0; i < expected.size() && i < simulated.size(); ++i) {
        if (!std::isfinite(simulated[i]))
            return Failed(result, "ngspice вернул значения, которые не являются числами.");
        result.rows.push_back(
            {expected[i].key, expected[i].label, expected[i].value, simulated[i]});
    }

    // The last few periods for a plot, at most a few thousand points.
    const double shown = stabilizer ? 5 * circuit.switchPeriod : 3 * circuit.period;
    const double from = std::max(0.0, w.b - shown);
    std::size_t first =
        static_cast<std::size_t>(std::lower_bound(t.begin(), t.end(), from) - t.begin());
    std::size_t last =
        static_cast<std::size_t>(std::upper_bound(t.begin(), t.end(), w.b) - t.begin());
    const std::size_t stride = std::max<std::size_t>(1, (last - first) / 3000);
    for (std::size_t i = first; i < last; i += stride) {
        result.waves.time.push_back(t[i] - from);
        result.waves.output.push_back(out[i]);
        result.waves.diode.push_back(id[i]);
    }
    if (progress)
        progress(1);
    result.status = SimulationStatus::Done;
    return result;
}
