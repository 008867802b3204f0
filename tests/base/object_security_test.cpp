/*
 * Checks who base::OrdinaryUsersMayWrite and base::IsOwnedBySystemOrAdministrators let through,
 * and what descriptor base::CreateRestricted puts on an object. The first function is given
 * descriptors parsed from SDDL texts, without touching real files. The other two are tried on
 * named events, whose owner and DACL are read back from the kernel. Event names contain the
 * process id, so that test runs side by side do not meet in one object.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <string>

#include "base/handle.h"
#include "base/object_security.h"
#include "base/strings.h"

namespace {

// Owns a descriptor parsed from SDDL text. The system allocates it with LocalAlloc, hence
// LocalFree in the destructor. A null pointer means the text did not parse, so tests assert on it
// before use. Keep one object per descriptor: a copy would free the same memory again.
struct LocalDescriptor {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    explicit LocalDescriptor(const wchar_t* sddl) {
        if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr)) {
            descriptor = nullptr;
        }
    }
    ~LocalDescriptor() {
        if (descriptor) ::LocalFree(descriptor);
    }
};

// The token user of this process, as SDDL ("S-1-5-21-…").
std::wstring OwnUserSid() {
    base::UniqueHandle token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.Put())) return L"";
    // Receives a TOKEN_USER and, behind it, the SID it points to. A SID takes at most 68 bytes, so
    // 256 hold both.
    unsigned char buffer[256] = {};
    DWORD length = 0;
    if (!::GetTokenInformation(token.Get(), TokenUser, buffer, sizeof(buffer), &length)) return L"";
    wchar_t* text = nullptr;
    if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text)) return L"";
    // Copied out first, because the system's text is freed on the next line.
    std::wstring sid = text;
    ::LocalFree(text);
    return sid;
}

}  // namespace

TEST(ObjectSecurity, WhoMayWriteAFolderOrFile) {
    // Both the owner and the DACL count. The last row grants access to SYSTEM alone and still
    // expects true, since an owner may rewrite the DACL at will. In the first row the CO entry is
    // inherit-only (IO), so its GA does not apply to the folder itself.
    const struct {
        const wchar_t* sddl;
        bool ordinaryUsersMayWrite;
    } cases[] = {
        // Installed under Program Files: administrators and the system write, users read.
        {L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)(A;OICIIO;GA;;;CO)", false},
        {L"O:S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464D:P(A;;FA;;;S-1-5-80-956008885-"
         L"3418522649-1831038044-1853292631-2271478464)(A;;0x1200a9;;;WD)",
         false},
        {L"O:BAD:P(A;OICIIO;FA;;;BU)(A;;FA;;;SY)", false},  // for what is made inside only
        {L"O:BAD:P(D;;FA;;;WD)(A;;FA;;;BA)", false},        // a denying entry grants nothing
        // Granted to ordinary users or groups.
        {L"O:BAD:(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1301bf;;;AU)", true},  // Authenticated Users: modify
        {L"O:BAD:P(A;;FA;;;BA)(A;;FA;;;WD)", true},                   // Everyone
        {L"O:BAD:P(A;;FA;;;BA)(A;;0x2;;;BU)", true},                  // Users: add a file
        {L"O:BAD:P(A;;FA;;;BA)(A;;0x4;;;IU)", true},                  // Interactive: add a folder
        {L"O:BAD:P(A;;FA;;;BA)(A;;0x40000;;;BU)", true},              // Users: change the DACL
        {L"O:BAD:P(A;;FA;;;BA)(A;;GW;;;BU)", true},                   // generic write
        {L"O:BAD:P(A;;FA;;;BA)(A;;FA;;;S-1-5-21-1-2-3-1001)", true},  // a user's own account
        {L"O:S-1-5-21-1-2-3-1001D:P(A;;FA;;;SY)", true},              // a user owns it
    };
    for (const auto& c : cases) {
        LocalDescriptor descriptor(c.sddl);
        ASSERT_NE(nullptr, descriptor.descriptor) << base::WideToUtf8(c.sddl);
        EXPECT_EQ(c.ordinaryUsersMayWrite, base::OrdinaryUsersMayWrite(descriptor.descriptor))
            << base::WideToUtf8(c.sddl);
    }
    // With no descriptor to judge, the answer must be the cautious one: assume that users may
    // write.
    EXPECT_TRUE(base::OrdinaryUsersMayWrite(nullptr));

    // No DACL at all: everybody may do everything.
    LocalDescriptor owned(L"O:BAD:");
    ASSERT_NE(nullptr, owned.descriptor);
    // A DACL that is present but null is set by hand here, and the system's setters accept only an
    // absolute descriptor. `owned` merely lends its owner SID; the setter stores the pointer
    // without copying, so `owned` has to outlive `absolute`.
    SECURITY_DESCRIPTOR absolute{};
    ASSERT_TRUE(::InitializeSecurityDescriptor(&absolute, SECURITY_DESCRIPTOR_REVISION));
    PSID administrators = nullptr;
    BOOL defaulted = FALSE;
    ASSERT_TRUE(::GetSecurityDescriptorOwner(owned.descriptor, &administrators, &defaulted));
    ASSERT_TRUE(::SetSecurityDescriptorOwner(&absolute, administrators, FALSE));
    // TRUE with a null pointer means a DACL that lets everyone in, whereas an empty DACL would let
    // nobody in. The owner is Administrators, so the expected true can come only from here.
    ASSERT_TRUE(::SetSecurityDescriptorDacl(&absolute, TRUE, nullptr, FALSE));
    EXPECT_TRUE(base::OrdinaryUsersMayWrite(&absolute));
}

// The restricted descriptor as the kernel keeps it: SYSTEM and administrators, nobody else, owned
// by the Administrators group.
TEST(ObjectSecurity, RestrictedObjectsCarryTheAdministratorsOnlyDescriptor) {
    // CreateEventW opens an existing event of the same name and ignores the descriptor passed in,
    // so the name has to be unused.
    const std::wstring name = base::FormatW(L"qmo-test-restricted-%lu", ::GetCurrentProcessId());
    base::UniqueHandle event(base::CreateRestricted(
        [&](SECURITY_ATTRIBUTES* attributes) { return ::CreateEventW(attributes, FALSE, FALSE, name.c_str()); }));
    ASSERT_TRUE(event.IsValid());
    EXPECT_TRUE(base::IsOwnedBySystemOrAdministrators(event.Get()));

    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // `dacl` points into `descriptor`, which is therefore freed only after the loop over the
    // entries.
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
              ::GetSecurityInfo(event.Get(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                nullptr, &descriptor));
    ASSERT_NE(nullptr, dacl) << "a DACL is there";
    ACL_SIZE_INFORMATION size{};
    ASSERT_TRUE(::GetAclInformation(dacl, &size, sizeof(size), AclSizeInformation));
    // The count is needed beside the loop: with an empty DACL the loop would check nothing and
    // pass.
    EXPECT_EQ(2u, size.AceCount);
    for (DWORD i = 0; i < size.AceCount; ++i) {
        void* entry = nullptr;
        ASSERT_TRUE(::GetAce(dacl, i, &entry));
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        EXPECT_EQ(ACCESS_ALLOWED_ACE_TYPE, allowed->Header.AceType);
        // The SID is stored inside the entry, and SidStart is its first DWORD, so that field's
        // address is the SID's address.
        PSID sid = const_cast<DWORD*>(&allowed->SidStart);
        EXPECT_TRUE(::IsWellKnownSid(sid, WinLocalSystemSid) || ::IsWellKnownSid(sid, WinBuiltinAdministratorsSid));
    }
    ::LocalFree(descriptor);
}

TEST(ObjectSecurity, OnlySystemOrAdministratorOwnersAreTrusted) {
    const std::wstring user = OwnUserSid();
    ASSERT_FALSE(user.empty());
    // Windows lets a process assign as owner its own user, a group its token marks as a possible
    // owner, or anyone if it holds the restore privilege. The first two rows therefore depend on
    // the account that runs the tests.
    const struct {
        std::wstring sddl;
        bool trusted;
    } cases[] = {
        {L"O:BAD:P(A;;GA;;;BA)", true},
        {L"O:SYD:P(A;;GA;;;SY)", true},
        {L"O:" + user + L"D:", false},                   // the user's own, with an empty DACL
        {L"O:" + user + L"D:NO_ACCESS_CONTROL", false},  // the user's own, settable by anybody
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(base::WideToUtf8(c.sddl));
        const std::wstring name = base::FormatW(L"qmo-test-owner-%lu-%d", ::GetCurrentProcessId(), n++);
        LocalDescriptor descriptor(c.sddl.c_str());
        ASSERT_NE(nullptr, descriptor.descriptor);
        SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor.descriptor, FALSE};
        base::UniqueHandle event(::CreateEventW(&attributes, FALSE, FALSE, name.c_str()));
        ASSERT_TRUE(event.IsValid());
        // The creating handle has full access whatever the new DACL says, so the owner can be read
        // even in the row with the empty DACL.
        EXPECT_EQ(c.trusted, base::IsOwnedBySystemOrAdministrators(event.Get()));
    }
    // Without an object there is no owner to confirm, and the answer must be no.
    EXPECT_FALSE(base::IsOwnedBySystemOrAdministrators(nullptr));
}
