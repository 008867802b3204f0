// The font pool: default font from the system GUI font, derived fonts by code.
#include "uxframework/resources/font_pool.h"

#include <cwchar>
#include <string>

#include "uxframework/resources/diagnostics.h"

UxFontPool& UxFontPool::Instance() {
    static UxFontPool pool;
    return pool;
}

UxFontPool::UxFontPool() { MakeDefault(face_, height_); }

void UxFontPool::MakeDefault(const std::wstring& face, int height) {
    face_ = face;
    height_ = height;
    LOGFONTW font{};
    if (::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(font), &font) != sizeof(font)) {
        font = LOGFONTW{};
        font.lfWeight = FW_NORMAL;
        font.lfCharSet = DEFAULT_CHARSET;
    }
    font.lfHeight = height;
    std::wmemset(font.lfFaceName, L'\0', LF_FACESIZE);
    face.copy(font.lfFaceName, LF_FACESIZE - 1);
    font.lfQuality = ANTIALIASED_QUALITY;
    template_ = font;

    base::UniqueFont created(::CreateFontIndirectW(&template_));
    auto it = fonts_.find(0);
    if (it != fonts_.end()) {
        if (it->second) retired_.push_back(std::move(it->second));
        it->second = std::move(created);
    } else {
        fonts_.emplace(0, std::move(created));
    }
}

void UxFontPool::SetDefaultFont(const std::wstring& face, int height) { Instance().MakeDefault(face, height); }

LOGFONTW UxFontPool::GetTemplate() { return Instance().template_; }

LOGFONTW UxFontPool::DeriveLogFont(const LOGFONTW& base, std::uint16_t code) {
    LOGFONTW font = base;
    font.lfWeight = (code & 0x0004) ? FW_BOLD : FW_NORMAL;
    font.lfItalic = (code & 0x0001) ? TRUE : FALSE;
    font.lfUnderline = (code & 0x0002) ? TRUE : FALSE;
    const int delta = static_cast<signed char>(static_cast<unsigned char>(code >> 8));
    font.lfHeight = base.lfHeight - delta;
    return font;
}

HFONT UxFontPool::GetFont(unsigned code) { return Instance().Find(static_cast<std::uint16_t>(code & 0xFFFF)); }

std::size_t UxFontPool::FontCount() { return Instance().fonts_.size(); }

void UxFontPool::SetMaxDerivedFontsForTesting(std::size_t count) {
    Instance().maxDerived_ = count;
    Instance().reportedFull_ = false;
}

HFONT UxFontPool::Find(std::uint16_t key) {
    auto it = fonts_.find(key);
    if (it != fonts_.end() && it->second) return it->second.Get();
    if (key == 0) {
        // The default font could not be made earlier; try again rather than keep a null.
        base::UniqueFont font(::CreateFontIndirectW(&template_));
        if (!font) return nullptr;
        HFONT handle = font.Get();
        fonts_[0] = std::move(font);
        return handle;
    }
    // Codes that only choose bold, italic and underline are few; every code that changes the
    // height (or sets the ignored bits) counts against the bound.
    const bool derived = (key & ~0x0007u) != 0;
    if (derived && derived_ >= maxDerived_) {
        if (!reportedFull_) {
            reportedFull_ = true;
            UxReportDiagnostic(L"Font pool full: " + std::to_wstring(maxDerived_) +
                               L" font codes with a height change; further codes get the default height.");
        }
        return Find(static_cast<std::uint16_t>(key & 0x0007u));
    }
    const LOGFONTW logFont = DeriveLogFont(template_, key);
    base::UniqueFont font(::CreateFontIndirectW(&logFont));
    if (!font) return nullptr;
    HFONT handle = font.Get();
    fonts_[key] = std::move(font);
    if (derived) ++derived_;
    return handle;
}
