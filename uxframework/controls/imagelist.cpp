// "imglisth": a row of skins, each entry with its own sub-image, filled from key=value lists.
#include <cstdio>

#include "uxframework/controls/controls.h"
#include "uxframework/resources/parse.h"
#include "uxframework/skins/skin.h"
#include "uxframework/skins/skin_pool.h"

namespace {

// A layout may come from the skin folder; the count only sizes a loop and two small maps, so it is
// kept to what a row of pictures can sensibly hold.
constexpr int kMaxImageCount = 256;

// Builds a map key from prefix and index, so "skin" and 3 give "skin3". The 32 bytes hold the
// prefixes used here plus the longest int (11 characters with its sign).
std::string Key(const char* prefix, int index) {
    char key[32];
    std::snprintf(key, sizeof(key), "%s%d", prefix, index);
    return key;
}

// Folds only A-Z, so the result doesn't depend on the locale; other bytes must match exactly.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

// Nothing is trimmed or checked for duplicates: "skin0=a,x,=b,sub0=1=2" gives ("skin0", "a") and
// ("sub0", "1=2"), and a space after a comma becomes part of the next key.
std::vector<std::pair<std::string, std::string>> ParseImageListPairs(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> pairs;
    size_t start = 0;
    // The last item ends at text.size(), which sets start to size + 1 and stops the loop. An empty
    // text or a trailing comma yields one empty item, skipped for lack of "=".
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) comma = text.size();
        const std::string_view item = text.substr(start, comma - start);
        const size_t equals = item.find('=');
        if (equals != std::string_view::npos && equals > 0) {
            pairs.emplace_back(std::string(item.substr(0, equals)), std::string(item.substr(equals + 1)));
        }
        start = comma + 1;
    }
    return pairs;
}

bool CUxImageListHWnd::Load(const TiXmlElement& element) {
    const bool loaded = CUxWindow::Load(element);
    // Clears the entries below the image count, including those the base loading may already have
    // filled, so this must come before the lists are applied again.
    for (int i = 0; i < imageCount_; ++i) {
        skins_[Key("skin", i)] = nullptr;
        subs_[Key("sub", i)] = -1;
    }
    // The lists are applied again now that the image count is known, whatever the attribute order.
    for (const TiXmlAttribute* a = element.FirstAttribute(); a; a = a->Next()) {
        const std::string_view name = a->Name();
        if (EqualsNoCase(name, "skinlist")) {
            ApplySkinList(a->Value());
        } else if (EqualsNoCase(name, "sublist")) {
            ApplySubList(a->Value());
        }
    }
    return loaded;
}

// Merges into the map: keys absent from the text keep their skin, and a repeated key takes its
// last value. A key outside "skin0" to "skin<count-1>" is stored but not painted.
void CUxImageListHWnd::ApplySkinList(std::string_view text) {
    skinListText_ = std::string(text);
    for (const auto& [key, value] : ParseImageListPairs(text)) skins_[key] = UxSkinPool::Get(value);
}

void CUxImageListHWnd::ApplySubList(std::string_view text) {
    subListText_ = std::string(text);
    for (const auto& [key, value] : ParseImageListPairs(text)) subs_[key] = ParseDecimal(value);
}

int CUxImageListHWnd::SetAttribute(std::string_view name, std::string_view value, bool loading) {
    if (name == "skin") {
        skin_ = UxSkinPool::Get(value);
    } else if (name == "sub") {
        sub_ = ParseDecimal(value);
    } else if (name == "imagecount") {
        const int count = ParseDecimal(value);
        // Clamped to 0..256: -5 becomes 0 and 1000 becomes 256. The maps stay as they are, so a
        // count raised after loading paints nothing for indexes without a skin.
        imageCount_ = count < 0 ? 0 : (count > kMaxImageCount ? kMaxImageCount : count);
    } else if (name == "skinlist") {
        if (!value.empty()) ApplySkinList(value);
    } else if (name == "sublist") {
        if (!value.empty()) ApplySubList(value);
    } else {
        return CUxWindow::SetAttribute(name, value, loading);
    }
    return S_OK;
}

// Uses find instead of operator[], so a lookup adds no entry; a missing key and a null skin look
// the same to the caller.
CUxSkinBase* CUxImageListHWnd::GetSkinAt(int index) const {
    const auto found = skins_.find(Key("skin", index));
    return found == skins_.end() ? nullptr : found->second;
}

int CUxImageListHWnd::GetSubAt(int index) const {
    const auto found = subs_.find(Key("sub", index));
    return found == subs_.end() ? -1 : found->second;
}

bool CUxImageListHWnd::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    const bool handled = CUxWindow::ProcessMessage(message, wParam, lParam, result);
    // Runs after the base so that the dimensions of skin_ replace the base's result; the skins in
    // the row don't count.
    if (message == WM_NCCALCSIZE && position_.count != 4) ApplySkinSize(skin_, reinterpret_cast<SIZE*>(lParam));
    return handled;
}

void CUxImageListHWnd::OnPaint(HDC dc) {
    if (!dc) return;
    RECT rect = rect_;
    for (int i = 0; i < imageCount_; ++i) {
        CUxSkinBase* skin = GetSkinAt(i);
        // An entry without a skin takes no width, so the next picture moves up into its place.
        if (!skin) continue;
        // The rectangle keeps the element's full size and only shifts by each skin's width: widths
        // 16 and 20 put the first three pictures at offsets 0, 16 and 36.
        skin->Draw(dc, rect, GetSubAt(i));
        ::OffsetRect(&rect, skin->GetSkinSize().cx, 0);
    }
}
