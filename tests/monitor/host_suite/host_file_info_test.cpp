// The application context with the host suite's files in a temporary install folder: the provider
// library (the test stand-in procLib.dll), file information levels and friendly names with their
// cache, the default icon, the install folder from the registry, and the floating-window probe.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "base/module_path.h"
#include "base/strings.h"
#include "common/temp_folder.h"
#include "helpers/host_table_writer.h"
#include "monitor/host_suite/app_context.h"
#include "monitor/host_suite/file_info.h"
#include "monitor/host_suite/float_window_probe.h"

namespace {

// A 16 x 16, 32-bit icon file.
std::string IconFileBytes() {
    std::string bytes;
    const auto put16 = [&](uint16_t v) { bytes.append(reinterpret_cast<const char*>(&v), 2); };
    const auto put32 = [&](uint32_t v) { bytes.append(reinterpret_cast<const char*>(&v), 4); };
    // The image data is a 40-byte header, 16 * 16 * 4 = 1024 bytes of colour and a one-bit mask
    // whose 16 rows are padded to 4 bytes, 64 in total, so image comes to 1128.
    const uint32_t pixels = 16 * 16 * 4, mask = 16 * 4, image = 40 + pixels + mask;
    put16(0), put16(1), put16(1);                                    // directory: an icon with one image
    bytes += '\x10', bytes += '\x10', bytes += '\0', bytes += '\0';  // 16 x 16, no palette
    // The directory entry ends with the size of the image data and its position in the file: 22 is
    // the 6-byte directory plus this 16-byte entry, so a second entry would move it.
    put16(1), put16(32), put32(image), put32(22);
    put32(40), put32(16), put32(32), put16(1), put16(32);  // BITMAPINFOHEADER (height counts the mask)
    for (int i = 0; i < 6; ++i) put32(0);
    for (uint32_t i = 0; i < 16 * 16; ++i) put32(0xFF3C8FE0u);
    bytes.append(mask, '\0');
    return bytes;
}

// A temporary install folder holding a copy of the test provider library.
class InstallFolder : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so the tests can count on the
    // library being in folder_.
    void SetUp() override {
        ASSERT_TRUE(
            ::CopyFileW((TestProgramFolder() + L"\\procLib.dll").c_str(), folder_.File(L"procLib.dll").c_str(), FALSE))
            << "procLib.dll is built beside the tests";
    }
    // Reads a counter from the module already loaded under this full path; the lookup adds no
    // reference and loads nothing. The result is -1 when the library is not loaded or has no such
    // export, which cannot be mistaken for a count of zero. Call it while a context still holds
    // the library.
    long Calls(const char* counter) const {
        HMODULE library = ::GetModuleHandleW(folder_.File(L"procLib.dll").c_str());
        if (library == nullptr) return -1;
        auto count = reinterpret_cast<long (*)()>(reinterpret_cast<void*>(::GetProcAddress(library, counter)));
        return count ? count() : -1;
    }

    TempFolder folder_;
};

TEST_F(InstallFolder, ProviderGivesLevelsAndFriendlyNames) {
    CAppContext context(folder_.Path());
    ASSERT_TRUE(context.HasFileInfoProvider());
    struct Case {
        const wchar_t* path;
        int result;
        int32_t level;
        const wchar_t* friendlyName;
    };
    // Result 0 means the provider knew the path, -1 that it did not. The friendly name expected is
    // the file name in upper case; the level and name of the -1 row are not compared.
    const Case cases[] = {
        {L"C:\\app\\level1.exe", 0, 1, L"LEVEL1.EXE"},
        {L"C:\\app\\level2-driver-helper.exe", 0, 2, L"LEVEL2-DRIVER-HELPER.EXE"},
        {L"C:\\app\\level3.exe", 0, 3, L"LEVEL3.EXE"},
        {L"C:\\app\\a.exe", 0, 0, L"A.EXE"},  // short enough to live inside the library's string object
        {L"C:\\app\\unknown.exe", -1, 0, L""},
    };
    for (const Case& c : cases) {
        FileInfoRecord record;
        EXPECT_EQ(c.result, context.GetFileInfo(c.path, record)) << c.path;
        if (c.result == 0) {
            EXPECT_EQ(c.level, record.level) << c.path;
            EXPECT_EQ(c.friendlyName, record.friendlyName) << c.path;
        }
    }
    // The edges of the hidden range are pinned from both sides: 1 and 3 are in, 0 and 4 are just
    // out, and so is a negative level.
    EXPECT_TRUE(IsHiddenFileLevel(1) && IsHiddenFileLevel(3));
    EXPECT_FALSE(IsHiddenFileLevel(0) || IsHiddenFileLevel(4) || IsHiddenFileLevel(-1));
}

TEST_F(InstallFolder, SamePathAskedTwiceCallsTheProviderOnce) {
    CAppContext context(folder_.Path());
    ASSERT_TRUE(context.HasFileInfoProvider());
    FileInfoRecord first, second, otherCase;
    ASSERT_EQ(0, context.GetFileInfo(L"C:\\app\\level2-long-enough-for-the-heap.exe", first));
    ASSERT_EQ(0, context.GetFileInfo(L"C:\\app\\level2-long-enough-for-the-heap.exe", second));
    // Two requests made one query, so the second answer came from the cache. Comparing with 1
    // outright relies on the counters starting from zero in this fixture's own copy of the
    // library.
    EXPECT_EQ(1, Calls("QueryCount"));
    EXPECT_EQ(1, Calls("ReleaseCount")) << "every record is given back";
    // The provider scribbled over the record on release; the cached copy holds its own text.
    EXPECT_EQ(L"LEVEL2-LONG-ENOUGH-FOR-THE-HEAP.EXE", second.friendlyName);
    EXPECT_EQ(2, second.level);

    // Just the letter case of the folder differs, and that is enough to miss the cached entry and
    // reach the provider again.
    ASSERT_EQ(0, context.GetFileInfo(L"C:\\APP\\level2-long-enough-for-the-heap.exe", otherCase));
    EXPECT_EQ(2, Calls("QueryCount")) << "paths are compared exactly, case included";

    FileInfoRecord none;
    EXPECT_EQ(-1, context.GetFileInfo(L"C:\\app\\unknown.exe", none));
    EXPECT_EQ(-1, context.GetFileInfo(L"C:\\app\\unknown.exe", none));
    // The count goes from 2 to 4, one query for each of the two failed calls. A failure leaves
    // nothing in the cache, so a path the provider comes to know later can still be answered.
    EXPECT_EQ(4, Calls("QueryCount")) << "an unknown path is asked again";
}

// Provider answers are kept while a running process has the path, and their number is bounded.
TEST_F(InstallFolder, AnswersOfEndedProcessesAreDroppedAndTheCacheIsBounded) {
    CAppContext context(folder_.Path());
    ASSERT_TRUE(context.HasFileInfoProvider());
    FileInfoRecord record;
    ASSERT_EQ(0, context.GetFileInfo(L"C:\\run\\level1-running.exe", record));
    ASSERT_EQ(0, context.GetFileInfo(L"C:\\run\\level2-ended.exe", record));
    EXPECT_EQ(2u, context.FileInfoCount());
    // The argument lists the paths still in use and entries absent from it are dropped, so a
    // caller must pass the complete set. Here two entries become one.
    context.DropUnusedFileData({L"C:\\run\\level1-running.exe"});
    EXPECT_EQ(1u, context.FileInfoCount());
    const long queries = Calls("QueryCount");
    ASSERT_EQ(0, context.GetFileInfo(L"C:\\run\\level1-running.exe", record));
    EXPECT_EQ(queries, Calls("QueryCount")) << "a running program's answer is kept";
    ASSERT_EQ(0, context.GetFileInfo(L"C:\\run\\level2-ended.exe", record));
    EXPECT_EQ(queries + 1, Calls("QueryCount")) << "an ended program's answer was dropped";

    // Starting at the present count of 2, the loop asks for maximum + 1 new paths: maximum - 2 of
    // them fill the cache and the last 3 find it full. The number in the folder name is what makes
    // each path new to the cache.
    for (size_t i = context.FileInfoCount(); i < CAppContext::kMaxFileInfoEntries + 3; ++i) {
        ASSERT_EQ(0, context.GetFileInfo(base::FormatW(L"C:\\t\\%u\\level3.exe", static_cast<unsigned>(i)), record));
    }
    EXPECT_EQ(CAppContext::kMaxFileInfoEntries, context.FileInfoCount());
    EXPECT_EQ(3, record.level) << "an answer beyond the bound is still given";
}

TEST_F(InstallFolder, DefaultIconComesFromTheInstallFolder) {
    {
        // With no icon file in the folder the accessor gives null. The file is written after this
        // context is gone and read through a new one, so nothing is claimed about a context
        // noticing a file that appears later.
        CAppContext context(folder_.Path());
        EXPECT_EQ(nullptr, context.DefaultIcon());
    }
    TempFolder::WriteBytes(folder_.File(L"defaulticon.ico"), IconFileBytes());
    CAppContext context(folder_.Path());
    ASSERT_NE(nullptr, context.DefaultIcon());
    ICONINFO info{};
    // GetIconInfo hands out copies of the colour and mask bitmaps that belong to the caller, hence
    // the two deletes at the end; the icon itself is not destroyed here.
    ASSERT_TRUE(::GetIconInfo(context.DefaultIcon(), &info));
    BITMAP bitmap{};
    ::GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap);
    EXPECT_EQ(16, bitmap.bmWidth);
    ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
}

TEST(AppContext, WithoutTheLibraryThereIsNoProvider) {
    TempFolder empty;
    CAppContext context(empty.Path());
    EXPECT_FALSE(context.HasFileInfoProvider());
    FileInfoRecord record;
    EXPECT_EQ(-1, context.GetFileInfo(L"C:\\app\\level1.exe", record));
}

TEST_F(InstallFolder, EmptyInstallFolderNeverLoadsALibraryFromTheSearchPath) {
    // The library sits in the current folder, where a bare-name load would find it.
    wchar_t previous[MAX_PATH + 1] = {};
    ::GetCurrentDirectoryW(MAX_PATH, previous);
    // The current folder belongs to the whole process, so it is saved first and put back at the
    // end; otherwise later tests would run inside this temporary folder.
    ASSERT_TRUE(::SetCurrentDirectoryW(folder_.Path().c_str()));
    {
        CAppContext context(L"");
        EXPECT_FALSE(context.HasFileInfoProvider());
        // A bare name matches a loaded module with that file name whatever folder it came from, so
        // this also catches a load through another entry of the search path. It relies on the
        // contexts of earlier tests having unloaded their copies.
        EXPECT_EQ(nullptr, ::GetModuleHandleW(L"procLib.dll"));
    }
    ::SetCurrentDirectoryW(previous);
}

// The provider library of an expandable install folder loads from the expanded folder; a relative
// folder loads nothing, even when the current folder holds a library of that name.
TEST_F(InstallFolder, ProviderComesOnlyFromAFullyQualifiedFolder) {
    static std::atomic<int> counter{0};
    const std::wstring key = base::FormatW(L"Software\\QmoTestExpand-%lu-%d", ::GetCurrentProcessId(), counter++);
    base::UniqueRegKey created;
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                               created.Put(), nullptr));
    const std::wstring variable = base::FormatW(L"QMO_TEST_INSTALL_%lu", ::GetCurrentProcessId());
    ASSERT_TRUE(::SetEnvironmentVariableW(variable.c_str(), folder_.Path().c_str()));
    // The stored text is nothing but the variable in percent signs. It has to be expanded before
    // the folder is judged, because the raw text starts with a percent sign and would be turned
    // down as not being a full path.
    const std::wstring text = L"%" + variable + L"%";
    ::RegSetValueExW(created.Get(), L"Install Path", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                     static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    {
        CAppContext context(CAppContext::ReadInstallPath(HKEY_CURRENT_USER, key.c_str(), L"Install Path"));
        EXPECT_EQ(folder_.Path(), context.InstallPath());
        EXPECT_TRUE(context.HasFileInfoProvider());
    }
    ::SetEnvironmentVariableW(variable.c_str(), nullptr);
    // The handle is closed before the key is deleted, because a deleted key lingers until its last
    // handle is closed.
    created.Reset();
    ::RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());

    wchar_t previous[MAX_PATH + 1] = {};
    ::GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(::SetCurrentDirectoryW(folder_.Path().c_str()));
    // The first entry names the very folder that holds the library, so a loader that resolved
    // relative paths would succeed there. The loader is tested directly because ReadInstallPath
    // filters such folders before a context sees them.
    for (const wchar_t* relative : {L".", L"..\\", L"sub"}) {
        CProcessLibLoader loader(relative);
        EXPECT_FALSE(loader.IsLoaded()) << relative;
        EXPECT_EQ(nullptr, loader.CreateProvider());
    }
    ::SetCurrentDirectoryW(previous);
}

TEST(AppContext, InstallFolderFromTheRegistryOrTheProgramFolder) {
    static std::atomic<int> counter{0};
    const std::wstring key = base::FormatW(L"Software\\QmoTest-%lu-%d", ::GetCurrentProcessId(), counter++);
    base::UniqueRegKey created;
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                               created.Put(), nullptr));
    const std::wstring programFolder = base::ModuleFolder();
    // The registry counts a value's length in bytes. Passing sizeof(wchar_t) as extraBytes stores
    // the terminator too: the eight characters of D:\Suite give 16 + 2 = 18 bytes. The default of
    // 0 leaves the terminator out, which the registry accepts.
    const auto setText = [&](const wchar_t* name, DWORD type, const std::wstring& text, DWORD extraBytes = 0) {
        ::RegSetValueExW(created.Get(), name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                         static_cast<DWORD>(text.size() * sizeof(wchar_t)) + extraBytes);
    };
    setText(L"Install Path", REG_SZ, L"D:\\Suite", sizeof(wchar_t));
    setText(L"Unterminated", REG_SZ, L"D:\\Raw");
    setText(L"Empty", REG_SZ, L"", sizeof(wchar_t));
    const DWORD number = 5;
    ::RegSetValueExW(created.Get(), L"Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number));

    EXPECT_EQ(L"D:\\Suite", CAppContext::ReadInstallPath(HKEY_CURRENT_USER, key.c_str(), L"Install Path"));
    // The value is twelve bytes with no terminator, so the reader has to take the end of the text
    // from the stored length.
    EXPECT_EQ(L"D:\\Raw", CAppContext::ReadInstallPath(HKEY_CURRENT_USER, key.c_str(), L"Unterminated"));
    EXPECT_EQ(programFolder, CAppContext::ReadInstallPath(HKEY_CURRENT_USER, key.c_str(), L"Empty"));
    EXPECT_EQ(programFolder, CAppContext::ReadInstallPath(HKEY_CURRENT_USER, key.c_str(), L"Number"));
    EXPECT_EQ(programFolder, CAppContext::ReadInstallPath(HKEY_CURRENT_USER, key.c_str(), L"Missing"));
    EXPECT_EQ(programFolder,
              CAppContext::ReadInstallPath(HKEY_CURRENT_USER, L"Software\\QmoTest-none", L"Install Path"));

    // An expandable value is expanded; a folder that depends on the current drive or folder is
    // not taken, expanded or not.
    const std::wstring variable = base::FormatW(L"QMO_TEST_SUITE_%lu", ::GetCurrentProcessId());
    ASSERT_TRUE(::SetEnvironmentVariableW(variable.c_str(), L"E:\\Vendor"));
    setText(L"Expandable", REG_EXPAND_SZ, L"%" + variable + L"%\\Suite", sizeof(wchar_t));
    // An undefined variable stays in the text as it is, so the result still begins with a percent
    // sign and is not a full path.
    setText(L"Unknown variable", REG_EXPAND_SZ, L"%QMO_NO_SUCH_VARIABLE%\\Suite", sizeof(wchar_t));
    // This expands to SuiteE:\Vendor, which contains a full path but does not begin with one.
    setText(L"Expands to relative", REG_EXPAND_SZ, L"Suite%" + variable + L"%", sizeof(wchar_t));
    setText(L"Relative", REG_SZ, L"Suite\\Bin", sizeof(wchar_t));
    // D:Suite depends on the current folder of drive D, and \Suite below on the current drive, so
    // either could mean another place in another process.
    setText(L"Drive relative", REG_SZ, L"D:Suite", sizeof(wchar_t));
    setText(L"Root relative", REG_SZ, L"\\Suite", sizeof(wchar_t));
    setText(L"Share", REG_SZ, L"\\\\server\\share\\Suite", sizeof(wchar_t));
    EXPECT_EQ(L"E:\\Vendor\\Suite", CAppContext::ReadInstallPath(HKEY_CURRENT_USER, key.c_str(), L"Expandable"));
    EXPECT_EQ(L"\\\\server\\share\\Suite", CAppContext::ReadInstallPath(HKEY_CURRENT_USER, key.c_str(), L"Share"));
    for (const wchar_t* name :
         {L"Unknown variable", L"Expands to relative", L"Relative", L"Drive relative", L"Root relative"}) {
        EXPECT_EQ(programFolder, CAppContext::ReadInstallPath(HKEY_CURRENT_USER, key.c_str(), name)) << name;
    }
    ::SetEnvironmentVariableW(variable.c_str(), nullptr);
    created.Reset();
    ::RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());
}

TEST(FileInfoRecord, InconsistentLibraryStringsReadAsEmpty) {
    wchar_t heapText[] = L"0123456789";
    HostLibraryString text{};
    text.storage.text = heapText;
    // A capacity of 10 makes the decoder follow the pointer, while the 7 used further down makes
    // it read the inline characters. Length and capacity count characters without the terminator.
    text.length = 10;
    text.capacity = 10;
    EXPECT_EQ(L"0123456789", DecodeHostLibraryString(text));
    text.length = 11;  // longer than its capacity
    EXPECT_EQ(L"", DecodeHostLibraryString(text));
    // Length and capacity agree here, so it is the upper bound that rejects the string. That must
    // happen before the copy, because heapText has just 11 characters with its terminator.
    text.length = text.capacity = kMaxHostStringUnits + 1;
    EXPECT_EQ(L"", DecodeHostLibraryString(text));
    text.storage.text = nullptr;
    text.length = text.capacity = 10;
    EXPECT_EQ(L"", DecodeHostLibraryString(text));

    HostLibraryString inlined{};
    std::memcpy(inlined.storage.inlineText, L"abc", 4 * sizeof(wchar_t));
    inlined.length = 3;
    inlined.capacity = 7;
    EXPECT_EQ(L"abc", DecodeHostLibraryString(inlined));
}

// ---------------------------------------------------------------------------------------------
// The floating-window probe.

TEST(FloatWindowProbe, AnswersTrueOnlyWhileTheServiceMappingsExist) {
    static std::atomic<int> counter{0};
    const int n = counter++;
    const DWORD self = ::GetCurrentProcessId();
    const std::wstring service = base::FormatW(L"Global\\qmo-test-float-%lu-%d", self, n);
    const std::wstring flow = base::FormatW(L"qmo-test-flow-%lu-%d", self, n);
    const std::wstring state = base::FormatW(L"Global\\qmo-test-state-%lu-%d", self, n);
    CFloatWindowProbe probe(service, flow, state);
    EXPECT_FALSE(probe.Probe());
    EXPECT_FALSE(probe.HoldsServiceMappings());

    auto serviceTable = std::make_unique<test_host::SharedTable>();
    ASSERT_TRUE(serviceTable->Create(service, 64));
    EXPECT_FALSE(probe.Probe()) << "the state mapping is still missing";
    // Probing has a side effect: the service mapping found by this call is kept even though the
    // answer was false for want of the state mapping.
    EXPECT_TRUE(probe.HoldsServiceMappings());

    test_host::SharedTable stateTable;
    ASSERT_TRUE(stateTable.Create(state, 64));
    EXPECT_TRUE(probe.Probe());
    // This closes the creator's side, but a named mapping lives on while another handle or view is
    // open. The probe's own hold keeps it, so a true answer does not show that the service is
    // still running.
    serviceTable.reset();
    EXPECT_TRUE(probe.Probe()) << "the service mappings, once held, stay held";
    // Opening does not create, and nothing in this test creates the flow mapping, so a handle here
    // means the probe made it.
    HANDLE flowMapping = ::OpenFileMappingW(FILE_MAP_READ, FALSE, flow.c_str());
    EXPECT_NE(nullptr, flowMapping) << "the probe keeps its own flow mapping";
    if (flowMapping) ::CloseHandle(flowMapping);
}

}  // namespace
