// SPDX-License-Identifier: GPL-3.0-or-later
// "Печать" end to end: the window prints through a real CUPS queue, made the
// system's default printer, whose cups-pdf backend writes each job as a PDF file.
// Needs root to run the scheduler and add the queue; skipped otherwise.
#include "tests/window/app_fixture.h"
#include "tests/window/pdf_tools.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

const QString kQueue = QStringLiteral("TimbralPDF");
const QString kStabilizerTyped = QStringLiteral("ПОНИЖАЮЩИЙ СТАБИЛИЗАТОР НАПРЯЖЕНИЯ\n"
                                                "  набрано в памятке стабилизатора    5.00");

// The jobs of the queue, finished ones or those still to be done.
int Jobs(bool completed) {
    QStringList arguments;
    if (completed)
        arguments << QStringLiteral("-W") << QStringLiteral("completed");
    arguments << QStringLiteral("-o") << kQueue;
    const ToolOutput jobs = RunTool(QStringLiteral("lpstat"), arguments);
    return jobs.text ? int(jobs.text->split(QLatin1Char('\n'), Qt::SkipEmptyParts).size()) : -1;
}

QString QueueState() {
    const ToolOutput state =
        RunTool(QStringLiteral("lpstat"),
                {QStringLiteral("-l"), QStringLiteral("-p"), kQueue, QStringLiteral("-o"), kQueue});
    return state.text.value_or(state.error);
}

} // namespace

class PrintingWindowTest : public AppFixture {
    Q_OBJECT

    // cups-pdf's output folder. Under its own spool folder rather than /tmp: a
    // scheduler run by systemd may have a private /tmp, and AppArmor lets cups-pdf
    // write there.
    QTemporaryDir folder{QStringLiteral("/var/spool/cups-pdf/timbral-test-XXXXXX")};
    QString previousDefault;
    QString startedScheduler;
    bool queueUp = false;

    QStringList Printouts() const {
        return QDir(folder.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    }

    static ToolOutput Queue(const QStringList &arguments) {
        return RunTool(QStringLiteral("sh"),
                       QStringList{QStringLiteral(TIMBRAL_CUPS_QUEUE_SCRIPT)} + arguments, 60000);
    }

private slots:
    void initTestCase() {
        if (!QDir(QStringLiteral("/var/spool/cups-pdf")).exists())
            QSKIP("cups-pdf is not installed (Debian package printer-driver-cups-pdf)");
        if (!folder.isValid())
            QSKIP(qPrintable(QStringLiteral("cannot make a folder for cups-pdf (needs root): ") +
                             folder.errorString()));
        // The queue must be the default before the window asks for a printer.
        QProcess setup;
        setup.start(QStringLiteral("sh"), {QStringLiteral(TIMBRAL_CUPS_QUEUE_SCRIPT),
                                           QStringLiteral("up"), folder.path()});
        QVERIFY(setup.waitForFinished(60000));
        const QStringList said =
            QString::fromUtf8(setup.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        for (const QString &line : said) {
            if (line.startsWith(QStringLiteral("cupsd=")))
                startedScheduler = line.mid(6);
            else if (line.startsWith(QStringLiteral("previous=")))
                previousDefault = line.mid(9);
        }
        if (setup.exitCode() == 77)
            QSKIP(
                qPrintable(said.isEmpty() ? QStringLiteral("CUPS is not available") : said.last()));
        queueUp = true;
        QVERIFY2(setup.exitStatus() == QProcess::NormalExit && setup.exitCode() == 0,
                 qPrintable(QString::fromUtf8(setup.readAllStandardError())));
    }

    void cleanupTestCase() {
        if (!queueUp && startedScheduler.isEmpty())
            return;
        const ToolOutput down = Queue({QStringLiteral("down"), previousDefault, startedScheduler});
        QVERIFY2(down.text, qPrintable(down.error));
    }

    void printsTheMemoOfThePageInFront_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("stabilizerMemo");
        QTest::newRow("rectifier page in front") << "TabSheet1" << kStabilizerTyped;
        QTest::newRow("stabilizer page in front") << "TabSheet2" << kStabilizerTyped;
        QTest::newRow("empty memo in front: a blank page") << "TabSheet2" << QString();
    }
    void printsTheMemoOfThePageInFront() {
        QFETCH(QString, page);
        QFETCH(QString, stabilizerMemo);
        const bool rectifier = page == QStringLiteral("TabSheet1");
        Click("btnInductive");
        // The stabilizer memo is filled after the rectifier one.
        Find<QPlainTextEdit>("memoStabilizer")->setPlainText(stabilizerMemo);
        ShowPage("PageControl1", page.toLatin1().constData());
        const QString front = Memo(rectifier ? "memoRectifier" : "memoStabilizer");
        const QString behind = Memo(rectifier ? "memoStabilizer" : "memoRectifier");
        QVERIFY(!behind.isEmpty());

        for (const QString &left : Printouts())
            QVERIFY(QFile::remove(QDir(folder.path()).filePath(left)));
        const int completedBefore = Jobs(true);
        QVERIFY(completedBefore >= 0);
        Click("btnPrint");
        QVERIFY2(dialogs.shown.empty(), qPrintable(ShownTexts().join('\n')));

        // The scheduler works on its own time: wait for the job to be done.
        QTRY_VERIFY2_WITH_TIMEOUT(
            !Printouts().isEmpty() && Jobs(false) == 0,
            qPrintable(QStringLiteral("no printout within 30 s:\n") + QueueState()), 30000);
        const QStringList printouts = Printouts();
        QCOMPARE(printouts.size(), 1);
        QCOMPARE(Jobs(true) - completedBefore, 1);
        const QString file = QDir(folder.path()).filePath(printouts.first());
        QCOMPARE(PdfPages(file), 1);

        const ToolOutput text = PdfText(file);
        QVERIFY2(text.text, qPrintable(text.error));
        QCOMPARE(FilledLines(*text.text).isEmpty(), FilledLines(front).isEmpty());
        // Between Qt and cups-pdf the job is made PostScript and then PDF again, and
        // Ghostscript may leave some digits and signs without their Unicode meaning;
        // the letters come through. So the words are compared here, the exact text
        // and its columns on Qt's own PDF (printout_test).
        const QStringList printed = CyrillicWords(*text.text);
        const QStringList frontWords = CyrillicWords(front);
        QCOMPARE(printed, frontWords);
        // And none of the words that only the other memo has.
        QStringList behindOnly;
        for (const QString &word : CyrillicWords(behind))
            if (!frontWords.contains(word))
                behindOnly << word;
        QVERIFY(!behindOnly.isEmpty());
        for (const QString &word : behindOnly)
            QVERIFY2(!printed.contains(word), qPrintable(word));
        QVERIFY(QFile::remove(file));
    }
};

TIMBRAL_WINDOW_TEST_MAIN(PrintingWindowTest)
#include "printing_window_test.moc"
