#include <gtest/gtest.h>

#include <string>

#include "app/debug_log.h"
#include "common/temp_folder.h"

namespace {

std::wstring AsWide(const std::string& bytes) {
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
}

// The message part of each line: after the tab, before "\r\n".
std::wstring MessageOfLine(const std::wstring& text, size_t line) {
    size_t start = 0;
    for (size_t i = 0; i < line; ++i) start = text.find(L"\r\n", start) + 2;
    const size_t tab = text.find(L'\t', start);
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
    CDebugLog again(folder.Path());  // an existing file: no second mark
    again.Write(L"Open Process %s failed again.ErrorCode:%d", L"", 87);

    const std::string bytes = TempFolder::ReadBytes(folder.File(L"netmon.log"));
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xFE);
    const std::wstring text = AsWide(bytes.substr(2));
    EXPECT_EQ(text.find(L'\xFEFF'), std::wstring::npos);
    EXPECT_EQ(MessageOfLine(text, 0), L"TerminateProcess app.exe failed.ErrorCode:5");
    EXPECT_EQ(MessageOfLine(text, 1), L"Open Process  failed again.ErrorCode:87");
    // "YYYY-MM-DD HH:MM:SS" then a tab
    ASSERT_GT(text.size(), 20u);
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
    EXPECT_EQ(MessageOfLine(text, 0), std::wstring(519, L'x'));
}

TEST(DebugLog, AFileHeldByAnotherWriterLosesOnlyThatLine) {
    TempFolder folder;
    TempFolder::WriteBytes(folder.File(L"debug.log"), "");
    CDebugLog log(folder.Path());
    log.Write(L"first");
    {
        HANDLE held = ::CreateFileW(folder.File(L"netmon.log").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                                    nullptr);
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
