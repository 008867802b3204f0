// CAppContext: the process-wide application context (host install folder, file-information provider
// and its cache, default row icon, small file-icon cache).
#pragma once

#include <windows.h>

#include <string>
#include <unordered_map>

#include "base/handle.h"
#include "monitor/host_suite/file_info.h"
#include "monitor/host_suite/contacts.h"
#include "monitor/host_suite/process_lib_loader.h"

class CAppContext {
public:
    // The one context of the process, made on first use from the registry's install folder.
    static CAppContext& GetInstance();

    // A context for the given install folder: loads its provider library and its default icon.
    explicit CAppContext(const std::wstring& installPath);
    ~CAppContext() = default;
    CAppContext(const CAppContext&) = delete;
    CAppContext& operator=(const CAppContext&) = delete;

    // The host suite's folder: the registry value when it names a folder, else the folder of the
    // program's executable. An empty registry value counts as unreadable.
    static std::wstring ReadInstallPath(HKEY root = HKEY_LOCAL_MACHINE, const wchar_t* subKey = host_suite::kInstallKey,
                                        const wchar_t* valueName = host_suite::kInstallPathValue);

    const std::wstring& InstallPath() const noexcept { return installPath_; }

    // Icon for rows without their own icon; null when the install folder has no "defaulticon.ico".
    HICON DefaultIcon() const noexcept { return defaultIcon_.Get(); }

    bool HasFileInfoProvider() const noexcept { return provider_ != nullptr; }

    // 0 and the record for path, or -1 when there is no provider or it knows nothing about path.
    // Answers are cached by the exact path text for the rest of the run; unknown paths are asked
    // again next time.
    int GetFileInfo(const std::wstring& path, FileInfoRecord& record);

    // Small shell icons of files by exact path, kept until the process ends (GetFileSmallIcon).
    HICON FindSmallFileIcon(const std::wstring& path) const;
    // Keeps the icon under path (replacing nothing already there) and returns the icon kept.
    HICON StoreSmallFileIcon(const std::wstring& path, base::UniqueIcon icon);

private:
    std::wstring installPath_;
    CProcessLibLoader library_;
    IHostFileInfoProvider* provider_ = nullptr;  // lives in the library; never deleted by us
    std::unordered_map<std::wstring, FileInfoRecord> fileInfoCache_;
    base::UniqueIcon defaultIcon_;
    std::unordered_map<std::wstring, base::UniqueIcon> smallFileIcons_;
};
