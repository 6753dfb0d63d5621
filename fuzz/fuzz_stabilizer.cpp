// SPDX-License-Identifier: GPL-3.0-or-later
// The "РАСЧЁТ" click of the stabilizer page: type index, then the texts of E2,
// E1, F, UP, YM, Y0 and A.
#include "fuzz/fuzz_input.h"

#include "stabilizer/stabilizer.h"

namespace {

// Twelve lines shared by the three types, after the type's own opening: the
// step-down filter table (eight lines and an empty line) and its smoothing line;
// for the inverting type an empty line and the two capacitor lines; for the
// step-up type an empty line and the filter capacitor line.
constexpr std::size_t kSharedLines = 12;
constexpr std::size_t kResultLines[] = {
    (8 + 1 + 1) + kSharedLines, // StepDown
    (1 + 2) + kSharedLines,     // Inverting
    (1 + 1) + kSharedLines,     // StepUp
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const FuzzInput input = SplitFuzzInput(data, size, 7);
    const std::size_t typeIndex = input.index % kStabilizerTypes.size();
    const auto type = static_cast<StabilizerType>(typeIndex);
    Request request = RequestOf(Calculation::Stabilizer, input);
    request.type = type;
    CheckOutcome(Click(request), [&](const Outcome &outcome) {
        CheckReport(outcome.header, kStabilizerHeaderLines, "stabilizer header");
        CheckReport(outcome.result, kResultLines[typeIndex], "stabilizer result");
    });
    return 0;
}
