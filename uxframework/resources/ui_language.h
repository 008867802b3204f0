// The language of the user interface: which built-in string table (and which fonts) the program
// uses, chosen once at start from the user's UI language and an optional setting.
#pragma once

#include <windows.h>

#include <functional>
#include <string_view>

enum class UxUiLanguage { kEnglish, kChinese };

// The setting wins when it names a language ("en" or "zh", ASCII case and surrounding blanks
// ignored); any other value, an empty one included, leaves the choice to the user's UI language:
// every Chinese UI language (any sub-language) gets Chinese, all others English.
UxUiLanguage ChooseUiLanguage(LANGID userUiLanguage, std::wstring_view setting) noexcept;

// The language the built-in resources of a UI language are compiled in under.
LANGID UxResourceLanguage(UxUiLanguage language) noexcept;

// The face of the default font for a UI language. English: "Tahoma". Chinese: the first installed
// of "Microsoft YaHei UI", "Microsoft YaHei" (Windows' own Chinese UI faces, with a real bold) and
// "WenQuanYi Micro Hei": Tahoma borrows its Chinese glyphs through font linking, and at 12 pixels
// those come out jagged and, made bold, smudged; a Chinese face draws them smoothly. When none is
// installed, "Tahoma".
const wchar_t* UxUiFontFace(UxUiLanguage language, const std::function<bool(const wchar_t* face)>& installed);

// Whether a font family of that face name is installed (EnumFontFamiliesEx on the screen).
bool UxIsFontInstalled(const wchar_t* face);

// The UI language chosen at start (UxBootstrap); English until then.
UxUiLanguage UxCurrentUiLanguage() noexcept;
void UxSetCurrentUiLanguage(UxUiLanguage language) noexcept;
