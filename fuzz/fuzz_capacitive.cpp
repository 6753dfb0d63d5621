// SPDX-License-Identifier: GPL-3.0-or-later
// The "РАСЧЁТ" click of the sub-page "с ёмк. н.": scheme index, then the texts of
// U, F, E, A and P.
#include "fuzz/fuzz_input.h"

#include "rectifier/capacitive.h"

namespace {

// Empty line and the transformer title with four lines; empty line and the diode
// title with four lines; empty line and the intermediate-point title with two
// lines, the last followed by an empty line; the capacitance and resistance lines.
constexpr std::size_t kResultLines = (2 + 4) + (2 + 4) + (2 + 2 + 1) + 2;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const FuzzInput input = SplitFuzzInput(data, size, 5);
    Request request = RequestOf(Calculation::Capacitive, input);
    request.scheme = static_cast<int>(input.index % kCapacitiveSchemes.size());
    CheckOutcome(Click(request), [](const Outcome &outcome) {
        CheckReport(outcome.header, kRectifierHeaderLines, "capacitive header");
        CheckReport(outcome.result, kResultLines, "capacitive result");
    });
    return 0;
}
