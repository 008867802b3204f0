// What the main window uses of the world, replaceable for tests: the performance data source, the
// user's answers, the shell, the clock, the files and named objects it opens, the context menus
// and the speed-up request. A default-constructed set means the real ones.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CAppContext;
class CWow64Guard;
class IPerfDataSource;
class ISpeedUpHost;
class IShellLauncher;
class IUserPrompt;

struct ZMainDlgServices {
    // The collector's data source; null: the system's (registry, else the synthesised one).
    std::function<std::unique_ptr<IPerfDataSource>()> perfSource;
    // Questions and warnings; null: the skinned message box.
    IUserPrompt* prompt = nullptr;
    // Folder windows and property sheets; null: the shell.
    IShellLauncher* shell = nullptr;
    // Seconds since 1970-01-01 UTC; null: the system clock.
    std::function<int64_t()> clock;
    // "vellum.ini"; empty: beside the executable.
    std::wstring settingsPath;
    // The quit event's name; empty: the host suite's.
    std::wstring quitEventName;
    // The host suite's shared tables; empty: the suite's names.
    std::wstring processTableMapping;
    std::wstring windowUsageMapping;
    // Whether the host suite's tray program is started when it does not run.
    bool ensureHostTray = true;
    // The application context (provider, default icon, small icons); null: the process-wide one.
    CAppContext* context = nullptr;
    // Shows a context menu for the owner window; the chosen command must arrive at the owner as
    // WM_COMMAND, as TrackPopupMenu sends it. Null: the skinned menu (UxTrackPopupMenu) at the cursor.
    std::function<void(HMENU menu, HWND owner)> trackMenu;
    // Runs a speed-up request; null: RunSpeedUpRequest.
    std::function<void(ISpeedUpHost& host)> speedUp;
    // Gives the Wow64 guard its functions (turning the file-system redirection off and on, and
    // whether this process runs under Wow64); null: the system's.
    std::function<void(CWow64Guard& guard)> initWow64;
    // Under Wow64, the path the process path cache knows for a process id; with mayQuery, one
    // query for an id it does not know. Null: the process-wide cache.
    std::function<std::wstring(uint32_t processId, bool mayQuery)> cachedProcessPath;
    // Whether the first sample's row facts are made on a thread of their own while the window is
    // built (else only a few at a time on the UI thread, after the first paint).
    bool prefetchRowFacts = true;
    // Runs once the window has settled (at its first sampling tick), on the thread of the row
    // facts when that runs, else on the UI thread: start-up work that can wait. Null: nothing.
    std::function<void()> afterStart;
};
