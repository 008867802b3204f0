// Texts of the string table filled with their arguments without printf, and the check of which
// arguments a text takes. String tables can be replaced by files in the skin folder, so their texts
// are never used as printf formats. No Windows header: the fuzz harnesses build it natively.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// A string-table text with its arguments put in, in order: each "%s", "%d", "%i" or "%u" (the
// number conversions also with the length "l", "ll" or "I64", as in "%I64u") takes the next
// argument's text, and "%%" is one "%". Any other "%" stays as written, a conversion without an
// argument left becomes empty, and argument texts are never read for conversions.
std::wstring FormatTableText(std::wstring_view pattern, std::initializer_list<std::wstring_view> arguments);
std::wstring FormatTableText(std::wstring_view pattern, const std::vector<std::wstring>& arguments);

// The conversions FormatTableText fills in `pattern`, in order: 's' for a text, 'd' for a number
// ("%d", "%i", "%u" with any of the lengths). False when the pattern holds a "%" that is neither
// "%%" nor such a conversion (a width, a flag, a precision, "%n", a "%" at the end, ...).
bool TableTextConversions(std::wstring_view pattern, std::string& kinds);

// Whether `pattern` takes exactly the conversions `expected` ("ddds": three numbers, then a text)
// and nothing else that looks like one.
bool TableTextTakes(std::wstring_view pattern, std::string_view expected);
