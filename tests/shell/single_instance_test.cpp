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
// Filled by the window procedure on the thread that pumps. LaterStart empties it before each
// start, so a case sees the messages of its own start.
std::vector<Received> g_received;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Works as a range only while kMsgActivate is the lowest and kMsgRun2 the highest of the
    // forwarded messages; one numbered outside it would go to the default handling and be missed.
    if (message >= kMsgActivate && message <= kMsgRun2) {
        g_received.push_back({message, wParam, lParam});
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// A top-level window standing in for the main dialog.
HWND CreateStandInWindow() {
    // Kept between calls because a class name can be registered only once in a process; a second
    // RegisterClassW with the same name would fail.
    static ATOM atom = 0;
    if (!atom) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = RecordingProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QmoStandInMainWindow";
        atom = ::RegisterClassW(&wc);
    }
    // The caller owns the window and must destroy it on this same thread.
    return ::CreateWindowExW(0, L"QmoStandInMainWindow", L"stand-in", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300,
                             200, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
}

std::wstring UniqueName(const wchar_t* what) {
    static int counter = 0;
    // The process id keeps test runs side by side apart, the counter the calls within one run: the
    // first call in process 1234, for "mutex", gives "qmo-test-mutex-1234-0".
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
        // Message 0 means that nothing is forwarded. A switch is compared as the whole text,
        // ignoring case: "-Cpu" is known, while " -cpu" and "-cpu -mem" give 0. Mode 1 changes the
        // plain start alone in this table, by leaving out the restore.
        const ForwardedMessage m = ChooseForwardedMessage(c.text, c.mode);
        // A std::wstring must not be built from a null pointer, so the null row gets a text of its
        // own.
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
        // In a 64-bit build 0x00010002 keeps zeros above it, while 0xFFFF0003 has its top bit set
        // and becomes 0xFFFFFFFFFFFF0003. Narrowing drops the upper half again, so the way back
        // gives the same bits.
        EXPECT_EQ(base::HandleFromLow32<HWND>(bits), WindowFromRecordField(bits)) << std::hex << bits;
        EXPECT_EQ(bits, RecordFieldFromWindow(WindowFromRecordField(bits)));
    }
}

namespace {

// Named objects and events of one test, with the probe programs' command lines.
struct InstanceNames {
    // The initialisers run for each object, so two InstanceNames never share a name.
    std::wstring mutex = UniqueName(L"mutex");
    std::wstring mapping = UniqueName(L"mapping");
};

std::wstring ProbeArguments(const InstanceNames& names, const std::wstring& ready, const std::wstring& quit,
                            const wchar_t* commandLine = nullptr) {
    // The probe takes its arguments by position. The generated names contain no spaces and need no
    // quotes.
    std::wstring arguments = names.mutex + L" " + names.mapping + L" " + ready + L" " + quit;
    // Null adds no argument at all, whereas an empty command line adds an empty quoted one, so the
    // two stay distinct for the probe.
    if (commandLine) arguments += L" \"" + std::wstring(commandLine) + L"\"";
    return arguments;
}

// The window named by the record in a mapping; null when there is none.
HWND RecordedWindow(const std::wstring& mappingName) {
    base::UniqueHandle mapping(::OpenFileMappingW(FILE_MAP_READ, FALSE, mappingName.c_str()));
    if (!mapping) return nullptr;
    base::MappedView view(::MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, sizeof(SharedInstanceRecord)));
    if (!view) return nullptr;
    // The handle is read out before the view and the mapping close on return, so the result does
    // not point into them. A field of 0 also comes back as null.
    return WindowFromRecordField(static_cast<const SharedInstanceRecord*>(view.Get())->mainWindow);
}

// Pumps until `condition` holds; false when it did not within 60 s.
template <class Condition>
bool PumpUntil(Condition condition) {
    const ULONGLONG end = ::GetTickCount64() + 60000;
    // The condition is tested before any pumping, so one that already holds returns at once. The
    // time limit is looked at between slices of 20 ms.
    while (!condition()) {
        if (::GetTickCount64() > end) return false;
        PumpMessagesFor(20);
    }
    return true;
}

// The first copy is a probe program that plays the main window and relays what it receives to this
// test's stand-in; later starts are probes of the same program, forwarding their command lines.
class SingleInstanceProbes : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to exist before the probe starts, because its handle is passed on in the
        // environment.
        relay_ = CreateStandInWindow();
        ASSERT_NE(nullptr, relay_);
        ::SetEnvironmentVariableW(L"QMO_PROBE_RELAY", std::to_wstring(reinterpret_cast<INT_PTR>(relay_)).c_str());
        // A child gets a copy of the environment as it is when it is created. The variable is
        // therefore set just before this start and removed right after, and later starts do not
        // inherit the relay.
        first_ = StartProgram(Probe(), ProbeArguments(names_, readyName_, quitName_));
        ::SetEnvironmentVariableW(L"QMO_PROBE_RELAY", nullptr);
        ASSERT_TRUE(first_.process);
        ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(ready_.Get(), 60000));
        // Read only after the ready event; earlier, the record might not name a window yet.
        firstWindow_ = RecordedWindow(names_.mapping);
        ASSERT_NE(nullptr, firstWindow_) << "the first copy published its window";
    }
    void TearDown() override {
        ::SetEvent(quit_.Get());
        // TearDown also runs when SetUp has stopped at a failed assertion, so the process and the
        // window may both be missing here.
        if (first_.process) {
            EXPECT_EQ(0u, WaitPumping(first_, 60000));
        }
        // Destroyed after the probe has ended, so that the first copy does not lose its relay
        // while it still runs.
        if (relay_) ::DestroyWindow(relay_);
    }

    static std::wstring Probe() { return TestProgramFolder() + L"\\instance_probe.exe"; }

    // Starts a later copy with the command line and waits for it; its exit code.
    DWORD LaterStart(const wchar_t* commandLine) {
        g_received.clear();
        const std::wstring ready = UniqueName(L"later-ready");
        const std::wstring quit = UniqueName(L"later-quit");
        base::UniqueHandle readyEvent(::CreateEventW(nullptr, TRUE, FALSE, ready.c_str()));
        // Created already signalled, unlike the ready event: a probe that takes itself for the
        // first copy and waits for quit can then end at once instead of holding up the test.
        base::UniqueHandle quitEvent(::CreateEventW(nullptr, TRUE, TRUE, quit.c_str()));
        ChildProcess later = StartProgram(Probe(), ProbeArguments(names_, ready, quit, commandLine));
        // STILL_ACTIVE is 259, which no caller can mistake for the 1 that a later copy returns.
        if (!later.process) return STILL_ACTIVE;
        const DWORD code = WaitPumping(later, 60000);
        // The first copy relays in order: once the marker posted after the later start's messages
        // has come back, everything it forwarded has arrived.
        ::PostMessageW(firstWindow_, kMsgRun2, kMarker, 0);
        EXPECT_TRUE(PumpUntil([] { return !g_received.empty() && g_received.back().wParam == kMarker; }));
        // Taken off again so that callers count only what the later start forwarded. If the marker
        // never came, the list stays as it is.
        if (!g_received.empty() && g_received.back().wParam == kMarker) g_received.pop_back();
        return code;
    }

    // Tells the marker from a real kMsgRun2, which is forwarded with wParam 0.
    static constexpr WPARAM kMarker = 0x5EED;
    InstanceNames names_;
    // Members are initialised in the order they are declared, so both names must stay above the
    // events that are created from them.
    std::wstring readyName_ = UniqueName(L"ready");
    std::wstring quitName_ = UniqueName(L"quit");
    base::UniqueHandle ready_{::CreateEventW(nullptr, TRUE, FALSE, readyName_.c_str())};
    base::UniqueHandle quit_{::CreateEventW(nullptr, TRUE, FALSE, quitName_.c_str())};
    HWND relay_ = nullptr;
    ChildProcess first_;
    HWND firstWindow_ = nullptr;
};

}  // namespace

// The forwarding table and the record's forwarding fields as a real later start applies them.
TEST_F(SingleInstanceProbes, ALaterStartForwardsItsRequestToTheRunningCopy) {
    // Opened for writing, because the test sets the forwarding fields in the running copy's own
    // record and the later starts then act on them.
    base::UniqueHandle mapping(::OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, names_.mapping.c_str()));
    ASSERT_TRUE(mapping.IsValid());
    base::MappedView view(::MapViewOfFile(mapping.Get(), FILE_MAP_ALL_ACCESS, 0, 0, sizeof(SharedInstanceRecord)));
    ASSERT_TRUE(view.IsValid());
    auto* record = static_cast<SharedInstanceRecord*>(view.Get());

    struct Case {
        const char* what;
        uint32_t forwardingMode;
        uint32_t noForwarding;
        const wchar_t* commandLine;
        bool minimised;
        // What the first copy should receive, in order; wParam below applies to each of these
        // messages and has no effect when the list is empty.
        std::vector<UINT> messages;
        WPARAM wParam;
        bool restored;
    };
    const Case cases[] = {
        {"plain start restores", 0, 0, L"", true, {kMsgActivate}, 0, true},
        {"mode 1 posts without restoring", 1, 0, L"", true, {kMsgActivate}, 0, false},
        {"mode 1 forwards switches as usual", 1, 0, L"-mem", false, {kMsgActivate}, kForwardSortByMemory, false},
        {"no forwarding", 0, 1, L"-cpu", false, {}, 0, false},
        {"no forwarding, plain start", 0, 7, L"", true, {}, 0, false},
        {"-Cpu", 0, 0, L"-Cpu", false, {kMsgActivate}, kForwardSortByCpu, false},
        {"-ONEKEYSPEEDUP while minimised", 0, 0, L"-ONEKEYSPEEDUP", true, {kMsgActivate}, kForwardSpeedUp, false},
        {"run1", 0, 0, L"run1", false, {kMsgRun1}, 0, false},
        {"run2", 0, 0, L"run2", false, {kMsgRun2}, 0, false},
        {"two switches", 0, 0, L"-cpu -mem", false, {}, 0, false},
        {"a slash", 0, 0, L"/cpu", false, {}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both fields are written for every case, so no setting carries over from the one before.
        // The case with noForwarding 7 shows that 1 is not the only value that stops forwarding.
        record->forwardingMode = c.forwardingMode;
        record->noForwarding = c.noForwarding;
        ::ShowWindow(firstWindow_, c.minimised ? SW_MINIMIZE : SW_RESTORE);
        // The window belongs to another process, so the test waits until the new state can be
        // seen; a start made too early would meet the state of the previous case.
        ASSERT_TRUE(PumpUntil([&] { return c.minimised == (::IsIconic(firstWindow_) != FALSE); }));

        EXPECT_EQ(1u, LaterStart(c.commandLine)) << "the probe is a later copy";
        // Must stop the test on a mismatch, since the loop below indexes g_received by the size of
        // the expected list.
        ASSERT_EQ(c.messages.size(), g_received.size());
        for (size_t i = 0; i < c.messages.size(); ++i) {
            EXPECT_EQ(c.messages[i], g_received[i].message);
            EXPECT_EQ(c.wParam, g_received[i].wParam);
            EXPECT_EQ(0, g_received[i].lParam);
        }
        // Restoring shows only on a window that was minimised. The plain start expects it open
        // again; with mode 1 it has to stay minimised.
        if (c.minimised) {
            EXPECT_EQ(!c.restored, ::IsIconic(firstWindow_) != FALSE);
        }
    }
}

TEST(SingleInstance, OnlyAWindowOfTheSameProgramIsTheRunningCopy) {
    HWND window = CreateStandInWindow();
    ASSERT_NE(window, nullptr);
    const std::wstring ownImage = ProcessImagePath(::GetCurrentProcess());
    ASSERT_FALSE(ownImage.empty());
    std::wstring otherCase = ownImage;
    // The same path in capitals must still match, as Windows file names ignore case.
    for (wchar_t& c : otherCase) c = static_cast<wchar_t>(::towupper(c));
    EXPECT_TRUE(IsWindowOfProgram(window, ownImage));
    EXPECT_TRUE(IsWindowOfProgram(window, otherCase));
    EXPECT_FALSE(IsWindowOfProgram(window, TestProgramFolder() + L"\\instance_probe.exe"));
    // An empty path matches no window, not even one of this process.
    EXPECT_FALSE(IsWindowOfProgram(window, L""));
    EXPECT_FALSE(IsWindowOfProgram(nullptr, ownImage));
    ::DestroyWindow(window);
    EXPECT_FALSE(IsWindowOfProgram(window, ownImage)) << "a window that is gone";
}

// Another program of the session takes the names first, with a record that names a window of its
// own: with default security (objects of no administrator) and with objects that pass for the
// administrators' (as Wine lets anybody make them), where only the window tells. Either way this
// start is no later copy: it goes on as the first, and the other program's window gets no request
// and is not restored.
TEST(SingleInstance, ANameTakenFirstByAnotherProgramNeitherStopsNorReceivesTheStart) {
    // The second descriptor names the built-in administrators as owner and grants everyone full
    // access, so the owner alone would not reveal the other program.
    const struct {
        const char* what;
        const wchar_t* sddl;
        bool ourRecord;  // the objects pass the owner check, so the record is ours to publish in
    } cases[] = {
        {"default security", L"-", false},
        {"administrators' objects that anybody may use", L"O:BAD:(A;;GA;;;WD)", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const InstanceNames names;
        const std::wstring readyName = UniqueName(L"squat-ready");
        const std::wstring quitName = UniqueName(L"squat-quit");
        base::UniqueHandle ready(::CreateEventW(nullptr, TRUE, FALSE, readyName.c_str()));
        base::UniqueHandle quit(::CreateEventW(nullptr, TRUE, FALSE, quitName.c_str()));
        ChildProcess squatter = StartProgram(
            TestProgramFolder() + L"\\object_squatter.exe",
            L"instance " + names.mutex + L" " + names.mapping + L" \"" + c.sddl + L"\" " + readyName + L" " + quitName);
        ASSERT_TRUE(squatter.process);
        ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(ready.Get(), 60000)) << "the squatter is ready";
        HWND squatterWindow = RecordedWindow(names.mapping);
        ASSERT_NE(nullptr, squatterWindow);
        // The window has to start out minimised, or the check after the loop could not show that
        // nobody restored it.
        ASSERT_TRUE(::IsIconic(squatterWindow));

        for (const wchar_t* commandLine : {L"", L"-cpu", L"-ONEKEYSPEEDUP"}) {
            CSingleInstanceGuard guard;
            EXPECT_TRUE(guard.Check(commandLine, names.mutex.c_str(), names.mapping.c_str()))
                << base::WideToUtf8(commandLine);
            EXPECT_TRUE(guard.IsFirst());
            HWND window = CreateStandInWindow();
            // Being first does not imply having a record: with default security the guard goes on
            // without one and publishing fails, while with the administrators' objects it
            // succeeds.
            EXPECT_EQ(c.ourRecord, guard.PublishMainWindow(window));
            ::DestroyWindow(window);
            // Released before the next pass, so each command line is checked by a guard that
            // starts from nothing.
            guard.Release();
        }
        EXPECT_TRUE(::IsIconic(squatterWindow)) << "not restored";
        ::SetEvent(quit.Get());
        EXPECT_EQ(0u, WaitPumping(squatter, 60000)) << "forwarded messages the squatter received";
    }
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
    // A named object lives until its last handle is closed. The names are free only once the first
    // copy has ended and the second guard has been released, and the next start needs both.
    EXPECT_EQ(WaitPumping(first, 60000), 0u);

    CSingleInstanceGuard next;
    EXPECT_TRUE(next.Check(L"", mutexName.c_str(), mappingName.c_str()));
    next.Release();
}

TEST(Startup, LibrarySearchIsRestrictedBeforeAnythingElse) {
    StartupOptions defaults;
    // The callback is only tested for being set, not called, so the defaults change nothing in
    // this process.
    ASSERT_TRUE(defaults.restrictLibrarySearch) << "the program restricts the search unless told otherwise";

    const std::wstring mutexName = UniqueName(L"order-mutex");
    const std::wstring mappingName = UniqueName(L"order-mapping");
    std::vector<std::string> order;
    StartupOptions options;
    options.mutexName = mutexName.c_str();
    options.mappingName = mappingName.c_str();
    // The steps are replaced by recorders, so the order can be checked without restricting the
    // search or starting COM for the whole test process.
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
    // The guard is one object for the whole process; releasing it keeps this run's names from
    // lasting into the tests that follow.
    CSingleInstanceGuard::GetInstance().Release();
}

// The real restriction: a library beside the program is no longer found by its bare name.
TEST(Startup, RestrictedSearchNoLongerFindsLibrariesBesideTheProgram) {
    const std::wstring besideUs = TestProgramFolder() + L"\\procLib.dll";
    // Without this check the load below could fail simply because the file is missing, and the
    // test would pass without proving anything.
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(besideUs.c_str()))
        << "procLib.dll is built beside the tests";
    // The test does not undo this, so tests that follow in the same process may run with the
    // restricted search.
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
    // Counts calls of the run step, which shows whether a failing start stopped before it or got
    // through.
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
    // The copied run callback still refers to the same counter, so a run started through this copy
    // would show up in runs as well.
    failing.initializeCom = [] { return false; };
    EXPECT_EQ(RunStartupSequence(L"-cpu", failing), -1);
    EXPECT_EQ(runs, 0);
    CSingleInstanceGuard::GetInstance().Release();

    // A normal run.
    CCommandLine seen;
    options.run = [&](const CCommandLine& line) {
        ++runs;
        // Copied out so that the parsed switches can be checked after the sequence has returned.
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
    // FindFirstFileW has already delivered an entry, so the body runs once before the next one is
    // asked for.
    do {
        std::wstring name = found.cFileName;
        // Lowered first, so "Helper.EXE" is compared as "helper.exe" and counts as a stray.
        for (wchar_t& c : name) c = static_cast<wchar_t>(::towlower(c));
        const size_t dot = name.find_last_of(L'.');
        // A name without a dot gets an empty extension; substr(npos) would throw.
        const std::wstring extension = dot == std::wstring::npos ? L"" : name.substr(dot);
        if ((extension == L".exe" && name != L"quillonmemopt.exe") || extension == L".dll") strays.push_back(name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    EXPECT_TRUE(strays.empty()) << "beside the program: " << base::WideToUtf8(strays.empty() ? L"" : strays.front());
    // The probes and libraries that the tests use lie in the test folder, so a shared folder would
    // bring them in beside the program.
    EXPECT_NE(folder, TestProgramFolder());
}
