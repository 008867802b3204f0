// The host library's file-information provider: its object and record layouts, and the program's
// own copy of a record (FileInfoRecord).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The library's wide string object: an allocator word, then either the text inline (capacity below
// 8 units) or a pointer to it, then the length and the capacity in units.
struct HostLibraryString {
    void* allocator;
    union {
        wchar_t inlineText[8];
        wchar_t* text;
    } storage;
    size_t length;
    size_t capacity;
};

inline constexpr size_t kHostStringInlineUnits = 8;

// The record the provider hands out, as laid out by the library (212 bytes in a 32-bit process).
// Only the second string (the friendly name) and the level are read.
struct HostFileInfoRecord {
    int32_t reserved0;
    HostLibraryString strings1[4];  // [1]: friendly name
    int32_t reserved1;
    HostLibraryString strings2[3];
    int32_t level;
    int32_t reserved2;
};

#if defined(_M_IX86) || defined(__i386__)
static_assert(sizeof(HostLibraryString) == 28, "the library's string object is 28 bytes");
static_assert(sizeof(HostFileInfoRecord) == 212, "the provider's record is 212 bytes");
static_assert(offsetof(HostFileInfoRecord, level) == 204, "level lies at 204");
#endif

// The provider object: its first word points to a table of functions; entries 1 and 2 are called
// as member functions of the object. Declared as an interface so the compiler applies the platform's
// member-call convention and table layout. Entry 0 is never called; neither is a destructor.
class IHostFileInfoProvider {
public:
    virtual void Unused() = 0;
    // Fills *info with a record owned by the provider, or null when it knows nothing about path.
    virtual long Query(const wchar_t* path, HostFileInfoRecord** info) = 0;
    // Gives a record from Query back to the provider.
    virtual void Release(HostFileInfoRecord* info) = 0;

protected:
    ~IHostFileInfoProvider() = default;
};

// Export "a" of the library, called with 1.
using HostProviderCreateFunction = IHostFileInfoProvider* (*)(int);

// What the program keeps of a provider record: decoded while the record is still the provider's,
// so nothing in the copy points into memory the provider frees on Release.
struct FileInfoRecord {
    int32_t level = 0;  // 1, 2 and 3 mark files that "Hide System Programs" hides
    std::wstring friendlyName;
};

// True for the levels that hide a program from the list when system programs are hidden.
inline bool IsHiddenFileLevel(int32_t level) noexcept { return level >= 1 && level <= 3; }

// Longest library string the program copies, in units; longer or inconsistent strings read as empty.
inline constexpr size_t kMaxHostStringUnits = 32768;

// The text of a library string, or empty when its length and capacity cannot be right.
std::wstring DecodeHostLibraryString(const HostLibraryString& text);

// The program's copy of a provider record.
FileInfoRecord CopyFileInfoRecord(const HostFileInfoRecord& record);
