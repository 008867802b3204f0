#include <gtest/gtest.h>

#include <windows.h>

#include <cwctype>
#include <string>
#include <vector>

#include "app/single_instance.h"
#include "app/startup.h"
#include "base/system_library.h"
#include "base/handle.h"
#include "base/handle32.h"
#include "base/strings.h"
#include "common/process_runner.h"
#include "common/temp_folder.h"

namespace {

struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
std::vector<Received> g_received;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= kMsgActivate && message <= kMsgRun2) {
        g_received.push_back({message, wParam, lParam});
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// A top-level window standing in for the main dialog.
HWND CreateStandInWindow() {
    static ATOM atom = 0;
    if (!atom) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = RecordingProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QmoStandInMainWindow";
        atom = ::RegisterClassW(&wc);
    }
    return ::CreateWindowExW(0, L"QmoStandInMainWindow", L"stand-in", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300,
                             200, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
}

std::wstring UniqueName(const wchar_t* what) {
    static int counter = 0;
    return base::FormatW(L"qmo-test-%s-%lu-%d", what, ::GetCurrentProcessId(), counter++);
}

}  // namespace

TEST(SingleInstance, ForwardingTable) {
    const struct {
        const wchar_t* text;
        uint32_t mode;
        UINT message;
        WPARAM wParam;
        bool restore;
    } cases[] = {
        {L"", 0, kMsgActivate, 0, true},
        {L"", 1, kMsgActivate, 0, false},
        {nullptr, 0, kMsgActivate, 0, true},
        {L"run1", 0, kMsgRun1, 0, false},
        {L"run2", 0, kMsgRun2, 0, false},
        {L"RUN1", 0, 0, 0, false},  // case-sensitive
        {L"-cpu", 0, kMsgActivate, kForwardSortByCpu, false},
        {L"-Cpu", 0, kMsgActivate, kForwardSortByCpu, false},
        {L"-MEM", 0, kMsgActivate, kForwardSortByMemory, false},
        {L"-onekeyspeedup", 0, kMsgActivate, kForwardSpeedUp, false},
        {L"/cpu", 0, 0, 0, false},
        {L"-cpu -mem", 0, 0, 0, false},
        {L" -cpu", 0, 0, 0, false},
        {L"anything", 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        const ForwardedMessage m = ChooseForwardedMessage(c.text, c.mode);
        const std::wstring shown = c.text ? c.text : L"(null)";
        EXPECT_EQ(m.message, c.message) << testing::PrintToString(shown);
        EXPECT_EQ(m.wParam, c.wParam) << testing::PrintToString(shown);
        EXPECT_EQ(m.restoreFirst, c.restore) << testing::PrintToString(shown);
    }
}

TEST(SingleInstance, RecordHandleFieldsWidenLikeThePlatform) {
    HWND window = CreateStandInWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(WindowFromRecordField(RecordFieldFromWindow(window)), window);
    ::DestroyWindow(window);
    // The same rule as every 32-bit handle field (base::HandleFromLow32): sign extension.
    for (uint32_t bits : {0x00010002u, 0xFFFF0003u, 0x80000000u}) {
        EXPECT_EQ(base::HandleFromLow32<HWND>(bits), WindowFromRecordField(bits)) << std::hex << bits;
        EXPECT_EQ(bits, RecordFieldFromWindow(WindowFromRecordField(bits)));
    }
}

// The record's forwarding fields as a real later start reads them: the first copy (this test, with
// a stand-in main window) writes them, the probe program forwards its command line or not.
TEST(SingleInstance, ForwardingFieldsAreReadByALaterStart) {
    const std::wstring mutexName = UniqueName(L"fwd-mutex");
    const std::wstring mappingName = UniqueName(L"fwd-mapping");
    CSingleInstanceGuard guard;
    ASSERT_TRUE(guard.Check(L"", mutexName.c_str(), mappingName.c_str()));
    HWND window = CreateStandInWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(guard.PublishMainWindow(window));
    base::UniqueHandle mapping(::OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, mappingName.c_str()));
    ASSERT_TRUE(mapping.IsValid());
    base::MappedView view(::MapViewOfFile(mapping.Get(), FILE_MAP_ALL_ACCESS, 0, 0, sizeof(SharedInstanceRecord)));
    ASSERT_TRUE(view.IsValid());
    auto* record = static_cast<SharedInstanceRecord*>(view.Get());
    EXPECT_EQ(RecordFieldFromWindow(window), record->mainWindow);

    struct Case {
        const char* what;
        uint32_t forwardingMode;
        uint32_t noForwarding;
        const wchar_t* commandLine;
        bool minimised;
        std::vector<UINT> messages;
        bool restored;
    };
    const Case cases[] = {
        {"plain start restores", 0, 0, L"", true, {kMsgActivate}, true},
        {"mode 1 posts without restoring", 1, 0, L"", true, {kMsgActivate}, false},
        {"mode 1 forwards switches as usual", 1, 0, L"-mem", false, {kMsgActivate}, false},
        {"no forwarding", 0, 1, L"-cpu", false, {}, false},
        {"no forwarding, plain start", 0, 7, L"", true, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        record->forwardingMode = c.forwardingMode;
        record->noForwarding = c.noForwarding;
        ::ShowWindow(window, c.minimised ? SW_MINIMIZE : SW_RESTORE);
        PumpMessagesFor(100);
        ASSERT_EQ(c.minimised, ::IsIconic(window) != FALSE);
        g_received.clear();

        const std::wstring readyName = UniqueName(L"fwd-ready");
        const std::wstring quitName = UniqueName(L"fwd-quit");
        base::UniqueHandle ready(::CreateEventW(nullptr, TRUE, FALSE, readyName.c_str()));
        base::UniqueHandle quit(::CreateEventW(nullptr, TRUE, FALSE, quitName.c_str()));
        const std::wstring probe = TestProgramFolder() + L"\\instance_probe.exe";
        ChildProcess later = StartProgram(probe, mutexName + L" " + mappingName + L" " + readyName + L" " + quitName +
                                                     L" \"" + c.commandLine + L"\"");
        ASSERT_TRUE(later.process);
        EXPECT_EQ(1u, WaitPumping(later, 60000)) << "the probe is a later copy";
        PumpMessagesFor(200);
        ASSERT_EQ(c.messages.size(), g_received.size());
        for (size_t i = 0; i < c.messages.size(); ++i) EXPECT_EQ(c.messages[i], g_received[i].message);
        if (c.minimised) {
            EXPECT_EQ(!c.restored, ::IsIconic(window) != FALSE);
        }
    }
    view.Reset();
    mapping.Reset();
    ::DestroyWindow(window);
    guard.Release();
}

// The real program, started a second time, hands its request to the first copy (this test plays
// the first copy with a stand-in main window) and exits with 0.
TEST(SingleInstance, SecondStartOfTheProgramForwardsItsRequest) {
    const std::wstring exe = ProgramUnderTest();
    ASSERT_NE(::GetFileAttributesW(exe.c_str()), INVALID_FILE_ATTRIBUTES) << "missing " << base::WideToUtf8(exe);

    CSingleInstanceGuard guard;
    ASSERT_TRUE(guard.Check(L"", kInstanceMutexName, kInstanceMappingName)) << "another copy of the program is running";
    HWND window = CreateStandInWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(guard.PublishMainWindow(window));

    const struct {
        const wchar_t* arguments;
        std::vector<UINT> messages;
        WPARAM wParam;
    } cases[] = {
        {L"-Cpu", {kMsgActivate}, kForwardSortByCpu},
        {L"-mem", {kMsgActivate}, kForwardSortByMemory},
        {L"-ONEKEYSPEEDUP", {kMsgActivate}, kForwardSpeedUp},
        {L"run1", {kMsgRun1}, 0},
        {L"run2", {kMsgRun2}, 0},
        {L"-cpu -mem", {}, 0},
        {L"/cpu", {}, 0},
    };
    for (const auto& c : cases) {
        g_received.clear();
        ChildProcess child = StartProgram(exe, c.arguments);
        ASSERT_TRUE(child.process) << "cannot start the program";
        EXPECT_EQ(WaitPumping(child, 60000), 0u) << base::WideToUtf8(c.arguments);
        PumpMessagesFor(100);
        ASSERT_EQ(g_received.size(), c.messages.size()) << base::WideToUtf8(c.arguments);
        for (size_t i = 0; i < c.messages.size(); ++i) {
            EXPECT_EQ(g_received[i].message, c.messages[i]);
            EXPECT_EQ(g_received[i].wParam, c.wParam);
            EXPECT_EQ(g_received[i].lParam, 0);
        }
    }

    // Without arguments a minimised main window is restored, then activated.
    ::ShowWindow(window, SW_MINIMIZE);
    PumpMessagesFor(100);
    ASSERT_TRUE(::IsIconic(window));
    g_received.clear();
    ChildProcess child = StartProgram(exe, L"");
    ASSERT_TRUE(child.process);
    EXPECT_EQ(WaitPumping(child, 60000), 0u);
    PumpMessagesFor(200);
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].message, kMsgActivate);
    EXPECT_EQ(g_received[0].wParam, 0u);
    EXPECT_FALSE(::IsIconic(window));

    ::DestroyWindow(window);
    guard.Release();
}

TEST(SingleInstance, AfterTheFirstCopyExitsTheNextStartIsFirstAgain) {
    const std::wstring mutexName = UniqueName(L"mutex");
    const std::wstring mappingName = UniqueName(L"mapping");
    const std::wstring readyName = UniqueName(L"ready");
    const std::wstring quitName = UniqueName(L"quit");
    base::UniqueHandle ready(::CreateEventW(nullptr, TRUE, FALSE, readyName.c_str()));
    base::UniqueHandle quit(::CreateEventW(nullptr, TRUE, FALSE, quitName.c_str()));

    const std::wstring probe = TestProgramFolder() + L"\\instance_probe.exe";
    ChildProcess first = StartProgram(probe, mutexName + L" " + mappingName + L" " + readyName + L" " + quitName);
    ASSERT_TRUE(first.process);
    ASSERT_EQ(::WaitForSingleObject(ready.Get(), 30000), WAIT_OBJECT_0);

    {
        CSingleInstanceGuard second;
        EXPECT_FALSE(second.Check(L"", mutexName.c_str(), mappingName.c_str()));
        EXPECT_FALSE(second.PublishMainWindow(nullptr));  // a later copy holds no mapping
        second.Release();
    }

    ::SetEvent(quit.Get());
    EXPECT_EQ(WaitPumping(first, 60000), 0u);

    CSingleInstanceGuard next;
    EXPECT_TRUE(next.Check(L"", mutexName.c_str(), mappingName.c_str()));
    next.Release();
}

TEST(Startup, LibrarySearchIsRestrictedBeforeAnythingElse) {
    StartupOptions defaults;
    ASSERT_TRUE(defaults.restrictLibrarySearch) << "the program restricts the search unless told otherwise";

    const std::wstring mutexName = UniqueName(L"order-mutex");
    const std::wstring mappingName = UniqueName(L"order-mapping");
    std::vector<std::string> order;
    StartupOptions options;
    options.mutexName = mutexName.c_str();
    options.mappingName = mappingName.c_str();
    options.restrictLibrarySearch = [&] {
        order.push_back("restrict");
        return true;
    };
    options.initializeCom = [&] {
        order.push_back("com");
        return true;
    };
    options.run = [&](const CCommandLine&) { order.push_back("run"); };
    options.uninitializeCom = [&] { order.push_back("uncom"); };
    EXPECT_EQ(0, RunStartupSequence(L"", options));
    EXPECT_EQ((std::vector<std::string>{"restrict", "com", "run", "uncom"}), order);
    CSingleInstanceGuard::GetInstance().Release();
}

// The real restriction: a library beside the program is no longer found by its bare name.
TEST(Startup, RestrictedSearchNoLongerFindsLibrariesBesideTheProgram) {
    const std::wstring besideUs = TestProgramFolder() + L"\\procLib.dll";
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(besideUs.c_str()))
        << "procLib.dll is built beside the tests";
    ASSERT_TRUE(base::RestrictLibrarySearchToSystemFolder());
    HMODULE loaded = ::LoadLibraryW(L"procLib.dll");
    EXPECT_EQ(nullptr, loaded);
    if (loaded) ::FreeLibrary(loaded);
    // System libraries are still found.
    HMODULE system = base::LoadSystemLibrary(L"version.dll");
    EXPECT_NE(nullptr, system);
    if (system) ::FreeLibrary(system);
}

TEST(Startup, ExitCodes) {
    const std::wstring mutexName = UniqueName(L"mutex");
    const std::wstring mappingName = UniqueName(L"mapping");
    int runs = 0;
    StartupOptions options;
    options.mutexName = mutexName.c_str();
    options.mappingName = mappingName.c_str();
    options.initializeCom = [] { return true; };
    options.run = [&runs](const CCommandLine&) { ++runs; };

    // A null command line ends with -2 before anything runs.
    EXPECT_EQ(RunStartupSequence(nullptr, options), -2);
    EXPECT_EQ(runs, 0);
    CSingleInstanceGuard::GetInstance().Release();

    // COM security that cannot be set up ends with -1.
    StartupOptions failing = options;
    failing.initializeCom = [] { return false; };
    EXPECT_EQ(RunStartupSequence(L"-cpu", failing), -1);
    EXPECT_EQ(runs, 0);
    CSingleInstanceGuard::GetInstance().Release();

    // A normal run.
    CCommandLine seen;
    options.run = [&](const CCommandLine& line) {
        ++runs;
        seen = line;
    };
    EXPECT_EQ(RunStartupSequence(L"-mem", options), 0);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(seen.HasKey(L"mem"));
}

// The program's folder holds only what ships: no test program, helper or stand-in library lies
// beside it, so a program started there never loads a test's provider library or lists its helpers.
TEST(Startup, ProgramFolderHoldsOnlyTheProgram) {
    const std::wstring program = ProgramUnderTest();
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(program.c_str())) << base::WideToUtf8(program);
    const std::wstring folder = program.substr(0, program.find_last_of(L'\\'));
    std::vector<std::wstring> strays;
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    ASSERT_NE(INVALID_HANDLE_VALUE, search);
    do {
        std::wstring name = found.cFileName;
        for (wchar_t& c : name) c = static_cast<wchar_t>(::towlower(c));
        const size_t dot = name.find_last_of(L'.');
        const std::wstring extension = dot == std::wstring::npos ? L"" : name.substr(dot);
        if ((extension == L".exe" && name != L"quillonmemopt.exe") || extension == L".dll") strays.push_back(name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    EXPECT_TRUE(strays.empty()) << "beside the program: " << base::WideToUtf8(strays.empty() ? L"" : strays.front());
    EXPECT_NE(folder, TestProgramFolder());
}
