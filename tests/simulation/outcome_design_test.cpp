// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulation/outcome_design.h"

#include <gtest/gtest.h>

namespace {

TEST(OutcomeDesign, DoneOutcomeCarriesItsInputsAndValues) {
    Request request = DefaultRequest(Calculation::RectForm);
    request.reaction = 1;
    request.scheme = 3;
    ConfirmAll yes;
    const std::optional<CircuitDesign> d = DesignOf(Calculate(request, yes));
    ASSERT_TRUE(d);
    const RectFormResult expected = ComputeRectForm(false, 3, {220, 50, 9, 1, 0.03}, 2);
    ASSERT_TRUE(std::holds_alternative<RectFormResult>(d->result));
    EXPECT_EQ(std::get<RectFormResult>(d->result).E2, expected.E2);
    EXPECT_EQ(d->reaction, 1);
    EXPECT_EQ(d->scheme, 3);
    EXPECT_EQ(d->Q, 2);
    EXPECT_EQ(d->rectifier.E, 9);
}

TEST(OutcomeDesign, StabilizerTypeAndInputs) {
    Request request = DefaultRequest(Calculation::Stabilizer);
    request.type = StabilizerType::Inverting;
    ConfirmAll yes;
    const std::optional<CircuitDesign> d = DesignOf(Calculate(request, yes));
    ASSERT_TRUE(d);
    EXPECT_TRUE(IsStabilizer(*d));
    EXPECT_EQ(d->type, StabilizerType::Inverting);
    EXPECT_EQ(d->stabilizer.E2, 27);
    EXPECT_EQ(std::get<StabilizerCalculation>(d->result).result.Cf, 4687.5);
}

TEST(OutcomeDesign, NoDesignWithoutADoneCalculation) {
    Request request = DefaultRequest(Calculation::Capacitive);
    request.texts[0] = "abc";
    ConfirmAll yes;
    EXPECT_FALSE(DesignOf(Calculate(request, yes)));
    EXPECT_FALSE(DesignOf(Outcome{}));
}

} // namespace
