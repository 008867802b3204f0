#include "app/ini_file.h"

#include <windows.h>
#include <shlwapi.h>

#include <cstring>
#include <string>
#include <utility>

#include "app/ini_number.h"
#include "app/ini_text.h"
#include "base/module_path.h"
#include "base/plain_file.h"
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

namespace {

// Far more than the program's few keys; a bigger file is not rewritten.
constexpr LONGLONG kMaxIniBytes = 1 << 20;

std::string Narrow(const wchar_t* text) {
    const int length = static_cast<int>(::wcslen(text));
    if (length == 0) return std::string();
    const int bytes = ::WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return std::string();
    std::string narrow(static_cast<size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text, length, narrow.data(), bytes, nullptr, nullptr);
    return narrow;
}

bool ReadWhole(HANDLE file, std::string& bytes) {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file, &size) || size.QuadPart < 0 || size.QuadPart > kMaxIniBytes) return false;
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    return bytes.empty() ||
           (::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) && read == bytes.size());
}

bool ReplaceWhole(HANDLE file, const std::string& bytes) {
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return false;
    DWORD written = 0;
    if (!bytes.empty() && (!::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
                           written != bytes.size())) {
        return false;
    }
    return ::SetEndOfFile(file) != FALSE;
}

}  // namespace

// Written here rather than by WritePrivateProfileStringW, which opens the path as it finds it: where
// the program's folder is writable by others, a link planted as "vellum.ini" would make the
// elevated program rewrite any file. The file is taken only as a plain file with one name, held
// without sharing while it is read and rewritten, and changed exactly as the profile writer would.
int CIniFile::WriteString(const wchar_t* section, const wchar_t* key, const wchar_t* text) const {
    if (path_.empty() || !section || !key || !text) return -1;
    base::UniqueFile file = base::OpenPlainFile(path_, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
    if (!file && ::GetLastError() == ERROR_FILE_NOT_FOUND) {
        file = base::OpenPlainFile(path_, GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
    }
    if (!file) return -1;
    std::string bytes;
    if (!ReadWhole(file.Get(), bytes)) return -1;

    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        // UTF-16LE with its byte-order mark: edited in UTF-16 units.
        std::wstring units((bytes.size() - 2) / sizeof(wchar_t), L'\0');
        if (!units.empty()) std::memcpy(units.data(), bytes.data() + 2, units.size() * sizeof(wchar_t));
        const std::string oddByte = bytes.substr(2 + units.size() * sizeof(wchar_t));
        units = ini_text::SetValue<wchar_t>(std::move(units), section, key, text);
        std::string out = bytes.substr(0, 2);
        out.append(reinterpret_cast<const char*>(units.data()), units.size() * sizeof(wchar_t));
        out += oddByte;
        return ReplaceWhole(file.Get(), out) ? 0 : -1;
    }
    bytes = ini_text::SetValue<char>(std::move(bytes), Narrow(section), Narrow(key), Narrow(text));
    return ReplaceWhole(file.Get(), bytes) ? 0 : -1;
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
