// CAppContext: the process-wide application context (host install folder, file-information provider
// and its cache, default row icon, small file-icon cache).
#pragma once

#include <windows.h>

#include <string>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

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

    // The host suite's folder: the registry value (REG_SZ, or REG_EXPAND_SZ with its environment
    // references put in) when it is a fully qualified path, else the folder of the program's
    // executable. An empty or relative value counts as unreadable; so does an unknown program
    // folder, which gives the empty path (nothing is loaded from it).
    static std::wstring ReadInstallPath(HKEY root = HKEY_LOCAL_MACHINE, const wchar_t* subKey = host_suite::kInstallKey,
                                        const wchar_t* valueName = host_suite::kInstallPathValue);

    const std::wstring& InstallPath() const noexcept { return installPath_; }

    // Icon for rows without their own icon; null when the install folder has no "defaulticon.ico".
    HICON DefaultIcon() const noexcept { return defaultIcon_.Get(); }

    bool HasFileInfoProvider() const noexcept { return provider_ != nullptr; }

    // 0 and the record for path, or -1 when there is no provider or it knows nothing about path.
    // Answers are cached by the exact path text (at most kMaxFileInfoEntries; beyond that an answer
    // is not kept) until DropUnusedFileData finds no running process with that path; unknown paths
    // are asked again next time.
    int GetFileInfo(const std::wstring& path, FileInfoRecord& record);

    // Small shell icons of files by exact path (GetFileSmallIcon). Finding an icon marks it as in
    // use, which keeps it through the next DropUnusedFileData.
    HICON FindSmallFileIcon(const std::wstring& path);
    // Keeps the icon under path (replacing nothing already there) and returns the icon kept. When
    // kMaxSmallFileIcons icons are kept already, the icon is destroyed and null is returned (the
    // caller shows the default icon): the process's user objects are limited, and a machine that
    // runs thousands of short-lived programs must not use them up.
    HICON StoreSmallFileIcon(const std::wstring& path, base::UniqueIcon icon);

    // Drops what is cached for files no running process has (livePaths: the paths of the running
    // processes). An icon is destroyed only when its path is not live and nobody asked for it since
    // the previous call; so an icon handed out stays valid at least until the call after next. Rows
    // ask for their icon at every paint (a cached look-up), and the owner calls this between
    // paints, at the end of a refresh: an icon a row still draws is never destroyed.
    void DropUnusedFileData(const std::unordered_set<std::wstring>& livePaths);

    size_t SmallFileIconCount() const noexcept { return smallFileIcons_.size(); }
    size_t FileInfoCount() const noexcept { return fileInfoCache_.size(); }

    static constexpr size_t kMaxSmallFileIcons = 512;
    static constexpr size_t kMaxFileInfoEntries = 4096;

private:
    struct CachedIcon {
        base::UniqueIcon icon;
        uint64_t askedIn = 0;  // the DropUnusedFileData period in which it was last asked for
    };

    std::wstring installPath_;
    CProcessLibLoader library_;
    IHostFileInfoProvider* provider_ = nullptr;  // lives in the library; never deleted by us
    std::unordered_map<std::wstring, FileInfoRecord> fileInfoCache_;
    base::UniqueIcon defaultIcon_;
    std::unordered_map<std::wstring, CachedIcon> smallFileIcons_;
    uint64_t period_ = 1;  // counts the calls of DropUnusedFileData
};
