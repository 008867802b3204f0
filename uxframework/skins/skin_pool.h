// UxSkinPool: the named skins of the skin XML, owned by the pool and shared by every element.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CUxSkinBase;

class UxSkinPool {
public:
    static UxSkinPool& Instance();

    // Reads the skin XML of resource `id` (root "skins", one child per skin: tag = kind, `name` =
    // key). Missing data: false, pool unchanged. Otherwise every skin is deleted and the pool
    // refilled; false only when the XML does not parse. Unknown kinds are skipped; a name seen again
    // replaces the earlier skin.
    static bool Load(unsigned id);
    // The same from UTF-8 XML text (the pool is always emptied first).
    static bool LoadFromXml(std::string_view xml);

    // The skin of that name, or null.
    static CUxSkinBase* Get(std::string_view name);

    // The PNG pool ids of the pictures of the named skins of the "png" kind (other names are left
    // out), e.g. for UxPngPool::Prefetch.
    static std::vector<unsigned> PictureIds(const std::vector<std::string_view>& names);

    UxSkinPool(const UxSkinPool&) = delete;
    UxSkinPool& operator=(const UxSkinPool&) = delete;

private:
    UxSkinPool();
    ~UxSkinPool();

    std::map<std::string, std::unique_ptr<CUxSkinBase>, std::less<>> skins_;
};
