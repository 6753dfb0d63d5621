// SPDX-License-Identifier: GPL-3.0-or-later
// The window's side of design files: gathering what the user has set up, and
// putting a design that has been read in place.
#include "shell/Mainform.h"

#include "design/design.h"
#include "shell/sweep/sweep_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>

Design TApp::GatherDesign() const {
    Design d;
    // By the pages themselves, not their positions: a page the file has no name
    // for is kept as the rectifier's.
    d.page = PageControl1->currentWidget() == TabSheet2 ? 1 : 0;
    const QWidget *kind = PageControl2->currentWidget();
    d.rectifierKind = kind == tabCapacity ? 1 : kind == tabRectForm ? 2 : 0;
    d.rectifier = {editU->text(), editF->text(), editE->text(),
                   editA->text(), editP->text(), editSkvazhnost->text()};
    d.inductiveScheme = comboScheme->currentIndex();
    d.capacitiveScheme = comboSchemeC->currentIndex();
    d.reaction = comboReaction->currentIndex();
    d.rectFormScheme = comboSchemeRF->currentIndex();
    d.rectifierWithInputs = checkInputRectifier->isChecked();
    d.stabilizer = {editS_E2->text(), editS_E1->text(), editS_F->text(), editS_UP->text(),
                    editS_YM->text(), editS_Y0->text(), editS_A->text()};
    d.stabilizerType = comboStabilizer->currentIndex();
    d.stabilizerWithInputs = checkInputStabilizer->isChecked();
    d.customer = editZakaz->text();
    d.developer = editDeveloper->text();
    d.sweep = tabSweep->Settings();
    return d;
}

void TApp::ApplyDesign(const Design &d) {
    editU->setText(d.rectifier.U);
    editF->setText(d.rectifier.F);
    editE->setText(d.rectifier.E);
    editA->setText(d.rectifier.A);
    editP->setText(d.rectifier.P);
    editSkvazhnost->setText(d.rectifier.Q);
    comboScheme->setCurrentIndex(d.inductiveScheme);
    comboSchemeC->setCurrentIndex(d.capacitiveScheme);
    comboReaction->setCurrentIndex(d.reaction);
    // The scheme list of the rectangular supply belongs to the load reaction.
    comboReactionChange(nullptr);
    comboSchemeRF->setCurrentIndex(d.rectFormScheme);
    checkInputRectifier->setChecked(d.rectifierWithInputs);

    editS_E2->setText(d.stabilizer.E2);
    editS_E1->setText(d.stabilizer.E1);
    editS_F->setText(d.stabilizer.F);
    editS_UP->setText(d.stabilizer.UP);
    editS_YM->setText(d.stabilizer.YM);
    editS_Y0->setText(d.stabilizer.Y0);
    editS_A->setText(d.stabilizer.A);
    comboStabilizer->setCurrentIndex(d.stabilizerType);
    checkInputStabilizer->setChecked(d.stabilizerWithInputs);

    editZakaz->setText(d.customer);
    editDeveloper->setText(d.developer);
    PageControl1->setCurrentWidget(d.page == 1 ? TabSheet2 : TabSheet1);
    QWidget *const kinds[] = {tabInduc, tabCapacity, tabRectForm};
    PageControl2->setCurrentWidget(kinds[d.rectifierKind]);
    // After the pages' inputs, from which the sweep page fills its lists.
    if (d.sweep)
        tabSweep->Restore(*d.sweep);

    // The reports were made from other inputs: none is shown until the next
    // calculation.
    resultRectifier.clear();
    headerRectifier.clear();
    resultStabilizer.clear();
    headerStabilizer.clear();
    checkInputRectifierClick(nullptr);
    checkInputStabilizerClick(nullptr);
}
