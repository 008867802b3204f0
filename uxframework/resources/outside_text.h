// Text from outside the program (window titles, program and file names, paths, descriptions) made
// safe to show among the program's own texts. No Windows header: the fuzz harnesses build it natively.
#pragma once

#include <string>
#include <string_view>

// The bidi isolate that wraps outside text (U+2068 FIRST STRONG ISOLATE ... U+2069 POP DIRECTIONAL
// ISOLATE), and what stands in for a directional control inside it.
constexpr wchar_t kUxFirstStrongIsolate = 0x2068;
constexpr wchar_t kUxPopDirectionalIsolate = 0x2069;
constexpr wchar_t kUxReplacementCharacter = 0xFFFD;

// `text` as it is shown: wrapped in a first-strong isolate, so its direction neither takes from nor
// gives to the text around it. Inside, every explicit directional control (the embeddings and
// overrides U+202A-U+202E, the isolates U+2066-U+2069) becomes U+FFFD: an override would still
// reverse the text within the isolate ("...gnp.exe" read as "exe.png"), and a stray U+2069 would
// end the isolate early. Line breaks (CR, LF, VT, FF, U+0085, U+2028, U+2029) become spaces, so the
// text stays on the line it is put in. Empty text stays empty.
std::wstring UxOutsideText(std::wstring_view text);

// Whether `c` opens a bidi isolate (U+2066 LRI, U+2067 RLI, U+2068 FSI).
constexpr bool UxOpensIsolate(wchar_t c) { return c >= 0x2066 && c <= 0x2068; }
