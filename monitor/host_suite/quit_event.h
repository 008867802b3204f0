// The host suite's quit request: the named event the suite sets to make the program quit, made so
// that only SYSTEM and administrators may set it.
#pragma once

#include <string>

#include "base/handle.h"

class CDebugLog;

// Creates the auto-reset quit event `name` (initially not set) with a descriptor that lets only
// SYSTEM and administrators use it. An event of that name that already exists is taken only when its
// owner is SYSTEM or the Administrators group; one owned by anybody else could be set by its owner at
// will, so it is refused with a line in the log and the program does without the quit request
// (invalid handle). Also invalid when the event cannot be made.
base::UniqueHandle CreateHostQuitEvent(const std::wstring& name, CDebugLog& log);
