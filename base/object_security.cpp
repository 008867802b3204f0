/*
 * Builds security attributes that admit only SYSTEM and administrators, and judges who controls
 * existing objects and files. The path check fetches a descriptor and hands it to the descriptor
 * check, which tests the owner and then walks the DACL. A failed query counts against the object:
 * the ownership test then answers false and the write tests answer true.
 */
#include "base/object_security.h"

#include <aclapi.h>
#include <sddl.h>

namespace base {

namespace {

// SYSTEM and administrators: all rights; nobody else any. "P": inherits nothing.
constexpr wchar_t kAdminOnlyOwned[] = L"O:BAD:P(A;;GA;;;SY)(A;;GA;;;BA)";
// With no owner part, the system takes the owner from the creator's token.
constexpr wchar_t kAdminOnly[] = L"D:P(A;;GA;;;SY)(A;;GA;;;BA)";
// Kept as text because IsWellKnownSid has no type for this account; IsTrustedWriter converts and
// compares it.
constexpr wchar_t kTrustedInstaller[] = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

// Frees what the security calls allocate, on every return path.
struct LocalMemory {
    void* pointer = nullptr;
    ~LocalMemory() {
        if (pointer) ::LocalFree(pointer);
    }
};

bool IsTrustedWriter(PSID sid) {
    if (!sid || !::IsValidSid(sid)) return false;
    if (::IsWellKnownSid(sid, WinLocalSystemSid) || ::IsWellKnownSid(sid, WinBuiltinAdministratorsSid)) return true;
    LocalMemory installer;
    PSID trustedInstaller = nullptr;
    if (!::ConvertStringSidToSidW(kTrustedInstaller, &trustedInstaller)) return false;
    installer.pointer = trustedInstaller;
    return ::EqualSid(sid, trustedInstaller) != FALSE;
}

// Entries that only stand for whoever creates or owns an object; the owner is judged on its own.
bool IsPlaceholder(PSID sid) {
    return ::IsWellKnownSid(sid, WinCreatorOwnerSid) || ::IsWellKnownSid(sid, WinCreatorGroupSid) ||
           ::IsWellKnownSid(sid, WinCreatorOwnerRightsSid);
}

}  // namespace

// Naming the administrators as owner needs a token that may assign that owner; otherwise creating
// the object fails.
AdminOnlySecurity::AdminOnlySecurity(bool administratorsOwn) {
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(administratorsOwn ? kAdminOnlyOwned : kAdminOnly,
                                                                SDDL_REVISION_1, &descriptor_, nullptr)) {
        descriptor_ = nullptr;
    }
    attributes_.nLength = sizeof(attributes_);
    // Only borrowed: the destructor frees the descriptor, so the attributes must not be used after
    // this object is gone.
    attributes_.lpSecurityDescriptor = descriptor_;
    attributes_.bInheritHandle = FALSE;
}

AdminOnlySecurity::~AdminOnlySecurity() {
    if (descriptor_) ::LocalFree(descriptor_);
}

// Stricter than IsTrustedWriter: the installer account is not accepted. The handle needs
// READ_CONTROL, or the query fails and the answer is false.
bool IsOwnedBySystemOrAdministrators(HANDLE object) {
    if (!object) return false;
    PSID owner = nullptr;
    LocalMemory descriptor;
    PSECURITY_DESCRIPTOR read = nullptr;
    if (::GetSecurityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                          &read) != ERROR_SUCCESS) {
        return false;
    }
    // The owner pointer points into this block, which must therefore live until the checks below
    // are done.
    descriptor.pointer = read;
    if (!owner || !::IsValidSid(owner)) return false;
    return ::IsWellKnownSid(owner, WinLocalSystemSid) || ::IsWellKnownSid(owner, WinBuiltinAdministratorsSid);
}

bool OrdinaryUsersMayWrite(PSECURITY_DESCRIPTOR descriptor) {
    if (!descriptor || !::IsValidSecurityDescriptor(descriptor)) return true;
    PSID owner = nullptr;
    BOOL ownerDefaulted = FALSE;
    // The owner is tested first because an owner can rewrite the DACL, whatever the entries grant
    // now.
    if (!::GetSecurityDescriptorOwner(descriptor, &owner, &ownerDefaulted) || !IsTrustedWriter(owner)) return true;
    BOOL present = FALSE;
    BOOL daclDefaulted = FALSE;
    PACL dacl = nullptr;
    if (!::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &daclDefaulted)) return true;
    if (!present || !dacl) return true;  // no DACL: everybody may do everything
    ACL_SIZE_INFORMATION size{};
    if (!::GetAclInformation(dacl, &size, sizeof(size), AclSizeInformation)) return true;
    // An empty DACL, unlike a missing one, grants nothing: the count is 0 and the result is false.
    for (DWORD i = 0; i < size.AceCount; ++i) {
        void* entry = nullptr;
        if (!::GetAce(dacl, i, &entry) || !entry) return true;
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        if (header->AceFlags & INHERIT_ONLY_ACE) continue;  // applies to children only
        switch (header->AceType) {
            case ACCESS_ALLOWED_ACE_TYPE:
            case ACCESS_ALLOWED_CALLBACK_ACE_TYPE: {
                // Both start with the header, the mask and the account.
                const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
                // Leaves only the switch; the walk goes on with the next entry, since a single
                // write grant to another account decides the result.
                if ((allowed->Mask & kWriteLikeRights) == 0) break;
                // The SID is stored inline, and SidStart is merely its first DWORD.
                PSID sid = const_cast<DWORD*>(&allowed->SidStart);
                if (IsPlaceholder(sid) || IsTrustedWriter(sid)) break;
                return true;
            }
            case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
            case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE:
                // Not used on files; whoever it names is not looked at, so any write right counts.
                if (static_cast<const ACCESS_ALLOWED_OBJECT_ACE*>(entry)->Mask & kWriteLikeRights) return true;
                break;
            default:
                // A denial is not set against a later grant either: an account both denied and
                // allowed writing still gives true.
                break;  // denying entries and audit entries grant nothing
        }
    }
    return false;
}

// A missing file or an unreadable descriptor gives true as well, so true does not prove that a
// write grant exists.
bool OrdinaryUsersMayWritePath(const std::wstring& path) {
    if (path.empty()) return true;
    LocalMemory descriptor;
    PSECURITY_DESCRIPTOR read = nullptr;
    if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                nullptr, nullptr, nullptr, nullptr, &read) != ERROR_SUCCESS) {
        return true;
    }
    descriptor.pointer = read;
    return OrdinaryUsersMayWrite(read);
}

}  // namespace base
