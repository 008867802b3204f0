// A stand-in for the host suite's provider library. Export "a"(1) returns the provider; "b" exists
// and does nothing. The provider answers by file name:
//   a name containing "unknown"       -> no record
//   "level<d>..."                     -> level d
//   anything else                     -> level 0
// and the friendly name is the file name in upper case (short names fit the string's inline buffer,
// long ones live on the heap). Release scribbles over the record before freeing it, so a caller that
// kept pointers into it reads garbage. "QueryCount" and "ReleaseCount" let tests count the calls.
#include <windows.h>

#include <cstring>
#include <cwctype>
#include <string>

#include "monitor/host_suite/file_info.h"

namespace {

LONG g_queries = 0;
LONG g_releases = 0;

void SetString(HostLibraryString& target, const std::wstring& text) {
    std::memset(&target, 0, sizeof(target));
    target.length = text.size();
    if (text.size() < kHostStringInlineUnits) {
        target.capacity = kHostStringInlineUnits - 1;
        std::memcpy(target.storage.inlineText, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    } else {
        target.capacity = text.size();
        target.storage.text = new wchar_t[text.size() + 1];
        std::memcpy(target.storage.text, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    }
}

void FreeString(HostLibraryString& target) {
    if (target.capacity >= kHostStringInlineUnits) delete[] target.storage.text;
}

class TestProvider final : public IHostFileInfoProvider {
public:
    void Unused() override {}

    long Query(const wchar_t* path, HostFileInfoRecord** info) override {
        ::InterlockedIncrement(&g_queries);
        *info = nullptr;
        std::wstring name = path;
        const size_t slash = name.find_last_of(L"\\/");
        if (slash != std::wstring::npos) name.erase(0, slash + 1);
        std::wstring lower;
        for (wchar_t c : name) lower.push_back(static_cast<wchar_t>(std::towlower(c)));
        if (lower.find(L"unknown") != std::wstring::npos) return 1;

        auto* record = new HostFileInfoRecord;
        std::memset(record, 0, sizeof(*record));
        for (auto& text : record->strings1) SetString(text, L"");
        for (auto& text : record->strings2) SetString(text, L"");
        std::wstring upper;
        for (wchar_t c : name) upper.push_back(static_cast<wchar_t>(std::towupper(c)));
        SetString(record->strings1[0], L"first string, not the friendly name");
        SetString(record->strings1[1], upper);
        if (lower.size() > 5 && lower.compare(0, 5, L"level") == 0 && lower[5] >= L'0' && lower[5] <= L'9') {
            record->level = lower[5] - L'0';
        }
        record->reserved2 = 0x5A5A;
        *info = record;
        return 0;
    }

    void Release(HostFileInfoRecord* info) override {
        ::InterlockedIncrement(&g_releases);
        if (info == nullptr) return;
        for (auto& text : info->strings1) FreeString(text);
        for (auto& text : info->strings2) FreeString(text);
        std::memset(info, 0xDD, sizeof(*info));
        delete info;
    }
};

TestProvider g_provider;

}  // namespace

extern "C" __declspec(dllexport) IHostFileInfoProvider* a(int version) { return version == 1 ? &g_provider : nullptr; }

extern "C" __declspec(dllexport) void b() {}

extern "C" __declspec(dllexport) long QueryCount() { return g_queries; }
extern "C" __declspec(dllexport) long ReleaseCount() { return g_releases; }
