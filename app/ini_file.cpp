#include "app/ini_file.h"

#include <windows.h>
#include <shlwapi.h>

#include <climits>
#include <utility>

#include "base/module_path.h"
#include "base/strings.h"

CIniFile::CIniFile(std::wstring path) : path_(std::move(path)), exists_(::PathFileExistsW(path_.c_str()) != FALSE) {}

int CIniFile::ReadInt(const wchar_t* section, const wchar_t* key, int& out) const {
    out = static_cast<int>(::GetPrivateProfileIntW(section, key, -1, path_.c_str()));
    return out < 0 ? out : 0;
}

int CIniFile::ReadString(const wchar_t* section, const wchar_t* key, wchar_t* buffer, unsigned size) const {
    if (!exists_) return -1;
    const DWORD copied = ::GetPrivateProfileStringW(section, key, nullptr, buffer, size, path_.c_str());
    return copied > 0 ? 0 : -1;
}

int CIniFile::WriteString(const wchar_t* section, const wchar_t* key, const wchar_t* text) const {
    return ::WritePrivateProfileStringW(section, key, text, path_.c_str()) ? 0 : -1;
}

int64_t CIniFile::ReadInt64(const wchar_t* section, const wchar_t* key) const {
    wchar_t buffer[50] = {};
    ReadString(section, key, buffer, 50);
    return ParseSignedDecimal64(buffer);
}

int CIniFile::WriteInt64(const wchar_t* section, const wchar_t* key, int64_t value) const {
    const std::wstring text = base::FormatW(L"%I64d", static_cast<long long>(value));
    return WriteString(section, key, text.c_str());
}

int64_t ParseSignedDecimal64(const wchar_t* text) {
    if (!text) return 0;
    while (*text == L' ' || (*text >= L'\t' && *text <= L'\r')) ++text;
    bool negative = false;
    if (*text == L'+' || *text == L'-') {
        negative = *text == L'-';
        ++text;
    }
    // Accumulate as a negative number so INT64_MIN is reachable, saturating on overflow.
    int64_t value = 0;
    for (; *text >= L'0' && *text <= L'9'; ++text) {
        const int digit = *text - L'0';
        if (value < (INT64_MIN + digit) / 10) {
            value = INT64_MIN;
            while (*text >= L'0' && *text <= L'9') ++text;
            break;
        }
        value = value * 10 - digit;
    }
    if (negative) return value;
    return value == INT64_MIN ? INT64_MAX : -value;
}

std::wstring VellumIniPath() { return base::JoinPath(base::ModuleFolder(), L"vellum.ini"); }
