// What a process row shows that comes from the file system: whether the program file exists, its
// display name, description, icon and the measured path line. Made once per process and kept while
// the process keeps its name and path, so drawing a row touches the disk only the first time.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "base/handle.h"

class CProcessItem;

// The shell's large icons of files by exact path, kept while a row may still draw them. At most
// kMaxIcons at once, so a machine that runs thousands of programs from changing folders cannot use
// up the program's icon objects: past that, files get no icon of their own until some are dropped.
class ZFileIconCache {
public:
    static constexpr size_t kMaxIcons = 512;

    ZFileIconCache() = default;
    ZFileIconCache(const ZFileIconCache&) = delete;
    ZFileIconCache& operator=(const ZFileIconCache&) = delete;

    // The cached icon, else the shell's icon of an existing file (then cached); 0 when the file is
    // missing, the shell has no icon for it (not remembered: the file may appear later) or the
    // cache is full.
    HICON GetFileIcon(const std::wstring& path);
    // Destroys the icons of every path not in keep. Callers drop only between two fills of the
    // rows, so no row still draws a destroyed icon.
    void Retain(const std::unordered_set<std::wstring>& keep);
    size_t Size() const noexcept { return icons_.size(); }
    // Every icon with its path; the cache is empty afterwards.
    std::unordered_map<std::wstring, base::UniqueIcon> TakeAll();
    // Keeps an icon made elsewhere for the path: the one already kept for it when there is one (the
    // given one is destroyed then), else the given one; 0 (and the given one destroyed) when the
    // cache is full.
    HICON Keep(const std::wstring& path, base::UniqueIcon icon);

private:
    std::unordered_map<std::wstring, base::UniqueIcon> icons_;
};

struct ProcessRowFacts {
    bool made = false;
    // What the facts were made from: the record's instance name and path.
    std::wstring name;
    std::wstring recordPath;

    std::wstring path;  // the program file the row is about
    bool fileExists = false;
    std::wstring displayName;
    std::wstring description;
    // Whether "Close" may end the program (system processes and the host suite's own are refused,
    // so their rows offer no "Close").
    bool mayEnd = false;
    HICON icon = nullptr;  // from the icon cache, or the default icon; never owned here
    // An existing file whose icon the shell did not give: when to ask again, and the wait after that.
    bool iconMissing = false;
    uint64_t iconRetryAt = 0;
    uint64_t iconRetryWait = 0;

    // The path line of the expanded row (string 508, the path in it as outside text), measured the
    // first time it is shown.
    bool pathMeasured = false;
    std::wstring pathText;
    int pathRight = 0;
};

class ZProcessRowCache {
public:
    // The file a row is about for an item (the item's path, or under Wow64 the path cache's).
    using PathResolver = std::function<std::wstring(const CProcessItem& item)>;
    // Runs the file-system reads of making facts (existence, name, description) in the state they
    // need (under Wow64 with the redirection off); the shell's icon request runs outside it.
    using FileSystemScope = std::function<void(const std::function<void()>& work)>;
    // How long a file whose icon the shell did not give waits before it is asked again: the first
    // wait, doubled after each miss up to the last.
    static constexpr uint64_t kFirstIconRetryMs = 2000;
    static constexpr uint64_t kLastIconRetryMs = 120000;

    explicit ZProcessRowCache(PathResolver resolver, FileSystemScope fileSystem = nullptr);
    // The clock of the icon retries (milliseconds); the system's tick count unless set.
    void SetClock(std::function<uint64_t()> clock) { clock_ = std::move(clock); }
    // Where icons come from (a borrowed icon, or 0 when none is given this time); the icon
    // cache's shell lookup unless set.
    void SetIconSource(std::function<HICON(const std::wstring& path)> source) { iconSource_ = std::move(source); }
    // The icon of rows whose program has none (or no file).
    void SetDefaultIcon(HICON icon) noexcept { defaultIcon_ = icon; }

    // The facts of the item's process, made now when the process is new or changed its name or
    // path since they were made. While deferring, facts not made yet are not made here: the row
    // gets stand-ins (the instance name, no description, the default icon, nothing to end or open)
    // and its process is kept for MakeFacts.
    const ProcessRowFacts& Facts(const CProcessItem& item);
    // The facts of the item's process, made now if they are not current (also while deferring).
    const ProcessRowFacts& MakeFacts(const CProcessItem& item);
    // Whether the item's facts are made for its current name and path.
    bool IsCurrent(const CProcessItem& item) const;
    // Deferring: drawing and sorting never make facts; the owner makes them a few at a time.
    void SetDeferred(bool deferred) noexcept { deferred_ = deferred; }
    bool IsDeferred() const noexcept { return deferred_; }
    // Processes that were given stand-ins since their facts were last made (deferring only).
    const std::unordered_set<int32_t>& Waiting() const noexcept { return waiting_; }
    // The path line of an expanded row: string 508 with the path, and the right end of its text
    // (50 + its width in the row font, at most 636). Measured once per process.
    const ProcessRowFacts& MeasuredFacts(const CProcessItem& item, HDC measureDc);

    // Drops the facts of processes for which keep answers false, and the icons no remaining facts use.
    void Retain(const std::function<bool(int32_t processId)>& keep);

    // Facts made by another cache (made on another thread, ahead of the rows), with the icons they
    // point at: the owner hands them over. They become this cache's facts of processes whose facts
    // are not made here yet for the same name and path; a process then no longer waits. The
    // default icons of both caches must be the same.
    void Adopt(std::unordered_map<int32_t, ProcessRowFacts> facts, std::unordered_map<std::wstring, base::UniqueIcon> icons);
    // Every fact made, by process id; the cache keeps its icons (TakeAll on Icons() takes them).
    std::unordered_map<int32_t, ProcessRowFacts> TakeFacts();

    size_t Size() const noexcept { return facts_.size(); }
    // How many times facts were made (for tests of the caching).
    int MakeCount() const noexcept { return makeCount_; }
    ZFileIconCache& Icons() noexcept { return icons_; }

private:
    void FetchIcon(ProcessRowFacts& facts);

    PathResolver resolver_;
    FileSystemScope fileSystem_;
    std::function<uint64_t()> clock_;
    std::function<HICON(const std::wstring& path)> iconSource_;
    HICON defaultIcon_ = nullptr;
    ZFileIconCache icons_;
    std::unordered_map<int32_t, ProcessRowFacts> facts_;
    std::unordered_map<int32_t, ProcessRowFacts> standIns_;
    std::unordered_set<int32_t> waiting_;
    bool deferred_ = false;
    int makeCount_ = 0;
};

// The x where the path line of an expanded row ends: 50 + the text's width, at most 636.
int PathLineRight(int textWidth) noexcept;
