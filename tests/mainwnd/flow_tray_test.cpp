// ZFlowTray: the host tray program is started only when no window of its class exists, with the
// fake tray program (tests/helpers/fake_tray.cpp) copied into a temporary folder as "ZelvoTray.exe".
#include <gtest/gtest.h>

#include <atomic>

#include "base/handle.h"
#include "base/module_path.h"
#include "base/object_security.h"
#include "base/strings.h"
#include "common/process_runner.h"
#include "common/temp_folder.h"
#include "mainwnd/flow_tray.h"
#include "monitor/host_suite/contacts.h"

namespace {

// A window class and started-event name of this test only, handed to the fake tray through the
// environment it inherits (the tray is started without arguments).
class FlowTray : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        const int n = counter++;
        windowClass_ = base::FormatW(L"qmo-test-tray-%lu-%d", ::GetCurrentProcessId(), n);
        startedName_ = base::FormatW(L"qmo-test-tray-started-%lu-%d", ::GetCurrentProcessId(), n);
        started_.Reset(::CreateEventW(nullptr, TRUE, FALSE, startedName_.c_str()));
        ASSERT_TRUE(started_.IsValid());
        ::SetEnvironmentVariableW(L"QMO_FAKE_TRAY_CLASS", windowClass_.c_str());
        ::SetEnvironmentVariableW(L"QMO_FAKE_TRAY_STARTED", startedName_.c_str());
        ::SetEnvironmentVariableW(L"QMO_FAKE_TRAY_LOG", folder_.File(L"command-line.txt").c_str());
        trayProgram_ = folder_.File(host_suite::kTrayProgram);
    }
    void TearDown() override {
        ::SetEnvironmentVariableW(L"QMO_FAKE_TRAY_CLASS", nullptr);
        ::SetEnvironmentVariableW(L"QMO_FAKE_TRAY_STARTED", nullptr);
        ::SetEnvironmentVariableW(L"QMO_FAKE_TRAY_LOG", nullptr);
        CloseFakeTray();
    }
    void InstallFakeTray() {
        ASSERT_TRUE(::CopyFileW((TestProgramFolder() + L"\\fake_tray.exe").c_str(), trayProgram_.c_str(), FALSE));
    }
    // Closes a running fake tray and waits for it, so its folder can be removed.
    void CloseFakeTray() {
        HWND window = ::FindWindowW(windowClass_.c_str(), nullptr);
        if (window == nullptr) return;
        DWORD processId = 0;
        ::GetWindowThreadProcessId(window, &processId);
        base::UniqueHandle process(::OpenProcess(SYNCHRONIZE, FALSE, processId));
        ::PostMessageW(window, WM_CLOSE, 0, 0);
        if (process) {
            EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(process.Get(), 60000));
        }
    }

    // Stands for an installed folder that only administrators may change (a temporary folder here
    // is the user's own, which the real check refuses).
    static bool InstalledFolder(const std::wstring&) { return true; }

    TempFolder folder_;
    std::wstring windowClass_, startedName_, trayProgram_;
    base::UniqueHandle started_;
};

TEST_F(FlowTray, StartsTheTrayOnceAndFindsItsWindowAfterwards) {
    InstallFakeTray();
    ZFlowTray first(windowClass_, trayProgram_, InstalledFolder);
    ASSERT_EQ(ZFlowTray::Result::Started, first.EnsureHostTrayRunning());
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(started_.Get(), 60000)) << "the tray program did not come up";
    EXPECT_NE(nullptr, ::FindWindowW(windowClass_.c_str(), nullptr));
    EXPECT_EQ("\"" + base::WideToUtf8(trayProgram_) + "\"", TempFolder::ReadBytes(folder_.File(L"command-line.txt")))
        << "started without arguments";

    ::ResetEvent(started_.Get());
    ZFlowTray second(windowClass_, trayProgram_, InstalledFolder);
    EXPECT_EQ(ZFlowTray::Result::AlreadyRunning, second.EnsureHostTrayRunning());
}

TEST_F(FlowTray, AnExistingTrayWindowMeansNothingIsStarted) {
    InstallFakeTray();
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = ::DefWindowProcW;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = windowClass_.c_str();
    ASSERT_TRUE(::RegisterClassW(&windowClass));
    base::UniqueWindow window(::CreateWindowExW(0, windowClass_.c_str(), L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                                nullptr, windowClass.hInstance, nullptr));
    ASSERT_TRUE(window.IsValid());

    ZFlowTray tray(windowClass_, trayProgram_);
    EXPECT_EQ(ZFlowTray::Result::AlreadyRunning, tray.EnsureHostTrayRunning());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(folder_.File(L"command-line.txt").c_str()));
    window.Reset();
    ::UnregisterClassW(windowClass_.c_str(), windowClass.hInstance);
}

TEST_F(FlowTray, MissingTrayProgramFailsQuietly) {
    ZFlowTray tray(windowClass_, trayProgram_, InstalledFolder);
    EXPECT_EQ(ZFlowTray::Result::StartFailed, tray.EnsureHostTrayRunning());
    EXPECT_EQ(nullptr, ::FindWindowW(windowClass_.c_str(), nullptr));
}

// A folder the user may write to (as every temporary folder is) could hold anybody's
// "ZelvoTray.exe": the elevated program does not start it.
TEST_F(FlowTray, TrayProgramInAFolderOrdinaryUsersMayWriteIsNotStarted) {
    InstallFakeTray();
    ASSERT_TRUE(base::OrdinaryUsersMayWritePath(folder_.Path())) << "the user's temporary folder";
    ZFlowTray tray(windowClass_, trayProgram_);
    EXPECT_EQ(ZFlowTray::Result::Refused, tray.EnsureHostTrayRunning());
    EXPECT_FALSE(ZFlowTray::IsProtectedProgram(trayProgram_));
    EXPECT_EQ(WAIT_TIMEOUT, ::WaitForSingleObject(started_.Get(), 0)) << "the tray program was started";
    EXPECT_EQ(nullptr, ::FindWindowW(windowClass_.c_str(), nullptr));
}

TEST(FlowTrayDefaults, TrayProgramBesideThisExecutable) {
    EXPECT_EQ(base::ModuleFolder() + L"\\ZelvoTray.exe", ZFlowTray::DefaultTrayProgram());
    ZFlowTray tray;
    EXPECT_EQ(ZFlowTray::DefaultTrayProgram(), tray.TrayProgram());
}

}  // namespace
