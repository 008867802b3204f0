// The speed-up request: what a click on a speed-up button opens (the checklist of windows to close,
// or the progress dialog, which also says when a speed-up ran moments ago), and what the main
// window lends it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "monitor/windows/window_record.h"

// Whether each speed-up dialog is open; a request never opens a second copy of either.
struct SpeedUpDialogFlags {
    bool progressDialogOpen = false;
    bool oneClickDialogOpen = false;
};

// What the request needs of the main window, which sits above this library.
class ISpeedUpHost {
public:
    // Refreshes the opened windows as the main window's one-second timer does (enumeration, window
    // records, the window list).
    virtual void RefreshOpenedWindows() = 0;
    // The window records of the last refresh, in the window list's order.
    virtual const std::vector<CWindowRecord>& OpenedWindows() const = 0;
    virtual SpeedUpDialogFlags& DialogFlags() = 0;
    // Shows the summary of the last speed-up again (after a dialog closed).
    virtual void UpdateOptimizeSummary() = 0;
    // "vellum.ini" beside the executable.
    virtual std::wstring SettingsPath() const = 0;
    // The window the dialogs belong to: they are centred over it and stay above it, and it is
    // disabled while they are open. Null: the active window, if any.
    virtual HWND DialogOwner() const { return nullptr; }

protected:
    ~ISpeedUpHost() = default;
};

// Runs one speed-up request on the UI thread; returns when the dialog it opened has closed.
void RunSpeedUpRequest(ISpeedUpHost& host);

// Ends the speed-up dialogs that a request on this thread has open, as their close buttons do (a
// checklist run is told to stop). The requests then return as usual. For a program that must quit.
void CloseOpenSpeedUpDialogs();
