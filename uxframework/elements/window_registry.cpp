// The element registry.
#include "uxframework/elements/window_registry.h"

#include <algorithm>

// Hands out element handles and resolves them to pointers, and keeps named groups of handles
// beside them. The single instance is built on first use, and its one lock covers both maps. The
// maps are independent: removing a handle does not take it out of its groups, so an element that
// joined a group has to leave it separately.
UxWindowRegistry& UxWindowRegistry::Instance() {
    static UxWindowRegistry registry;
    return registry;
}

UxWindowRegistry::UxWindowRegistry() { ::InitializeCriticalSection(&lock_); }
UxWindowRegistry::~UxWindowRegistry() { ::DeleteCriticalSection(&lock_); }

UxWindowRegistry::Lock::Lock() { ::EnterCriticalSection(&Instance().lock_); }
UxWindowRegistry::Lock::~Lock() { ::LeaveCriticalSection(&Instance().lock_); }

UINT UxWindowRegistry::Register(CUxWindow* element) {
    UxWindowRegistry& registry = Instance();
    Lock lock;
    UINT handle = ++registry.counter_;
    // After 0xFFFFFFFF the counter wraps to 0, and this second step gives 1.
    if (handle == 0) handle = ++registry.counter_;  // 0 means "no element"
    registry.elements_[handle] = element;
    return handle;
}

void UxWindowRegistry::Remove(UINT handle) {
    UxWindowRegistry& registry = Instance();
    Lock lock;
    registry.elements_.erase(handle);
}

CUxWindow* UxWindowRegistry::Find(UINT handle) {
    if (handle == 0) return nullptr;
    UxWindowRegistry& registry = Instance();
    Lock lock;
    auto it = registry.elements_.find(handle);
    return it == registry.elements_.end() ? nullptr : it->second;
}

void UxWindowRegistry::AddToGroup(std::string_view group, UINT handle) {
    UxWindowRegistry& registry = Instance();
    Lock lock;
    auto it = registry.groups_.find(group);
    if (it == registry.groups_.end()) it = registry.groups_.emplace(std::string(group), std::vector<UINT>()).first;
    // Joining twice keeps one entry, and members stay in the order they joined.
    if (std::find(it->second.begin(), it->second.end(), handle) == it->second.end()) it->second.push_back(handle);
}

void UxWindowRegistry::RemoveFromGroup(std::string_view group, UINT handle) {
    UxWindowRegistry& registry = Instance();
    Lock lock;
    auto it = registry.groups_.find(group);
    if (it == registry.groups_.end()) return;
    auto& members = it->second;
    members.erase(std::remove(members.begin(), members.end(), handle), members.end());
    // An empty group is dropped, so unused names do not pile up.
    if (members.empty()) registry.groups_.erase(it);
}

// Returns a copy, so callers can walk it without the lock while elements join or leave. A handle
// in it may be gone by then, and Find answers null for it.
std::vector<UINT> UxWindowRegistry::GroupMembers(std::string_view group) {
    UxWindowRegistry& registry = Instance();
    Lock lock;
    auto it = registry.groups_.find(group);
    return it == registry.groups_.end() ? std::vector<UINT>() : it->second;
}
