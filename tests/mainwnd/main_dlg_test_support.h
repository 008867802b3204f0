// Shared pieces of the main window tests: a performance data source whose processes the test
// chooses (with paths given through a host process table of the test's own), a prompt and a shell
// that record what they are asked, and a fixture that shows a real ZMainDlg with them.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/handle.h"
#include "base/strings.h"
#include "common/process_runner.h"
#include "common/temp_folder.h"
#include "helpers/host_table_writer.h"
#include "mainwnd/main_dlg.h"
#include "monitor/host_suite/app_context.h"
#include "monitor/perf/data_source.h"
#include "monitor/perf/synth_source.h"
#include "monitor/processes/process_actions.h"
#include "monitor/processes/wow64_guard.h"
#include "ux/dialog_test_support.h"

namespace mainwnd_test {

using dialog_test::Pump;

// A name no other test (or program) uses.
inline std::wstring UniqueName(const wchar_t* what) {
    static std::atomic<int> counter{0};
    return base::FormatW(L"qmo-mainwnd-test-%s-%lu-%d", what, ::GetCurrentProcessId(), counter++);
}

// Pumps this thread's messages until the condition holds (true) or the bound passes (false).
inline bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs = 60000) {
    const DWORD start = ::GetTickCount();
    while (!condition()) {
        if (::GetTickCount() - start > timeoutMs) return false;
        Pump(10);
    }
    return true;
}

// One process of the fake system: what each sample reports for it.
struct FakeProcess {
    uint32_t processId = 0;
    std::wstring imageName;    // "alpha.exe"; empty for the idle process
    uint64_t cpuTicks = 0;     // processor time added per sample on two processors, 100 ns units
    uint64_t workingSet = 0;   // bytes
    uint64_t ioPerSample = 0;  // I/O operations added per sample
    int32_t category = 2;      // for the host table
    std::wstring path;         // for the host table; empty: none
};

// The processes the fake source reports, shared with the test so it can change them at any time.
struct FakeSystem {
    std::vector<FakeProcess> processes;
    std::atomic<int> queries{0};
};

// Builds the synthesised block from the fake system at every query, one second later each time.
class FakeProcessSource final : public IPerfDataSource {
public:
    explicit FakeProcessSource(std::shared_ptr<FakeSystem> system) : system_(std::move(system)) {}

    LONG Query(BYTE* buffer, DWORD* size) override {
        if (size == nullptr) return ERROR_INVALID_PARAMETER;
        if (!built_) {
            ++system_->queries;
            Advance();
            block_ = BuildSynthesizedProcessBlock(snapshot_);
            built_ = true;
        }
        if (buffer == nullptr || *size < block_.size()) {
            *size = static_cast<DWORD>(block_.size());
            return ERROR_MORE_DATA;
        }
        std::memcpy(buffer, block_.data(), block_.size());
        *size = static_cast<DWORD>(block_.size());
        built_ = false;
        return ERROR_SUCCESS;
    }
    PerfSourceKind Kind() const noexcept override { return PerfSourceKind::kRecorded; }

private:
    void Advance() {
        snapshot_.perfTime = snapshot_.perfTime == 0 ? 133000000000000000 : snapshot_.perfTime + 10000000;
        snapshot_.systemName = L"TEST";
        std::vector<PerfSynthProcess> next;
        uint64_t busy = 0;
        // The shown figures are whole percents of all processors: the times grow with their count,
        // so every machine shows the figures of two processors and no two programs tie.
        const uint64_t processors = std::max<DWORD>(1, ::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS));
        for (const FakeProcess& fake : system_->processes) {
            PerfSynthProcess process;
            for (const PerfSynthProcess& old : snapshot_.processes) {
                if (old.processId == fake.processId) process = old;
            }
            process.processId = fake.processId;
            process.imageName = fake.imageName;
            const uint64_t ticks = fake.cpuTicks * processors / 2;
            process.userTime += ticks;
            busy += ticks;
            process.workingSet = fake.workingSet;
            process.ioReadOperations += fake.ioPerSample;
            process.threadCount = 1;
            next.push_back(process);
        }
        snapshot_.processes = std::move(next);
        const uint64_t all = 10000000ull * processors;
        snapshot_.idleTime = snapshot_.idleTime.value_or(0) + (all > busy ? all - busy : 0);
    }

    std::shared_ptr<FakeSystem> system_;
    PerfSynthSnapshot snapshot_;
    std::vector<uint8_t> block_;
    bool built_ = false;
};

// Stand-ins for the Wow64 functions, so that the main window's Wow64 branches run on purpose in
// either build: whether the program runs under Wow64, whether the file-system redirection is off
// right now, and the process path cache (consulted only under Wow64).
struct Wow64StandIn {
    static inline bool underWow64 = false;
    static inline int redirectionOff = 0;
    static void Reset(bool wow64) {
        underWow64 = wow64;
        redirectionOff = 0;
    }
    static BOOL WINAPI Disable(PVOID* saved) {
        ++redirectionOff;
        *saved = nullptr;
        return TRUE;
    }
    static BOOL WINAPI Revert(PVOID) {
        --redirectionOff;
        return TRUE;
    }
    static BOOL WINAPI IsWow64(HANDLE, PBOOL flag) {
        *flag = underWow64 ? TRUE : FALSE;
        return TRUE;
    }
    static void Install(CWow64Guard& guard) { guard.Init(&Disable, &Revert, &IsWow64); }
};

// Answers every question with `answer` and keeps what was asked; `during` runs while the question
// is "open" (as the message box's own loop would run the window's timers).
class RecordingPrompt final : public IUserPrompt {
public:
    struct Question {
        std::wstring text;
        std::wstring caption;
        UINT style;
        bool redirectionOff;  // whether the Wow64 stand-in had the redirection off while asking
    };
    int Ask(const std::wstring& text, const std::wstring& caption, UINT style) override {
        questions.push_back(Question{text, caption, style, Wow64StandIn::redirectionOff > 0});
        if (during) during();
        return answer;
    }
    std::vector<Question> questions;
    int answer = IDCANCEL;
    std::function<void()> during;
};

class RecordingShell final : public IShellLauncher {
public:
    struct Call {
        std::wstring verb;
        std::wstring file;
        std::wstring parameters;
        bool redirectionOff;  // whether the Wow64 stand-in had the redirection off for the call
    };
    void Execute(const std::wstring& verb, const std::wstring& file, const std::wstring& parameters) override {
        calls.push_back(Call{verb, file, parameters, Wow64StandIn::redirectionOff > 0});
    }
    void ShowProperties(const std::wstring& path) override { properties.push_back(path); }
    std::vector<Call> calls;
    std::vector<std::wstring> properties;
};

// The standard fake system: the idle process, "System", and five programs whose figures differ in
// every column. Programs with a path of an existing file get it through the host table. The
// programs' ids are not multiples of four, which every real process id is: the windows of real
// processes (the window-list tests open some) never take a fake program's name.
inline std::vector<FakeProcess> StandardProcesses(const std::wstring& existingProgram) {
    return {
        {0, L"", 0, 0, 0, 2, L""},
        {4, L"System", 100000, 1 << 20, 4, 2, L"System"},
        {1001, L"alpha.exe", 4000000, 30u << 20, 1, 2, existingProgram},
        {1005, L"bravo.exe", 1000000, 90u << 20, 9, 2, L"C:\\Nowhere\\bravo.exe"},
        {1009, L"charlie.exe", 2000000, 10u << 20, 3, 2, L"C:\\Nowhere\\charlie.exe"},
        {1013, L"delta.exe", 500000, 50u << 20, 0, 2, L"C:\\Nowhere\\delta.exe"},
        {1017, L"echo.exe", 3000000, 70u << 20, 5, 2, L"C:\\Nowhere\\echo.exe"},
    };
}

// A shown main window with a fake system, a recording prompt, shell and menu, its own settings
// file, quit event and host table, and no host suite. It runs as a 64-bit program would (no
// Wow64) unless a test says otherwise through Wow64StandIn and pathCache.
class MainDlgFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dialog_test::LoadRealTables();
        CUxDialogView::SetLinkOpener([this](const std::wstring& href) { openedLinks.push_back(href); });
        program = folder.File(L"program.exe");
        TempFolder::WriteBytes(program, "MZ");
        system = std::make_shared<FakeSystem>();
        system->processes = StandardProcesses(program);
        context = std::make_unique<CAppContext>(folder.Path());

        services.perfSource = [this]() { return std::make_unique<FakeProcessSource>(system); };
        services.prompt = &prompt;
        services.shell = &shell;
        services.clock = [this]() { return now; };
        services.settingsPath = folder.File(L"vellum.ini");
        services.quitEventName = UniqueName(L"quit");
        services.processTableMapping = UniqueName(L"processes");
        services.windowUsageMapping = UniqueName(L"usage");
        services.ensureHostTray = false;
        services.context = context.get();
        services.trackMenu = [this](HMENU menu, HWND owner) {
            menus.push_back(menu);
            if (onMenu) onMenu(menu, owner);
        };
        services.speedUp = [this](ISpeedUpHost&) { ++speedUps; };
        Wow64StandIn::Reset(false);
        services.initWow64 = &Wow64StandIn::Install;
        services.cachedProcessPath = [this](uint32_t processId, bool mayQuery) {
            pathCacheAsked.push_back({processId, mayQuery});
            const auto found = pathCache.find(processId);
            return found == pathCache.end() ? std::wstring() : found->second;
        };
        WriteHostTable();
    }

    void TearDown() override {
        dialog.reset();
        CUxDialogView::SetLinkOpener(nullptr);
        Pump(20);
    }

    // The host table carries each fake program's path and category.
    void WriteHostTable() {
        const uint32_t capacity = 32;
        ASSERT_TRUE(table.Create(services.processTableMapping, test_host::ProcessMappingSize(capacity)));
        uint32_t index = 0;
        for (const FakeProcess& process : system->processes) {
            if (process.path.empty()) continue;
            table.WriteProcessItem(index++, process.processId, process.category, process.path);
        }
        table.WriteProcessHeader(index, capacity);
    }

    // Creates and shows the main window with the given run mode.
    void Open(int runMode = 3) {
        dialog = std::make_unique<ZMainDlg>(runMode, services);
        ASSERT_NE(nullptr, dialog->Create(nullptr, nullptr));
        ::SetWindowPos(dialog->GetHwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        Pump(50);
        // The rows' facts are made after the first paint: the tests read the rows once they are.
        EXPECT_TRUE(WaitForRowFacts());
    }

    // Waits until no process waits for its path, row facts or verdict any more.
    bool WaitForRowFacts() {
        return WaitUntil([&] { return !dialog->HasWaitingRowFacts(); });
    }

    HWND View() { return dialog->GetView().GetHwnd(); }
    ZProcessListView& Processes() { return dialog->GetProcessView(); }
    CUxNetMonitorListBox& ProcessList() { return dialog->GetProcessView().List(); }

    // A real click on an element of the layout.
    void ClickElement(int id) {
        CUxWindow* element = dialog->FindElement(id);
        ASSERT_NE(nullptr, element) << id;
        dialog_test::ClickElement(View(), *element);
        Pump(20);
    }

    // The shown process ids, in list order.
    std::vector<int32_t> ShownIds() {
        std::vector<int32_t> ids;
        for (const CProcessItem& item : Processes().ShownRows()) ids.push_back(item.GetProcessId());
        return ids;
    }
    int ShownIndexOf(int32_t processId) {
        const std::vector<int32_t> ids = ShownIds();
        for (size_t i = 0; i < ids.size(); ++i) {
            if (ids[i] == processId) return static_cast<int>(i);
        }
        return -1;
    }

    // A visible captioned window of another process (the program's own windows are never listed),
    // which the fake system then lists as a process, so the window catalogue shows it. The window
    // goes with the returned child.
    struct OtherWindow {
        ChildProcess child;
        HWND window = nullptr;
        ~OtherWindow() {
            if (child.process && ::WaitForSingleObject(child.process.Get(), 0) == WAIT_TIMEOUT) {
                ::TerminateProcess(child.process.Get(), 0);
                ::WaitForSingleObject(child.process.Get(), 30000);
            }
        }
    };
    std::unique_ptr<OtherWindow> ShowOtherWindow(const std::wstring& title) {
        auto shown = std::make_unique<OtherWindow>();
        shown->child = StartProgram(TestProgramFolder() + L"\\window_child.exe", L"normal \"" + title + L"\" 120000");
        EXPECT_TRUE(shown->child.process.IsValid());
        if (!shown->child.process) return shown;
        system->processes.push_back({shown->child.id, L"window_child.exe", 0, 1 << 20, 0, 2, L""});
        EXPECT_TRUE(WaitUntil([&] {
            shown->window = ::FindWindowW(nullptr, title.c_str());
            return shown->window != nullptr && ::IsWindowVisible(shown->window);
        }));
        return shown;
    }

    // Waits until the collector has taken n more samples.
    bool WaitForSamples(int n) {
        const int target = system->queries + n;
        return WaitUntil([&] { return system->queries >= target; });
    }

    TempFolder folder;
    std::wstring program;
    std::shared_ptr<FakeSystem> system;
    std::unique_ptr<CAppContext> context;
    test_host::SharedTable table;
    RecordingPrompt prompt;
    RecordingShell shell;
    std::vector<HMENU> menus;
    std::function<void(HMENU, HWND)> onMenu;
    std::vector<std::wstring> openedLinks;
    int speedUps = 0;
    int64_t now = 1700000000;
    // The process path cache's answers by process id, and what it was asked (id, may query).
    std::map<uint32_t, std::wstring> pathCache;
    std::vector<std::pair<uint32_t, bool>> pathCacheAsked;
    ZMainDlgServices services;
    std::unique_ptr<ZMainDlg> dialog;
};

}  // namespace mainwnd_test
