// Executable paths: kernel-style path forms, the platform's module names, the WMI values as the
// cache reads them (through a fake query and through the real WMI of this machine), and the
// filling of records that have no path yet.
#include <gtest/gtest.h>

#include <shlobj.h>
#include <wbemidl.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "base/module_path.h"
#include "base/strings.h"
#include "common/process_runner.h"
#include "common/temp_folder.h"
#include "monitor/paths/host_table_apply.h"
#include "monitor/paths/process_path.h"
#include "monitor/record_fixture.h"

namespace {

// Gives an empty string when the shell cannot name the folder, so callers that build on the result
// check it or let the comparison fail. The buffer is zeroed and larger than the MAX_PATH
// characters the call may write.
std::wstring ShellFolder(int csidl) {
    wchar_t buffer[MAX_PATH + 1] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer))) return std::wstring();
    return buffer;
}

// No process has this id (ids are multiples of 4 well below it).
constexpr uint32_t kNoSuchProcess = 0x7FFFFFF1;

// ---------------------------------------------------------------------------------------------
// NormaliseNtPath

TEST(NormaliseNtPath, RewritesKernelFormsOfExistingFiles) {
    const std::wstring windows = ShellFolder(CSIDL_WINDOWS);
    const std::wstring system = ShellFolder(CSIDL_SYSTEM);
    ASSERT_FALSE(windows.empty());
    const std::wstring kernelInSystem = system + L"\\kernel32.dll";
    // The rewriting cases below expect 2 because this file exists, and the same forms with a
    // missing file expect 0. Without this check a machine lacking the file would look like a
    // failure of the rewriting.
    ASSERT_TRUE(::GetFileAttributesW(kernelInSystem.c_str()) != INVALID_FILE_ATTRIBUTES);

    // A result of 2 means that the path was rewritten and 0 that there was nothing to hand back.
    // After a 0 the test makes no promise about what the output string holds.
    struct Case {
        std::wstring raw;
        int result;
        std::wstring path;  // checked only when the result is 2
    };
    // The prefix is matched without regard to case, but the rest is kept as written:
    // \SYSTEMROOT\system32\KERNEL32.DLL must become the Windows folder plus
    // \system32\KERNEL32.DLL, upper case included, since the comparison below is exact. The bare
    // prefix with nothing behind it is refused.
    const Case cases[] = {
        {L"\\SystemRoot\\System32\\kernel32.dll", 2, windows + L"\\System32\\kernel32.dll"},
        {L"\\SYSTEMROOT\\system32\\KERNEL32.DLL", 2, windows + L"\\system32\\KERNEL32.DLL"},
        {L"\\SystemRoot\\System32\\no-such-file.exe", 0, L""},
        {L"\\SystemRoot", 0, L""},
        {L"\\??\\" + kernelInSystem, 2, kernelInSystem},
        {L"\\??\\C:\\no-such-folder\\csrss.exe", 0, L""},
        {kernelInSystem, 0, L""},  // an ordinary path is the caller's as it stands
        {L"", 0, L""},
    };
    for (const Case& c : cases) {
        // Starting from old text shows that a rewrite replaces the string and does not add to it
        // or leave it alone.
        std::wstring path = L"stale";
        EXPECT_EQ(c.result, NormaliseNtPath(c.raw, path)) << c.raw;
        if (c.result == 2) {
            EXPECT_EQ(c.path, path) << c.raw;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// FindProcessPath

TEST(FindProcessPath, NamesThisProcessAndAnotherOne) {
    std::wstring path;
    ASSERT_TRUE(FindProcessPath(::GetCurrentProcessId(), L"monitor_tests", path));
    // Case is ignored because the two ways of asking Windows for a path need not agree on the case
    // of its letters.
    EXPECT_TRUE(base::EqualsIgnoreAsciiCase(base::ModuleFileName(), path)) << path;

    const std::wstring helper = TestProgramFolder() + L"\\host_table_producer.exe";
    const DWORD self = ::GetCurrentProcessId();
    // The names carry this process's id, so two test runs at the same time do not signal each
    // other. Both events exist before the child starts, and as manual-reset events they stay set,
    // so a signal given before the wait begins is not lost.
    const std::wstring readyName = base::FormatW(L"qmo-path-ready-%lu", self);
    const std::wstring quitName = base::FormatW(L"qmo-path-quit-%lu", self);
    base::UniqueHandle ready(::CreateEventW(nullptr, TRUE, FALSE, readyName.c_str()));
    base::UniqueHandle quit(::CreateEventW(nullptr, TRUE, FALSE, quitName.c_str()));
    ChildProcess child = StartProgram(helper, base::FormatW(L"fill qmo-path-proc-%lu qmo-path-usage-%lu %s %s", self,
                                                            self, readyName.c_str(), quitName.c_str()));
    ASSERT_TRUE(child.process.IsValid());
    // The path can be asked for only while the child lives. It is known to be up once ready is
    // set, and it is told to quit only after the lookup.
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(ready.Get(), 60000));
    ASSERT_TRUE(FindProcessPath(child.id, L"host_table_producer", path));
    EXPECT_TRUE(base::EqualsIgnoreAsciiCase(helper, path)) << path;
    ::SetEvent(quit.Get());
    EXPECT_EQ(0u, WaitPumping(child, 60000));
}

// The id belongs to no process, so the name alone decides. Case and an instance suffix such as #1
// are ignored, and the answer is the system folder plus the lower-case file name. The names sms
// and audiod show that a mere beginning of a known name does not match.
TEST(FindProcessPath, ProcessesThatCannotBeOpenedFallBackByName) {
    const std::wstring system = ShellFolder(CSIDL_SYSTEM);
    struct Case {
        const wchar_t* name;
        bool found;
        std::wstring path;
    };
    const Case cases[] = {
        {L"smss", true, system + L"\\smss.exe"},
        {L"SMSS#1", true, system + L"\\smss.exe"},
        {L"audiodg", true, system + L"\\audiodg.exe"},
        {L"AudioDg", true, system + L"\\audiodg.exe"},
        {L"sms", false, L""},
        {L"audiod", false, L""},
        {L"notepad", false, L""},
        {L"", false, L""},
    };
    for (const Case& c : cases) {
        std::wstring path;
        EXPECT_EQ(c.found, FindProcessPath(kNoSuchProcess, c.name, path)) << c.name;
        if (c.found) {
            EXPECT_EQ(c.path, path) << c.name;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// WMI values as the cache reads them.

struct VariantCase {
    const char* what;
    HRESULT result;
    VARTYPE type;
    const wchar_t* text;  // for VT_BSTR
    LONG number;          // for the integer types
};

TEST(WmiProperties, PresentEmptyAndMissingValues) {
    const VariantCase paths[] = {
        {"present", S_OK, VT_BSTR, L"C:\\app\\a.exe", 0},
        {"empty string", S_OK, VT_BSTR, L"", 0},
        {"null (a system process)", S_OK, VT_NULL, nullptr, 0},
        {"not found (the property is unsupported)", static_cast<HRESULT>(WBEM_E_NOT_FOUND), VT_EMPTY, nullptr, 0},
    };
    // pathRead and path together tell three states apart: read with a text (which may be empty),
    // read but null, and not readable at all. The cache depends on the difference, because a scan
    // stores a null path as an empty one but leaves out an unreadable one. These arrays are
    // matched to the cases by index and must grow with them.
    const bool read[] = {true, true, true, false};
    const bool hasText[] = {true, true, false, false};
    for (size_t i = 0; i < 4; ++i) {
        VARIANT value;
        ::VariantInit(&value);
        value.vt = paths[i].type;
        // The text has to be a real BSTR, since VariantClear at the end of the round frees it as
        // one.
        if (paths[i].type == VT_BSTR) value.bstrVal = ::SysAllocString(paths[i].text);
        ProcessQueryRow row;
        // The old value must be gone after a null or a failed read, so the reader has to reset the
        // field and not just skip it.
        row.path = L"stale";
        ReadPathProperty(paths[i].result, value, row);
        EXPECT_EQ(read[i], row.pathRead) << paths[i].what;
        // This one stops the test, because the next check dereferences the optional, which is
        // undefined when it is empty.
        ASSERT_EQ(hasText[i], row.path.has_value()) << paths[i].what;
        if (hasText[i]) {
            EXPECT_EQ(paths[i].text, *row.path) << paths[i].what;
        }
        ::VariantClear(&value);
    }

    const VariantCase ids[] = {
        {"VT_I4", S_OK, VT_I4, nullptr, 1234},
        {"VT_UI4", S_OK, VT_UI4, nullptr, 5678},
        {"VT_NULL", S_OK, VT_NULL, nullptr, 0},
        {"failed", static_cast<HRESULT>(WBEM_E_NOT_FOUND), VT_I4, nullptr, 99},
    };
    // The last case carries the number 99 together with a failure code: the code has to be looked
    // at first, and the number must not get through.
    const std::optional<uint32_t> expected[] = {1234u, 5678u, std::nullopt, std::nullopt};
    for (size_t i = 0; i < 4; ++i) {
        VARIANT value;
        ::VariantInit(&value);
        value.vt = ids[i].type;
        // lVal and ulVal share the same storage in the VARIANT union, so this one assignment also
        // serves the VT_UI4 case. For VT_NULL the number is meaningless.
        value.lVal = ids[i].number;
        ProcessQueryRow row;
        ReadProcessIdProperty(ids[i].result, value, row);
        EXPECT_EQ(expected[i], row.processId) << ids[i].what;
    }
}

// Answers queries from a fixed table of rows and counts them.
class FakeQuery : public IProcessQuery {
public:
    // A full scan replaces the output with the whole table, while a query for one id appends the
    // matching row. Any other text matches nothing and still returns the value of succeed, so a
    // misspelt query shows up as a missing path and not as a failed call.
    bool Run(const std::wstring& wql, std::vector<ProcessQueryRow>& out, uint32_t timeoutMs) override {
        ++runs;
        {
            // Both lists are extended under one lock, so entry i of queries and entry i of
            // timeouts belong to the same run even when two threads ask.
            std::lock_guard<std::mutex> hold(queriesLock);
            queries.push_back(wql);
            timeouts.push_back(timeoutMs);
        }
        if (wql == kProcessQueryAll) {
            out = all;
            return succeed;
        }
        for (const ProcessQueryRow& row : all) {
            if (row.processId && wql == ProcessQueryById(*row.processId)) out.push_back(row);
        }
        return succeed;
    }

    // Read by Run without the lock, so a test fills or changes it only while no other thread is
    // using the cache.
    std::vector<ProcessQueryRow> all;
    bool succeed = true;
    std::atomic<int> runs{0};
    std::mutex queriesLock;  // the scan worker and the interface thread both ask
    std::vector<std::wstring> queries;
    std::vector<uint32_t> timeouts;
};

// The id is optional because a row can come back without a usable one; read set to false stands
// for a property that WMI would not give.
ProcessQueryRow Row(std::optional<uint32_t> id, bool read, std::optional<std::wstring> path) {
    ProcessQueryRow row;
    row.processId = id;
    row.pathRead = read;
    row.path = std::move(path);
    return row;
}

// One row for each way an answer can turn out. Of the five, a scan can store three (100, 200 and
// 300): 400 has no readable path and the last has no id to store it under.
std::unique_ptr<FakeQuery> MakeFakeQuery() {
    auto query = std::make_unique<FakeQuery>();
    query->all = {
        Row(100, true, L"C:\\app\\present.exe"),
        Row(200, true, L""),            // an empty string
        Row(300, true, std::nullopt),   // a null value (system processes)
        Row(400, false, std::nullopt),  // the property could not be read
        Row(std::nullopt, true, L"C:\\app\\no-id.exe"),
    };
    return query;
}

TEST(ProcessPathCache, SingleQueriesStoreOnlyRealPaths) {
    auto owned = MakeFakeQuery();
    // Moving the unique_ptr hands over ownership but leaves the object where it is, so this
    // reference stays good for as long as the cache lives. The later tests use the same
    // arrangement.
    FakeQuery& query = *owned;
    CProcessPathCache cache(std::move(owned));

    EXPECT_EQ(L"C:\\app\\present.exe", cache.GetPathById(100));
    EXPECT_EQ(L"Select * from Win32_Process Where ProcessId = 100", query.queries.back());
    EXPECT_EQ(L"C:\\app\\present.exe", cache.GetPathById(100));
    EXPECT_EQ(1, query.runs) << "a stored path is not asked again";

    // An empty text, a null, an unreadable property and an id without a row (500) all answer with
    // an empty string and leave no entry. Two calls therefore cost two queries, where the stored
    // path of 100 cost one.
    for (uint32_t id : {200u, 300u, 400u, 500u}) {
        const int before = query.runs;
        EXPECT_EQ(L"", cache.GetPathById(id)) << id;
        EXPECT_EQ(L"", cache.GetPathById(id)) << id;
        EXPECT_EQ(before + 2, query.runs) << id << ": nothing was stored, so the next refresh asks again";
        std::wstring stored;
        EXPECT_FALSE(cache.Lookup(id, stored)) << id;
    }

    // A query that fails outright also gives the caller an empty path, not an error.
    query.succeed = false;
    query.all.clear();
    EXPECT_EQ(L"", cache.GetPathById(600));
}

TEST(ProcessPathCache, FullScanReplacesTheMapWithEveryReadableProcess) {
    auto owned = MakeFakeQuery();
    FakeQuery& query = *owned;
    CProcessPathCache cache(std::move(owned));
    // This row exists just long enough for a single query to store 700. It is taken out again
    // before the scan, so the entry could survive only if the scan did not clear the map.
    query.all.push_back(Row(700, true, L"C:\\app\\old.exe"));
    ASSERT_EQ(L"C:\\app\\old.exe", cache.GetPathById(700));
    query.all.pop_back();

    EXPECT_EQ(3u, cache.ScanAll());
    EXPECT_EQ(3u, cache.LastScanCount());
    EXPECT_EQ(kProcessQueryAll, query.queries.back());
    std::wstring path;
    ASSERT_TRUE(cache.Lookup(100, path));
    EXPECT_EQ(L"C:\\app\\present.exe", path);
    ASSERT_TRUE(cache.Lookup(200, path));
    EXPECT_EQ(L"", path);
    ASSERT_TRUE(cache.Lookup(300, path)) << "a null path is stored as an empty one";
    EXPECT_EQ(L"", path);
    EXPECT_FALSE(cache.Lookup(400, path)) << "an unreadable path is not stored";
    EXPECT_FALSE(cache.Lookup(700, path)) << "the scan starts by clearing the map";

    // After a scan an empty entry counts as an answer. Before one, id 300 would have been asked
    // for again on every call, as the single-query test shows.
    const int before = query.runs;
    EXPECT_EQ(L"", cache.GetPathById(300));
    EXPECT_EQ(before, query.runs) << "a scanned system process answers from the map";
}

TEST(ProcessPathCache, ScanOnAWorkerWhileTheInterfaceThreadAsks) {
    auto owned = std::make_unique<FakeQuery>();
    // The table is complete before any thread starts. Ids run from 4 to 800 and each path carries
    // id / 4, so an answer that belongs to another process would be noticed.
    for (uint32_t id = 1; id <= 200; ++id) owned->all.push_back(Row(id * 4, true, base::FormatW(L"C:\\p%u.exe", id)));
    CProcessPathCache cache(std::move(owned));
    // The worker as the main window starts it: the thread entry, scanning until told to stop.
    std::atomic<bool> stop{false};
    // Keeps clearing and refilling the map for the whole test, so that the lookups below meet it
    // in every state. The single scan of the worker alone could be over before the first lookup.
    std::thread repeat([&] {
        while (!stop) cache.ScanAll();
    });
    base::UniqueHandle worker(::CreateThread(nullptr, 0, ProcessPathScanThread, &cache, 0, nullptr));
    ASSERT_TRUE(worker.IsValid());
    for (int round = 0; round < 20; ++round) {
        // Steps through 29 of the 200 ids (1, 8, up to 197) in each round. A lookup that falls
        // between the clearing and the refilling finds no entry and has to get the same path by a
        // query of its own.
        for (uint32_t id = 1; id <= 200; id += 7) {
            EXPECT_EQ(base::FormatW(L"C:\\p%u.exe", id), cache.GetPathById(id * 4));
        }
    }
    // Both threads use the cache, which lives on this stack, so both must have ended before the
    // test returns. The last count is also read only after that, when no scan can still change it.
    stop = true;
    repeat.join();
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(worker.Get(), 60000));
    DWORD stored = 0;
    ::GetExitCodeThread(worker.Get(), &stored);
    // The thread entry hands back the number of processes it stored as its exit code.
    EXPECT_EQ(200u, stored);
    EXPECT_EQ(200u, cache.LastScanCount());
}

// Wine's ntdll exports this function and the one of Windows does not. GetModuleHandleW adds no
// reference, so there is nothing to release.
bool RunningUnderWine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

// The machine's own WMI, with each platform's known answer: Wine lists only the prefix's processes
// and answers "ExecutablePath" with WBEM_E_NOT_FOUND, so nothing is ever stored; Windows names this
// program.
TEST(ProcessPathCache, RealWmiListsThisProcess) {
    const bool wine = RunningUnderWine();
    const DWORD self = ::GetCurrentProcessId();
    CWmiProcessQuery query;
    std::vector<ProcessQueryRow> rows;
    ASSERT_TRUE(query.Run(ProcessQueryById(self), rows, kProcessScanTimeoutMs));
    // A process id is unique among running processes, so asking for this one must give exactly one
    // row.
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(std::optional<uint32_t>(self), rows[0].processId);
    if (wine) {
        EXPECT_FALSE(rows[0].pathRead);
        EXPECT_FALSE(rows[0].path.has_value());
    } else {
        EXPECT_TRUE(rows[0].pathRead);
        ASSERT_TRUE(rows[0].path.has_value());
        EXPECT_TRUE(base::EqualsIgnoreAsciiCase(base::ModuleFileName(), *rows[0].path));
    }

    CProcessPathCache cache;
    const std::wstring byId = cache.GetPathById(self);
    std::wstring path;
    if (wine) {
        EXPECT_EQ(L"", byId);
        EXPECT_FALSE(cache.Lookup(self, path)) << "an empty answer is not stored";
    } else {
        EXPECT_TRUE(base::EqualsIgnoreAsciiCase(base::ModuleFileName(), byId));
    }
    const size_t scanned = cache.ScanAll();
    EXPECT_EQ(scanned, cache.LastScanCount());
    if (wine) {
        EXPECT_EQ(0u, scanned) << "no path is readable, so no process is stored";
        EXPECT_FALSE(cache.Lookup(self, path));
    } else {
        EXPECT_GT(scanned, 0u);
        ASSERT_TRUE(cache.Lookup(self, path));
        EXPECT_TRUE(base::EqualsIgnoreAsciiCase(base::ModuleFileName(), path));
    }
    // A COM apartment of the other kind on this thread: the query gives up instead of failing later.
    std::thread([] {
        // The apartment kind of a thread is fixed by its first initialisation, so asking for the
        // other kind afterwards fails with RPC_E_CHANGED_MODE. A thread of its own keeps this away
        // from the one the tests run on.
        ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        CWmiProcessQuery other;
        std::vector<ProcessQueryRow> none;
        EXPECT_FALSE(other.Run(kProcessQueryAll, none, kProcessScanTimeoutMs));
        EXPECT_TRUE(none.empty());
        ::CoUninitialize();
    }).join();
}

// Both queries are bounded: a single process's (on the interface thread) by a second, the scan (on
// its worker) by half a minute.
TEST(ProcessPathCache, EveryQueryIsBounded) {
    auto owned = MakeFakeQuery();
    FakeQuery& query = *owned;
    CProcessPathCache cache(std::move(owned));
    cache.GetPathById(100);
    cache.ScanAll();
    // The two calls above ran in this order, so index 0 is the single query and index 1 the scan.
    ASSERT_EQ(2u, query.timeouts.size());
    EXPECT_EQ(kSingleProcessQueryTimeoutMs, query.timeouts[0]);
    EXPECT_EQ(kProcessScanTimeoutMs, query.timeouts[1]);
    EXPECT_LE(kSingleProcessQueryTimeoutMs, 1000u);
}

// One Win32_Process object with a process id and a path.
class FakeProcessObject final : public IWbemClassObject {
public:
    // Keeps the pointer and not a copy of the text, so the text must outlive the object; the
    // enumeration below passes a literal.
    FakeProcessObject(uint32_t id, const wchar_t* path) : id_(id), path_(path) {}
    virtual ~FakeProcessObject() = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    // The object deletes itself when the last reference goes, so it must be made with new. The
    // count is a plain number, which is enough because one thread uses it.
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }
    // WMI hands out its unsigned 32-bit properties as VT_I4, which is why the id is given as a
    // signed value. The string is allocated anew for each call and belongs to the caller, who
    // clears the VARIANT.
    HRESULT STDMETHODCALLTYPE Get(LPCWSTR name, LONG, VARIANT* value, CIMTYPE*, LONG*) override {
        ::VariantInit(value);
        if (std::wstring(name) == L"ProcessId") {
            value->vt = VT_I4;
            value->lVal = static_cast<LONG>(id_);
            return S_OK;
        }
        if (std::wstring(name) == L"ExecutablePath") {
            value->vt = VT_BSTR;
            value->bstrVal = ::SysAllocString(path_);
            return S_OK;
        }
        return static_cast<HRESULT>(WBEM_E_NOT_FOUND);
    }
    // From here on the members exist because the interface demands them. A reader that began to
    // rely on one of them would get E_NOTIMPL.
    HRESULT STDMETHODCALLTYPE GetQualifierSet(IWbemQualifierSet**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Put(LPCWSTR, LONG, VARIANT*, CIMTYPE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Delete(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetNames(LPCWSTR, LONG, VARIANT*, SAFEARRAY**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE BeginEnumeration(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Next(LONG, BSTR*, VARIANT*, CIMTYPE*, LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EndEnumeration() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPropertyQualifierSet(LPCWSTR, IWbemQualifierSet**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IWbemClassObject**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetObjectText(LONG, BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SpawnDerivedClass(LONG, IWbemClassObject**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SpawnInstance(LONG, IWbemClassObject**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CompareTo(LONG, IWbemClassObject*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPropertyOrigin(LPCWSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InheritsFrom(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMethod(LPCWSTR, LONG, IWbemClassObject**, IWbemClassObject**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE PutMethod(LPCWSTR, LONG, IWbemClassObject*, IWbemClassObject*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DeleteMethod(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE BeginMethodEnumeration(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE NextMethod(LONG, BSTR*, IWbemClassObject**, IWbemClassObject**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE EndMethodEnumeration() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMethodQualifierSet(LPCWSTR, IWbemQualifierSet**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMethodOrigin(LPCWSTR, BSTR*) override { return E_NOTIMPL; }

private:
    // Starts at one: that reference belongs to whoever receives the object from the enumeration.
    ULONG references_ = 1;
    uint32_t id_;
    const wchar_t* path_;
};

// A semi-synchronous enumeration whose objects each take a given time on a clock of the test's own;
// it never answers "no more" by itself, like a service that keeps the caller waiting. Every time-out
// it is handed is kept.
uint64_t g_fakeNow = 0;

class SlowEnumeration : public IEnumWbemClassObject {
public:
    explicit SlowEnumeration(uint64_t millisecondsPerObject) : perObject_(millisecondsPerObject) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The counts are fixed because the enumeration lives on the test's stack; a Release that
    // deleted it would free memory that never came from new.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE Reset() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Next(LONG timeout, ULONG count, IWbemClassObject** objects, ULONG* returned) override {
        timeouts.push_back(timeout);
        *returned = 0;
        objects[0] = nullptr;
        // An endless wait or a request for several objects at once would defeat the bound, so both
        // are answered with an error, and the row counts of the test would then be wrong.
        if (count != 1 || timeout == static_cast<LONG>(WBEM_INFINITE) || timeout < 0) return E_UNEXPECTED;
        // When the object needs longer than the caller will wait, the clock moves on by the whole
        // wait and no object comes. WBEM_S_TIMEDOUT is a success code, so a reader that tested
        // only for failure would take the null object for a real one.
        if (static_cast<uint64_t>(timeout) < perObject_) {
            g_fakeNow += static_cast<uint64_t>(timeout);
            return static_cast<HRESULT>(WBEM_S_TIMEDOUT);
        }
        g_fakeNow += perObject_;
        ++handedOut;
        // Ids go up in steps of 4 from 1004, which is the id the test expects in its first row.
        objects[0] = new FakeProcessObject(1000 + handedOut * 4, L"C:\\app\\p.exe");
        *returned = 1;
        return static_cast<HRESULT>(WBEM_S_NO_ERROR);
    }
    HRESULT STDMETHODCALLTYPE NextAsync(ULONG, IWbemObjectSink*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IEnumWbemClassObject**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Skip(LONG, ULONG) override { return E_NOTIMPL; }

    std::vector<LONG> timeouts;
    uint32_t handedOut = 0;

private:
    uint64_t perObject_;
};

TEST(ProcessQueryRows, EachObjectWaitsOnlyForWhatIsLeftOfTheBound) {
    struct Case {
        const char* what;
        uint64_t perObject;
        size_t rows;
    };
    // With 30 ms each, the waits allowed are 1000, 970 and so on; after 33 objects 990 ms are
    // gone, and the 10 left are too few for another. With 333 ms, three objects take 999 and the
    // fourth wait of 1 ms runs out. An object that needs exactly the 1000 ms still counts, and
    // nothing is left to ask with.
    const Case cases[] = {
        {"objects come quickly but never end", 30, 33},  // 33 × 30 ms in a second, the 34th cannot come
        {"one object takes the whole bound", 1000, 1},
        {"each object takes a third", 333, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The clock is global and is set back for each case. It does not start at zero, so the
        // reader has to measure from its own first reading and not from the clock's origin.
        g_fakeNow = 5000;
        SlowEnumeration objects(c.perObject);
        std::vector<ProcessQueryRow> rows;
        // The answer is false because the end of the list was never reached, yet the rows read
        // until then stay in the output.
        EXPECT_FALSE(ReadProcessQueryRows(&objects, 1000, rows, [] { return g_fakeNow; }));
        EXPECT_EQ(c.rows, rows.size());
        ASSERT_FALSE(objects.timeouts.empty());
        // One more than the bound, so that a first wait of the full 1000 ms passes the strict
        // comparison below.
        LONG last = 1001;
        for (LONG timeout : objects.timeouts) {
            EXPECT_GT(timeout, 0);
            EXPECT_LE(timeout, 1000) << "never WBEM_INFINITE, never more than the bound";
            EXPECT_LT(timeout, last) << "what is left only shrinks";
            last = timeout;
        }
        EXPECT_LE(g_fakeNow - 5000, 1000u);
        if (!rows.empty()) {
            EXPECT_EQ(std::optional<uint32_t>(1004), rows[0].processId);
            EXPECT_EQ(std::optional<std::wstring>(L"C:\\app\\p.exe"), rows[0].path);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Caches of ended processes.

TEST(ProcessPathCache, PathsOfEndedProcessesAreDroppedAndTheMapIsBounded) {
    auto owned = std::make_unique<FakeQuery>();
    for (uint32_t id = 1; id <= 10; ++id) owned->all.push_back(Row(id * 4, true, base::FormatW(L"C:\\t\\p%u.exe", id)));
    FakeQuery& query = *owned;
    CProcessPathCache cache(std::move(owned));
    EXPECT_EQ(10u, cache.ScanAll());
    // The predicate says which ids still run. Of 4, 8, up to 40 it keeps 4, 8, 12 and 16, so 20 is
    // the first one to go.
    cache.DropEndedProcesses([](uint32_t id) { return id <= 16; });
    EXPECT_EQ(4u, cache.Size());
    std::wstring path;
    EXPECT_TRUE(cache.Lookup(16, path));
    EXPECT_FALSE(cache.Lookup(20, path)) << "an ended process's id must not keep its old path";

    // A full map answers but keeps nothing more.
    query.all.clear();
    // Five rows more than the map can hold; the scan must count only those it stored.
    for (uint32_t id = 1; id <= CProcessPathCache::kMaxEntries + 5; ++id)
        query.all.push_back(Row(id * 4, true, L"C:\\x.exe"));
    EXPECT_EQ(CProcessPathCache::kMaxEntries, cache.ScanAll());
    EXPECT_EQ(CProcessPathCache::kMaxEntries, cache.Size());
    // The id of one of the five rows that found no room. Its path still comes back from a query,
    // but it may not push the map over its bound.
    const uint32_t beyond = (CProcessPathCache::kMaxEntries + 3) * 4;
    EXPECT_EQ(L"C:\\x.exe", cache.GetPathById(beyond));
    EXPECT_FALSE(cache.Lookup(beyond, path));
}

// ---------------------------------------------------------------------------------------------
// Filling records that have no path.

TEST(FillMissingProcessPaths, PlatformFirstThenTheCacheAndOnlyWherePathsAreMissing) {
    const int32_t self = static_cast<int32_t>(::GetCurrentProcessId());
    // The value fits a signed id, and so do the two derived from it by adding 4 and 8. None of the
    // three is a multiple of 4, so no running process can have them.
    const auto ghost = static_cast<int32_t>(kNoSuchProcess);
    auto owned = std::make_unique<FakeQuery>();
    // WMI has an answer for 0, 4 and this process too, each under C:\wmi. Were one of them asked
    // for by mistake, that folder would show up in its record.
    owned->all = {Row(kNoSuchProcess, true, L"C:\\wmi\\ghost.exe"), Row(0, true, L"C:\\wmi\\idle.exe"),
                  Row(4, true, L"C:\\wmi\\system.exe"), Row(self, true, L"C:\\wmi\\self.exe")};
    FakeQuery& query = *owned;
    CProcessPathCache cache(std::move(owned));

    std::map<int32_t, std::unique_ptr<CProcessPerfRecord>> records;
    records[0] = MakeRecord(0, L"Idle");
    records[4] = MakeRecord(4, L"System");
    records[self] = MakeRecord(self, L"monitor_tests");
    records[ghost] = MakeRecord(ghost, L"ghost");
    records[ghost + 4] = MakeRecord(ghost + 4, L"audiodg");
    records[ghost + 8] = MakeRecord(ghost + 8, L"named");
    records[ghost + 8]->SetPath(L"C:\\host\\named.exe");
    // Each record takes a different way: 0 and 4 are left without a path, this process is named by
    // the platform, ghost needs WMI, audiodg is found by its name although its id cannot be
    // opened, and the last keeps the path it already has.
    FillMissingProcessPaths(records, cache);

    EXPECT_TRUE(records[0]->GetPath().empty());
    EXPECT_TRUE(records[4]->GetPath().empty());
    EXPECT_TRUE(base::EqualsIgnoreAsciiCase(base::ModuleFileName(), records[self]->GetPath()));
    EXPECT_EQ(L"C:\\wmi\\ghost.exe", records[ghost]->GetPath());
    EXPECT_EQ(ShellFolder(CSIDL_SYSTEM) + L"\\audiodg.exe", records[ghost + 4]->GetPath());
    EXPECT_EQ(L"C:\\host\\named.exe", records[ghost + 8]->GetPath());
    ASSERT_EQ(1u, query.queries.size()) << "only the process the platform could not name reaches WMI";
    EXPECT_EQ(ProcessQueryById(kNoSuchProcess), query.queries[0]);
}

}  // namespace
