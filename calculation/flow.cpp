// SPDX-License-Identifier: GPL-3.0-or-later
#include "calculation/flow.h"

#include "calculation/field_text.h"
#include "calculation/plausibility.h"
#include "calculation/report.h"
#include "platform/convert.h"
#include "report/numeric.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// clang-format off
constexpr std::array<Field, 5> kRectifierFields = {{
    {"U", "Напряжение сети питания", "В", false, "220"},
    {"F", "Частота напряжения питания", "Гц", true, "50"},
    {"E", "Выпрямленное напряжение", "В", false, "9"},
    {"A", "Выпрямленный ток", "А", false, "1"},
    {"P", "Коэффициент пульсаций", "", false, "0,03"},
}};
constexpr std::array<Field, 6> kRectFormFields = {{
    kRectifierFields[0], kRectifierFields[1], kRectifierFields[2], kRectifierFields[3],
    kRectifierFields[4],
    {"Q", "Скважность", "", false, "2"},
}};
constexpr std::array<Field, 7> kStabilizerFields = {{
    {"E2", "Входное напряжение", "В", false, "27"},
    {"E1", "Выходное напряжение", "В", false, "5"},
    {"F", "Рабочая частота", "кГц", true, "10"},
    {"UP", "Напряжение пульсаций", "В", false, "0,01"},
    {"YM", "Минимальный ток нагрузки", "А", false, "1"},
    {"Y0", "Номинальный ток нагрузки", "А", false, "3"},
    {"A", "Коэф. пульсаций входного. напр.", "", false, "0,1"},
}};
// clang-format on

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
    Reader(const Request &request) : request_(request), fields_(Fields(request.calculation)) {}

    double Real(std::size_t i) const {
        const std::string_view text = Text(i);
        RefuseBlank(i, text);
        try {
            return StrToFloat(text, request_.separator);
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
    RectifierPage page = RectifierPage::Inductive;
    if (request.calculation == Calculation::Capacitive)
        page = RectifierPage::Capacitive;
    if (request.calculation == Calculation::RectForm) {
        page = RectifierPage::RectForm;
        echo.Q = out.dutyRatio;
    }
    const std::string title = RectifierTitle(page, RectFormInductive(request.reaction));
    return RectifierHeader(title, SchemeText(request), echo);
}

void CalculateInductive(const Request &request, Confirmer &confirmer, Detail detail, Outcome &out) {
    const Reader read(request);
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
    const Reader read(request);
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
    const Reader read(request);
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
    const Reader read(request);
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
    out.internals = std::move(c);
}

// A warning as a note of one line: without its closing question.
std::string NoteOf(std::string_view warning) {
    constexpr std::string_view question = "Продолжить?";
    if (warning.ends_with(question))
        warning.remove_suffix(question.size());
    std::string note;
    for (const char c : warning) {
        if (c == '\n' || c == '\r') {
            if (!note.empty() && note.back() != ' ')
                note += ' ';
        } else {
            note += c;
        }
    }
    while (!note.empty() && note.back() == ' ')
        note.pop_back();
    return note;
}

std::string JoinNotes(const std::vector<std::string_view> &warnings) {
    std::string notes;
    for (const std::string_view warning : warnings) {
        if (!notes.empty())
            notes += ' ';
        notes += NoteOf(warning);
    }
    return notes;
}

// A refusal of a range end, in the words of the field refusals.
std::optional<double> RangeEnd(const Request &request, const Field &field, std::string_view what,
                               std::string_view text, std::string &refusal) {
    if (field.whole) {
        if (const std::optional<int> value = TryStrToInt(text))
            return *value;
        refusal = NotWholeMessage(what, text);
        return std::nullopt;
    }
    try {
        return StrToFloat(text, request.separator);
    } catch (const ConvertError &) {
        refusal = NotANumberMessage(what, text);
        return std::nullopt;
    }
}

void AppendCsvCell(std::string &line, std::string_view cell) {
    if (cell.find_first_of(",\"\r\n") == std::string_view::npos) {
        line += cell;
        return;
    }
    line += '"';
    for (const char c : cell) {
        if (c == '"')
            line += '"';
        line += c;
    }
    line += '"';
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

std::span<const Field> Fields(Calculation c) {
    switch (c) {
    case Calculation::Inductive:
    case Calculation::Capacitive:
        return kRectifierFields;
    case Calculation::RectForm:
        return kRectFormFields;
    case Calculation::Stabilizer:
        return kStabilizerFields;
    }
    return {};
}

std::optional<std::size_t> FieldIndex(Calculation c, std::string_view key) {
    const std::span<const Field> fields = Fields(c);
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].key == key)
            return i;
    return std::nullopt;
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
    if (calculation == Calculation::Stabilizer) {
        const StabilizerInput &in = stabilizer;
        if (key == "E2")
            return in.E2;
        if (key == "E1")
            return in.E1;
        if (key == "F")
            return in.F;
        if (key == "UP")
            return in.UP;
        if (key == "YM")
            return in.YM;
        if (key == "Y0")
            return in.Y0;
        if (key == "A")
            return in.A;
        return std::nullopt;
    }
    const RectifierInput &in = rectifier;
    if (key == "U")
        return in.U;
    if (key == "F")
        return in.F;
    if (key == "E")
        return in.E;
    if (key == "A")
        return in.A;
    if (key == "P")
        return in.P;
    if (key == "Q" && calculation == Calculation::RectForm)
        return dutyRatio;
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

SweepPlan PlanSweep(const Request &request, std::string_view fieldKey, std::string_view fromText,
                    std::string_view toText, std::string_view pointsText, bool log) {
    SweepPlan plan;
    const std::optional<std::size_t> index = FieldIndex(request.calculation, fieldKey);
    if (!index) {
        plan.refusal = "У этого расчёта нет поля «" + std::string(fieldKey) + "».";
        return plan;
    }
    plan.field = *index;
    const Field &field = Fields(request.calculation)[*index];
    const std::optional<double> from =
        RangeEnd(request, field, "Начало диапазона", fromText, plan.refusal);
    if (!from)
        return plan;
    const std::optional<double> to =
        RangeEnd(request, field, "Конец диапазона", toText, plan.refusal);
    if (!to)
        return plan;
    const std::optional<int> points = TryStrToInt(pointsText);
    if (!points) {
        plan.refusal = NotWholeMessage("Число точек", pointsText);
        return plan;
    }
    if (*points < 2 || *points > kSweepMaxPoints) {
        plan.refusal = "Число точек должно быть от 2 до 100 000.";
        return plan;
    }
    if (*from == *to) {
        plan.refusal = "Начало и конец диапазона совпадают.";
        return plan;
    }
    if (log && (*from <= 0 || *to <= 0)) {
        plan.refusal = "При логарифмическом шаге начало и конец диапазона должны быть больше нуля.";
        return plan;
    }

    const auto n = static_cast<std::size_t>(*points);
    plan.values.reserve(n);
    bool rounded = false;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(n - 1);
        double x = log ? *from * std::pow(*to / *from, t) : *from + (*to - *from) * t;
        // The ends exactly as typed, whatever the rounding of the steps.
        if (i == 0)
            x = *from;
        if (i + 1 == n)
            x = *to;
        if (field.whole) {
            const double whole = std::round(x);
            rounded = rounded || whole != x;
            x = whole;
            if (!plan.values.empty() && plan.values.back() == x)
                continue;
        }
        if (!std::isfinite(x)) {
            plan.values.clear();
            plan.refusal = "Диапазон слишком широк: точки не являются конечными числами.";
            return plan;
        }
        plan.values.push_back(x);
    }
    if (rounded) {
        plan.notice = std::string(field.caption) + " — целое число: точки округлены до целых";
        if (plan.values.size() < n)
            plan.notice += ", повторы отброшены, точек " + std::to_string(plan.values.size());
        plan.notice += '.';
    }
    return plan;
}

SweepTable Sweep(const Request &request, const SweepPlan &plan, bool confirmWarnings,
                 const std::function<bool(std::size_t)> &progress) {
    SweepTable table;
    table.field = Fields(request.calculation)[plan.field];
    table.columns = Columns(request);
    table.points.reserve(plan.values.size());
    ConfirmAll yes;
    ConfirmNone no;
    Confirmer &confirmer = confirmWarnings ? static_cast<Confirmer &>(yes) : no;
    Request point = request;
    point.texts.resize(Fields(request.calculation).size());
    constexpr std::size_t kProgressEvery = 256;
    for (std::size_t i = 0; i < plan.values.size(); ++i) {
        if (progress && i % kProgressEvery == 0 && !progress(i)) {
            table.stopped = true;
            break;
        }
        const double x = plan.values[i];
        point.texts[plan.field] = ShortestText(x);
        const Outcome out = Calculate(point, confirmer, Detail::Values);
        SweepPoint &p = table.points.emplace_back();
        p.input = x;
        p.verdict = out.verdict;
        p.warnings = out.warnings;
        if (out.Done()) {
            p.values.reserve(out.quantities.size());
            for (const Quantity &q : out.quantities)
                p.values.push_back(q.value);
            p.note = JoinNotes(out.warnings);
            // An impossible value marks the point as a warning does.
            if (const std::vector<ImplausibleQuantity> found = ImplausibleQuantities(out);
                !found.empty()) {
                p.warnings.push_back(kImplausibleNote);
                p.note += (p.note.empty() ? "" : " ") + ImplausibleLine(found);
            }
        } else if (out.verdict == Verdict::Declined) {
            p.note = "Требует подтверждения: " + NoteOf(out.message);
        } else {
            p.note = NoteOf(out.message);
        }
    }
    if (progress && !table.stopped)
        progress(table.points.size());
    return table;
}

namespace {

// ShortestText appended in place: a long sweep writes hundreds of thousands of
// numbers, and a string of its own for each costs more than the conversion.
void AppendShortest(std::string &text, double value) {
    std::array<char, 32> buffer;
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    (void)ec; // 32 characters hold the shortest form of every double
    text.append(buffer.data(), end);
}

} // namespace

std::string ShortestText(double value) {
    std::string text;
    AppendShortest(text, value);
    return text;
}

std::string SweepCsv(const SweepTable &table) {
    std::string csv;
    std::string caption(table.field.caption);
    if (!table.field.unit.empty()) {
        caption += ", ";
        caption += table.field.unit;
    }
    AppendCsvCell(csv, caption);
    for (const Quantity &column : table.columns) {
        csv += ',';
        AppendCsvCell(csv, column.label);
    }
    csv += ",Примечание\r\n";
    // About 20 characters a cell at full precision.
    csv.reserve(csv.size() + table.points.size() * (table.columns.size() + 2) * 20);
    for (const SweepPoint &p : table.points) {
        AppendShortest(csv, p.input);
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            csv += ',';
            if (c < p.values.size())
                AppendShortest(csv, p.values[c]);
        }
        csv += ',';
        AppendCsvCell(csv, p.note);
        csv += "\r\n";
    }
    return csv;
}
