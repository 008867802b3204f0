// UxBootstrap: fills the framework's tables at start-up, before any window is made.
#pragma once

#include <string>

// Uses `skinFolder` for file overrides when it is given and exists, sets the default font
// ("Tahoma", -12), then loads the skins (100), styles (101) and strings (102). A table that fails
// to load is left as it is; the program still starts.
void UxBootstrap(const std::wstring& skinFolder);
