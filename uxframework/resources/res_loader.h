// UxResLoader: finds a resource by id and type, preferring a loose file "<id>.<type>" in the skin
// folder over the resource compiled into the module.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class UxResLoader {
public:
    // The folder whose files replace resources (a trailing backslash is dropped). Empty: only the
    // module's resources are used.
    static void SetSkinFolder(const std::wstring& folder);
    static const std::wstring& GetSkinFolder();

    // The module whose resources are read; null (the default) means the executable.
    static void SetModule(HMODULE module);
    static HMODULE GetModule();

    // Reads "<folder>\<id>.<type>" when the skin folder is set and the file is readable and not
    // empty, else the module's resource `id` of type `type` (matched without regard to case, so
    // "xml" finds "XML"). On success `bytes` holds the data followed by one zero byte, so XML text
    // can be parsed in place: bytes.size() is the data size + 1. False when neither exists.
    static bool LoadData(unsigned id, const wchar_t* type, std::vector<char>& bytes);

    // Largest skin-folder file accepted; a larger one is passed over for the resource.
    static constexpr unsigned long long kMaxFileSize = 64ull * 1024 * 1024;

private:
    static bool LoadFile(const std::wstring& path, std::vector<char>& bytes);
    static bool LoadResource(unsigned id, const wchar_t* type, std::vector<char>& bytes);
};
