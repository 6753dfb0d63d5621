// SPDX-License-Identifier: GPL-3.0-or-later
#include "calculation/flow.h"

#include "calculation/field_text.h"
#include "calculation/plausibility.h"
#include "calculation/report.h"
#include "platform/convert.h"
#include "report/numeric.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// The positions of the rectifier fields in their tables.
enum RectifierField : std::size_t { kU, kF, kE, kA, kP, kQ };
enum StabilizerField : std::size_t { kE2, kE1, kSF, kUP, kYM, kY0, kSA };

constexpr std::array<std::string_view, kStabilizerTypes.size()> kUpperStabilizerTypes = {
    "ПОНИЖАЮЩИЙ",
    "ПОЛЯРНО-ИНВЕРТИРУЮЩИЙ",
    "ПОВЫШАЮЩИЙ",
};

// Ends a calculation early; Calculate turns it into the outcome.
struct Stop {
    Verdict verdict;
    std::string message;
    RefusalBox box = RefusalBox::Error;
    std::string_view field;
};

[[noreturn]] void Refuse(std::string message, std::string_view field = {},
                         RefusalBox box = RefusalBox::Error) {
    throw Stop{Verdict::Refused, std::move(message), box, field};
}

// Reads the request's texts, each once, with the Russian refusal that names the
// field.
class Reader {
public:
    Reader(const Request &request, Outcome &out)
        : request_(request), fields_(Fields(request.calculation)), out_(out) {}

    double Real(std::size_t i) const {
        const std::string_view text = Text(i);
        RefuseBlank(i, text);
        try {
            return out_.inputs.at(i) = StrToFloat(text, request_.separator);
        } catch (const ConvertError &) {
            Refuse(NotANumberMessage(fields_[i].caption, text), fields_[i].key,
                   RefusalBox::Failure);
        }
    }
    int Whole(std::size_t i) const {
        const std::string_view text = Text(i);
        RefuseBlank(i, text);
        const std::optional<int> value = TryStrToInt(text);
        if (!value)
            Refuse(NotWholeMessage(fields_[i].caption, text), fields_[i].key, RefusalBox::Failure);
        out_.inputs.at(i) = *value;
        return *value;
    }
    std::string_view Text(std::size_t i) const {
        return i < request_.texts.size() ? std::string_view(request_.texts[i]) : "";
    }
    std::string_view Key(std::size_t i) const { return fields_[i].key; }

private:
    void RefuseBlank(std::size_t i, std::string_view text) const {
        if (BlankFieldText(text))
            Refuse(EmptyFieldMessage(fields_[i].caption), fields_[i].key, RefusalBox::Failure);
    }

    const Request &request_;
    std::span<const Field> fields_;
    Outcome &out_;
};

// Each warning through the confirmer; No ends the calculation.
void Ask(Confirmer &confirmer, std::string_view warning, Outcome &out) {
    if (!confirmer.Confirm(warning))
        throw Stop{Verdict::Declined, std::string(warning), RefusalBox::Error, {}};
    out.warnings.push_back(warning);
}

// ReadRectifierInput: every field converted before any check, the current before
// the voltage; then the positivity check and the warnings.
void ReadRectifier(const Reader &read, Confirmer &confirmer, Outcome &out,
                   std::optional<int> &wholeE) {
    RectifierInput &in = out.rectifier;
    in.U = read.Real(kU);
    in.F = read.Whole(kF);
    in.A = read.Real(kA);
    wholeE = TryStrToInt(read.Text(kE));
    in.E = read.Real(kE);
    in.P = read.Real(kP);
    if (!RectifierInputPositive(in)) {
        // The cursor goes to the first field, top to bottom, that is not positive.
        const double values[] = {in.U, static_cast<double>(in.F), in.E, in.A, in.P};
        std::size_t first = 0;
        while (first + 1 < std::size(values) && values[first] > 0)
            ++first;
        Refuse(std::string(kRectifierNotPositive), read.Key(first));
    }
    for (const std::string_view warning : RectifierWarnings(in))
        Ask(confirmer, warning, out);
}

std::string RectifierHeaderOf(const Request &request, const Outcome &out,
                              std::optional<int> wholeE) {
    RectifierEcho echo;
    echo.U = out.rectifier.U;
    echo.F = out.rectifier.F;
    if (wholeE)
        echo.E = *wholeE;
    else
        echo.E = out.rectifier.E;
    echo.A = out.rectifier.A;
    echo.P = out.rectifier.P;
    RectifierKind page = RectifierKind::Inductive;
    if (request.calculation == Calculation::Capacitive)
        page = RectifierKind::Capacitive;
    if (request.calculation == Calculation::RectForm) {
        page = RectifierKind::RectForm;
        echo.Q = out.dutyRatio;
    }
    const std::string title = RectifierTitle(page, RectFormInductive(request.reaction));
    return RectifierHeader(title, SchemeText(request), echo);
}

void CalculateInductive(const Request &request, Confirmer &confirmer, Detail detail, Outcome &out) {
    const Reader read(request, out);
    std::optional<int> wholeE;
    ReadRectifier(read, confirmer, out, wholeE);
    if (InductiveAsksRipple(request.scheme, out.rectifier.P))
        Ask(confirmer, kInductiveRippleQuestion, out);
    const InductiveResult r = ComputeInductive(request.scheme, out.rectifier);
    const std::vector<ReportItem> items = InductiveReport(r);
    out.quantities = QuantitiesOf(items);
    if (detail == Detail::Report) {
        out.header = RectifierHeaderOf(request, out, wholeE);
        out.result = ComposeReport(items);
    }
    out.internals = r;
}

void CalculateCapacitive(const Request &request, Confirmer &confirmer, Detail detail,
                         Outcome &out) {
    const Reader read(request, out);
    std::optional<int> wholeE;
    ReadRectifier(read, confirmer, out, wholeE);
    if (CapacitiveAsksRipple(request.scheme, out.rectifier.P))
        Ask(confirmer, kCapacitiveRippleQuestion, out);
    const CapacitiveResult r = ComputeCapacitive(request.scheme, out.rectifier);
    const std::vector<ReportItem> items = CapacitiveReport(r);
    out.quantities = QuantitiesOf(items);
    if (detail == Detail::Report) {
        out.header = RectifierHeaderOf(request, out, wholeE);
        out.result = ComposeReport(items);
    }
    out.internals = r;
}

void CalculateRectForm(const Request &request, Confirmer &confirmer, Detail detail, Outcome &out) {
    const Reader read(request, out);
    // The duty ratio is converted before anything else is read.
    out.dutyRatio = read.Real(kQ);
    std::optional<int> wholeE;
    ReadRectifier(read, confirmer, out, wholeE);
    if (!DutyRatioAccepted(out.dutyRatio))
        Refuse(std::string(kDutyRatioTooSmall), read.Key(kQ));
    const bool inductive = RectFormInductive(request.reaction);
    const RectFormResult r =
        ComputeRectForm(inductive, request.scheme, out.rectifier, out.dutyRatio);
    const std::vector<ReportItem> items = RectFormReport(r, inductive);
    out.quantities = QuantitiesOf(items);
    if (detail == Detail::Report) {
        out.header = RectifierHeaderOf(request, out, wholeE);
        out.result = ComposeReport(items);
    }
    out.internals = r;
}

void CalculateStabilizer(const Request &request, Detail detail, Outcome &out) {
    const Reader read(request, out);
    // ReadStabilizerInput: the first text that does not convert ends the click.
    StabilizerInput &in = out.stabilizer;
    in.E2 = read.Real(kE2);
    in.E1 = read.Real(kE1);
    in.F = read.Whole(kSF);
    in.UP = read.Real(kUP);
    in.YM = read.Real(kYM);
    in.Y0 = read.Real(kY0);
    in.A = read.Real(kSA);
    if (!StabilizerInputPositive(in)) {
        const double values[] = {in.E2, in.E1, static_cast<double>(in.F), in.UP, in.YM,
                                 in.Y0, in.A};
        std::size_t first = 0;
        while (first + 1 < std::size(values) && values[first] > 0)
            ++first;
        Refuse(std::string(kStabilizerNotPositive), read.Key(first));
    }
    const StabilizerType type = request.type;
    // The output voltage is the one to correct when the voltages do not suit the type.
    if (const std::optional<std::string_view> error = StabilizerVoltageError(in, type))
        Refuse(std::string(*error), read.Key(kE1));
    StabilizerCalculation c;
    try {
        c = ComputeStabilizer(in, type);
    } catch (const StabilizerRefused &refusal) {
        Refuse(refusal.what(), read.Key(kE1));
    }
    const std::vector<ReportItem> items = StabilizerReport(type, c);
    out.quantities = QuantitiesOf(items);
    if (detail == Detail::Report) {
        StabilizerEcho echo;
        echo.E2 = in.E2;
        echo.E1 = in.E1;
        echo.F = in.F;
        echo.UP = in.UP;
        echo.YM = in.YM;
        echo.Y0 = in.Y0;
        echo.A = in.A;
        out.header =
            StabilizerHeader(kUpperStabilizerTypes[static_cast<std::size_t>(request.type)], echo);
        out.result = FormatStabilizerResult(type, c);
    }
    out.internals = c;
}

} // namespace

std::string_view CalculationName(Calculation c) {
    switch (c) {
    case Calculation::Inductive:
        return "inductive";
    case Calculation::Capacitive:
        return "capacitive";
    case Calculation::RectForm:
        return "rectform";
    case Calculation::Stabilizer:
        return "stabilizer";
    }
    return {};
}

std::optional<Calculation> CalculationNamed(std::string_view name) {
    for (const Calculation c : kCalculations)
        if (CalculationName(c) == name)
            return c;
    return std::nullopt;
}

std::string_view CalculationTitle(Calculation c) {
    switch (c) {
    case Calculation::Inductive:
        return "Выпрямитель с индуктивной нагрузкой";
    case Calculation::Capacitive:
        return "Выпрямитель с ёмкостной нагрузкой";
    case Calculation::RectForm:
        return "Выпрямитель, питаемый напряжением прямоугольной формы";
    case Calculation::Stabilizer:
        return "Стабилизатор напряжения";
    }
    return {};
}

Request DefaultRequest(Calculation c) {
    Request request;
    request.calculation = c;
    for (const Field &field : Fields(c))
        request.texts.emplace_back(field.initial);
    return request;
}

std::span<const std::string_view> SchemeList(const Request &request) {
    switch (request.calculation) {
    case Calculation::Inductive:
        return kInductiveSchemes;
    case Calculation::Capacitive:
        return kCapacitiveSchemes;
    case Calculation::RectForm:
        return RectFormSchemes(RectFormInductive(request.reaction));
    case Calculation::Stabilizer:
        break;
    }
    return {};
}

std::string_view SchemeText(const Request &request) {
    if (request.calculation == Calculation::Stabilizer) {
        const auto type = static_cast<std::size_t>(request.type);
        return type < kStabilizerTypes.size() ? kStabilizerTypes[type] : std::string_view();
    }
    const std::span<const std::string_view> list = SchemeList(request);
    const auto scheme = static_cast<std::size_t>(request.scheme);
    return request.scheme >= 0 && scheme < list.size() ? list[scheme] : std::string_view();
}

bool SelectionsValid(const Request &request) {
    if (request.calculation == Calculation::Stabilizer) {
        const int type = static_cast<int>(request.type);
        return type >= 0 && type < static_cast<int>(kStabilizerTypes.size());
    }
    if (request.calculation == Calculation::RectForm &&
        (request.reaction < 0 || request.reaction >= static_cast<int>(kRectFormReactions.size())))
        return false;
    return request.scheme >= 0 && request.scheme < static_cast<int>(SchemeList(request).size());
}

std::optional<double> Outcome::Value(std::string_view key) const {
    for (const Quantity &q : quantities)
        if (q.key == key)
            return q.value;
    return std::nullopt;
}

std::optional<double> Outcome::Input(std::string_view key) const {
    if (const std::optional<std::size_t> index = FieldIndex(calculation, key))
        return inputs.at(*index);
    return std::nullopt;
}

Outcome Calculate(const Request &request, Confirmer &confirmer, Detail detail) {
    Outcome out;
    out.calculation = request.calculation;
    out.scheme = request.scheme;
    out.reaction = request.reaction;
    out.type = request.type;
    if (!SelectionsValid(request)) {
        out.message = "Нет такой схемы или такого типа в списке.";
        out.box = RefusalBox::Failure;
        return out;
    }
    try {
        switch (request.calculation) {
        case Calculation::Inductive:
            CalculateInductive(request, confirmer, detail, out);
            break;
        case Calculation::Capacitive:
            CalculateCapacitive(request, confirmer, detail, out);
            break;
        case Calculation::RectForm:
            CalculateRectForm(request, confirmer, detail, out);
            break;
        case Calculation::Stabilizer:
            CalculateStabilizer(request, detail, out);
            break;
        }
        out.verdict = Verdict::Done;
    } catch (const Stop &stop) {
        out.verdict = stop.verdict;
        out.message = stop.message;
        out.box = stop.box;
        out.field = stop.field;
    } catch (const NumericError &error) {
        out.verdict = Verdict::Refused;
        out.message = error.what();
        out.box = RefusalBox::Failure;
    }
    if (!out.Done()) {
        out.header.clear();
        out.result.clear();
        out.quantities.clear();
        out.internals = std::monostate();
    }
    return out;
}

std::vector<Quantity> Columns(const Request &request) {
    std::vector<ReportItem> items;
    switch (request.calculation) {
    case Calculation::Inductive:
        items = InductiveReport({});
        break;
    case Calculation::Capacitive:
        items = CapacitiveReport({});
        break;
    case Calculation::RectForm:
        items = RectFormReport({}, RectFormInductive(request.reaction));
        break;
    case Calculation::Stabilizer: {
        StabilizerCalculation c;
        if (request.type == StabilizerType::StepDown)
            c.filter = OutputFilter();
        items = StabilizerReport(request.type, c);
        break;
    }
    }
    return QuantitiesOf(items);
}
