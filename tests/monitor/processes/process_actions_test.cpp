// Process actions: string-table texts filled without printf, the short name of the messages, the
// "Close Program" flow with the user's answers given through the prompt seam (real child processes
// are or are not terminated), the log lines of refused terminations, the shell parameters of Open
// Directory and View Program Property, and the Wow64 guard.
#include <gtest/gtest.h>

#include "base/module_path.h"
#include "monitor/perf/process_record.h"
#include "monitor/processes/process_item.h"
#include "monitor/record_fixture.h"
#include "monitor/processes/wow64_guard.h"
#include "monitor/process_test_support.h"

namespace {

using namespace process_test;

std::unique_ptr<CProcessPerfRecord> MakeItemRecord(uint32_t processId, const std::wstring& name,
                                                   const std::wstring& path) {
    auto record = MakeRecord(static_cast<int32_t>(processId), name);
    record->SetPath(path);
    return record;
}

TEST(FormatTableText, PutsArgumentsInWithoutPrintf) {
    struct Case {
        const wchar_t* pattern;
        std::initializer_list<std::wstring_view> arguments;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"Close %s?", {L"a.exe"}, L"Close a.exe?"},
        {L"%s has %d windows, %s", {L"a", L"3", L"ok"}, L"a has 3 windows, ok"},
        {L"100%% of %s", {L"x"}, L"100% of x"},
        {L"%n%x%p %s", {L"y"}, L"%n%x%p y"},    // no other conversion is honoured
        {L"%s and %s", {L"one"}, L"one and "},  // a missing argument is empty
        {L"%s", {L"%s%n"}, L"%s%n"},            // arguments are never read as formats
        {L"ends with %", {L"z"}, L"ends with %"},
        {L"\\n stays \\n", {}, L"\\n stays \\n"},
        {L"%u %i", {L"1", L"2"}, L"1 2"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, FormatTableText(c.pattern, c.arguments)) << c.pattern;
}

TEST(ShortNameForMessage, CutsAt62Characters) {
    const std::wstring name61(61, L'a');
    const std::wstring name62 = name61 + L"b";
    EXPECT_EQ(name61, ShortNameForMessage(name61));
    EXPECT_EQ(name61 + L"...", ShortNameForMessage(name62));
    EXPECT_EQ(name61 + L"...", ShortNameForMessage(name62 + L"cdef"));
    EXPECT_EQ(L"", ShortNameForMessage(L""));
}

using TerminateFlow = StringTableTest;

TEST_F(TerminateFlow, MessagesAndOutcomes) {
    TempFolder elsewhere;
    ProgramCopy tray(L"busy_loop.exe", HelperPath(L"ZelvoTray.exe"));
    ProgramCopy service(L"busy_loop.exe", elsewhere.File(L"ZelvoSvc.exe"));
    ASSERT_TRUE(tray.Copied() && service.Copied());
    const std::wstring busyLoop = HelperPath(L"busy_loop.exe");
    const std::wstring name61(61, L'n');
    const std::wstring name62(62, L'n');

    struct Case {
        const char* what;
        std::wstring program;  // started and used as the item's path (empty path when usePath is false)
        bool usePath;
        std::wstring name;  // instance name
        int answer;
        std::wstring question;  // expected text
        UINT style;
        bool terminated;
    };
    const Case cases[] = {
        {"ordinary, OK", busyLoop, true, L"busy_loop", IDOK, L"[12] busy_loop.exe?", 0x21, true},
        {"ordinary, Cancel", busyLoop, true, L"busy_loop", IDCANCEL, L"[12] busy_loop.exe?", 0x21, false},
        {"ordinary, box closed", busyLoop, true, L"busy_loop", 60001, L"[12] busy_loop.exe?", 0x21, false},
        {"tray beside the program", tray.Path(), true, L"ZelvoTray", IDOK, L"[34] ZelvoTray.exe tray", 0x30, false},
        {"service in another folder", service.Path(), true, L"ZelvoSvc", IDOK, L"[32] ZelvoSvc.exe service", 0x30,
         false},
        {"host instance name without a path", busyLoop, false, L"ZelvoTray", IDCANCEL, L"[12] ZelvoTray?", 0x21, false},
        {"61 characters", busyLoop, false, name61, IDCANCEL, L"[12] " + name61 + L"?", 0x21, false},
        {"62 characters", busyLoop, false, name62, IDCANCEL, L"[12] " + name61 + L"...?", 0x21, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunningChild child(c.program, L"30000");
        ASSERT_TRUE(child.Started());
        auto record = MakeItemRecord(child.Id(), c.name, c.usePath ? c.program : L"");
        CProcessItem item(*record);
        ScriptedPrompt prompt(c.answer);
        TempLog log;
        EXPECT_EQ(1, item.ConfirmAndTerminate(prompt, log.Log()));
        ASSERT_EQ(1u, prompt.questions.size());
        EXPECT_EQ(c.question, prompt.questions[0].text);
        EXPECT_EQ(L"Quillon Memory Optimizer", prompt.questions[0].caption);
        EXPECT_EQ(c.style, prompt.questions[0].style);
        EXPECT_EQ(c.terminated, child.WaitForExit(c.terminated ? 5000 : 200));
        if (c.terminated) {
            EXPECT_EQ(0u, child.ExitCode());
        }
    }
}

TEST_F(TerminateFlow, SystemProcessesAreRefused) {
    wchar_t system[MAX_PATH + 1] = {};
    ::GetSystemDirectoryW(system, MAX_PATH);
    // The file need not run: a child stands in for the process the item names.
    RunningChild child(HelperPath(L"busy_loop.exe"), L"30000");
    ASSERT_TRUE(child.Started());
    struct Case {
        uint32_t processId;
        std::wstring name;
        std::wstring path;
        std::wstring question;
    };
    const Case cases[] = {
        {0, L"Idle", L"", L"[8] System Idle kernel"},
        {4, L"System", L"", L"[8] System kernel"},
        {child.Id(), L"svchost", std::wstring(system) + L"\\SVCHOST.exe", L"[8] SVCHOST.exe kernel"},
    };
    for (const Case& c : cases) {
        auto record = MakeItemRecord(c.processId, c.name, c.path);
        CProcessItem item(*record);
        ScriptedPrompt prompt(IDOK);
        TempLog log;
        EXPECT_EQ(1, item.ConfirmAndTerminate(prompt, log.Log()));
        ASSERT_EQ(1u, prompt.questions.size()) << c.name;
        EXPECT_EQ(c.question, prompt.questions[0].text);
        EXPECT_EQ(static_cast<UINT>(MB_OK | MB_ICONWARNING), prompt.questions[0].style);
    }
    EXPECT_TRUE(child.Running());
}

TEST_F(TerminateFlow, EndedProcessIsLogged) {
    RunningChild child(HelperPath(L"busy_loop.exe"), L"0");
    ASSERT_TRUE(child.WaitForExit(5000));
    const DWORD id = child.Id();
    child.Forget();  // no handle keeps the ended process's object alive
    ASSERT_TRUE(WaitUntilGone(id));
    auto record = MakeItemRecord(id, L"busy_loop", L"");
    CProcessItem item(*record);
    ScriptedPrompt prompt(IDOK);
    TempLog log;
    EXPECT_EQ(1, item.ConfirmAndTerminate(prompt, log.Log()));
    std::vector<std::wstring> terminateLines;
    for (const std::wstring& message : log.Messages()) {
        if (message.rfind(L"add process to pass: ", 0) != 0) terminateLines.push_back(message);
    }
    ASSERT_EQ(1u, terminateLines.size());
    EXPECT_EQ(0u, terminateLines[0].find(L"Open Process busy_loop failed again.ErrorCode:")) << terminateLines[0];
    EXPECT_NE(L"Open Process busy_loop failed again.ErrorCode:0", terminateLines[0]);
}

TEST(TerminateById, EndsAProcessAndLogsRefusalsWithTheirLabel) {
    RunningChild child(HelperPath(L"busy_loop.exe"), L"30000");
    ASSERT_TRUE(child.Started());
    TempLog log;
    EXPECT_TRUE(TerminateById(child.Id(), L"", log.Log()));
    EXPECT_TRUE(child.WaitForExit(5000));
    EXPECT_TRUE(log.Messages().empty());

    // The window list and the speed-up pass an empty name.
    const DWORD id = child.Id();
    child.Forget();
    ASSERT_TRUE(WaitUntilGone(id));
    EXPECT_FALSE(TerminateById(id, L"", log.Log()));
    const std::vector<std::wstring> messages = log.Messages();
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ(0u, messages[0].find(L"Open Process  failed again.ErrorCode:")) << messages[0];
}

TEST(ProcessShellActions, OnlyExistingFilesWithTheirPathQuoted) {
    TempFolder folder;
    const std::wstring spaced = folder.File(L"my program, v2.exe");
    TempFolder::WriteBytes(spaced, "MZ");
    wchar_t windows[MAX_PATH + 1] = {};
    ::GetWindowsDirectoryW(windows, MAX_PATH);
    const std::wstring explorer = std::wstring(windows) + L"\\explorer.exe";
    struct Case {
        std::wstring path;
        bool acted;
    };
    const Case cases[] = {
        {spaced, true},
        {L"", false},
        {folder.File(L"missing.exe"), false},
        {spaced + L"\" /root,C:\\", false},  // a quote can never be part of a real path
    };
    for (const Case& c : cases) {
        auto record = MakeItemRecord(1000, L"x", c.path);
        CProcessItem item(*record);
        RecordingShell shell;
        item.OpenContainingFolder(shell);
        item.ShowFileProperties(shell);
        if (c.acted) {
            ASSERT_EQ(1u, shell.executed.size());
            EXPECT_EQ(L"open|" + explorer + L"|/select,\"" + c.path + L"\"", shell.executed[0]);
            ASSERT_EQ(1u, shell.properties.size());
            EXPECT_EQ(c.path, shell.properties[0]);
        } else {
            EXPECT_TRUE(shell.executed.empty()) << c.path;
            EXPECT_TRUE(shell.properties.empty()) << c.path;
        }
    }
}

TEST(Wow64Guard, SixtyFourBitProcessAndMissingFunctions) {
    CWow64Guard guard;
    // Before Init nothing is known: no Wow64, no redirection change.
    EXPECT_FALSE(guard.IsWow64());
    EXPECT_FALSE(guard.Disable());
    EXPECT_TRUE(guard.Revert());

    ASSERT_TRUE(guard.Init());
#if defined(_WIN64)
    EXPECT_FALSE(guard.IsWow64());
#endif
    EXPECT_TRUE(guard.Revert());  // never disabled
    {
        CWow64RedirectionScope scope(guard, false);
        EXPECT_FALSE(guard.IsDisabled());
    }
    const bool disabled = guard.Disable();
    EXPECT_EQ(disabled, guard.IsDisabled());
    if (disabled) {
        EXPECT_TRUE(guard.Disable());  // already off
        EXPECT_TRUE(guard.Revert());
        EXPECT_FALSE(guard.IsDisabled());
        {
            CWow64RedirectionScope scope(guard, true);
            EXPECT_TRUE(guard.IsDisabled());
        }
        EXPECT_FALSE(guard.IsDisabled());
    }
}

}  // namespace
