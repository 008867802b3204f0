/*
 * Turns the registry's English counter list into a table indexed by title index and answers slot
 * lookups from it. LoadFromRegistry reads the highest index and the raw text, then hands both to
 * SetNames, which stores the text and fills names_ with views into it. SlotForIndex asks those
 * names first and then the map built in the constructor, so a table whose load failed still
 * resolves the standard indexes. The text must not change while views into it exist.
 */
#include "monitor/perf/counter_names.h"

#include <windows.h>

#include <cwchar>
#include <new>

#include "base/handle.h"

namespace {

constexpr wchar_t kPerflibKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Perflib";
constexpr wchar_t kPerflibEnglishKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Perflib\\009";

bool ReadLastCounter(DWORD& lastCounter) {
    base::UniqueRegKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPerflibKey, 0, KEY_READ, key.Put()) != ERROR_SUCCESS) return false;
    DWORD type = 0;
    DWORD size = sizeof(lastCounter);
    const LONG status =
        ::RegQueryValueExW(key.Get(), L"Last Counter", nullptr, &type, reinterpret_cast<BYTE*>(&lastCounter), &size);
    return status == ERROR_SUCCESS && type == REG_DWORD && size == sizeof(lastCounter);
}

bool ReadCountersText(std::wstring& text) {
    base::UniqueRegKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPerflibEnglishKey, 0, KEY_READ, key.Put()) != ERROR_SUCCESS) return false;
    DWORD longestData = 0;
    if (::RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           &longestData, nullptr, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    if (longestData > CPerfCounterNames::kMaxCountersTextBytes) return false;
    // One unit more than the value can fill, so the list always ends in NULs inside the buffer.
    std::wstring buffer;
    try {
        buffer.assign(longestData / sizeof(wchar_t) + 2, L'\0');
    } catch (const std::bad_alloc&) {
        return false;
    }
    DWORD type = 0;
    // One unit is held back from the query. For 10 bytes of data the buffer has 7 units and 12
    // bytes are offered; an odd 11 bytes fit as well.
    DWORD size = static_cast<DWORD>((buffer.size() - 1) * sizeof(wchar_t));
    if (::RegQueryValueExW(key.Get(), L"Counters", nullptr, &type, reinterpret_cast<BYTE*>(&buffer[0]), &size) !=
        ERROR_SUCCESS) {
        return false;
    }
    if (type != REG_MULTI_SZ && type != REG_SZ && type != REG_BINARY) return false;
    // The query has put the real byte count into size, so this cuts the spare units off; half a
    // unit at the end is dropped.
    buffer.resize(size / sizeof(wchar_t));
    text = std::move(buffer);
    return true;
}

}  // namespace

bool PerfNamesEqual(std::wstring_view a, std::wstring_view b) noexcept {
    if (a.size() != b.size()) return false;
    // A default view has a null data pointer, which CompareStringOrdinal rejects, so two empty
    // names are settled before the call.
    if (a.empty()) return true;
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

CPerfCounterNames::CPerfCounterNames() {
    // Inverts the slot table: slot 14 with index 784 becomes fallback_[784] = 14.
    for (int slot = 0; slot < kPerfSlotCount; ++slot) fallback_[PerfSlot(slot).fallbackIndex] = slot;
}

std::unique_ptr<CPerfCounterNames> CPerfCounterNames::LoadFromRegistry() {
    std::unique_ptr<CPerfCounterNames> names(new (std::nothrow) CPerfCounterNames());
    if (!names) return nullptr;
    DWORD lastCounter = 0;
    if (!ReadLastCounter(lastCounter) || lastCounter >= kMaxCounterCount) return names;
    std::wstring text;
    if (!ReadCountersText(text)) return names;
    try {
        names->SetNames(lastCounter, std::move(text));
    } catch (const std::bad_alloc&) {
        // SetNames may have stopped halfway. The views go before the text they point into, and the
        // caller still gets a table that works by fallback.
        names->names_.clear();
        names->text_.clear();
    }
    return names;
}

void CPerfCounterNames::SetNames(uint32_t lastCounter, std::wstring countersText) {
    names_.clear();
    text_ = std::move(countersText);
    if (lastCounter >= kMaxCounterCount) {
        text_.clear();
        return;
    }
    // Guarantees that every string of the list ends inside the text, whatever the value held.
    text_.push_back(L'\0');
    text_.push_back(L'\0');
    // One entry for each index from 0, so a last counter of 5 makes 6 entries. The text has its
    // final length by now; a later append could move it and leave the views dangling.
    names_.assign(static_cast<size_t>(lastCounter) + 1, std::wstring_view());

    const wchar_t* const base = text_.c_str();
    const size_t length = text_.size();
    size_t pos = 0;
    while (pos < length && base[pos] != L'\0') {
        const wchar_t* indexText = base + pos;
        pos += std::wcslen(indexText) + 1;
        if (pos >= length) break;
        const wchar_t* nameText = base + pos;
        const size_t nameLength = std::wcslen(nameText);
        pos += nameLength + 1;
        // Parsed like _wtol; a negative index becomes a large unsigned one and is ignored.
        const auto index = static_cast<uint32_t>(std::wcstol(indexText, nullptr, 10));
        // When an index is listed twice, the later name replaces the earlier one.
        if (index < names_.size()) names_[index] = std::wstring_view(nameText, nameLength);
        if (nameLength == 0) break;  // the list ended after an index without a name
    }
}

std::wstring_view CPerfCounterNames::NameOf(uint32_t titleIndex) const noexcept {
    return titleIndex < names_.size() ? names_[titleIndex] : std::wstring_view();
}

bool CPerfCounterNames::HasNames() const noexcept {
    for (const auto& name : names_) {
        if (!name.empty()) return true;
    }
    return false;
}

int CPerfCounterNames::SlotForIndex(uint32_t titleIndex) const {
    const std::wstring_view name = NameOf(titleIndex);
    if (!name.empty()) {
        // A name that matches no slot does not end the search: the index is still looked up by
        // number below.
        for (int slot = 0; slot < kPerfSlotCount; ++slot) {
            if (PerfNamesEqual(name, PerfSlot(slot).name)) return slot;
        }
    }
    const auto found = fallback_.find(titleIndex);
    return found == fallback_.end() ? -1 : found->second;
}
