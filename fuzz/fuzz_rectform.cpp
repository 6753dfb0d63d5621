// SPDX-License-Identifier: GPL-3.0-or-later
// The "РАСЧЁТ" click of the sub-page "пит. напр. прям. формы": one byte for the
// load reaction (its lowest bit) and the scheme of that reaction's list (the
// rest), then the texts of U, F, E, A, P and the duty ratio.
#include "fuzz/fuzz_input.h"

#include "rectifier/rectform.h"

namespace {

// Empty line and the transformer title with four lines; empty line and the diode
// title with four lines, the last followed by an empty line; the capacitance
// line; for the inductive reaction the choke line, an empty line and the
// resistance line.
constexpr std::size_t kCapacitiveResultLines = (2 + 4) + (2 + 4 + 1) + 1;
constexpr std::size_t kInductiveResultLines = kCapacitiveResultLines + 3;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const FuzzInput input = SplitFuzzInput(data, size, 6);
    const int reaction = static_cast<int>(input.index % kRectFormReactions.size());
    const bool inductive = RectFormInductive(reaction);
    const int scheme = static_cast<int>((input.index / kRectFormReactions.size()) %
                                        RectFormSchemes(inductive).size());
    Request request = RequestOf(Calculation::RectForm, input);
    request.reaction = reaction;
    request.scheme = scheme;
    CheckOutcome(Click(request), [&](const Outcome &outcome) {
        CheckReport(outcome.header, kRectFormHeaderLines, "rectangular-supply header");
        CheckReport(outcome.result, inductive ? kInductiveResultLines : kCapacitiveResultLines,
                    "rectangular-supply result");
    });
    return 0;
}
