// A fresh temporary folder for one test, removed with everything in it afterwards.
#pragma once

#include <string>

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::wstring& Path() const { return path_; }
    std::wstring File(const std::wstring& name) const { return path_ + L"\\" + name; }

    // Writes the file whole; a failure is reported as a test failure (naming the path and the
    // error) and answered false, so a test never goes on with a file it believes is there.
    static bool WriteBytes(const std::wstring& path, const std::string& bytes);
    static std::string ReadBytes(const std::wstring& path);
    // A file of `size` bytes that takes no room on the disk (its bytes read as zeros); false when
    // it could not be made.
    static bool WriteSparse(const std::wstring& path, long long size);

private:
    std::wstring path_;
};

// The folder of the running test program (where the helper programs are built).
std::wstring TestProgramFolder();
// The real QuillonMemOpt.exe, built into a folder of its own beside the tests' (..\bin): nothing of
// the tests lies beside it.
std::wstring ProgramUnderTest();
