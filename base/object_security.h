// Security of named objects and folders at the elevation boundary: descriptors that only SYSTEM and
// administrators may use, owner checks for objects somebody else may have made first, and whether
// ordinary users may write to a folder or file.
#pragma once

#include <windows.h>

#include <string>

namespace base {

// SECURITY_ATTRIBUTES whose descriptor grants everything to SYSTEM and the Administrators group and
// nothing to anybody else (protected, so nothing is inherited). With `administratorsOwn` the
// Administrators group is named as owner (what an elevated token makes by default; a token that
// may not name that owner makes creation fail with ERROR_INVALID_OWNER, see CreateRestricted).
class AdminOnlySecurity {
public:
    explicit AdminOnlySecurity(bool administratorsOwn = true);
    ~AdminOnlySecurity();
    AdminOnlySecurity(const AdminOnlySecurity&) = delete;
    AdminOnlySecurity& operator=(const AdminOnlySecurity&) = delete;

    // Null when the descriptor could not be built.
    SECURITY_ATTRIBUTES* Attributes() noexcept { return descriptor_ ? &attributes_ : nullptr; }

private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
    SECURITY_ATTRIBUTES attributes_{};
};

// Creates a named object through `create` (called with the attributes to use) with the
// administrators-only descriptor: first owned by the Administrators group, and when the token may not
// name that owner, with the token's own owner. `create` returns the handle (null on failure) and
// leaves GetLastError() as the creating call set it; so does this function.
template <class Create>
HANDLE CreateRestricted(Create create) {
    {
        AdminOnlySecurity owned(true);
        if (SECURITY_ATTRIBUTES* attributes = owned.Attributes()) {
            HANDLE handle = create(attributes);
            if (handle || ::GetLastError() != ERROR_INVALID_OWNER) return handle;
        }
    }
    AdminOnlySecurity plain(false);
    return create(plain.Attributes());
}

// True when the kernel object's owner is the LocalSystem account or the Administrators group; false
// when it has another owner, none, or its owner cannot be read.
bool IsOwnedBySystemOrAdministrators(HANDLE object);

// Rights that let somebody change what a folder holds or a file says, or its security.
inline constexpr ACCESS_MASK kWriteLikeRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_DELETE_CHILD | DELETE |
                                                WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

// The decision on a descriptor (owner and DACL): true when somebody other than SYSTEM, the
// Administrators group or TrustedInstaller may write: a null DACL, an allowing entry (not
// inherit-only) that grants write-like rights to any other account or group (Users, Authenticated
// Users, Everyone, Interactive, a user's own account…), or another owner (an owner may rewrite the
// DACL). A descriptor that cannot be read counts as writable.
bool OrdinaryUsersMayWrite(PSECURITY_DESCRIPTOR descriptor);

// The same for a file or folder on disk; true (writable) when its security cannot be read.
bool OrdinaryUsersMayWritePath(const std::wstring& path);

}  // namespace base
