// The "%strN%" markers that layout texts use to refer to the string table, replaced by the texts
// they name. No Windows header: the fuzz harnesses build it natively.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The longest text substitution may make: markers may not grow a text past this many characters
// (a text already longer may stay as long as it is).
constexpr std::size_t kMaxSubstitutedTextLength = 65536;

// Replaces every "%strN%" marker (N a positive decimal, ended by the next "%" after it) with text N
// from `lookup` (nothing when it answers null). A marker whose number is not positive, or that has
// no closing "%", ends the substitution and the rest stays as written. Text put in by a marker is
// not searched again. Nothing when the result would be longer than the larger of `maxLength` and
// the text's own length: a few markers naming a long text must not multiply it.
std::optional<std::wstring> SubstituteStringMarkers(std::wstring_view text,
                                                    const std::function<const wchar_t*(int)>& lookup,
                                                    std::size_t maxLength = kMaxSubstitutedTextLength);
