// SPDX-License-Identifier: GPL-3.0-or-later
// The "РАСЧЁТ" click of the sub-page "с индукт. н.": scheme index, then the texts
// of U, F, E, A and P.
#include "fuzz/fuzz_input.h"

#include "rectifier/inductive.h"

namespace {

// Empty line and the transformer title with four lines; empty line and the diode
// title with four lines, the last followed by an empty line; six filter lines;
// empty line and the critical-point title with two lines.
constexpr std::size_t kResultLines = (2 + 4) + (2 + 4 + 1) + 6 + (2 + 2);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const FuzzInput input = SplitFuzzInput(data, size, 5);
    Request request = RequestOf(Calculation::Inductive, input);
    request.scheme = static_cast<int>(input.index % kInductiveSchemes.size());
    CheckOutcome(Click(request), [](const Outcome &outcome) {
        CheckReport(outcome.header, kRectifierHeaderLines, "inductive header");
        CheckReport(outcome.result, kResultLines, "inductive result");
    });
    return 0;
}
