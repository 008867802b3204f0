// The font pool: default font from the system GUI font, derived fonts by code.
#include "uxframework/resources/font_pool.h"

#include <cwchar>
#include <string>

#include "uxframework/resources/diagnostics.h"
#include "uxframework/resources/ui_scale.h"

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

    // The default font at every DPI is replaced; the others are made again when next asked for.
    for (auto it = fonts_.begin(); it != fonts_.end();) {
        if ((it->first & 0xFFFF) == 0) {
            if (it->second) retired_.push_back(std::move(it->second));
            it = fonts_.erase(it);
        } else {
            ++it;
        }
    }
    base::UniqueFont created(::CreateFontIndirectW(&template_));
    if (created) keys_[created.Get()] = Key(0, kUxBaseDpi);
    fonts_.emplace(Key(0, kUxBaseDpi), std::move(created));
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

LOGFONTW UxFontPool::DeriveLogFont(const LOGFONTW& base, std::uint16_t code, int dpi) {
    LOGFONTW font = DeriveLogFont(base, code);
    font.lfHeight = UxScaleValue(font.lfHeight, dpi);
    return font;
}

HFONT UxFontPool::GetFont(unsigned code) { return GetFontForDpi(code, UxCurrentDpi()); }

HFONT UxFontPool::GetFontForDpi(unsigned code, int dpi) {
    return Instance().Find(static_cast<std::uint16_t>(code & 0xFFFF), dpi > 0 ? dpi : kUxBaseDpi);
}

HFONT UxFontPool::AtCurrentDpi(HFONT font) {
    if (font == nullptr) return nullptr;
    UxFontPool& pool = Instance();
    const auto known = pool.keys_.find(font);
    if (known == pool.keys_.end()) return font;
    const int dpi = UxCurrentDpi();
    // A font made for this DPI is the answer itself (also one retired by SetDefaultFont).
    if ((known->second >> 16) == static_cast<std::uint32_t>(dpi & 0xFFFF)) return font;
    HFONT scaled = pool.Find(static_cast<std::uint16_t>(known->second & 0xFFFF), dpi);
    return scaled ? scaled : font;
}

std::size_t UxFontPool::FontCount() { return Instance().fonts_.size(); }

void UxFontPool::SetMaxDerivedFontsForTesting(std::size_t count) {
    Instance().maxDerived_ = count;
    Instance().reportedFull_ = false;
}

HFONT UxFontPool::Find(std::uint16_t key, int dpi) {
    auto it = fonts_.find(Key(key, dpi));
    if (it != fonts_.end() && it->second) return it->second.Get();
    if (key == 0) {
        // Not made at this DPI yet, or it could not be made earlier: try again rather than keep a null.
        const LOGFONTW logFont = DeriveLogFont(template_, 0, dpi);
        base::UniqueFont font(::CreateFontIndirectW(&logFont));
        if (!font) return nullptr;
        HFONT handle = font.Get();
        keys_[handle] = Key(0, dpi);
        fonts_[Key(0, dpi)] = std::move(font);
        return handle;
    }
    // Codes that only choose bold, italic and underline are few; every code that changes the
    // height (or sets the ignored bits) counts against the bound.
    const bool derived = (key & ~0x0007u) != 0;
    if (derived && derivedCodes_.count(key) == 0 && derivedCodes_.size() >= maxDerived_) {
        if (!reportedFull_) {
            reportedFull_ = true;
            UxReportDiagnostic(L"Font pool full: " + std::to_wstring(maxDerived_) +
                               L" font codes with a height change; further codes get the default height.");
        }
        return Find(static_cast<std::uint16_t>(key & 0x0007u), dpi);
    }
    const LOGFONTW logFont = DeriveLogFont(template_, key, dpi);
    base::UniqueFont font(::CreateFontIndirectW(&logFont));
    if (!font) return nullptr;
    HFONT handle = font.Get();
    keys_[handle] = Key(key, dpi);
    fonts_[Key(key, dpi)] = std::move(font);
    if (derived) derivedCodes_.insert(key);
    return handle;
}
