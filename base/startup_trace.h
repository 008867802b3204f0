// Time stamps of the program's start for the benchmark's start-up profile: recorded only when the
// environment variable QMO_STARTUP_TRACE names a file, otherwise one look at the environment.
#pragma once

namespace base {

// Records that a step of the start is over (any thread; a literal, kept by pointer; at most 64).
void StartupMark(const char* step);

// Writes the steps recorded so far to the file, once: one line a step, "milliseconds since the
// process was created, thread (main or other), step".
void StartupTraceWrite();

}  // namespace base
