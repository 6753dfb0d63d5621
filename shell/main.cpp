// SPDX-License-Identifier: GPL-3.0-or-later
#include "Mainform.h"

#include "guard.h"

#include <QApplication>

#include <memory>

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("timbral"));
    QApplication::setApplicationDisplayName(QStringLiteral("Тимбрал"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("timbral")));
    // An error at start-up is shown like any other; the program still ends with 0.
    Guarded([] {
        auto window = std::make_unique<TApp>();
        App = window.get();
        window->show();
        QApplication::exec();
    });
    return 0;
}
