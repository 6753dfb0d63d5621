// SPDX-License-Identifier: GPL-3.0-or-later
#include "design/design.h"

#include "calculation/flow.h"
#include "platform/save_file.h"
#include "rectifier/capacitive.h"
#include "rectifier/inductive.h"
#include "rectifier/rectform.h"
#include "stabilizer/stabilizer_input.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringList>

#include <array>
#include <cmath>

// The file, version 1:
//
//   { "format": "timbral-design", "version": 1,
//     "page": "rectifier" | "stabilizer",
//     "rectifier": { "kind": "inductive" | "capacitive" | "rectform",
//                    "fields": { "U": "220", "F": "50", "E": "9", "A": "1", "P": "0,03",
//                                "Q": "2" },
//                    "inductiveScheme": 0, "capacitiveScheme": 0,
//                    "reaction": 0, "rectformScheme": 0, "withInputs": false },
//     "stabilizer": { "fields": { "E2": "27", "E1": "5", "F": "10", "UP": "0,01",
//                                 "YM": "1", "Y0": "3", "A": "0,1" },
//                     "type": 0, "withInputs": false },
//     "customer": "", "developer": "",
//     "sweep": { "calculation": "inductive", "input": "E", "from": "4,5", "to": "18",
//                "points": "50", "log": false, "logY": false, "plotted": ["C"] } }
//
// Field texts are kept as typed (with the user's decimal separator); list
// selections are indexes counted from 0. "sweep" may be absent (files written
// before the page «Зависимости» kept its settings); when there, it is whole.

namespace {

constexpr std::array<const char *, 2> kPages = {"rectifier", "stabilizer"};
constexpr std::array<const char *, 3> kKinds = {"inductive", "capacitive", "rectform"};

struct TextField {
    const char *key;
    QString DesignRectifierTexts::*rectifier;
    QString DesignStabilizerTexts::*stabilizer;
};

constexpr std::array<TextField, 6> kRectifierFields = {{
    {"U", &DesignRectifierTexts::U, nullptr},
    {"F", &DesignRectifierTexts::F, nullptr},
    {"E", &DesignRectifierTexts::E, nullptr},
    {"A", &DesignRectifierTexts::A, nullptr},
    {"P", &DesignRectifierTexts::P, nullptr},
    {"Q", &DesignRectifierTexts::Q, nullptr},
}};

constexpr std::array<TextField, 7> kStabilizerFields = {{
    {"E2", nullptr, &DesignStabilizerTexts::E2},
    {"E1", nullptr, &DesignStabilizerTexts::E1},
    {"F", nullptr, &DesignStabilizerTexts::F},
    {"UP", nullptr, &DesignStabilizerTexts::UP},
    {"YM", nullptr, &DesignStabilizerTexts::YM},
    {"Y0", nullptr, &DesignStabilizerTexts::Y0},
    {"A", nullptr, &DesignStabilizerTexts::A},
}};

[[noreturn]] void Refuse(const QString &what) {
    throw DesignError(what.toStdString());
}

// Reads one object of the file, naming each value by its path from the top
// ("rectifier.fields.U") when it is missing or of the wrong kind.
class Reader {
public:
    Reader(QJsonObject object, QString path) : object_(std::move(object)), path_(std::move(path)) {}

    QJsonValue Value(const char *key) const {
        const QJsonValue value = object_.value(QLatin1String(key));
        if (value.isUndefined())
            Refuse(QStringLiteral("нет поля «%1»").arg(Path(key)));
        return value;
    }
    Reader Object(const char *key) const {
        const QJsonValue value = Value(key);
        if (!value.isObject())
            Refuse(QStringLiteral("поле «%1» должно быть объектом").arg(Path(key)));
        return Reader(value.toObject(), Path(key));
    }
    QString String(const char *key) const {
        const QJsonValue value = Value(key);
        if (!value.isString())
            Refuse(QStringLiteral("поле «%1» должно быть строкой").arg(Path(key)));
        return value.toString();
    }
    bool Bool(const char *key) const {
        const QJsonValue value = Value(key);
        if (!value.isBool())
            Refuse(QStringLiteral("поле «%1» должно быть true или false").arg(Path(key)));
        return value.toBool();
    }
    QStringList Strings(const char *key) const {
        const QJsonValue value = Value(key);
        const QString wrong = QStringLiteral("поле «%1» должно быть списком строк").arg(Path(key));
        if (!value.isArray())
            Refuse(wrong);
        QStringList strings;
        for (const QJsonValue item : value.toArray()) {
            if (!item.isString())
                Refuse(wrong);
            strings << item.toString();
        }
        return strings;
    }
    bool Has(const char *key) const { return object_.contains(QLatin1String(key)); }
    // A whole number; JSON keeps every number as a double.
    double Whole(const char *key) const {
        const QJsonValue value = Value(key);
        const double number = value.toDouble();
        if (!value.isDouble() || std::trunc(number) != number)
            Refuse(QStringLiteral("поле «%1» должно быть целым числом").arg(Path(key)));
        return number;
    }
    // An index into a list of `count` items.
    int Index(const char *key, std::size_t count) const {
        const double number = Whole(key);
        if (number < 0 || number >= double(count))
            Refuse(QStringLiteral("в поле «%1» номер %2 вне списка (от 0 до %3)")
                       .arg(Path(key))
                       .arg(number, 0, 'f', 0)
                       .arg(count - 1));
        return int(number);
    }
    // One of `names`, as its index.
    template <std::size_t N>
    int Name(const char *key, const std::array<const char *, N> &names) const {
        const QString text = String(key);
        for (std::size_t i = 0; i < N; ++i)
            if (text == QLatin1String(names[i]))
                return int(i);
        QStringList allowed;
        for (const char *name : names)
            allowed << QStringLiteral("«%1»").arg(QLatin1String(name));
        Refuse(QStringLiteral("в поле «%1» «%2» — не одно из %3")
                   .arg(Path(key), text, allowed.join(QStringLiteral(", "))));
    }

private:
    QString Path(const char *key) const {
        return path_.isEmpty() ? QLatin1String(key) : path_ + QLatin1Char('.') + QLatin1String(key);
    }

    QJsonObject object_;
    QString path_;
};

QString FileName(const QString &path) {
    return QDir::toNativeSeparators(path);
}

} // namespace

QByteArray DesignJson(const Design &d) {
    QJsonObject rectifierFields;
    for (const TextField &f : kRectifierFields)
        rectifierFields.insert(QLatin1String(f.key), d.rectifier.*f.rectifier);
    QJsonObject stabilizerFields;
    for (const TextField &f : kStabilizerFields)
        stabilizerFields.insert(QLatin1String(f.key), d.stabilizer.*f.stabilizer);

    const QJsonObject rectifier{
        {QStringLiteral("kind"), QLatin1String(kKinds.at(std::size_t(d.rectifierKind)))},
        {QStringLiteral("fields"), rectifierFields},
        {QStringLiteral("inductiveScheme"), d.inductiveScheme},
        {QStringLiteral("capacitiveScheme"), d.capacitiveScheme},
        {QStringLiteral("reaction"), d.reaction},
        {QStringLiteral("rectformScheme"), d.rectFormScheme},
        {QStringLiteral("withInputs"), d.rectifierWithInputs},
    };
    const QJsonObject stabilizer{
        {QStringLiteral("fields"), stabilizerFields},
        {QStringLiteral("type"), d.stabilizerType},
        {QStringLiteral("withInputs"), d.stabilizerWithInputs},
    };
    QJsonObject top{
        {QStringLiteral("format"), QLatin1String(kDesignFormat)},
        {QStringLiteral("version"), kDesignVersion},
        {QStringLiteral("page"), QLatin1String(kPages.at(std::size_t(d.page)))},
        {QStringLiteral("rectifier"), rectifier},
        {QStringLiteral("stabilizer"), stabilizer},
        {QStringLiteral("customer"), d.customer},
        {QStringLiteral("developer"), d.developer},
    };
    if (d.sweep)
        top.insert(QStringLiteral("sweep"),
                   QJsonObject{
                       {QStringLiteral("calculation"), d.sweep->calculation},
                       {QStringLiteral("input"), d.sweep->input},
                       {QStringLiteral("from"), d.sweep->from},
                       {QStringLiteral("to"), d.sweep->to},
                       {QStringLiteral("points"), d.sweep->points},
                       {QStringLiteral("log"), d.sweep->log},
                       {QStringLiteral("logY"), d.sweep->logY},
                       {QStringLiteral("plotted"), QJsonArray::fromStringList(d.sweep->plotted)},
                   });
    return QJsonDocument(top).toJson(QJsonDocument::Indented);
}

Design ParseDesign(const QByteArray &json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        Refuse(QStringLiteral("это не JSON"));
    if (!document.isObject())
        Refuse(QStringLiteral("это не файл расчёта: в нём не объект JSON"));
    const Reader top(document.object(), QString());

    // Format and version first: a file of another kind is named as such rather
    // than for the first field it lacks.
    const QJsonValue format = document.object().value(QLatin1String("format"));
    if (!format.isString() || format.toString() != QLatin1String(kDesignFormat))
        Refuse(
            format.isString()
                ? QStringLiteral("это не файл расчёта Тимбрал (формат «%1»)").arg(format.toString())
                : QStringLiteral("это не файл расчёта Тимбрал (нет строки «format»)"));
    const double version = top.Whole("version");
    if (version > kDesignVersion)
        Refuse(QStringLiteral("файл сохранён более новой версией программы (версия файла %1, "
                              "эта программа читает версию %2)")
                   .arg(version, 0, 'f', 0)
                   .arg(kDesignVersion));
    if (version < 1)
        Refuse(QStringLiteral("неверная версия файла: %1").arg(version, 0, 'f', 0));

    Design d;
    d.page = top.Name("page", kPages);

    const Reader rectifier = top.Object("rectifier");
    d.rectifierKind = rectifier.Name("kind", kKinds);
    const Reader rectifierFields = rectifier.Object("fields");
    for (const TextField &f : kRectifierFields)
        d.rectifier.*f.rectifier = rectifierFields.String(f.key);
    d.inductiveScheme = rectifier.Index("inductiveScheme", kInductiveSchemes.size());
    d.capacitiveScheme = rectifier.Index("capacitiveScheme", kCapacitiveSchemes.size());
    d.reaction = rectifier.Index("reaction", kRectFormReactions.size());
    d.rectFormScheme =
        rectifier.Index("rectformScheme", RectFormSchemes(RectFormInductive(d.reaction)).size());
    d.rectifierWithInputs = rectifier.Bool("withInputs");

    const Reader stabilizer = top.Object("stabilizer");
    const Reader stabilizerFields = stabilizer.Object("fields");
    for (const TextField &f : kStabilizerFields)
        d.stabilizer.*f.stabilizer = stabilizerFields.String(f.key);
    d.stabilizerType = stabilizer.Index("type", kStabilizerTypes.size());
    d.stabilizerWithInputs = stabilizer.Bool("withInputs");

    d.customer = top.String("customer");
    d.developer = top.String("developer");

    if (top.Has("sweep")) {
        const Reader sweep = top.Object("sweep");
        DesignSweep &s = d.sweep.emplace();
        s.calculation = sweep.String("calculation");
        const std::optional<Calculation> c = CalculationNamed(s.calculation.toStdString());
        if (!c) {
            QStringList allowed;
            for (const Calculation each : kCalculations)
                allowed << QStringLiteral("«%1»").arg(QString::fromUtf8(CalculationName(each)));
            Refuse(QStringLiteral("в поле «sweep.calculation» «%1» — не одно из %2")
                       .arg(s.calculation, allowed.join(QStringLiteral(", "))));
        }
        s.input = sweep.String("input");
        if (!FieldIndex(*c, s.input.toStdString()))
            Refuse(QStringLiteral("в поле «sweep.input» «%1» — не поле расчёта «%2»")
                       .arg(s.input, s.calculation));
        s.from = sweep.String("from");
        s.to = sweep.String("to");
        s.points = sweep.String("points");
        s.log = sweep.Bool("log");
        s.logY = sweep.Bool("logY");
        s.plotted = sweep.Strings("plotted");
    }
    return d;
}

Design ReadDesignFile(const QString &path) {
    const auto refuse = [&](const QString &what) -> Design {
        throw DesignError(QStringLiteral("Не удалось открыть расчёт «%1»: %2.")
                              .arg(FileName(path), what)
                              .toStdString());
    };
    QFile file(path);
    const QFileInfo info(path);
    if (!info.exists())
        return refuse(QStringLiteral("нет такого файла"));
    if (info.isDir())
        return refuse(QStringLiteral("это папка, а не файл"));
    if (!file.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("файл не читается (%1)").arg(file.errorString()));
    // Read one byte past the limit, so that a file growing meanwhile is caught too.
    const QByteArray bytes = file.read(kDesignMaxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return refuse(QStringLiteral("файл не читается (%1)").arg(file.errorString()));
    if (bytes.size() > kDesignMaxBytes)
        return refuse(QStringLiteral("файл больше 1 МиБ — это не файл расчёта"));
    try {
        return ParseDesign(bytes);
    } catch (const DesignError &error) {
        return refuse(QString::fromUtf8(error.what()));
    }
}

void WriteDesignFile(const QString &path, const Design &design) {
    const QByteArray json = DesignJson(design);
    try {
        SaveFile(path, [&](QIODevice &file) { return file.write(json) == json.size(); });
    } catch (const SaveError &error) {
        throw DesignError(error.what());
    }
}
