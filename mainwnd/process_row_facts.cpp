#include "mainwnd/process_row_facts.h"

#include <shlwapi.h>

#include <algorithm>
#include <unordered_set>

#include "base/file_icon_loader.h"
#include "base/gdi_guards.h"
#include "monitor/processes/process_actions.h"
#include "monitor/processes/process_item.h"
#include "uxframework/resources/drawable_text.h"
#include "uxframework/resources/font_pool.h"
#include "uxframework/resources/ui_scale.h"
#include "uxframework/resources/outside_text.h"

namespace {

constexpr int kPathLineLeft = 50;
constexpr int kPathLineLimit = 636;
constexpr int kProgramPathString = 508;

}  // namespace

HICON ZFileIconCache::GetFileIcon(const std::wstring& path) {
    if (path.empty()) return nullptr;
    const auto found = icons_.find(path);
    if (found != icons_.end()) return found->second.Get();
    if (icons_.size() >= kMaxIcons) return nullptr;
    if (::PathFileExistsW(path.c_str()) != TRUE) return nullptr;
    base::LoadedFileIcon loaded = base::LoadFileIcon(path, ::GetSystemMetrics(SM_CXICON));
    if (!loaded.icon) return nullptr;
    return icons_.emplace(path, std::move(loaded.icon)).first->second.Get();
}

std::unordered_map<std::wstring, base::UniqueIcon> ZFileIconCache::TakeAll() {
    std::unordered_map<std::wstring, base::UniqueIcon> all;
    all.swap(icons_);
    return all;
}

HICON ZFileIconCache::Keep(const std::wstring& path, base::UniqueIcon icon) {
    const auto found = icons_.find(path);
    if (found != icons_.end()) return found->second.Get();
    if (!icon || icons_.size() >= kMaxIcons) return nullptr;
    return icons_.emplace(path, std::move(icon)).first->second.Get();
}

void ZFileIconCache::Retain(const std::unordered_set<std::wstring>& keep) {
    for (auto it = icons_.begin(); it != icons_.end();) {
        it = keep.count(it->first) ? std::next(it) : icons_.erase(it);
    }
}

int PathLineRight(int textWidth) noexcept { return std::min(kPathLineLeft + std::max(0, textWidth), kPathLineLimit); }

ZProcessRowCache::ZProcessRowCache(PathResolver resolver, FileSystemScope fileSystem)
    : resolver_(std::move(resolver)), fileSystem_(std::move(fileSystem)) {}

namespace {

// Whether facts made earlier stand for this copy of the record. A record's path only goes from
// unknown to found (a found path is kept for the life of the process): a copy made before the path
// was found names none, and facts made since with the path are newer, not another program's. Taking
// them for stale would make them again, from the old copy, at every repaint until the rows are
// rebuilt.
bool FactsMatch(const ProcessRowFacts& facts, const CProcessItem& item) {
    return facts.made && facts.name == item.GetName() &&
           (facts.recordPath == item.GetPath() || item.GetPath().empty());
}

}  // namespace

bool ZProcessRowCache::IsCurrent(const CProcessItem& item) const {
    const auto found = facts_.find(item.GetProcessId());
    return found != facts_.end() && FactsMatch(found->second, item);
}

const ProcessRowFacts& ZProcessRowCache::Facts(const CProcessItem& item) {
    if (!deferred_ || IsCurrent(item)) return MakeFacts(item);
    // Nothing from the disk: what the record itself says, until the owner makes the facts.
    const int32_t id = item.GetProcessId();
    waiting_.insert(id);
    ProcessRowFacts& standIn = standIns_[id];
    if (standIn.name != item.GetName() || standIn.recordPath != item.GetPath() || standIn.icon != defaultIcon_) {
        standIn = ProcessRowFacts{};
        standIn.name = item.GetName();
        standIn.recordPath = item.GetPath();
        standIn.path = item.GetPath();
        standIn.displayName = item.GetName();
        standIn.icon = defaultIcon_;
    }
    return standIn;
}

const ProcessRowFacts& ZProcessRowCache::MakeFacts(const CProcessItem& item) {
    const int32_t id = item.GetProcessId();
    if (!waiting_.empty() && waiting_.erase(id) != 0) standIns_.erase(id);
    ProcessRowFacts& facts = facts_[id];
    if (FactsMatch(facts, item)) {
        if (facts.iconMissing) FetchIcon(facts);
        return facts;
    }
    ++makeCount_;
    facts = ProcessRowFacts{};
    facts.made = true;
    facts.name = item.GetName();
    facts.recordPath = item.GetPath();
    facts.path = resolver_ ? resolver_(item) : item.GetPath();

    // The item's own lookups use its path; under Wow64 the resolved one.
    const auto readFiles = [&facts, &item] {
        CProcessItem copy(item);
        copy.SetPath(facts.path);
        facts.displayName = copy.GetDisplayName();
        facts.description = copy.GetDescription();
        facts.fileExists = !facts.path.empty() && ::PathFileExistsW(facts.path.c_str()) == TRUE;
        facts.mayEnd = MayBeEnded(copy.Classify(), facts.displayName);
    };
    if (fileSystem_) {
        fileSystem_(readFiles);
    } else {
        readFiles();
    }
    facts.icon = defaultIcon_;
    if (facts.fileExists) {
        facts.iconMissing = true;
        FetchIcon(facts);
    }
    return facts;
}

void ZProcessRowCache::FetchIcon(ProcessRowFacts& facts) {
    const uint64_t now = clock_ ? clock_() : ::GetTickCount64();
    if (facts.iconRetryWait != 0 && now < facts.iconRetryAt) return;
    if (HICON icon = iconSource_ ? iconSource_(facts.path) : icons_.GetFileIcon(facts.path)) {
        facts.icon = icon;
        facts.iconMissing = false;
        return;
    }
    // Not given this time (the shell was busy, the file was still being written, the cache was
    // full): the default icon shows, and the file is asked again later, less often each time.
    facts.iconRetryWait =
        facts.iconRetryWait == 0 ? kFirstIconRetryMs : std::min(facts.iconRetryWait * 2, kLastIconRetryMs);
    facts.iconRetryAt = now + facts.iconRetryWait;
}

const ProcessRowFacts& ZProcessRowCache::MeasuredFacts(const CProcessItem& item, HDC measureDc) {
    MakeFacts(item);
    ProcessRowFacts& facts = facts_[item.GetProcessId()];
    if (facts.pathMeasured) return facts;
    facts.pathText = FormatTableString(kProgramPathString, {UxOutsideText(facts.path)});
    int width = 0;
    if (measureDc) {
        base::SelectGuard font(measureDc, UxFontPool::GetFont(0));
        RECT rect{0, 0, 0, 0};
        const std::wstring drawn = UxDrawableText(facts.pathText);
        ::DrawTextW(measureDc, drawn.c_str(), static_cast<int>(drawn.size()), &rect,
                    DT_CALCRECT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        // Measured at the list's DPI; the line's position is a layout number (96-DPI pixels).
        width = UxUnscaledUp(rect.right - rect.left);
    }
    facts.pathRight = PathLineRight(width);
    facts.pathMeasured = true;
    return facts;
}

void ZProcessRowCache::Adopt(std::unordered_map<int32_t, ProcessRowFacts> facts,
                             std::unordered_map<std::wstring, base::UniqueIcon> icons) {
    for (auto& entry : facts) {
        ProcessRowFacts& made = entry.second;
        if (!made.made) continue;
        const auto current = facts_.find(entry.first);
        if (current != facts_.end() && current->second.made && current->second.name == made.name &&
            current->second.recordPath == made.recordPath) {
            continue;  // made here meanwhile
        }
        if (made.icon != nullptr && made.icon != defaultIcon_) {
            // The icon kept here for the path already, else the one that came along.
            const auto given = icons.find(made.path);
            base::UniqueIcon icon;
            if (given != icons.end() && given->second.Get() == made.icon) icon = std::move(given->second);
            if (HICON kept = icons_.Keep(made.path, std::move(icon))) {
                made.icon = kept;
            } else {
                // No room (or the icon did not come along): as if the icon had not been given.
                made.icon = defaultIcon_;
                made.iconMissing = true;
                made.iconRetryAt = 0;
                made.iconRetryWait = 0;
            }
        }
        // Measured here, with this cache's fonts, when first shown.
        made.pathMeasured = false;
        if (waiting_.erase(entry.first) != 0) standIns_.erase(entry.first);
        facts_[entry.first] = std::move(made);
    }
    // Icons no adopted fact took are destroyed with `icons`.
}

std::unordered_map<int32_t, ProcessRowFacts> ZProcessRowCache::TakeFacts() {
    std::unordered_map<int32_t, ProcessRowFacts> all;
    all.swap(facts_);
    waiting_.clear();
    standIns_.clear();
    return all;
}

void ZProcessRowCache::Retain(const std::function<bool(int32_t)>& keep) {
    for (auto it = facts_.begin(); it != facts_.end();) {
        if (keep(it->first)) {
            ++it;
        } else {
            it = facts_.erase(it);
        }
    }
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        if (keep(*it)) {
            ++it;
        } else {
            standIns_.erase(*it);
            it = waiting_.erase(it);
        }
    }
    std::unordered_set<std::wstring> paths;
    for (const auto& entry : facts_) paths.insert(entry.second.path);
    icons_.Retain(paths);
}
