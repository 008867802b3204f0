// Every contact with the host security suite the program is installed in: registry, files, executables,
// shared objects and window class. None of these belong to this program, and each may be missing.
#pragma once

namespace host_suite {

// Registry: the suite's install folder (HKEY_LOCAL_MACHINE, read only).
inline constexpr wchar_t kInstallKey[] = L"SOFTWARE\\Zelvo";
inline constexpr wchar_t kInstallPathValue[] = L"Install Path";

// Files in the install folder.
inline constexpr wchar_t kProviderLibrary[] = L"procLib.dll";  // file-information provider
inline constexpr char kProviderCreateExport[] = "a";           // called with 1, returns the provider
inline constexpr char kProviderSecondExport[] = "b";           // looked up, never called
inline constexpr int kProviderCreateArgument = 1;
inline constexpr wchar_t kDefaultIconFile[] = L"defaulticon.ico";
inline constexpr wchar_t kSettingsProgram[] = L"Zelvo.exe";
inline constexpr wchar_t kSettingsArguments[] = L"-do:UI_Setting_SysOpt";

// Executables beside this program: the suite's service and tray, never terminated by us.
inline constexpr wchar_t kServiceProgram[] = L"ZelvoSvc.exe";
inline constexpr wchar_t kTrayProgram[] = L"ZelvoTray.exe";

// The tray program's top-level window class; when no such window exists the tray is started.
inline constexpr wchar_t kTrayWindowClass[] = L"{5469F950-888A-4bc1-B0B4-72F0159D7ACD}";

// Shared tables written by the suite and read under their own reader/writer spin lock.
inline constexpr wchar_t kProcessTableMapping[] = L"Global\\DE99E467-C2DA-4207-84DD-D2D0B0D7FE90";
inline constexpr wchar_t kWindowUsageTableMapping[] = L"Global\\C0174769-14BF-450f-A26B-81D1CAE0B817";

// The floating-window service's mappings: only opened (and one created) to tell whether it runs.
inline constexpr wchar_t kFloatWindowMapping[] = L"Global\\88C620CF-5D6D-4873-8673-D85BA2499B05";
inline constexpr wchar_t kFloatWindowFlowMapping[] = L"{990CC23C-6E4D-4be7-9E2D-F5791768B038}_flow";
inline constexpr unsigned kFloatWindowFlowMappingSize = 4;
inline constexpr wchar_t kFloatWindowStateMapping[] = L"Global\\6F6B07A7-30DA-4049-9E51-6124F8D51002";

// Auto-reset event the suite sets to make the program quit; created by the program.
inline constexpr wchar_t kQuitEvent[] = L"Global\\{EC90D243-1DD4-4284-B20C-16E0F1035A31}";

}  // namespace host_suite
