#include "app/ini_file.h"

#include <windows.h>
#include <shlwapi.h>

#include <utility>

#include "app/ini_number.h"
#include "base/module_path.h"
#include "base/strings.h"

// An empty path is an unknown one (the program's folder could not be told): the profile functions
// would take it as a file of the Windows folder, so no call is made with it.
CIniFile::CIniFile(std::wstring path)
    : path_(std::move(path)), exists_(!path_.empty() && ::PathFileExistsW(path_.c_str()) != FALSE) {}

int CIniFile::ReadInt(const wchar_t* section, const wchar_t* key, int& out) const {
    if (path_.empty()) {
        out = -1;  // as for a missing file
        return out;
    }
    out = static_cast<int>(::GetPrivateProfileIntW(section, key, -1, path_.c_str()));
    return out < 0 ? out : 0;
}

int CIniFile::ReadString(const wchar_t* section, const wchar_t* key, wchar_t* buffer, unsigned size) const {
    if (!exists_) return -1;
    const DWORD copied = ::GetPrivateProfileStringW(section, key, nullptr, buffer, size, path_.c_str());
    return copied > 0 ? 0 : -1;
}

int CIniFile::WriteString(const wchar_t* section, const wchar_t* key, const wchar_t* text) const {
    if (path_.empty()) return -1;
    return ::WritePrivateProfileStringW(section, key, text, path_.c_str()) ? 0 : -1;
}

int64_t CIniFile::ReadInt64(const wchar_t* section, const wchar_t* key) const {
    wchar_t buffer[ini_number::kBufferChars] = {};
    ReadString(section, key, buffer, ini_number::kBufferChars);
    return ini_number::ReadStatisticsValue(buffer, ini_number::kBufferChars);
}

int CIniFile::WriteInt64(const wchar_t* section, const wchar_t* key, int64_t value) const {
    const std::wstring text = base::FormatW(L"%I64d", static_cast<long long>(value));
    return WriteString(section, key, text.c_str());
}

int64_t ParseSignedDecimal64(const wchar_t* text) { return ini_number::ParseSignedDecimal64(text); }

std::wstring VellumIniPath() { return base::JoinPath(base::ModuleFolder(), L"vellum.ini"); }
