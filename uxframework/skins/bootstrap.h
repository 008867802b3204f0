// UxBootstrap: fills the framework's tables at start-up, before any window is made.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// Uses `skinFolder` for file overrides when it is given and exists; chooses the UI language from
// the user's UI language and `languageSetting` (ChooseUiLanguage: "en", "zh", anything else
// automatic), which picks the built-in resources' language and the default font; then loads the
// skins (100), styles (101) and strings (102: the built-in table of that language, the skin
// folder's "102.xml" over it). A table that fails to load is left as it is; the program still
// starts.
void UxBootstrap(const std::wstring& skinFolder, std::wstring_view languageSetting = {});
// The same for a given user UI language (tests).
void UxBootstrapFor(const std::wstring& skinFolder, LANGID userUiLanguage, std::wstring_view languageSetting);
