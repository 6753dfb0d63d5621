// SPDX-License-Identifier: GPL-3.0-or-later
// What the fuzz targets share: how an input becomes a list index and field texts,
// the outcomes that are normal, and the checks on every report produced.
//
// An input is one byte for the list index, then the field texts separated by
// '\n' in the order of the page's fields (a field an edit cannot hold anyway); a
// missing field is empty, text after the last field is ignored.
#pragma once

#include "calculation/flow.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

// Lines of each report, counted from its layout (every line ends with CR LF).
// Rectifier header: title, empty line, scheme, two empty lines, the input heading
// and its rule, empty line; five input lines; two empty lines, the result
// heading and its rule.
inline constexpr std::size_t kRectifierHeaderLines = 8 + 5 + 4;
// On the rectangular-supply page the title takes two lines and the duty ratio
// follows the ripple factor.
inline constexpr std::size_t kRectFormHeaderLines = kRectifierHeaderLines + 1 + 1;
// Stabilizer header: title, two empty lines, the input heading and its rule,
// empty line; seven input lines; two empty lines, the result heading and its rule.
inline constexpr std::size_t kStabilizerHeaderLines = 6 + 7 + 4;

struct FuzzInput {
    unsigned index = 0;
    std::vector<std::string> fields;
};

inline FuzzInput SplitFuzzInput(const std::uint8_t *data, std::size_t size,
                                std::size_t fieldCount) {
    FuzzInput input;
    input.fields.resize(fieldCount);
    if (size == 0)
        return input;
    input.index = data[0];
    std::string_view rest(reinterpret_cast<const char *>(data + 1), size - 1);
    for (std::size_t i = 0; i < fieldCount; ++i) {
        const std::size_t end = rest.find('\n');
        input.fields[i] = std::string(rest.substr(0, end));
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return input;
}

// The request of calculation `c` with the input's texts in the order of its
// fields and the given selections.
inline Request RequestOf(Calculation c, const FuzzInput &input) {
    Request request = DefaultRequest(c);
    for (std::size_t i = 0; i < request.texts.size(); ++i)
        request.texts[i] = input.fields.at(i);
    return request;
}

// The whole click, every warning answered "Да".
inline Outcome Click(const Request &request) {
    ConfirmAll yes;
    return Calculate(request, yes);
}

[[noreturn]] inline void FuzzFail(const char *what, std::string_view text) {
    std::fprintf(stderr, "\n*** %s\n--- text ---\n%.*s\n--- end ---\n", what,
                 static_cast<int>(text.size()), text.data());
    std::abort();
}

inline std::size_t CountOf(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos;
         at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// A report text as the window would show it: no "nan" or "inf" in any case, no
// "?" of a number that could not be written, every line ended by CR LF (no lone
// CR or LF), and the number of lines its layout has.
inline void CheckReport(std::string_view text, std::size_t expectedLines, const char *what) {
    std::string lower(text);
    for (char &c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (lower.find("nan") != std::string::npos || lower.find("inf") != std::string::npos)
        FuzzFail(what, text);
    if (text.find('?') != std::string_view::npos)
        FuzzFail(what, text);
    const std::size_t lines = CountOf(text, "\r\n");
    if (CountOf(text, "\r") != lines || CountOf(text, "\n") != lines)
        FuzzFail(what, text);
    if (lines != expectedLines) {
        std::fprintf(stderr, "\n*** %zu lines, %zu expected\n", lines, expectedLines);
        FuzzFail(what, text);
    }
}

// Checks the report of a click that stored one. A refusal is a normal outcome;
// an exception leaving the flow ends the fuzzer.
template <class Check> void CheckOutcome(const Outcome &outcome, Check &&check) {
    if (outcome.Done())
        check(outcome);
}
