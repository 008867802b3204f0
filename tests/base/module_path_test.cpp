#include <gtest/gtest.h>

#include "base/module_path.h"

TEST(ModulePath, FileAndFolderOfThisProgramAreFullyQualified) {
    const std::wstring file = base::ModuleFileName();
    const std::wstring folder = base::ModuleFolder();
    ASSERT_FALSE(file.empty());
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(base::IsFullyQualifiedPath(file));
    EXPECT_TRUE(base::IsFullyQualifiedPath(folder));
    EXPECT_EQ(file.substr(0, folder.size() + 1), folder + L"\\");
}

// A file in an unknown folder has no path: never the bare name, which the file functions would
// look for in the current folder.
TEST(ModulePath, JoinPathKeepsOneSeparatorAndAnUnknownFolderStaysUnknown) {
    struct Case {
        const wchar_t* folder;
        const wchar_t* name;
        const wchar_t* joined;
    };
    const Case cases[] = {
        {L"C:\\App", L"vellum.ini", L"C:\\App\\vellum.ini"},
        {L"C:\\App\\", L"vellum.ini", L"C:\\App\\vellum.ini"},
        {L"C:/App/", L"netmon.log", L"C:/App/netmon.log"},
        {L"C:", L"res\\revuziva", L"C:\\res\\revuziva"},
        {L"", L"vellum.ini", L""},
        {L"", L"res\\revuziva", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.joined, base::JoinPath(c.folder, c.name)) << c.folder << "|" << c.name;
}

TEST(ModulePath, FullyQualifiedPaths) {
    struct Case {
        const wchar_t* path;
        bool qualified;
    };
    const Case cases[] = {
        {L"C:\\Program Files\\Zelvo", true},
        {L"d:/suite", true},
        {L"\\\\server\\share\\suite", true},
        {L"\\\\?\\C:\\suite", true},
        {L"C:suite", false},  // relative to the current folder of drive C
        {L"\\suite", false},  // relative to the current drive
        {L"suite", false},
        {L"..\\suite", false},
        {L"%ProgramFiles%\\Zelvo", false},  // an expandable text left unexpanded
        {L"1:\\x", false},
        {L"C:", false},
        {L"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.qualified, base::IsFullyQualifiedPath(c.path)) << c.path;
}
