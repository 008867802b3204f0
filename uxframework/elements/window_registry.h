// UxWindowRegistry: element handles (from 1, never reused) mapped to elements, and the radio
// groups; one process-wide lock guards both.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CUxWindow;

class UxWindowRegistry {
public:
    static UxWindowRegistry& Instance();

    // Gives the element the next handle and maps it.
    static UINT Register(CUxWindow* element);
    static void Remove(UINT handle);
    // The element of a handle, or null when it was destroyed (or never existed).
    static CUxWindow* Find(UINT handle);

    // Radio groups: the handles of the elements that joined a group name.
    static void AddToGroup(std::string_view group, UINT handle);
    static void RemoveFromGroup(std::string_view group, UINT handle);
    static std::vector<UINT> GroupMembers(std::string_view group);

    // Holds the registry lock for a scope (re-entrant on the same thread), for walks that must see
    // the maps unchanged while they work.
    class Lock {
    public:
        Lock();
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
    };

    UxWindowRegistry(const UxWindowRegistry&) = delete;
    UxWindowRegistry& operator=(const UxWindowRegistry&) = delete;

private:
    UxWindowRegistry();
    ~UxWindowRegistry();

    CRITICAL_SECTION lock_;
    UINT counter_ = 0;
    std::unordered_map<UINT, CUxWindow*> elements_;
    std::map<std::string, std::vector<UINT>, std::less<>> groups_;
};
