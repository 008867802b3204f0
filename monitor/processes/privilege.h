// Enabling the debug privilege of this process, for opening other users' and system processes.
#pragma once

// Enables "SeDebugPrivilege" in the process token. True only when the token could be opened, the
// privilege looked up and actually assigned (not ERROR_NOT_ALL_ASSIGNED). The privilege stays
// enabled for the rest of the run; the token handle is closed in every case.
bool EnableDebugPrivilege();
