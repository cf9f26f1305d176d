#pragma once

// What this process costs the machine, read from the system.

// Resident set size of this process in KiB (VmRSS); -1 when unknown.
long RssKiB();
// CPU seconds (user + system, all threads) this process has used so far.
double ProcessCpuSeconds();
// CPU seconds (user + system) the calling thread has used so far: the
// window's own share, without a module served on a thread beside it.
double ThreadCpuSeconds();
