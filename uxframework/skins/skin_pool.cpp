// The skin table: skins made by kind from the skin XML.
#include "uxframework/skins/skin_pool.h"

#include "tinyxml.h"
#include "uxframework/resources/res_loader.h"
#include "uxframework/resources/table_documents.h"
#include "uxframework/resources/xml_document.h"
#include "uxframework/skins/skin.h"

// Defined here, where skin.h is included, because the header only forward-declares CUxSkinBase and
// the map's unique_ptr needs the complete type to delete a skin.
UxSkinPool::UxSkinPool() = default;
UxSkinPool::~UxSkinPool() = default;

UxSkinPool& UxSkinPool::Instance() {
    static UxSkinPool pool;
    return pool;
}

bool UxSkinPool::Load(unsigned id) {
    return UxResLoader::UseXml(id, [](std::string_view text) { return LoadFromXml(text); });
}

bool UxSkinPool::LoadFromXml(std::string_view xml) {
    auto& skins = Instance().skins_;
    // Emptying the map deletes the skins, so a pointer obtained earlier through Get dangles from
    // here on, even when the parse below fails.
    skins.clear();

    TiXmlDocument document;
    if (!ParseXml(document, xml)) return false;
    ReadSkinEntries(document.RootElement(), [&skins](const char* name, const TiXmlElement& element) {
        std::unique_ptr<CUxSkinBase> skin = CreateSkin(element.Value());
        if (!skin) return;
        skin->Load(element);
        skins[name] = std::move(skin);
    });
    return true;
}

CUxSkinBase* UxSkinPool::Get(std::string_view name) {
    const auto& skins = Instance().skins_;
    // The map's std::less<> lets find compare the string_view directly, without building a
    // std::string.
    auto it = skins.find(name);
    return it == skins.end() ? nullptr : it->second.get();
}

std::vector<unsigned> UxSkinPool::PictureIds(const std::vector<std::string_view>& names) {
    std::vector<unsigned> ids;
    for (const std::string_view name : names) {
        // Get's null for an unknown name passes through dynamic_cast as null. Order and duplicates
        // of the names are kept.
        if (auto* png = dynamic_cast<CUxPngSkin*>(Get(name)); png && png->Source() != 0) ids.push_back(png->Source());
    }
    return ids;
}
