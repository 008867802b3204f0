// The "png" kind: one sub-image of a PNG strip, drawn through GDI+ at its own size.
#include <algorithm>

#include "uxframework/skins/skin_geometry.h"
#include "uxframework/resources/parse.h"
#include "uxframework/resources/png_pool.h"
#include "uxframework/skins/skin.h"

bool CUxPngSkin::Load(const TiXmlElement& element) {
    CUxSkinBase::Load(element);
    // The picture is fetched once every attribute is known.
    if (source_ != 0) image_ = UxPngPool::Get(source_);
    return true;
}

int CUxPngSkin::SetAttribute(std::string_view name, std::string_view value, bool) {
    if (name == "src") {
        source_ = static_cast<unsigned>(std::max(0, ParseDecimal(value)));
        return S_OK;
    }
    if (name == "subwidth") {
        subWidth_ = std::max(0, ParseDecimal(value));
        return S_OK;
    }
    return E_FAIL;
}

void CUxPngSkin::Draw(HDC dc, const RECT& rect, int state) {
    if (!dc || !image_ || !image_->HasPicture()) return;
    // State -1 (no sub-image chosen) shows the whole strip, as a bitmap strip does.
    const std::optional<RECT> source =
        skin_geometry::PngSubImage(SIZE{image_->Width(), image_->Height()}, subWidth_, state);
    if (source) image_->Draw(dc, *source, rect.left, rect.top);
}

SIZE CUxPngSkin::GetSkinSize() const {
    if (!image_ || !image_->HasPicture()) return SIZE{0, 0};
    return SIZE{subWidth_ ? subWidth_ : image_->Width(), image_->Height()};
}
