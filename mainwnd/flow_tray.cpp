#include "mainwnd/flow_tray.h"

#include <windows.h>

#include <utility>
#include <vector>

#include "base/handle.h"
#include "base/object_security.h"

ZFlowTray::ZFlowTray() : ZFlowTray(host_suite::kTrayWindowClass, DefaultTrayProgram()) {}

ZFlowTray::ZFlowTray(std::wstring windowClass, std::wstring trayProgram, StartCheck mayStart)
    : windowClass_(std::move(windowClass)),
      trayProgram_(std::move(trayProgram)),
      mayStart_(mayStart ? std::move(mayStart) : StartCheck(&ZFlowTray::IsProtectedProgram)) {}

bool ZFlowTray::IsProtectedProgram(const std::wstring& program) {
    const size_t slash = program.find_last_of(L'\\');
    if (slash == std::wstring::npos || slash == 0) return false;
    // A drive's root keeps its backslash ("C:" alone names the current folder of drive C).
    const std::wstring folder = program.substr(0, slash > 0 && program[slash - 1] == L':' ? slash + 1 : slash);
    return !base::OrdinaryUsersMayWritePath(folder) && !base::OrdinaryUsersMayWritePath(program);
}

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
    // This program runs elevated: what it starts from a folder others can write to would run
    // their program with its rights.
    if (!mayStart_(trayProgram_)) return Result::Refused;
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
