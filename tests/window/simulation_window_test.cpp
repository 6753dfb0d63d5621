// SPDX-License-Identifier: GPL-3.0-or-later
// «Моделирование» on both pages: the check of the page's last calculation in a
// non-modal window that runs ngspice off the GUI thread.
#include "shell/simulation_window.h"
#include "simulation/ngspice.h"
#include "tests/window/app_fixture.h"

#include <QChartView>
#include <QLabel>
#include <QLineSeries>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTableWidget>

class SimulationWindowTest : public AppFixture {
    Q_OBJECT

    SimulationWindow *Window() const { return app->findChild<SimulationWindow *>(); }

    template <class T> T *InWindow(const char *name) const {
        T *widget = Window()->findChild<T *>(QLatin1String(name));
        if (!widget)
            qFatal("no control named %s in the simulation window", name);
        return widget;
    }

    // Waits for the run that is going to come back.
    bool WaitForRun() {
        QSignalSpy finished(Window(), &SimulationWindow::finished);
        return Window()->LastResult() || finished.wait(60000);
    }

    QString Cell(int row, int column) const {
        return InWindow<QTableWidget>("tableSimulation")->item(row, column)->text();
    }
    bool Highlighted(int row) const {
        return InWindow<QTableWidget>("tableSimulation")->item(row, 3)->background() != QBrush();
    }

private slots:
    void buttonsBesideExitOnBothPages() {
        for (const char *name : {"btnSimulate", "btnSimulateStabilizer"}) {
            QPushButton *button = Find<QPushButton>(name);
            QCOMPARE(button->text(), QStringLiteral("Моделирование"));
            QCOMPARE(button->geometry(), QRect(186, 394, 120, 29));
            // Level with «Выход» and clear of it.
            const QRect exit = Find<QWidget>("btnExit")->geometry();
            const QRect onWindow(button->mapTo(app.get(), QPoint(0, 0)), button->size());
            QVERIFY(!onWindow.intersects(exit));
            QVERIFY(qAbs(onWindow.top() - exit.top()) <= 4);
        }
        QCOMPARE(Find<QPushButton>("btnSimulate")->parentWidget(), Find<QWidget>("TabSheet1"));
        QCOMPARE(Find<QPushButton>("btnSimulateStabilizer")->parentWidget(),
                 Find<QWidget>("TabSheet2"));
    }

    void withoutACalculationItSaysSo() {
        Click("btnSimulate");
        ShowPage("PageControl1", "TabSheet2");
        Click("btnSimulateStabilizer");
        QCOMPARE(ShownTexts(), QStringList({QStringLiteral("Сначала выполните расчёт"),
                                            QStringLiteral("Сначала выполните расчёт")}));
        QCOMPARE(dialogs.shown.front().kind, ScriptedDialogs::Kind::Error);
        QVERIFY(!Window());
    }

    void checksTheLastCalculationOffTheGuiThread() {
        ShowPage("PageControl2", "tabCapacity");
        Pick("comboSchemeC", 0); // half-wave: about twice the ripple asked for
        Click("btnCapacity");
        Click("btnSimulate");
        SimulationWindow *window = Window();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QVERIFY(window->isWindow());
        QCOMPARE(window->windowModality(), Qt::NonModal);
        QCOMPARE(window->parentWidget(), app.get());
        // The click has returned while the run goes on.
        QVERIFY(window->Running());
        QVERIFY(!window->LastResult());
        QVERIFY(WaitForRun());
        QCOMPARE(window->LastResult()->status, SimulationStatus::Done);

        QTableWidget *table = InWindow<QTableWidget>("tableSimulation");
        // The method's six quantities with the no-load reverse voltages, the
        // transformer, the losses, the capacitor and the inrush.
        QCOMPARE(table->rowCount(), 15);
        QCOMPARE(Cell(0, 0), QStringLiteral("Выходное напряжение, В"));
        QCOMPARE(Cell(0, 1), QStringLiteral("9"));
        QVERIFY(qAbs(Cell(0, 3).toDouble()) < 2);
        QVERIFY(!Highlighted(0));
        QCOMPARE(Cell(1, 0), QStringLiteral("Коэффициент пульсаций"));
        QCOMPARE(Cell(1, 1), QStringLiteral("0.03"));
        QVERIFY(Cell(1, 3).toDouble() > 50);
        QVERIFY(Highlighted(1));

        QChart *chart = InWindow<QChartView>("chartSimulation")->chart();
        QCOMPARE(chart->series().size(), 2);
        for (QAbstractSeries *series : chart->series())
            QVERIFY(static_cast<QLineSeries *>(series)->count() > 100);
        QCOMPARE(InWindow<QProgressBar>("progressSimulation")->value(), 100);
    }

    void siliconDiodesGiveLessThanTheMethodOnes() {
        Pick("comboSchemeC", 2);
        ShowPage("PageControl2", "tabCapacity");
        Click("btnCapacity");
        Click("btnSimulate");
        QVERIFY(WaitForRun());
        const double method = Window()->LastResult()->Simulated("Uout");
        QComboBox *diodes = InWindow<QComboBox>("comboSimulationDiodes");
        diodes->setCurrentIndex(1);
        emit diodes->activated(1);
        QVERIFY(WaitForRun());
        const SimulationResult &silicon = *Window()->LastResult();
        QCOMPARE(silicon.status, SimulationStatus::Done);
        QCOMPARE(silicon.diodes, DiodeModel::Silicon);
        QVERIFY(silicon.Simulated("Uout") < method);
        QVERIFY(InWindow<QLabel>("labelSimulationStatus")->text().contains("1N4007"));
    }

    void stopLeavesNothingRunningAndTheNextRunWorks() {
        ShowPage("PageControl1", "TabSheet2");
        Click("btnStabilizer");
        Click("btnSimulateStabilizer");
        QVERIFY(Window()->Running());
        InWindow<QPushButton>("btnSimulationStop")->click();
        QVERIFY(WaitForRun());
        QCOMPARE(Window()->LastResult()->status, SimulationStatus::Stopped);
        QCOMPARE(InWindow<QLabel>("labelSimulationStatus")->text(),
                 QStringLiteral("Моделирование остановлено."));
        QVERIFY(!Window()->Running());
        QVERIFY(!NgSpiceRunning());
        QVERIFY(!InWindow<QPushButton>("btnSimulationStop")->isEnabled());

        InWindow<QPushButton>("btnSimulationRun")->click();
        QVERIFY(WaitForRun());
        QCOMPARE(Window()->LastResult()->status, SimulationStatus::Done);
        QCOMPARE(InWindow<QTableWidget>("tableSimulation")->rowCount(), 14);
    }

    void aDesignThatCannotBeSimulatedGetsItsMessage() {
        ShowPage("PageControl2", "tabCapacity");
        Pick("comboSchemeC", 6); // its capacitance comes out negative
        Click("btnCapacity");
        Click("btnSimulate");
        QVERIFY(WaitForRun());
        QCOMPARE(Window()->LastResult()->status, SimulationStatus::Failed);
        QVERIFY(
            InWindow<QLabel>("labelSimulationStatus")
                ->text()
                .startsWith(QStringLiteral("Схему нельзя смоделировать: ёмкость конденсатора")));
        QCOMPARE(InWindow<QTableWidget>("tableSimulation")->rowCount(), 0);
    }

    void closingTheWindowDuringARunStopsIt() {
        ShowPage("PageControl1", "TabSheet2");
        Click("btnStabilizer");
        Click("btnSimulateStabilizer");
        QVERIFY(Window()->Running());
        app.reset(); // the window goes with App, and its run with it
        QVERIFY(!NgSpiceRunning());
    }
};

TIMBRAL_WINDOW_TEST_MAIN(SimulationWindowTest)
#include "simulation_window_test.moc"
