// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/simulation_window.h"
#include "shell/refine_panel.h"

#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

// Simulates a circuit on a worker thread and shows the calculated values beside the simulated
// ones, with the waveforms below. Check stores the design and Start launches the run; progress and
// result return to the GUI thread as queued calls carrying the run's generation number, so that
// those of a superseded run are dropped. Refine gives the same design to the panel, whose check
// results pass through the same ShowResult. Assigning an empty jthread to the worker stops and
// joins the previous run, and both Start and Refine do so before they begin anything new.
QString Text(const std::string &utf8) {
    return QString::fromStdString(utf8);
}

// Numbers with a point, as the reports print them, four significant digits.
QString Number(double v) {
    // The 'g' format turns to an exponent when four digits cannot hold the whole part: 12345.6
    // becomes 1.235e+04.
    return QString::number(v, 'g', 4);
}

// A deviation beyond this share of the calculated value is highlighted.
constexpr double kHighlightPercent = 5;

} // namespace

SimulationWindow::SimulationWindow(QWidget *parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("SimulationWindow"));
    setWindowTitle(QStringLiteral("Моделирование"));
    resize(760, 640);

    labelSimulationDesign = new QLabel(this);
    labelSimulationDesign->setObjectName(QStringLiteral("labelSimulationDesign"));
    labelSimulationDesign->setWordWrap(true);

    comboSimulationDiodes = new QComboBox(this);
    comboSimulationDiodes->setObjectName(QStringLiteral("comboSimulationDiodes"));
    // In the order of DiodeModel.
    comboSimulationDiodes->addItem(QStringLiteral("диоды метода (почти идеальные)"));
    comboSimulationDiodes->addItem(QStringLiteral("кремниевые диоды"));
    btnSimulationRun = new QPushButton(QStringLiteral("Моделировать"), this);
    btnSimulationRun->setObjectName(QStringLiteral("btnSimulationRun"));
    comboSimulationDiodes->setToolTip(
        QStringLiteral("Диоды метода проверяют его арифметику, кремниевые показывают, что даст "
                       "схема на обычных диодах."));
    btnSimulationRun->setToolTip(QStringLiteral("Смоделировать схему ещё раз."));
    btnSimulationStop = new QPushButton(QStringLiteral("Стоп"), this);
    btnSimulationStop->setObjectName(QStringLiteral("btnSimulationStop"));
    // Enabled by Start and Refine, disabled again when the run or the refinement ends.
    btnSimulationStop->setEnabled(false);
    btnSimulationStop->setToolTip(QStringLiteral("Остановить моделирование."));
    progressSimulation = new QProgressBar(this);
    progressSimulation->setObjectName(QStringLiteral("progressSimulation"));
    progressSimulation->setRange(0, 100);
    progressSimulation->setValue(0);

    labelSimulationStatus = new QLabel(this);
    labelSimulationStatus->setObjectName(QStringLiteral("labelSimulationStatus"));
    labelSimulationStatus->setWordWrap(true);

    tableSimulation = new QTableWidget(0, 4, this);
    tableSimulation->setObjectName(QStringLiteral("tableSimulation"));
    tableSimulation->setHorizontalHeaderLabels(
        {QStringLiteral("Величина"), QStringLiteral("Расчёт"), QStringLiteral("Моделирование"),
         QStringLiteral("Отклонение, %")});
    tableSimulation->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableSimulation->verticalHeader()->hide();
    tableSimulation->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < 4; ++c)
        tableSimulation->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);

    chartSimulation = new QChartView(this);
    chartSimulation->setObjectName(QStringLiteral("chartSimulation"));
    chartSimulation->setRenderHint(QPainter::Antialiasing);
    chartSimulation->setMinimumHeight(240);
    tableSimulation->setMinimumHeight(240);

    refinePanel = new RefinePanel(this);
    refinePanel->onProgress = [this](int percent) { progressSimulation->setValue(percent); };
    refinePanel->onCheck = [this](const SimulationResult &r) {
        // ShowResult overwrites the status, so the prefix can be put before it only afterwards.
        ShowResult(r);
        labelSimulationStatus->setText(QStringLiteral("Проверка уточнённого варианта. ") +
                                       labelSimulationStatus->text());
    };
    refinePanel->onEnd = [this] {
        btnSimulationStop->setEnabled(false);
        // The text must equal the one Refine sets. A status that onCheck has written meanwhile
        // differs from it and stays.
        if (labelSimulationStatus->text() == QStringLiteral("Идёт уточнение…"))
            labelSimulationStatus->clear(); // the panel says why there is no design
    };

    auto *controls = new QHBoxLayout;
    controls->addWidget(new QLabel(QStringLiteral("Диоды:"), this));
    controls->addWidget(comboSimulationDiodes, 1);
    controls->addWidget(btnSimulationRun);
    // The panel supplies this button, but it sits in the window's row and its click is handled
    // here, because Refine has to end the worker first.
    controls->addWidget(refinePanel->Button());
    controls->addWidget(btnSimulationStop);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(labelSimulationDesign);
    layout->addLayout(controls);
    layout->addWidget(progressSimulation);
    layout->addWidget(labelSimulationStatus);
    layout->addWidget(refinePanel);
    layout->addWidget(tableSimulation, 1);
    layout->addWidget(chartSimulation, 1);

    connect(btnSimulationRun, &QPushButton::clicked, this, [this] { Start(); });
    connect(btnSimulationStop, &QPushButton::clicked, this, [this] { Stop(); });
    connect(refinePanel->Button(), &QPushButton::clicked, this, [this] { Refine(); });
    // activated fires on a choice by the user, even of the entry already selected, and not when
    // code changes the index.
    connect(comboSimulationDiodes, &QComboBox::activated, this, [this](int) { Start(); });
}

SimulationWindow::~SimulationWindow() {
    // The run must end before the window it reports to: jthread's destructor asks
    // it to stop and waits; reports it has queued for this window are dropped
    // with it.
    worker = std::jthread();
}

void SimulationWindow::Check(const CircuitDesign &d, const QString &title) {
    // Stored before Start, which takes its own copy. The design is kept so that later runs and
    // Refine can use it without another Check.
    design = d;
    labelSimulationDesign->setText(title);
    show();
    raise();
    activateWindow();
    Start();
}

void SimulationWindow::Start() {
    // The button and the diode list can call this before any Check has supplied a design.
    if (!design)
        return;
    // A run still going is stopped and waited for: ngspice halts within
    // milliseconds, and only one run can use it at a time anyway.
    worker = std::jthread();
    refinePanel->Clear();
    // Raised after the old run has been joined: whatever that run queued carries the old number
    // and no longer matches.
    ++generation;
    result.reset();
    running = true;
    tableSimulation->setRowCount(0);
    // The series go at once, so that the old curves do not stand beside the new run's status;
    // ShowChart replaces the whole chart later.
    if (QChart *old = chartSimulation->chart())
        old->removeAllSeries();
    progressSimulation->setValue(0);
    labelSimulationStatus->setText(QStringLiteral("Идёт моделирование…"));
    btnSimulationStop->setEnabled(true);

    // Design, diode model and run number are copied here, on the GUI thread, because the worker
    // must not read widgets or members that may change under it.
    const CircuitDesign d = *design;
    const DiodeModel model = static_cast<DiodeModel>(comboSimulationDiodes->currentIndex());
    const int run = generation;
    QPointer<SimulationWindow> self(this);
    worker = std::jthread([self, d, model, run](std::stop_token stop) {
        int shown = -1;
        const SimulationProgress progress = [&](double fraction) {
            // Posts are limited to changes of the whole percent: 0.4512 and 0.4588 both give 45,
            // and the second is skipped. Starting from -1 lets 0 through.
            const int percent = static_cast<int>(fraction * 100);
            if (percent == shown)
                return;
            shown = percent;
            QMetaObject::invokeMethod(
                self,
                [self, run, percent] {
                    // Runs on the GUI thread, where generation is also changed, so comparing the
                    // two needs no lock.
                    if (self && self->generation == run)
                        self->progressSimulation->setValue(percent);
                },
                Qt::QueuedConnection);
        };
        // Blocks the worker until the simulation ends or heeds the stop token. In both cases a
        // result comes back and is posted, so a stopped run also reaches Finish.
        const SimulationResult r = Simulate(d, model, {}, progress, stop);
        QMetaObject::invokeMethod(
            self,
            [self, run, r] {
                if (self)
                    self->Finish(run, r);
            },
            Qt::QueuedConnection);
    });
}

void SimulationWindow::Stop() {
    // Asks without waiting, so the window stays responsive. The generation is left alone, which
    // lets the stopped run's result still be shown. Either the worker or the panel may be the one
    // at work, so both are asked; a request to an empty jthread does nothing.
    worker.request_stop();
    refinePanel->Stop();
}

void SimulationWindow::Refine() {
    if (!design)
        return;
    worker = std::jthread();
    ++generation; // a check still queued is dropped
    // Cleared here because the dropped check will not get past the test in Finish, which otherwise
    // clears it.
    running = false;
    progressSimulation->setValue(0);
    labelSimulationStatus->setText(QStringLiteral("Идёт уточнение…"));
    btnSimulationStop->setEnabled(true);
    // The table and chart of the last check are left in place while the panel works, until its own
    // check result replaces them.
    refinePanel->Run(*design, static_cast<DiodeModel>(comboSimulationDiodes->currentIndex()));
}

void SimulationWindow::Finish(int run, const SimulationResult &r) {
    // If run 3 has queued its result and Start then makes the generation 4, this call with 3 must
    // not touch the state of run 4.
    if (run != generation)
        return;
    running = false;
    btnSimulationStop->setEnabled(false);
    // The state is complete before the signal goes out, so a slot connected directly already finds
    // the new result and running false.
    result = r;
    ShowResult(r);
    emit finished();
}

void SimulationWindow::ShowResult(const SimulationResult &r) {
    // Without a finished simulation there is nothing to compare: the message is shown and the
    // table and chart stay as they are, which after Start means empty.
    if (r.status != SimulationStatus::Done) {
        labelSimulationStatus->setText(Text(r.message));
        return;
    }
    progressSimulation->setValue(100);
    // The time is held in seconds and shown in milliseconds: 0.0123 reads 12.3. The suggestion
    // needs the design and is left out without one.
    labelSimulationStatus->setText(
        QStringLiteral("Установившийся режим: %1 периодов, %2 мс. Диоды: %3.")
            .arg(r.periods)
            .arg(r.simulatedTime * 1000, 0, 'f', 1)
            .arg(Text(r.diodeName)) +
        (design ? QLatin1Char(' ') + RefineSuggestion(*design, r) : QString()));
    tableSimulation->setRowCount(static_cast<int>(r.rows.size()));
    for (int i = 0; i < static_cast<int>(r.rows.size()); ++i) {
        const Comparison &c = r.rows[static_cast<std::size_t>(i)];
        const double deviation = c.Deviation();
        const QString cells[4] = {Text(c.label), Number(c.calculated), Number(c.simulated),
                                  std::isfinite(deviation) ? QString::number(deviation, 'f', 1)
                                                           : QStringLiteral("—")};
        // The test for a finite value matters here too: an infinite deviation would exceed the
        // limit and colour a row whose cell shows a dash. The sign is ignored, so -6.2 is
        // highlighted, while exactly 5 is not.
        const bool beyond = std::isfinite(deviation) && std::fabs(deviation) > kHighlightPercent;
        for (int col = 0; col < 4; ++col) {
            auto *item = new QTableWidgetItem(cells[col]);
            if (col > 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (beyond) {
                item->setBackground(QColor(255, 214, 214));
                QFont font = item->font();
                // The whole row is tinted, but only the deviation itself is bold.
                font.setBold(col == 3);
                item->setFont(font);
            }
            // The table takes ownership of the item and deletes the one it replaces.
            tableSimulation->setItem(i, col, item);
        }
    }
    ShowChart(r);
}

void SimulationWindow::ShowChart(const SimulationResult &r) {
    // Built anew for each result. Series and axes are children of the chart and are deleted with
    // it.
    auto *chart = new QChart;
    auto *voltage = new QLineSeries(chart);
    voltage->setName(QStringLiteral("Выходное напряжение, В"));
    auto *current = new QLineSeries(chart);
    current->setName(QStringLiteral("Ток диода, А"));
    const Waveforms &w = r.waves;
    // The same index reads all three vectors, so output and diode must be at least as long as
    // time.
    for (std::size_t i = 0; i < w.time.size(); ++i) {
        voltage->append(w.time[i] * 1000, w.output[i]);
        current->append(w.time[i] * 1000, w.diode[i]);
    }
    chart->addSeries(voltage);
    chart->addSeries(current);
    auto *time = new QValueAxis(chart);
    time->setTitleText(QStringLiteral("t, мс"));
    // With no samples the axis still needs a range of some width, hence 0 to 1.
    time->setRange(0, w.time.empty() ? 1 : w.time.back() * 1000);
    auto *volts = new QValueAxis(chart);
    volts->setTitleText(QStringLiteral("В"));
    auto *amps = new QValueAxis(chart);
    amps->setTitleText(QStringLiteral("А"));
    const auto range = [](const std::vector<double> &v, QValueAxis *axis) {
        // On an empty vector minmax_element returns the end iterator, which must not be
        // dereferenced.
        if (v.empty())
            return;
        const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
        // Five percent of the span is left free on both sides: 0 to 12 is drawn as -0.6 to 12.6. A
        // constant curve has no span, and the minimum keeps its axis from collapsing to zero
        // width.
        const double pad = std::max(1e-6, (*hi - *lo) * 0.05);
        axis->setRange(*lo - pad, *hi + pad);
    };
    range(w.output, volts);
    range(w.diode, amps);
    // Axes and series must belong to the chart before they can be attached. Both curves share the
    // time axis, while volts and amps are scaled separately.
    chart->addAxis(time, Qt::AlignBottom);
    chart->addAxis(volts, Qt::AlignLeft);
    chart->addAxis(amps, Qt::AlignRight);
    voltage->attachAxis(time);
    voltage->attachAxis(volts);
    current->attachAxis(time);
    current->attachAxis(amps);
    // setChart takes ownership of the new chart and hands the previous one back to the caller, so
    // it is fetched before the swap and deleted after it.
    QChart *old = chartSimulation->chart();
    chartSimulation->setChart(chart);
    delete old;
}

void SimulationWindow::closeEvent(QCloseEvent *event) {
    // Closing does not wait for the run; joining is left to the destructor or to the next Start or
    // Refine.
    Stop();
    QWidget::closeEvent(event);
}
