// SPDX-License-Identifier: GPL-3.0-or-later
// The one window of the program: every input, list, button and report memo, and
// every handler.
#pragma once

#include "calculation/flow.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class HelpWindow;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class ReportState;
class WorkKept;
class QTabWidget;
class QTimer;
class QToolButton;
struct Design;
class SimulationWindow;
class SweepPage;

class TApp : public QWidget {
    Q_OBJECT

public:
    explicit TApp(QWidget *parent = nullptr);
    ~TApp() override;

    // The four report texts (CR LF line ends), empty until the first calculation.
    const QString &ResultRectifier() const { return resultRectifier; }
    const QString &HeaderRectifier() const { return headerRectifier; }
    const QString &ResultStabilizer() const { return resultStabilizer; }
    const QString &HeaderStabilizer() const { return headerStabilizer; }

    // A calculation's texts and selections as they stand on its page.
    Request CurrentRequest(Calculation c) const;
    // The edits of a calculation's fields, in the order of Fields(c).
    std::vector<QLineEdit *> FieldEdits(Calculation c) const;
    // The last calculation that was done on each page, if any.
    const Outcome *LastRectifierOutcome() const;
    const Outcome *LastStabilizerOutcome() const;

    // Handlers. Each takes the control that raised its event; the memo refreshes
    // double as plain operations that the calculations call with no sender.
    void FormCreate(QObject *Sender);
    void btnInductiveClick(QObject *Sender);
    void btnCapacityClick(QObject *Sender);
    void comboReactionChange(QObject *Sender);
    void btnRFClick(QObject *Sender);
    void btnStabilizerClick(QObject *Sender);
    void checkInputRectifierClick(QObject *Sender);
    void checkInputStabilizerClick(QObject *Sender);
    void btnPrintClick(QObject *Sender);
    void btnExitClick(QObject *Sender);
    // The tool row: the report as a file, its print preview, design files.
    void btnSaveClick(QObject *Sender);
    void btnPreviewClick(QObject *Sender);
    void btnSaveDesignClick(QObject *Sender);
    void btnOpenDesignClick(QObject *Sender);

    // What the user has set up, as a design file keeps it.
    Design GatherDesign() const;
    // Puts every input, list, check box and page of `design` in place and clears
    // both pages' reports. `design` must be valid (ParseDesign checks it).
    void ApplyDesign(const Design &design);
    // Reads the design file at `path` and puts it in place, as «Открыть расчёт…»
    // does; throws DesignError when it cannot be opened.
    void OpenDesign(const QString &path);
    // «Моделирование»: the page's last calculation checked by simulation.
    void btnSimulateClick(QObject *Sender);
    void btnSimulateStabilizerClick(QObject *Sender);

    // The simulation window, once a check has been asked for.
    SimulationWindow *Simulation() const { return simulationWindow; }

    // The help window, created on first use; nullptr until then.
    HelpWindow *Help() const { return helpWindow; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void BuildWindow();
    void BuildRectifierPage(QWidget *page);
    void BuildStabilizerPage(QWidget *page);
    void SetTabOrder();
    // The order in which Tab walks the controls, over every page.
    std::vector<QWidget *> TabChain() const;
    // Tooltips of every control and list item.
    void SetToolTips();
    // Enter in an input field, the live footer, the hints as the user types.
    void WireComfort();
    // «?» and «О программе» at the end of the tool row; F1.
    void AddHelpButtons();
    // Opens the help at the entry named `anchor` (an objectName), or at its top.
    void ShowHelp(const QString &anchor);
    void ShowAbout();
    // The «РАСЧЁТ» button of the sub-page in view.
    QPushButton *CalcButtonInView() const;
    // Repaints the frames and tooltips of the hints of both pages.
    void UpdateHints();
    // Places the memos and the controls that follow their right and bottom edges.
    void PlaceGrowingControls();
    template <class Control, class Signal>
    void Wire(Control *control, Signal signal, void (TApp::*handler)(QObject *));

    // The calculation's click: its request through the flow, warnings asked in
    // question boxes, a refusal shown in its box, a done one handed over to its page.
    void RunCalculation(Calculation c);
    void RefreshMemo(QPlainTextEdit *memo, const QCheckBox *check, const QString &header,
                     const QString &result);
    void BuildToolRow();
    // The memo of the page in front, with CR LF line ends.
    QString FrontMemoText() const;
    // The notes beside each memo: stale, edited, impossible values.
    void WatchReports();
    const ReportState *FrontReportState() const;
    // A short note in the window's free corner, gone after a while: no box to close.
    void ShowNote(const QString &note);
    // Puts the note where nothing else stands on the page in front.
    void PlaceNote();
    void Simulate(const Outcome *outcome);

    QString resultRectifier;
    QString headerRectifier;
    QString resultStabilizer;
    QString headerStabilizer;
    std::optional<Outcome> lastRectifier;
    std::optional<Outcome> lastStabilizer;
    SimulationWindow *simulationWindow = nullptr; // owned as a child window
    ReportState *rectifierState = nullptr;
    ReportState *stabilizerState = nullptr;
    // The title, the save question on closing, the recent designs.
    WorkKept *workKept = nullptr;

    // Controls on the window itself, over the page control.
    QTabWidget *PageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr;
    QWidget *TabSheet2 = nullptr;
    QPushButton *btnExit = nullptr;
    QPushButton *btnPrint = nullptr;
    QLineEdit *editZakaz = nullptr;
    QLabel *StaticText1 = nullptr;
    QLabel *StaticText2 = nullptr;
    QLineEdit *editDeveloper = nullptr;
    // Tool buttons in the corner of PageControl1's tab bar.
    QWidget *toolRow = nullptr;
    QToolButton *btnSave = nullptr;
    QToolButton *btnPreview = nullptr;
    QToolButton *btnSaveDesign = nullptr;
    QToolButton *btnOpenDesign = nullptr;
    QPushButton *btnHelp = nullptr;
    QPushButton *btnAbout = nullptr;
    HelpWindow *helpWindow = nullptr;
    // The note after a print or a save, between "Выход" and the customer field.
    QLabel *labelNote = nullptr;
    QTimer *noteTimer = nullptr;
    // The third page: sweeps and plots, in a widget of its own.
    SweepPage *tabSweep = nullptr;

    // Rectifier page.
    QLineEdit *editU = nullptr;
    QLineEdit *editF = nullptr;
    QLineEdit *editE = nullptr;
    QLineEdit *editA = nullptr;
    QLineEdit *editP = nullptr;
    QCheckBox *checkInputRectifier = nullptr;
    QPlainTextEdit *memoRectifier = nullptr;
    QTabWidget *PageControl2 = nullptr;
    QWidget *tabInduc = nullptr;
    QWidget *tabCapacity = nullptr;
    QWidget *tabRectForm = nullptr;
    QComboBox *comboScheme = nullptr;
    QPushButton *btnInductive = nullptr;
    QComboBox *comboSchemeC = nullptr;
    QPushButton *btnCapacity = nullptr;
    QComboBox *comboReaction = nullptr;
    QComboBox *comboSchemeRF = nullptr;
    QLineEdit *editSkvazhnost = nullptr;
    QPushButton *btnRF = nullptr;
    QPushButton *btnSimulate = nullptr;

    // Stabilizer page.
    QLineEdit *editS_E2 = nullptr;
    QLineEdit *editS_E1 = nullptr;
    QLineEdit *editS_F = nullptr;
    QLineEdit *editS_UP = nullptr;
    QLineEdit *editS_YM = nullptr;
    QLineEdit *editS_Y0 = nullptr;
    QLineEdit *editS_A = nullptr;
    QCheckBox *checkInputStabilizer = nullptr;
    QPlainTextEdit *memoStabilizer = nullptr;
    QTabWidget *PageControl3 = nullptr;
    QWidget *TabSheet3 = nullptr;
    QComboBox *comboStabilizer = nullptr;
    QPushButton *btnStabilizer = nullptr;
    QPushButton *btnSimulateStabilizer = nullptr;
};

// The main window, while it exists.
extern TApp *App;
