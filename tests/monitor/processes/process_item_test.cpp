// Process items: display names, descriptions and categories of the idle and system pseudo
// processes and of a real child process, the classification with the system-file and host-file
// tables (and their log lines), the confirmation texts, and the "Hide System Programs" rule.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "base/module_path.h"
#include "monitor/host_suite/app_context.h"
#include "monitor/perf/collector.h"
#include "monitor/processes/process_item.h"
#include "monitor/paths/process_path.h"
#include "monitor/record_fixture.h"
#include "monitor/process_test_support.h"

namespace {

using namespace process_test;

// The buffer starts zeroed, so a failed GetSystemDirectoryW gives an empty string. The callers
// append a backslash and a file name to the result themselves.
std::wstring SystemFolder() {
    wchar_t buffer[MAX_PATH + 1] = {};
    ::GetSystemDirectoryW(buffer, MAX_PATH);
    return buffer;
}

// Takes a record from MakeRecord, which has already absorbed one sample, then sets the two fields
// the host side would supply. An empty path and category 0 stand for a process nothing is known
// about yet.
std::unique_ptr<CProcessPerfRecord> MakeItemRecord(int32_t processId, const std::wstring& name,
                                                   const std::wstring& path, int32_t category = 0) {
    auto record = MakeRecord(processId, name);
    record->SetPath(path);
    record->SetCategory(category);
    return record;
}

using ProcessItemTest = StringTableTest;

TEST_F(ProcessItemTest, IdleAndSystemPseudoProcesses) {
    // The idle process is "System Idle" whatever pseudo name it has, with the idle description and
    // the safe category even when the host says otherwise.
    for (const wchar_t* name : {L"Idle", L"idle", L"System Idle", L"System", L""}) {
        // For an ordinary id category 3 reads "dangerous", as CategoryTextsAndColours shows, so
        // the safe text and colour below prove that id 0 overrides the category.
        auto record = MakeItemRecord(0, name, L"", 3);
        CProcessItem item(*record);
        EXPECT_EQ(L"System Idle", item.GetDisplayName()) << name;
        EXPECT_EQ(L"System Idle", item.GetName()) << name;
        EXPECT_EQ(L"[15] idle", item.GetDescription()) << name;
        EXPECT_EQ(L"[28] safe", item.GetCategoryText()) << name;
        EXPECT_EQ(RGB(45, 202, 9), item.GetCategoryColor()) << name;
        EXPECT_EQ(ProcessClass::System, item.Classify()) << name;
    }

    // Id 4 overrides the category too: 7 is passed in and the text is still the safe one.
    auto system = MakeItemRecord(4, L"System", L"", 7);
    CProcessItem item(*system);
    EXPECT_EQ(L"System", item.GetDisplayName());
    EXPECT_EQ(L"[30] kernel", item.GetDescription());
    EXPECT_EQ(L"[28] safe", item.GetCategoryText());
    EXPECT_EQ(ProcessClass::System, item.Classify());

    // A pseudo name under another id keeps its name and has no fixed description.
    auto other = MakeItemRecord(1234, L"Idle", L"");
    CProcessItem otherItem(*other);
    // The id selects the pseudo process, not the name. With no path, both the display name and the
    // description fall back to the instance name.
    EXPECT_EQ(L"Idle", otherItem.GetDisplayName());
    EXPECT_EQ(L"Idle", otherItem.GetDescription());
}

TEST_F(ProcessItemTest, OrdinaryChildProcess) {
    RunningChild child(HelperPath(L"busy_loop.exe"), L"20000");
    ASSERT_TRUE(child.Started());
    // A process just started may not name its module yet.
    std::wstring path;
    // At most 600 tries with 100 ms between them, about a minute, ending with the first try that
    // finds the path.
    for (int i = 0; i < 600 && !FindProcessPath(child.Id(), L"busy_loop", path); ++i) ::Sleep(100);
    ASSERT_FALSE(path.empty());

    auto record = MakeItemRecord(static_cast<int32_t>(child.Id()), L"busy_loop", path);
    CProcessItem item(*record);
    EXPECT_EQ(static_cast<int32_t>(child.Id()), item.GetProcessId());
    // GetRecord returns the address of the very record passed in, although the item copied the
    // values, so the record has to outlive any use of that pointer.
    EXPECT_EQ(record.get(), item.GetRecord());
    EXPECT_EQ(L"busy_loop.exe", item.GetDisplayName());
    EXPECT_EQ(L"busy_loop", item.GetName());
    // The helper has no version resource: its description is the instance name.
    EXPECT_EQ(L"busy_loop", item.GetDescription());
    EXPECT_EQ(L"[26] identifying", item.GetCategoryText());
    EXPECT_EQ(RGB(0, 95, 203), item.GetCategoryColor());
    EXPECT_EQ(ProcessClass::Ordinary, item.Classify());
    // MakeRecord feeds a single sample, so the CPU and disk figures read zero, while its working
    // set of 4096 bytes is shown as 4KB.
    EXPECT_EQ(L"0%", item.GetCpuText());
    EXPECT_EQ(L"4KB", item.GetMemoryText());
    EXPECT_EQ(L"0 Times/s", item.GetDiskIoText());

    // The item is a copy: later changes of the record do not reach it.
    record->SetPath(L"");
    // Both fields are changed after the item was built. An item that read through its record would
    // now show an empty path and the dangerous category.
    record->SetCategory(3);
    EXPECT_EQ(path, item.GetPath());
    EXPECT_EQ(L"[26] identifying", item.GetCategoryText());
}

TEST_F(ProcessItemTest, DisplayNameNeedsAnExistingFile) {
    const std::wstring existing = HelperPath(L"busy_loop.exe");
    struct Case {
        std::wstring path;
        std::wstring displayName;
    };
    // Only the first path names a file on disk and gives a file name. The two sentences stand
    // where a path would be and, like the missing file, lead back to the instance name.
    const Case cases[] = {
        {existing, L"busy_loop.exe"},
        {L"", L"worker"},
        {L"C:\\no-such-folder\\other.exe", L"worker"},
        {L"This program is the virtual system program, there is no path", L"worker"},
        {L"THIS PROGRAM IS TEMPORARILY UNABLE TO OBTAIN THE PATH", L"worker"},
    };
    for (const Case& c : cases) {
        // The instance name shares nothing with the file name, so the result tells which of the
        // two sources was used.
        auto record = MakeItemRecord(1234, L"worker", c.path);
        CProcessItem item(*record);
        EXPECT_EQ(c.displayName, item.GetDisplayName()) << c.path;
    }
}

TEST_F(ProcessItemTest, DescriptionFromTheVersionResource) {
    // A program of the system folder with a file description in its version resource.
    const std::wstring winver = SystemFolder() + L"\\winver.exe";
    const std::wstring description = ReadFileDescription(winver);
    // Without a description the item would fall back to its name, and the comparisons below would
    // no longer test the version resource.
    ASSERT_FALSE(description.empty()) << "winver.exe has a FileDescription";
    // The description must differ from the instance name, or a fallback to the name would pass
    // unnoticed.
    EXPECT_NE(L"winver", description);
    auto record = MakeItemRecord(1234, L"winver", winver);
    CProcessItem item(*record);
    EXPECT_EQ(description, item.GetDescription());
    EXPECT_EQ(description, item.GetDescription());  // filled once, then reused

    // An empty path and a missing file both give an empty string, not an error.
    EXPECT_EQ(L"", ReadFileDescription(L""));
    EXPECT_EQ(L"", ReadFileDescription(L"C:\\no-such-folder\\x.exe"));
}

TEST_F(ProcessItemTest, CategoryTextsAndColours) {
    struct Case {
        int32_t processId;
        int32_t category;
        const wchar_t* text;
        COLORREF color;
    };
    // Categories 0 and 1 share a colour and differ only in text, and -1 reads like 1. The last two
    // rows show ids 4 and 0 forcing the safe entry over categories 0 and 3.
    const Case cases[] = {
        {100, 0, L"[26] identifying", RGB(0, 95, 203)}, {100, 2, L"[28] safe", RGB(45, 202, 9)},
        {100, 3, L"[29] dangerous", RGB(200, 0, 0)},    {100, 1, L"[27] unknown", RGB(0, 95, 203)},
        {100, -1, L"[27] unknown", RGB(0, 95, 203)},    {4, 0, L"[28] safe", RGB(45, 202, 9)},
        {0, 3, L"[28] safe", RGB(45, 202, 9)},
    };
    for (const Case& c : cases) {
        auto record = MakeItemRecord(c.processId, L"x", L"", c.category);
        CProcessItem item(*record);
        EXPECT_EQ(c.text, item.GetCategoryText()) << c.processId << " " << c.category;
        EXPECT_EQ(c.color, item.GetCategoryColor()) << c.processId << " " << c.category;
    }
}

TEST(ProcessClassify, SystemAndHostFileTables) {
    // The expected paths are built from the folders of the running machine and program, because
    // the tables hold full paths under them.
    const std::wstring system = SystemFolder();
    const std::wstring program = base::ModuleFolder();
    struct Case {
        std::wstring path;
        int32_t processId;
        ProcessClass expected;
    };
    // Folder and file name must both match, in any letter case: svchost.exe in another folder is
    // ordinary, and so is notepad.exe in the system folder. With an empty path the id alone
    // decides, and only 0 and 4 are system here.
    const Case cases[] = {
        {system + L"\\svchost.exe", 1000, ProcessClass::System},
        {LowerCaseText(system) + L"\\SVCHOST.EXE", 1000, ProcessClass::System},
        {base::FormatW(L"%ls\\SvcHost.exe", system.c_str()), 1000, ProcessClass::System},
        {system + L"\\kernel32.DLL", 1000, ProcessClass::System},
        {system + L"\\wininit.exe", 1000, ProcessClass::System},
        {L"C:\\other\\svchost.exe", 1000, ProcessClass::Ordinary},
        {system + L"\\notepad.exe", 1000, ProcessClass::Ordinary},
        {program + L"\\ZelvoTray.exe", 1000, ProcessClass::HostFile},
        {program + L"\\ZELVOSVC.EXE", 1000, ProcessClass::HostFile},
        {program + L"\\zelvotray.exe", 4, ProcessClass::HostFile},  // beside the program it is never system
        {L"C:\\other\\ZelvoTray.exe", 1000, ProcessClass::Ordinary},
        {L"", 0, ProcessClass::System},
        {L"", 4, ProcessClass::System},
        {L"", 1000, ProcessClass::Ordinary},
    };
    TempLog log;
    for (const Case& c : cases) {
        auto record = MakeItemRecord(c.processId, L"x", c.path);
        EXPECT_EQ(c.expected, CProcessItem(*record).Classify(log.Log())) << c.path << " " << c.processId;
    }
}

TEST(ProcessClassify, TablesAreBuiltForEveryLookupAndLogged) {
    TempLog log;
    auto record = MakeItemRecord(1000, L"x", L"C:\\other\\x.exe");
    CProcessItem item(*record);
    item.Classify(log.Log());
    item.Classify(log.Log());
    const std::vector<std::wstring> messages = log.Messages();
    // Each Classify call builds the tables again and logs one line for each of the 16 entries, so
    // two calls give 32 lines and nothing else.
    ASSERT_EQ(2u * 16u, messages.size());
    // The logged paths are in lower case, so the folders are lowered before they are compared.
    const std::wstring program = LowerCaseText(base::ModuleFolder());
    const std::wstring system = LowerCaseText(SystemFolder());
    std::map<std::wstring, int> seen;
    for (const std::wstring& message : messages) ++seen[message];
    EXPECT_EQ(2, seen[L"add process to pass: " + program + L"\\zelvosvc.exe"]);
    EXPECT_EQ(2, seen[L"add process to pass: " + program + L"\\zelvotray.exe"]);
    EXPECT_EQ(2, seen[L"add process to pass: " + system + L"\\svchost.exe"]);
    EXPECT_EQ(2, seen[L"add process to pass: " + system + L"\\mprexe.exe"]);
    // Read after the lookups above on purpose: operator[] adds a missing key, so a path that was
    // never logged would also push the size past 16.
    EXPECT_EQ(16u, seen.size());
}

TEST(ProcessClassify, RealSvchostIsSystem) {
    CPerfDataCollector collector;
    ASSERT_EQ(S_OK, collector.Init());
    // The sample needs a collector whose Init has succeeded, and the record map is taken after it.
    collector.Refresh();
    PerfRecordRefMap records = collector.GetRecordRefs();
    for (auto& entry : records) {
        // The records carry instance names without the .exe extension.
        if (LowerCaseText(entry.second->GetName()) != L"svchost") continue;
        std::wstring path;
        ASSERT_TRUE(FindProcessPath(static_cast<uint32_t>(entry.first), entry.second->GetName(), path));
        // The path is set before Classify because an id other than 0 or 4 is recognised as system
        // by its path.
        entry.second->SetPath(path);
        TempLog log;
        EXPECT_EQ(ProcessClass::System, CProcessItem(*entry.second).Classify(log.Log())) << path;
        // One svchost is enough. The skip below is reached only when the loop found none.
        return;
    }
    GTEST_SKIP() << "no svchost process in this prefix";
}

TEST_F(ProcessItemTest, HideSystemProgramsRule) {
    TempFolder install;
    // The library is copied before the context is made, so it is in place whenever the context
    // looks for it. The folder is declared first and therefore outlives the context.
    ASSERT_TRUE(::CopyFileW(HelperPath(L"procLib.dll").c_str(), install.File(L"procLib.dll").c_str(), FALSE));
    CAppContext context(install.Path());
    ASSERT_TRUE(context.HasFileInfoProvider());
    TempLog log;
    struct Case {
        int32_t processId;
        std::wstring path;
        bool hidden;
    };
    // Two things hide a program: the system class, as for ids 0 and 4 and svchost.exe, or a
    // provider level from 1 to 3. A host file beside the program stays visible, as does an
    // ordinary process without a path.
    const Case cases[] = {
        {0, L"", true},
        {4, L"", true},
        {1000, SystemFolder() + L"\\svchost.exe", true},
        {1000, L"C:\\app\\level1.exe", true},  // the provider's levels 1 to 3
        {1000, L"C:\\app\\level3.exe", true},
        {1000, L"C:\\app\\a.exe", false},  // level 0
        {1000, L"C:\\app\\unknown.exe", false},
        {1000, L"", false},
        {1000, base::ModuleFolder() + L"\\ZelvoTray.exe", false},
    };
    for (const Case& c : cases) {
        auto record = MakeItemRecord(c.processId, L"x", c.path);
        EXPECT_EQ(c.hidden, IsHiddenSystemProgram(CProcessItem(*record), context, log.Log()))
            << c.processId << " " << c.path;
    }
}

}  // namespace
