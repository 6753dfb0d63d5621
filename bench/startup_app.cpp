// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up benchmark of the real window: starts as the program does, shows TApp,
// and ends once it is shown. With "--census" it prints instead the kinds and
// numbers of the window's controls, which the bare window copies.
#include "bench/shown_probe.h"
#include "shell/Mainform.h"

#include <QApplication>
#include <QIcon>
#include <QMap>
#include <QTabBar>

#include <cstdio>
#include <cstring>

namespace {

// Our controls: every widget with an object name, without the children Qt makes
// inside its composite widgets ("qt_..." names, the scroll buttons of a tab bar).
void PrintCensus(const TApp &window) {
    QMap<QString, int> counts;
    for (const QWidget *w : window.findChildren<QWidget *>()) {
        const QString name = w->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) ||
            qobject_cast<const QTabBar *>(w->parentWidget()))
            continue;
        // A class of our own counts as the Qt class it is made from.
        const QMetaObject *kind = w->metaObject();
        while (kind->superClass() && !QByteArray(kind->className()).startsWith('Q'))
            kind = kind->superClass();
        ++counts[QString::fromLatin1(kind->className())];
    }
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        std::printf("%s=%d\n", qPrintable(it.key()), it.value());
}

} // namespace

int main(int argc, char *argv[]) {
    UseOffscreenPlatform();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("timbral"));
    QApplication::setApplicationDisplayName(QStringLiteral("Тимбрал"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("timbral")));
    TApp window;
    App = &window;
    if (argc > 1 && std::strcmp(argv[1], "--census") == 0) {
        PrintCensus(window);
        return 0;
    }
    return ShowAndReport(window);
}
