// SPDX-License-Identifier: GPL-3.0-or-later
#include "design/design.h"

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
//     "customer": "", "developer": "" }
//
// Field texts are kept as typed (with the user's decimal separator); list
// selections are indexes counted from 0.

namespace {

constexpr std::array<const char *, 2> kPages = {"rectifier", "stabilizer"};
constexpr std::array<const char *, 3> kKinds = {"inductive", "capacitive", "rectform"};

[[noreturn]] void Refuse(const QString &what) {
    throw DesignError(what.toStdString());
}

// Reads one object of the file, naming each value by its path from the top
// ("rectifier.fields.U") when it is missing or of the wrong kind.
class Reader {
public:
    Reader(QJsonObject object, QString path) : object_(std::move(object)), path_(std::move(path)) {}

    QJsonValue Value(const char *key) const {
        QJsonValue value = object_.value(QLatin1String(key));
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

// A field's key as the file writes it (the keys are short Latin-1 literals).
QLatin1String Key(const Field &field) {
    return QLatin1String(field.key.data(), static_cast<qsizetype>(field.key.size()));
}

} // namespace

QString *DesignText(Design &design, Calculation c, std::string_view key) {
    const std::span<const Field> fields = PageFields(c);
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].key == key)
            return c == Calculation::Stabilizer ? &design.stabilizer[i] : &design.rectifier[i];
    return nullptr;
}

const QString *DesignText(const Design &design, Calculation c, std::string_view key) {
    return DesignText(const_cast<Design &>(design), c, key);
}

QByteArray DesignJson(const Design &d) {
    QJsonObject rectifierFields;
    for (const Field &f : PageFields(Calculation::RectForm))
        rectifierFields.insert(Key(f), *DesignText(d, Calculation::RectForm, f.key));
    QJsonObject stabilizerFields;
    for (const Field &f : PageFields(Calculation::Stabilizer))
        stabilizerFields.insert(Key(f), *DesignText(d, Calculation::Stabilizer, f.key));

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
    const QJsonObject top{
        {QStringLiteral("format"), QLatin1String(kDesignFormat)},
        {QStringLiteral("version"), kDesignVersion},
        {QStringLiteral("page"), QLatin1String(kPages.at(std::size_t(d.page)))},
        {QStringLiteral("rectifier"), rectifier},
        {QStringLiteral("stabilizer"), stabilizer},
        {QStringLiteral("customer"), d.customer},
        {QStringLiteral("developer"), d.developer},
    };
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
    for (const Field &f : PageFields(Calculation::RectForm))
        *DesignText(d, Calculation::RectForm, f.key) = rectifierFields.String(Key(f).data());
    d.inductiveScheme = rectifier.Index("inductiveScheme", kInductiveSchemes.size());
    d.capacitiveScheme = rectifier.Index("capacitiveScheme", kCapacitiveSchemes.size());
    d.reaction = rectifier.Index("reaction", kRectFormReactions.size());
    d.rectFormScheme =
        rectifier.Index("rectformScheme", RectFormSchemes(RectFormInductive(d.reaction)).size());
    d.rectifierWithInputs = rectifier.Bool("withInputs");

    const Reader stabilizer = top.Object("stabilizer");
    const Reader stabilizerFields = stabilizer.Object("fields");
    for (const Field &f : PageFields(Calculation::Stabilizer))
        *DesignText(d, Calculation::Stabilizer, f.key) = stabilizerFields.String(Key(f).data());
    d.stabilizerType = stabilizer.Index("type", kStabilizerTypes.size());
    d.stabilizerWithInputs = stabilizer.Bool("withInputs");

    d.customer = top.String("customer");
    d.developer = top.String("developer");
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
