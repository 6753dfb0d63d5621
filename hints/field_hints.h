// SPDX-License-Identifier: GPL-3.0-or-later
// Hints on the input fields as they are typed, before any calculation: a text that
// is not a number, and a value that is accepted but looks like a slip (a ratio
// typed as a percentage, a ripple larger than the voltage it rides on). Plain C++,
// so that the command line can give the same hints as the window.
#pragma once

#include "calculation/flow.h"
#include "stabilizer/stabilizer_input.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

enum class HintLevel {
    None,       // nothing to say
    Invalid,    // the text is not a number of the field's kind: a calculation refuses it
    Suspicious, // a number, but an unlikely one; the reason says why
};

struct FieldHint {
    HintLevel level = HintLevel::None;
    std::string reason; // Russian, UTF-8; one line per reason; empty for None
    bool operator==(const FieldHint &) const = default;
};

// The rectifier page's fields in reading order: the five shared inputs, then the
// duty ratio of the rectangular-supply sub-page.
enum class RectifierField { U, F, E, A, P, Q };
inline constexpr std::size_t kRectifierFieldCount = 6;
using RectifierTexts = std::array<std::string_view, kRectifierFieldCount>;
using RectifierHints = std::array<FieldHint, kRectifierFieldCount>;

// The stabilizer page's fields in reading order.
enum class StabilizerField { E2, E1, F, UP, YM, Y0, A };
inline constexpr std::size_t kStabilizerFieldCount = 7;
using StabilizerTexts = std::array<std::string_view, kStabilizerFieldCount>;
using StabilizerHints = std::array<FieldHint, kStabilizerFieldCount>;

// One hint per field, in the order of the enum. `separator` is the user's decimal
// separator, as for the conversions.
RectifierHints HintRectifierFields(const RectifierTexts &texts, std::string_view separator = ",");
StabilizerHints HintStabilizerFields(const StabilizerTexts &texts, StabilizerType type,
                                     std::string_view separator = ",");

constexpr std::size_t Index(RectifierField field) {
    return static_cast<std::size_t>(field);
}
constexpr std::size_t Index(StabilizerField field) {
    return static_cast<std::size_t>(field);
}

// One hint per field of the request's calculation, in the order of
// Fields(request.calculation), with its texts, type and separator.
std::vector<FieldHint> HintRequest(const Request &request);
