// SPDX-License-Identifier: GPL-3.0-or-later
// Design files read and written without a window: every value comes back as it
// was, and each kind of damaged file is refused with a message that names the file
// and what is wrong.
#include "design/design.h"
#include "design/design_request.h"
#include "tests/support/json_path.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Every value away from the window's initial one, and texts a user may type:
// either decimal separator, blanks, a text that is no number, Cyrillic letters.
Design Unusual() {
    Design d;
    d.page = 1;
    d.rectifierKind = 2;
    d.rectifier = {QStringLiteral("230,5"), QStringLiteral(" 60"), QStringLiteral("12.6"),
                   QStringLiteral("2,5"),   QStringLiteral("abc"), QStringLiteral("3")};
    d.inductiveScheme = 5;
    d.capacitiveScheme = 6;
    d.reaction = 1;
    d.rectFormScheme = 3;
    d.rectifierWithInputs = true;
    d.stabilizer = {QStringLiteral("48"),   QStringLiteral("12"),  QStringLiteral("100"),
                    QStringLiteral("0.05"), QStringLiteral("0,5"), QStringLiteral("4"),
                    QStringLiteral("")};
    d.stabilizerType = 2;
    d.stabilizerWithInputs = true;
    d.customer = QStringLiteral("ООО «Ромашка» \"кавычки\" \\ & <>");
    d.developer = QStringLiteral("Иванов И. И.\tтаб");
    return d;
}

QJsonObject Object(const Design &d) {
    return QJsonDocument::fromJson(DesignJson(d)).object();
}

QByteArray Bytes(const QJsonObject &object) {
    return QJsonDocument(object).toJson();
}

std::string Refusal(const QByteArray &json) {
    try {
        ParseDesign(json);
    } catch (const DesignError &error) {
        return error.what();
    }
    return "(accepted)";
}

} // namespace

TEST(DesignFile, EveryValueComesBack) {
    const Design d = Unusual();
    EXPECT_EQ(ParseDesign(DesignJson(d)), d);
    EXPECT_EQ(ParseDesign(DesignJson(Design())), Design());
}

TEST(DesignFile, FormatNameVersionAndTextsAsTyped) {
    const QJsonObject top = Object(Unusual());
    EXPECT_EQ(top.value("format").toString(), QStringLiteral("timbral-design"));
    EXPECT_EQ(top.value("version").toInt(), 1);
    EXPECT_EQ(top.value("page").toString(), QStringLiteral("stabilizer"));
    const QJsonObject rectifier = top.value("rectifier").toObject();
    EXPECT_EQ(rectifier.value("kind").toString(), QStringLiteral("rectform"));
    EXPECT_EQ(rectifier.value("fields").toObject().value("U").toString(), QStringLiteral("230,5"));
    EXPECT_EQ(rectifier.value("fields").toObject().value("P").toString(), QStringLiteral("abc"));
    EXPECT_EQ(rectifier.value("rectformScheme").toInt(), 3);
    EXPECT_EQ(top.value("stabilizer").toObject().value("type").toInt(), 2);
}

TEST(DesignFile, Utf8OnDisk) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("расчёт.timbral"));
    WriteDesignFile(path, Unusual());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The letters themselves, not \u escapes.
    EXPECT_TRUE(bytes.contains(QStringLiteral("Ромашка").toUtf8()));
    EXPECT_EQ(ReadDesignFile(path), Unusual());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"расчёт.timbral"});
}

TEST(DesignFile, UnknownKeysAreIgnored) {
    QJsonObject top = Object(Unusual());
    top.insert("comment", "written by a later version");
    SetAtPath(top, {"rectifier", "sweep"}, QJsonObject{{"from", 1}});
    SetAtPath(top, {"stabilizer", "fields", "Z"}, "7");
    EXPECT_EQ(ParseDesign(Bytes(top)), Unusual());
}

struct Damage {
    const char *name;
    std::function<QByteArray()> file;
    const char *says; // a piece of the message
};

class Damaged : public testing::TestWithParam<Damage> {};

TEST_P(Damaged, IsRefusedSayingWhy) {
    const std::string message = Refusal(GetParam().file());
    EXPECT_NE(message.find(GetParam().says), std::string::npos) << message;
}

QByteArray With(const QStringList &path, const QJsonValue &value) {
    QJsonObject top = Object(Unusual());
    SetAtPath(top, path, value);
    return Bytes(top);
}

const Damage kDamages[] = {
    {"NotJson", [] { return QByteArray(R"({"format": "timbral-design", )"); }, "это не JSON"},
    {"Empty", [] { return QByteArray(); }, "это не JSON"},
    {"Binary", [] { return QByteArray("\x89PNG\r\n\x1a\n\0\0", 10); }, "это не JSON"},
    {"BrokenUtf8",
     [] { return QByteArray("{\"format\": \"timbral-design\", \"customer\": \"\xff\xfe\"}"); },
     "это не JSON"},
    {"JsonArray", [] { return QByteArray("[1, 2, 3]"); }, "не объект JSON"},
    {"OtherFormat", [] { return With({"format"}, "something-else"); },
     "не файл расчёта Тимбрал (формат «something-else»)"},
    {"NoFormat", [] { return With({"format"}, QJsonValue::Undefined); }, "не файл расчёта Тимбрал"},
    {"NewerVersion", [] { return With({"version"}, 2); }, "более новой версией программы"},
    {"VersionZero", [] { return With({"version"}, 0); }, "неверная версия"},
    {"VersionText", [] { return With({"version"}, "1"); }, "«version» должно быть целым"},
    {"NoVersion", [] { return With({"version"}, QJsonValue::Undefined); }, "нет поля «version»"},
    {"FieldNumber",
     [] {
         return With({"rectifier", "fields", "U"}, 220);
     },
     "«rectifier.fields.U» должно быть строкой"},
    {"FieldMissing",
     [] {
         return With({"stabilizer", "fields", "Y0"}, QJsonValue::Undefined);
     },
     "нет поля «stabilizer.fields.Y0»"},
    {"FieldsArray",
     [] {
         return With({"stabilizer", "fields"}, QJsonArray{});
     },
     "«stabilizer.fields» должно быть объектом"},
    {"SchemeText",
     [] {
         return With({"rectifier", "inductiveScheme"}, "0");
     },
     "«rectifier.inductiveScheme» должно быть целым"},
    {"SchemeFraction",
     [] {
         return With({"rectifier", "capacitiveScheme"}, 1.5);
     },
     "«rectifier.capacitiveScheme» должно быть целым"},
    {"SchemeOutOfRange",
     [] {
         return With({"rectifier", "inductiveScheme"}, 6);
     },
     "«rectifier.inductiveScheme» номер 6 вне списка (от 0 до 5)"},
    {"SchemeNegative",
     [] {
         return With({"rectifier", "capacitiveScheme"}, -1);
     },
     "номер -1 вне списка (от 0 до 6)"},
    // The capacitive reaction has four schemes, the inductive one two.
    {"RectFormSchemeOfTheOtherReaction",
     [] {
         QJsonObject top = Object(Unusual());
         SetAtPath(top, {"rectifier", "reaction"}, 0);
         SetAtPath(top, {"rectifier", "rectformScheme"}, 3);
         return Bytes(top);
     },
     "«rectifier.rectformScheme» номер 3 вне списка (от 0 до 1)"},
    {"ReactionOutOfRange",
     [] {
         return With({"rectifier", "reaction"}, 2);
     },
     "«rectifier.reaction» номер 2 вне списка"},
    {"TypeHuge",
     [] {
         return With({"stabilizer", "type"}, 1e300);
     },
     "«stabilizer.type» номер"},
    {"CheckBoxNumber",
     [] {
         return With({"stabilizer", "withInputs"}, 1);
     },
     "«stabilizer.withInputs» должно быть true или false"},
    {"UnknownPage", [] { return With({"page"}, "sweep"); }, "«page» «sweep» — не одно из"},
    {"UnknownKind",
     [] {
         return With({"rectifier", "kind"}, "Inductive");
     },
     "«rectifier.kind» «Inductive» — не одно из"},
    {"CustomerMissing", [] { return With({"customer"}, QJsonValue::Undefined); },
     "нет поля «customer»"},
    {"DeveloperNull", [] { return With({"developer"}, QJsonValue::Null); },
     "«developer» должно быть строкой"},
};

INSTANTIATE_TEST_SUITE_P(Kinds, Damaged, testing::ValuesIn(kDamages),
                         [](const testing::TestParamInfo<Damage> &info) {
                             return std::string(info.param.name);
                         });

TEST(DesignFile, TheMessageNamesTheFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("старый.timbral"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(With({"version"}, 7));
    file.close();
    try {
        ReadDesignFile(path);
        FAIL() << "accepted";
    } catch (const DesignError &error) {
        EXPECT_EQ(QString::fromUtf8(error.what()),
                  QStringLiteral("Не удалось открыть расчёт «%1»: файл сохранён более новой "
                                 "версией программы (версия файла 7, эта программа читает "
                                 "версию 1).")
                      .arg(path));
    }
}

TEST(DesignFile, LargerThanOneMebibyteIsNotRead) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Valid JSON of a design, padded past the limit with an unknown key: the size
    // alone refuses it.
    QJsonObject top = Object(Unusual());
    const QByteArray fits = Bytes(top);
    top.insert("padding", QString(int(kDesignMaxBytes - fits.size()), QLatin1Char('x')));
    const QByteArray over = Bytes(top);
    ASSERT_GT(over.size(), kDesignMaxBytes);
    const QString path = dir.filePath(QStringLiteral("big.timbral"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(over);
    file.close();
    try {
        ReadDesignFile(path);
        FAIL() << "accepted";
    } catch (const DesignError &error) {
        EXPECT_NE(std::string(error.what()).find("больше 1 МиБ"), std::string::npos)
            << error.what();
    }
    EXPECT_EQ(ParseDesign(over), Unusual()); // only the size was wrong
}

TEST(DesignFile, MissingOrUnreadableFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::pair<QString, QString> cases[] = {
        {dir.filePath("нет.timbral"), "нет такого файла"},
        {dir.path(), "это папка, а не файл"},
    };
    for (const auto &[path, why] : cases) {
        try {
            ReadDesignFile(path);
            ADD_FAILURE() << "accepted " << path.toStdString();
        } catch (const DesignError &error) {
            EXPECT_EQ(QString::fromUtf8(error.what()),
                      QStringLiteral("Не удалось открыть расчёт «%1»: %2.").arg(path, why));
        }
    }
}

TEST(DesignFile, AnUnwritablePlaceLeavesNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("нет/такой/папки.timbral"));
    try {
        WriteDesignFile(path, Unusual());
        FAIL() << "written";
    } catch (const DesignError &error) {
        EXPECT_NE(QString::fromUtf8(error.what()).indexOf(path), -1) << error.what();
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

// What the command line's --design takes: each calculation's own fields as typed,
// and its own list selections.
TEST(DesignRequest, EachCalculationTakesItsOwnFieldsAndLists) {
    const Design d = Unusual();
    const Request inductive = DesignRequest(d, Calculation::Inductive);
    EXPECT_EQ(inductive.texts, (std::vector<std::string>{"230,5", " 60", "12.6", "2,5", "abc"}));
    EXPECT_EQ(inductive.scheme, 5);
    const Request capacitive = DesignRequest(d, Calculation::Capacitive);
    EXPECT_EQ(capacitive.texts, inductive.texts);
    EXPECT_EQ(capacitive.scheme, 6);
    const Request rectform = DesignRequest(d, Calculation::RectForm);
    EXPECT_EQ(rectform.texts,
              (std::vector<std::string>{"230,5", " 60", "12.6", "2,5", "abc", "3"}));
    EXPECT_EQ(rectform.reaction, 1);
    EXPECT_EQ(rectform.scheme, 3);
    const Request stabilizer = DesignRequest(d, Calculation::Stabilizer);
    EXPECT_EQ(stabilizer.texts,
              (std::vector<std::string>{"48", "12", "100", "0.05", "0,5", "4", ""}));
    EXPECT_EQ(stabilizer.type, StabilizerType::StepUp);
    EXPECT_TRUE(SelectionsValid(rectform));
    // The window's initial state gives the command line's defaults.
    for (const Calculation c : kCalculations)
        EXPECT_EQ(DesignRequest(Design(), c).calculation, c);
}
