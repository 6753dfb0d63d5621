// SPDX-License-Identifier: GPL-3.0-or-later
// The capacitive-filter and rectangular-supply sub-pages through the window.
#include "tests/window/app_fixture.h"

#include "rectifier/capacitive.h"
#include "rectifier/rectform.h"

namespace {

const RectifierInput kDefaults{220, 50, 9, 1, 0.03};

QStringList Items(const QComboBox *combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

const QStringList kInductiveItems{QStringLiteral("со средней точкой"), QStringLiteral("мостовая")};
const QStringList kCapacitiveItems{QStringLiteral("однополупериодная"),
                                   QStringLiteral("однополупериодная двухфазная С.Т."),
                                   QStringLiteral("двухполупериодная однофазная мостовая"),
                                   QStringLiteral("двухполупериодная однофазная удвоения")};
const QString kCapacitiveRipple =
    QStringLiteral("Коэффициент пульсаций д.б. < 0.07\n\nПродолжить?");

} // namespace

class RectifierKindsTest : public AppFixture {
    Q_OBJECT

private slots:
    void capacitiveDefaults() {
        ShowPage("PageControl2", "tabCapacity");
        Click("btnCapacity");
        QVERIFY(dialogs.shown.empty());
        QCOMPARE(app->ResultRectifier(),
                 QString::fromStdString(FormatCapacitiveResult(ComputeCapacitive(0, kDefaults))));
        QCOMPARE(Memo("memoRectifier"), app->ResultRectifier());
        QVERIFY(app->HeaderRectifier().startsWith(QStringLiteral(
            " ВЫПРЯМИТЕЛЬ С ЕМКОСТНОЙ НАГРУЗКОЙ\r\n\r\n Схема: однополупериодная\r\n")));
    }

    void capacitiveRippleQuestion_data() {
        QTest::addColumn<int>("scheme");
        QTest::addColumn<QString>("P");
        QTest::addColumn<bool>("asked");
        QTest::newRow("scheme 5, 0,07") << 5 << "0,07" << false;
        QTest::newRow("scheme 6, 0,03") << 6 << "0,03" << false;
        QTest::newRow("scheme 5, 0,08") << 5 << "0,08" << true;
        QTest::newRow("scheme 6, 0,1") << 6 << "0,1" << true;
        QTest::newRow("scheme 4, 0,1") << 4 << "0,1" << false;
        QTest::newRow("scheme 0, 0,5") << 0 << "0,5" << false;
    }
    void capacitiveRippleQuestion() {
        QFETCH(int, scheme);
        QFETCH(QString, P);
        QFETCH(bool, asked);
        ShowPage("PageControl2", "tabCapacity");
        Pick("comboSchemeC", scheme);
        Type("editP", P);
        dialogs.answers = {true};
        Click("btnCapacity");
        QCOMPARE(ShownTexts(), asked ? QStringList{kCapacitiveRipple} : QStringList{});
        QVERIFY(!app->ResultRectifier().isEmpty());
        dialogs.answers.clear();
    }

    void capacitiveRippleDeclinedChangesNothing() {
        ShowPage("PageControl2", "tabCapacity");
        Click("btnCapacity");
        const PageReport before = RectifierReport();
        Pick("comboSchemeC", 6);
        Type("editP", QStringLiteral("0,1"));
        dialogs.answers = {false};
        Click("btnCapacity");
        QCOMPARE(ShownTexts(), QStringList{kCapacitiveRipple});
        QCOMPARE(RectifierReport(), before);
    }

    void schemeListAtStart() {
        QCOMPARE(Items(Find<QComboBox>("comboSchemeRF")), kInductiveItems);
        QCOMPARE(Find<QComboBox>("comboSchemeRF")->currentIndex(), 0);
    }

    void schemeListFollowsTheReaction() {
        Pick("comboSchemeRF", 1);
        Pick("comboReaction", 1);
        QCOMPARE(Items(Find<QComboBox>("comboSchemeRF")), kCapacitiveItems);
        QCOMPARE(Find<QComboBox>("comboSchemeRF")->currentIndex(), 0);
        Pick("comboSchemeRF", 3);
        Pick("comboReaction", 0);
        QCOMPARE(Items(Find<QComboBox>("comboSchemeRF")), kInductiveItems);
        QCOMPARE(Find<QComboBox>("comboSchemeRF")->currentIndex(), 0);
    }

    void stabilizerPickResetsTheSchemeList_data() {
        QTest::addColumn<int>("reaction");
        QTest::addColumn<int>("scheme");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("inductive, мостовая") << 0 << 1 << kInductiveItems;
        QTest::newRow("capacitive, удвоения") << 1 << 3 << kCapacitiveItems;
    }
    void stabilizerPickResetsTheSchemeList() {
        QFETCH(int, reaction);
        QFETCH(int, scheme);
        QFETCH(QStringList, items);
        Pick("comboReaction", reaction);
        Pick("comboSchemeRF", scheme);
        Pick("comboStabilizer", 2);
        QCOMPARE(Items(Find<QComboBox>("comboSchemeRF")), items);
        QCOMPARE(Find<QComboBox>("comboSchemeRF")->currentIndex(), 0);
        QCOMPARE(Find<QComboBox>("comboStabilizer")->currentIndex(), 2);
    }

    void rectFormInductiveHeaderAndResult() {
        ShowPage("PageControl2", "tabRectForm");
        Tick("checkInputRectifier");
        Click("btnRF");
        QVERIFY(dialogs.shown.empty());
        const QString header =
            QStringLiteral(" ВЫПРЯМИТЕЛЬ С ИНДУКТИВНОЙ НАГРУЗКОЙ,\r\n"
                           " питаемый напряжением прямоугольной формы\r\n"
                           "\r\n"
                           " Схема: со средней точкой\r\n"
                           "\r\n"
                           "\r\n"
                           " ИСХОДНЫЕ ДАННЫЕ\r\n"
                           " ---------------\r\n"
                           "\r\n"
                           "  Напряжение сети питания, В                      220\r\n"
                           "  Частота напряжения питания, Гц                   50\r\n"
                           "  Выпрямленное напряжение, В                        9\r\n"
                           "  Выпрямленный ток, А                            1.00\r\n"
                           "  Коэффициент пульсаций                          0.03\r\n"
                           "  Скважность                                     2.00\r\n"
                           "\r\n"
                           "\r\n"
                           " РЕЗУЛЬТАТЫ РАСЧЁТА\r\n"
                           " ------------------\r\n");
        QCOMPARE(app->HeaderRectifier(), header);
        QCOMPARE(app->ResultRectifier(), QString::fromStdString(FormatRectFormResult(
                                             ComputeRectForm(true, 0, kDefaults, 2), true)));
        QVERIFY(Memo("memoRectifier").startsWith(header + app->ResultRectifier()));
    }

    void rectFormCapacitiveHasNoChokeLines() {
        ShowPage("PageControl2", "tabRectForm");
        Pick("comboReaction", 1);
        Pick("comboSchemeRF", 2);
        Type("editSkvazhnost", QStringLiteral("3"));
        Click("btnRF");
        QCOMPARE(app->ResultRectifier(), QString::fromStdString(FormatRectFormResult(
                                             ComputeRectForm(false, 2, kDefaults, 3), false)));
        QVERIFY(!app->ResultRectifier().contains(QStringLiteral("Индуктивность")));
        QVERIFY(!app->ResultRectifier().contains(QStringLiteral("Внутреннее")));
        QVERIFY(app->HeaderRectifier().startsWith(QStringLiteral(
            " ВЫПРЯМИТЕЛЬ С ЕМКОСТНОЙ НАГРУЗКОЙ,\r\n питаемый напряжением прямоугольной формы\r\n"
            "\r\n Схема: двухполупериодная однофазная мостовая\r\n")));
        QVERIFY(app->HeaderRectifier().contains(
            QStringLiteral("  Скважность                                     3.00\r\n")));
    }

    // The duty ratio is converted first, the five inputs are checked next, and a
    // duty ratio below 1 is refused last.
    void rectFormRefusals_data() {
        QTest::addColumn<QString>("Q");
        QTest::addColumn<QString>("E");
        QTest::addColumn<QString>("U");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        const int failure = int(ScriptedDialogs::Kind::Failure);
        const int error = int(ScriptedDialogs::Kind::Error);
        QTest::newRow("empty duty ratio beats everything")
            << ""
            << "2,5"
            << "x" << failure << "Скважность: поле не заполнено";
        QTest::newRow("letters in the duty ratio")
            << "два"
            << "9"
            << "220" << failure << "Скважность: «два» — не число.";
        QTest::newRow("inputs checked before the duty ratio")
            << "0,5"
            << "9"
            << "0" << error << "Входные данные должны быть\nположительными числами!";
        QTest::newRow("duty ratio below 1")
            << "0,999"
            << "9"
            << "220" << error << "Скважность должна быть не меньше 1";
        QTest::newRow("zero duty ratio") << "0"
                                         << "9"
                                         << "220" << error << "Скважность должна быть не меньше 1";
        QTest::newRow("negative duty ratio")
            << "-2"
            << "9"
            << "220" << error << "Скважность должна быть не меньше 1";
    }
    void rectFormRefusals() {
        QFETCH(QString, Q);
        QFETCH(QString, E);
        QFETCH(QString, U);
        QFETCH(int, kind);
        QFETCH(QString, message);
        ShowPage("PageControl2", "tabRectForm");
        Click("btnRF");
        const PageReport before = RectifierReport();
        QVERIFY(!before.result.isEmpty());
        dialogs.shown.clear();
        Type("editSkvazhnost", Q);
        Type("editE", E);
        Type("editU", U);
        Click("btnRF");
        QCOMPARE(dialogs.shown.size(), std::size_t(1));
        QCOMPARE(int(dialogs.shown.front().kind), kind);
        QCOMPARE(dialogs.shown.front().text, message);
        QCOMPARE(RectifierReport(), before);
    }

    void dutyRatioOfOneIsCalculated() {
        ShowPage("PageControl2", "tabRectForm");
        Type("editSkvazhnost", QStringLiteral("1"));
        Click("btnRF");
        QVERIFY(dialogs.shown.empty());
        QVERIFY(app->ResultRectifier().contains(
            QStringLiteral("  Индуктивность дросселя, Гн                   0.0000\r\n")));
    }

    void lastCalculationOfAnySubPageWins() {
        Click("btnInductive");
        ShowPage("PageControl2", "tabCapacity");
        Click("btnCapacity");
        QVERIFY(app->HeaderRectifier().contains(QStringLiteral("ЕМКОСТНОЙ")));
        QCOMPARE(app->ResultRectifier(),
                 QString::fromStdString(FormatCapacitiveResult(ComputeCapacitive(0, kDefaults))));
        ShowPage("PageControl2", "tabInduc");
        Tick("checkInputRectifier");
        QVERIFY(Memo("memoRectifier").contains(QStringLiteral("ЕМКОСТНОЙ")));
    }

    // Extreme rectified voltages pass the checks once every warning is answered
    // "Да"; each ends in a report or an error box, never in a hang.
    void extremeVoltagesEnd_data() {
        QTest::addColumn<QString>("E");
        QTest::newRow("1e-13 V") << "1e-13";
        QTest::newRow("1e20 V") << "1e20";
        QTest::newRow("1e300 V") << "1e300";
    }
    void extremeVoltagesEnd() {
        QFETCH(QString, E);
        Type("editE", E);
        for (const char *page : {"tabInduc", "tabCapacity", "tabRectForm"}) {
            ShowPage("PageControl2", page);
            dialogs.shown.clear();
            dialogs.answers = {true, true, true};
            Click(page == QLatin1String("tabInduc")      ? "btnInductive"
                  : page == QLatin1String("tabCapacity") ? "btnCapacity"
                                                         : "btnRF");
            const bool failed = !dialogs.shown.empty() &&
                                dialogs.shown.back().kind == ScriptedDialogs::Kind::Failure;
            const QString memo = Memo("memoRectifier");
            QVERIFY2(failed || memo.contains(QStringLiteral("ТРЕБОВАНИЯ")), page);
            QVERIFY2(!memo.contains(QStringLiteral("nan")) && !memo.contains(QStringLiteral("inf")),
                     page);
            dialogs.answers.clear();
        }
    }
};

TIMBRAL_WINDOW_TEST_MAIN(RectifierKindsTest)
#include "rectifier_kinds_test.moc"
