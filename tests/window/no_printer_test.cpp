// SPDX-License-Identifier: GPL-3.0-or-later
// "Печать" with no printer to print on: the standard error box says so, nothing is
// printed, and the window goes on working.
#include "tests/window/app_fixture.h"

#include "rectifier/inductive.h"

#include <QPrinterInfo>

namespace {

const QString kNoPrinter = QStringLiteral("Принтер по умолчанию не найден.");

QString Result(double U) {
    return QString::fromStdString(
        FormatInductiveResult(ComputeInductive(0, RectifierInput{U, 50, 9, 1, 0.03})));
}

} // namespace

class NoPrinterTest : public AppFixture {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY2(QPrinterInfo::defaultPrinter().isNull(), "a default printer is reachable");
        QVERIFY(QPrinterInfo::availablePrinterNames().isEmpty());
    }

    void errorBoxAndTheWindowGoesOn_data() {
        QTest::addColumn<QString>("page");
        QTest::newRow("rectifier page in front") << "TabSheet1";
        QTest::newRow("stabilizer page in front") << "TabSheet2";
    }
    void errorBoxAndTheWindowGoesOn() {
        QFETCH(QString, page);
        Click("btnInductive");
        Find<QPlainTextEdit>("memoStabilizer")->setPlainText(QStringLiteral("набрано"));
        ShowPage("PageControl1", page.toLatin1().constData());
        const QString rectifierMemo = Memo("memoRectifier");
        const QString stabilizerMemo = Memo("memoStabilizer");

        Click("btnPrint");
        QCOMPARE(dialogs.shown.size(), std::size_t(1));
        QCOMPARE(dialogs.shown.front().kind, ScriptedDialogs::Kind::Failure);
        QCOMPARE(dialogs.shown.front().text, kNoPrinter);
        QCOMPARE(Memo("memoRectifier"), rectifierMemo);
        QCOMPARE(Memo("memoStabilizer"), stabilizerMemo);

        // The next calculation runs as ever, with no box of its own.
        ShowPage("PageControl1", "TabSheet1");
        Type("editU", QStringLiteral("127"));
        Click("btnInductive");
        QCOMPARE(dialogs.shown.size(), std::size_t(1));
        QCOMPARE(app->ResultRectifier(), Result(127));
        QCOMPARE(Memo("memoRectifier"), Result(127));
    }
};

// libcups reads the scheduler's address once per process and keeps it, so it is
// pointed at one that does not exist before anything asks: no printer at all, as on
// a machine without CUPS.
int main(int argc, char *argv[]) {
    qputenv("CUPS_SERVER", "/nonexistent/timbral/cups.sock");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Тимбрал"));
    NoPrinterTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "no_printer_test.moc"
