/*
 * Finds the executable path of a process, first through a process handle and, when that gives
 * nothing, through WMI. LookUpMissingPath joins the two ways: FindProcessPath asks the system and
 * rewrites NT-style names, while CProcessPathCache answers from its map or runs a query for the
 * one id. ScanAll refills the same map from a query over all processes and can run on its own
 * thread. The map and the last scan count are guarded by one mutex, which is not held while a
 * query runs, so lookups do not wait for WMI.
 */
#include "monitor/paths/process_path.h"

#include <psapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <wbemidl.h>

#include <string_view>

#include "base/handle.h"
#include "base/strings.h"
#include "monitor/processes/privilege.h"

namespace {

bool StartsWithIgnoreCase(const std::wstring& text, std::wstring_view prefix) {
    return text.size() >= prefix.size() &&
           base::EqualsIgnoreAsciiCase(std::wstring_view(text).substr(0, prefix.size()), prefix);
}

// A shell folder (CSIDL_SYSTEM, CSIDL_WINDOWS) without a trailing backslash; empty on failure.
std::wstring ShellFolder(int csidl) {
    wchar_t buffer[MAX_PATH + 1] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer))) return std::wstring();
    return std::wstring(buffer);
}

// Owns one COM interface pointer.
template <class T>
class ComRef {
public:
    ComRef() = default;
    ~ComRef() {
        if (pointer_) pointer_->Release();
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    T* operator->() const noexcept { return pointer_; }
    T* Get() const noexcept { return pointer_; }
    // Hands out the address without releasing what is held, so call it only on an empty ComRef; a
    // second call would leak the first pointer.
    T** Put() noexcept { return &pointer_; }
    void** PutVoid() noexcept { return reinterpret_cast<void**>(&pointer_); }

private:
    T* pointer_ = nullptr;
};

// Owns a BSTR, the length-prefixed string that COM calls expect in place of a plain wide string.
// SysFreeString accepts null, so a failed allocation needs no special case here.
class BString {
public:
    explicit BString(const wchar_t* text) : text_(::SysAllocString(text)) {}
    ~BString() { ::SysFreeString(text_); }
    BString(const BString&) = delete;
    BString& operator=(const BString&) = delete;
    BSTR Get() const noexcept { return text_; }

private:
    BSTR text_;
};

class Variant {
public:
    Variant() { ::VariantInit(&value_); }
    ~Variant() { ::VariantClear(&value_); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    // Clears the old value first, so one Variant can serve several property reads without leaking
    // the string from the read before.
    VARIANT* Put() noexcept {
        ::VariantClear(&value_);
        return &value_;
    }
    const VARIANT& Get() const noexcept { return value_; }

private:
    VARIANT value_;
};

// Balances a successful CoInitializeEx; declared before the COM pointers so it runs after they are released.
class ComApartment {
public:
    ComApartment() : result_(::CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~ComApartment() {
        // S_FALSE (already initialised on this thread) counts as success and must be balanced too.
        // RPC_E_CHANGED_MODE, the answer on a single-threaded apartment thread, is a failure and
        // must not be.
        if (SUCCEEDED(result_)) ::CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    bool Ok() const noexcept { return SUCCEEDED(result_); }

private:
    HRESULT result_;
};

}  // namespace

// Returns 2 only when a known prefix was replaced and the resulting file exists, otherwise 0. The
// path may be filled even on 0, so callers must test the result. With Windows in C:\Windows,
// \SystemRoot\System32\smss.exe becomes C:\Windows\System32\smss.exe.
int NormaliseNtPath(const std::wstring& raw, std::wstring& path) {
    static constexpr std::wstring_view kSystemRoot = L"\\SystemRoot\\";
    static constexpr std::wstring_view kDosDevices = L"\\??\\";
    path.clear();
    if (StartsWithIgnoreCase(raw, kSystemRoot)) {
        const std::wstring windows = ShellFolder(CSIDL_WINDOWS);
        if (windows.empty()) return 0;
        // Keep the backslash after "SystemRoot".
        path = windows + raw.substr(kSystemRoot.size() - 1);
        return ::PathFileExistsW(path.c_str()) ? 2 : 0;
    }
    if (StartsWithIgnoreCase(raw, kDosDevices)) {
        path = raw.substr(kDosDevices.size());
        return ::PathFileExistsW(path.c_str()) ? 2 : 0;
    }
    return 0;
}

// Leaves path untouched when it returns false, and true does not promise that the file exists.
bool FindProcessPath(uint32_t processId, const std::wstring& name, std::wstring& path) {
    EnableDebugPrivilege();
    base::UniqueHandle process(::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId));
    // The limited right is granted for more processes, protected ones included, and is enough for
    // the image name query.
    if (!process) process.Reset(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (process) {
        // The image name first: one question to the system, where the module name reads the other
        // process's loader data (some forty times slower, for every process at the first refresh).
        wchar_t buffer[MAX_PATH + 1] = {};
        // Goes in as the buffer's capacity and comes back as the length without the terminator.
        DWORD size = MAX_PATH;
        DWORD length = ::QueryFullProcessImageNameW(process.Get(), 0, buffer, &size) ? size : 0;
        if (length == 0) length = ::GetModuleFileNameExW(process.Get(), nullptr, buffer, MAX_PATH);
        if (length != 0) {
            const std::wstring raw(buffer, length < MAX_PATH ? length : MAX_PATH);
            std::wstring rewritten;
            path = NormaliseNtPath(raw, rewritten) == 2 ? rewritten : raw;
            return true;
        }
    }
    // Processes the platform never lets us open, at their fixed place in the system folder.
    const wchar_t* knownFile = nullptr;
    // A prefix match, so the name fits with or without its .exe ending.
    if (StartsWithIgnoreCase(name, L"smss")) {
        knownFile = L"\\smss.exe";
    } else if (StartsWithIgnoreCase(name, L"audiodg")) {
        knownFile = L"\\audiodg.exe";
    }
    if (knownFile == nullptr) return false;
    const std::wstring system = ShellFolder(CSIDL_SYSTEM);
    if (system.empty()) return false;
    path = system + knownFile;
    return true;
}

// Keeps three outcomes apart: a failed read (pathRead false), a successful read without a string
// (pathRead true, no path), and a path. ScanAll treats the first two differently.
void ReadPathProperty(HRESULT getResult, const VARIANT& value, ProcessQueryRow& row) {
    row.pathRead = SUCCEEDED(getResult);
    row.path.reset();
    if (row.pathRead && value.vt == VT_BSTR && value.bstrVal != nullptr) {
        row.path = std::wstring(value.bstrVal, ::SysStringLen(value.bstrVal));
    }
}

void ReadProcessIdProperty(HRESULT getResult, const VARIANT& value, ProcessQueryRow& row) {
    row.processId.reset();
    if (FAILED(getResult)) return;
    switch (value.vt) {
        case VT_I4:  // how WMI hands out its uint32 properties
            row.processId = static_cast<uint32_t>(value.lVal);
            break;
        case VT_UI4:
            row.processId = value.ulVal;
            break;
        case VT_INT:
            row.processId = static_cast<uint32_t>(value.intVal);
            break;
        case VT_UINT:
            row.processId = value.uintVal;
            break;
        default:
            break;
    }
}

// The timeout covers only the reading of rows, not the connection made before it. On false, rows
// may already hold what arrived earlier.
bool CWmiProcessQuery::Run(const std::wstring& wql, std::vector<ProcessQueryRow>& rows, uint32_t timeoutMs) {
    ComApartment apartment;
    if (!apartment.Ok()) return false;
    ComRef<IWbemLocator> locator;
    if (FAILED(::CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                  locator.PutVoid()))) {
        return false;
    }
    ComRef<IWbemServices> services;
    BString space(L"ROOT\\CIMV2");
    // The service's own bound on the connection, instead of waiting for it without end.
    if (FAILED(locator->ConnectServer(space.Get(), nullptr, nullptr, nullptr, WBEM_FLAG_CONNECT_USE_MAX_WAIT, nullptr,
                                      nullptr, services.Put()))) {
        return false;
    }
    // Lets WMI act under the caller's identity; with the proxy's default security the calls that
    // follow may be refused.
    if (FAILED(::CoSetProxyBlanket(services.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                                   RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE))) {
        return false;
    }
    ComRef<IEnumWbemClassObject> objects;
    BString language(L"WQL");
    BString query(wql.c_str());
    // Returns before the results are ready, which moves the waiting into Next, where the time
    // limit applies.
    if (FAILED(services->ExecQuery(language.Get(), query.Get(), WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY,
                                   nullptr, objects.Put()))) {
        return false;
    }
    return ReadProcessQueryRows(objects.Get(), timeoutMs, rows);
}

// Appends rows until the end of the results (true) or until an error or the time limit (false),
// keeping those already read. The limit is one budget for the whole loop: with 5000 ms allowed and
// 1200 gone, Next may wait 3800.
bool ReadProcessQueryRows(IEnumWbemClassObject* objects, uint32_t timeoutMs, std::vector<ProcessQueryRow>& rows,
                          MillisecondClock now) {
    if (objects == nullptr) return false;
    if (now == nullptr) now = [] { return static_cast<uint64_t>(::GetTickCount64()); };
    const uint64_t start = now();
    for (;;) {
        const uint64_t elapsed = now() - start;
        if (elapsed >= timeoutMs) return false;
        const auto left = static_cast<long>(timeoutMs - elapsed);
        ComRef<IWbemClassObject> object;
        ULONG returned = 0;
        const HRESULT next = objects->Next(left, 1, object.Put(), &returned);
        if (FAILED(next)) return false;
        if (next == static_cast<HRESULT>(WBEM_S_TIMEDOUT) && returned == 0) return false;
        if (returned == 0 || object.Get() == nullptr) return true;  // WBEM_S_FALSE: the end
        ProcessQueryRow row;
        Variant value;
        // The second argument is a reference, so the order in which the arguments are evaluated
        // does not matter: the value is read inside the function, after Get has filled it.
        ReadProcessIdProperty(object->Get(L"ProcessId", 0, value.Put(), nullptr, nullptr), value.Get(), row);
        ReadPathProperty(object->Get(L"ExecutablePath", 0, value.Put(), nullptr, nullptr), value.Get(), row);
        rows.push_back(std::move(row));
    }
}

std::wstring ProcessQueryById(uint32_t processId) {
    return base::FormatW(L"Select * from Win32_Process Where ProcessId = %u", processId);
}

CProcessPathCache& CProcessPathCache::GetInstance() {
    // Never deleted, so a scan thread still running at exit cannot meet a destroyed cache.
    static CProcessPathCache* const cache = new CProcessPathCache();
    return *cache;
}

CProcessPathCache::CProcessPathCache(std::unique_ptr<IProcessQuery> query) : query_(std::move(query)) {}

// An entry with an empty path is a hit as well: true means the id is known, not that it has a
// path.
bool CProcessPathCache::Lookup(uint32_t processId, std::wstring& path) const {
    std::lock_guard<std::mutex> hold(lock_);
    const auto found = paths_.find(processId);
    if (found == paths_.end()) return false;
    path = found->second;
    return true;
}

size_t CProcessPathCache::Size() const {
    std::lock_guard<std::mutex> hold(lock_);
    return paths_.size();
}

size_t CProcessPathCache::LastScanCount() const {
    std::lock_guard<std::mutex> hold(lock_);
    return lastScanCount_;
}

// A known id is answered without a query, even if its stored path is empty. The result of Run is
// ignored, since rows that arrived before a timeout are still usable.
std::wstring CProcessPathCache::GetPathById(uint32_t processId) {
    std::wstring path;
    if (Lookup(processId, path)) return path;
    if (!query_) return std::wstring();
    std::vector<ProcessQueryRow> rows;
    query_->Run(ProcessQueryById(processId), rows, kSingleProcessQueryTimeoutMs);
    for (const ProcessQueryRow& row : rows) {
        // Nothing is stored for an empty answer, so the next call for this id queries again.
        if (!row.path || row.path->empty()) continue;
        path = *row.path;
        std::lock_guard<std::mutex> hold(lock_);
        // A full map takes no new ids but still updates those it has.
        if (paths_.size() < kMaxEntries || paths_.count(processId) != 0) paths_[processId] = path;
    }
    return path;
}

// Empties the map before querying, so a failed query leaves it without the old entries.
size_t CProcessPathCache::ScanAll() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        paths_.clear();
    }
    std::vector<ProcessQueryRow> rows;
    if (query_) query_->Run(kProcessQueryAll, rows, kProcessScanTimeoutMs);
    size_t count = 0;
    for (const ProcessQueryRow& row : rows) {
        // A path that could not be read is skipped and GetPathById may ask again. One read as null
        // is stored as empty, which spares a query for that id.
        if (!row.processId || !row.pathRead) continue;
        std::lock_guard<std::mutex> hold(lock_);
        if (paths_.size() >= kMaxEntries && paths_.count(*row.processId) == 0) continue;
        paths_[*row.processId] = row.path ? *row.path : std::wstring();
        ++count;
    }
    std::lock_guard<std::mutex> hold(lock_);
    lastScanCount_ = count;
    return count;
}

// A null argument selects the shared instance. Exceptions stop here because one leaving a thread
// function would end the program.
DWORD WINAPI ProcessPathScanThread(LPVOID cache) {
    try {
        CProcessPathCache& target = cache ? *static_cast<CProcessPathCache*>(cache) : CProcessPathCache::GetInstance();
        return static_cast<DWORD>(target.ScanAll());
    } catch (...) {
        return 0;
    }
}

// A path found through the process handle is not put in the cache; only WMI answers are.
std::wstring LookUpMissingPath(uint32_t processId, const std::wstring& name, CProcessPathCache& cache) {
    std::wstring path;
    if (FindProcessPath(processId, name, path)) return path;
    return cache.GetPathById(processId);
}
