/*
 * Reads a skin picture's 2x file whole into memory, with size checks before anything is allocated.
 * The caller's buffer changes only on success.
 */
#include "uxframework/resources/double_size.h"

#include "base/handle.h"
#include "base/strings.h"
#include "uxframework/resources/diagnostics.h"
#include "uxframework/resources/res_loader.h"

bool UxReadDoubleSizeSkinFile(unsigned id, const wchar_t* type, std::vector<char>& bytes) {
    const std::wstring& folder = UxResLoader::GetSkinFolder();
    if (folder.empty()) return false;
    const std::wstring path = base::FormatW(L"%s\\%u@2x.%s", folder.c_str(), id, type);
    base::UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.Get(), &size) || size.QuadPart <= 0) return false;
    // Checked before the cast to DWORD below, which would cut off the high half of a huge size.
    if (static_cast<unsigned long long>(size.QuadPart) > UxResLoader::kMaxFileSize) {
        UxReportDiagnostic(base::FormatW(L"Skin file %u@2x.%s refused: larger than %u MB; the 1x picture is used.", id,
                                         type, static_cast<unsigned>(UxResLoader::kMaxFileSize >> 20)));
        return false;
    }
    const DWORD wanted = static_cast<DWORD>(size.QuadPart);
    // The extra element is the zero byte after the data; callers subtract it from the size.
    std::vector<char> data(static_cast<std::size_t>(wanted) + 1, '\0');
    DWORD read = 0;
    // A short read counts as failure, so a partly filled buffer is not handed on.
    if (!::ReadFile(file.Get(), data.data(), wanted, &read, nullptr) || read != wanted) return false;
    bytes.swap(data);
    return true;
}
