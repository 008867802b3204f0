// Icons: program and system icons ("icon"), shell icons of files ("iconfrommodule") and their
// process-wide caches.
#include <windows.h>

#include <shlwapi.h>

#include <list>
#include <mutex>
#include <unordered_map>

#include "base/file_icon_loader.h"
#include "base/handle.h"
#include "base/strings.h"
#include "uxframework/controls/controls.h"
#include "uxframework/resources/parse.h"
#include "uxframework/resources/res_loader.h"
#include "uxframework/resources/ui_scale.h"

namespace {

// An icon resource drawn from its nearest larger image reduced to `edge` pixels
// (LoadIconWithScaleDown of comctl32 where the system has it, else LoadImageW at that size). The
// caller owns it; `module` null for the system's icons.
HICON LoadIconAtSize(HMODULE module, int id, int edge) {
    using LoadIconWithScaleDownFunction = HRESULT(WINAPI*)(HINSTANCE, PCWSTR, int, int, HICON*);
    static const LoadIconWithScaleDownFunction loadScaled = [] {
        HMODULE comctl = ::GetModuleHandleW(L"comctl32.dll");
        return comctl ? reinterpret_cast<LoadIconWithScaleDownFunction>(
                            reinterpret_cast<void*>(::GetProcAddress(comctl, "LoadIconWithScaleDown")))
                      : nullptr;
    }();
    HICON icon = nullptr;
    if (loadScaled && SUCCEEDED(loadScaled(module, MAKEINTRESOURCEW(id), edge, edge, &icon)) && icon) return icon;
    if (module) return static_cast<HICON>(::LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_ICON, edge, edge, 0));
    HICON shared = static_cast<HICON>(::LoadImageW(nullptr, MAKEINTRESOURCEW(id), IMAGE_ICON, edge, edge, LR_SHARED));
    return shared ? ::CopyIcon(shared) : nullptr;
}

}  // namespace

// --- "icon" ---

bool CUxIconWnd::Load(const TiXmlElement& element) {
    const bool loaded = CUxWindow::Load(element);
    LoadIconNow();
    return loaded;
}

int CUxIconWnd::SetAttribute(std::string_view name, std::string_view value, bool loading) {
    if (name == "src") {
        source_ = ParseDecimal(value);
    } else if (name == "oem") {
        oem_ = ParseDecimal(value);
    } else if (name == "size") {
        size_ = ParseDecimal(value);
    } else {
        return CUxWindow::SetAttribute(name, value, loading);
    }
    return S_OK;
}

void CUxIconWnd::LoadIconNow() {
    icon_.Reset();
    loadedSource_ = source_;
    loadedDpi_ = UxCurrentDpi();
    if (source_ <= 0 || source_ > 0xFFFF) return;  // not a resource id
    if (loadedDpi_ != kUxBaseDpi) {
        // Above or below 100 % the icon comes at the size it is drawn at, from its larger images.
        const int edge = size_ > 0 ? UxScaleValue(size_, loadedDpi_) : UxSystemMetricForDpi(SM_CXICON, loadedDpi_);
        icon_.Reset(LoadIconAtSize(oem_ ? nullptr : UxResLoader::GetModule(), source_, edge));
        if (icon_) return;
    }
    const int edge = size_ > 0 ? size_ : 0;
    if (oem_) {
        // System icons are shared; a private copy lets the element destroy what it holds.
        HICON shared =
            static_cast<HICON>(::LoadImageW(nullptr, MAKEINTRESOURCEW(source_), IMAGE_ICON, edge, edge, LR_SHARED));
        if (!shared) shared = ::LoadIconW(nullptr, MAKEINTRESOURCEW(source_));
        if (shared) icon_.Reset(::CopyIcon(shared));
        return;
    }
    icon_.Reset(static_cast<HICON>(
        ::LoadImageW(UxResLoader::GetModule(), MAKEINTRESOURCEW(source_), IMAGE_ICON, edge, edge, LR_DEFAULTCOLOR)));
}

bool CUxIconWnd::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    const bool handled = CUxWindow::ProcessMessage(message, wParam, lParam, result);
    if (message == WM_NCCALCSIZE && position_.count != 4) {
        // The size is given in pixels at 100 %, like every length of a layout.
        if (auto* size = reinterpret_cast<SIZE*>(lParam)) *size = SIZE{UxScaled(size_), UxScaled(size_)};
    }
    return handled;
}

void CUxIconWnd::OnPaint(HDC dc) {
    if (!dc) return;
    if (source_ != loadedSource_ || loadedDpi_ != UxCurrentDpi()) LoadIconNow();
    if (!icon_) return;
    ::DrawIconEx(dc, rect_.left, rect_.top, icon_.Get(), rect_.right - rect_.left, rect_.bottom - rect_.top, 0, nullptr,
                 DI_NORMAL);
}

// --- shell icon caches ---

namespace {

// One cache of shell icons by path, holding at most `capacity` icons: the one used longest ago goes
// when a new one comes. Icons are drawn under the cache's lock and their handles never leave it
// otherwise (Get is for tests), so an icon is never destroyed while something draws it.
class FileIconCache {
public:
    explicit FileIconCache(bool small) : small_(small) {}

    // The cached icon at the current DPI's size, asking the shell on a miss; null when the shell
    // has none. Call under lock_.
    HICON Find(const std::string& path) {
        const std::string key = Key(path);
        if (const auto found = index_.find(key); found != index_.end()) {
            order_.splice(order_.begin(), order_, found->second);
            return found->second->icon.Get();
        }
        // Paths arrive as UTF-8 attribute values; the wide shell calls keep non-ASCII paths intact.
        const std::wstring wide = base::Utf8ToWide(path);
        base::LoadedFileIcon loaded = base::LoadFileIcon(wide, Edge());
        if (!loaded.icon) return nullptr;
        base::UniqueIcon icon = std::move(loaded.icon);
        while (!order_.empty() && order_.size() >= capacity_) {
            index_.erase(order_.back().path);
            order_.pop_back();  // destroys the icon
        }
        order_.push_front(Entry{key, std::move(icon)});
        index_[key] = order_.begin();
        return order_.front().icon.Get();
    }

    void SetCapacity(std::size_t capacity) {
        capacity_ = capacity > 0 ? capacity : 1;
        while (order_.size() > capacity_) {
            index_.erase(order_.back().path);
            order_.pop_back();
        }
    }

    std::size_t Count() const { return order_.size(); }
    bool Contains(const std::string& path) const { return index_.count(Key(path)) != 0; }

private:
    // Icons of one file at another DPI are other entries; at 96 DPI the key is the path itself.
    static std::string Key(const std::string& path) {
        const int dpi = UxCurrentDpi();
        return dpi == kUxBaseDpi ? path : path + '\n' + std::to_string(dpi);
    }
    // The icon size for the current DPI: the small or large icon metric.
    int Edge() const {
        const int index = small_ ? SM_CXSMICON : SM_CXICON;
        const int dpi = UxCurrentDpi();
        return dpi == kUxBaseDpi ? ::GetSystemMetrics(index) : UxSystemMetricForDpi(index, dpi);
    }

    struct Entry {
        std::string path;  // the key: the path, with the DPI when not 96
        base::UniqueIcon icon;
    };
    bool small_;
    std::size_t capacity_ = UxFileIconCache::kCapacity;
    std::list<Entry> order_;  // the most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

class FileIconCaches {
public:
    static FileIconCaches& Instance() {
        // Made once and never destroyed: the icons live as long as the process.
        static FileIconCaches* caches = new FileIconCaches();
        return *caches;
    }

    std::mutex lock;
    FileIconCache& Of(bool small) { return small ? small_ : large_; }

private:
    FileIconCache large_{false};
    FileIconCache small_{true};
};

bool FileExists(const std::string& path) { return !path.empty() && ::PathFileExistsW(base::Utf8ToWide(path).c_str()); }

}  // namespace

bool UxFileIconCache::Draw(const std::string& path, bool small, HDC dc, const RECT& rect) {
    if (!dc || !FileExists(path)) return false;
    FileIconCaches& caches = FileIconCaches::Instance();
    std::lock_guard<std::mutex> guard(caches.lock);
    HICON icon = caches.Of(small).Find(path);
    if (!icon) return false;
    return ::DrawIconEx(dc, rect.left, rect.top, icon, rect.right - rect.left, rect.bottom - rect.top, 0, nullptr,
                        DI_NORMAL) != FALSE;
}

HICON UxFileIconCache::Get(const std::string& path, bool small) {
    if (!FileExists(path)) return nullptr;
    FileIconCaches& caches = FileIconCaches::Instance();
    std::lock_guard<std::mutex> guard(caches.lock);
    return caches.Of(small).Find(path);
}

bool UxFileIconCache::IsCached(const std::string& path, bool small) {
    FileIconCaches& caches = FileIconCaches::Instance();
    std::lock_guard<std::mutex> guard(caches.lock);
    return caches.Of(small).Contains(path);
}

size_t UxFileIconCache::CachedCount(bool small) {
    FileIconCaches& caches = FileIconCaches::Instance();
    std::lock_guard<std::mutex> guard(caches.lock);
    return caches.Of(small).Count();
}

void UxFileIconCache::SetCapacityForTesting(std::size_t capacity) {
    FileIconCaches& caches = FileIconCaches::Instance();
    std::lock_guard<std::mutex> guard(caches.lock);
    caches.Of(false).SetCapacity(capacity);
    caches.Of(true).SetCapacity(capacity);
}

// --- "iconfrommodule" ---

int CUxDrawFileIcon::SetAttribute(std::string_view name, std::string_view value, bool loading) {
    if (name == "srcfile") {
        // Only the program names a file at run time: a layout file (which a skin folder may
        // replace) could name a share on another machine, which the shell would then be asked
        // about, with the user's credentials. The layouts' own "0" names no file either.
        if (loading) return E_FAIL;
        if (!value.empty()) path_ = std::string(value);
    } else if (name == "iconhandle") {
        // Icon handles are 32-bit values on every Windows, sign-extended in a 64-bit process.
        if (!value.empty()) suppliedIcon_ = reinterpret_cast<HICON>(static_cast<INT_PTR>(ParseDecimal(value)));
    } else if (name == "issmall") {
        if (!value.empty()) small_ = ParseDecimal(value);
    } else {
        return CUxWindow::SetAttribute(name, value, loading);
    }
    return S_OK;
}

void CUxDrawFileIcon::OnPaint(HDC dc) {
    if (!dc) return;
    if (!suppliedIcon_) {
        UxFileIconCache::Draw(path_, small_ != 0, dc, rect_);
        return;
    }
    ::DrawIconEx(dc, rect_.left, rect_.top, suppliedIcon_, rect_.right - rect_.left, rect_.bottom - rect_.top, 0,
                 nullptr, DI_NORMAL);
}
