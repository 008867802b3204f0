#include "monitor/perf/registry_source.h"

namespace {
// Title index of the "Thread" object; the process object comes first in its answer.
constexpr wchar_t kProcessQuery[] = L"232";
}  // namespace

CPerfRegistrySource::~CPerfRegistrySource() {
    if (used_) ::RegCloseKey(HKEY_PERFORMANCE_DATA);
}

LONG CPerfRegistrySource::Query(BYTE* buffer, DWORD* size) {
    used_ = true;
    DWORD type = 0;
    return ::RegQueryValueExW(HKEY_PERFORMANCE_DATA, kProcessQuery, nullptr, &type, buffer, size);
}
