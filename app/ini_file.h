// CIniFile: a thin accessor for "vellum.ini" beside the executable: reads through the private-profile
// functions, writes through a checked handle in the profile writer's format.
#pragma once

#include <cstdint>
#include <string>

class CIniFile {
public:
    explicit CIniFile(std::wstring path);

    // out = GetPrivateProfileInt(section, key, -1); a missing key or file gives -1. Returns 0, or
    // the value itself when it is negative.
    int ReadInt(const wchar_t* section, const wchar_t* key, int& out) const;
    // -1 without touching buffer when the file did not exist when this accessor was made; else 0
    // when at least one character was copied, -1 when none was.
    int ReadString(const wchar_t* section, const wchar_t* key, wchar_t* buffer, unsigned size) const;
    // Sets the key as WritePrivateProfileStringW would; 0 on success, -1 on failure. A file that is a
    // link (reparse point) or has more than one name (hard link) is refused and stays untouched.
    int WriteString(const wchar_t* section, const wchar_t* key, const wchar_t* text) const;

    // The statistics rule: a zero-filled 50-character buffer, then a signed 64-bit decimal
    // conversion; a missing file or key and text that is not a number all read as 0.
    int64_t ReadInt64(const wchar_t* section, const wchar_t* key) const;
    // Formats with "%I64d"; the result of the write, as WriteString.
    int WriteInt64(const wchar_t* section, const wchar_t* key, int64_t value) const;

    const std::wstring& Path() const noexcept { return path_; }
    bool Exists() const noexcept { return exists_; }

private:
    std::wstring path_;
    bool exists_;
};

// Signed 64-bit decimal conversion: skips leading white space, accepts one sign, stops at the
// first non-digit; 0 when no digit leads. Saturates instead of overflowing.
int64_t ParseSignedDecimal64(const wchar_t* text);

// "<executable folder>\vellum.ini"; empty when the executable's folder is unknown, and an accessor
// made with an empty path reads every value as missing and writes nothing.
std::wstring VellumIniPath();

namespace vellum {
inline constexpr const wchar_t* kFreeMemSection = L"FreeMem";
inline constexpr const wchar_t* kFreeSizeKey = L"FreeSize";
inline constexpr const wchar_t* kFreeTimeKey = L"FreeTime";
inline constexpr const wchar_t* kLastFreeSizeKey = L"LastFreeSize";
inline constexpr const wchar_t* kPerfOptSection = L"perfopt";
inline constexpr const wchar_t* kCheckKey = L"check";
// The UI language: "en" or "zh"; missing or anything else, the user's UI language decides.
inline constexpr const wchar_t* kUiSection = L"ui";
inline constexpr const wchar_t* kLanguageKey = L"language";
}  // namespace vellum
