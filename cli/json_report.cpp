// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/json_report.h"
#include "cli/names.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace {

QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// "diodes", "diodeName", "status"; each measured quantity by its key (Uout,
// ripple, Id_peak ...) as a number, and the same keys under "calculated" and
// "deviation" (per cent); "message" when the check did not come to an end.
QJsonObject SimulationObject(const SimulationResult &r) {
    QJsonObject object;
    object.insert(QStringLiteral("diodes"), QString::fromLatin1(DiodeModelKey(r.diodes)));
    object.insert(QStringLiteral("diodeName"), Q(r.diodeName));
    const char *status = r.status == SimulationStatus::Done      ? "done"
                         : r.status == SimulationStatus::Stopped ? "stopped"
                                                                 : "failed";
    object.insert(QStringLiteral("status"), QString::fromLatin1(status));
    if (r.status != SimulationStatus::Done) {
        object.insert(QStringLiteral("message"), Q(r.message));
        return object;
    }
    QJsonObject calculated, deviation;
    for (const Comparison &c : r.rows) {
        object.insert(Q(c.key), c.simulated);
        calculated.insert(Q(c.key), c.calculated);
        deviation.insert(Q(c.key), c.Deviation());
    }
    object.insert(QStringLiteral("calculated"), calculated);
    object.insert(QStringLiteral("deviation"), deviation);
    object.insert(QStringLiteral("periods"), r.periods);
    object.insert(QStringLiteral("simulatedTime"), r.simulatedTime);
    return object;
}

} // namespace

std::string JsonReport(const Request &request, const Outcome &outcome, std::string_view report,
                       const SimulationResult *simulation) {
    const Calculation c = request.calculation;
    QJsonObject object;
    object.insert(QStringLiteral("calculation"), Q(CalculationName(c)));
    if (c == Calculation::Stabilizer) {
        object.insert(QStringLiteral("type"), Q(kTypeNames[static_cast<int>(request.type)]));
    } else {
        if (c == Calculation::RectForm)
            object.insert(QStringLiteral("reaction"), Q(kReactionNames[request.reaction]));
        object.insert(QStringLiteral("scheme"), request.scheme + 1);
    }
    object.insert(QStringLiteral("schemeText"), Q(SchemeText(request)));

    QJsonObject inputs;
    for (const Field &field : Fields(c)) {
        const double value = outcome.Input(field.key).value_or(0);
        if (field.whole)
            inputs.insert(Q(field.key), static_cast<qint64>(value));
        else
            inputs.insert(Q(field.key), value);
    }
    object.insert(QStringLiteral("inputs"), inputs);

    QJsonArray quantities;
    for (const Quantity &q : outcome.quantities) {
        QJsonObject entry;
        entry.insert(QStringLiteral("key"), Q(q.key));
        entry.insert(QStringLiteral("label"), Q(q.label));
        entry.insert(QStringLiteral("unit"), Q(q.unit));
        entry.insert(QStringLiteral("value"), q.value);
        quantities.append(entry);
    }
    object.insert(QStringLiteral("quantities"), quantities);

    QJsonArray warnings;
    for (std::string_view warning : outcome.warnings)
        warnings.append(Q(warning));
    object.insert(QStringLiteral("warnings"), warnings);
    object.insert(QStringLiteral("report"), Q(report));
    if (simulation)
        object.insert(QStringLiteral("simulation"), SimulationObject(*simulation));
    return QJsonDocument(object).toJson(QJsonDocument::Indented).toStdString();
}

std::string WithObject(std::string_view json, std::string_view key, const nlohmann::json &value) {
    QJsonObject object =
        QJsonDocument::fromJson(QByteArray(json.data(), static_cast<qsizetype>(json.size())))
            .object();
    const std::string text = value.dump();
    object.insert(Q(key), QJsonDocument::fromJson(QByteArray::fromStdString(text)).object());
    return QJsonDocument(object).toJson(QJsonDocument::Indented).toStdString();
}
