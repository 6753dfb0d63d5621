// SPDX-License-Identifier: GPL-3.0-or-later
// The four calculation clicks of the window without its widgets: field texts in,
// then the handlers' own sequence of conversion, checks, questions, calculation,
// header and result text, with every warning answered "Да". Plain C++, for the
// fuzzers and the benchmarks; a window test holds it to the real TApp.
#pragma once

#include "stabilizer_input.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The texts of the rectifier page's five fields, as typed.
struct RectifierTexts {
    std::string U = "220";
    std::string F = "50";
    std::string E = "9";
    std::string A = "1";
    std::string P = "0,03";
};

// The texts of the stabilizer page's seven fields, as typed.
struct StabilizerTexts {
    std::string E2 = "27";
    std::string E1 = "5";
    std::string F = "10";
    std::string UP = "0,01";
    std::string YM = "1";
    std::string Y0 = "3";
    std::string A = "0,1";
};

// How a click ended. The boxes come in the order of the members: the warnings,
// then at most one of the refusal and the failure. Any exception other than
// ConvertError and NumericError, which the window's guard shows, leaves the click.
struct ClickOutcome {
    std::vector<std::string_view> warnings; // asked in order, each answered "Да"
    std::optional<std::string> refusal;     // what ShowError showed; nothing stored
    std::optional<std::string> failure;     // the guard's error box; nothing stored
    std::string header;                     // the stored report, when neither
    std::string result;
    bool Stored() const { return !refusal && !failure; }
};

// `scheme` is the index in the sub-page's scheme list, `separator` the user's
// decimal separator.
ClickOutcome InductiveClick(int scheme, const RectifierTexts &texts,
                            std::string_view separator = ",");
ClickOutcome CapacitiveClick(int scheme, const RectifierTexts &texts,
                             std::string_view separator = ",");
// `reaction` is the index in the load-reaction list, `scheme` in that reaction's
// scheme list.
ClickOutcome RectFormClick(int reaction, int scheme, const RectifierTexts &texts,
                           std::string_view dutyRatio, std::string_view separator = ",");
ClickOutcome StabilizerClick(StabilizerType type, const StabilizerTexts &texts,
                             std::string_view separator = ",");

// The type as the stabilizer header shows it, in capitals.
std::string_view UpperStabilizerType(StabilizerType type);
