// Resource lookup: skin-folder file first, then the module's resource.
#include "uxframework/resources/res_loader.h"

#include <cstring>

#include "base/handle.h"
#include "base/strings.h"
#include "uxframework/resources/diagnostics.h"
#include "uxframework/resources/xml_nesting.h"

namespace {

// Function-local statics, made on first use, hold the settings. Each accessor returns a reference,
// so the setter and the readers below share one variable.
std::wstring& SkinFolder() {
    static std::wstring folder;
    return folder;
}

HMODULE& ResourceModule() {
    static HMODULE module = nullptr;
    return module;
}

LANGID& ResourceLanguage() {
    static LANGID language = 0;
    return language;
}

// Kept per thread, so a fallback to built-in data on one thread does not turn off the skin folder
// for loads running on another.
thread_local bool t_builtInOnly = false;

bool IsXmlType(const wchar_t* type) { return base::EqualsIgnoreAsciiCase(type, L"xml"); }

}  // namespace

// LoadData puts its own backslash before the file name, so all trailing separators go: "C:\" is
// kept as "C:" and gives "C:\12.xml". A folder made only of separators becomes empty, which turns
// skin files off.
void UxResLoader::SetSkinFolder(const std::wstring& folder) {
    std::wstring value = folder;
    while (!value.empty() && (value.back() == L'\\' || value.back() == L'/')) value.pop_back();
    SkinFolder() = value;
}

const std::wstring& UxResLoader::GetSkinFolder() { return SkinFolder(); }

void UxResLoader::SetModule(HMODULE module) { ResourceModule() = module; }

void UxResLoader::SetLanguage(LANGID language) { ResourceLanguage() = language; }

LANGID UxResLoader::GetLanguage() { return ResourceLanguage(); }

HMODULE UxResLoader::GetModule() { return ResourceModule() ? ResourceModule() : ::GetModuleHandleW(nullptr); }

// The skin file is tried first, and whatever stops it (no file, a failed read, a refused XML
// shape) falls through to the module's resource at the end. The flag is cleared up front, so it is
// true only when the skin file was really used.
bool UxResLoader::LoadData(unsigned id, const wchar_t* type, std::vector<char>& bytes, bool* fromSkinFolder) {
    if (fromSkinFolder) *fromSkinFolder = false;
    if (!type) return false;
    const std::wstring& folder = SkinFolder();
    if (!folder.empty() && !t_builtInOnly) {
        const std::wstring path = base::FormatW(L"%s\\%u.%s", folder.c_str(), id, type);
        std::vector<char> file;
        if (LoadFile(path, file)) {
            // LoadFile succeeds only with at least one data byte plus the zero byte, so size() - 1
            // cannot wrap and leaves the terminator out of the check. Types other than XML have no
            // shape to check.
            const UxXmlShape shape =
                IsXmlType(type) ? CheckXmlShape(std::string_view(file.data(), file.size() - 1)) : UxXmlShape::kWithin;
            if (shape != UxXmlShape::kWithin) {
                UxReportDiagnostic(base::FormatW(L"Skin file %u.%s refused: %s; the built-in one is used.", id, type,
                                                 DescribeXmlShape(shape).c_str()));
            } else {
                bytes.swap(file);
                if (fromSkinFolder) *fromSkinFolder = true;
                return true;
            }
        }
    }
    return LoadResource(id, type, bytes);
}

// `use` can run twice, so it must cope with what its own refused first run left behind. The first
// refusal is final when the text was already the module's, since a second run would get the same
// data.
bool UxResLoader::UseXml(unsigned id, const std::function<bool(std::string_view text)>& use) {
    std::vector<char> data;
    bool fromSkinFolder = false;
    if (!LoadData(id, L"xml", data, &fromSkinFolder) || data.empty()) return false;
    if (use(std::string_view(data.data(), data.size() - 1))) return true;
    if (!fromSkinFolder) return false;
    // The scope lasts until the function returns, so anything `use` loads through LoadData during
    // its second run also comes from the module and the two sources are not mixed.
    BuiltInOnlyScope builtIn;
    if (!LoadResource(id, L"xml", data) || data.empty()) return false;
    UxReportDiagnostic(base::FormatW(L"Skin file %u.xml could not be used; the built-in one is used.", id));
    return use(std::string_view(data.data(), data.size() - 1));
}

UxResLoader::BuiltInOnlyScope::BuiltInOnlyScope() : previous_(t_builtInOnly) { t_builtInOnly = true; }

// Putting back the earlier value instead of false lets scopes nest: when an inner one ends, the
// outer one still holds.
UxResLoader::BuiltInOnlyScope::~BuiltInOnlyScope() { t_builtInOnly = previous_; }

bool UxResLoader::LoadFile(const std::wstring& path, std::vector<char>& bytes) {
    // Sharing for reading only makes the open fail while another program has the file open for
    // writing, so a half-saved file is passed over for the resource.
    base::UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.Get(), &size)) return false;
    // An empty or oversized file falls back to the resource; the limit also keeps the size within
    // one ReadFile call and within size_t on 32-bit builds.
    if (size.QuadPart <= 0) return false;
    if (static_cast<unsigned long long>(size.QuadPart) > kMaxFileSize) {
        const std::size_t slash = path.find_last_of(L'\\');
        UxReportDiagnostic(base::FormatW(L"Skin file %s refused: larger than %u MB; the built-in one is used.",
                                         path.substr(slash == std::wstring::npos ? 0 : slash + 1).c_str(),
                                         static_cast<unsigned>(kMaxFileSize >> 20)));
        return false;
    }
    const DWORD wanted = static_cast<DWORD>(size.QuadPart);
    std::vector<char> data(static_cast<std::size_t>(wanted) + 1, '\0');
    DWORD read = 0;
    // A short read counts as a failure. The caller's buffer is swapped only after a full read, so
    // it is untouched whenever this returns false.
    if (!::ReadFile(file.Get(), data.data(), wanted, &read, nullptr) || read != wanted) return false;
    bytes.swap(data);
    return true;
}

bool UxResLoader::LoadResource(unsigned id, const wchar_t* type, std::vector<char>& bytes) {
    // MAKEINTRESOURCEW keeps only the low 16 bits, so without this test id 0x10001 would find
    // resource 1.
    if (id > 0xFFFF) return false;
    HMODULE module = GetModule();
    HRSRC info = nullptr;
    if (const LANGID language = ResourceLanguage()) {
        // FindResourceExW takes the type before the name and FindResourceW the name before the
        // type; swapping the arguments would still compile, as both are strings.
        info = ::FindResourceExW(module, type, MAKEINTRESOURCEW(id), language);
    }
    if (!info) info = ::FindResourceW(module, MAKEINTRESOURCEW(id), type);
    if (!info) return false;
    const DWORD size = ::SizeofResource(module, info);
    if (size == 0) return false;
    HGLOBAL loaded = ::LoadResource(module, info);
    if (!loaded) return false;
    const void* data = ::LockResource(loaded);
    if (!data) return false;
    // Resource memory is read-only and has no terminator of its own, so the data is copied into a
    // buffer one byte longer: 10 bytes of data give 11.
    std::vector<char> copy(static_cast<std::size_t>(size) + 1, '\0');
    std::memcpy(copy.data(), data, size);
    bytes.swap(copy);
    return true;
}

HMENU UxResLoader::LoadMenuResource(unsigned id) {
    // RT_MENU, spelled out: the narrow or wide macro depends on UNICODE.
    const wchar_t* const kMenuType = MAKEINTRESOURCEW(4);
    if (id > 0xFFFF) return nullptr;
    HMODULE module = GetModule();
    // LoadMenuW has no language parameter, so the menu template is found by language here and
    // built with LoadMenuIndirectW. If any step fails, LoadMenuW below makes its own choice of
    // language.
    if (const LANGID language = ResourceLanguage()) {
        if (HRSRC info = ::FindResourceExW(module, kMenuType, MAKEINTRESOURCEW(id), language)) {
            HGLOBAL loaded = ::LoadResource(module, info);
            const void* data = loaded ? ::LockResource(loaded) : nullptr;
            if (data) {
                if (HMENU menu = ::LoadMenuIndirectW(data)) return menu;
            }
        }
    }
    return ::LoadMenuW(module, MAKEINTRESOURCEW(id));
}
