// SPDX-License-Identifier: GPL-3.0-or-later
#include "design.h"

Design InductiveDesign(int scheme, const RectifierInput &in) {
    Design d;
    d.result = ComputeInductive(scheme, in);
    d.scheme = scheme;
    d.rectifier = in;
    return d;
}

Design CapacitiveDesign(int scheme, const RectifierInput &in) {
    Design d;
    d.result = ComputeCapacitive(scheme, in);
    d.scheme = scheme;
    d.rectifier = in;
    return d;
}

Design RectFormDesign(int reaction, int scheme, const RectifierInput &in, double Q) {
    Design d;
    d.result = ComputeRectForm(RectFormInductive(reaction), scheme, in, Q);
    d.scheme = scheme;
    d.reaction = reaction;
    d.rectifier = in;
    d.Q = Q;
    return d;
}

Design StabilizerDesign(StabilizerType type, const StabilizerInput &in) {
    Design d;
    d.result = ComputeStabilizer(in, type);
    d.stabilizer = in;
    d.type = type;
    return d;
}

bool IsStabilizer(const Design &d) {
    return std::holds_alternative<StabilizerCalculation>(d.result);
}
