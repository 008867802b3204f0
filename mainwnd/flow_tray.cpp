#include "mainwnd/flow_tray.h"

#include <windows.h>

#include <vector>

#include "base/handle.h"

ZFlowTray::ZFlowTray() : ZFlowTray(host_suite::kTrayWindowClass, DefaultTrayProgram()) {}

ZFlowTray::ZFlowTray(std::wstring windowClass, std::wstring trayProgram)
    : windowClass_(std::move(windowClass)), trayProgram_(std::move(trayProgram)) {}

std::wstring ZFlowTray::DefaultTrayProgram() {
    wchar_t buffer[MAX_PATH + 1] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return std::wstring();
    std::wstring folder(buffer, length);
    const size_t slash = folder.find_last_of(L'\\');
    if (slash == std::wstring::npos) return std::wstring();
    folder.resize(slash + 1);
    return folder + host_suite::kTrayProgram;
}

ZFlowTray::Result ZFlowTray::EnsureHostTrayRunning() {
    if (::FindWindowW(windowClass_.c_str(), nullptr) != nullptr) return Result::AlreadyRunning;
    if (trayProgram_.empty()) return Result::StartFailed;
    // No arguments: the command line holds only the quoted program name, as programs expect in argv[0].
    std::wstring commandText = L"\"" + trayProgram_ + L"\"";
    std::vector<wchar_t> commandLine(commandText.begin(), commandText.end());
    commandLine.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(trayProgram_.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &started)) {
        return Result::StartFailed;
    }
    base::UniqueHandle thread(started.hThread);
    base::UniqueHandle process(started.hProcess);
    return Result::Started;
}
