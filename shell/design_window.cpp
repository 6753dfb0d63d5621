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

Design TApp::GatherDesign() const {
    Design d;
    // By the pages themselves, not their positions: a page the file has no name
    // for is kept as the rectifier's.
    d.page = PageControl1->currentWidget() == TabSheet2 ? 1 : 0;
    const QWidget *kind = PageControl2->currentWidget();
    d.rectifierKind = kind == tabCapacity ? 1 : kind == tabRectForm ? 2 : 0;
    for (const Calculation c : {Calculation::RectForm, Calculation::Stabilizer}) {
        const std::vector<QLineEdit *> edits = FieldEdits(c);
        const std::span<const Field> fields = Fields(c);
        for (std::size_t i = 0; i < fields.size(); ++i)
            *DesignText(d, c, fields[i].key) = edits[i]->text();
    }
    d.inductiveScheme = comboScheme->currentIndex();
    d.capacitiveScheme = comboSchemeC->currentIndex();
    d.reaction = comboReaction->currentIndex();
    d.rectFormScheme = comboSchemeRF->currentIndex();
    d.rectifierWithInputs = checkInputRectifier->isChecked();
    d.stabilizerType = comboStabilizer->currentIndex();
    d.stabilizerWithInputs = checkInputStabilizer->isChecked();
    d.customer = editZakaz->text();
    d.developer = editDeveloper->text();
    return d;
}

void TApp::ApplyDesign(const Design &d) {
    for (const Calculation c : {Calculation::RectForm, Calculation::Stabilizer}) {
        const std::vector<QLineEdit *> edits = FieldEdits(c);
        const std::span<const Field> fields = Fields(c);
        for (std::size_t i = 0; i < fields.size(); ++i)
            edits[i]->setText(*DesignText(d, c, fields[i].key));
    }
    comboScheme->setCurrentIndex(d.inductiveScheme);
    comboSchemeC->setCurrentIndex(d.capacitiveScheme);
    comboReaction->setCurrentIndex(d.reaction);
    // The scheme list of the rectangular supply belongs to the load reaction.
    comboReactionChange(nullptr);
    comboSchemeRF->setCurrentIndex(d.rectFormScheme);
    checkInputRectifier->setChecked(d.rectifierWithInputs);

    comboStabilizer->setCurrentIndex(d.stabilizerType);
    checkInputStabilizer->setChecked(d.stabilizerWithInputs);

    editZakaz->setText(d.customer);
    editDeveloper->setText(d.developer);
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
