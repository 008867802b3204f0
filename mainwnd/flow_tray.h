// ZFlowTray: makes sure the host suite's tray program runs (the program has no tray icon of its own).
#pragma once

#include <string>

#include "monitor/host_suite/contacts.h"

class ZFlowTray {
public:
    enum class Result {
        AlreadyRunning,  // a window of the tray's class exists; nothing was started
        Started,
        StartFailed,  // no tray program, or it could not start; nothing is shown
    };

    // The host tray's window class and the tray program beside this executable.
    ZFlowTray();
    // Other names, for tests.
    ZFlowTray(std::wstring windowClass, std::wstring trayProgram);

    // Starts the tray program unless its window exists. The program is not waited for or watched.
    Result EnsureHostTrayRunning();

    const std::wstring& TrayProgram() const noexcept { return trayProgram_; }

    // This executable's folder (up to and including its last backslash) + "ZelvoTray.exe".
    static std::wstring DefaultTrayProgram();

private:
    std::wstring windowClass_;
    std::wstring trayProgram_;
};
