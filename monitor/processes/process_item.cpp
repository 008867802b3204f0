/*
 * Turns a performance record into the row a process list shows and decides whether that process
 * may be ended. The constructor copies the displayed values, and the texts are formatted from
 * those copies on request. Classification compares the lower-cased path with two tables of
 * protected files and treats ids 0 and 4 as system. Ending takes two steps: PrepareTermination
 * chooses between a refusal and a question, and AskAndTerminate shows it and acts on the answer.
 * The filter for hidden system programs relies on the same classification.
 */
#include "monitor/processes/process_item.h"

#include <shlwapi.h>

#include <cwchar>
#include <vector>

#include "base/module_path.h"
#include "base/strings.h"
#include "monitor/host_suite/app_context.h"
#include "monitor/host_suite/contacts.h"
#include "monitor/perf/process_record.h"
#include "monitor/format/quantity_format.h"
#include "uxframework/resources/string_table.h"
#include "uxframework/resources/table_text.h"

namespace {

// Files of the system folder that are never terminated.
constexpr const wchar_t* kSystemFiles[] = {
    L"smss.exe",   L"Kernel32.dll", L"csrss.exe",   L"MSTask.exe", L"services.exe", L"lsass.exe", L"spoolsv.exe",
    L"MPREXE.EXE", L"tcpsvcs.exe",  L"svchost.exe", L"RNAAPP.EXE", L"winlogon.exe", L"RpcSs.exe", L"wininit.exe",
};

// Both program names must stay in lower case, because they are compared with the output of
// LowerCaseText.
constexpr wchar_t kServiceName[] = L"zelvosvc.exe";
constexpr wchar_t kTrayName[] = L"zelvotray.exe";
constexpr wchar_t kIdleDisplayName[] = L"System Idle";

// String ids.
constexpr int kIdleDescriptionString = 15;
constexpr int kSystemDescriptionString = 30;
constexpr int kSystemRefusalString = 8;
constexpr int kTerminateQuestionString = 12;
constexpr int kServiceRefusalString = 32;
constexpr int kTrayRefusalString = 34;
constexpr int kVirtualPathString = 516;
constexpr int kUnknownPathString = 517;
constexpr int kDiskIoRateString = 546;  // (operations a second)

// Expects a name already in lower case. An empty name counts as a pseudo name, so GetDisplayName
// does not look at the path for it.
bool IsPseudoName(const std::wstring& lowerName) {
    return lowerName.empty() || lowerName == L"system" || lowerName == L"system idle" || lowerName == L"idle";
}

bool EqualsTableTextIgnoringCase(const std::wstring& text, int id) {
    const wchar_t* tableText = UxString::Get(id);
    // A string missing from the table matches nothing, not even an empty text.
    return tableText != nullptr && LowerCaseText(text) == LowerCaseText(tableText);
}

std::wstring SystemDirectory() {
    wchar_t buffer[MAX_PATH + 1] = {};
    const UINT length = ::GetSystemDirectoryW(buffer, MAX_PATH);
    // A result of MAX_PATH or more is the size that would have been needed, not the length of a
    // text in the buffer.
    if (length == 0 || length >= MAX_PATH) return {};
    return std::wstring(buffer, length);
}

void AddProtectedFile(ProtectedFileTable& table, const std::wstring& path, CDebugLog& log) {
    const std::wstring lower = LowerCaseText(path);
    // Only the presence of the key counts; the value 1 is not read. LookUpProtectedFile
    // lower-cases its path the same way, so C:\Windows\System32\LSASS.EXE and
    // c:\windows\system32\lsass.exe meet in one entry.
    table[lower] = 1;
    log.Write(L"add process to pass: %s", lower.c_str());
}

// A string value of a version resource, cut at its terminator; empty when absent.
std::wstring QueryVersionString(const std::vector<unsigned char>& data, const std::wstring& key) {
    void* value = nullptr;
    UINT units = 0;
    if (!::VerQueryValueW(data.data(), key.c_str(), &value, &units) || value == nullptr || units == 0) return {};
    const wchar_t* text = static_cast<const wchar_t*>(value);
    // The scan stops at the first terminator or after the reported units, so padding is left out
    // and a value without a terminator is not read past its end.
    size_t length = 0;
    while (length < units && text[length] != L'\0') ++length;
    return std::wstring(text, length);
}

}  // namespace

int32_t DisplayCategory(int32_t processId, int32_t category) noexcept {
    // Ids 0 and 4 are the idle and the system process; they show as safe whatever category the
    // record carries.
    return (processId == 0 || processId == 4) ? kCategorySafe : category;
}

int CategoryStringId(int32_t displayCategory) noexcept {
    switch (displayCategory) {
        case kCategoryIdentifying:
            return 26;
        case kCategorySafe:
            return 28;
        case kCategoryDangerous:
            return 29;
        // A value outside the named categories shares this text instead of failing.
        default:
            return 27;
    }
}

COLORREF CategoryColor(int32_t displayCategory) noexcept {
    switch (displayCategory) {
        case kCategorySafe:
            return RGB(45, 202, 9);
        case kCategoryDangerous:
            return RGB(200, 0, 0);
        // Covers the identifying category as well, so it differs from the unknown ones by its text
        // alone.
        default:
            return RGB(0, 95, 203);
    }
}

// Works on its own copy, so the caller's text stays as it was. The conversion is made in place and
// keeps the length.
std::wstring LowerCaseText(std::wstring text) {
    if (!text.empty()) ::CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

// The entries are full paths, so a file named lsass.exe in another folder does not match. The
// directory is expected without a trailing backslash.
ProtectedFileTable BuildSystemFileTable(const std::wstring& systemDirectory, CDebugLog& log) {
    ProtectedFileTable table;
    for (const wchar_t* name : kSystemFiles) AddProtectedFile(table, systemDirectory + L"\\" + name, log);
    return table;
}

ProtectedFileTable BuildHostFileTable(const std::wstring& programFolder, CDebugLog& log) {
    std::wstring folder = programFolder;
    // Accepts the folder with or without its trailing backslash; a doubled one would give keys
    // that no real path equals.
    if (folder.empty() || folder.back() != L'\\') folder += L'\\';
    ProtectedFileTable table;
    AddProtectedFile(table, folder + host_suite::kServiceProgram, log);
    AddProtectedFile(table, folder + host_suite::kTrayProgram, log);
    return table;
}

int LookUpProtectedFile(const ProtectedFileTable& table, const std::wstring& path) {
    return table.count(LowerCaseText(path)) != 0 ? 1 : 0;
}

// Both tables are built afresh whatever the id, so each call writes 16 log lines: 2 for the host
// files and 14 for the system files. A path found in both tables is reported as a host file.
ProcessClass ClassifyProcess(const std::wstring& path, int32_t processId, const std::wstring& systemDirectory,
                             const std::wstring& programFolder, CDebugLog& log) {
    const bool hostFile = LookUpProtectedFile(BuildHostFileTable(programFolder, log), path) == 1;
    const bool system =
        LookUpProtectedFile(BuildSystemFileTable(systemDirectory, log), path) == 1 || processId == 0 || processId == 4;
    if (hostFile) return ProcessClass::HostFile;
    if (system) return ProcessClass::System;
    return ProcessClass::Ordinary;
}

// Makes the same tests as PrepareTermination, so a change to either belongs in both. The class
// HostFile alone does not refuse; the display name does.
bool MayBeEnded(ProcessClass processClass, const std::wstring& displayName) {
    if (processClass == ProcessClass::System) return false;
    const std::wstring lowerName = LowerCaseText(displayName);
    return lowerName != kServiceName && lowerName != kTrayName;
}

std::wstring ReadFileDescription(const std::wstring& path) {
    if (path.empty()) return {};
    DWORD handle = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &handle);
    // Zero means that the file has no version resource or cannot be read.
    if (size == 0) return {};
    std::vector<unsigned char> data(size);
    if (!::GetFileVersionInfoW(path.c_str(), 0, size, data.data())) return {};
    struct LanguageCodePage {
        WORD language;
        WORD codePage;
    };
    void* value = nullptr;
    UINT bytes = 0;
    if (!::VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", &value, &bytes) || value == nullptr ||
        bytes < sizeof(LanguageCodePage)) {
        return {};
    }
    // Only the first language pair is used. Language 0x0409 with code page 0x04b0 gives the key
    // \StringFileInfo\040904b0\FileDescription.
    const LanguageCodePage pair = *static_cast<const LanguageCodePage*>(value);
    const std::wstring key =
        base::FormatW(L"\\StringFileInfo\\%04x%04x\\%s", pair.language, pair.codePage, L"FileDescription");
    return QueryVersionString(data, key);
}

// The figures are copied, but record_ is only an address: the record must still exist whenever
// that pointer is followed.
CProcessItem::CProcessItem(const CProcessPerfRecord& record)
    : name_(record.GetName()),
      displayCategory_(DisplayCategory(record.GetProcessId(), record.GetCategory())),
      processId_(record.GetProcessId()),
      path_(record.GetPath()),
      record_(&record),
      workingSet_(record.GetWorkingSet()),
      cpuPercent_(record.GetCpuPercent()),
      diskIoRate_(record.GetDiskIoRate()) {
    const wchar_t* text = UxString::Get(CategoryStringId(displayCategory_));
    if (text != nullptr) categoryText_ = text;
}

std::wstring CProcessItem::GetCpuText() const { return FormatCpuPercent(cpuPercent_); }

std::wstring CProcessItem::GetMemoryText() const {
    std::wstring text;
    FormatByteSizeCompact(workingSet_, text);
    return text;
}

std::wstring CProcessItem::GetDiskIoText() const {
    // The table's wording in the UI language; the built-in one when a table lacks it.
    if (const wchar_t* pattern = UxString::Get(kDiskIoRateString)) {
        return FormatTableText(pattern, {std::to_wstring(diskIoRate_)});
    }
    return FormatDiskIoRate(diskIoRate_);
}

std::wstring CProcessItem::GetDisplayName() {
    const std::wstring lowerName = LowerCaseText(name_);
    if (!IsPseudoName(lowerName)) {
        // The path may hold one of two placeholder texts from the string table instead of a real
        // path. Otherwise an existing file gives the name: C:\Tools\Notes.exe shows as Notes.exe,
        // whatever the record's name says.
        if (!path_.empty() && !EqualsTableTextIgnoringCase(path_, kVirtualPathString) &&
            !EqualsTableTextIgnoringCase(path_, kUnknownPathString) && ::PathFileExistsW(path_.c_str())) {
            return ::PathFindFileNameW(path_.c_str());
        }
        return name_;
    }
    if (processId_ == 0) {
        // Replaces the stored name too, so the log and the fallback in GetDescription use it from
        // then on. Its lower-case form is itself a pseudo name, so a second call comes to the same
        // result.
        name_ = kIdleDisplayName;
        return name_;
    }
    return name_;
}

std::wstring CProcessItem::GetDescription() {
    if (!description_.empty()) return description_;
    const wchar_t* fixed = nullptr;
    if (processId_ == 0) fixed = UxString::Get(kIdleDescriptionString);
    if (processId_ == 4) fixed = UxString::Get(kSystemDescriptionString);
    if (processId_ == 0 || processId_ == 4) {
        description_ = fixed ? fixed : L"";
    } else {
        description_ = ReadFileDescription(path_);
    }
    // The fallback is stored like a real description, so a file without one is not opened again on
    // the next call.
    if (description_.empty()) description_ = name_;
    return description_;
}

ProcessClass CProcessItem::Classify() const { return Classify(CDebugLog::GetInstance()); }

ProcessClass CProcessItem::Classify(CDebugLog& log) const {
    return ClassifyProcess(path_, processId_, SystemDirectory(), base::ModuleFolder(), log);
}

int CProcessItem::ConfirmAndTerminate() { return ConfirmAndTerminate(MessageBoxPrompt(), CDebugLog::GetInstance()); }

int CProcessItem::ConfirmAndTerminate(IUserPrompt& prompt, CDebugLog& log) {
    return AskAndTerminate(PrepareTermination(log), prompt, log);
}

// Decides without showing anything. Only the last branch sets mayTerminate; the refusals before it
// return a warning with a single OK button.
CProcessItem::TerminationQuestion CProcessItem::PrepareTermination(CDebugLog& log) {
    TerminationQuestion question;
    question.caption = ConfirmationCaption();
    const std::wstring displayName = GetDisplayName();
    if (Classify(log) == ProcessClass::System) {
        question.text = FormatTableString(kSystemRefusalString, {ShortNameForMessage(displayName)});
        question.style = MB_OK | MB_ICONWARNING;
        return question;
    }
    // Tested by name and not by class, so a program with either name is refused from any folder.
    const std::wstring lowerName = LowerCaseText(displayName);
    if (lowerName == kServiceName || lowerName == kTrayName) {
        const int id = lowerName == kServiceName ? kServiceRefusalString : kTrayRefusalString;
        // The name needs no shortening here, as it equals one of two short constants apart from
        // case.
        question.text = FormatTableString(id, {displayName});
        question.style = MB_OK | MB_ICONWARNING;
        return question;
    }
    question.text = FormatTableString(kTerminateQuestionString, {ShortNameForMessage(displayName)});
    // The keyboard starts on Cancel: Enter alone never ends a program.
    question.style = MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2;
    question.mayTerminate = true;
    return question;
}

// Returns 1 on every path, so the result does not tell whether the process was ended, spared or
// refused.
int CProcessItem::AskAndTerminate(const TerminationQuestion& question, IUserPrompt& prompt, CDebugLog& log) const {
    if (!question.mayTerminate) {
        prompt.Ask(question.text, question.caption, question.style);
        return 1;
    }
    // Opened before the question: while it is open the id may pass to another process, and the one
    // ended must be the one the user was asked about.
    CProcessTermination target = CProcessTermination::Open(static_cast<uint32_t>(processId_));
    const int answer = prompt.Ask(question.text, question.caption, question.style);
    // Any answer but OK leaves the process alone. The question appears even when the open failed;
    // Terminate then ends nothing.
    if (answer == IDOK) target.Terminate(name_, log);
    return 1;
}

// The leading :: selects the free function; without it the member of the same name would hide it
// and the call would not compile.
void CProcessItem::OpenContainingFolder(IShellLauncher& shell) const { ::OpenContainingFolder(path_, shell); }

void CProcessItem::ShowFileProperties(IShellLauncher& shell) const { ::ShowFileProperties(path_, shell); }

bool IsHiddenSystemProgram(const CProcessItem& item, CAppContext& context) {
    return IsHiddenSystemProgram(item, context, CDebugLog::GetInstance());
}

bool IsHiddenSystemProgram(const CProcessItem& item, CAppContext& context, CDebugLog& log) {
    // Tested first because it needs no file information and also catches ids 0 and 4, whose path
    // may be empty.
    if (item.Classify(log) == ProcessClass::System) return true;
    if (item.GetPath().empty()) return false;
    FileInfoRecord info;
    // A lookup that returns anything but 0 leaves the program visible, and info.level is then not
    // read.
    return context.GetFileInfo(item.GetPath(), info) == 0 && IsHiddenFileLevel(info.level);
}
