// SPDX-License-Identifier: GPL-3.0-or-later
// timbral-spread: the worker of the Monte Carlo runs. It is started by the program
// that runs the spread, with its end of a socket as fd 3, and runs what it is sent
// until the socket closes. ngspice is loaded here, once per process.
#include "parts/spread.h"

int main() {
    return SpreadWorkerMain(3, 3);
}
