// SPDX-License-Identifier: GPL-3.0-or-later
// The window-less clicks that the fuzzers and benchmarks run, held to the real
// window: for the same texts and lists, the same boxes in the same order and the
// same stored header and result.
#include "app_fixture.h"

#include "clicks.h"
#include "fields.h"

namespace {

enum Page { Inductive, Capacitive, RectForm, Stabilizer };

// The edits of each page in the order of the texts of a case.
const char *const kRectifierEdits[] = {"editU", "editF", "editE",
                                       "editA", "editP", "editSkvazhnost"};
const char *const kStabilizerEdits[] = {"editS_E2", "editS_E1", "editS_F", "editS_UP",
                                        "editS_YM", "editS_Y0", "editS_A"};

const QStringList kRectifierDefaults{"220", "50", "9", "1", "0,03"};
const QStringList kSecondSet{"127", "400", "27", "2", "0,01"};
const QStringList kStabilizerDefaults{"27", "5", "10", "0,01", "1", "3", "0,1"};

// `texts` with the field at `at` replaced.
QStringList With(QStringList texts, qsizetype at, const QString &text) {
    texts[at] = text;
    return texts;
}

std::string Std(const QStringList &texts, qsizetype at) {
    return at < texts.size() ? texts[at].toStdString() : std::string();
}

QString Text(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

} // namespace

class ClicksTest : public AppFixture {
    Q_OBJECT

    // The click without the window.
    ClickOutcome Headless(int page, int list, int scheme, const QStringList &texts) {
        const std::string sep = UserDecimalSeparator().toStdString();
        RectifierTexts r;
        r.U = Std(texts, 0);
        r.F = Std(texts, 1);
        r.E = Std(texts, 2);
        r.A = Std(texts, 3);
        r.P = Std(texts, 4);
        StabilizerTexts s;
        s.E2 = Std(texts, 0);
        s.E1 = Std(texts, 1);
        s.F = Std(texts, 2);
        s.UP = Std(texts, 3);
        s.YM = Std(texts, 4);
        s.Y0 = Std(texts, 5);
        s.A = Std(texts, 6);
        switch (page) {
        case Inductive:
            return InductiveClick(scheme, r, sep);
        case Capacitive:
            return CapacitiveClick(scheme, r, sep);
        case RectForm:
            return RectFormClick(list, scheme, r, Std(texts, 5), sep);
        default:
            return StabilizerClick(static_cast<StabilizerType>(list), s, sep);
        }
    }

    void ClickInWindow(int page, int list, int scheme, const QStringList &texts) {
        if (page == Stabilizer) {
            for (qsizetype i = 0; i < texts.size(); ++i)
                Type(kStabilizerEdits[i], texts[i]);
            ShowPage("PageControl1", "TabSheet2");
            Pick("comboStabilizer", list);
            Click("btnStabilizer");
            return;
        }
        for (qsizetype i = 0; i < texts.size(); ++i)
            Type(kRectifierEdits[i], texts[i]);
        switch (page) {
        case Inductive:
            Pick("comboScheme", scheme);
            Click("btnInductive");
            break;
        case Capacitive:
            ShowPage("PageControl2", "tabCapacity");
            Pick("comboSchemeC", scheme);
            Click("btnCapacity");
            break;
        default:
            ShowPage("PageControl2", "tabRectForm");
            Pick("comboReaction", list);
            Pick("comboSchemeRF", scheme);
            Click("btnRF");
            break;
        }
    }

private slots:
    void sameBoxesAndReportAsTheWindow_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("list"); // load reaction or stabilizer type
        QTest::addColumn<int>("scheme");
        QTest::addColumn<QStringList>("texts");

        for (int s = 0; s < 6; ++s)
            QTest::addRow("inductive defaults %d", s)
                << int(Inductive) << 0 << s << kRectifierDefaults;
        QTest::newRow("inductive every warning")
            << int(Inductive) << 0 << 3 << QStringList{"220", "6000", "2,5", "300", "0,03"};
        QTest::newRow("inductive E 1e-13")
            << int(Inductive) << 0 << 0 << With(kRectifierDefaults, 2, "1e-13");
        QTest::newRow("inductive E 1e20")
            << int(Inductive) << 0 << 0 << With(kRectifierDefaults, 2, "1e20");
        QTest::newRow("inductive E 1e300, not finite")
            << int(Inductive) << 0 << 0 << With(kRectifierDefaults, 2, "1e300");
        QTest::newRow("inductive E 12,6 echoed with decimals")
            << int(Inductive) << 0 << 0 << With(kRectifierDefaults, 2, "12,6");
        QTest::newRow("inductive F 2147483647")
            << int(Inductive) << 0 << 0 << With(kRectifierDefaults, 1, "2147483647");
        QTest::newRow("inductive not a number")
            << int(Inductive) << 0 << 0 << With(With(kRectifierDefaults, 0, "0"), 4, "0,0x");
        QTest::newRow("inductive not positive")
            << int(Inductive) << 0 << 0 << With(kRectifierDefaults, 3, "-1");

        for (int s = 0; s < 7; ++s)
            QTest::addRow("capacitive defaults %d", s)
                << int(Capacitive) << 0 << s << kRectifierDefaults;
        QTest::newRow("capacitive ripple question")
            << int(Capacitive) << 0 << 6 << With(kRectifierDefaults, 4, "0,1");
        QTest::newRow("capacitive E 1e-13")
            << int(Capacitive) << 0 << 6 << With(kRectifierDefaults, 2, "1e-13");
        QTest::newRow("capacitive E 1e20")
            << int(Capacitive) << 0 << 0 << With(kRectifierDefaults, 2, "1e20");

        for (int reaction = 0; reaction < 2; ++reaction)
            for (int s = 0; s < (reaction == 0 ? 2 : 4); ++s) {
                QTest::addRow("rectangular defaults %d %d", reaction, s)
                    << int(RectForm) << reaction << s << (kRectifierDefaults + QStringList{"2"});
                QTest::addRow("rectangular second set %d %d", reaction, s)
                    << int(RectForm) << reaction << s << (kSecondSet + QStringList{"3"});
            }
        QTest::newRow("rectangular Q 1")
            << int(RectForm) << 0 << 0 << (kRectifierDefaults + QStringList{"1"});
        QTest::newRow("rectangular Q 0,5 refused")
            << int(RectForm) << 1 << 2 << (kRectifierDefaults + QStringList{"0,5"});
        QTest::newRow("rectangular Q first")
            << int(RectForm) << 0 << 0 << (With(kRectifierDefaults, 0, "x") + QStringList{"2x"});

        for (int type = 0; type < 3; ++type) {
            QTest::addRow("stabilizer defaults %d", type)
                << int(Stabilizer) << type << 0 << kStabilizerDefaults;
            const QStringList voltages =
                type == 2 ? With(With(kStabilizerDefaults, 0, "12"), 1, "27") : kStabilizerDefaults;
            QTest::addRow("stabilizer F 2147483647 %d", type)
                << int(Stabilizer) << type << 0 << With(voltages, 2, "2147483647");
            QTest::addRow("stabilizer UP 1e-300 %d", type)
                << int(Stabilizer) << type << 0 << With(voltages, 3, "1e-300");
        }
        QTest::newRow("stabilizer step-up 12 27")
            << int(Stabilizer) << 2 << 0 << With(With(kStabilizerDefaults, 0, "12"), 1, "27");
        QTest::newRow("stabilizer 10 9,9 refused")
            << int(Stabilizer) << 0 << 0 << With(With(kStabilizerDefaults, 0, "10"), 1, "9,9");
        QTest::newRow("stabilizer conversion before sign")
            << int(Stabilizer) << 0 << 0 << With(With(kStabilizerDefaults, 0, "-1"), 3, "0.0.1");
    }

    void sameBoxesAndReportAsTheWindow() {
        QFETCH(int, page);
        QFETCH(int, list);
        QFETCH(int, scheme);
        QFETCH(QStringList, texts);

        const ClickOutcome outcome = Headless(page, list, scheme, texts);
        QStringList expectedBoxes;
        for (const std::string_view warning : outcome.warnings)
            expectedBoxes << Text(warning);
        if (outcome.refusal)
            expectedBoxes << Text(*outcome.refusal);
        if (outcome.failure)
            expectedBoxes << Text(*outcome.failure);

        dialogs.answers = {true, true, true, true, true};
        ClickInWindow(page, list, scheme, texts);

        QCOMPARE(ShownTexts(), expectedBoxes);
        if (!outcome.Stored())
            QCOMPARE(dialogs.shown.back().kind, outcome.refusal ? ScriptedDialogs::Kind::Error
                                                                : ScriptedDialogs::Kind::Failure);
        const bool stabilizer = page == Stabilizer;
        QCOMPARE(stabilizer ? app->HeaderStabilizer() : app->HeaderRectifier(),
                 Text(outcome.header));
        QCOMPARE(stabilizer ? app->ResultStabilizer() : app->ResultRectifier(),
                 Text(outcome.result));
    }
};

TIMBRAL_WINDOW_TEST_MAIN(ClicksTest)
#include "clicks_test.moc"
