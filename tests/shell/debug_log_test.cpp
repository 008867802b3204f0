/*
 * Runs CDebugLog against real files in temporary folders and judges it by the bytes that
 * netmon.log holds afterwards. A file debug.log in the folder switches logging on, so a test that
 * expects output writes that marker before it constructs the log. The bytes are UTF-16 behind a
 * two-byte mark: a test drops the mark, widens the rest with AsWide and takes it apart with
 * MessageOfLine or WholeLines. The later tests bring in a second party, such as another handle,
 * thread or link, and check what becomes of the lines written meanwhile.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "app/debug_log.h"
#include "base/handle.h"
#include "base/strings.h"
#include "common/temp_folder.h"

namespace {

std::wstring AsWide(const std::string& bytes) {
    // wchar_t has two bytes on Windows, so the division drops an odd last byte: 7 bytes give 3
    // characters. Callers cut off the byte order mark first, or it would come back as a leading
    // U+FEFF.
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
}

// The message part of each line: after the tab, before "\r\n".
std::wstring MessageOfLine(const std::wstring& text, size_t line) {
    size_t start = 0;
    // Each pass jumps over one line end. The line asked for must exist: a missing line end gives
    // npos, and npos + 2 wraps round to 1, near the front of the text.
    for (size_t i = 0; i < line; ++i) start = text.find(L"\r\n", start) + 2;
    const size_t tab = text.find(L'\t', start);
    // With the tab at 19 and the message "hi", the line end is at 22 and the length is 22 - 19 - 1
    // = 2.
    return text.substr(tab + 1, text.find(L"\r\n", tab) - tab - 1);
}

}  // namespace

TEST(DebugLog, WithoutTheMarkerNothingIsWritten) {
    TempFolder folder;
    CDebugLog log(folder.Path());
    EXPECT_FALSE(log.Enabled());
    log.Write(L"add process to pass: %s", L"c:\\windows\\system32\\svchost.exe");
    EXPECT_EQ(::GetFileAttributesW(folder.File(L"netmon.log").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(DebugLog, MarkerCreatedLaterHasNoEffect) {
    TempFolder folder;
    CDebugLog log(folder.Path());
    // The marker appears only after the constructor has run, so a write that still makes no file
    // shows that logging is decided at construction.
    TempFolder::WriteBytes(folder.File(L"debug.log"), "");
    log.Write(L"ignored");
    EXPECT_EQ(::GetFileAttributesW(folder.File(L"netmon.log").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(DebugLog, NewFileGetsOneByteOrderMarkAndLinesAppend) {
    TempFolder folder;
    TempFolder::WriteBytes(folder.File(L"debug.log"), "");
    {
        CDebugLog log(folder.Path());
        ASSERT_TRUE(log.Enabled());
        log.Write(L"TerminateProcess %s failed.ErrorCode:%d", L"app.exe", 5);
    }
    // The first log is gone by now, so this one finds a file with a mark and one line in it.
    CDebugLog again(folder.Path());  // an existing file: no second mark
    again.Write(L"Open Process %s failed again.ErrorCode:%d", L"", 87);

    const std::string bytes = TempFolder::ReadBytes(folder.File(L"netmon.log"));
    // Must stop the test when it fails: the two index reads and substr(2) below need at least two
    // bytes.
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xFE);
    const std::wstring text = AsWide(bytes.substr(2));
    EXPECT_EQ(text.find(L'\xFEFF'), std::wstring::npos);
    EXPECT_EQ(MessageOfLine(text, 0), L"TerminateProcess app.exe failed.ErrorCode:5");
    EXPECT_EQ(MessageOfLine(text, 1), L"Open Process  failed again.ErrorCode:87");
    // "YYYY-MM-DD HH:MM:SS" then a tab
    ASSERT_GT(text.size(), 20u);
    // The date fills 0 to 9, the time 11 to 18, so the tab is at 19 and the message starts at 20.
    EXPECT_EQ(text[4], L'-');
    EXPECT_EQ(text[10], L' ');
    EXPECT_EQ(text[13], L':');
    EXPECT_EQ(text[19], L'\t');
    EXPECT_EQ(text.substr(text.size() - 2), L"\r\n");
}

TEST(DebugLog, LongMessagesAreCutTo519Characters) {
    TempFolder folder;
    TempFolder::WriteBytes(folder.File(L"debug.log"), "");
    CDebugLog log(folder.Path());
    const std::wstring long_text(600, L'x');
    log.Write(L"%s", long_text.c_str());
    const std::wstring text = AsWide(TempFolder::ReadBytes(folder.File(L"netmon.log")).substr(2));
    // The limit counts the message alone; the 20 characters of time stamp and tab come on top of
    // it.
    EXPECT_EQ(MessageOfLine(text, 0), std::wstring(519, L'x'));
}

TEST(DebugLog, AFileHeldByAnotherWriterLosesOnlyThatLine) {
    TempFolder folder;
    TempFolder::WriteBytes(folder.File(L"debug.log"), "");
    CDebugLog log(folder.Path());
    log.Write(L"first");
    {
        // Share mode 0 makes other opens fail while this handle lives. That it succeeds at all
        // shows that the log keeps no handle open between writes.
        HANDLE held =
            ::CreateFileW(folder.File(L"netmon.log").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        log.Write(L"lost");
        ::CloseHandle(held);
    }
    log.Write(L"third");
    const std::wstring text = AsWide(TempFolder::ReadBytes(folder.File(L"netmon.log")).substr(2));
    EXPECT_EQ(MessageOfLine(text, 0), L"first");
    EXPECT_EQ(MessageOfLine(text, 1), L"third");
    EXPECT_EQ(text.find(L"lost"), std::wstring::npos);
}

// Holds a log's lock from outside, as another writer would.
class DebugLogTestAccess {
public:
    // Returned by reference, because a critical section must not be copied.
    static CRITICAL_SECTION& Lock(CDebugLog& log) { return log.lock_; }
};

namespace {

// Every line "YYYY-MM-DD HH:MM:SS<TAB>message<CR><LF>"; the messages in file order.
std::vector<std::wstring> WholeLines(const std::wstring& text) {
    // An empty result means either no lines or a malformed text, so callers compare it with a
    // count or list that is not empty.
    std::vector<std::wstring> messages;
    size_t start = 0;
    for (size_t end; (end = text.find(L"\r\n", start)) != std::wstring::npos; start = end + 2) {
        const std::wstring line = text.substr(start, end - start);
        // The size is tested first so that index 19 is in range.
        if (line.size() < 20 || line[4] != L'-' || line[10] != L' ' || line[19] != L'\t') return {};
        messages.push_back(line.substr(20));
    }
    if (start != text.size()) return {};  // a torn last line
    return messages;
}

}  // namespace

TEST(DebugLog, TwoThreadsWriteWholeLinesInTheirOwnOrder) {
    TempFolder folder;
    TempFolder::WriteBytes(folder.File(L"debug.log"), "");
    CDebugLog log(folder.Path());
    constexpr int kLines = 150;
    // Manual reset: one SetEvent lets both writers go, including one that reaches its wait late.
    base::UniqueHandle start(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const auto writer = [&](wchar_t who) {
        ::WaitForSingleObject(start.Get(), INFINITE);
        // A message has 1 + 1 + 3 + 1 + 200 = 206 characters, well under the cut at 519, so a
        // shorter one can only be torn.
        for (int i = 0; i < kLines; ++i) log.Write(L"%c %03d %s", who, i, std::wstring(200, who).c_str());
    };
    std::thread a(writer, L'A');
    std::thread b(writer, L'B');
    ::SetEvent(start.Get());
    a.join();
    b.join();

    const std::string bytes = TempFolder::ReadBytes(folder.File(L"netmon.log"));
    ASSERT_GE(bytes.size(), 2u);
    ASSERT_EQ("\xFF\xFE", bytes.substr(0, 2));
    const std::vector<std::wstring> messages = WholeLines(AsWide(bytes.substr(2)));
    ASSERT_EQ(static_cast<size_t>(2 * kLines), messages.size()) << "every line whole, none lost or torn";
    int next[2] = {0, 0};
    for (const std::wstring& message : messages) {
        ASSERT_TRUE(message[0] == L'A' || message[0] == L'B');
        const int who = message[0] == L'A' ? 0 : 1;
        // The writers may interleave freely, but each must count up without gaps: with next[0] at
        // 7, the next A line has to be "A 007 " and 200 times A.
        EXPECT_EQ(base::FormatW(L"%c %03d %s", message[0], next[who]++, std::wstring(200, message[0]).c_str()),
                  message);
    }
    EXPECT_EQ(kLines, next[0]);
    EXPECT_EQ(kLines, next[1]);
}

TEST(DebugLog, AWriterGivesUpWhileTheLockIsHeldAndTheLogGoesOn) {
    TempFolder folder;
    TempFolder::WriteBytes(folder.File(L"debug.log"), "");
    CDebugLog log(folder.Path());
    log.Write(L"before");

    base::UniqueHandle held(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    base::UniqueHandle release(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    // The holder has to be another thread, since a critical section lets its owner enter again and
    // the write would then go through.
    std::thread holder([&] {
        ::EnterCriticalSection(&DebugLogTestAccess::Lock(log));
        ::SetEvent(held.Get());
        ::WaitForSingleObject(release.Get(), INFINITE);
        ::LeaveCriticalSection(&DebugLogTestAccess::Lock(log));
    });
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(held.Get(), 60000));
    // The lock stays held for as long as this call takes: it must come back, without the line.
    log.Write(L"lost");
    ::SetEvent(release.Get());
    // Once the holder has ended it has left the lock, so the next write finds it free.
    holder.join();
    log.Write(L"after");

    const std::vector<std::wstring> messages =
        WholeLines(AsWide(TempFolder::ReadBytes(folder.File(L"netmon.log")).substr(2)));
    EXPECT_EQ((std::vector<std::wstring>{L"before", L"after"}), messages);
}

// Without a folder (the executable's could not be told) nothing is looked for or written, also
// not in the current folder.
TEST(DebugLog, UnknownFolderNeverLogs) {
    TempFolder current;
    TempFolder::WriteBytes(current.File(L"debug.log"), "");
    wchar_t previous[MAX_PATH + 1] = {};
    ::GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(::SetCurrentDirectoryW(current.Path().c_str()));
    {
        CDebugLog log(L"");
        EXPECT_FALSE(log.Enabled());
        EXPECT_EQ(L"", log.LogPath());
        log.Write(L"nowhere");
    }
    ::SetCurrentDirectoryW(previous);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesW(current.File(L"netmon.log").c_str()));
}

// A link planted as "netmon.log" in a folder others may write to: the elevated program appends to
// no file through it (nor truncates one).
TEST(DebugLog, ALinkPlantedAsTheLogIsNotWrittenThrough) {
    for (const bool hard : {true, false}) {
        SCOPED_TRACE(hard ? "hard link" : "symbolic link");
        TempFolder folder;
        TempFolder::WriteBytes(folder.File(L"debug.log"), "");
        const std::wstring target = folder.File(L"precious.txt");
        const std::string precious = "somebody else's file";
        ASSERT_TRUE(TempFolder::WriteBytes(target, precious));
        const std::wstring log = folder.File(L"netmon.log");
        if (hard) {
            ASSERT_TRUE(::CreateHardLinkW(log.c_str(), target.c_str(), nullptr));
        } else if (!::CreateSymbolicLinkW(log.c_str(), target.c_str(), 0) ||
                   ::GetFileAttributesW(log.c_str()) == INVALID_FILE_ATTRIBUTES) {
            continue;  // no symbolic links here (a privilege on some systems, none at all under Wine)
        }
        CDebugLog writer(folder.Path());
        // The log counts as enabled even with the link in place, so it is at the write that the
        // line is dropped.
        ASSERT_TRUE(writer.Enabled());
        writer.Write(L"TerminateProcess %s failed.ErrorCode:%d", L"app.exe", 5);
        EXPECT_EQ(precious, TempFolder::ReadBytes(target));
    }
}
