// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulation/refine_report.h"

#include "report/report_line.h"
#include "simulation/simulation_json.h"
#include "simulation/text_table.h"

#include <charconv>
#include <cmath>

namespace {

const char *StatusText(RefineStatus s) {
    switch (s) {
    case RefineStatus::Done:
        return "цели достигнуты";
    case RefineStatus::Missed:
        return "цели не достигнуты";
    case RefineStatus::Stopped:
        return "остановлено";
    case RefineStatus::Failed:
        break;
    }
    return "не удалось";
}

// Six significant digits with a point: enough to order a winding or a capacitor by.
std::string Value(double v) {
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
    return ec == std::errc() && std::isfinite(v) ? std::string(buf, end) : std::string("—");
}

} // namespace

std::string RefineText(const RefineResult &r) {
    std::string text = "\n УТОЧНЕНИЕ ПО МОДЕЛИРОВАНИЮ, ";
    text += r.diodes == DiodeModel::Method || r.simulation.diodeName.empty()
                ? std::string(r.diodes == DiodeModel::Method ? "диоды метода" : "диоды кремниевые")
                : "диоды " + r.simulation.diodeName;
    text +=
        ": " + std::string(StatusText(r.status)) + ", прогонов: " + std::to_string(r.runs) + "\n";
    if (!r.values.empty() && r.status != RefineStatus::Failed &&
        r.status != RefineStatus::Stopped) {
        text += "  " + PadRight("Величина", 45) + PadLeft("Метод", 11) + PadLeft("Уточнено", 15) +
                PadLeft("Изменение, %", 15) + "\n";
        for (const RefinedValue &v : r.values) {
            const double d = v.Change();
            text += "  " + PadRight(v.label, 45) + PadLeft(Value(v.method), 11) +
                    PadLeft(Value(v.refined), 15) + PadLeft(ChangeText(d), 15) + "\n";
        }
    }
    for (const std::string &note : r.notes)
        text += "  " + note + "\n";
    if (r.status == RefineStatus::Done || r.status == RefineStatus::Missed)
        text += SimulationText(r.simulation);
    return text;
}

nlohmann::json RefineJson(const RefineResult &r) {
    nlohmann::json object;
    object["status"] = RefineStatusKey(r.status);
    object["diodes"] = DiodeModelKey(r.diodes);
    object["runs"] = r.runs;
    nlohmann::json values = nlohmann::json::object();
    for (const RefinedValue &v : r.values)
        values[v.key] = {{"label", v.label},
                         {"method", JsonNumber(v.method)},
                         {"refined", JsonNumber(v.refined)},
                         {"change", JsonNumber(v.Change())}};
    object["values"] = values;
    nlohmann::json targets = nlohmann::json::array();
    for (const RefineTarget &t : r.targets)
        targets.push_back({{"key", t.key},
                           {"label", t.label},
                           {"low", JsonNumber(t.low)},
                           {"high", JsonNumber(t.high)},
                           {"reached", JsonNumber(t.reached)},
                           {"met", t.Met()}});
    object["targets"] = targets;
    object["notes"] = r.notes;
    if (r.status == RefineStatus::Done || r.status == RefineStatus::Missed)
        object["simulation"] = SimulationJson(r.simulation);
    return object;
}
