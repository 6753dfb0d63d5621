// SPDX-License-Identifier: GPL-3.0-or-later
// The text rectangle of a printout for printable areas of several sizes: every
// margin from the width, in whole pixels, each division truncated.
#include "shell/print/printing.h"

#include <QTest>

class PrintRectangleTest : public QObject {
    Q_OBJECT

private slots:
    void rectangle_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("bottom");
        // m = W / 10; top = 2m / 3; right = W - 2m; bottom = H - 2m.
        QTest::newRow("A4 at 600 dpi") << 4961 << 7016 << 496 << 330 << 3969 << 6024;
        QTest::newRow("A4 printable at 1200 dpi") << 9583 << 13699 << 958 << 638 << 7667 << 11783;
        QTest::newRow("Letter at 300 dpi") << 2550 << 3300 << 255 << 170 << 2040 << 2790;
        QTest::newRow("A4 landscape: bottom from the width")
            << 7016 << 4961 << 701 << 467 << 5614 << 3559;
        QTest::newRow("width ending in 9") << 4999 << 7000 << 499 << 332 << 4001 << 6002;
        QTest::newRow("round width") << 1000 << 1414 << 100 << 66 << 800 << 1214;
        QTest::newRow("narrower than 10") << 9 << 20 << 0 << 0 << 9 << 20;
        QTest::newRow("top truncated to 0") << 19 << 5 << 1 << 0 << 17 << 3;
    }
    void rectangle() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, left);
        QFETCH(int, top);
        QFETCH(int, right);
        QFETCH(int, bottom);
        const PrintRect r = PrintRectangle(width, height);
        QCOMPARE(r.left, left);
        QCOMPARE(r.top, top);
        QCOMPARE(r.right, right);
        QCOMPARE(r.bottom, bottom);
    }
};

QTEST_APPLESS_MAIN(PrintRectangleTest)
#include "print_rectangle_test.moc"
