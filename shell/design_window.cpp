// SPDX-License-Identifier: GPL-3.0-or-later
// The window's side of design files: gathering what the user has set up, and
// putting a design that has been read in place.
#include "shell/Mainform.h"

#include "design/design.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>

namespace {

// A design holds UTF-8, as its file does.
std::string Text(const QLineEdit *edit) {
    return edit->text().toStdString();
}

} // namespace

Design TApp::GatherDesign() const {
    Design d;
    // By the pages themselves, not their positions: a page the file has no name
    // for is kept as the rectifier's.
    d.page = PageControl1->currentWidget() == TabSheet2 ? 1 : 0;
    const QWidget *kind = PageControl2->currentWidget();
    d.rectifierKind = kind == tabCapacity ? 1 : kind == tabRectForm ? 2 : 0;
    d.rectifier = {Text(editU), Text(editF), Text(editE),
                   Text(editA), Text(editP), Text(editSkvazhnost)};
    d.inductiveScheme = comboScheme->currentIndex();
    d.capacitiveScheme = comboSchemeC->currentIndex();
    d.reaction = comboReaction->currentIndex();
    d.rectFormScheme = comboSchemeRF->currentIndex();
    d.rectifierWithInputs = checkInputRectifier->isChecked();
    d.stabilizer = {Text(editS_E2), Text(editS_E1), Text(editS_F), Text(editS_UP),
                    Text(editS_YM), Text(editS_Y0), Text(editS_A)};
    d.stabilizerType = comboStabilizer->currentIndex();
    d.stabilizerWithInputs = checkInputStabilizer->isChecked();
    d.customer = Text(editZakaz);
    d.developer = Text(editDeveloper);
    return d;
}

void TApp::ApplyDesign(const Design &d) {
    editU->setText(QString::fromStdString(d.rectifier.U));
    editF->setText(QString::fromStdString(d.rectifier.F));
    editE->setText(QString::fromStdString(d.rectifier.E));
    editA->setText(QString::fromStdString(d.rectifier.A));
    editP->setText(QString::fromStdString(d.rectifier.P));
    editSkvazhnost->setText(QString::fromStdString(d.rectifier.Q));
    comboScheme->setCurrentIndex(d.inductiveScheme);
    comboSchemeC->setCurrentIndex(d.capacitiveScheme);
    comboReaction->setCurrentIndex(d.reaction);
    // The scheme list of the rectangular supply belongs to the load reaction.
    comboReactionChange(nullptr);
    comboSchemeRF->setCurrentIndex(d.rectFormScheme);
    checkInputRectifier->setChecked(d.rectifierWithInputs);

    editS_E2->setText(QString::fromStdString(d.stabilizer.E2));
    editS_E1->setText(QString::fromStdString(d.stabilizer.E1));
    editS_F->setText(QString::fromStdString(d.stabilizer.F));
    editS_UP->setText(QString::fromStdString(d.stabilizer.UP));
    editS_YM->setText(QString::fromStdString(d.stabilizer.YM));
    editS_Y0->setText(QString::fromStdString(d.stabilizer.Y0));
    editS_A->setText(QString::fromStdString(d.stabilizer.A));
    comboStabilizer->setCurrentIndex(d.stabilizerType);
    checkInputStabilizer->setChecked(d.stabilizerWithInputs);

    editZakaz->setText(QString::fromStdString(d.customer));
    editDeveloper->setText(QString::fromStdString(d.developer));
    PageControl1->setCurrentWidget(d.page == 1 ? TabSheet2 : TabSheet1);
    QWidget *const kinds[] = {tabInduc, tabCapacity, tabRectForm};
    PageControl2->setCurrentWidget(kinds[d.rectifierKind]);

    // The reports were made from other inputs: none is shown until the next
    // calculation.
    resultRectifier.clear();
    headerRectifier.clear();
    resultStabilizer.clear();
    headerStabilizer.clear();
    checkInputRectifierClick(nullptr);
    checkInputStabilizerClick(nullptr);
}
