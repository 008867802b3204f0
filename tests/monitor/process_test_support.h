// Shared pieces of the process and window tests: a string table whose texts name their ids, a
// prompt that answers for the user and remembers what it was asked, a shell that records what it
// was handed, a diagnostic log in a temporary folder, and child processes that end with the test.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "app/debug_log.h"
#include "base/handle.h"
#include "base/strings.h"
#include "common/process_runner.h"
#include "common/temp_folder.h"
#include "monitor/processes/process_actions.h"
#include "uxframework/resources/string_table.h"

namespace process_test {

// Texts that show which id a flow picked; the conversions are those of the real table.
inline constexpr char kStringTable[] =
    u8R"(<string>
  <s id="7">Quillon Memory Optimizer</s>
  <s id="8">[8] %s kernel</s>
  <s id="12">[12] %s?</s>
  <s id="15">[15] idle</s>
  <s id="26">[26] identifying</s>
  <s id="27">[27] unknown</s>
  <s id="28">[28] safe</s>
  <s id="29">[29] dangerous</s>
  <s id="30">[30] kernel</s>
  <s id="32">[32] %s service</s>
  <s id="34">[34] %s tray</s>
  <s id="50">Normal Active</s>
  <s id="51">Frozen</s>
  <s id="56">30 minutes unused</s>
  <s id="516">This program is the virtual system program, there is no path</s>
  <s id="517">This program is temporarily unable to obtain the path</s>
</string>)";

// Loads the table above for the length of a test.
class StringTableTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(UxString::LoadFromXml(kStringTable)); }
    void TearDown() override { UxString::Clear(); }
};

// Answers every question with a fixed button and keeps what it was asked.
class ScriptedPrompt : public IUserPrompt {
public:
    struct Question {
        std::wstring text;
        std::wstring caption;
        UINT style;
    };

    explicit ScriptedPrompt(int answer) : answer_(answer) {}
    int Ask(const std::wstring& text, const std::wstring& caption, UINT style) override {
        questions.push_back({text, caption, style});
        return answer_;
    }

    std::vector<Question> questions;

private:
    int answer_;
};

// Records what the actions hand to the shell instead of starting anything.
class RecordingShell : public IShellLauncher {
public:
    void Execute(const std::wstring& verb, const std::wstring& file, const std::wstring& parameters) override {
        executed.push_back(verb + L"|" + file + L"|" + parameters);
    }
    void ShowProperties(const std::wstring& path) override { properties.push_back(path); }

    std::vector<std::wstring> executed;
    std::vector<std::wstring> properties;
};

// A diagnostic log enabled in a temporary folder.
class TempLog {
public:
    TempLog() : log_(Enable(folder_)) {}
    CDebugLog& Log() { return log_; }

    // The messages written so far, without their time stamps.
    std::vector<std::wstring> Messages() const {
        const std::string bytes = TempFolder::ReadBytes(folder_.File(L"netmon.log"));
        std::vector<std::wstring> messages;
        if (bytes.size() < 2) return messages;
        std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / sizeof(wchar_t));
        size_t start = 0;
        for (size_t end; (end = text.find(L"\r\n", start)) != std::wstring::npos; start = end + 2) {
            const std::wstring line = text.substr(start, end - start);
            const size_t tab = line.find(L'\t');
            messages.push_back(tab == std::wstring::npos ? line : line.substr(tab + 1));
        }
        return messages;
    }

private:
    static const std::wstring& Enable(const TempFolder& folder) {
        TempFolder::WriteBytes(folder.File(L"debug.log"), "");
        return folder.Path();
    }

    TempFolder folder_;
    CDebugLog log_;
};

// A helper program started for one test and ended with it.
class RunningChild {
public:
    RunningChild(const std::wstring& program, const std::wstring& arguments)
        : child_(StartProgram(program, arguments)) {}
    ~RunningChild() { Kill(); }
    RunningChild(const RunningChild&) = delete;
    RunningChild& operator=(const RunningChild&) = delete;

    bool Started() const { return child_.process.IsValid(); }
    DWORD Id() const { return child_.id; }
    HANDLE Handle() const { return child_.process.Get(); }
    bool Running() const { return Started() && ::WaitForSingleObject(Handle(), 0) == WAIT_TIMEOUT; }
    // Waits for the process to end; false when it is still running after timeoutMs.
    bool WaitForExit(DWORD timeoutMs) const {
        return Started() && ::WaitForSingleObject(Handle(), timeoutMs) == WAIT_OBJECT_0;
    }
    DWORD ExitCode() const {
        DWORD code = 0;
        ::GetExitCodeProcess(Handle(), &code);
        return code;
    }
    void Kill() {
        if (Running()) {
            ::TerminateProcess(Handle(), 99);
            ::WaitForSingleObject(Handle(), 5000);
        }
    }
    // Gives up the handle, so the process object can go once the process has ended.
    void Forget() { child_.process.Reset(); }

private:
    ChildProcess child_;
};

// Waits until no process with the id can be opened any more (the platform may keep an ended
// process's object for a moment); false when it still can after timeoutMs.
inline bool WaitUntilGone(DWORD processId, DWORD timeoutMs = 5000) {
    const DWORD start = ::GetTickCount();
    for (;;) {
        base::UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
        if (!process) return true;
        if (::GetTickCount() - start > timeoutMs) return false;
        ::Sleep(50);
    }
}

inline std::wstring HelperPath(const std::wstring& name) { return TestProgramFolder() + L"\\" + name; }

// A copy of a helper program under another name, deleted with the object.
class ProgramCopy {
public:
    ProgramCopy(const std::wstring& helper, const std::wstring& copyPath) : path_(copyPath) {
        copied_ = ::CopyFileW(HelperPath(helper).c_str(), path_.c_str(), FALSE) != FALSE;
    }
    ~ProgramCopy() {
        // The copy may still be in use for a moment after its process was killed.
        for (int i = 0; i < 50 && !::DeleteFileW(path_.c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND; ++i) {
            ::Sleep(100);
        }
    }
    ProgramCopy(const ProgramCopy&) = delete;
    ProgramCopy& operator=(const ProgramCopy&) = delete;

    bool Copied() const { return copied_; }
    const std::wstring& Path() const { return path_; }

private:
    std::wstring path_;
    bool copied_ = false;
};

}  // namespace process_test
