// SPDX-License-Identifier: GPL-3.0-or-later
// ngspice's shared library, one transient run at a time. The library is a
// process-wide singleton and not re-entrant: every run holds one mutex, and the
// circuit and its plots are removed after it.
#pragma once

#include <functional>
#include <map>
#include <span>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

// A failure of the library itself (missing, refused to start); what() is Russian.
class NgSpiceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TransientRun {
    // What the run is for ("steady", "noload", "mains_high", "inrush"): the runner
    // does not need it; a made-up runner in the tests answers by it.
    std::string purpose;
    double stopTime = 0;              // s: as the .tran line has it
    std::vector<std::string> netlist; // title first, with .tran, ending in .end
    // Vectors handed to onPoint for every accepted time point, in this order, as
    // ngspice names them ("time", a node name, "vd1#branch").
    std::vector<std::string> watched;
    // On ngspice's own thread, for each point: true when the run has seen enough.
    // It must not block.
    std::function<bool(std::span<const double> values)> onPoint;
    // On the calling thread, every few milliseconds, with the last watched values.
    std::function<void(std::span<const double> values)> onPoll;
    std::stop_token stop;          // a request halts the run
    double wallSeconds = 30;       // the run is halted after this much wall time
    std::vector<std::string> read; // vectors copied back after the run
};

struct TransientResult {
    enum class End { Finished, Enough, Stopped, WallTime, Failed };
    End end = End::Failed;
    std::string error; // ngspice's own error lines, for the message
    std::map<std::string, std::vector<double>> vectors;
};

// Runs the netlist in ngspice's background thread and waits for its end. Throws
// NgSpiceError when the library cannot be loaded or started. When it returns,
// no simulation is running and no circuit is loaded.
TransientResult RunTransient(const TransientRun &run);

// The transient analysis as the check is given it: RunTransient, or a stand-in
// that makes waveforms up.
using TransientRunner = std::function<TransientResult(const TransientRun &)>;

// True while a run is going or ngspice's background thread runs (for the tests: a
// stopped run must leave none behind).
bool NgSpiceRunning();

// True once this process has started ngspice.
bool NgSpiceStarted();
