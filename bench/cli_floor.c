/* SPDX-License-Identifier: GPL-3.0-or-later */
/* The floor for the command line's speed: a C program that prints one line. */
#include <stdio.h>

int main(void) {
    puts("timbral floor");
    return 0;
}
