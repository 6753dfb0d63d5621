// SPDX-License-Identifier: GPL-3.0-or-later
// The rectifier page end to end: reading and checking the inputs, the inductive
// calculation, the header, the memo and its footer.
#include "tests/window/app_fixture.h"

#include "rectifier/inductive.h"
#include "tests/support/worked_examples.h"

#include <QDate>

namespace {

const QString kNotPositive = QStringLiteral("Входные данные должны быть\nположительными числами!");
const QString kLowVoltage =
    QStringLiteral("Выходное напряжение < 3 В.\nТочность расчета снижается.\n\nПродолжить?");
const QString kHighPower = QStringLiteral(
    "Выходная мощность превышает 500 Вт.\nТочность расчета снижается.\n\nПродолжить?");
const QString kHighFrequency =
    QStringLiteral("Частота > 5 кГц. Точность расчета снижается.\n\nПродолжить?");
const QString kRipple = QStringLiteral("Коэффициент пульсаций д.б. > 0.07\n\nПродолжить?");

const QString kDefaultHeader =
    QString::fromUtf8(worked::kInductiveHeader.data(), qsizetype(worked::kInductiveHeader.size()));

QString DefaultResult() {
    return QString::fromStdString(
        FormatInductiveResult(ComputeInductive(0, RectifierInput{220, 50, 9, 1, 0.03})));
}

QString Footer(const QString &customer, const QString &developer) {
    return QStringLiteral("\r\n -----------------------------------------------------\r\n"
                          "  Заказ:        ") +
           customer + QStringLiteral("\r\n  Разработчик:  ") + developer +
           QStringLiteral("\r\n  Дата:         ") +
           QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace

class RectifierWindowTest : public AppFixture {
    Q_OBJECT

    // A first report in place, so that a refused calculation can be seen to
    // change nothing.
    void CalculateDefaults() {
        Click("btnInductive");
        QCOMPARE(app->ResultRectifier(), DefaultResult());
        dialogs.shown.clear();
    }

private slots:
    void defaultsShowTheResultAlone() {
        Click("btnInductive");
        QVERIFY(dialogs.shown.empty());
        QCOMPARE(app->ResultRectifier(), DefaultResult());
        QCOMPARE(app->HeaderRectifier(), kDefaultHeader);
        QCOMPARE(Memo("memoRectifier"), DefaultResult());
    }

    void tickedShowsHeaderResultAndFooter() {
        Type("editZakaz", QStringLiteral("ООО «Ромашка»"));
        Type("editDeveloper", QStringLiteral("Иванов И. И."));
        Click("btnInductive");
        Tick("checkInputRectifier");
        QCOMPARE(Memo("memoRectifier"),
                 kDefaultHeader + DefaultResult() +
                     Footer(QStringLiteral("ООО «Ромашка»"), QStringLiteral("Иванов И. И.")));
        // Unticking brings back the result alone; the header stays stored.
        Tick("checkInputRectifier");
        QCOMPARE(Memo("memoRectifier"), DefaultResult());
        QCOMPARE(app->HeaderRectifier(), kDefaultHeader);
    }

    void footerWithEmptyFieldsFillsToColumn17() {
        Click("btnInductive");
        Tick("checkInputRectifier");
        const QStringList lines = Memo("memoRectifier").split(QStringLiteral("\r\n"));
        QCOMPARE(lines.at(lines.size() - 4),
                 QStringLiteral(" -----------------------------------------------------"));
        QCOMPARE(lines.at(lines.size() - 3), QStringLiteral("  Заказ:        "));
        QCOMPARE(lines.at(lines.size() - 2), QStringLiteral("  Разработчик:  "));
        QCOMPARE(lines.at(lines.size() - 1).left(16), QStringLiteral("  Дата:         "));
        QCOMPARE(lines.at(lines.size() - 1).size(), 16 + 10);
    }

    void footerReadsTheFieldsAtTheRefresh() {
        Click("btnInductive");
        Tick("checkInputRectifier");
        const QString shown = Memo("memoRectifier");
        Type("editZakaz", QStringLiteral("Заказ 7"));
        QCOMPARE(Memo("memoRectifier"), shown);
        Tick("checkInputRectifier");
        Tick("checkInputRectifier");
        QVERIFY(Memo("memoRectifier").contains(QStringLiteral("  Заказ:        Заказ 7\r\n")));
    }

    void headerKeepsTheCalculatedInputs() {
        Click("btnInductive");
        Type("editU", QStringLiteral("127"));
        Tick("checkInputRectifier");
        QVERIFY(Memo("memoRectifier").startsWith(kDefaultHeader));
    }

    void tickingBeforeAnyCalculation() {
        Type("editZakaz", QStringLiteral("Заказчик"));
        Find<QPlainTextEdit>("memoRectifier")->setPlainText(QStringLiteral("набрано вручную"));
        Tick("checkInputRectifier");
        QCOMPARE(Memo("memoRectifier"), QString());
        Tick("checkInputRectifier");
        QCOMPARE(Memo("memoRectifier"), QString());
    }

    void pagesAreIndependent() {
        Find<QPlainTextEdit>("memoStabilizer")->setPlainText(QStringLiteral("свой текст"));
        Click("btnInductive");
        Tick("checkInputRectifier");
        QCOMPARE(Memo("memoStabilizer"), QStringLiteral("свой текст"));
    }

    void echoOfFractionalInputs_data() {
        QTest::addColumn<QString>("U");
        QTest::addColumn<QString>("E");
        QTest::addColumn<QString>("P");
        QTest::addColumn<QString>("uLine");
        QTest::addColumn<QString>("eLine");
        QTest::addColumn<QString>("pLine");
        QTest::newRow("220,4 and 0,03") << "220,4"
                                        << "9"
                                        << "0,03"
                                        << "  Напряжение сети питания, В                      220"
                                        << "  Выпрямленное напряжение, В                        9"
                                        << "  Коэффициент пульсаций                          0.03";
        QTest::newRow("points instead of commas")
            << "220.6"
            << "12"
            << "0.1"
            << "  Напряжение сети питания, В                      221"
            << "  Выпрямленное напряжение, В                       12"
            << "  Коэффициент пульсаций                          0.10";
        QTest::newRow("fractional rectified voltage")
            << "220"
            << "12,6"
            << "0,03"
            << "  Напряжение сети питания, В                      220"
            << "  Выпрямленное напряжение, В                    12.60"
            << "  Коэффициент пульсаций                          0.03";
    }
    void echoOfFractionalInputs() {
        QFETCH(QString, U);
        QFETCH(QString, E);
        QFETCH(QString, P);
        QFETCH(QString, uLine);
        QFETCH(QString, eLine);
        QFETCH(QString, pLine);
        Type("editU", U);
        Type("editE", E);
        Type("editP", P);
        Click("btnInductive");
        QVERIFY(dialogs.shown.empty());
        const QStringList lines = app->HeaderRectifier().split(QStringLiteral("\r\n"));
        QCOMPARE(lines.at(8), uLine);
        QCOMPARE(lines.at(10), eLine);
        QCOMPARE(lines.at(12), pLine);
    }

    void headerNamesTheSchemeInFront() {
        Pick("comboScheme", 5);
        Click("btnInductive");
        QVERIFY(app->HeaderRectifier().contains(
            QStringLiteral("\r\n Схема: однополупериодная шестифазная звезда\r\n")));
    }

    // Warnings: which are asked, in order, and the first "Нет" stops everything.
    void warnings_data() {
        QTest::addColumn<QString>("E");
        QTest::addColumn<QString>("A");
        QTest::addColumn<QString>("F");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<bool>("calculated");
        QTest::newRow("E 2,5 yes") << "2,5"
                                   << "1"
                                   << "50" << QList<bool>{true} << QStringList{kLowVoltage} << true;
        QTest::newRow("E 2,5 no") << "2,5"
                                  << "1"
                                  << "50" << QList<bool>{false} << QStringList{kLowVoltage}
                                  << false;
        QTest::newRow("E 2,5 A 300 yes yes")
            << "2,5"
            << "300"
            << "50" << QList<bool>{true, true} << QStringList{kLowVoltage, kHighPower} << true;
        QTest::newRow("E 2,5 A 300 no")
            << "2,5"
            << "300"
            << "50" << QList<bool>{false} << QStringList{kLowVoltage} << false;
        QTest::newRow("E 2,5 A 300 yes no")
            << "2,5"
            << "300"
            << "50" << QList<bool>{true, false} << QStringList{kLowVoltage, kHighPower} << false;
        QTest::newRow("E 3 asks nothing") << "3"
                                          << "1"
                                          << "50" << QList<bool>{} << QStringList{} << true;
        QTest::newRow("E·A 500 asks nothing") << "100"
                                              << "5"
                                              << "50" << QList<bool>{} << QStringList{} << true;
        QTest::newRow("A 5,01") << "100"
                                << "5,01"
                                << "50" << QList<bool>{true} << QStringList{kHighPower} << true;
        QTest::newRow("F 5000 asks nothing") << "9"
                                             << "1"
                                             << "5000" << QList<bool>{} << QStringList{} << true;
        QTest::newRow("F 5001 no")
            << "9"
            << "1"
            << "5001" << QList<bool>{false} << QStringList{kHighFrequency} << false;
        QTest::newRow("all three yes")
            << "2"
            << "300"
            << "6000" << QList<bool>{true, true, true}
            << QStringList{kLowVoltage, kHighPower, kHighFrequency} << true;
    }
    void warnings() {
        QFETCH(QString, E);
        QFETCH(QString, A);
        QFETCH(QString, F);
        QFETCH(QList<bool>, answers);
        QFETCH(QStringList, asked);
        QFETCH(bool, calculated);
        CalculateDefaults();
        const PageReport before = RectifierReport();
        Type("editE", E);
        Type("editA", A);
        Type("editF", F);
        dialogs.answers.assign(answers.begin(), answers.end());
        Click("btnInductive");
        QCOMPARE(ShownTexts(), asked);
        for (const ScriptedDialogs::Shown &box : dialogs.shown)
            QVERIFY(box.kind == ScriptedDialogs::Kind::Warning);
        if (calculated)
            QVERIFY(app->ResultRectifier() != before.result);
        else
            QCOMPARE(RectifierReport(), before);
    }

    void rippleQuestion_data() {
        QTest::addColumn<int>("scheme");
        QTest::addColumn<QString>("P");
        QTest::addColumn<bool>("asked");
        QTest::newRow("scheme 3, 0,03") << 3 << "0,03" << true;
        QTest::newRow("scheme 4, 0,03") << 4 << "0,03" << true;
        QTest::newRow("scheme 4, 0,07") << 4 << "0,07" << false;
        QTest::newRow("scheme 5, 0,03") << 5 << "0,03" << false;
        QTest::newRow("scheme 0, 0,03") << 0 << "0,03" << false;
    }
    void rippleQuestion() {
        QFETCH(int, scheme);
        QFETCH(QString, P);
        QFETCH(bool, asked);
        Pick("comboScheme", scheme);
        Type("editP", P);
        dialogs.answers = {true};
        Click("btnInductive");
        QCOMPARE(ShownTexts(), asked ? QStringList{kRipple} : QStringList{});
        QVERIFY(!app->ResultRectifier().isEmpty());
        dialogs.answers.clear();
    }

    void rippleQuestionDeclinedChangesNothing() {
        CalculateDefaults();
        Tick("checkInputRectifier");
        const PageReport before = RectifierReport();
        Pick("comboScheme", 3);
        dialogs.answers = {false};
        Click("btnInductive");
        QCOMPARE(ShownTexts(), QStringList{kRipple});
        QCOMPARE(RectifierReport(), before);
    }

    // Refusals: the conversion error names the first text that fails, every field
    // is converted before any check, and nothing changes.
    void refusals_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("otherField");
        QTest::addColumn<QString>("otherText");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        const int failure = int(ScriptedDialogs::Kind::Failure);
        const int error = int(ScriptedDialogs::Kind::Error);
        QTest::newRow("letters in P beat U = 0")
            << "editP"
            << "abc"
            << "editU"
            << "0" << failure << "Коэффициент пульсаций: «abc» — не число.";
        QTest::newRow("fractional frequency")
            << "editF"
            << "50,5"
            << "editU"
            << "220" << failure << "Частота напряжения питания: нужно целое число, введено «50,5».";
        QTest::newRow("frequency with a point")
            << "editF"
            << "50.5"
            << "editU"
            << "220" << failure << "Частота напряжения питания: нужно целое число, введено «50.5».";
        QTest::newRow("current read before voltage")
            << "editA"
            << "x"
            << "editE"
            << "y" << failure << "Выпрямленный ток: «x» — не число.";
        QTest::newRow("empty voltage")
            << "editE"
            << ""
            << "editU"
            << "220" << failure << "Выпрямленное напряжение: поле не заполнено";
        QTest::newRow("blank frequency")
            << "editF"
            << "  "
            << "editU"
            << "220" << failure << "Частота напряжения питания: поле не заполнено";
        QTest::newRow("zero voltage") << "editE"
                                      << "0"
                                      << "editU"
                                      << "220" << error << kNotPositive;
        QTest::newRow("negative frequency") << "editF"
                                            << "-50"
                                            << "editU"
                                            << "220" << error << kNotPositive;
        QTest::newRow("zero mains voltage") << "editU"
                                            << "0"
                                            << "editE"
                                            << "9" << error << kNotPositive;
        QTest::newRow("negative ripple") << "editP"
                                         << "-0,03"
                                         << "editE"
                                         << "2" << error << kNotPositive;
        QTest::newRow("zero current") << "editA"
                                      << "0"
                                      << "editE"
                                      << "9" << error << kNotPositive;
    }
    void refusals() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, otherField);
        QFETCH(QString, otherText);
        QFETCH(int, kind);
        QFETCH(QString, message);
        CalculateDefaults();
        Tick("checkInputRectifier");
        const PageReport before = RectifierReport();
        Type(field.toLatin1().constData(), text);
        Type(otherField.toLatin1().constData(), otherText);
        Click("btnInductive");
        QCOMPARE(dialogs.shown.size(), std::size_t(1));
        QCOMPARE(int(dialogs.shown.front().kind), kind);
        QCOMPARE(dialogs.shown.front().text, message);
        QCOMPARE(RectifierReport(), before);
    }

    void commaAndPointBothAccepted() {
        Type("editP", QStringLiteral("0.03"));
        Click("btnInductive");
        const QString withPoint = app->ResultRectifier();
        Type("editP", QStringLiteral("0,03"));
        Click("btnInductive");
        QCOMPARE(app->ResultRectifier(), withPoint);
        QCOMPARE(withPoint, DefaultResult());
    }

    void nonFiniteResultStopsWithAnError() {
        CalculateDefaults();
        const PageReport before = RectifierReport();
        // E·A overflows: the power warning is answered "Да", then the
        // calculation must refuse instead of printing "nan".
        Type("editE", QStringLiteral("1e300"));
        Type("editA", QStringLiteral("1e300"));
        dialogs.answers = {true};
        Click("btnInductive");
        QCOMPARE(dialogs.shown.size(), std::size_t(2));
        QCOMPARE(dialogs.shown.back().kind, ScriptedDialogs::Kind::Failure);
        QVERIFY(dialogs.shown.back().text.contains(QStringLiteral("конечным числом")));
        QCOMPARE(RectifierReport(), before);
    }

    void typedTextStaysUntilTheNextRefresh() {
        Click("btnInductive");
        QPlainTextEdit *memo = Find<QPlainTextEdit>("memoRectifier");
        memo->setPlainText(QStringLiteral("заметка"));
        ShowPage("PageControl1", "TabSheet2");
        ShowPage("PageControl1", "TabSheet1");
        QCOMPARE(Memo("memoRectifier"), QStringLiteral("заметка"));
        Tick("checkInputRectifier");
        QVERIFY(Memo("memoRectifier").startsWith(kDefaultHeader));
    }
};

TIMBRAL_WINDOW_TEST_MAIN(RectifierWindowTest)
#include "rectifier_window_test.moc"
