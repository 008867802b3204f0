// Process actions shared by the process list, the window list and the one-click speed-up:
// terminating a process by id, the texts of the confirmations, and the seams through which the
// actions ask the user and hand paths to the shell.
#pragma once

#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "base/handle.h"
#include "uxframework/resources/table_text.h"

class CDebugLog;

// Asks the user a question or shows a warning. The answer is the id of the button chosen (IDOK,
// IDCANCEL, IDYES, IDNO, ...); anything else (a closed box, nothing shown) counts as a refusal.
class IUserPrompt {
public:
    virtual ~IUserPrompt() = default;
    virtual int Ask(const std::wstring& text, const std::wstring& caption, UINT style) = 0;
};

// The program's skinned message box, centred on the active window.
IUserPrompt& MessageBoxPrompt();

// What the process actions hand to the shell. Parameters are built by the actions; the shell only
// runs them.
class IShellLauncher {
public:
    virtual ~IShellLauncher() = default;
    // ShellExecuteW with no owner, the verb, the file, the parameter text, no folder and SW_SHOW.
    virtual void Execute(const std::wstring& verb, const std::wstring& file, const std::wstring& parameters) = 0;
    // The file's property sheet (the "properties" verb through the shell's item menu).
    virtual void ShowProperties(const std::wstring& path) = 0;
};

// The real shell.
IShellLauncher& SystemShell();

// The text of a string-table id with its arguments put in (FormatTableText); empty when the table
// has no such id.
std::wstring FormatTableString(int id, std::initializer_list<std::wstring_view> arguments = {});
// The same with the id's text for `count` (UxString::GetForCount: "1 window", "2 windows"); the
// count is one of the arguments, where the text wants it.
std::wstring FormatTableCountString(int id, long long count, std::initializer_list<std::wstring_view> arguments);

// A name as the confirmations show it: whole below 62 characters, else its first 61 followed by "...",
// made safe as outside text (UxOutsideText: in a bidi isolate, without directional controls).
std::wstring ShortNameForMessage(const std::wstring& name);

// The caption of every confirmation: the product title (string 7).
std::wstring ConfirmationCaption();

// A process opened for termination. A flow that asks the user first opens the process before the
// question and ends it through this handle after the answer: a process id can be given to a new
// process while a question is open, but not while a handle to the old process is held, so the
// process ended is the one the user confirmed.
class CProcessTermination {
public:
    CProcessTermination() = default;
    CProcessTermination(CProcessTermination&&) noexcept = default;
    CProcessTermination& operator=(CProcessTermination&&) noexcept = default;

    // Opens the process (PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE); when that fails, enables
    // the debug privilege and tries once more.
    static CProcessTermination Open(uint32_t processId);

    bool IsOpen() const noexcept { return process_.IsValid(); }
    HANDLE Handle() const noexcept { return process_.Get(); }

    // Ends the opened process. Refusals go to the log, labelled with name (which may be empty):
    // "TerminateProcess %s failed.ErrorCode:%d" when the system refuses, "Open Process %s failed
    // again.ErrorCode:%d" (with the open's error) when the process could not be opened; nothing when
    // the debug privilege could not be enabled. A process that ended by itself meanwhile counts as
    // ended. True when the process was told to end or had ended.
    bool Terminate(const std::wstring& name, CDebugLog& log);

private:
    base::UniqueHandle process_;
    DWORD openError_ = ERROR_SUCCESS;
    bool privilegeRefused_ = false;
};

// Opens and terminates a process at once (CProcessTermination). Nothing is shown to the user.
// Flows that ask first use CProcessTermination::Open before asking instead.
bool TerminateById(uint32_t processId, const std::wstring& name);
bool TerminateById(uint32_t processId, const std::wstring& name, CDebugLog& log);

// The shell parameter that opens a folder window with the file selected: /select,"<path>".
std::wstring SelectInFolderParameter(const std::wstring& path);

// Opens the folder of an existing file in the file manager (explorer.exe of the Windows folder)
// with the file selected. Does nothing
// when the file does not exist or the text cannot be a path (a path never contains a quote).
void OpenContainingFolder(const std::wstring& path, IShellLauncher& shell = SystemShell());

// Shows the property sheet of an existing file; does nothing when there is no such file.
void ShowFileProperties(const std::wstring& path, IShellLauncher& shell = SystemShell());
