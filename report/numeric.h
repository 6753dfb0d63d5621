// SPDX-License-Identifier: GPL-3.0-or-later
// Guard against values that are not finite numbers reaching a report.
#pragma once

#include <initializer_list>
#include <stdexcept>

// Raised when a calculation gives a value that is not a finite number
// (overflow, 0/0, the root of a negative number for extreme inputs).
class NumericError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws NumericError unless every value is a finite number.
void RequireFinite(std::initializer_list<double> values);
