// SPDX-License-Identifier: GPL-3.0-or-later
#include "hints/field_hints.h"

#include "platform/convert.h"
#include "rectifier/rectform.h"
#include "rectifier/rectifier_input.h"

#include <optional>

namespace {

// The enums walk the pages' fields in the catalogue's order.
static_assert(kRectifierPageFields.size() == kRectifierFieldCount);
static_assert(kStabilizerPageFields.size() == kStabilizerFieldCount);
static_assert(kRectifierPageFields[Index(RectifierField::U)].key == "U" &&
              kRectifierPageFields[Index(RectifierField::F)].key == "F" &&
              kRectifierPageFields[Index(RectifierField::E)].key == "E" &&
              kRectifierPageFields[Index(RectifierField::A)].key == "A" &&
              kRectifierPageFields[Index(RectifierField::P)].key == "P" &&
              kRectifierPageFields[Index(RectifierField::Q)].key == "Q");
static_assert(kStabilizerPageFields[Index(StabilizerField::E2)].key == "E2" &&
              kStabilizerPageFields[Index(StabilizerField::E1)].key == "E1" &&
              kStabilizerPageFields[Index(StabilizerField::F)].key == "F" &&
              kStabilizerPageFields[Index(StabilizerField::UP)].key == "UP" &&
              kStabilizerPageFields[Index(StabilizerField::YM)].key == "YM" &&
              kStabilizerPageFields[Index(StabilizerField::Y0)].key == "Y0" &&
              kStabilizerPageFields[Index(StabilizerField::A)].key == "A");

constexpr std::string_view kEmpty = "Поле пусто: расчёт не начнётся.";
constexpr std::string_view kNotNumber = "Это не число: расчёт его не примет.";
constexpr std::string_view kNotWhole = "Нужно целое число, без дробной части.";
constexpr std::string_view kNotPositive = "Нужно число больше нуля: расчёт откажет.";
constexpr std::string_view kRatioAboveOne =
    "Больше 1: коэффициент задаётся долей, а не в процентах (3 % = 0,03).";
constexpr std::string_view kDutyRatioBelowOne =
    "Скважность меньше 1: период не может быть короче импульса, расчёт откажет.";
constexpr std::string_view kRippleAboveOutput =
    "Напряжение пульсаций не меньше выходного напряжения: проверьте единицы (обычно это "
    "сотые доли вольта).";
constexpr std::string_view kMinimumAboveNominal = "Минимальный ток нагрузки больше номинального.";
constexpr std::string_view kFrequencyInHertz =
    "Больше 1000 кГц: частота задаётся в килогерцах, не введена ли она в герцах?";

bool Blank(std::string_view text) {
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

void Add(FieldHint &hint, HintLevel level, std::string_view reason) {
    if (hint.level == HintLevel::Invalid)
        return;
    if (level == HintLevel::Invalid) {
        hint = FieldHint{level, std::string(reason)};
        return;
    }
    hint.level = level;
    if (!hint.reason.empty())
        hint.reason += '\n';
    hint.reason += reason;
}

// The text of a warning question without its question, on one line.
std::string Statement(std::string_view warning) {
    std::string text(warning.substr(0, warning.find("\n\n")));
    for (char &c : text)
        if (c == '\n')
            c = ' ';
    return text;
}

std::optional<double> Real(std::string_view text, std::string_view separator, FieldHint &hint) {
    if (Blank(text)) {
        Add(hint, HintLevel::Invalid, kEmpty);
        return std::nullopt;
    }
    try {
        return StrToFloat(text, separator);
    } catch (const ConvertError &) {
        Add(hint, HintLevel::Invalid, kNotNumber);
        return std::nullopt;
    }
}

std::optional<int> Whole(std::string_view text, std::string_view separator, FieldHint &hint) {
    if (Blank(text)) {
        Add(hint, HintLevel::Invalid, kEmpty);
        return std::nullopt;
    }
    if (const std::optional<int> value = TryStrToInt(text))
        return value;
    bool real = true;
    try {
        StrToFloat(text, separator);
    } catch (const ConvertError &) {
        real = false;
    }
    Add(hint, HintLevel::Invalid, real ? kNotWhole : kNotNumber);
    return std::nullopt;
}

template <class T> void Positive(const std::optional<T> &value, FieldHint &hint) {
    if (value && !(*value > 0))
        Add(hint, HintLevel::Suspicious, kNotPositive);
}

} // namespace

RectifierHints HintRectifierFields(const RectifierTexts &texts, std::string_view separator) {
    RectifierHints hints;
    auto hint = [&](RectifierField field) -> FieldHint & { return hints[Index(field)]; };
    auto text = [&](RectifierField field) { return texts[Index(field)]; };

    const auto U = Real(text(RectifierField::U), separator, hint(RectifierField::U));
    const auto F = Whole(text(RectifierField::F), separator, hint(RectifierField::F));
    const auto E = Real(text(RectifierField::E), separator, hint(RectifierField::E));
    const auto A = Real(text(RectifierField::A), separator, hint(RectifierField::A));
    const auto P = Real(text(RectifierField::P), separator, hint(RectifierField::P));
    const auto Q = Real(text(RectifierField::Q), separator, hint(RectifierField::Q));
    Positive(U, hint(RectifierField::U));
    Positive(F, hint(RectifierField::F));
    Positive(E, hint(RectifierField::E));
    Positive(A, hint(RectifierField::A));
    Positive(P, hint(RectifierField::P));

    if (P && *P > 1)
        Add(hint(RectifierField::P), HintLevel::Suspicious, kRatioAboveOne);
    if (Q && !DutyRatioAccepted(*Q))
        Add(hint(RectifierField::Q), HintLevel::Suspicious, kDutyRatioBelowOne);

    // The warnings a calculation would ask, on the fields they concern. A field
    // that does not convert counts as 0, which raises none of them.
    RectifierInput in;
    in.U = U.value_or(0);
    in.F = F.value_or(0);
    in.E = E.value_or(0);
    in.A = A.value_or(0);
    in.P = P.value_or(0);
    for (const std::string_view warning : RectifierWarnings(in)) {
        if (warning == kLowVoltageWarning) {
            if (E && *E > 0)
                Add(hint(RectifierField::E), HintLevel::Suspicious, Statement(warning));
        } else if (warning == kHighPowerWarning) {
            if (!(*E > 0 && *A > 0))
                continue;
            Add(hint(RectifierField::E), HintLevel::Suspicious, Statement(warning));
            Add(hint(RectifierField::A), HintLevel::Suspicious, Statement(warning));
        } else if (warning == kHighFrequencyWarning) {
            Add(hint(RectifierField::F), HintLevel::Suspicious, Statement(warning));
        }
    }
    return hints;
}

StabilizerHints HintStabilizerFields(const StabilizerTexts &texts, StabilizerType type,
                                     std::string_view separator) {
    StabilizerHints hints;
    auto hint = [&](StabilizerField field) -> FieldHint & { return hints[Index(field)]; };
    auto text = [&](StabilizerField field) { return texts[Index(field)]; };

    const auto E2 = Real(text(StabilizerField::E2), separator, hint(StabilizerField::E2));
    const auto E1 = Real(text(StabilizerField::E1), separator, hint(StabilizerField::E1));
    const auto F = Whole(text(StabilizerField::F), separator, hint(StabilizerField::F));
    const auto UP = Real(text(StabilizerField::UP), separator, hint(StabilizerField::UP));
    const auto YM = Real(text(StabilizerField::YM), separator, hint(StabilizerField::YM));
    const auto Y0 = Real(text(StabilizerField::Y0), separator, hint(StabilizerField::Y0));
    const auto A = Real(text(StabilizerField::A), separator, hint(StabilizerField::A));
    Positive(E2, hint(StabilizerField::E2));
    Positive(E1, hint(StabilizerField::E1));
    Positive(F, hint(StabilizerField::F));
    Positive(UP, hint(StabilizerField::UP));
    Positive(YM, hint(StabilizerField::YM));
    Positive(Y0, hint(StabilizerField::Y0));
    Positive(A, hint(StabilizerField::A));

    if (E1 && E2 && *E1 > 0 && *E2 > 0) {
        StabilizerInput in;
        in.E1 = *E1;
        in.E2 = *E2;
        if (const std::optional<std::string_view> error = StabilizerVoltageError(in, type))
            Add(hint(StabilizerField::E1), HintLevel::Suspicious,
                std::string(*error) + ": расчёт откажет.");
    }
    if (F && *F > 1000)
        Add(hint(StabilizerField::F), HintLevel::Suspicious, kFrequencyInHertz);
    if (UP && E1 && *UP > 0 && *E1 > 0 && *UP >= *E1)
        Add(hint(StabilizerField::UP), HintLevel::Suspicious, kRippleAboveOutput);
    if (YM && Y0 && *YM > 0 && *Y0 > 0 && *YM > *Y0)
        Add(hint(StabilizerField::YM), HintLevel::Suspicious, kMinimumAboveNominal);
    if (A && *A > 1)
        Add(hint(StabilizerField::A), HintLevel::Suspicious, kRatioAboveOne);
    return hints;
}

std::vector<FieldHint> HintRequest(const Request &request) {
    const std::size_t count = Fields(request.calculation).size();
    const auto text = [&](std::size_t i) {
        return i < request.texts.size() ? std::string_view(request.texts[i]) : std::string_view();
    };
    std::vector<FieldHint> hints;
    if (request.calculation == Calculation::Stabilizer) {
        StabilizerTexts texts;
        for (std::size_t i = 0; i < texts.size(); ++i)
            texts[i] = text(i);
        const StabilizerHints all = HintStabilizerFields(texts, request.type, request.separator);
        hints.assign(all.begin(), all.end());
    } else {
        // A rectifier without the duty ratio takes its initial text, so that the
        // five shared fields are hinted alike on every sub-page.
        RectifierTexts texts;
        for (std::size_t i = 0; i < texts.size(); ++i)
            texts[i] = i < count ? text(i) : kRectifierPageFields[i].initial;
        const RectifierHints all = HintRectifierFields(texts, request.separator);
        hints.assign(all.begin(), all.end());
    }
    hints.resize(count);
    return hints;
}
