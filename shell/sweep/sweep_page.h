// SPDX-License-Identifier: GPL-3.0-or-later
// The page «Зависимости»: one input of a calculation swept over a range, the
// chosen values plotted and every value tabled, computed off the GUI thread.
#pragma once

#include "calculation/flow.h"
#include "calculation/sweep.h"
#include "shell/sweep/sweep_plot.h"

#include <QFutureWatcher>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <stop_token>

class CheckCombo;
class QChartView;
class QCheckBox;
class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTableView;
class QTimer;
class SweepModel;

class SweepPage : public QWidget {
    Q_OBJECT

public:
    // The selections and field texts of a calculation as they stand on its page.
    using RequestSource = std::function<Request(Calculation)>;

    // `dialogOwner` owns the page's save dialog (the window, so that tests find it).
    SweepPage(RequestSource source, QWidget *dialogOwner, QWidget *parent = nullptr);
    ~SweepPage() override;

    // Makes the page's controls, once: the page does it itself when first shown.
    void Build();
    bool Built() const { return controls != nullptr; }

    // Controls of the window drawn over every page: the page keeps clear of them.
    void KeepClearOf(const QList<QWidget *> &widgets);
    // The page came to the front: shows the design as it stands now.
    void Refresh();

    bool Running() const;
    // The last sweep shown, or nullptr.
    const SweepTable *Table() const;

signals:
    // A sweep ended, finished or stopped, and is shown.
    void sweepFinished();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Progress {
        std::atomic<std::size_t> done{0};
        std::atomic<bool> stop{false};
        // Reaches the sweep's workers at once, between their blocks of points.
        std::stop_source cancel;
    };
    // What a running sweep needs once it ends.
    struct Pending {
        Request request;
        SweepPlan plan;
        bool log = false;
    };

    void BuildControls();
    void Arrange();
    Calculation CurrentCalculation() const;
    void FillInputs(bool keepChoice);
    void FillOutputs(const Request &request);
    void FillRange();
    void ShowDesign(const Request &request);

    void btnSweepClick();
    void btnSweepStopClick();
    void btnSweepExportClick();
    void comboSweepCalcChange();
    void comboSweepInputChange();
    void Export(const QString &chosen);
    void Finished();
    void Replot();
    void SetRunning(bool running);
    void ShowValueAt(const QPoint &viewportPos);

    RequestSource source;
    QPointer<QWidget> dialogOwner;
    QList<QPointer<QWidget>> overlays;

    QWidget *controls = nullptr;
    QWidget *header = nullptr;
    QSplitter *splitter = nullptr;

    QComboBox *comboSweepCalc = nullptr;
    QLabel *labelSweepDesign = nullptr;
    QComboBox *comboSweepInput = nullptr;
    QLineEdit *editSweepFrom = nullptr;
    QLineEdit *editSweepTo = nullptr;
    QLabel *labelSweepUnit = nullptr;
    QLineEdit *editSweepPoints = nullptr;
    QCheckBox *checkSweepLog = nullptr;
    CheckCombo *comboSweepOutput = nullptr;
    QPushButton *btnSweep = nullptr;
    QPushButton *btnSweepStop = nullptr;
    QPushButton *btnSweepExport = nullptr;
    QProgressBar *progressSweep = nullptr;
    QLabel *labelSweepStatus = nullptr;
    QLabel *labelSweepValue = nullptr;
    QChartView *chartSweep = nullptr;
    QTableView *tableSweep = nullptr;
    SweepModel *model = nullptr;
    QFileDialog *dialogSweepExport = nullptr;

    std::shared_ptr<Progress> progress;
    std::unique_ptr<Pending> pending;
    // The table moves from the sweep to the page whole, never copied point by point.
    QFutureWatcher<std::shared_ptr<SweepTable>> watcher;
    QTimer *progressTimer = nullptr;

    // The sweep shown: its table, spacing, design and marker.
    std::shared_ptr<const SweepTable> shown;
    bool shownLog = false;
    QString shownTitle;
    QString shownDesign;
    std::optional<PlotMarker> shownMarker;
};
