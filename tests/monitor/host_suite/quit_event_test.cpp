// The host suite's quit event: made so that only SYSTEM and administrators may set it, and refused
// when somebody else made it first.
#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>

#include <string>

#include "app/debug_log.h"
#include "base/handle.h"
#include "base/strings.h"
#include "common/process_runner.h"
#include "common/temp_folder.h"
#include "monitor/host_suite/quit_event.h"

namespace {

std::wstring UniqueName(const wchar_t* what) {
    static int counter = 0;
    return base::FormatW(L"Global\\qmo-test-%s-%lu-%d", what, ::GetCurrentProcessId(), counter++);
}

// A log that writes (the marker lies beside it) into a temporary folder.
struct EnabledLog {
    TempFolder folder;
    bool marked = TempFolder::WriteBytes(folder.File(L"debug.log"), "");
    CDebugLog log{folder.Path()};
    std::string Text() const {
        const std::string bytes = TempFolder::ReadBytes(folder.File(L"netmon.log"));
        return bytes.size() < 2 ? std::string()
                                : base::WideToUtf8(std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + 2),
                                                                (bytes.size() - 2) / sizeof(wchar_t)));
    }
};

}  // namespace

TEST(QuitEvent, OursLetsOnlySystemAndAdministratorsIn) {
    EnabledLog log;
    const std::wstring name = UniqueName(L"quit-ours");
    base::UniqueHandle event = CreateHostQuitEvent(name, log.log);
    ASSERT_TRUE(event.IsValid());

    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
              ::GetSecurityInfo(event.Get(), SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                &owner, nullptr, &dacl, nullptr, &descriptor));
    ASSERT_NE(nullptr, dacl) << "a DACL, not everybody's event";
    ACL_SIZE_INFORMATION size{};
    ASSERT_TRUE(::GetAclInformation(dacl, &size, sizeof(size), AclSizeInformation));
    EXPECT_EQ(2u, size.AceCount);
    for (DWORD i = 0; i < size.AceCount; ++i) {
        void* entry = nullptr;
        ASSERT_TRUE(::GetAce(dacl, i, &entry));
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        EXPECT_EQ(ACCESS_ALLOWED_ACE_TYPE, allowed->Header.AceType);
        PSID sid = const_cast<DWORD*>(&allowed->SidStart);
        EXPECT_TRUE(::IsWellKnownSid(sid, WinLocalSystemSid) || ::IsWellKnownSid(sid, WinBuiltinAdministratorsSid));
    }
    ASSERT_NE(nullptr, owner);
    EXPECT_TRUE(::IsWellKnownSid(owner, WinBuiltinAdministratorsSid));
    ::LocalFree(descriptor);

    // The host suite (an administrator here) sets it; a second make of the program takes it.
    base::UniqueHandle again = CreateHostQuitEvent(name, log.log);
    EXPECT_TRUE(again.IsValid());
    base::UniqueHandle opened(::OpenEventW(EVENT_MODIFY_STATE, FALSE, name.c_str()));
    ASSERT_TRUE(opened.IsValid());
    ASSERT_TRUE(::SetEvent(opened.Get()));
    EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(event.Get(), 0));
    EXPECT_EQ(std::string::npos, log.Text().find("refused"));
}

// Another program made the event first: with no descriptor at all, with a null DACL (anybody may
// set it) and as its user's own. The program does without the quit request and says so in the log.
TEST(QuitEvent, AnEventMadeFirstBySomebodyElseIsRefused) {
    for (const wchar_t* sddl : {L"-", L"null", L"D:P(A;;GA;;;WD)"}) {
        SCOPED_TRACE(base::WideToUtf8(sddl));
        EnabledLog log;
        const std::wstring name = UniqueName(L"quit-squat");
        const std::wstring readyName = UniqueName(L"quit-squat-ready");
        const std::wstring quitName = UniqueName(L"quit-squat-quit");
        base::UniqueHandle ready(::CreateEventW(nullptr, TRUE, FALSE, readyName.c_str()));
        base::UniqueHandle quit(::CreateEventW(nullptr, TRUE, FALSE, quitName.c_str()));
        ChildProcess squatter = StartProgram(TestProgramFolder() + L"\\object_squatter.exe",
                                             L"event " + name + L" \"" + sddl + L"\" " + readyName + L" " + quitName);
        ASSERT_TRUE(squatter.process);
        ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(ready.Get(), 60000)) << "the squatter made the event";

        base::UniqueHandle event = CreateHostQuitEvent(name, log.log);
        EXPECT_FALSE(event.IsValid());
        EXPECT_NE(std::string::npos, log.Text().find("Quit event " + base::WideToUtf8(name) + " refused"))
            << log.Text();

        ::SetEvent(quit.Get());
        EXPECT_EQ(0u, WaitPumping(squatter, 60000));
    }
}
