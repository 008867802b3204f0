// The "png" kind: one sub-image of a PNG strip, drawn through GDI+ at its own size.
#include <algorithm>

#include "uxframework/skins/skin_geometry.h"
#include "uxframework/resources/parse.h"
#include "uxframework/resources/png_pool.h"
#include "uxframework/resources/ui_scale.h"
#include "uxframework/skins/skin.h"

bool CUxPngSkin::Load(const TiXmlElement& element) {
    CUxSkinBase::Load(element);
    return true;
}

const UxPngImage* CUxPngSkin::Image() const {
    if (!imageResolved_) {
        image_ = source_ != 0 ? UxPngPool::Get(source_) : nullptr;
        imageResolved_ = true;
    }
    return image_;
}

int CUxPngSkin::SetAttribute(std::string_view name, std::string_view value, bool) {
    if (name == "src") {
        source_ = static_cast<unsigned>(std::max(0, ParseDecimal(value)));
        image_ = nullptr;
        imageResolved_ = false;
        return S_OK;
    }
    if (name == "subwidth") {
        subWidth_ = std::max(0, ParseDecimal(value));
        return S_OK;
    }
    return E_FAIL;
}

CUxPngSkin::Picture CUxPngSkin::Current() const {
    const int dpi = UxCurrentDpi();
    const UxPngImage* image = Image();
    // An image set directly is drawn at its own size; the pool's comes at the DPI drawn at.
    if (!image || source_ == 0 || dpi == kUxBaseDpi || image != UxPngPool::Get(source_))
        return Picture{image, subWidth_};
    return Picture{UxPngPool::GetForDpi(source_, dpi, subWidth_), UxScaleValue(subWidth_, dpi)};
}

void CUxPngSkin::Draw(HDC dc, const RECT& rect, int state) {
    const Picture picture = Current();
    if (!dc || !picture.image || !picture.image->HasPicture()) return;
    // State -1 (no sub-image chosen) shows the whole strip, as a bitmap strip does.
    const std::optional<RECT> source = skin_geometry::PngSubImage(
        SIZE{picture.image->Width(), picture.image->Height()}, picture.subWidth, state);
    if (source) picture.image->Draw(dc, *source, rect.left, rect.top);
}

SIZE CUxPngSkin::GetSkinSize() const {
    const Picture picture = Current();
    if (!picture.image || !picture.image->HasPicture()) return SIZE{0, 0};
    return SIZE{picture.subWidth ? picture.subWidth : picture.image->Width(), picture.image->Height()};
}
