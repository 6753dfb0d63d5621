// SPDX-License-Identifier: GPL-3.0-or-later
// How good the method is, by simulation: every scheme of the three rectifier
// kinds and the three stabilizer types, each checked with both diode models.
// Prints the Markdown table of the README (`make accuracy-table` puts it there):
// the output and the ripple, each by the method's own definition, the no-load
// reverse voltage and the silicon diode's peak current; with --rows it prints
// every measured row of every design instead. Two more columns: the runs
// «Уточнить» takes with each diode model and the change of each quantity it needs.
#include "simulation/refine.h"
#include "simulation/simulate.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Case {
    std::string kind;
    std::string scheme;
    CircuitDesign design;
};

std::string S(std::string_view v) {
    return std::string(v);
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    const RectifierInput base{220, 50, 9, 1, 0.03};
    for (int s = 0; s < static_cast<int>(kInductiveSchemes.size()); ++s) {
        RectifierInput in = base;
        // The three-phase full-wave schemes want a ripple factor of 0.07 or more.
        if (InductiveAsksRipple(s, in.P))
            in.P = 0.1;
        cases.push_back({"с индукт. н.", S(kInductiveSchemes[s]), InductiveDesign(s, in)});
    }
    for (int s = 0; s < static_cast<int>(kCapacitiveSchemes.size()); ++s)
        cases.push_back({"с ёмк. н.", S(kCapacitiveSchemes[s]), CapacitiveDesign(s, base)});
    for (int s = 0; s < static_cast<int>(kRectFormInductiveSchemes.size()); ++s)
        cases.push_back({"прям. форма, индуктивная", S(kRectFormInductiveSchemes[s]),
                         RectFormDesign(0, s, base, 2)});
    for (int s = 0; s < static_cast<int>(kRectFormCapacitiveSchemes.size()); ++s)
        cases.push_back({"прям. форма, ёмкостная", S(kRectFormCapacitiveSchemes[s]),
                         RectFormDesign(1, s, base, 2)});
    const StabilizerInput stab{27, 5, 10, 0.01, 1, 3, 0.1};
    cases.push_back(
        {"стабилизатор", S(kStabilizerTypes[0]), StabilizerDesign(StabilizerType::StepDown, stab)});
    cases.push_back({"стабилизатор", S(kStabilizerTypes[1]),
                     StabilizerDesign(StabilizerType::Inverting, stab)});
    StabilizerInput up = stab;
    up.E2 = 12;
    up.E1 = 27;
    cases.push_back(
        {"стабилизатор", S(kStabilizerTypes[2]), StabilizerDesign(StabilizerType::StepUp, up)});
    return cases;
}

std::string Percent(double v) {
    if (!std::isfinite(v))
        return "—";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%+.1f %%", v);
    return buf;
}

std::string Deviation(const SimulationResult &r, const char *key) {
    if (r.status != SimulationStatus::Done)
        return "—";
    for (const Comparison &c : r.rows)
        if (c.key == key)
            return Percent(c.Deviation());
    return "—";
}

// The two columns of «Уточнить»: the runs it took (method diodes / silicon), and
// the change of each adjusted quantity it needed.
std::pair<std::string, std::string> RefineColumns(const CircuitDesign &d) {
    std::string runs, change;
    for (DiodeModel m : {DiodeModel::Method, DiodeModel::Silicon}) {
        const RefineResult r = Refine(d, m);
        const bool found = r.status == RefineStatus::Done || r.status == RefineStatus::Missed;
        runs += (runs.empty() ? "" : " / ") + std::to_string(r.runs) +
                (r.status == RefineStatus::Done ? ""
                 : found                        ? " (мимо)"
                                                : " (ошибка)");
        change += change.empty() ? "" : "; кремний: ";
        for (std::size_t i = 0; found && i < r.values.size(); ++i)
            change += (i ? ", " : "") + r.values[i].key + " " + Percent(r.values[i].Change());
    }
    return {runs, change};
}

} // namespace

int main(int argc, char **argv) {
    const bool rows = argc > 1 && std::strcmp(argv[1], "--rows") == 0;
    if (!rows) {
        std::printf("| Расчёт | Схема | Uout, метод | пульсации, метод | Uout, кремний | "
                    "пульсации, кремний | Ur х. х., метод | Id имп., кремний | диод | "
                    "уточнение, прогонов (метод / кремний) | изменение при уточнении |\n");
        std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
    }
    int failures = 0;
    for (const Case &c : Cases()) {
        SimulationResult m = Simulate(c.design, DiodeModel::Method);
        SimulationResult s = Simulate(c.design, DiodeModel::Silicon);
        if (rows) {
            for (const SimulationResult *r : {&m, &s}) {
                std::printf("%s / %s / %s: %s %s (%.2f мс, %d периодов)\n", c.kind.c_str(),
                            c.scheme.c_str(), r->diodeName.c_str(),
                            r->status == SimulationStatus::Done ? "готово" : "ошибка",
                            r->message.c_str(), r->simulatedTime * 1000, r->periods);
                for (const Comparison &q : r->rows)
                    std::printf("    %-8s %12.5g %12.5g %s\n", q.key.c_str(), q.calculated,
                                q.simulated, Percent(q.Deviation()).c_str());
            }
            continue;
        }
        std::string note;
        for (const SimulationResult *r : {&m, &s})
            if (r->status != SimulationStatus::Done) {
                note = r->message;
                ++failures;
                break;
            }
        const bool stabilizer = IsStabilizer(c.design);
        const auto [runs, change] = RefineColumns(c.design);
        std::printf("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", c.kind.c_str(),
                    c.scheme.c_str(), Deviation(m, "Uout").c_str(), Deviation(m, "ripple").c_str(),
                    Deviation(s, "Uout").c_str(), Deviation(s, "ripple").c_str(),
                    Deviation(m, stabilizer ? "Ur_peak" : "Ur_peak_noload").c_str(),
                    Deviation(s, "Id_peak").c_str(),
                    note.empty() ? s.diodeName.c_str() : note.c_str(), runs.c_str(),
                    change.c_str());
    }
    return 0;
}
