// The UI language choice.
#include "uxframework/resources/ui_language.h"

#include <cwchar>

#include "base/gdi_guards.h"

namespace {

// A plain global without locking: set it before other threads start reading it.
UxUiLanguage g_current = UxUiLanguage::kEnglish;

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// Only `text` is folded to lower case, so `name` must already be given in lower case.
bool SameAsciiName(std::wstring_view text, std::wstring_view name) {
    if (text.size() != name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        wchar_t c = text[i];
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
        if (c != name[i]) return false;
    }
    return true;
}

}  // namespace

UxUiLanguage ChooseUiLanguage(LANGID userUiLanguage, std::wstring_view setting) noexcept {
    while (!setting.empty() && IsBlank(setting.front())) setting.remove_prefix(1);
    while (!setting.empty() && IsBlank(setting.back())) setting.remove_suffix(1);
    if (SameAsciiName(setting, L"en")) return UxUiLanguage::kEnglish;
    if (SameAsciiName(setting, L"zh")) return UxUiLanguage::kChinese;
    // PRIMARYLANGID keeps the low ten bits, so 0x0404 and 0x0804 both reduce to 0x04,
    // LANG_CHINESE.
    return PRIMARYLANGID(userUiLanguage) == LANG_CHINESE ? UxUiLanguage::kChinese : UxUiLanguage::kEnglish;
}

LANGID UxResourceLanguage(UxUiLanguage language) noexcept {
    return language == UxUiLanguage::kChinese ? MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED)
                                              : MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
}

// Faces are tried in order of preference, and `installed` is not called at all for English. The
// returned pointer is to a string literal, so it stays valid and must not be freed.
const wchar_t* UxUiFontFace(UxUiLanguage language, const std::function<bool(const wchar_t* face)>& installed) {
    if (language == UxUiLanguage::kChinese) {
        for (const wchar_t* face : {L"Microsoft YaHei UI", L"Microsoft YaHei", L"WenQuanYi Micro Hei"}) {
            if (installed(face)) return face;
        }
    }
    return L"Tahoma";
}

namespace {

// Being called at all means a font matched, so it sets the caller's flag through `found` and
// returns 0 to end the enumeration.
int CALLBACK NoteFontFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

}  // namespace

bool UxIsFontInstalled(const wchar_t* face) {
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    // The structure was zeroed and at most 31 characters are copied, so the name stays terminated;
    // a longer one is cut. DEFAULT_CHARSET above makes the enumeration match the face in whatever
    // character set it has.
    std::wcsncpy(wanted.lfFaceName, face, LF_FACESIZE - 1);
    base::WindowDc screen(nullptr);
    // Without a screen DC the font counts as not installed, so UxUiFontFace moves on to its next
    // choice.
    if (!screen.Get()) return false;
    bool found = false;
    ::EnumFontFamiliesExW(screen.Get(), &wanted, NoteFontFound, reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

UxUiLanguage UxCurrentUiLanguage() noexcept { return g_current; }

void UxSetCurrentUiLanguage(UxUiLanguage language) noexcept { g_current = language; }
