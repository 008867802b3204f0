// ZFlowTray: makes sure the host suite's tray program runs (the program has no tray icon of its own).
#pragma once

#include <functional>
#include <string>

#include "monitor/host_suite/contacts.h"

class ZFlowTray {
public:
    enum class Result {
        AlreadyRunning,  // a window of the tray's class exists; nothing was started
        Started,
        StartFailed,  // no tray program, or it could not start; nothing is shown
        Refused,      // ordinary users may write the tray program or its folder; nothing is started
    };

    // Whether the program may be started by this (elevated) program: true when neither the file
    // nor its folder may be written by ordinary users.
    using StartCheck = std::function<bool(const std::wstring& program)>;

    // The host tray's window class and the tray program beside this executable.
    ZFlowTray();
    // Other names and checks, for tests (a null check: IsProtectedProgram).
    ZFlowTray(std::wstring windowClass, std::wstring trayProgram, StartCheck mayStart = nullptr);

    // Starts the tray program unless its window exists. The program is not waited for or watched.
    Result EnsureHostTrayRunning();

    const std::wstring& TrayProgram() const noexcept { return trayProgram_; }

    // This executable's folder (up to and including its last backslash) + "ZelvoTray.exe".
    static std::wstring DefaultTrayProgram();

    // Neither the file nor its folder grants writing to anybody but SYSTEM, administrators and
    // TrustedInstaller (a portable copy in a user's folder is not): a program there cannot have
    // been replaced by an ordinary user's program.
    static bool IsProtectedProgram(const std::wstring& program);

private:
    std::wstring windowClass_;
    std::wstring trayProgram_;
    StartCheck mayStart_;
};
