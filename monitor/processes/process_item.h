// CProcessItem: a copy of one process record for a list row or a menu action, with its display
// name, description and category text; the classification of processes (system file, host-suite
// executable, ordinary program) and the "Hide System Programs" rule.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>

#include "app/debug_log.h"
#include "monitor/processes/process_actions.h"

class CAppContext;
class CProcessPerfRecord;

// What Classify answers. HostFile and Ordinary lead to the same flows; System is never terminated.
enum class ProcessClass { HostFile = 0, System = 1, Ordinary = 3 };

// Security categories as the host suite's process table gives them.
enum ProcessCategory : int32_t {
    kCategoryIdentifying = 0,
    kCategorySafe = 2,
    kCategoryDangerous = 3,
};

// The category shown for a process: always safe for the ids 0 and 4, else the record's value.
int32_t DisplayCategory(int32_t processId, int32_t category) noexcept;
// String id of a display category's text (26 identifying, 28 safe, 29 dangerous, 27 unknown).
int CategoryStringId(int32_t displayCategory) noexcept;
// Colour of a display category's text in the process list.
COLORREF CategoryColor(int32_t displayCategory) noexcept;

// The protected files: lower-cased full path -> 1. Every entry added is written to the log
// ("add process to pass: %s").
using ProtectedFileTable = std::map<std::wstring, int>;
// The system folder's kernel processes and services (14 files).
ProtectedFileTable BuildSystemFileTable(const std::wstring& systemDirectory, CDebugLog& log);
// The host suite's service and tray executables beside the program.
ProtectedFileTable BuildHostFileTable(const std::wstring& programFolder, CDebugLog& log);
// 1 when the lower-cased path is in the table, else 0.
int LookUpProtectedFile(const ProtectedFileTable& table, const std::wstring& path);

// Classify with the folders given: both tables are built afresh for the lookup.
ProcessClass ClassifyProcess(const std::wstring& path, int32_t processId, const std::wstring& systemDirectory,
                             const std::wstring& programFolder, CDebugLog& log);

// Whether the "Close Program" flow offers to end a process of that class and display name (true),
// or refuses it: system processes and the host suite's service and tray are never ended.
bool MayBeEnded(ProcessClass processClass, const std::wstring& displayName);

// Lower-cases a text the way the protected-file tables and the name checks do.
std::wstring LowerCaseText(std::wstring text);

// The "FileDescription" of a file's version resource (first language and code page); empty when
// there is none.
std::wstring ReadFileDescription(const std::wstring& path);

class CProcessItem {
public:
    // An empty item (process id -1), for a menu that has not been opened yet.
    CProcessItem() = default;
    // Copies the record's fields; the item does not follow later changes of the record.
    explicit CProcessItem(const CProcessPerfRecord& record);

    const std::wstring& GetName() const noexcept { return name_; }
    int32_t GetProcessId() const noexcept { return processId_; }
    const std::wstring& GetPath() const noexcept { return path_; }
    // Under Wow64 the menu actions use the path the path cache knows instead.
    void SetPath(std::wstring path) { path_ = std::move(path); }
    // The record the item was made from. Valid only until the collector's next refresh; the
    // actions never use it.
    const CProcessPerfRecord* GetRecord() const noexcept { return record_; }
    int32_t GetDisplayCategory() const noexcept { return displayCategory_; }
    const std::wstring& GetCategoryText() const noexcept { return categoryText_; }
    COLORREF GetCategoryColor() const noexcept { return CategoryColor(displayCategory_); }
    uint64_t GetWorkingSet() const noexcept { return workingSet_; }
    double GetCpuPercent() const noexcept { return cpuPercent_; }
    uint64_t GetDiskIoRate() const noexcept { return diskIoRate_; }

    // The figures as the list shows them.
    std::wstring GetCpuText() const;
    std::wstring GetMemoryText() const;
    std::wstring GetDiskIoText() const;

    // The executable's file name when the path names an existing file, else the instance name.
    // "System", "System Idle", "Idle" and the empty name of id 0 become "System Idle" (also the
    // item's name from then on).
    std::wstring GetDisplayName();
    // Id 0 and 4 get their fixed texts; other processes the file description of their executable,
    // or the instance name when it has none. Filled once per item.
    std::wstring GetDescription();

    // System for the files of the system table and the ids 0 and 4; HostFile for the host suite's
    // executables beside the program; else Ordinary.
    ProcessClass Classify() const;
    ProcessClass Classify(CDebugLog& log) const;

    // The "Close Program" flow: refuses system processes and the host suite's service and tray,
    // asks before terminating anything else. Returns 1 (the caller refreshes its list).
    int ConfirmAndTerminate();
    int ConfirmAndTerminate(IUserPrompt& prompt, CDebugLog& log);

    // The same flow in two steps, for callers that must read the file system in a state of their
    // own (a 32-bit program with the Wow64 redirection off) but must not keep that state while the
    // question's message loop runs: PrepareTermination reads what the question needs (display name,
    // class); AskAndTerminate touches no file.
    struct TerminationQuestion {
        std::wstring text;
        std::wstring caption;
        UINT style = 0;
        bool mayTerminate = false;  // false: a refusal, shown with OK only
    };
    TerminationQuestion PrepareTermination(CDebugLog& log);
    int AskAndTerminate(const TerminationQuestion& question, IUserPrompt& prompt, CDebugLog& log) const;

    // Open Directory and View Program Property on the item's path; nothing when the file is missing.
    void OpenContainingFolder(IShellLauncher& shell = SystemShell()) const;
    void ShowFileProperties(IShellLauncher& shell = SystemShell()) const;

private:
    std::wstring name_;
    std::wstring categoryText_;
    int32_t displayCategory_ = kCategoryIdentifying;
    int32_t processId_ = -1;
    std::wstring path_;
    const CProcessPerfRecord* record_ = nullptr;
    std::wstring description_;
    uint64_t workingSet_ = 0;
    double cpuPercent_ = 0.0;
    uint64_t diskIoRate_ = 0;
};

// The "Hide System Programs" rule: hidden when Classify gives System, or when the host's
// file-information provider knows the item's path and gives it a level of 1, 2 or 3.
bool IsHiddenSystemProgram(const CProcessItem& item, CAppContext& context);
bool IsHiddenSystemProgram(const CProcessItem& item, CAppContext& context, CDebugLog& log);
