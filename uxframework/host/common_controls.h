// The common controls library, which only the tooltip windows need. It is not linked: loading it
// is a good part of a process's start under some systems, and no window needs it before the
// pointer first moves over one.
#pragma once

// Loads the library (the version the program's manifest names) and registers its window classes
// once per process; whether they are there. Safe from any thread.
bool UxEnsureCommonControls();

// Loads it on a thread of its own, so that the first tooltip does not wait for it on the UI thread.
// Once per process; later calls do nothing.
void UxPrepareCommonControls();
