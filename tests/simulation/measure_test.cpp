// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulation/measure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// 3 + 0.5·sin(2π·100·t) + 0.2·cos(2π·300·t), sampled unevenly (as ngspice does)
// from 0 to 25 ms.
struct Signal {
    std::vector<double> t, y;
    Signal() {
        double x = 0;
        for (int i = 0; x <= 0.025; ++i) {
            t.push_back(x);
            y.push_back(3 + 0.5 * std::sin(2 * std::numbers::pi * 100 * x) +
                        0.2 * std::cos(2 * std::numbers::pi * 300 * x));
            x += (i % 3 == 0 ? 7e-6 : 23e-6); // steps of two sizes
        }
    }
};

TEST(Measure, MeanAndHarmonicsOverWholePeriodsBetweenSamples) {
    const Signal s;
    // 1.003 ms to 21.003 ms: two whole 100 Hz periods, ends between samples.
    const Window w{0.001003, 0.021003};
    EXPECT_NEAR(Mean(s.t, s.y, w), 3, 1e-4);
    EXPECT_NEAR(Harmonic(s.t, s.y, w, 100), 0.5, 1e-4);
    EXPECT_NEAR(Harmonic(s.t, s.y, w, 300), 0.2, 1e-4);
    EXPECT_NEAR(Harmonic(s.t, s.y, w, 200), 0, 1e-4);
    EXPECT_NEAR(Rms(s.t, s.y, w), std::sqrt(9 + 0.125 + 0.02), 1e-4);
}

TEST(Measure, PeakAndTroughStayInsideTheWindow) {
    const std::vector<double> t = {0, 1, 2, 3, 4};
    const std::vector<double> y = {10, 1, 2, 3, -10};
    const Window w{0.5, 3.5};
    // The ends are interpolated: 5.5 at 0.5 and -3.5 at 3.5; 10 and -10 are outside.
    EXPECT_DOUBLE_EQ(Peak(t, y, w), 5.5);
    EXPECT_DOUBLE_EQ(Trough(t, y, w), -3.5);
    EXPECT_DOUBLE_EQ(Peak(t, y, {1, 3}), 3);
}

} // namespace
