// SPDX-License-Identifier: GPL-3.0-or-later
// How many processors the work of this process may spread over. Plain C++ over
// Linux's affinity call.
#pragma once

// The processors this process may run on (taskset, cgroups), not all of the
// machine's; at least one.
unsigned UsableCores();
