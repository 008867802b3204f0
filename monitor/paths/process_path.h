// Executable paths of processes: from the platform (module name), from WMI (Win32_Process) with a
// process-wide cache, and the rewrite of kernel-style path forms.
#pragma once

#include <windows.h>
#include <wbemidl.h>

#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Rewrites "\SystemRoot\..." (Windows folder) and "\??\..." (the plain path) forms. 2 when the
// result names an existing file, else 0; the caller uses path only when 2 is returned.
int NormaliseNtPath(const std::wstring& raw, std::wstring& path);

// The executable of a process from its image name (else its module name); system processes the
// platform will not open get their known place in the system folder ("smss", "audiodg" by
// instance name).
bool FindProcessPath(uint32_t processId, const std::wstring& name, std::wstring& path);

// One Win32_Process object as the cache reads it.
struct ProcessQueryRow {
    std::optional<uint32_t> processId;  // empty when "ProcessId" could not be read
    bool pathRead = false;              // "ExecutablePath" was read (its value may still be null)
    std::optional<std::wstring> path;   // its text when the value is a string
};

// How long one query may take in all: a single process's query runs on the interface thread at a
// refresh, the full scan on a worker of its own.
inline constexpr uint32_t kSingleProcessQueryTimeoutMs = 1000;
inline constexpr uint32_t kProcessScanTimeoutMs = 30000;

// Runs one WQL query over Win32_Process. The seam between the cache and COM.
class IProcessQuery {
public:
    virtual ~IProcessQuery() = default;
    // False when COM or WMI could not run the query, or when it took longer than timeoutMs; rows
    // then holds what came before the failure.
    virtual bool Run(const std::wstring& wql, std::vector<ProcessQueryRow>& rows, uint32_t timeoutMs) = 0;
};

// The query through WMI ("ROOT\CIMV2"), with COM initialised (multithreaded) for the call. No wait
// is unbounded: the connection uses the service's own maximum wait, and the objects are fetched
// semi-synchronously, each with what is left of timeoutMs.
class CWmiProcessQuery : public IProcessQuery {
public:
    bool Run(const std::wstring& wql, std::vector<ProcessQueryRow>& rows, uint32_t timeoutMs) override;
};

// Milliseconds from some fixed moment (GetTickCount64); tests pass a clock of their own.
using MillisecondClock = uint64_t (*)();

// Reads every object of a semi-synchronous enumeration into rows, one at a time, each Next waiting
// at most what is left of timeoutMs. False when an object did not come in time (rows then holds
// those that did) or the enumeration failed.
bool ReadProcessQueryRows(IEnumWbemClassObject* objects, uint32_t timeoutMs, std::vector<ProcessQueryRow>& rows,
                          MillisecondClock now = nullptr);

// Reads one property value the way the cache needs it: read when Get succeeded, text when the
// value is a string. Exposed for tests of present, empty and missing values.
void ReadPathProperty(HRESULT getResult, const VARIANT& value, ProcessQueryRow& row);
void ReadProcessIdProperty(HRESULT getResult, const VARIANT& value, ProcessQueryRow& row);

// Process id -> executable path, filled by single queries and by a full scan. One lock guards the
// map: the full scan runs on a worker thread while the UI thread asks for single ids.
class CProcessPathCache {
public:
    // The process-wide cache. It is never destroyed: a scan worker nobody waits for may still be
    // running while the process exits.
    static CProcessPathCache& GetInstance();

    explicit CProcessPathCache(std::unique_ptr<IProcessQuery> query = std::make_unique<CWmiProcessQuery>());
    ~CProcessPathCache() = default;
    CProcessPathCache(const CProcessPathCache&) = delete;
    CProcessPathCache& operator=(const CProcessPathCache&) = delete;

    // The cached path, or the result of one query for that id (stored only when non-empty).
    std::wstring GetPathById(uint32_t processId);

    // Replaces the map with every process WMI lists (an empty path where it names none); returns
    // the number stored.
    size_t ScanAll();

    size_t LastScanCount() const;
    bool Lookup(uint32_t processId, std::wstring& path) const;

    // Forgets the paths of processes that are no longer running (isRunning answers false for their
    // id): a process id is soon given to another program, which must not inherit the old path, and
    // a machine that runs thousands of short-lived programs must not grow the map without end.
    template <class IsRunning>
    void DropEndedProcesses(IsRunning isRunning) {
        std::lock_guard<std::mutex> hold(lock_);
        for (auto it = paths_.begin(); it != paths_.end();)
            it = isRunning(it->first) ? std::next(it) : paths_.erase(it);
    }
    size_t Size() const;

    // The most paths the map holds; a path found beyond that is answered but not kept.
    static constexpr size_t kMaxEntries = 8192;

private:
    std::unique_ptr<IProcessQuery> query_;
    mutable std::mutex lock_;
    std::map<uint32_t, std::wstring> paths_;
    size_t lastScanCount_ = 0;
};

// Thread entry that runs ScanAll on the cache it is given (the process-wide one when null) and ends;
// nothing escapes it.
DWORD WINAPI ProcessPathScanThread(LPVOID cache);

// The WQL texts of both queries.
std::wstring ProcessQueryById(uint32_t processId);
inline constexpr wchar_t kProcessQueryAll[] = L"Select * from Win32_Process";

// The path of a process whose record has none yet: the platform's answer, else the cache's (which
// may run a WMI query); empty when neither knows it.
std::wstring LookUpMissingPath(uint32_t processId, const std::wstring& name, CProcessPathCache& cache);
