// Resource lookup: skin-folder file first, then the module's resource.
#include "uxframework/resources/res_loader.h"

#include <cstring>

#include "base/handle.h"
#include "base/strings.h"

namespace {

std::wstring& SkinFolder() {
    static std::wstring folder;
    return folder;
}

HMODULE& ResourceModule() {
    static HMODULE module = nullptr;
    return module;
}

}  // namespace

void UxResLoader::SetSkinFolder(const std::wstring& folder) {
    std::wstring value = folder;
    while (!value.empty() && (value.back() == L'\\' || value.back() == L'/')) value.pop_back();
    SkinFolder() = value;
}

const std::wstring& UxResLoader::GetSkinFolder() { return SkinFolder(); }

void UxResLoader::SetModule(HMODULE module) { ResourceModule() = module; }

HMODULE UxResLoader::GetModule() { return ResourceModule() ? ResourceModule() : ::GetModuleHandleW(nullptr); }

bool UxResLoader::LoadData(unsigned id, const wchar_t* type, std::vector<char>& bytes) {
    if (!type) return false;
    const std::wstring& folder = SkinFolder();
    if (!folder.empty()) {
        const std::wstring path = base::FormatW(L"%s\\%u.%s", folder.c_str(), id, type);
        if (LoadFile(path, bytes)) return true;
    }
    return LoadResource(id, type, bytes);
}

bool UxResLoader::LoadFile(const std::wstring& path, std::vector<char>& bytes) {
    base::UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.Get(), &size)) return false;
    // An empty or oversized file falls back to the resource; the limit also keeps the size within
    // one ReadFile call and within size_t on 32-bit builds.
    if (size.QuadPart <= 0 || static_cast<unsigned long long>(size.QuadPart) > kMaxFileSize) return false;
    const DWORD wanted = static_cast<DWORD>(size.QuadPart);
    std::vector<char> data(static_cast<std::size_t>(wanted) + 1, '\0');
    DWORD read = 0;
    if (!::ReadFile(file.Get(), data.data(), wanted, &read, nullptr) || read != wanted) return false;
    bytes.swap(data);
    return true;
}

bool UxResLoader::LoadResource(unsigned id, const wchar_t* type, std::vector<char>& bytes) {
    if (id > 0xFFFF) return false;
    HMODULE module = GetModule();
    HRSRC info = ::FindResourceW(module, MAKEINTRESOURCEW(id), type);
    if (!info) return false;
    const DWORD size = ::SizeofResource(module, info);
    if (size == 0) return false;
    HGLOBAL loaded = ::LoadResource(module, info);
    if (!loaded) return false;
    const void* data = ::LockResource(loaded);
    if (!data) return false;
    std::vector<char> copy(static_cast<std::size_t>(size) + 1, '\0');
    std::memcpy(copy.data(), data, size);
    bytes.swap(copy);
    return true;
}
