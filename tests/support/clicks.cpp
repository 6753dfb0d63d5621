// SPDX-License-Identifier: GPL-3.0-or-later
#include "clicks.h"

#include "capacitive.h"
#include "convert.h"
#include "inductive.h"
#include "numeric.h"
#include "rectform.h"
#include "rectifier_input.h"
#include "report.h"
#include "stabilizer.h"

#include <array>
#include <cstddef>

namespace {

// ReadRectifierInput: every field converted before any check, the current before
// the voltage; false when ShowError refused them.
bool ReadRectifier(const RectifierTexts &t, std::string_view sep, RectifierInput &in,
                   ClickOutcome &out) {
    in.U = StrToFloat(t.U, sep);
    in.F = StrToInt(t.F);
    in.A = StrToFloat(t.A, sep);
    in.E = StrToFloat(t.E, sep);
    in.P = StrToFloat(t.P, sep);
    if (!RectifierInputPositive(in)) {
        out.refusal = kRectifierNotPositive;
        return false;
    }
    for (const std::string_view warning : RectifierWarnings(in))
        out.warnings.push_back(warning);
    return true;
}

// MakeRectifierHeader: the fields converted afresh for the echo.
std::string Header(RectifierPage page, bool inductiveReaction, std::string_view scheme,
                   const RectifierTexts &t, std::string_view sep,
                   std::optional<std::string_view> dutyRatio) {
    RectifierEcho echo;
    echo.U = StrToFloat(t.U, sep);
    echo.F = StrToInt(t.F);
    if (const std::optional<int> whole = TryStrToInt(t.E))
        echo.E = *whole;
    else
        echo.E = StrToFloat(t.E, sep);
    echo.A = StrToFloat(t.A, sep);
    echo.P = StrToFloat(t.P, sep);
    if (dutyRatio)
        echo.Q = StrToFloat(*dutyRatio, sep);
    return RectifierHeader(RectifierTitle(page, inductiveReaction), scheme, echo);
}

template <class List> std::string_view Item(const List &list, int index) {
    return list[static_cast<std::size_t>(index)];
}

// The guard around the handler: the errors it shows end the click there.
template <class Handler> ClickOutcome Guarded(Handler &&handler) {
    ClickOutcome out;
    try {
        handler(out);
    } catch (const ConvertError &error) {
        out.failure = error.what();
    } catch (const NumericError &error) {
        out.failure = error.what();
    }
    if (!out.Stored()) {
        out.header.clear();
        out.result.clear();
    }
    return out;
}

} // namespace

ClickOutcome InductiveClick(int scheme, const RectifierTexts &texts, std::string_view separator) {
    return Guarded([&](ClickOutcome &out) {
        RectifierInput in;
        if (!ReadRectifier(texts, separator, in, out))
            return;
        if (InductiveAsksRipple(scheme, in.P))
            out.warnings.push_back(kInductiveRippleQuestion);
        const InductiveResult r = ComputeInductive(scheme, in);
        out.header = Header(RectifierPage::Inductive, true, Item(kInductiveSchemes, scheme), texts,
                            separator, std::nullopt);
        out.result = FormatInductiveResult(r);
    });
}

ClickOutcome CapacitiveClick(int scheme, const RectifierTexts &texts, std::string_view separator) {
    return Guarded([&](ClickOutcome &out) {
        RectifierInput in;
        if (!ReadRectifier(texts, separator, in, out))
            return;
        if (CapacitiveAsksRipple(scheme, in.P))
            out.warnings.push_back(kCapacitiveRippleQuestion);
        const CapacitiveResult r = ComputeCapacitive(scheme, in);
        out.header = Header(RectifierPage::Capacitive, true, Item(kCapacitiveSchemes, scheme),
                            texts, separator, std::nullopt);
        out.result = FormatCapacitiveResult(r);
    });
}

ClickOutcome RectFormClick(int reaction, int scheme, const RectifierTexts &texts,
                           std::string_view dutyRatio, std::string_view separator) {
    return Guarded([&](ClickOutcome &out) {
        // The duty ratio is converted before anything else is read.
        const double Q = StrToFloat(dutyRatio, separator);
        RectifierInput in;
        if (!ReadRectifier(texts, separator, in, out))
            return;
        if (!DutyRatioAccepted(Q)) {
            out.refusal = kDutyRatioTooSmall;
            return;
        }
        const bool inductive = RectFormInductive(reaction);
        const RectFormResult r = ComputeRectForm(inductive, scheme, in, Q);
        out.header = Header(RectifierPage::RectForm, inductive,
                            Item(RectFormSchemes(inductive), scheme), texts, separator, dutyRatio);
        out.result = FormatRectFormResult(r, inductive);
    });
}

ClickOutcome StabilizerClick(StabilizerType type, const StabilizerTexts &texts,
                             std::string_view separator) {
    return Guarded([&](ClickOutcome &out) {
        // ReadStabilizerInput: the first text that does not convert ends the click.
        StabilizerInput in;
        in.E2 = StrToFloat(texts.E2, separator);
        in.E1 = StrToFloat(texts.E1, separator);
        in.F = StrToInt(texts.F);
        in.UP = StrToFloat(texts.UP, separator);
        in.YM = StrToFloat(texts.YM, separator);
        in.Y0 = StrToFloat(texts.Y0, separator);
        in.A = StrToFloat(texts.A, separator);
        if (!StabilizerInputPositive(in)) {
            out.refusal = kStabilizerNotPositive;
            return;
        }
        if (const std::optional<std::string_view> error = StabilizerVoltageError(in, type)) {
            out.refusal = *error;
            return;
        }
        StabilizerCalculation calculation;
        try {
            calculation = ComputeStabilizer(in, type);
        } catch (const StabilizerRefused &refusal) {
            out.refusal = refusal.what();
            return;
        }
        // MakeStabilizerHeader: the fields converted afresh for the echo.
        StabilizerEcho echo;
        echo.E2 = StrToFloat(texts.E2, separator);
        echo.E1 = StrToFloat(texts.E1, separator);
        echo.F = StrToInt(texts.F);
        echo.UP = StrToFloat(texts.UP, separator);
        echo.YM = StrToFloat(texts.YM, separator);
        echo.Y0 = StrToFloat(texts.Y0, separator);
        echo.A = StrToFloat(texts.A, separator);
        out.header = StabilizerHeader(UpperStabilizerType(type), echo);
        out.result = FormatStabilizerResult(type, calculation);
    });
}

std::string_view UpperStabilizerType(StabilizerType type) {
    static constexpr std::array<std::string_view, kStabilizerTypes.size()> kUpper = {
        "ПОНИЖАЮЩИЙ",
        "ПОЛЯРНО-ИНВЕРТИРУЮЩИЙ",
        "ПОВЫШАЮЩИЙ",
    };
    return kUpper.at(static_cast<std::size_t>(type));
}
