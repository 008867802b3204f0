// Process actions: string-table texts filled without printf, the short name of the messages, the
// "Close Program" flow with the user's answers given through the prompt seam (real child processes
// are or are not terminated), the log lines of refused terminations, the shell parameters of Open
// Directory and View Program Property, and the Wow64 guard.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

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

// Names are shown isolated (U+2068 ... U+2069), without directional controls.
std::wstring Isolated(const std::wstring& name) { return L"\u2068" + name + L"\u2069"; }

TEST(ShortNameForMessage, CutsAt62CharactersAndShowsTheNameAsItStands) {
    const std::wstring name61(61, L'a');
    const std::wstring name62 = name61 + L"b";
    EXPECT_EQ(Isolated(name61), ShortNameForMessage(name61));
    EXPECT_EQ(Isolated(name61 + L"..."), ShortNameForMessage(name62));
    EXPECT_EQ(Isolated(name61 + L"..."), ShortNameForMessage(name62 + L"cdef"));
    EXPECT_EQ(L"", ShortNameForMessage(L""));
    EXPECT_EQ(Isolated(L"h%str7%x&y\uFFFDgnp.exe"), ShortNameForMessage(L"h%str7%x&y\u202Egnp.exe"));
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
        {"ordinary, OK", busyLoop, true, L"busy_loop", IDOK, L"[12] " + Isolated(L"busy_loop.exe") + L"?", 0x121, true},
        {"ordinary, Cancel", busyLoop, true, L"busy_loop", IDCANCEL, L"[12] " + Isolated(L"busy_loop.exe") + L"?", 0x121,
         false},
        {"ordinary, box closed", busyLoop, true, L"busy_loop", 60001, L"[12] " + Isolated(L"busy_loop.exe") + L"?",
         0x121, false},
        {"tray beside the program", tray.Path(), true, L"ZelvoTray", IDOK, L"[34] ZelvoTray.exe tray", 0x30, false},
        {"service in another folder", service.Path(), true, L"ZelvoSvc", IDOK, L"[32] ZelvoSvc.exe service", 0x30,
         false},
        {"host instance name without a path", busyLoop, false, L"ZelvoTray", IDCANCEL,
         L"[12] " + Isolated(L"ZelvoTray") + L"?", 0x121, false},
        {"61 characters", busyLoop, false, name61, IDCANCEL, L"[12] " + Isolated(name61) + L"?", 0x121, false},
        {"62 characters", busyLoop, false, name62, IDCANCEL, L"[12] " + Isolated(name61 + L"...") + L"?", 0x121, false},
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
        EXPECT_EQ(c.terminated, child.WaitForExit(c.terminated ? 60000 : 200));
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
        {0, L"Idle", L"", L"[8] " + Isolated(L"System Idle") + L" kernel"},
        {4, L"System", L"", L"[8] " + Isolated(L"System") + L" kernel"},
        {child.Id(), L"svchost", std::wstring(system) + L"\\SVCHOST.exe",
         L"[8] " + Isolated(L"SVCHOST.exe") + L" kernel"},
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
    ASSERT_TRUE(child.WaitForExit(60000));
    const DWORD id = child.Id();
    child.Forget();  // no handle keeps the ended process's object alive
    ASSERT_TRUE(WaitUntilGone(id, 60000));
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

// Asks through a callback, so a test can act while the question is open.
class ActingPrompt : public IUserPrompt {
public:
    ActingPrompt(int answer, std::function<void()> whileAsked) : answer_(answer), whileAsked_(std::move(whileAsked)) {}
    int Ask(const std::wstring&, const std::wstring&, UINT) override {
        ++questions;
        whileAsked_();
        return answer_;
    }
    int questions = 0;

private:
    int answer_;
    std::function<void()> whileAsked_;
};

FILETIME CreationTime(HANDLE process) {
    FILETIME created = {}, exited = {}, kernel = {}, user = {};
    ::GetProcessTimes(process, &created, &exited, &kernel, &user);
    return created;
}

// The process is opened before the question: while it is open, the id stays bound to the process
// the user is asked about (no new process can be given it), whatever happens to that process.
TEST_F(TerminateFlow, TheProcessAskedAboutIsHeldWhileTheQuestionIsOpen) {
    RunningChild child(HelperPath(L"busy_loop.exe"), L"30000");
    ASSERT_TRUE(child.Started());
    const DWORD id = child.Id();
    const FILETIME created = CreationTime(child.Handle());
    auto record = MakeItemRecord(id, L"busy_loop", HelperPath(L"busy_loop.exe"));
    CProcessItem item(*record);
    TempLog log;
    bool heldWhileAsked = false;
    ActingPrompt prompt(IDOK, [&] {
        // The process ends on its own while the user reads the question, and nobody else holds it.
        child.Kill();
        ASSERT_TRUE(child.WaitForExit(60000));
        child.Forget();
        // The platform lets go of an ended process that nobody holds within moments (the suite's
        // WaitUntilGone); the flow's own handle keeps it for as long as the question is open.
        if (WaitUntilGone(id)) return;
        base::UniqueHandle same(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
        if (!same) return;
        const FILETIME sameCreated = CreationTime(same.Get());
        heldWhileAsked = ::CompareFileTime(&created, &sameCreated) == 0;
    });
    EXPECT_EQ(1, item.ConfirmAndTerminate(prompt, log.Log()));
    EXPECT_EQ(1, prompt.questions);
    EXPECT_TRUE(heldWhileAsked) << "the flow holds the confirmed process, so its id cannot pass to another";
    // It ended by itself: nothing to refuse, nothing logged.
    for (const std::wstring& message : log.Messages()) {
        EXPECT_EQ(0u, message.rfind(L"add process to pass: ", 0)) << base::WideToUtf8(message);
    }
    // Once the flow is over the id is free again.
    EXPECT_TRUE(WaitUntilGone(id, 60000));
}

// The open made before the question is the one the answer acts on.
TEST(ProcessTermination, OpenedBeforeTheAnswerAndEndedThroughTheSameHandle) {
    RunningChild child(HelperPath(L"busy_loop.exe"), L"30000");
    ASSERT_TRUE(child.Started());
    CProcessTermination target = CProcessTermination::Open(child.Id());
    ASSERT_TRUE(target.IsOpen());
    EXPECT_EQ(::GetProcessId(child.Handle()), ::GetProcessId(target.Handle()));
    TempLog log;
    EXPECT_TRUE(target.Terminate(L"busy_loop", log.Log()));
    EXPECT_TRUE(child.WaitForExit(60000));
    EXPECT_TRUE(target.Terminate(L"busy_loop", log.Log())) << "an ended process counts as ended";
    EXPECT_TRUE(log.Messages().empty());

    CProcessTermination nothing;
    EXPECT_FALSE(nothing.IsOpen());
}

TEST(TerminateById, EndsAProcessAndLogsRefusalsWithTheirLabel) {
    RunningChild child(HelperPath(L"busy_loop.exe"), L"30000");
    ASSERT_TRUE(child.Started());
    TempLog log;
    EXPECT_TRUE(TerminateById(child.Id(), L"", log.Log()));
    EXPECT_TRUE(child.WaitForExit(60000));
    EXPECT_TRUE(log.Messages().empty());

    // The window list and the speed-up pass an empty name.
    const DWORD id = child.Id();
    child.Forget();
    ASSERT_TRUE(WaitUntilGone(id, 60000));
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

// Stand-ins for the three kernel functions: they count their calls, answer as told, and check that
// the revert gets the value the disable saved.
struct Wow64StandIns {
    static inline int disables = 0;
    static inline int reverts = 0;
    static inline bool disableWorks = true;
    static inline bool revertWorks = true;
    static inline bool underWow64 = true;
    static inline PVOID lastSaved = nullptr;
    static inline PVOID revertedWith = nullptr;

    static void Reset(bool wow64) {
        disables = reverts = 0;
        disableWorks = revertWorks = true;
        underWow64 = wow64;
        lastSaved = revertedWith = nullptr;
    }
    static BOOL WINAPI Disable(PVOID* saved) {
        ++disables;
        if (!disableWorks) return FALSE;
        lastSaved = reinterpret_cast<PVOID>(static_cast<uintptr_t>(0x1000 + disables));
        *saved = lastSaved;
        return TRUE;
    }
    static BOOL WINAPI Revert(PVOID saved) {
        ++reverts;
        revertedWith = saved;
        return revertWorks ? TRUE : FALSE;
    }
    static BOOL WINAPI IsWow64(HANDLE, PBOOL flag) {
        *flag = underWow64 ? TRUE : FALSE;
        return TRUE;
    }
};

TEST(Wow64Guard, DisableAndRevertThroughStandIns) {
    Wow64StandIns::Reset(true);
    {
        CWow64Guard guard;
        ASSERT_TRUE(guard.Init(Wow64StandIns::Disable, Wow64StandIns::Revert, Wow64StandIns::IsWow64));
        EXPECT_TRUE(guard.IsWow64());
        EXPECT_TRUE(guard.Revert()) << "never disabled: nothing to revert";
        EXPECT_EQ(0, Wow64StandIns::reverts);

        EXPECT_TRUE(guard.Disable());
        EXPECT_TRUE(guard.IsDisabled());
        EXPECT_TRUE(guard.Disable()) << "already off";
        EXPECT_EQ(1, Wow64StandIns::disables);
        // Nested: the inner end keeps it off for the outer one, the outer end turns it on.
        EXPECT_TRUE(guard.Revert());
        EXPECT_TRUE(guard.IsDisabled());
        EXPECT_EQ(0, Wow64StandIns::reverts);
        EXPECT_TRUE(guard.Revert());
        EXPECT_FALSE(guard.IsDisabled());
        EXPECT_EQ(1, Wow64StandIns::reverts);
        EXPECT_EQ(Wow64StandIns::lastSaved, Wow64StandIns::revertedWith) << "the saved value goes back";

        // Scopes nest: an inner scope's end leaves the outer action's redirection off.
        {
            CWow64RedirectionScope outer(guard, true);
            {
                CWow64RedirectionScope inner(guard, true);
                EXPECT_TRUE(guard.IsDisabled());
            }
            EXPECT_TRUE(guard.IsDisabled()) << "the inner scope switched it back on under the outer one";
        }
        EXPECT_FALSE(guard.IsDisabled());
        EXPECT_EQ(2, Wow64StandIns::disables);
        EXPECT_EQ(2, Wow64StandIns::reverts);

        // A failing disable leaves the redirection as it was.
        Wow64StandIns::disableWorks = false;
        EXPECT_FALSE(guard.Disable());
        EXPECT_FALSE(guard.IsDisabled());
        Wow64StandIns::disableWorks = true;

        // A failing revert keeps the guard disabled, and the next revert tries again.
        ASSERT_TRUE(guard.Disable());
        Wow64StandIns::revertWorks = false;
        EXPECT_FALSE(guard.Revert());
        EXPECT_TRUE(guard.IsDisabled());
        Wow64StandIns::revertWorks = true;
        EXPECT_TRUE(guard.Revert());
        EXPECT_FALSE(guard.IsDisabled());

        // One menu action under Wow64: off for the scope, on again after it.
        const int disablesBefore = Wow64StandIns::disables;
        {
            CWow64RedirectionScope scope(guard, true);
            EXPECT_TRUE(guard.IsDisabled());
        }
        EXPECT_FALSE(guard.IsDisabled());
        EXPECT_EQ(disablesBefore + 1, Wow64StandIns::disables);
        // Without Wow64 the scope touches nothing.
        {
            CWow64RedirectionScope scope(guard, false);
            EXPECT_FALSE(guard.IsDisabled());
        }
        EXPECT_EQ(disablesBefore + 1, Wow64StandIns::disables);

        // Left off when the guard goes: its end turns the redirection back on.
        ASSERT_TRUE(guard.Disable());
    }
    EXPECT_EQ(Wow64StandIns::lastSaved, Wow64StandIns::revertedWith);

    Wow64StandIns::Reset(false);
    CWow64Guard notWow64;
    ASSERT_TRUE(notWow64.Init(Wow64StandIns::Disable, Wow64StandIns::Revert, Wow64StandIns::IsWow64));
    EXPECT_FALSE(notWow64.IsWow64());

    CWow64Guard missing;
    EXPECT_FALSE(missing.Init(nullptr, Wow64StandIns::Revert, Wow64StandIns::IsWow64));
    EXPECT_FALSE(missing.Disable());
    EXPECT_TRUE(missing.Revert());
}

#if !defined(_WIN64)
// The machine field of a program file's PE header, or 0.
WORD MachineOf(const std::wstring& path) {
    const std::string bytes = TempFolder::ReadBytes(path);
    if (bytes.size() < 0x40) return 0;
    uint32_t offset = 0;
    std::memcpy(&offset, bytes.data() + 0x3C, sizeof(offset));
    if (offset > bytes.size() - 6 || bytes.compare(offset, 4, std::string("PE\0\0", 4)) != 0) return 0;
    WORD machine = 0;
    std::memcpy(&machine, bytes.data() + offset + 4, sizeof(machine));
    return machine;
}
#endif

// The real kernel functions, with each platform's known answer.
TEST(Wow64Guard, RealFunctionsOnThisPlatform) {
    CWow64Guard guard;
    // Before Init nothing is known: no Wow64, no redirection change.
    EXPECT_FALSE(guard.IsWow64());
    EXPECT_FALSE(guard.Disable());
    EXPECT_TRUE(guard.Revert());

    ASSERT_TRUE(guard.Init());
#if defined(_WIN64)
    // A 64-bit process has no redirection to turn off: the call fails, and the guard says so.
    EXPECT_FALSE(guard.IsWow64());
    EXPECT_FALSE(guard.Disable());
    EXPECT_FALSE(guard.IsDisabled());
#else
    // A 32-bit process can turn it off only when it runs under Wow64.
    const bool wow64 = guard.IsWow64();
    EXPECT_EQ(wow64, guard.Disable());
    EXPECT_EQ(wow64, guard.IsDisabled());
    EXPECT_TRUE(guard.Revert());
    EXPECT_FALSE(guard.IsDisabled());
    if (wow64) {
        // Live: the system folder's kernel32.dll is the 32-bit file with the redirection on, the
        // 64-bit one inside a scope, and the 32-bit one again after it.
        wchar_t system[MAX_PATH] = {};
        ASSERT_GT(::GetSystemDirectoryW(system, MAX_PATH), 0u);
        const std::wstring kernel = std::wstring(system) + L"\\kernel32.dll";
        EXPECT_EQ(IMAGE_FILE_MACHINE_I386, MachineOf(kernel));
        {
            CWow64RedirectionScope scope(guard, true);
            EXPECT_EQ(IMAGE_FILE_MACHINE_AMD64, MachineOf(kernel));
        }
        EXPECT_EQ(IMAGE_FILE_MACHINE_I386, MachineOf(kernel));
    }
#endif
}

}  // namespace
