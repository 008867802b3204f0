/*
 * Derives file paths from a module's own location, with an empty string standing for an unknown
 * path at each step.
 */
#include "base/module_path.h"

namespace base {

namespace {

bool IsSeparator(wchar_t c) noexcept { return c == L'\\' || c == L'/'; }

}  // namespace

std::wstring ModuleFileName(HMODULE module) {
    wchar_t buffer[MAX_PATH + 1] = {};
    const DWORD length = ::GetModuleFileNameW(module, buffer, MAX_PATH);
    // A cut name returns the full buffer size, so with MAX_PATH at 260 the longest accepted path
    // has 259 characters.
    if (length == 0 || length >= MAX_PATH) return {};
    std::wstring path(buffer, length);
    if (!IsFullyQualifiedPath(path)) return {};
    return path;
}

std::wstring ModuleFolder(HMODULE module) {
    std::wstring path = ModuleFileName(module);
    const size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return {};
    // "C:\a.exe" leaves "C:", which is drive-relative by itself; JoinPath puts the backslash back.
    path.resize(slash);
    return path;
}

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
    if (folder.empty()) return {};
    if (IsSeparator(folder.back())) return folder + name;
    return folder + L'\\' + name;
}

bool IsFullyQualifiedPath(std::wstring_view path) noexcept {
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) return true;
    // The size test comes first because the return below reads path[2].
    const bool driveLetter =
        path.size() >= 3 && ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
    return driveLetter && path[1] == L':' && IsSeparator(path[2]);
}

}  // namespace base
