// Icons: program and system icons ("icon"), shell icons of files ("iconfrommodule") and their
// process-wide caches.
#include <windows.h>

#include <shellapi.h>
#include <shlwapi.h>

#include <map>
#include <mutex>

#include "base/handle.h"
#include "base/strings.h"
#include "uxframework/controls/controls.h"
#include "uxframework/resources/parse.h"
#include "uxframework/resources/res_loader.h"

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
    if (source_ <= 0 || source_ > 0xFFFF) return;  // not a resource id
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
        if (auto* size = reinterpret_cast<SIZE*>(lParam)) *size = SIZE{size_, size_};
    }
    return handled;
}

void CUxIconWnd::OnPaint(HDC dc) {
    if (!dc) return;
    if (source_ != loadedSource_) LoadIconNow();
    if (!icon_) return;
    ::DrawIconEx(dc, rect_.left, rect_.top, icon_.Get(), rect_.right - rect_.left, rect_.bottom - rect_.top, 0, nullptr,
                 DI_NORMAL);
}

// --- shell icon caches ---

namespace {

class FileIconCaches {
public:
    static FileIconCaches& Instance() {
        // Made once and never destroyed: the icons live as long as the process.
        static FileIconCaches* caches = new FileIconCaches();
        return *caches;
    }

    HICON Get(const std::string& path, bool small) {
        std::lock_guard<std::mutex> guard(lock_);
        auto& cache = small ? small_ : large_;
        if (const auto found = cache.find(path); found != cache.end()) return found->second.Get();
        // Paths arrive as UTF-8 attribute values; the wide shell calls keep non-ASCII paths intact.
        const std::wstring wide = base::Utf8ToWide(path);
        SHFILEINFOW info{};
        UINT flags = SHGFI_ICON | SHGFI_DISPLAYNAME;
        if (small) flags |= SHGFI_SMALLICON;
        if (!::SHGetFileInfoW(wide.c_str(), 0, &info, sizeof(info), flags) || !info.hIcon) return nullptr;
        HICON icon = info.hIcon;
        cache.emplace(path, base::UniqueIcon(icon));
        return icon;
    }

    size_t Count(bool small) {
        std::lock_guard<std::mutex> guard(lock_);
        return (small ? small_ : large_).size();
    }

private:
    std::mutex lock_;
    std::map<std::string, base::UniqueIcon> large_;
    std::map<std::string, base::UniqueIcon> small_;
};

}  // namespace

HICON UxFileIconCache::Get(const std::string& path, bool small) {
    if (path.empty()) return nullptr;
    if (!::PathFileExistsW(base::Utf8ToWide(path).c_str())) return nullptr;
    return FileIconCaches::Instance().Get(path, small);
}

size_t UxFileIconCache::CachedCount(bool small) { return FileIconCaches::Instance().Count(small); }

// --- "iconfrommodule" ---

int CUxDrawFileIcon::SetAttribute(std::string_view name, std::string_view value, bool loading) {
    if (name == "srcfile") {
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
    HICON icon = suppliedIcon_ ? suppliedIcon_ : UxFileIconCache::Get(path_, small_ != 0);
    if (!icon) return;
    ::DrawIconEx(dc, rect_.left, rect_.top, icon, rect_.right - rect_.left, rect_.bottom - rect_.top, 0, nullptr,
                 DI_NORMAL);
}
