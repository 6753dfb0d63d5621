// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulation/ngspice.h"

#include <ngspice/sharedspice.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <clocale>
#include <deque>
#include <dlfcn.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

// The library is opened at the first run, not at start-up: the window and the
// command line start without it, a missing library is a message rather than a
// program that does not start, and after ngspice asks for a controlled exit (its
// state is then unusable) it can be closed and opened afresh.
const char *const kLibrary = "libngspice.so.0";

struct Api {
    void *handle = nullptr;
    decltype(&ngSpice_Init) init = nullptr;
    decltype(&ngSpice_Command) command = nullptr;
    decltype(&ngSpice_Circ) circ = nullptr;
    decltype(&ngGet_Vec_Info) vecInfo = nullptr;
    decltype(&ngSpice_running) running = nullptr;
};

enum class Thread { NotStarted, Running, Ended };

struct Session {
    std::mutex run; // one run at a time, from whatever thread
    Api api;
    std::atomic<bool> exited{false}; // ngspice asked to be detached

    // Shared with ngspice's threads through the callbacks.
    std::atomic<Thread> thread{Thread::NotStarted};
    std::atomic<const TransientRun *> current{nullptr};
    std::atomic<bool> enough{false};
    std::mutex text;
    std::deque<std::string> errors; // ngspice's stderr lines of this run
    std::mutex values;
    std::vector<int> index; // watched vector -> position in ngspice's data
    std::vector<double> last;
    std::vector<double> scratch; // ngspice's thread only
};

Session &S() {
    // Never destroyed: ngspice's threads may call back while the program exits.
    static Session *s = new Session;
    return *s;
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// ngspice's console output: kept for the message of a failed run, never printed.
int SendChar(char *line, int, void *) {
    if (!line)
        return 0;
    std::string s(line);
    if (s.rfind("stderr ", 0) != 0)
        return 0;
    Session &ss = S();
    std::lock_guard lock(ss.text);
    ss.errors.push_back(s.substr(7));
    if (ss.errors.size() > 20)
        ss.errors.pop_front();
    return 0;
}

int SendStat(char *, int, void *) {
    return 0;
}

int ControlledExit(int, NG_BOOL, NG_BOOL, int, void *) {
    S().exited = true;
    return 0;
}

int SendData(pvecvaluesall data, int, int, void *) {
    Session &s = S();
    const TransientRun *run = s.current.load();
    if (!run || !data)
        return 0;
    std::lock_guard lock(s.values);
    if (s.index.empty()) {
        s.index.assign(run->watched.size(), -1);
        for (int i = 0; i < data->veccount; ++i) {
            const std::string name = Lower(data->vecsa[i]->name);
            for (std::size_t w = 0; w < run->watched.size(); ++w)
                if (name == Lower(run->watched[w]))
                    s.index[w] = i;
        }
        s.last.assign(run->watched.size(), 0);
    }
    for (std::size_t w = 0; w < s.index.size(); ++w)
        s.last[w] =
            s.index[w] >= 0 && s.index[w] < data->veccount ? data->vecsa[s.index[w]]->creal : 0;
    if (run->onPoint && run->onPoint(s.last))
        s.enough = true;
    return 0;
}

int SendInitData(pvecinfoall, int, void *) {
    return 0;
}

int BackgroundThread(NG_BOOL notRunning, int, void *) {
    S().thread = notRunning ? Thread::Ended : Thread::Running;
    return 0;
}

void Close(Api &api) {
    if (api.handle)
        dlclose(api.handle);
    api = Api{};
}

void Load(Session &s) {
    if (s.api.handle && !s.exited)
        return;
    Close(s.api);
    s.exited = false;
    // ngspice runs the commands of a .spiceinit in the current folder at start:
    // a folder the user merely opened must not run commands in our process.
    if (access(".spiceinit", F_OK) == 0)
        throw NgSpiceError("В текущей папке есть файл .spiceinit: ngspice выполнил бы его "
                           "команды, поэтому моделирование не запущено. Запустите программу из "
                           "другой папки.");
    Api api;
    api.handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!api.handle)
        throw NgSpiceError("Не удалось загрузить библиотеку ngspice (" + std::string(kLibrary) +
                           "): установите пакет libngspice0.");
    const auto sym = [&](auto &fn, const char *name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(api.handle, name));
        if (!fn) {
            Close(api);
            throw NgSpiceError("В библиотеке ngspice нет функции " + std::string(name) + ".");
        }
    };
    sym(api.init, "ngSpice_Init");
    sym(api.command, "ngSpice_Command");
    sym(api.circ, "ngSpice_Circ");
    sym(api.vecInfo, "ngGet_Vec_Info");
    sym(api.running, "ngSpice_running");
    if (api.init(SendChar, SendStat, ControlledExit, SendData, SendInitData, BackgroundThread,
                 nullptr) != 0) {
        Close(api);
        throw NgSpiceError("Библиотека ngspice не запустилась.");
    }
    s.api = api;
}

void Command(Session &s, const char *command) {
    std::string c(command);
    s.api.command(c.data());
}

std::string Errors(Session &s) {
    std::lock_guard lock(s.text);
    std::string out;
    for (const std::string &line : s.errors) {
        if (!out.empty())
            out += "\n";
        out += line;
    }
    return out;
}

bool HasError(Session &s) {
    std::lock_guard lock(s.text);
    for (const std::string &line : s.errors) {
        const std::string l = Lower(line);
        if (l.find("error") != std::string::npos || l.find("too small") != std::string::npos ||
            l.find("aborted") != std::string::npos)
            return true;
    }
    return false;
}

// Halts the background thread and waits for it to end.
void Halt(Session &s) {
    Command(s, "bg_halt");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((s.thread != Thread::Ended || s.api.running()) &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// bg_run returns before its thread has begun; until then neither a halt nor the
// removal of the circuit may come. False when it never begins.
bool WaitForStart(Session &s) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (s.thread == Thread::NotStarted) {
        if (std::chrono::steady_clock::now() > until || s.exited)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

} // namespace

bool NgSpiceRunning() {
    Session &s = S();
    // A run holds the lock for as long as it lasts: then ngspice is busy.
    std::unique_lock lock(s.run, std::try_to_lock);
    if (!lock.owns_lock())
        return true;
    return s.api.handle && s.api.running();
}

bool NgSpiceStarted() {
    Session &s = S();
    std::unique_lock lock(s.run, std::try_to_lock);
    return !lock.owns_lock() || s.api.handle != nullptr;
}

TransientResult RunTransient(const TransientRun &run) {
    using Clock = std::chrono::steady_clock;
    Session &s = S();
    std::lock_guard lock(s.run);
    Load(s);

    {
        std::lock_guard l(s.text);
        s.errors.clear();
    }
    {
        std::lock_guard l(s.values);
        s.index.clear();
        s.last.assign(run.watched.size(), 0);
    }
    s.enough = false;
    s.thread = Thread::NotStarted;
    s.current = &run;

    TransientResult result;
    // Whatever happens below, nothing stays loaded or running.
    struct Cleanup {
        Session &s;
        ~Cleanup() {
            s.current = nullptr;
            if (s.api.handle && !s.exited) {
                Command(s, "remcirc");
                Command(s, "destroy all");
            }
        }
    } cleanup{s};

    // ngspice reads the netlist on this thread; a window has set the user's locale
    // for the process, and a decimal comma must not change how "0.5" reads.
    struct CLocale {
        locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
        locale_t previous = c ? uselocale(c) : nullptr;
        ~CLocale() {
            if (c) {
                uselocale(previous);
                freelocale(c);
            }
        }
    } cLocale;
    std::vector<std::string> lines = run.netlist;
    std::vector<char *> pointers;
    pointers.reserve(lines.size() + 1);
    for (std::string &line : lines)
        pointers.push_back(line.data());
    pointers.push_back(nullptr);
    if (s.api.circ(pointers.data()) != 0 || HasError(s) || s.exited) {
        result.error = Errors(s);
        return result;
    }

    const Clock::time_point start = Clock::now();
    Command(s, "bg_run");
    if (!WaitForStart(s)) {
        result.end = TransientResult::End::Failed;
        result.error = Errors(s);
        return result;
    }
    bool halted = false;
    for (;;) {
        if (s.thread == Thread::Ended)
            break;
        if (s.exited) {
            result.end = TransientResult::End::Failed;
            halted = true;
            break;
        }
        const auto halt = [&](TransientResult::End end) {
            Halt(s);
            result.end = end;
            halted = true;
        };
        if (run.stop.stop_requested()) {
            halt(TransientResult::End::Stopped);
            break;
        }
        if (s.enough) {
            halt(TransientResult::End::Enough);
            break;
        }
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        if (elapsed > run.wallSeconds) {
            halt(TransientResult::End::WallTime);
            break;
        }
        if (run.onPoll) {
            std::vector<double> last;
            {
                std::lock_guard l(s.values);
                last = s.last;
            }
            run.onPoll(last);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!halted)
        result.end = HasError(s) ? TransientResult::End::Failed : TransientResult::End::Finished;
    if (result.end == TransientResult::End::Failed)
        result.error = Errors(s);
    if (s.exited)
        return result;

    for (const std::string &name : run.read) {
        std::string n = name;
        pvector_info info = s.api.vecInfo(n.data());
        if (info && info->v_realdata && info->v_length > 0)
            result.vectors[name].assign(info->v_realdata, info->v_realdata + info->v_length);
    }
    return result;
}
