// SPDX-License-Identifier: GPL-3.0-or-later
// The floor for the command line's speed: a program that links Qt Core alone and
// prints one line.
#include <QtGlobal>

#include <cstdio>

int main() {
    std::printf("Qt %s\n", qVersion());
    return 0;
}
