// The skin table: skins made by kind from the skin XML.
#include "uxframework/skins/skin_pool.h"

#include <vector>

#include "tinyxml.h"
#include "uxframework/resources/res_loader.h"
#include "uxframework/skins/skin.h"

UxSkinPool::UxSkinPool() = default;
UxSkinPool::~UxSkinPool() = default;

UxSkinPool& UxSkinPool::Instance() {
    static UxSkinPool pool;
    return pool;
}

bool UxSkinPool::Load(unsigned id) {
    std::vector<char> data;
    if (!UxResLoader::LoadData(id, L"xml", data)) return false;
    return LoadFromXml(std::string_view(data.data(), data.size() - 1));
}

bool UxSkinPool::LoadFromXml(std::string_view xml) {
    auto& skins = Instance().skins_;
    skins.clear();

    TiXmlDocument document;
    const std::string text(xml);
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (document.Error()) return false;
    const TiXmlElement* root = document.RootElement();
    if (!root || std::string_view(root->Value()) != "skins") return true;

    for (const TiXmlElement* item = root->FirstChildElement(); item; item = item->NextSiblingElement()) {
        const char* name = item->Attribute("name");
        if (!name) continue;
        std::unique_ptr<CUxSkinBase> skin = CreateSkin(item->Value());
        if (!skin) continue;
        skin->Load(*item);
        skins[name] = std::move(skin);
    }
    return true;
}

CUxSkinBase* UxSkinPool::Get(std::string_view name) {
    const auto& skins = Instance().skins_;
    auto it = skins.find(name);
    return it == skins.end() ? nullptr : it->second.get();
}
