// SPDX-License-Identifier: GPL-3.0-or-later
// The stabilizer page through the window: reading and checking the seven inputs,
// the three types, the header and the memo.
#include "tests/window/app_fixture.h"

#include "stabilizer/stabilizer.h"
#include "tests/support/worked_examples.h"

namespace {

const StabilizerInput kDefaults{27, 5, 10, 0.01, 1, 3, 0.1};
const QString kNotPositive = QStringLiteral("Входные данные должны быть\nположительными числами!");
const QString kNotLower = QStringLiteral("Выходное напряжение должно быть меньше входного");
const QString kNotHigher = QStringLiteral("Выходное напряжение должно быть больше входного");

QString Expected(const StabilizerInput &in, StabilizerType type) {
    return QString::fromStdString(FormatStabilizerResult(type, ComputeStabilizer(in, type)));
}

} // namespace

class StabilizerWindowTest : public AppFixture {
    Q_OBJECT

    void OpenPage() { ShowPage("PageControl1", "TabSheet2"); }

private slots:
    void defaultHeaderByteForByte() {
        OpenPage();
        Click("btnStabilizer");
        QVERIFY(dialogs.shown.empty());
        QCOMPARE(app->HeaderStabilizer(),
                 QString::fromUtf8(worked::kStepDownHeader.data(),
                                   qsizetype(worked::kStepDownHeader.size())));
        QCOMPARE(app->ResultStabilizer(), Expected(kDefaults, StabilizerType::StepDown));
        QCOMPARE(Memo("memoStabilizer"), app->ResultStabilizer());
        QVERIFY(Memo("memoRectifier").isEmpty());
    }

    void typesAndTitles_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("E1");
        QTest::addColumn<QString>("E2");
        QTest::addColumn<QString>("title");
        QTest::newRow("step-down") << 0 << "5"
                                   << "27"
                                   << " ПОНИЖАЮЩИЙ СТАБИЛИЗАТОР НАПРЯЖЕНИЯ";
        QTest::newRow("inverting") << 1 << "5"
                                   << "27"
                                   << " ПОЛЯРНО-ИНВЕРТИРУЮЩИЙ СТАБИЛИЗАТОР НАПРЯЖЕНИЯ";
        QTest::newRow("step-up") << 2 << "27"
                                 << "12"
                                 << " ПОВЫШАЮЩИЙ СТАБИЛИЗАТОР НАПРЯЖЕНИЯ";
    }
    void typesAndTitles() {
        QFETCH(int, type);
        QFETCH(QString, E1);
        QFETCH(QString, E2);
        QFETCH(QString, title);
        OpenPage();
        Pick("comboStabilizer", type);
        Type("editS_E1", E1);
        Type("editS_E2", E2);
        Tick("checkInputStabilizer");
        Click("btnStabilizer");
        QVERIFY(dialogs.shown.empty());
        QVERIFY(app->HeaderStabilizer().startsWith(title + QStringLiteral("\r\n\r\n\r\n")));
        StabilizerInput in = kDefaults;
        in.E1 = E1.toDouble();
        in.E2 = E2.toDouble();
        QCOMPARE(app->ResultStabilizer(), Expected(in, StabilizerType(type)));
        QVERIFY(
            Memo("memoStabilizer").startsWith(app->HeaderStabilizer() + app->ResultStabilizer()));
        QVERIFY(Memo("memoStabilizer").contains(QStringLiteral("  Дата:         ")));
    }

    // At most one message a click; a conversion error comes before the sign
    // check, the sign check before the voltage check of the type.
    void refusals_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("fields"); // pairs of field and text
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        const int failure = int(ScriptedDialogs::Kind::Failure);
        const int error = int(ScriptedDialogs::Kind::Error);
        QTest::newRow("defaults step-up") << 2 << QStringList{} << error << kNotHigher;
        QTest::newRow("E1 = E2 step-down")
            << 0 << QStringList{"editS_E1", "27"} << error << kNotLower;
        QTest::newRow("E1 = E2 step-up")
            << 2 << QStringList{"editS_E1", "27"} << error << kNotHigher;
        QTest::newRow("E1 above E2 step-down")
            << 0 << QStringList{"editS_E1", "30"} << error << kNotLower;
        for (const char *field :
             {"editS_E2", "editS_E1", "editS_F", "editS_UP", "editS_YM", "editS_Y0", "editS_A"}) {
            QTest::addRow("zero %s", field)
                << 1 << QStringList{field, "0"} << error << kNotPositive;
            QTest::addRow("negative %s", field)
                << 1 << QStringList{field, "-1"} << error << kNotPositive;
        }
        QTest::newRow("fractional frequency")
            << 0 << QStringList{"editS_F", "10,5"} << failure
            << "Рабочая частота: нужно целое число, введено «10,5».";
        QTest::newRow("conversion beats sign")
            << 0 << QStringList{"editS_UP", "x", "editS_E2", "-5"} << failure
            << "Напряжение пульсаций: «x» — не число.";
        QTest::newRow("first failing field is named")
            << 0 << QStringList{"editS_Y0", "b", "editS_E1", "a"} << failure
            << "Выходное напряжение: «a» — не число.";
        QTest::newRow("sign beats voltage check")
            << 2 << QStringList{"editS_A", "-0,1"} << error << kNotPositive;
        QTest::newRow("filter smoothing not positive")
            << 0 << QStringList{"editS_E2", "10", "editS_E1", "9,9"} << error
            << "Выходное напряжение слишком близко к входному: коэффициент сглаживания фильтра не "
               "положителен";
    }
    void refusals() {
        QFETCH(int, type);
        QFETCH(QStringList, fields);
        QFETCH(int, kind);
        QFETCH(QString, message);
        OpenPage();
        Tick("checkInputStabilizer");
        Click("btnStabilizer");
        const PageReport before = StabilizerReport();
        QVERIFY(!before.result.isEmpty());
        dialogs.shown.clear();
        Pick("comboStabilizer", type);
        for (int i = 0; i + 1 < fields.size(); i += 2)
            Type(fields[i].toLatin1().constData(), fields[i + 1]);
        Click("btnStabilizer");
        QCOMPARE(dialogs.shown.size(), std::size_t(1));
        QCOMPARE(int(dialogs.shown.front().kind), kind);
        QCOMPARE(dialogs.shown.front().text, message);
        QCOMPARE(StabilizerReport(), before);
    }

    void invertingTakesAnyVoltages_data() {
        QTest::addColumn<QString>("E1");
        QTest::newRow("equal") << "27";
        QTest::newRow("above") << "40";
        QTest::newRow("below") << "5";
    }
    void invertingTakesAnyVoltages() {
        QFETCH(QString, E1);
        OpenPage();
        Pick("comboStabilizer", 1);
        Type("editS_E1", E1);
        Click("btnStabilizer");
        QVERIFY(dialogs.shown.empty());
        QVERIFY(app->ResultStabilizer().startsWith(QStringLiteral("\r\n")));
    }

    void extremeInputsEndInAReportOrAMessage_data() {
        QTest::addColumn<QString>("F");
        QTest::addColumn<QString>("UP");
        QTest::newRow("largest frequency") << "2147483647"
                                           << "0,01";
        QTest::newRow("tiny ripple") << "10"
                                     << "1e-300";
        QTest::newRow("both") << "2147483647"
                              << "1e-300";
    }
    void extremeInputsEndInAReportOrAMessage() {
        QFETCH(QString, F);
        QFETCH(QString, UP);
        OpenPage();
        Type("editS_F", F);
        Type("editS_UP", UP);
        for (int type = 0; type < 3; ++type) {
            Pick("comboStabilizer", type);
            if (type == 2)
                Type("editS_E1", QStringLiteral("40"));
            dialogs.shown.clear();
            Click("btnStabilizer");
            const QString memo = Memo("memoStabilizer");
            QVERIFY(!dialogs.shown.empty() || memo.contains(QStringLiteral("КПД")));
            QVERIFY(!memo.contains(QStringLiteral("nan")) && !memo.contains(QStringLiteral("inf")));
        }
    }
};

TIMBRAL_WINDOW_TEST_MAIN(StabilizerWindowTest)
#include "stabilizer_window_test.moc"
