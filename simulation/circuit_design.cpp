// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulation/circuit_design.h"

CircuitDesign InductiveDesign(int scheme, const RectifierInput &in) {
    CircuitDesign d;
    d.result = ComputeInductive(scheme, in);
    d.scheme = scheme;
    d.rectifier = in;
    return d;
}

CircuitDesign CapacitiveDesign(int scheme, const RectifierInput &in) {
    CircuitDesign d;
    d.result = ComputeCapacitive(scheme, in);
    d.scheme = scheme;
    d.rectifier = in;
    return d;
}

CircuitDesign RectFormDesign(int reaction, int scheme, const RectifierInput &in, double Q) {
    CircuitDesign d;
    d.result = ComputeRectForm(RectFormInductive(reaction), scheme, in, Q);
    d.scheme = scheme;
    d.reaction = reaction;
    d.rectifier = in;
    d.Q = Q;
    return d;
}

CircuitDesign StabilizerDesign(StabilizerType type, const StabilizerInput &in) {
    CircuitDesign d;
    d.result = ComputeStabilizer(in, type);
    d.stabilizer = in;
    d.type = type;
    return d;
}

bool IsStabilizer(const CircuitDesign &d) {
    return std::holds_alternative<StabilizerCalculation>(d.result);
}
