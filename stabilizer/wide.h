// SPDX-License-Identifier: GPL-3.0-or-later
// Precision of the intermediate results inside one stabilizer formula.
#pragma once

#include <limits>

// Every formula is evaluated in long double and rounded to double once, when its
// quantity is stored; inputs and stored quantities enter the formulas as doubles.
// It shows only on a rounding boundary of a printed value: PD of the inverting
// type with the default inputs is 2.025 in decimal, and evaluated in double it
// lands just above (2.03), with wider intermediates just below (2.02, as the
// worked examples print it).
using Wide = long double;

static_assert(std::numeric_limits<Wide>::digits > std::numeric_limits<double>::digits,
              "the stabilizer formulas need intermediates wider than double");
