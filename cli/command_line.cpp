// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/command_line.h"

#include "calculation/report.h"
#include "cli/json_report.h"
#include "cli/names.h"
#include "design/design_request.h"
#include "parts/bom.h"
#include "parts/corners.h"
#include "parts/spread.h"
#include "platform/date.h"
#include "simulation/outcome_design.h"
#include "simulation/text_table.h"

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <exception>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::string_view kProgram = "timbral";

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

template <std::size_t N>
std::optional<int> IndexOf(const std::array<std::string_view, N> &names, std::string_view name) {
    const auto at = std::find(names.begin(), names.end(), name);
    if (at == names.end())
        return std::nullopt;
    return static_cast<int>(at - names.begin());
}

// Digits only, as a count is written; no sign, no blanks.
std::optional<long long> Count(std::string_view text) {
    if (text.empty() || text.size() > 12)
        return std::nullopt;
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.front() == '-' ||
        text.front() == '+')
        return std::nullopt;
    return value;
}

template <std::size_t N> std::string Alternatives(const std::array<std::string_view, N> &names) {
    std::string text;
    for (std::string_view name : names) {
        if (!text.empty())
            text += '|';
        text += name;
    }
    return text;
}

std::string Quoted(std::string_view text) {
    return "«" + std::string(text) + "»";
}

class Parser {
public:
    explicit Parser(std::span<const std::string_view> args) : args_(args) {}

    std::variant<Invocation, UsageError> Parse() {
        for (std::string_view arg : args_) {
            if (arg == "--help")
                return Action(Invocation::Action::Help);
            if (arg == "--version")
                return Action(Invocation::Action::Version);
        }
        // The calculation is the first word that is no option; options may come
        // before it.
        const auto name = std::find_if(args_.begin(), args_.end(),
                                       [](std::string_view arg) { return !StartsWith(arg, "-"); });
        if (name == args_.end())
            return UsageError{"не указан расчёт: inductive, capacitive, rectform или stabilizer"};
        const std::optional<Calculation> calculation = CalculationNamed(*name);
        if (!calculation)
            return UsageError{"неизвестный расчёт " + Quoted(*name) +
                              ": нужен inductive, capacitive, rectform или stabilizer"};
        invocation_.request = DefaultRequest(*calculation);
        // A design gives the starting point; NAME=VALUE and the options override it,
        // wherever they stand.
        if (std::optional<UsageError> error = Design())
            return *std::move(error);
        for (auto arg = args_.begin(); arg != args_.end(); ++arg) {
            if (arg == name)
                continue;
            if (std::optional<std::string> reason = Argument(*arg))
                return UsageError{*std::move(reason)};
        }
        if (std::optional<std::string> reason = Finish())
            return UsageError{*std::move(reason)};
        return std::move(invocation_);
    }

private:
    std::optional<UsageError> Design() {
        std::optional<std::string_view> path;
        for (std::string_view arg : args_) {
            if (!StartsWith(arg, "--design="))
                continue;
            if (path)
                return UsageError{"--design указан дважды"};
            path = arg.substr(std::string_view("--design=").size());
        }
        if (!path)
            return std::nullopt;
        if (path->empty())
            return UsageError{"--design=: нужно имя файла расчёта"};
        try {
            const ::Design design =
                ReadDesignFile(QString::fromLocal8Bit(path->data(), qsizetype(path->size())));
            invocation_.request = DesignRequest(design, Kind());
            invocation_.customer = design.customer.toStdString();
            invocation_.developer = design.developer.toStdString();
            designReaction_ = invocation_.request.reaction;
        } catch (const DesignError &error) {
            return UsageError{error.what(), kExitRefused};
        }
        return std::nullopt;
    }

    Invocation Action(Invocation::Action action) {
        Invocation invocation;
        invocation.action = action;
        return invocation;
    }

    Calculation Kind() const { return invocation_.request.calculation; }

    std::optional<std::string> Argument(std::string_view arg) {
        if (StartsWith(arg, "-"))
            return Option(arg);
        const std::size_t equals = arg.find('=');
        if (equals == std::string_view::npos)
            return "аргумент " + Quoted(arg) + " — не ИМЯ=ЗНАЧЕНИЕ и не параметр";
        const std::string_view name = arg.substr(0, equals);
        const std::string_view value = arg.substr(equals + 1);
        if (std::find(given_.begin(), given_.end(), name) != given_.end())
            return Quoted(name) + " указано дважды";
        given_.push_back(name);
        Request &request = invocation_.request;
        if (name == "scheme" && Kind() != Calculation::Stabilizer) {
            const std::optional<long long> n = Count(value);
            if (!n)
                return "scheme=" + std::string(value) + ": номер схемы — целое число от 1";
            scheme_ = *n;
            return std::nullopt;
        }
        if (name == "reaction" && Kind() == Calculation::RectForm) {
            const std::optional<int> index = IndexOf(kReactionNames, value);
            if (!index)
                return "reaction=" + std::string(value) + ": нужен " + Alternatives(kReactionNames);
            request.reaction = *index;
            return std::nullopt;
        }
        if (name == "type" && Kind() == Calculation::Stabilizer) {
            const std::optional<int> index = IndexOf(kTypeNames, value);
            if (!index)
                return "type=" + std::string(value) + ": нужен " + Alternatives(kTypeNames);
            request.type = static_cast<StabilizerType>(*index);
            return std::nullopt;
        }
        const std::optional<std::size_t> field = FieldIndex(Kind(), name);
        if (!field)
            return "у расчёта " + std::string(CalculationName(Kind())) + " нет величины " +
                   Quoted(name);
        request.texts[*field] = std::string(value);
        return std::nullopt;
    }

    std::optional<std::string> Option(std::string_view arg) {
        Invocation &in = invocation_;
        if (arg == "--yes")
            in.yes = true;
        else if (arg == "--full")
            in.full = true;
        else if (arg == "--json")
            in.json = true;
        else if (arg == "--log")
            in.log = true;
        else if (StartsWith(arg, "--customer="))
            in.customer = arg.substr(std::string_view("--customer=").size());
        else if (StartsWith(arg, "--developer="))
            in.developer = arg.substr(std::string_view("--developer=").size());
        else if (arg == "--simulate")
            in.simulate = DiodeModel::Method;
        else if (StartsWith(arg, "--simulate=")) {
            const std::string_view model = arg.substr(std::string_view("--simulate=").size());
            if (model == DiodeModelKey(DiodeModel::Method))
                in.simulate = DiodeModel::Method;
            else if (model == DiodeModelKey(DiodeModel::Silicon))
                in.simulate = DiodeModel::Silicon;
            else
                return "--simulate=" + std::string(model) + ": нужен method или silicon";
        } else if (std::optional<std::optional<std::string>> parts = PartsOption(arg))
            return *parts;
        else if (StartsWith(arg, "--sweep="))
            return Sweep(arg.substr(std::string_view("--sweep=").size()));
        else if (StartsWith(arg, "--design="))
            ; // read before every other argument
        else if (StartsWith(arg, "--pdf=")) {
            if (!in.pdf.empty())
                return std::string("--pdf указан дважды");
            in.pdf = arg.substr(std::string_view("--pdf=").size());
            if (in.pdf.empty())
                return std::string("--pdf=: нужно имя файла PDF");
        } else
            return "неизвестный параметр " + Quoted(arg);
        return std::nullopt;
    }

    // The parts options; none when `arg` is not one of them.
    std::optional<std::optional<std::string>> PartsOption(std::string_view arg) {
        Invocation &in = invocation_;
        const auto value = [&](std::string_view name) { return arg.substr(name.size()); };
        const auto percent = [&](std::string_view name, double &to) -> std::optional<std::string> {
            const std::string text(value(name));
            double v = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
            if (ec != std::errc() || end != text.data() + text.size() || !(v >= 0 && v < 100))
                return std::string(name) + text + ": нужен процент от 0 до 100";
            to = v;
            return std::nullopt;
        };
        const auto count = [&](std::string_view name, long long max) -> std::optional<long long> {
            const std::optional<long long> n = Count(value(name));
            if (!n || *n < 1 || *n > max)
                return std::nullopt;
            return n;
        };
        if (arg == "--parts") {
            in.parts = true;
        } else if (StartsWith(arg, "--series=")) {
            in.parts = true;
            in.partsSettings.series = value("--series=");
            if (in.partsSettings.series.size() < 2 || in.partsSettings.series[0] != 'E')
                return std::optional<std::string>(
                    "--series=" + in.partsSettings.series +
                    ": нужен ряд E3, E6, E12, E24, E48, E96 или E192");
        } else if (StartsWith(arg, "--mains-tolerance=")) {
            in.parts = true;
            return percent("--mains-tolerance=", in.partsSettings.mainsTolerance);
        } else if (StartsWith(arg, "--cap-tolerance=")) {
            in.parts = true;
            std::optional<std::string> e =
                percent("--cap-tolerance=", in.partsSettings.capTolMinus);
            in.partsSettings.capTolPlus = in.partsSettings.capTolMinus;
            return e;
        } else if (StartsWith(arg, "--montecarlo=")) {
            in.parts = true;
            const std::optional<long long> n = count("--montecarlo=", 100000);
            if (!n)
                return std::optional<std::string>(
                    "--montecarlo=" + std::string(value("--montecarlo=")) +
                    ": нужно число прогонов от 1 до 100000");
            in.montecarlo = static_cast<int>(*n);
        } else if (StartsWith(arg, "--seed=")) {
            const std::string text(value("--seed="));
            std::uint64_t v = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
            if (ec != std::errc() || end != text.data() + text.size() || text.empty())
                return std::optional<std::string>("--seed=" + text + ": нужно целое число от 0");
            in.seed = v;
        } else {
            return std::nullopt;
        }
        return std::optional<std::string>();
    }

    std::optional<std::string> Sweep(std::string_view argument) {
        if (invocation_.sweep)
            return std::string("--sweep указан дважды");
        std::vector<std::string_view> parts;
        for (std::size_t from = 0;;) {
            const std::size_t colon = argument.find(':', from);
            parts.push_back(argument.substr(from, colon - from));
            if (colon == std::string_view::npos)
                break;
            from = colon + 1;
        }
        const std::string malformed =
            "--sweep=" + std::string(argument) + ": нужно --sweep=ИМЯ:ОТ:ДО:ТОЧЕК";
        if (parts.size() != 4)
            return malformed;
        if (!FieldIndex(Kind(), parts[0]))
            return "--sweep: у расчёта " + std::string(CalculationName(Kind())) + " нет величины " +
                   Quoted(parts[0]);
        const std::optional<long long> points = Count(parts[3]);
        if (!points)
            return malformed;
        if (*points < 2)
            return "--sweep: точек должно быть не меньше 2";
        invocation_.sweep = SweepArguments{std::string(parts[0]), std::string(parts[1]),
                                           std::string(parts[2]), std::string(parts[3])};
        return std::nullopt;
    }

    // The checks that need every argument read.
    std::optional<std::string> Finish() {
        Invocation &in = invocation_;
        if (scheme_) {
            const std::size_t size = SchemeList(in.request).size();
            if (*scheme_ < 1 || static_cast<std::size_t>(*scheme_) > size)
                return "scheme=" + std::to_string(*scheme_) + ": у " +
                       std::string(CalculationName(Kind())) +
                       (Kind() == Calculation::RectForm
                            ? " с reaction=" + std::string(kReactionNames[in.request.reaction])
                            : std::string()) +
                       " схемы с 1 по " + std::to_string(size);
            in.request.scheme = static_cast<int>(*scheme_ - 1);
        } else if (in.request.reaction != designReaction_) {
            // Another load reaction has another scheme list: its first, as in the
            // window.
            in.request.scheme = 0;
        }
        if (in.log && !in.sweep)
            return std::string("--log — только вместе с --sweep");
        if (in.sweep && (in.json || in.full))
            return std::string("--sweep выводит таблицу CSV: без --json и --full");
        if (in.sweep && !in.pdf.empty())
            return std::string("--sweep выводит таблицу CSV: без --pdf");
        if (in.sweep && in.simulate)
            return std::string("--simulate проверяет один расчёт: без --sweep");
        if (in.sweep && in.parts)
            return std::string("--parts подбирает детали одного расчёта: без --sweep");
        return std::nullopt;
    }

    std::span<const std::string_view> args_;
    Invocation invocation_;
    std::vector<std::string_view> given_;
    std::optional<long long> scheme_;
    int designReaction_ = 0; // the load reaction before the arguments
};

// Asks nothing: --yes writes each warning to stderr and goes on; without it the
// first warning stops the calculation.
class CommandLineConfirmer : public Confirmer {
public:
    CommandLineConfirmer(bool yes, std::string &err) : yes_(yes), err_(err) {}
    bool Confirm(std::string_view warning) override {
        if (!yes_)
            return false;
        err_ += WithLineFeeds(warning);
        err_ += '\n';
        return true;
    }

private:
    bool yes_;
    std::string &err_;
};

// A program beside this one, as installed and in the build folder alike.
std::string Sibling(std::string_view name) {
    std::string self(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", self.data(), self.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= self.size())
        return std::string(name);
    self.resize(static_cast<std::size_t>(n));
    return self.substr(0, self.rfind('/') + 1) + std::string(name);
}

// The PDF of `report` that «Сохранить…» writes, made by timbral-pdf: drawing it
// needs Qt's GUI library, which this program never loads. Started with an argv, no
// shell; the report goes through a pipe. The message when it is not written.
std::optional<std::string> WritePdf(const std::string &file, const std::string &report) {
    std::string helper = Sibling("timbral-pdf");
    int in[2];
    int err[2];
    if (pipe2(in, O_CLOEXEC) != 0)
        return "timbral: PDF не записан: " + std::string(std::strerror(errno));
    if (pipe2(err, O_CLOEXEC) != 0) {
        const int error = errno;
        close(in[0]);
        close(in[1]);
        return "timbral: PDF не записан: " + std::string(std::strerror(error));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    std::string target = file;
    char *argv[] = {helper.data(), target.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, helper.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(err[1]);
    if (spawned != 0) {
        close(in[1]);
        close(err[0]);
        return "timbral: не запускается " + helper + ": " + std::strerror(spawned);
    }
    // The helper reads the whole report before it says anything, so the two pipes
    // cannot block each other.
    WriteAll(in[1], report);
    close(in[1]);
    std::string message;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(err[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        message.append(buffer, static_cast<std::size_t>(n));
    }
    close(err[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return std::nullopt;
    if (message.empty())
        message = "timbral: PDF «" + file + "» не записан\n";
    if (message.back() != '\n')
        message += '\n';
    return message;
}

// --parts: the bill of materials, the corners and the spread after the report, or
// the object `parts` in the JSON; the design is the method's.
void AddParts(const Invocation &in, const Outcome &outcome, CommandLineResult &result) {
    if (!in.parts)
        return;
    const std::optional<CircuitDesign> design = DesignOf(outcome);
    if (!design) {
        result.err += "timbral: для этого расчёта детали не подбираются\n";
        return;
    }
    const PartsLibrary library = LoadDefaultPartsLibrary();
    for (const std::string &problem : library.problems)
        result.err += "timbral: " + problem + '\n';
    PartsSelection selection = SelectParts(*design, library, in.partsSettings);
    const PartsCheck check = CheckCorners(*design, selection);
    for (const Corner &c : check.corners)
        if (c.status != SimulationStatus::Done) {
            result.code = kExitSimulation;
            result.err += "timbral: " + c.name + ": " + c.message + '\n';
        }
    std::optional<SpreadResult> spread;
    if (in.montecarlo > 0) {
        SpreadOptions options;
        options.runs = in.montecarlo;
        options.seed = in.seed;
        spread = RunSpread(*design, selection, options);
    }
    const SpreadResult *s = spread ? &*spread : nullptr;
    std::string &last = result.out.back();
    if (!in.json) {
        last += PartsText(selection, &check, s);
        return;
    }
    // The report's JSON with `parts` added: one parse and one write.
    nlohmann::json object = nlohmann::json::parse(last, nullptr, false);
    if (object.is_discarded())
        return;
    object["parts"] = PartsJson(selection, &check, s);
    last = object.dump(4) + '\n';
}

CommandLineResult Calculate(const Invocation &in) {
    CommandLineResult result;
    CommandLineConfirmer confirmer(in.yes, result.err);
    const Outcome outcome = Calculate(in.request, confirmer);
    if (outcome.verdict != Verdict::Done) {
        result.code = outcome.verdict == Verdict::Declined ? kExitConfirm : kExitRefused;
        result.err += WithLineFeeds(outcome.message);
        result.err += '\n';
        return result;
    }
    std::string report = outcome.result;
    if (in.full)
        report = outcome.header + outcome.result +
                 ReportFooter(in.customer, in.developer, TodayText().toStdString());
    report = WithLineFeeds(report);
    // The file first: when it cannot be written nothing goes to stdout.
    if (!in.pdf.empty())
        if (std::optional<std::string> failure = WritePdf(in.pdf, report)) {
            result.code = kExitWriteFailed;
            result.err += *failure;
            return result;
        }
    if (!in.simulate) {
        result.out.push_back(in.json ? JsonReport(in.request, outcome, report) : report);
        AddParts(in, outcome, result);
        return result;
    }
    // The check of the design just calculated, in ngspice; its table follows the
    // report. A failed check keeps the report and says why on stderr.
    SimulationResult simulation;
    if (const std::optional<CircuitDesign> design = DesignOf(outcome))
        simulation = Simulate(*design, *in.simulate);
    else
        simulation.message = "Этот расчёт нельзя смоделировать.";
    simulation.diodes = *in.simulate;
    if (simulation.status != SimulationStatus::Done) {
        result.code = kExitSimulation;
        result.err += simulation.message + '\n';
    }
    result.out.push_back(in.json ? JsonReport(in.request, outcome, report, &simulation)
                                 : report + SimulationText(simulation));
    AddParts(in, outcome, result);
    return result;
}

// The points are independent: a long sweep is cut into runs of consecutive points,
// each computed and written as CSV on a thread of its own, and the texts are joined
// in order without their repeated header. Writing full-precision numbers costs more
// than computing them, so both go in parallel.
constexpr std::size_t kPointsPerPart = 512;
constexpr unsigned kMaxParts = 16;

// The processors this process may run on (taskset, cgroups), not all of the machine's.
unsigned UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
    return std::max(1u, std::thread::hardware_concurrency());
}

std::vector<std::string> SweepInParts(const Request &request, const SweepPlan &plan, bool yes) {
    const std::size_t points = plan.values.size();
    const unsigned cores = UsableCores();
    const std::size_t parts =
        std::clamp<std::size_t>(points / kPointsPerPart, 1, std::min(cores, kMaxParts));
    if (parts == 1)
        return {SweepCsv(Sweep(request, plan, yes))};

    // Every part but the first without the header row.
    const std::size_t header =
        SweepCsv(Sweep(request, SweepPlan{plan.field, {}, {}, {}}, yes)).size();
    std::vector<std::string> texts(parts);
    std::vector<std::exception_ptr> errors(parts);
    {
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < parts; ++i) {
            SweepPlan part = plan;
            part.values.assign(
                plan.values.begin() + static_cast<std::ptrdiff_t>(i * points / parts),
                plan.values.begin() + static_cast<std::ptrdiff_t>((i + 1) * points / parts));
            threads.emplace_back([&, i, part = std::move(part)] {
                try {
                    texts[i] = SweepCsv(Sweep(request, part, yes));
                    if (i > 0)
                        texts[i].erase(0, header);
                } catch (...) {
                    errors[i] = std::current_exception();
                }
            });
        }
    }
    for (const std::exception_ptr &error : errors)
        if (error)
            std::rethrow_exception(error);
    return texts;
}

CommandLineResult Sweep(const Invocation &in) {
    CommandLineResult result;
    const SweepArguments &sweep = *in.sweep;
    const SweepPlan plan =
        PlanSweep(in.request, sweep.field, sweep.from, sweep.to, sweep.points, in.log);
    if (!plan.refusal.empty()) {
        result.code = kExitRefused;
        result.err = WithLineFeeds(plan.refusal) + '\n';
        return result;
    }
    if (!plan.notice.empty())
        result.err = WithLineFeeds(plan.notice) + '\n';
    result.out = SweepInParts(in.request, plan, in.yes);
    return result;
}

std::string CalculationLine(Calculation c) {
    std::string line = "  timbral " + std::string(CalculationName(c));
    line.append(11 - CalculationName(c).size(), ' ');
    if (c == Calculation::RectForm)
        line += "[reaction=" + Alternatives(kReactionNames) + "] ";
    if (c == Calculation::Stabilizer)
        line += "[type=" + Alternatives(kTypeNames) + "]";
    else
        line += "[scheme=N]";
    for (const Field &field : Fields(c))
        line += " [" + std::string(field.key) + "=…]";
    return line + '\n';
}

} // namespace

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::variant<Invocation, UsageError> ParseArguments(std::span<const std::string_view> args) {
    return Parser(args).Parse();
}

std::string UsageText() {
    std::string text = "Использование:\n  timbral                        открыть окно\n";
    for (Calculation c : kCalculations)
        text += CalculationLine(c);
    text += "    параметры: --yes --full --customer=ТЕКСТ --developer=ТЕКСТ --json\n"
            "               --sweep=ИМЯ:ОТ:ДО:ТОЧЕК --log --design=ФАЙЛ --pdf=ФАЙЛ\n"
            "               --simulate[=method|silicon]\n"
            "               --parts --series=E6 --mains-tolerance=PCT --cap-tolerance=PCT\n"
            "               --montecarlo=N --seed=S\n"
            "  timbral --help | --version\n";
    return text;
}

std::string HelpText() {
    std::string text = UsageText();
    text += "\n"
            "Считает без окна и выводит отчёт, как его показало бы окно (UTF-8, строки\n"
            "через LF). Величина, не указанная в командной строке, берёт начальный текст\n"
            "окна; дробную часть можно отделять запятой или точкой. scheme=N — номер схемы\n"
            "в списке окна, с 1.\n"
            "\n"
            "  --yes              каждое предупреждение — в stderr, расчёт продолжается\n"
            "  --full             заголовок, результат и подпись с сегодняшней датой\n"
            "  --customer=ТЕКСТ   «Заказ» в подписи\n"
            "  --developer=ТЕКСТ  «Разработчик» в подписи\n"
            "  --json             один объект JSON: расчёт, схема или тип, исходные данные,\n"
            "                     величины отчёта, предупреждения, текст отчёта\n"
            "  --sweep=ИМЯ:ОТ:ДО:ТОЧЕК\n"
            "                     таблица CSV: величина ИМЯ от ОТ до ДО в ТОЧЕК точках\n"
            "                     (не меньше 2), остальные — как указаны\n"
            "  --log              точки --sweep в геометрической прогрессии (ОТ и ДО > 0)\n"
            "  --design=ФАЙЛ      исходные данные, схема или тип, заказчик и разработчик —\n"
            "                     из файла расчёта окна (.timbral); ИМЯ=ЗНАЧЕНИЕ и\n"
            "                     параметры их переопределяют\n"
            "  --pdf=ФАЙЛ         ещё и записать отчёт в PDF, как «Сохранить…» окна\n"
            "  --simulate[=method|silicon]\n"
            "                     проверка расчёта моделированием в ngspice: таблица после\n"
            "                     отчёта (в --json — объект simulation); диоды метода\n"
            "                     (method, по умолчанию) или кремниевые (silicon)\n"
            "  --parts            спецификация после отчёта (в --json — объект parts):\n"
            "                     конденсаторы ряда, диоды или мост из данных о деталях,\n"
            "                     дроссель и трансформатор на заказ; проверка\n"
            "                     моделированием на краях допусков\n"
            "  --series=E6        ряд ёмкостей: E3, E6 (по умолчанию), E12 ... E192\n"
            "  --mains-tolerance=PCT  допуск сети, ±% (10)\n"
            "  --cap-tolerance=PCT    допуск ёмкости электролитов, ±% (20)\n"
            "  --montecarlo=N     разброс: N прогонов со случайными допусками\n"
            "  --seed=S           затравка разброса (1): с той же затравкой — те же числа\n"
            "\n"
            "Коды выхода: 0 — готово; 1 — исходные данные отклонены; 2 — ошибка в командной\n"
            "строке; 3 — предупреждение требует --yes; 4 — вывод (или PDF) не удалось\n"
            "записать; 5 — моделирование (--simulate) не удалось, отчёт выведен. Файл\n"
            "расчёта, который не читается, — код 1.\n";
    for (Calculation c : kCalculations) {
        const Request request = DefaultRequest(c);
        text += "\n" + std::string(CalculationName(c)) + " — " + std::string(CalculationTitle(c)) +
                ":\n";
        for (const Field &field : Fields(c)) {
            std::string line = "  " + std::string(field.key) + "=" + std::string(field.initial);
            line.append(line.size() < 12 ? 12 - line.size() : 1, ' ');
            line += std::string(field.caption);
            if (!field.unit.empty())
                line += ", " + std::string(field.unit);
            text += line + '\n';
        }
        if (c == Calculation::Stabilizer) {
            for (std::size_t i = 0; i < kTypeNames.size(); ++i) {
                std::string line = "  type=" + std::string(kTypeNames[i]);
                line.append(18 - line.size(), ' ');
                text += line + std::string(kStabilizerTypes[i]) + '\n';
            }
            continue;
        }
        const int reactions = c == Calculation::RectForm ? 2 : 1;
        for (int reaction = 0; reaction < reactions; ++reaction) {
            Request listed = request;
            listed.reaction = reaction;
            if (c == Calculation::RectForm)
                text += "  reaction=" + std::string(kReactionNames[reaction]) + ":\n";
            const std::span<const std::string_view> schemes = SchemeList(listed);
            for (std::size_t i = 0; i < schemes.size(); ++i)
                text += std::string(c == Calculation::RectForm ? "    " : "  ") +
                        "scheme=" + std::to_string(i + 1) + "  " + std::string(schemes[i]) + '\n';
        }
    }
    return text;
}

CommandLineResult RunCommandLine(std::span<const std::string_view> args) {
    try {
        std::variant<Invocation, UsageError> parsed = ParseArguments(args);
        if (const UsageError *error = std::get_if<UsageError>(&parsed)) {
            if (error->code != kExitUsage)
                return {error->code, {}, error->reason + '\n'};
            return {
                kExitUsage, {}, std::string(kProgram) + ": " + error->reason + '\n' + UsageText()};
        }
        const Invocation &in = std::get<Invocation>(parsed);
        switch (in.action) {
        case Invocation::Action::Help:
            return {kExitDone, {HelpText()}, {}};
        case Invocation::Action::Version:
            return {kExitDone, {std::string(kProgram) + " " + TIMBRAL_VERSION + '\n'}, {}};
        case Invocation::Action::Calculate:
            break;
        }
        return in.sweep ? Sweep(in) : Calculate(in);
    } catch (const std::exception &error) {
        // The flow never throws for any texts; what is left is running out of memory.
        return {kExitRefused, {}, std::string(kProgram) + ": " + error.what() + '\n'};
    }
}

std::string WithLineFeeds(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out += text[i];
    }
    return out;
}
