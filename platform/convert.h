// SPDX-License-Identifier: GPL-3.0-or-later
// Text-to-number conversions of the input fields. Plain C++, independent of the
// process locale, so that the same text gives the same number everywhere.
#pragma once

#include <optional>
#include <stdexcept>
#include <string_view>

// Raised when a field's text is not a number; the message names the text.
class ConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A real number: optional blanks around, an optional sign, digits with at most one
// decimal separator (`userSeparator`, or either of "," and "."), an optional
// exponent. Anything else, or a value beyond the range of a double, throws
// ConvertError "'<text>' is not a valid floating point value".
double StrToFloat(std::string_view text, std::string_view userSeparator = ",");

// A whole number: optional blanks around, an optional sign and digits only, within
// 32 bits. Anything else
// throws ConvertError "'<text>' is not a valid integer value".
int StrToInt(std::string_view text);

// StrToInt without the error: no value when the text is not a whole number.
std::optional<int> TryStrToInt(std::string_view text);
