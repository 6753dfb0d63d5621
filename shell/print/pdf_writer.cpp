// SPDX-License-Identifier: GPL-3.0-or-later
// timbral-pdf FILE: writes the report read from standard input (UTF-8, any line
// ends) to FILE as the PDF that «Сохранить…» writes. The command line starts it for
// --pdf, so that the command line itself never loads a GUI library; it draws on
// the offscreen platform and needs no display.
#include "platform/save_file.h"
#include "shell/saving.h"

#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <exception>

int main(int argc, char *argv[]) {
    if (argc != 2) {
        std::fputs("usage: timbral-pdf FILE < report.txt\n", stderr);
        return 2;
    }
    // Fonts and the PDF writer need a GUI application, never a window. Qt's own
    // chatter stays out of the command line's error stream.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QGuiApplication application(argc, argv);
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly)) {
        std::fputs("timbral-pdf: cannot read standard input\n", stderr);
        return 1;
    }
    const QString text = QString::fromUtf8(in.readAll());
    try {
        SaveReport({QString::fromLocal8Bit(argv[1]), ReportFormat::Pdf}, text);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
