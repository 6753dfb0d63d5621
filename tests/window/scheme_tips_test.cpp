// SPDX-License-Identifier: GPL-3.0-or-later
// Each item of the scheme, reaction and type lists shows its circuit in its
// tooltip: the help's drawing, which loads.
#include "tests/window/app_fixture.h"

#include <QImage>
#include <QRegularExpression>
#include <QTextDocument>

class SchemeTipsTest : public AppFixture {
    Q_OBJECT

    // The drawing a tooltip shows, or empty.
    static QString DrawingOf(const QString &tip) {
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("<img src=\"([^\"]+)\"")).match(tip);
        return match.hasMatch() ? match.captured(1) : QString();
    }

private slots:
    void everyItemShowsItsDrawing_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("reaction"); // comboReaction's item first, for comboSchemeRF
        QTest::addColumn<QStringList>("drawings");
        QTest::newRow("inductive")
            << "comboScheme" << 0 << QStringList{"mid_point",         "bridge",
                                                 "three_phase_half",  "three_phase_star",
                                                 "three_phase_delta", "six_phase_star"};
        QTest::newRow("capacitive")
            << "comboSchemeC" << 0
            << QStringList{"half_wave",        "mid_point",        "bridge",           "doubler",
                           "three_phase_half", "three_phase_star", "three_phase_delta"};
        QTest::newRow("reaction") << "comboReaction" << 0 << QStringList{"filter_lc", "filter_c"};
        QTest::newRow("rectangular, inductive")
            << "comboSchemeRF" << 0 << QStringList{"rect_mid_point", "rect_bridge"};
        QTest::newRow("rectangular, capacitive")
            << "comboSchemeRF" << 1 << QStringList{"half_wave", "mid_point", "bridge", "doubler"};
        QTest::newRow("stabilizer")
            << "comboStabilizer" << 0 << QStringList{"step_down", "inverting", "step_up"};
    }
    void everyItemShowsItsDrawing() {
        QFETCH(QString, list);
        QFETCH(int, reaction);
        QFETCH(QStringList, drawings);
        Pick("comboReaction", reaction);
        const QComboBox *combo = Find<QComboBox>(list.toLatin1().constData());
        QCOMPARE(combo->count(), drawings.size());
        for (int i = 0; i < combo->count(); ++i) {
            const QString tip = combo->itemData(i, Qt::ToolTipRole).toString();
            QVERIFY2(Qt::mightBeRichText(tip), qPrintable(tip));
            const QString drawing = DrawingOf(tip);
            QCOMPARE(drawing, QStringLiteral(":/help/%1.svg").arg(drawings[i]));
            QVERIFY2(!QImage(drawing).isNull(), qPrintable(drawing));
            // The words of the tip stay, readable as text.
            QTextDocument document;
            document.setHtml(tip);
            QVERIFY(document.toPlainText().trimmed().size() > 10);
        }
    }
};

TIMBRAL_WINDOW_TEST_MAIN(SchemeTipsTest)
#include "scheme_tips_test.moc"
