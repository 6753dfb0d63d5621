// SPDX-License-Identifier: GPL-3.0-or-later
// «Печать» never loses a job in silence, through a real CUPS queue made the default
// printer: a queue that rejects jobs is reported in the error box; a paused one
// queues the job and says so; a job sent is confirmed without a box; a long report
// arrives on every page it needs, the pages the preview shows.
// Needs root to run the scheduler and add the queue; skipped otherwise.
#include "tests/window/app_fixture.h"
#include "tests/window/cups_fixture.h"

#include <QLabel>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>
#include <QToolButton>

class PrintFaultsTest : public AppFixture {
    Q_OBJECT

    CupsQueue queue;

    QString Note() const { return Find<QLabel>("labelNote")->text(); }

private slots:
    void initTestCase() {
        bool failed = false;
        const QString why = queue.Up(failed);
        if (!why.isEmpty() && !failed)
            QSKIP(qPrintable(why));
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }
    void cleanupTestCase() {
        const QString error = queue.Down();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    void init() {
        const QString error = queue.Reset();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        AppFixture::init();
    }

    void sentJobIsConfirmedWithoutABox() {
        Click("btnInductive");
        const int completed = CupsQueue::Jobs(true);
        Click("btnPrint");
        QVERIFY2(dialogs.shown.empty(), qPrintable(ShownTexts().join('\n')));
        QCOMPARE(Note(), QStringLiteral("Отправлено на принтер «TimbralPDF»"));
        QTRY_VERIFY2_WITH_TIMEOUT(queue.Printouts().size() == 1 && CupsQueue::Jobs(false) == 0,
                                  qPrintable(CupsQueue::State()), 30000);
        QCOMPARE(CupsQueue::Jobs(true) - completed, 1);
        QCOMPARE(PdfPages(queue.Printouts().first()), 1);
    }

    // The printout is what the memo shows; the note says when that is not the
    // report of the inputs as they stand.
    void printNoteSaysTheState_data() {
        QTest::addColumn<bool>("typeIntoMemo");
        QTest::newRow("stale") << false;
        QTest::newRow("edited") << true;
    }
    void printNoteSaysTheState() {
        QFETCH(bool, typeIntoMemo);
        Click("btnInductive");
        if (typeIntoMemo) {
            auto *memo = Find<QPlainTextEdit>("memoRectifier");
            memo->setFocus();
            QTest::keyClicks(memo, QStringLiteral("!"));
        } else {
            Type("editE", QStringLiteral("12"));
        }
        Click("btnPrint");
        QVERIFY2(dialogs.shown.empty(), qPrintable(ShownTexts().join('\n')));
        QCOMPARE(Note(), QStringLiteral("Отправлено на принтер «TimbralPDF»\n") +
                             (typeIntoMemo ? QStringLiteral("Отчёт изменён вручную")
                                           : QStringLiteral("Отчёт устарел: данные изменены "
                                                            "после расчёта")));
        QTRY_VERIFY2_WITH_TIMEOUT(queue.Printouts().size() == 1 && CupsQueue::Jobs(false) == 0,
                                  qPrintable(CupsQueue::State()), 30000);
    }

    void rejectingQueueGivesTheErrorBox_data() {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("message");
        QTest::newRow("no reason given")
            << QString()
            << QStringLiteral("Принтер «TimbralPDF» не принимает задания: Rejecting Jobs");
        QTest::newRow("with the administrator's reason")
            << QStringLiteral("замена картриджа")
            << QStringLiteral("Принтер «TimbralPDF» не принимает задания: замена картриджа");
    }
    void rejectingQueueGivesTheErrorBox() {
        QFETCH(QString, reason);
        QFETCH(QString, message);
        const ToolOutput rejected = CupsQueue::Command(
            QStringLiteral("cupsreject"),
            reason.isEmpty() ? QStringList() : QStringList{QStringLiteral("-r"), reason});
        QVERIFY2(rejected.text, qPrintable(rejected.error));
        Click("btnInductive");
        const PageReport before = RectifierReport();
        const int completed = CupsQueue::Jobs(true);

        Click("btnPrint");
        QCOMPARE(dialogs.shown.size(), std::size_t(1));
        QCOMPARE(dialogs.shown.front().kind, ScriptedDialogs::Kind::Failure);
        QCOMPARE(dialogs.shown.front().text, message);
        QCOMPARE(Note(), QString());
        QCOMPARE(RectifierReport(), before);
        // Nothing went to the queue.
        QCOMPARE(CupsQueue::Jobs(false), 0);
        QCOMPARE(CupsQueue::Jobs(true), completed);
        QTest::qWait(500);
        QVERIFY(queue.Printouts().isEmpty());
    }

    // A queue that takes jobs but refuses this one (its user is over the quota):
    // the submission itself fails, and the box says so.
    void refusedSubmissionGivesTheErrorBox() {
        Click("btnInductive");
        Click("btnPrint");
        QVERIFY2(dialogs.shown.empty(), qPrintable(ShownTexts().join('\n')));
        QTRY_VERIFY2_WITH_TIMEOUT(queue.Printouts().size() == 1 && CupsQueue::Jobs(false) == 0,
                                  qPrintable(CupsQueue::State()), 30000);
        // One kilobyte a week, and that job was more.
        const ToolOutput quota =
            RunTool(QStringLiteral("lpadmin"),
                    {QStringLiteral("-p"), CupsQueue::kName, QStringLiteral("-o"),
                     QStringLiteral("job-quota-period=604800"), QStringLiteral("-o"),
                     QStringLiteral("job-k-limit=1")});
        QVERIFY2(quota.text, qPrintable(quota.error));
        Click("btnPrint");
        QCOMPARE(dialogs.shown.size(), std::size_t(1));
        QCOMPARE(dialogs.shown.front().kind, ScriptedDialogs::Kind::Failure);
        QVERIFY2(dialogs.shown.front().text.startsWith(
                     QStringLiteral("Принтер «TimbralPDF» не принял задание: ")),
                 qPrintable(dialogs.shown.front().text));
        QCOMPARE(Find<QLabel>("labelNote")->text(), QString());
        QCOMPARE(CupsQueue::Jobs(false), 0);
        QCOMPARE(queue.Printouts().size(), 1);
    }

    void pausedQueueTakesTheJobAndSaysSo() {
        const ToolOutput paused = CupsQueue::Command(QStringLiteral("cupsdisable"));
        QVERIFY2(paused.text, qPrintable(paused.error));
        Click("btnStabilizer");
        ShowPage("PageControl1", "TabSheet2");
        Click("btnPrint");
        QVERIFY2(dialogs.shown.empty(), qPrintable(ShownTexts().join('\n')));
        QCOMPARE(Note(), QStringLiteral(
                             "Принтер «TimbralPDF» приостановлен: задание поставлено в очередь"));
        // Waiting in the queue, and printed once the printer goes on.
        QCOMPARE(CupsQueue::Jobs(false), 1);
        QVERIFY(queue.Printouts().isEmpty());
        const ToolOutput resumed = CupsQueue::Command(QStringLiteral("cupsenable"));
        QVERIFY2(resumed.text, qPrintable(resumed.error));
        QTRY_VERIFY2_WITH_TIMEOUT(queue.Printouts().size() == 1 && CupsQueue::Jobs(false) == 0,
                                  qPrintable(CupsQueue::State()), 30000);
        const ToolOutput text = PdfText(queue.Printouts().first());
        QVERIFY2(text.text, qPrintable(text.error));
        // Ghostscript on the way through cups-pdf leaves many of the stabilizer's
        // letters without their Unicode meaning; its lines come through.
        QCOMPARE(PdfPages(queue.Printouts().first()), 1);
        QCOMPARE(FilledLines(*text.text).size(), FilledLines(Memo("memoStabilizer")).size());
    }

    // A report longer than a page: the preview and the printer get the same pages,
    // and every line arrives.
    void longReportOnEveryPageItNeeds() {
        const QString text = Numbered(300);
        Find<QPlainTextEdit>("memoRectifier")->setPlainText(text);
        int previewPages = -1;
        QString previewPrinter;
        answerModal = [&](QWidget *modal) {
            auto *dialog = qobject_cast<QPrintPreviewDialog *>(modal);
            if (!dialog || dialog->objectName() != QLatin1String("previewDialog"))
                return false;
            previewPages = dialog->findChild<QPrintPreviewWidget *>()->pageCount();
            previewPrinter = dialog->printer()->printerName();
            dialog->reject();
            return true;
        };
        Find<QToolButton>("btnPreview")->click();
        QCOMPARE(previewPrinter, CupsQueue::kName);
        QVERIFY2(previewPages >= 3, qPrintable(QString::number(previewPages)));

        Click("btnPrint");
        QVERIFY2(dialogs.shown.empty(), qPrintable(ShownTexts().join('\n')));
        QTRY_VERIFY2_WITH_TIMEOUT(queue.Printouts().size() == 1 && CupsQueue::Jobs(false) == 0,
                                  qPrintable(CupsQueue::State()), 30000);
        const QString printout = queue.Printouts().first();
        QCOMPARE(PdfPages(printout), previewPages);
        const ToolOutput printed = PdfText(printout);
        QVERIFY2(printed.text, qPrintable(printed.error));
        QCOMPARE(CyrillicWords(*printed.text), CyrillicWords(text));
    }

    // From the preview the user picks a printer in Qt's print dialog and prints: the
    // job goes out checked like that of «Печать», and the window says where.
    void printFromThePreview() {
        Click("btnInductive");
        bool printDialog = false;
        answerModal = [&](QWidget *modal) {
            if (auto *preview = qobject_cast<QPrintPreviewDialog *>(modal)) {
                // Its print button, pressed once the watchdog has returned.
                const QString print = QCoreApplication::translate("QPrintPreviewDialog", "Print");
                for (QAction *action : preview->findChild<QToolBar *>()->actions())
                    if (action->text() == print)
                        QTimer::singleShot(0, action, &QAction::trigger);
                return true;
            }
            if (auto *dialog = qobject_cast<QPrintDialog *>(modal)) {
                printDialog = dialog->printer()->printerName() == CupsQueue::kName;
                dialog->accept();
                return true;
            }
            return false;
        };
        Find<QToolButton>("btnPreview")->click();
        QVERIFY(printDialog);
        QVERIFY2(dialogs.shown.empty(), qPrintable(ShownTexts().join('\n')));
        QCOMPARE(Note(), QStringLiteral("Отправлено на принтер «TimbralPDF»"));
        QTRY_VERIFY2_WITH_TIMEOUT(queue.Printouts().size() == 1 && CupsQueue::Jobs(false) == 0,
                                  qPrintable(CupsQueue::State()), 30000);
        QCOMPARE(PdfPages(queue.Printouts().first()), 1);
    }

    // The same from the preview when the queue turns jobs away: the error box.
    void printFromThePreviewToARejectingQueue() {
        Click("btnInductive");
        answerModal = [&](QWidget *modal) {
            if (auto *preview = qobject_cast<QPrintPreviewDialog *>(modal)) {
                const QString print = QCoreApplication::translate("QPrintPreviewDialog", "Print");
                for (QAction *action : preview->findChild<QToolBar *>()->actions())
                    if (action->text() == print)
                        QTimer::singleShot(0, action, [action] {
                            // Rejecting from now on: after the preview was made.
                            CupsQueue::Command(QStringLiteral("cupsreject"));
                            action->trigger();
                        });
                return true;
            }
            if (auto *dialog = qobject_cast<QPrintDialog *>(modal)) {
                dialog->accept();
                return true;
            }
            return false;
        };
        Find<QToolButton>("btnPreview")->click();
        QCOMPARE(ShownTexts(), QStringList{QStringLiteral(
                                   "Принтер «TimbralPDF» не принимает задания: Rejecting Jobs")});
        QCOMPARE(dialogs.shown.front().kind, ScriptedDialogs::Kind::Failure);
        QCOMPARE(Note(), QString());
        QCOMPARE(CupsQueue::Jobs(false), 0);
    }
};

TIMBRAL_WINDOW_TEST_MAIN(PrintFaultsTest)
#include "print_faults_test.moc"
