/*
 * Switches the redirection through functions looked up at run time, with a count that lets only
 * the outermost Disable and its matching Revert reach the system. Until an Init has supplied the
 * functions, Disable returns false and the count stays 0. The value the system fills in when
 * switching off is kept for the call that switches back on.
 */
#include "monitor/processes/wow64_guard.h"

#include "base/system_library.h"

namespace {

template <class Function>
Function LookUp(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

}  // namespace

CWow64Guard::~CWow64Guard() {
    // Whatever scopes were left open, the redirection is on again.
    if (depth_ > 0) {
        // Revert merely counts down while more than one scope is open, so three open scopes are
        // collapsed to one to make this single call switch.
        depth_ = 1;
        Revert();
    }
}

bool CWow64Guard::Init() {
    if (!kernel_) kernel_.Reset(base::LoadSystemLibrary(L"kernel32.dll"));
    if (!kernel_) return false;
    return Init(LookUp<DisableFunction>(kernel_.Get(), "Wow64DisableWow64FsRedirection"),
                LookUp<RevertFunction>(kernel_.Get(), "Wow64RevertWow64FsRedirection"),
                LookUp<IsWow64Function>(kernel_.Get(), "IsWow64Process"));
}

bool CWow64Guard::Init(DisableFunction disable, RevertFunction revert, IsWow64Function isWow64) {
    disable_ = disable;
    revert_ = revert;
    isWow64_ = isWow64;
    return disable_ != nullptr && revert_ != nullptr && isWow64_ != nullptr;
}

bool CWow64Guard::IsWow64() const {
    if (isWow64_ == nullptr) return false;
    BOOL flag = FALSE;
    return isWow64_(::GetCurrentProcess(), &flag) && flag;
}

bool CWow64Guard::Disable() {
    if (depth_ > 0) {
        ++depth_;
        return true;
    }
    if (disable_ == nullptr) return false;
    if (!disable_(&savedValue_)) return false;
    depth_ = 1;
    return true;
}

bool CWow64Guard::Revert() {
    if (depth_ == 0) return true;
    if (depth_ > 1) {
        --depth_;
        return true;
    }
    if (revert_ == nullptr) return false;
    // On failure depth_ stays 1, so IsDisabled still answers true and another Revert tries again.
    if (!revert_(savedValue_)) return false;
    depth_ = 0;
    return true;
}
