/*
 * Opens and ends processes, words the confirmations around that, and hands existing file paths to
 * the shell. Ending is split in two so that a caller can put its question in between: Open obtains
 * the handle, and Terminate uses it or accounts for its absence. TerminateById runs both steps
 * back to back. The prompt and the shell are reached through interfaces, and the real ones are
 * single shared objects.
 */
#include "monitor/processes/process_actions.h"

#include <shellapi.h>
#include <shlwapi.h>

#include "app/debug_log.h"
#include "base/handle.h"
#include "monitor/processes/privilege.h"
#include "uxframework/resources/outside_text.h"
#include "uxframework/resources/string_table.h"
#include "uxframework/msgbox/vireo_msgbox.h"

namespace {

constexpr int kProductTitleString = 7;
// A name of 61 characters stays whole; one of 62 becomes its first 61 plus three dots, 64 in all.
constexpr size_t kShortNameLimit = 62;  // names this long or longer are cut
constexpr size_t kShortNameKept = 61;

// The skinned message box, one per question, centred on the active window.
class CSkinnedMessageBoxPrompt : public IUserPrompt {
public:
    int Ask(const std::wstring& text, const std::wstring& caption, UINT style) override {
        CVireoMsgBox2 box;
        return box.Show(text, caption, style, ::GetActiveWindow());
    }
};

class CSystemShell : public IShellLauncher {
public:
    void Execute(const std::wstring& verb, const std::wstring& file, const std::wstring& parameters) override {
        ::ShellExecuteW(nullptr, verb.c_str(), file.c_str(), parameters.c_str(), nullptr, SW_SHOW);
    }
    void ShowProperties(const std::wstring& path) override {
        SHELLEXECUTEINFOW info = {};
        info.cbSize = sizeof(info);
        // "properties" is a verb of the item's shortcut menu, not one registered for the file
        // type; without this flag ShellExecuteExW would not find it.
        info.fMask = SEE_MASK_INVOKEIDLIST;
        info.lpVerb = L"properties";
        info.lpFile = path.c_str();
        info.nShow = SW_SHOW;
        ::ShellExecuteExW(&info);
    }
};

bool FileExists(const std::wstring& path) { return !path.empty() && ::PathFileExistsW(path.c_str()) != FALSE; }

// The file manager by its full path: a bare "explorer.exe" would be searched for in the current
// folder first, and this program runs elevated.
std::wstring ExplorerProgram() {
    wchar_t folder[MAX_PATH + 1] = {};
    const UINT length = ::GetWindowsDirectoryW(folder, MAX_PATH);
    // The call returns 0 on failure and the needed size when the buffer is too small, so the
    // folder text is usable only between those two cases.
    if (length == 0 || length >= MAX_PATH) return L"explorer.exe";
    return std::wstring(folder, length) + L"\\explorer.exe";
}

}  // namespace

IUserPrompt& MessageBoxPrompt() {
    // Built on the first call and kept until the program exits, so callers may hold on to the
    // reference.
    static CSkinnedMessageBoxPrompt prompt;
    return prompt;
}

IShellLauncher& SystemShell() {
    static CSystemShell shell;
    return shell;
}

std::wstring FormatTableString(int id, std::initializer_list<std::wstring_view> arguments) {
    const wchar_t* pattern = UxString::Get(id);
    if (pattern == nullptr) return {};
    return FormatTableText(pattern, arguments);
}

std::wstring FormatTableCountString(int id, long long count, std::initializer_list<std::wstring_view> arguments) {
    const wchar_t* pattern = UxString::GetForCount(id, count);
    if (pattern == nullptr) return {};
    return FormatTableText(pattern, arguments);
}

std::wstring ShortNameForMessage(const std::wstring& name) {
    if (name.size() < kShortNameLimit) return UxOutsideText(name);
    // Cut first and wrapped afterwards, so that the mark closing the bidi isolate cannot be cut
    // off.
    return UxOutsideText(name.substr(0, kShortNameKept) + L"...");
}

std::wstring ConfirmationCaption() {
    const wchar_t* title = UxString::Get(kProductTitleString);
    return title ? title : L"";
}

bool TerminateById(uint32_t processId, const std::wstring& name) {
    return TerminateById(processId, name, CDebugLog::GetInstance());
}

CProcessTermination CProcessTermination::Open(uint32_t processId) {
    // Terminate needs the query right too, for GetExitCodeProcess.
    constexpr DWORD kAccess = PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE;
    CProcessTermination target;
    target.process_.Reset(::OpenProcess(kAccess, FALSE, processId));
    if (target.process_) return target;
    // Any failed open leads here, also one for an id that no longer exists, since the first error
    // is not examined.
    if (!EnableDebugPrivilege()) {
        target.privilegeRefused_ = true;
        return target;
    }
    target.process_.Reset(::OpenProcess(kAccess, FALSE, processId));
    // The error kept is that of the second attempt, read before another call can replace it.
    if (!target.process_) target.openError_ = ::GetLastError();
    return target;
}

bool CProcessTermination::Terminate(const std::wstring& name, CDebugLog& log) {
    if (!process_) {
        if (!privilegeRefused_) {
            log.Write(L"Open Process %s failed again.ErrorCode:%d", name.c_str(), static_cast<int>(openError_));
        }
        return false;
    }
    if (::TerminateProcess(process_.Get(), 0)) return true;
    // Saved now because GetExitCodeProcess below may overwrite the last error.
    const DWORD error = ::GetLastError();
    // The process may have ended by itself while the user was asked; it is gone, as wanted.
    DWORD exitCode = 0;
    if (::GetExitCodeProcess(process_.Get(), &exitCode) && exitCode != STILL_ACTIVE) return true;
    log.Write(L"TerminateProcess %s failed.ErrorCode:%d", name.c_str(), static_cast<int>(error));
    return false;
}

bool TerminateById(uint32_t processId, const std::wstring& name, CDebugLog& log) {
    // The temporary lives until the end of the full expression, so the handle stays open
    // throughout Terminate.
    return CProcessTermination::Open(processId).Terminate(name, log);
}

// The quotes keep a path with spaces or commas in one piece: C:\a b\c.txt gives /select,"C:\a
// b\c.txt".
std::wstring SelectInFolderParameter(const std::wstring& path) { return L"/select,\"" + path + L"\""; }

void OpenContainingFolder(const std::wstring& path, IShellLauncher& shell) {
    // A quote would end the quoted path early and let the rest be read as further switches.
    if (path.find(L'"') != std::wstring::npos || !FileExists(path)) return;
    shell.Execute(L"open", ExplorerProgram(), SelectInFolderParameter(path));
}

void ShowFileProperties(const std::wstring& path, IShellLauncher& shell) {
    if (!FileExists(path)) return;
    shell.ShowProperties(path);
}
