// SPDX-License-Identifier: GPL-3.0-or-later
// The TimbralPDF queue of cups_queue.sh for tests that print: brought up as the
// default printer for the whole test, given back after it, and reset to accepting
// and enabled with no jobs before each test function.
#pragma once

#include "tests/window/pdf_tools.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

class CupsQueue {
public:
    static inline const QString kName = QStringLiteral("TimbralPDF");

    // Empty when the queue is up; otherwise why it cannot be here (a reason to skip),
    // or, with `failed`, what went wrong.
    QString Up(bool &failed) {
        failed = false;
        if (!QDir(QStringLiteral("/var/spool/cups-pdf")).exists())
            return QStringLiteral(
                "cups-pdf is not installed (Debian package printer-driver-cups-pdf)");
        if (!folder.isValid())
            return QStringLiteral("cannot make a folder for cups-pdf (needs root): ") +
                   folder.errorString();
        QProcess setup;
        setup.start(QStringLiteral("sh"), {QStringLiteral(TIMBRAL_CUPS_QUEUE_SCRIPT),
                                           QStringLiteral("up"), folder.path()});
        if (!setup.waitForFinished(60000))
            return failed = true, QStringLiteral("cups_queue.sh up: no answer");
        const QStringList said =
            QString::fromUtf8(setup.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        for (const QString &line : said) {
            if (line.startsWith(QStringLiteral("cupsd=")))
                scheduler = line.mid(6);
            else if (line.startsWith(QStringLiteral("previous=")))
                previous = line.mid(9);
        }
        if (setup.exitCode() == 77)
            return said.isEmpty() ? QStringLiteral("CUPS is not available") : said.last();
        up = true;
        if (setup.exitStatus() != QProcess::NormalExit || setup.exitCode() != 0) {
            failed = true;
            return QString::fromUtf8(setup.readAllStandardError());
        }
        return QString();
    }

    // Gives the default back; an error text, or empty.
    QString Down() {
        if (!up && scheduler.isEmpty())
            return QString();
        const ToolOutput down = RunTool(QStringLiteral("sh"),
                                        {QStringLiteral(TIMBRAL_CUPS_QUEUE_SCRIPT),
                                         QStringLiteral("down"), previous, scheduler},
                                        60000);
        return down.text ? QString() : down.error;
    }

    // Accepting, enabled, no quota, no jobs, no printouts; an error text, or empty.
    QString Reset() {
        for (const QStringList &command :
             {QStringList{QStringLiteral("cancel"), QStringLiteral("-a"), kName},
              QStringList{QStringLiteral("lpadmin"), QStringLiteral("-p"), kName,
                          QStringLiteral("-o"), QStringLiteral("job-quota-period=0"),
                          QStringLiteral("-o"), QStringLiteral("job-k-limit=0")},
              QStringList{QStringLiteral("cupsaccept"), kName},
              QStringList{QStringLiteral("cupsenable"), kName}}) {
            const ToolOutput done = RunTool(command.first(), command.mid(1));
            if (!done.text)
                return done.error;
        }
        for (const QString &left : Printouts())
            QFile::remove(QDir(folder.path()).filePath(left));
        return QString();
    }

    // Runs a CUPS command on the queue ("cupsreject", "cupsdisable" ...).
    static ToolOutput Command(const QString &program, const QStringList &arguments = {}) {
        return RunTool(program, arguments + QStringList{kName});
    }

    // The jobs of the queue still to be done, or done.
    static int Jobs(bool completed) {
        QStringList arguments;
        if (completed)
            arguments << QStringLiteral("-W") << QStringLiteral("completed");
        arguments << QStringLiteral("-o") << kName;
        const ToolOutput jobs = RunTool(QStringLiteral("lpstat"), arguments);
        return jobs.text ? int(jobs.text->split(QLatin1Char('\n'), Qt::SkipEmptyParts).size()) : -1;
    }

    static QString State() {
        const ToolOutput state =
            RunTool(QStringLiteral("lpstat"), {QStringLiteral("-l"), QStringLiteral("-p"), kName,
                                               QStringLiteral("-o"), kName});
        return state.text.value_or(state.error);
    }

    // The PDF files cups-pdf has written, full paths.
    QStringList Printouts() const {
        QStringList files;
        for (const QString &name :
             QDir(folder.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files))
            files << QDir(folder.path()).filePath(name);
        return files;
    }

private:
    // cups-pdf's output folder, under its own spool folder (see printing_window_test).
    QTemporaryDir folder{QStringLiteral("/var/spool/cups-pdf/timbral-test-XXXXXX")};
    QString previous;
    QString scheduler;
    bool up = false;
};
