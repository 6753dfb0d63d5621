// SPDX-License-Identifier: GPL-3.0-or-later
// The designed circuit as an ngspice netlist: ideal sources of the calculated
// secondary EMF, the resistances the calculation assumes, the diodes, the filter
// and the load; or, for a stabilizer, an ideal switch with its choke, capacitors
// and load.
#pragma once

#include "simulation/circuit_design.h"

#include <stdexcept>
#include <string>
#include <vector>

enum class DiodeModel {
    Method,  // near-ideal diodes with the drop or resistance the calculation assumes
    Silicon, // a public model of a common rectifier (or Schottky) diode
};

// Raised when a design cannot be simulated (a part value that is not a positive
// finite number); what() is the Russian message for the user.
class CircuitError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Circuit {
    // Title, elements and models; the analysis and .end are the runner's.
    std::vector<std::string> lines;
    // Nodes and ammeters (zero-volt sources) as the measurements read them.
    std::string outPlus = "outp", outMinus = "0";
    std::string diodeAnode, diodeCathode; // the measured diode's terminals
    std::string diodeAmmeter;             // in series with that diode
    std::string currentAmmeter;           // a secondary winding, or the switch
    std::string chokeAmmeter;             // stabilizers only
    double period = 0;                    // s: the window the steady state is judged over
    double rippleFrequency = 0;           // Hz: where the ripple's first harmonic is taken
    double switchPeriod = 0;              // s: stabilizers only
    double maxStep = 0;                   // s: largest time step of the transient analysis
    std::string diodeName;                // the diode as the user should see it
    std::string options;                  // further .options of the analysis
};

// The circuit of the design with the given diodes. Throws CircuitError when a
// part value is not a positive finite number.
Circuit BuildCircuit(const CircuitDesign &design, DiodeModel diodes);

// The frequency of the input voltage ripple of a stabilizer: its supply is taken
// to be a full-wave rectifier on 50 Hz mains.
inline constexpr double kStabilizerInputRippleHz = 100;

// A number as ngspice reads it, whatever the process locale.
std::string SpiceNumber(double v);
